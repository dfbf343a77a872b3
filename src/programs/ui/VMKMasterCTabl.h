#pragma once
// VMKMasterCTabl.h — "Table setting": edits a unit's program table (32 positions, speeds, loads
// and home positions) in four grids, keeps it in .dpt files, sends it to one unit or to the ticked
// units, reads it back, checks it against the unit and prints it. The backup view shows the table
// of a unit's backup image.
#include "ProgramTables.h"
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTableWidget;
class TTransferContext;
class TTransferJob;

// The open and save dialogs of .dpt files (save: with the overwrite prompt): the chosen path or
// an empty text. Tests answer them.
using TTableFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TTableFileDialog &TableFileDialogSeam();
// The keypad for a value: the typed text, empty after a cancel.
using TTableKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TTableKeypad &TableKeypadSeam();
// The unit picker over the 32 unit flags (modal).
using TTableUnitPicker = std::function<void(QWidget *owner, int32_t flags[PROGRAM_TABLE_ENTRIES])>;
TTableUnitPicker &TableUnitPickerSeam();

class TCTabl : public TVmkForm {
    Q_OBJECT
public:
    explicit TCTabl(QWidget *owner);
    // The table of a backup image: Tag 1000, " (Backup view)" after the caption.
    static TCTabl *CreateBackupView(const STPROGTABLE &table, QWidget *owner);
    ~TCTabl() override;

    bool BackupView() const { return Tag_ == kBackupTag; }
    static constexpr int kBackupTag = 1000;

    // direction 0: the image into the grids; 1: the grids into the image (no number = 0).
    void SyncTableGrid(STPROGTABLE &table, int direction);
    STPROGTABLE GridTable() const;
    // Chooses the unit and reads its table into the grids (6 on failure): the running job.
    TTransferJob *ReceiveFromUnit(int unit);

    // The text of a grid's cell (grid = list 0..3).
    QString Cell(int grid, int row, int column) const;
    void SetCell(int grid, int row, int column, const QString &text);
    QString ValueCell(int grid, int entry) const;
    void SetValueCell(int grid, int entry, const QString &text);

    // Handlers.
    void ComboBoxChange();
    // The keypad on a value cell (Enter, or the left button released over it).
    void StringGridEdit(int grid, int row, int column);
    // 0 Open, 1 Save, 2 Transmit, 3 Receive, 4 Print, 5 Check, 6 Close. The unit transfers run as
    // jobs: the returned job (null for the other buttons or when nothing started).
    TTransferJob *BitBtnClick(int tag);

    const TProgramTableLimits &InputLimits() const { return InputLimits_; }
    int32_t SelectedUnits_[PROGRAM_TABLE_ENTRIES] = {};
    QStringList CollationLines_;

    QComboBox *Sp_ = nullptr;
    QTableWidget *StringGrid(int list) const { return list >= 0 && list < kProgramTableLists ? grids_[list] : nullptr; }
    QGroupBox *GroupBox(int list) const { return list >= 0 && list < kProgramTableLists ? groups_[list] : nullptr; }
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 7 ? buttons_[tag] : nullptr; }
    bool Busy() const { return busy_; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int SelectedUnit() const;
    TProgramTableGrids Cells() const;
    TProgramTableFormats Formats() const;
    QString FileFolder() const;
    void OpenFile();
    void SaveFile();
    TTransferJob *Transmit();
    TTransferJob *TransmitToTicked(const STPROGTABLE &table);
    TTransferJob *Receive(int unit);
    TTransferJob *Check();
    void Print();
    void SetBusy(bool busy);
    TTransferJob *Guard(TTransferJob *job);
    TTransferJob *StartJob(std::function<int(TTransferContext &)> body);

    int Tag_ = 0;
    bool busy_ = false;
    TProgramTableLimits InputLimits_;
    QTableWidget *grids_[kProgramTableLists] = {};
    QGroupBox *groups_[kProgramTableLists] = {};
    QPushButton *buttons_[7] = {};
};

extern QPointer<TCTabl> CTabl;
