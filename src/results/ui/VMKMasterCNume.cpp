/*
 * Keeps a grid of live results in step with the shared result history. UpdateResults is the one
 * path into the grid: it fills Rows_ from the history through DisplayFilter_ and the chosen
 * display type, hands them to the model and moves the selection along with its result. FormShow
 * loads the stored columns, type and filter before the first fill, and FormCloseQuery writes them
 * back. Clicks and buttons lead to modal dialogs or to hooks that other subsystems register. Rows
 * can be rebuilt while such a dialog runs its own event loop, so results are handed on as copies.
 */
#include "VMKMasterCNume.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ResultTableView.h"
#include "ResultWindowHooks.h"
#include "ResultsHost.h"
#include "SystemData.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCNumeL.h"
#include "VMKMasterCNumeRs.h"
#include "VMKMasterCNumeS.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCNume> CNume;

namespace {
constexpr int kStringGridColumnWork = 3;     // Work_Pos
constexpr int kStringGridColumnUnit = 4;     // Spindle
// A click in one of these two columns opens a detail view; OpenResultItems ignores the other
// columns.
constexpr int kJudgeCodeColumn = 17;
constexpr int kPostJudgeColumn = 33;
}

// The order matters near the end: the event filter reaches only children that exist by then, and
// the column and filter defaults are in place before FormCreated runs.
TCNume::TCNume(QWidget *owner) : TVmkForm(owner, QStringLiteral("CNume"))
{
    setWindowTitle(QStringLiteral("Numerical"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetResizable(true);
    SetDesignSize(775, 306);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    resize(775, 306);

    StringGrid_ = MakeControl<TResultTableView>(this, "StringGrid", "TStringGrid");
    // Rows move under the pointer while results arrive: a click acts on the result that was under
    // it when the button went down, not on whatever its row holds at the release.
    connect(StringGrid_, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) {
        // Result gives null for a row that holds no result. pressedValid_ is then cleared, so an
        // older press cannot be replayed by a click on an empty row.
        const VMKNUME *result = StringGrid_->Model()->Result(index.row());
        pressedValid_ = result != nullptr;
        if (result)
            pressed_ = *result;
    });
    connect(StringGrid_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!pressedValid_)
            return;
        // Each press is used up by one click; the next click needs a new press to fill pressed_
        // again.
        pressedValid_ = false;
        OpenResultItems(index.column(), pressed_);
    });

    auto *panel = MakeControl<QWidget>(this, "Panel1", "TPanel");
    panel->setFixedHeight(41);
    DisplayType_ = MakeControl<QComboBox>(panel, "DisplayType", "TComboBox");
    DisplayType_->addItems({QStringLiteral("Work Position"), QStringLiteral("Spindle"), QStringLiteral("Newly arrived")});
    DisplayType_->setFixedWidth(145);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // this class do not start a rebuild.
    connect(DisplayType_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    const struct {
        const char *name;
        const char *caption;
        QPushButton **button;
    } buttons[] = {
        {"BitBtn1", "WP.Setting", &BitBtn1_}, {"BitBtn2", "Receive", &BitBtn2_}, {"BitBtn3", "Setting", &BitBtn3_},
        {"BitBtn4", "Filter", &BitBtn4_},     {"BitBtn5", "Close", &BitBtn5_},
    };
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(DisplayType_);
    row->addSpacing(12);
    // The position in the buttons array is the tag that BitBtnClick switches on, so reordering the
    // array changes what the buttons do.
    int tag = 0;
    for (const auto &b : buttons) {
        *b.button = MakeControl<QPushButton>(panel, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setProperty("Tag", tag);
        (*b.button)->setFixedSize(90, 28);
        (*b.button)->setAutoDefault(false);
        // The tag is captured by value; a reference would see the final count of the loop once the
        // button is clicked.
        connect(*b.button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        row->addWidget(*b.button);
        ++tag;
    }
    row->addStretch(1);
    // The windows of other subsystems are reachable once they are registered.
    BitBtn1_->setEnabled(bool(ResultWindowHooks().workPositionSetting));
    // The hooks are looked at once here. One registered later does not enable the button of an
    // open window, and BitBtnClick tests the hook again before calling it.
    BitBtn2_->setEnabled(bool(ResultWindowHooks().numericalFileForUnit));

    StatusBar1_ = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    StatusBar1_->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i)
        StatusBar1_->addWidget(new QLabel(StatusBar1_), i == 2 ? 1 : 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StringGrid_, 1);
    layout->addWidget(panel);
    layout->addWidget(StatusBar1_);

    // Key preview: Esc closes the window whichever of its controls has the focus.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // These defaults give the choice and filter a defined content until ReadWriteSettings(0) lays
    // the stored values over them.
    ColumnChoice_ = StringGrid_->DesignColumnChoice();
    DisplayFilter_ = DefaultDisplayFilter();
    DisplayType_->setCurrentIndex(DISPLAY_NEWLY_ARRIVED);
    CNume = this;
    FormCreated();
}

TCNume::~TCNume()
{
    // A newer window may already have taken the global pointer, and that one must stay registered.
    if (CNume == this)
        CNume = nullptr;
}

void TCNume::ReadWriteSettings(int mode)
{
    const QString section = FormSection();
    TMemIniFile ini(FormsIni::Path());
    if (mode == 0) {
        // The current widths go in before the flags are read. A hidden column reports a negative
        // width, so its design width is used; otherwise it would have no usable width when shown
        // again.
        for (int k = 0; k < kResultColumnCount; ++k)
            ColumnChoice_.Width[k] = StringGrid_->ColumnWidth(k) >= 0 ? StringGrid_->ColumnWidth(k)
                                                                       : StringGrid_->DesignWidth(k);
        ReadColumnFlags(ini, section, ColumnChoice_);
        // A type the list does not hold (a hand-edited file) shows the default.
        int type = ini.ReadInteger(section, QStringLiteral("DisplayType"), DISPLAY_NEWLY_ARRIVED);
        if (type < 0 || type >= kDisplayTypeCount)
            type = DISPLAY_NEWLY_ARRIVED;
        DisplayType_->setCurrentIndex(type);
        ReadDisplayFilter(ini, section, DisplayFilter_);
        return;
    }
    WriteColumnFlags(ini, section, ColumnChoice_);
    ini.WriteInteger(section, QStringLiteral("DisplayType"), DisplayType());
    WriteDisplayFilter(ini, section, DisplayFilter_);
    ini.UpdateFile();
}

void TCNume::FormShow()
{
    // Settings come first, because the rows depend on the stored filter and display type.
    ReadWriteSettings(0);
    ApplyColumnChoice(ColumnChoice_);
    UpdateResults();
}

bool TCNume::FormCloseQuery()
{
    // The settings are written at every close query, and the query never refuses the close.
    ReadWriteSettings(1);
    return true;
}

int TCNume::DisplayType() const
{
    return DisplayType_->currentIndex();
}

void TCNume::UpdateResults()
{
    // Without a host the view is built from an all-zero history, so the code below needs no
    // separate empty case.
    static const VMKNUME kNoHistory[RESULT_HISTORY_COUNT] {};
    IResultsHost *host = ResultsHost();
    const VMKNUME *history = host ? host->ResultHistory().ResultHistory : kNoHistory;
    static const char kNoNames[kUnitCount][16] {};
    const auto &names = SystemData ? SystemData->WorkPositionName_ : kNoNames;
    const int type = DisplayType();
    // The leading :: picks the free function; without it the name would resolve to this member. It
    // fills Rows_ and returns how many rows are in use.
    const int rows = ::UpdateResults(history, DisplayFilter_, type, names, Rows_);

    QStringList labels;
    int labelColumn = -1;
    if (type == DISPLAY_WORK_POSITION) {
        labelColumn = kStringGridColumnWork;
        // Both fixed layouts label one row per unit, whether or not a result has arrived for it.
        // In spindle layout row 0 reads "01" and row 9 reads "10".
        for (int r = 0; r < kUnitCount; ++r)
            labels << FieldText(names[r]);
    } else if (type == DISPLAY_SPINDLE) {
        labelColumn = kStringGridColumnUnit;
        for (int r = 0; r < kUnitCount; ++r)
            labels << QString::asprintf("%02d", r + 1);
    }
    TResultTableModel *model = StringGrid_->Model();
    // The selection follows its result to the row it moves to.
    const QModelIndex current = StringGrid_->currentIndex();
    const VMKNUME *selected = current.isValid() ? model->Result(current.row()) : nullptr;
    const bool follow = selected != nullptr;
    // A copy is needed because SetRows below replaces the rows that the pointer was taken from.
    const VMKNUME was = follow ? *selected : VMKNUME {};
    model->SetLabelColumn(labelColumn, labels);
    model->SetRows(Rows_, rows, rows);
    if (!follow)
        return;
    for (int r = 0; r < rows; ++r) {
        // Results are matched byte for byte, so the first identical row wins. When the result has
        // dropped out of the view, no row matches and the selection is not moved here.
        if (std::memcmp(&Rows_[r], &was, sizeof was) != 0)
            continue;
        if (r != current.row()) {
            // Without scrolling: the view keeps its place while the rows move.
            const bool autoScroll = StringGrid_->hasAutoScroll();
            // Changing the current index would normally scroll it into view; the earlier setting
            // is put back right after.
            StringGrid_->setAutoScroll(false);
            StringGrid_->selectionModel()->setCurrentIndex(model->index(r, current.column()),
                                                           QItemSelectionModel::ClearAndSelect);
            StringGrid_->setAutoScroll(autoScroll);
        }
        return;
    }
}

void TCNume::ApplyColumnChoice(const FCOLUMNCHOICE &choice)
{
    StringGrid_->ApplyColumnChoice(choice);
}

void TCNume::MarkNgCell(QPainter &canvas, uint64_t columnMask, const VMKNUME &result)
{
    ::MarkNgCell(canvas, columnMask, result);
}

bool TCNume::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so a focused child such as the combo box does not handle
    // Esc as well.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        FormKeyPress(Qt::Key_Escape);
        return true;
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCNume::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FormKeyPress(Qt::Key_Escape);
        return;
    }
    TVmkForm::keyPressEvent(event);
}

void TCNume::FormKeyPress(int key)
{
    if (key == Qt::Key_Escape)
        close();
}

int TCNume::RunModal(QDialog *dialog)
{
    // A close asked for meanwhile (the program ending) ends the dialog first and closes the
    // window after it, never under it.
    const QPointer<QDialog> guarded(dialog);
    // The cancel action may run after the dialog has deleted itself, so it goes through a guarded
    // pointer. EndWork must follow exec with the same id, or the window would still count as busy.
    const int id = BeginWork([guarded] {
        if (guarded)
            guarded->reject();
    });
    const int result = dialog->exec();
    EndWork(id);
    return result;
}

void TCNume::StringGridClick(int col, int row)
{
    if (const VMKNUME *result = StringGrid_->Model()->Result(row))
        OpenResultItems(col, *result);
}

void TCNume::OpenResultItems(int col, const VMKNUME &result)
{
    // The reference can point into the model's rows, which a live update may rewrite while the
    // dialog is open.
    const VMKNUME copy = result;
    if (col == kJudgeCodeColumn) {
        CNumeJ = TCNumeJ::CreateForRecord(copy, this);
        RunModal(CNumeJ);
    } else if (col == kPostJudgeColumn && ResultWindowHooks().postJudgeView) {
        // No cancel action is given, as the hook's own window cannot be ended from here; the work
        // still marks this window as in use until the hook returns.
        const int id = BeginWork(nullptr);
        ResultWindowHooks().postJudgeView(copy, this);
        EndWork(id);
    }
}

void TCNume::ComboBoxChange()
{
    UpdateResults();
}

void TCNume::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        if (!ResultWindowHooks().workPositionSetting)
            break;
        const int id = BeginWork(nullptr);
        const bool ok = ResultWindowHooks().workPositionSetting(this);
        EndWork(id);
        if (ok)
            UpdateResults();
        break;
    }
    case 1: {
        if (!ResultWindowHooks().numericalFileForUnit)
            break;
        int unit = 0, count = 0;
        // The dialog is given unit and count, and they are read only after it was accepted.
        // Cancelling leaves the hook uncalled.
        CNumeRs = TCNumeRs::CreateForChoice(unit, this, count);
        if (RunModal(CNumeRs) == QDialog::Accepted)
            ResultWindowHooks().numericalFileForUnit(window(), unit, count);
        break;
    }
    case 2:
        // The dialog works on the window's own ColumnChoice_; the grid follows only once it is
        // accepted.
        CNumeS = TCNumeS::CreateForColumns(ColumnChoice_, this);
        if (RunModal(CNumeS) == QDialog::Accepted)
            ApplyColumnChoice(ColumnChoice_);
        break;
    case 3:
        CNumeL = TCNumeL::CreateForFilter(DisplayFilter_, this);
        if (RunModal(CNumeL) == QDialog::Accepted)
            UpdateResults();
        break;
    case 4:
        close();
        break;
    default:
        break;
    }
}

// Does nothing when no window is open, so the caller need not check. CNume is a QPointer and turns
// null when the window is destroyed.
void UpdateLiveNumericalView()
{
    if (CNume)
        CNume->UpdateResults();
}
