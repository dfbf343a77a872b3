#pragma once
// VMKMasterCJudg.h — "Judge table": edits one of a unit's 32 judge tables in a grid, keeps it in
// .djt files, sends it to one unit or to the ticked units, reads it back, checks it against the
// unit item by item and prints it. The backup view shows the 32 tables of a unit's backup image.
#include "JudgeTables.h"
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;
class TTransferJob;

// The open and save dialogs of .djt files (save: with the overwrite prompt): the chosen path or
// an empty text. Tests answer them.
using TJudgeFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TJudgeFileDialog &JudgeFileDialogSeam();
// The keypad for a limit: the typed text, empty after a cancel.
using TJudgeKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TJudgeKeypad &JudgeKeypadSeam();
// The "NG bit" dialog over bit: true after OK with bit set to the chosen one.
using TJudgeBitDialog = std::function<bool(QWidget *owner, int &bit)>;
TJudgeBitDialog &JudgeBitDialogSeam();
// The unit picker over the 32 unit flags (modal).
using TJudgeUnitPicker = std::function<void(QWidget *owner, int32_t flags[JUDGE_TABLE_COUNT])>;
TJudgeUnitPicker &JudgeUnitPickerSeam();

class TCJudg : public TVmkForm {
    Q_OBJECT
public:
    // table: 0..32; 0 takes DefTNo of Forms.din.
    static TCJudg *CreateWithTable(QWidget *owner, int table);
    // The 32 tables of a backup image, already in table form; Tag 1000.
    static TCJudg *CreateBackupView(const STJUDGETABLE tables[JUDGE_TABLE_COUNT], QWidget *owner);
    ~TCJudg() override;

    bool BackupView() const { return Tag_ == kBackupTag; }
    int Tag() const { return Tag_; }
    static constexpr int kBackupTag = 1000;

    // The grid's table and the other way.
    STJUDGETABLE GridTable() const;
    void ShowTable(const STJUDGETABLE &table);
    // The text a cell holds and the text it draws.
    QString Cell(int row, int column) const;
    QString ShownCell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);

    // Handlers.
    void ComboBoxChange(QComboBox *box);
    // Edits the cell (Enter, or the left button released over it).
    void StringGridEdit(int row, int column);
    // 0 Open, 1 Save, 2 Transmit, 3 Receive, 4 Print, 5 Check, 6 Close. The unit transfers run as
    // jobs: the returned job (null for the other buttons or when nothing started).
    TTransferJob *BitBtnClick(int tag);

    const TJudgeKeypadRanges &Ranges() const { return ranges_; }
    int32_t UnitFlags_[JUDGE_TABLE_COUNT] = {};
    QStringList CollationResults_;

    QComboBox *Sp_ = nullptr;
    QComboBox *Tn_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 7 ? buttons_[tag] : nullptr; }
    bool Busy() const { return busy_; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCJudg(QWidget *owner, int table, const STJUDGETABLE *backup);
    int SelectedUnit() const;
    int TableNumber() const;
    TJudgeGridCells Cells() const;
    TJudgeFormats Formats() const;
    QString FileFolder() const;
    void OpenFile();
    void SaveFile();
    TTransferJob *Transmit();
    TTransferJob *TransmitToTicked(const STJUDGETABLE &table, int n);
    TTransferJob *Receive();
    TTransferJob *Check();
    void Print();
    void SetBusy(bool busy);

    int Tag_ = 0;
    bool busy_ = false;
    int initialTable_ = 0;
    TJudgeKeypadRanges ranges_;
    std::vector<STJUDGETABLE> backup_;
    QPushButton *buttons_[7] = {};
};

extern QPointer<TCJudg> CJudg;
