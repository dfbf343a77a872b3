#pragma once
// VMKMasterCNumeF.h — "Numerical file": the results of a day database (all of them, or those of
// a search) or the newest stored results of one unit, in the 34 result columns. Sorted by a
// title, marked with the mouse, removed from the list, and handed on: saved into another day
// database, written as CSV, printed, or shown in the waveform viewer.
#include "NumericalView.h"
#include "ResultList.h"
#include "ResultSearch.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class TCNumeFs;
class TDBModule;
class TResultTableView;

// The window's open and save dialogs: the chosen file, empty when cancelled. filter is the
// dialog's filter text ("CSV file (*.csv)"). Tests answer here; null = the file dialog.
using TNumericalFileDialog = std::function<QString(QWidget *owner, bool save, const QString &filter,
                                                   const QString &extension, const QString &folder)>;
TNumericalFileDialog &NumericalFileDialogSeam();

// A message of the window's own: how many results a save left out because their rows could not
// be read back from the open file.
constexpr int MSG_SAVE_UNREADABLE = 180;

class TCNumeF : public TVmkForm {
    Q_OBJECT
public:
    // Unit 0 (count 0): file mode, as the menu opens it. Any other unit: unit mode, the newest
    // stored results of that unit (at most receiveCount) read when the window is first shown.
    static TCNumeF *CreateForUnit(QWidget *owner, int unit, int receiveCount);
    ~TCNumeF() override;

    // The live view's Receive: a window for the unit in place of the open one. The open window's
    // running load, save or read is cancelled and the new window is made only once that work has
    // ended and the old window is gone; a second request meanwhile replaces the first.
    static void ReplaceForUnit(QWidget *owner, int unit, int receiveCount);

    // Lists the rows of the open file that match the condition, in date-time order. Refused (no
    // effect) while a load or a save runs.
    void LoadFile(const SearchCondition &condition);
    // The list's outputs. SaveToFile: true unless an insert failed. WriteCsv: false when the
    // file could not be written.
    bool SaveToFile(const QString &path);
    bool WriteCsv(const QString &path);
    void PrintList();
    // The listed result of the grid's current row; null beyond the list.
    const VMKNUME *CurrentResult() const;
    void ApplyColumnChoice(const FCOLUMNCHOICE &choice);
    void ClearResults();
    void ClearMarks();
    // 0 reads, 1 writes section "CNumeF" of Forms.din (position and size are the form base's).
    void ReadWriteSettings(int mode);

    // 0 Open (Cancel while loading), 1 Save, 2 Search, 3 Print, 4 Delete, 5 CSV, 6 Setting,
    // 7 Wave, 8 Close.
    void BitBtnClick(int tag);
    // The pop-up menu: 1 "Show wave", 2 "JudgeTable"; MenuPopup enables the items for the
    // current row.
    void MenuItemClick(int tag);
    void MenuPopup();

    // The mouse on the grid (the grid's own handlers call these).
    void TitlePress(int column);
    void TitleRelease(int column);
    void RowPress(int row, int column, Qt::KeyboardModifiers modifiers);
    void RowRelease(int row, int column, Qt::MouseButton button, const QPoint &global);

    bool UnitMode() const { return Unit_ != 0; }
    int Unit() const { return Unit_; }
    int ReceiveCount() const { return ReceiveCount_; }
    bool Loading() const { return Busy_ == TBusy::Loading; }
    bool Busy() const { return Busy_ != TBusy::Idle; }
    const TResultList &List() const { return List_; }
    QString OpenFile() const { return OpenFile_; }
    QString OpenFolder() const { return OpenFolder_; }
    QString SaveFolder() const { return SaveFolder_; }
    const FCOLUMNCHOICE &ColumnChoice() const { return ColumnChoice_; }
    int GridRows() const;
    QString PanelText(int i) const;
    // The title column being pressed (the grid's tag: column + 1), 0 for none.
    int PressedTitle() const { return PressedTitle_; }

    // What runs between rows of a load (pending messages); tests watch the rows it comes at.
    std::function<void()> Pump;

    TResultTableView *StringGrid_ = nullptr;
    QPushButton *BitBtn_[9] {};         // BitBtn1 .. BitBtn9 by tag
    QStatusBar *StatusBar1_ = nullptr;
    QMenu *PopupMenu1_ = nullptr;
    QAction *MenuItem1_ = nullptr;      // "Show wave"
    QAction *MenuItem2_ = nullptr;      // "JudgeTable"

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class TBusy { Idle, Loading, Saving, Printing, Reading };

    TCNumeF(QWidget *owner, int unit, int receiveCount);
    // The list into the grid (gridRows data rows), marks included.
    void ShowList();
    void SyncMarks();
    void SetPanel(int i, const QString &text);
    void UpdateButtons();
    int VisibleRows() const;
    int RunModal(QDialog *dialog);
    TDBModule &Reader();
    // Unit mode: the unit's stored results, read by a transfer job under the wait dialog.
    void ReadUnitResults();
    void UnitResultsRead(int n, const std::vector<VMKNUME> &records);
    void SaveClick();
    void CsvClick();
    void WaveClick();
    void ShowWave();
    // Closes for the live view's Receive: at once, or after the running work was cancelled.
    void CloseForReplacement();

    int Unit_ = 0;
    int ReceiveCount_ = 0;
    TBusy Busy_ = TBusy::Idle;
    bool Replacing_ = false;
    bool Loaded_ = false;
    TResultList List_;
    int GridRows_ = 1;
    FCOLUMNCHOICE ColumnChoice_ {};
    QString OpenFile_;
    QString DialogFile_;                // the open dialog's file name
    QString OpenFolder_;
    QString SaveFolder_;
    QString OpenCaption_;               // Open's caption as designed (its hint)
    int PressedTitle_ = 0;
    QLabel *Panels_[4] {};
    QPointer<TCNumeFs> Search_;
    std::unique_ptr<TDBModule> Reader_;
};

extern QPointer<TCNumeF> CNumeF;
