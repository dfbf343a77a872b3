#pragma once
// VMKMasterCWaveS.h — "Skip": steps the viewer through the results with a wave of one day
// database, in date-time order: first, previous, next, last. A small non-modal child of the viewer,
// closed whenever the viewer opens another file.
#include "WaveSelect.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class TCWave;
class TDBModule;

class TCWaveS : public TVmkForm {
    Q_OBJECT
public:
    // owner: the viewer it drives; recNo: the result the viewer shows.
    static TCWaveS *CreateForFile(const QString &path, TCWave *owner, int recNo);
    ~TCWaveS() override;

    // Tags 0 "|<Head", 1 "<Prev", 2 "Next>", 3 "Last>|", 4 "Close".
    void BitBtnClick(int tag);
    void ShowRecord();
    const TSkipPosition &Position() const { return position_; }
    QString Path() const { return path_; }

    QPushButton *BitBtn_[5] = {};
    QLabel *Info_ = nullptr;
    QLabel *Indx_ = nullptr;

protected:
    void FormShow() override;

private:
    TCWaveS(const QString &path, TCWave *owner, int recNo);
    void UpdateButtons();

    QString path_;
    QPointer<TCWave> viewer_;
    std::unique_ptr<TDBModule> db_;
    TSkipPosition position_;
};

extern QPointer<TCWaveS> CWaveS;
