#pragma once
// VMKMasterCSTmo.h — "Status monitor": the state of one unit and, while it reports an error, the
// error's text with its step or program, or the text of the unit's driver alarm. Reads only.
#include "StatusMonitor.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QTimer;
#include "TransferJob.h"

class TCSTmo : public TVmkForm {
    Q_OBJECT
public:
    explicit TCSTmo(QWidget *owner);
    ~TCSTmo() override;

    void TimerTimer();
    void SpChange();
    int Unit() const;
    TTransferJob *RunningPoll() const { return poll_; }
    int LastShown() const { return texts_.LastShown(); }

    QComboBox *Sp_ = nullptr;
    QLabel *Panel1_ = nullptr;
    QLabel *Panel2_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ReadWriteSettings(int direction);

    StatusMonitor::TStatusTexts texts_;
    QPointer<TTransferJob> poll_;
    bool closing_ = false;
};

extern QPointer<TCSTmo> CSTmo;
