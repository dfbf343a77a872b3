#pragma once
// VMKMasterCWaveF.h — "Data select": the results with a wave of a day database, filtered by unit,
// program, judgement, time of day and four texts, picked for the waveform window (at most 30),
// exported as CSV files, or a zone file's two lines taken as references. Opened modally by the
// viewer's Open and reopen only; everything goes back through the caller's buffers.
#include "ResultSearch.h"
#include "WaveListing.h"
#include "ZoneRecords.h"

#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QLabel;
class QTableView;
class TDBModule;
class TWaveRowModel;
struct STKEYRANGE;

// The keypad of "Upper side" / "Lower side" and the unit/program picker of "Select"; tests answer
// them. Empty = TAKeyN / TASele.
using TWaveSelectKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
using TWaveSelectPicker = std::function<void(QWidget *owner, int32_t *flags, int last)>;
TWaveSelectKeypad &WaveSelectKeypadSeam();
TWaveSelectPicker &WaveSelectPickerSeam();

class TCWaveF : public TVmkDialog {
    Q_OBJECT
public:
    // path: in the file to list at once (empty: ask), out the current file after OK. option,
    // recNo, zone and waves (30 records) are filled by OK (result 1); a zone file fills waves[0]
    // and waves[1] (result 6).
    static TCWaveF *CreateWithBuffers(QString &path, QWidget *owner, int &option, int &recNo, STZONEPAIR &zone,
                                      VMKWAVE *waves);
    ~TCWaveF() override;

    // Tags 0 Open / Cancel, 1 Search, 2 CSV, 3 OK, 4 Cancel.
    void BitBtnClick(int tag);
    // Lists the current file with the ticked filter; a running listing is stopped first and the
    // new one starts once it has ended.
    void ListRecords();
    // "Upper side" (true) / "Lower side" on the focused row, as the pop-up menu does it.
    void PopupMenuOpen();
    void SideClick(bool upper);
    // The "Select" entry of the unit (true) or program list.
    void SelectTableClick(bool units);

    bool IsListing() const { return listing_.IsListing(); }
    TWaveListing &Listing() { return listing_; }
    QString CurrentFile() const { return currentFile_; }
    TSearchCriteria Criteria() const;
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int> &rows);
    int32_t *UnitTable() { return unitTable_; }
    int32_t *ProgramTable() { return programTable_; }

    QCheckBox *ChkSno_ = nullptr, *ChkPno_ = nullptr, *ChkJud_ = nullptr, *ChkSta_ = nullptr, *ChkEnd_ = nullptr,
              *ChkMod_ = nullptr, *ChkSer_ = nullptr, *ChkSti_ = nullptr, *ChkWor_ = nullptr;
    QComboBox *SNo_ = nullptr, *PNo_ = nullptr, *Jud_ = nullptr, *Option_ = nullptr;
    QLineEdit *StaHou_ = nullptr, *StaMin_ = nullptr, *EndHou_ = nullptr, *EndMin_ = nullptr, *ModelType_ = nullptr,
              *SerialNo_ = nullptr, *StationNo_ = nullptr, *WorkPosName_ = nullptr;
    QTableView *ListView_ = nullptr;
    TWaveRowModel *Model_ = nullptr;
    QMenu *PopupMenu_ = nullptr;
    QPushButton *BitBtn_[5] = {};
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Panel_[4] = {};

    // Ends the dialog with Cancel as soon as it may: at once, or when the running listing has
    // stopped (the window that showed it is closing).
    void Abandon();
    // Escape, the close box's cancel: result Cancel.
    void reject() override;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCWaveF(QString &path, QWidget *owner, int &option, int &recNo, STZONEPAIR &zone, VMKWAVE *waves);
    void FirstIdle();
    void OpenChosen(const QString &file);
    void ListingFinished(int outcome);
    void UpdateButtons();
    void LoadSelectedWaves();
    void SaveCsvFiles();
    void ReadWriteSettings(int direction);
    std::vector<int32_t> SelectedRecNos(int limit) const;

    QString &path_;
    int &option_;
    int &recNo_;
    STZONEPAIR &zone_;
    VMKWAVE *waves_;
    std::unique_ptr<TDBModule> db_;
    TWaveListing listing_;
    QString currentFile_;
    QString openFolder_;
    QString rememberedFile_;
    int32_t remembered_[30] = {};
    int32_t unitTable_[32] = {};
    int32_t programTable_[31] = {};
    bool searchPending_ = false;
    bool abandoned_ = false;
    bool reselectPending_ = false;
    QString openCaption_;
};

extern QPointer<TCWaveF> CWaveF;
