#pragma once
// VMKMasterCProg.h — the program editor "Editor%d": 128 step rows written from the opcode and
// operand menus and the keypad, row commands, selection and undo, files and clipboard, macros,
// the script checker and the print-out. Several can be open; a backup view shows one program
// of a unit's backup image. The decisions live in TProgramEditorModel.
#include "Keypad.h"
#include "ProgramEditor.h"
#include "ProgramRecords.h"
#include "ProgramTrace.h"
#include "ProgramTransmit.h"
#include "VmkForm.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
class TCProgM;
class TAWait;
class TProgramGridModel;

// What the editor asks of the user besides message boxes; tests answer them without a screen.
struct TEditorSeams {
    // The keypad: the typed text, empty after a cancel.
    std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)> keypad;
    // The open (save false) or save dialog: the chosen path, empty after a cancel.
    std::function<QString(QWidget *owner, bool save, const QString &folder, const QString &fileName)> fileDialog;
    // The unit picker over the 32 unit flags (modal).
    std::function<void(QWidget *owner, int32_t flags[32])> unitPicker;
    // A pop-up menu at a screen position (default: popup, not waiting).
    std::function<void(QMenu *menu, const QPoint &at)> popup;
    // A modal dialog of the editor (options, macro): its result.
    std::function<int(QDialog *dialog)> exec;
    // The open dialog on the comment files (Receive): the chosen path, empty after a cancel.
    std::function<QString(QWidget *owner, const QString &folder)> commentDialog;
};
// The seams in use; Reset puts back the widget ones.
TEditorSeams &EditorSeams();
void ResetEditorSeams();

class TCProg : public TVmkForm {
    Q_OBJECT
    Q_PROPERTY(int EditorNumber READ EditorNumber)
public:
    static constexpr int kBackupTag = 1000;
    // An ordinary editor with its number; the caller shows it.
    static TCProg *CreateEditor(QWidget *owner, int number);
    // The program of a backup image (already in PC form) with its number 1..31; Tag 1000.
    static TCProg *CreateBackupView(int programNumber, QWidget *owner, const STPROGRAM &program);
    ~TCProg() override;

    int EditorNumber() const { return Tag_; }
    void CloseAtProgramEnd() override;
    bool HasUnsavedWork() const override { return rows_.Modified(); }
    bool BackupView() const { return Tag_ == kBackupTag; }
    TProgramEditorModel &Rows() { return rows_; }

    // ---- files and clipboard ----
    // Reads a program or comment file into the grid (Prg No. and tool type from a program file).
    bool LoadProgramFile(const QString &path);
    bool SaveProgramFile(const QString &path);
    // 1 Copy, 2 Cut, 3 Paste, 4 Insert.
    void ClipboardAction(int action);

    // ---- what a caller sets ----
    QString ToolTypeName() const;
    void SetToolTypeName(const QString &name, const QString &tableName = QString());
    // Prg No. item 0..30, -1 none.
    int ProgramIndex() const;
    void SetProgramIndex(int index);
    // The chosen program 1..31, 0 none.
    int ProgramNumber() const;
    // SP No.: 1..32 a unit, 0 the units ticked in UnitFlags_, -1 none chosen.
    int UnitIndex() const;
    // The current step cell.
    int Row() const;
    int Col() const;
    void SetCurrentCell(int row, int column);
    int TopRow() const;
    // The row of the step the unit executes (0 none) and whether TAG Trace colours it.
    void SetExecutingStep(int row, bool tagTrace);

    // ---- handlers ----
    // Dispatched by the button's tag: 0 Script checker, 1 Open, 2 Save, 3 Transmit, 4 Rec/Del,
    // 5 Clear, 6 Print, 7 Close, 8 "...", 10-13 clipboard, 14 Undo, 20 Options.
    void BitBtnClick(int tag);
    // The row menu's commands: 1 Clear, 2 Insert, 3 Delete, 4 Remark.
    void PopupMenu3Click(int tag);
    // A right click on a grid cell (the menus and keypads by column).
    void StringGridRightClick(int row, int column);
    // An item of the opcode or operand menu.
    void MenuItemClick(QAction *item);
    // A macro of the row menu's "Macro" submenu.
    void MacroClick(const QString &path);
    void ComboBoxChange(QComboBox *box);
    void CheckBoxClick();
    // "Step", "Trace", "TAG Trace": while one is down the editing controls are disabled.
    void SpeedButtonClick(QPushButton *button);
    QPushButton *SpeedButton(int i) const { return i >= 0 && i < 3 ? speedButtons_[i] : nullptr; }
    // The opcode and operand menus as they stand.
    QMenu *PopupMenu1() const { return PopupMenu1_; }
    QMenu *PopupMenu2() const { return PopupMenu2_; }
    QMenu *PopupMenu3() const { return PopupMenu3_; }
    QMenu *MacroMenu() const { return MacroMenu_; }
    QAction *RemarkItem() const { return remarkItem_; }
    // Fills the operand menu for the row's opcode and column 3 or 4; false when there is none.
    bool BuildOperandMenu(int row, int column);

    // ---- programs to and from units (VMKMasterCProgUnits.cpp) ----
    // Transmit (tag 3): confirmation, assembly, warnings, then a transfer job per unit.
    void Transmit();
    // Rec/Del (tag 4): the unit's program directory, then Receive or Check of the chosen slot.
    void ReceiveOrCheck();
    // Check: the rows assembled and collated with the unit's image (92 or the disagreement list).
    void CheckAgainstUnit(const STPROGRAM &unitImage);
    // Receive: the image into the grid, the comments on request, Prg No., tool type, caption.
    void ReceiveProgram(int program, const STPROGRAM &image);
    // True while a transmit, receive or Check of this editor runs (no second one starts).
    bool UnitWorkRunning() const { return unitWork_; }
    // One poll of the step monitor (a small transfer job; the timer restarts when it ends).
    void TimerTimer();
    void ShowExecutingStep(int step);
    // Marks entry n of the shown trace; -1 ends the trace view.
    void ShowTraceEntry(int n);
    // The trace window's source by its mode and "File" box into the shown trace.
    void LoadTraceView(int mode);
    TTraceBuffers &Traces() { return traces_; }
    bool PollRunning() const { return pollRunning_; }
    int ExecutingStep() const { return executingStep_; }
    friend class TEditorTransmitPrompter;

    QPushButton *Button(int tag) const;
    QComboBox *Sp_ = nullptr;
    QComboBox *Pr_ = nullptr;
    QCheckBox *Han_ = nullptr;
    QLabel *Tty_ = nullptr;
    QTableView *StringGrid_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;
    QTimer *Timer_ = nullptr;
    int32_t UnitFlags_[32] = {};
    QStringList CollationList_;
    QString FileOpenFolder_;
    QString SaveFileName_;
    bool DefaultTransmitCheck_ = true;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    TCProg(QWidget *owner, int number, const STPROGRAM *backup, int programNumber);
    void BuildOpcodeMenu();
    void BuildOperandSubmenu(QMenu *menu, const QString &section, const class TVocabularyFile &file,
                             QStringList &path);
    void BuildMacroMenu();
    void ReadSettings();
    void WriteSettings();
    void Popup(QMenu *menu);
    void ScriptChecker();
    void ScrollToErrorRow();
    void OpenFile();
    void SaveFile();
    void ClearAll();
    void ChooseToolTable();
    void Options();
    void PrintProgram();
    void Repaint();
    QString Ask(const STKEYRANGE &range, const QString &initial);
    bool Editing() const;
    void KeyDown(QKeyEvent *e);
    void KeyUp(QKeyEvent *e);

    // ---- programs to and from units ----
    void MonitorButtonClick(QPushButton *button);
    void TransmitNext();
    void TransmitEnd();
    void ReleaseSpeedButton(int i);
    void OpenTraceWindow(int mode);
    std::unique_ptr<ITransmitPrompter> prompter_;
    std::unique_ptr<TProgramTransmit> transmit_;
    QPointer<TAWait> transmitWait_;
    bool unitWork_ = false;
    TTraceBuffers traces_;
    int monitorUnit_ = 0;
    int monitorProgram_ = 0;
    bool pollRunning_ = false;

    int Tag_ = 0;
    int backupNumber_ = 0;
    STPROGRAM backup_ {};
    TProgramEditorModel rows_;
    TProgramGridModel *gridModel_ = nullptr;
    int executingStep_ = 0;
    bool tagTrace_ = false;
    bool leftDown_ = false;
    QWidget *corner_ = nullptr;
    bool closingAtEnd_ = false;
    int pressRow_ = 0;
    QPushButton *buttons_[21] = {};
    QPushButton *speedButtons_[3] = {};
    QMenu *PopupMenu1_ = nullptr;
    QMenu *PopupMenu2_ = nullptr;
    QMenu *PopupMenu3_ = nullptr;
    QMenu *MacroMenu_ = nullptr;
    QAction *remarkItem_ = nullptr;
};

// The editor opened last (every editor clears it when it is destroyed, whichever it names).
extern QPointer<TCProg> CProg;
