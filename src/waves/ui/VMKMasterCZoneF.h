#pragma once
// VMKMasterCZoneF.h — "Data select" of reference waves: the results with a wave of one day
// database at a time, filtered by unit, program and judgement; ticked rows are added to a chosen
// list (up to ten, from any number of files), and OK reads every chosen wave again from its file
// into the caller's reference-wave list. The zone, post-judge and simulation curve editors use it.
#include "WaveListing.h"
#include "WaveSelect.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class TDBModule;
class TWaveRowModel;

class TCZoneF : public TVmkDialog {
    Q_OBJECT
public:
    // list: the caller's reference waves, read on show, rewritten on OK only.
    static TCZoneF *CreateWithList(QWidget *owner, STREFERENCEWAVELIST &list);
    // The program editor's form: its int is not used.
    static TCZoneF *CreateWithList(QWidget *owner, int *unused, STREFERENCEWAVELIST &list);
    ~TCZoneF() override;

    // Tags 0 Open / Cancel, 1 Add, 2 Delete, 3 Clear, 4 OK, 5 Cancel.
    void BitBtnClick(int tag);
    // Lists the current file with the three filters (a running listing is stopped first).
    void ListRecords();
    void ListFile(const QString &path);
    bool IsListing() const { return listing_.IsListing(); }
    TWaveListing &Listing() { return listing_; }
    const std::vector<TChosenWave> &Chosen() const { return chosen_; }
    QString CurrentFile() const { return currentFile_; }
    void SetFoundTicked(int row, bool on);
    void SelectChosen(int row);
    // Ends the dialog with Cancel as soon as it may: at once, or when the running listing has
    // stopped (the window that showed it is closing).
    void Abandon();
    // Escape and the cancel button: result Cancel.
    void reject() override;

    QComboBox *SNo_ = nullptr, *PNo_ = nullptr, *Jud_ = nullptr;
    QLabel *Nam_ = nullptr;
    QTableView *ListView1_ = nullptr;
    QTableView *ListView2_ = nullptr;
    TWaveRowModel *Found_ = nullptr;
    TWaveRowModel *ChosenModel_ = nullptr;
    QPushButton *BitBtn_[6] = {};
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Panel_[4] = {};
    QSplitter *Splitter1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCZoneF(QWidget *owner, STREFERENCEWAVELIST &list);
    void ListingFinished(int outcome);
    void UpdateButtons();
    void AddChosen();
    void LoadSelectedWaves();
    void ReadWriteSettings(int direction);

    STREFERENCEWAVELIST &list_;
    std::unique_ptr<TDBModule> db_;
    TWaveListing listing_;
    std::vector<TChosenWave> chosen_;
    QString currentFile_;
    QString rememberedFile_;
    bool listPending_ = false;
    bool abandoned_ = false;
    QString openCaption_;
};

extern QPointer<TCZoneF> CZoneF;
