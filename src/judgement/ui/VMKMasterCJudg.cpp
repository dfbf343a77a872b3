/*
 * Lets the user edit one judge table as a grid of texts, which is filled from a file, a unit or a
 * backup and turned back into a record when it is saved, sent or compared. Buttons go through
 * BitBtnClick, which allows one transfer at a time. A transfer's body works on shared copies
 * rather than on widgets, and its Finished handler reports the result or updates the grid.
 * FormShow restores the unit and table that FormCloseQuery stored. Dialogs are reached through
 * replaceable functions, and a backup view runs on the same code.
 */
#include "VMKMasterCJudg.h"

#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCJudgB.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <memory>

// Points to the window created last by either factory, and turns null by itself when that window
// is deleted.
QPointer<TCJudg> CJudg;

namespace {

const QString kSection = QStringLiteral("CJudg");
constexpr int kRowHeight = 20;
// Pixel widths, 488 in total. With the grid's frame they set the width of the grid and, if wider
// than the button row, of the window.
const int kColumnWidths[kJudgeGridColumns] = {96, 48, 88, 84, 88, 84};

// Done / failed of a body, as the window reads them back.
constexpr int kTransferDone = 1;
// These are a job's result codes, passed on by Finished. A cancelled job reports
// TWorkerJob::CancelledCode instead, so handlers test for that first.
constexpr int kTransferFailed = 0;

// Also false for -1, which is what the grid gives as its current row when there is no current
// cell.
bool ItemRow(int row) { return row >= kJudgeGridHeaderRows && row < kJudgeGridRows; }

// Draws the held texts as the user reads them (Yes/No, USERn) with the column's alignment.
class TJudgeCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = index.row(), column = index.column();
        // Only the drawn text is replaced. The item keeps the raw text, so Cells() still reads a
        // number where the user sees Yes or No.
        option->text = JudgeCellDisplayText(row, column, index.data().toString());
        Qt::Alignment h = Qt::AlignLeft;
        if (column == JudgeColumn::Use || column == JudgeColumn::LowerBit || column == JudgeColumn::UpperBit)
            h = Qt::AlignHCenter;
        else if (column == JudgeColumn::Lower || column == JudgeColumn::Upper)
            h = Qt::AlignRight;
        // Comes after the column rules in order to override them: headings are centred even above
        // the right-aligned limits.
        if (row < kJudgeGridHeaderRows && column != JudgeColumn::Name)
            h = Qt::AlignHCenter;
        option->displayAlignment = h | Qt::AlignVCenter;
    }
};

} // namespace

TJudgeFileDialog &JudgeFileDialogSeam()
{
    // Built on the first call and returned by reference, so another function can be put in its
    // place. An empty path means the user cancelled, and the callers treat a missing function the
    // same way.
    static TJudgeFileDialog seam = [](QWidget *owner, bool save, const QString &folder) {
        const QString filter = QStringLiteral("Judge table file (*.%1)").arg(QStringLiteral("djt"));
        if (save) {
            QString path = QFileDialog::getSaveFileName(owner, QString(), folder, filter);
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += QStringLiteral(".djt");
            return path;
        }
        return QFileDialog::getOpenFileName(owner, QString(), folder, filter);
    };
    return seam;
}

TJudgeKeypad &JudgeKeypadSeam()
{
    // The answer is a text, not a number. StringGridEdit takes an empty one as "no change".
    static TJudgeKeypad seam = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    return seam;
}

TJudgeBitDialog &JudgeBitDialogSeam()
{
    // The dialog gets the address of the caller's number and works on it directly. The caller may
    // use the number only when the result is true.
    static TJudgeBitDialog seam = [](QWidget *owner, int &bit) {
        CJudgB = TCJudgB::CreateForBit(owner, &bit);
        return CJudgB->exec() == QDialog::Accepted;
    };
    return seam;
}

TJudgeUnitPicker &JudgeUnitPickerSeam()
{
    // The picker changes the flags in place and returns nothing, so the caller's array holds the
    // new choice afterwards.
    static TJudgeUnitPicker seam = [](QWidget *owner, int32_t flags[JUDGE_TABLE_COUNT]) {
        ASele = TASele::CreateMulti(flags, owner, true, JUDGE_TABLE_COUNT, 1, JUDGE_TABLE_COUNT);
        ASele->exec();
        // ASele is a guarded pointer, so it is null here when the dialog was already deleted while
        // closing.
        if (ASele)
            delete ASele.data();
    };
    return seam;
}

TCJudg *TCJudg::CreateWithTable(QWidget *owner, int table)
{
    // Table 0 asks for the table used last, which FormShow looks up. Numbers outside 0..32 are
    // brought to the nearest end.
    CJudg = new TCJudg(owner, std::clamp(table, 0, JUDGE_TABLE_COUNT), nullptr);
    return CJudg;
}

TCJudg *TCJudg::CreateBackupView(const STJUDGETABLE tables[JUDGE_TABLE_COUNT], QWidget *owner)
{
    CJudg = new TCJudg(owner, 0, tables);
    return CJudg;
}

TCJudg::TCJudg(QWidget *owner, int table, const STJUDGETABLE *backup)
    : TVmkForm(owner, QStringLiteral("CJudg")), initialTable_(table)
{
    // The window deletes itself on closing, so handlers that may run later hold it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    if (backup) {
        Tag_ = kBackupTag;
        // Copies all the tables, so the caller's array need not outlive this call.
        backup_.assign(backup, backup + JUDGE_TABLE_COUNT);
    }
    // The main menu closes a backup view before it opens the window again.
    setProperty("Tag", Tag_);
    setWindowTitle(QStringLiteral("Judge table"));

    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    // The extra entry shifts the list: in the normal window the index equals the unit number, in
    // the backup view it is one less. The entry's data holds the unit number in both.
    if (!BackupView())
        Sp_->addItem(QStringLiteral("Select"), 0);
    for (int u = 1; u <= JUDGE_TABLE_COUNT; ++u)
        Sp_->addItem(QString::asprintf("%02d", u), u);
    Sp_->setGeometry(10, 10, 90, 24);
    Tn_ = MakeControl<QComboBox>(this, "Tn", "TComboBox");
    for (int n = 1; n <= JUDGE_TABLE_COUNT; ++n)
        Tn_->addItem(QString::number(n), n);
    Tn_->setGeometry(110, 10, 70, 24);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kJudgeGridRows, kJudgeGridColumns);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Cells are never typed into directly. Changes come through StringGridEdit, which keeps each
    // column to its own kind of value.
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setItemDelegate(new TJudgeCellDelegate(StringGrid_));
    int width = 2 * StringGrid_->frameWidth();
    for (int c = 0; c < kJudgeGridColumns; ++c) {
        StringGrid_->setColumnWidth(c, kColumnWidths[c]);
        width += kColumnWidths[c];
    }
    const TJudgeGridCells cells = EmptyJudgeGrid();
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int r = 0; r < kJudgeGridRows; ++r)
        for (int c = 0; c < kJudgeGridColumns; ++c) {
            auto *item = new QTableWidgetItem(cells[size_t(r)][size_t(c)]);
            if (r < kJudgeGridHeaderRows || c == JudgeColumn::Name)
                item->setBackground(fixed);
            // Each cell gets an item here, because SetCell silently ignores a cell that has none.
            StringGrid_->setItem(r, c, item);
        }
    StringGrid_->setGeometry(10, 44, width, kJudgeGridRows * kRowHeight + 2 * StringGrid_->frameWidth());
    StringGrid_->setCurrentCell(kJudgeGridHeaderRows, JudgeColumn::Use);
    // Two filters are needed: key presses arrive at the table itself, mouse events at its
    // viewport.
    StringGrid_->installEventFilter(this);
    StringGrid_->viewport()->installEventFilter(this);

    static const char *const captions[7] = {"Open", "Save", "Transmit", "Receive", "Print", "Check", "Close"};
    const int buttonY = StringGrid_->geometry().bottom() + 10;
    for (int tag = 0; tag < 7; ++tag) {
        // Names count from 1 and tags from 0, so BitBtn3 has tag 2. The tag is both the index into
        // buttons_ and the case in BitBtnClick: 2 is Transmit, 3 Receive and 5 Check.
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 70, buttonY, 66, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the grid's table to units.
    MarkUnitChanging(buttons_[2]);
    // Fixed size, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Seven buttons at a step of 70 need 490 pixels. The wider of that and the grid is used, plus
    // a margin of 10 on each side.
    setFixedSize(std::max(width, 7 * 70) + 20, buttonY + 38);

    // The activated signal comes only from a choice by the user. Setting the index in code does
    // not raise it, so FormShow has to set the Receive button and show the backup table itself.
    connect(Sp_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(Sp_); });
    connect(Tn_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(Tn_); });
    // Makes sure the folder exists before a file dialog starts in it; an existing folder is left
    // as it is.
    QDir().mkpath(FileFolder());
    FormCreated();
    // After the language file, which may have named the window in the user's language.
    if (BackupView())
        setWindowTitle(windowTitle() + QStringLiteral(" (Backup view)"));
}

TCJudg::~TCJudg()
{
    // A newer window may have taken the pointer over already, and its entry must then stay.
    if (CJudg == this)
        CJudg = nullptr;
}

QString TCJudg::FileFolder() const
{
    return ProgramFolder::File(QStringLiteral("JudgeTable"));
}

void TCJudg::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int spindle = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // The backup view has no "Select": its entries are units 1..32, stored as the normal window's.
    const int spIndex = BackupView() ? spindle - 1 : spindle;
    // The stored value is a unit number: 5 gives index 5 in the normal window and index 4 in the
    // backup view. A stored 0 gives -1 in the backup view, which falls back to the first entry
    // like any other index out of range.
    Sp_->setCurrentIndex(spIndex >= 0 && spIndex < Sp_->count() ? spIndex : 0);
    int table = initialTable_;
    // Only 0 looks up the last table, so a table asked for by the caller wins over the stored one.
    // The number counts from 1, and one outside 1..32 selects the first table.
    if (table == 0)
        table = ini.ReadInteger(kSection, QStringLiteral("DefTNo"), 0);
    Tn_->setCurrentIndex(table >= 1 && table <= JUDGE_TABLE_COUNT ? table - 1 : 0);
    ranges_ = ReadJudgeKeypadRanges(ProgramFolder::File(QStringLiteral("input.din")));
    // With "Select" there is no unit to read from. The backup view has no such entry, so its
    // button stays enabled.
    buttons_[3]->setEnabled(BackupView() || Sp_->currentIndex() > 0);
    if (BackupView())
        ShowTable(backup_[size_t(Tn_->currentIndex())]);
}

bool TCJudg::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    const int index = Sp_->currentIndex();
    // Both windows store the unit number, so either can read what the other wrote. "Select" is not
    // stored, which keeps the last real unit in the file.
    if (BackupView())
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), index + 1);
    else if (index > 0)
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), index);
    ini.WriteInteger(kSection, QStringLiteral("DefTNo"), Tn_->currentIndex() + 1);
    return true;
}

// Transmit, Receive and Check take 0 as "Select", meaning that no single unit is chosen.
int TCJudg::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

int TCJudg::TableNumber() const
{
    return Tn_->currentIndex() + 1;
}

TJudgeGridCells TCJudg::Cells() const
{
    TJudgeGridCells cells;
    for (int r = 0; r < kJudgeGridRows; ++r)
        for (int c = 0; c < kJudgeGridColumns; ++c)
            cells[size_t(r)][size_t(c)] = Cell(r, c);
    return cells;
}

TJudgeFormats TCJudg::Formats() const
{
    // Starts from the struct's defaults, which stay in use when there are no system settings yet;
    // a null decimal separator does not replace the default either.
    TJudgeFormats f;
    if (SystemData) {
        f.load = SystemData->LoadFormat_;
        f.stroke = SystemData->StrokeFormat_;
        f.speed = SystemData->SpeedFormat_;
        f.loadrate = SystemData->LoadrateFormat_;
        if (!SystemData->DecimalSeparator_.isNull())
            f.decimal = SystemData->DecimalSeparator_;
    }
    return f;
}

STJUDGETABLE TCJudg::GridTable() const
{
    // Reads the limits with the same decimal separator that ShowTable wrote them with. With a
    // different one, a shown limit might not be read back as the same number.
    return JudgeTableFromGrid(Cells(), Formats().decimal);
}

void TCJudg::ShowTable(const STJUDGETABLE &table)
{
    // Starts from the present texts, so cells the conversion does not touch keep what they hold.
    // The loops below leave out the header rows and column 0, so headings and item names are not
    // overwritten.
    TJudgeGridCells cells = Cells();
    JudgeTableToGrid(table, cells, Formats());
    for (int r = kJudgeGridHeaderRows; r < kJudgeGridRows; ++r)
        for (int c = 1; c < kJudgeGridColumns; ++c)
            SetCell(r, c, cells[size_t(r)][size_t(c)]);
}

QString TCJudg::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

QString TCJudg::ShownCell(int row, int column) const
{
    return JudgeCellDisplayText(row, column, Cell(row, column));
}

void TCJudg::SetCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = StringGrid_->item(row, column))
        item->setText(text);
}

void TCJudg::ComboBoxChange(QComboBox *box)
{
    if (box == Sp_) {
        if (BackupView())
            return;
        buttons_[3]->setEnabled(!busy_ && Sp_->currentIndex() > 0);
        // Choosing "Select" opens the unit picker on UnitFlags_, the list that TransmitToTicked
        // sends to later.
        if (Sp_->currentIndex() == 0 && JudgeUnitPickerSeam())
            JudgeUnitPickerSeam()(this, UnitFlags_);
    } else if (box == Tn_ && BackupView()) {
        // Only the backup view reloads the grid here. In the normal window a new table number
        // leaves the texts alone and only changes which table the next transfer uses.
        ShowTable(backup_[size_t(Tn_->currentIndex())]);
    }
}

void TCJudg::StringGridEdit(int row, int column)
{
    // Enter can arrive while a header row is current, and a click can land on one; neither may
    // change a heading.
    if (!ItemRow(row))
        return;
    const int item = row - kJudgeGridHeaderRows;
    switch (column) {
    case JudgeColumn::Use: {
        bool ok = false;
        const int v = Cell(row, column).trimmed().toInt(&ok);
        // Toggles between "1" and "0". An empty or unreadable text counts as not in use, so the
        // first click turns it into "1".
        SetCell(row, column, ok && v != 0 ? QStringLiteral("0") : QStringLiteral("1"));
        break;
    }
    case JudgeColumn::LowerBit:
    case JudgeColumn::UpperBit: {
        // A text that is not a number starts the dialog at 0. The cell is written only after the
        // dialog was accepted.
        int bit = Cell(row, column).trimmed().toInt();
        if (JudgeBitDialogSeam() && JudgeBitDialogSeam()(this, bit))
            SetCell(row, column, QString::number(bit));
        break;
    }
    case JudgeColumn::Lower:
    case JudgeColumn::Upper: {
        // Items without limits ignore the click, so no value can be entered that the item does not
        // have.
        if (!JudgeItemHasLimits(item) || !JudgeKeypadSeam())
            break;
        const QString unit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
        // The allowed range comes from ranges_, which FormShow reads, so the window must have been
        // shown before a limit is edited.
        const QString typed = JudgeKeypadSeam()(this, JudgeItemKeyRange(item, ranges_, unit), Cell(row, column));
        if (!typed.isEmpty())
            SetCell(row, column, typed);
        break;
    }
    default:
        break;
    }
}

bool TCJudg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StringGridEdit(StringGrid_->currentRow(), StringGrid_->currentColumn());
            // The key is used up here, so the grid does not also act on it.
            return true;
        }
    } else if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = StringGrid_->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() != JudgeColumn::Name) {
            // Makes the clicked cell current before a dialog opens, so a later Enter edits the
            // same cell. The event is still passed on to the base class afterwards.
            StringGrid_->setCurrentCell(index.row(), index.column());
            StringGridEdit(index.row(), index.column());
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

// Returns the job that was started, or null when nothing runs: the action needs no job, another
// one is still busy, or the start was refused.
TTransferJob *TCJudg::BitBtnClick(int tag)
{
    TTransferJob *job = nullptr;
    switch (tag) {
    case 0: OpenFile(); break;
    case 1: SaveFile(); break;
    case 2: job = busy_ ? nullptr : Transmit(); break;
    case 3: job = busy_ ? nullptr : Receive(); break;
    case 4: Print(); break;
    case 5: job = busy_ ? nullptr : Check(); break;
    case 6: close(); break;
    default: break;
    }
    if (job) {
        // One transfer at a time: the wait dialog does not hold the window.
        SetBusy(true);
        QPointer<TCJudg> self(this);
        // The result code is ignored on purpose: a failed or cancelled job has to free the buttons
        // just as a successful one does.
        connect(job, &TWorkerJob::Finished, this, [self](int) {
            if (self)
                self->SetBusy(false);
        });
    }
    return job;
}

void TCJudg::SetBusy(bool busy)
{
    busy_ = busy;
    buttons_[2]->setEnabled(!busy);     // greyed, not hidden: the level hides it
    // Worked out afresh, because the user may have moved to or from "Select" while the transfer
    // was running.
    buttons_[3]->setEnabled(!busy && (BackupView() || Sp_->currentIndex() > 0));
    buttons_[5]->setEnabled(!busy);
}

void TCJudg::OpenFile()
{
    const QString path = JudgeFileDialogSeam() ? JudgeFileDialogSeam()(this, false, FileFolder()) : QString();
    if (path.isEmpty())
        return;
    STJUDGETABLE table;
    // A file that cannot be read returns before ShowTable, so the grid keeps its present contents.
    if (!ReadJudgeTableFile(path, table)) {
        if (Msge)
            Msge->Warning(9);
        return;
    }
    ShowTable(table);
}

void TCJudg::SaveFile()
{
    const QString path = JudgeFileDialogSeam() ? JudgeFileDialogSeam()(this, true, FileFolder()) : QString();
    if (path.isEmpty())
        return;
    // The write stands first in the condition, so the file is saved even when there is no message
    // object to report a failure.
    if (!WriteJudgeTableFile(path, GridTable()) && Msge)
        Msge->Warning(9);
}

TTransferJob *TCJudg::Transmit()
{
    if (!IsAllOperationsMode())
        return nullptr;
    // Without a message object the question cannot be asked, and then nothing is sent.
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return nullptr;
    // Taken once, after the user has agreed. The job works on this copy, so edits made while it
    // runs do not reach the unit.
    const STJUDGETABLE table = GridTable();
    const int unit = SelectedUnit();
    const int n = TableNumber();
    if (unit == 0)
        return TransmitToTicked(table, n);
    // The transfer takes a non-const pointer, while values captured in the lambda are const. The
    // shared copy gets round that and lives as long as the job needs it.
    auto sent = std::make_shared<STJUDGETABLE>(table);
    TTransferJob *job = StartTransferJob(this, nullptr, [sent, unit, n](TTransferContext &cx) {
        return cx.Comms().TransferJudgeTable(unit, n, 1, sent.get()) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    const QString caption = windowTitle();
    connect(job, &TWorkerJob::Finished, this, [caption, unit](int code) {
        // A cancel (the window closing) says nothing; the history still holds the attempt.
        if (Msge && code != TWorkerJob::CancelledCode) {
            if (code == kTransferDone)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        // The history holds every attempt, whatever its outcome.
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}

TTransferJob *TCJudg::TransmitToTicked(const STJUDGETABLE &table, int n)
{
    // A copy of the ticks, since the window stays usable and the picker could change UnitFlags_ in
    // the middle of the plan.
    auto flags = std::make_shared<std::array<int32_t, JUDGE_TABLE_COUNT>>();
    std::copy(UnitFlags_, UnitFlags_ + JUDGE_TABLE_COUNT, flags->begin());
    // Filled by the job's body and read by the Finished handler, so both share ownership of it.
    auto outcome = std::make_shared<TJudgeSendOutcome>();
    TTransferJob *job = StartTransferJob(this, nullptr, [flags, table, n, outcome](TTransferContext &cx) {
        TWinComms &comms = cx.Comms();
        *outcome = SendJudgeTableToUnits(
            flags->data(), table, [&comms, n](int unit, STJUDGETABLE &t) { return comms.TransferJudgeTable(unit, n, 1, &t); },
            cx);
        // Reports done even when units failed; the failures are in the outcome, which the handler
        // below looks at instead of the code.
        return kTransferDone;
    });
    if (!job)
        return nullptr;
    connect(job, &TWorkerJob::Finished, this, [outcome](int) {
        // A cancel ends the plan between units: what was tried and failed still counts.
        if (!outcome->failed.empty() && Msge)
            Msge->Warning(83);
    });
    return job;
}

TTransferJob *TCJudg::Receive()
{
    const int unit = SelectedUnit();
    // The button is disabled on "Select", but BitBtnClick can also be called with the tag
    // directly, so the unit is tested again.
    if (unit == 0)
        return nullptr;
    const int n = TableNumber();
    auto got = std::make_shared<STJUDGETABLE>();
    TTransferJob *job = StartTransferJob(this, nullptr, [got, unit, n](TTransferContext &cx) {
        return cx.Comms().TransferJudgeTable(unit, n, 0, got.get()) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCJudg> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        if (code == TWorkerJob::CancelledCode)
            return;
        if (code != kTransferDone) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // The grid is replaced only after a complete read; a failed or cancelled one leaves the
        // user's entries in place.
        if (self)
            self->ShowTable(*got);
        if (Msge)
            Msge->Information(8);
    });
    return job;
}

TTransferJob *TCJudg::Check()
{
    const int unit = SelectedUnit();
    if (unit == 0) {
        // "Select" names no unit to read: as a read that failed.
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    const int n = TableNumber();
    auto got = std::make_shared<STJUDGETABLE>();
    TTransferJob *job = StartTransferJob(this, nullptr, [got, unit, n](TTransferContext &cx) {
        return cx.Comms().TransferJudgeTable(unit, n, 0, got.get()) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCJudg> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        // Unlike the handler in Receive, this one needs the window for everything it does, so it
        // stops when the window is gone.
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != kTransferDone) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // The grid is read when the unit's answer is in, not when the check began, so edits made
        // in between take part in the comparison. The grid's table goes in first and the unit's
        // second, with one size for both.
        const STJUDGETABLE pc = self->GridTable();
        TCCollationList::CollateAndShow(self, QStringLiteral("JudgeTableCheck.dls"), &pc, self->CollationResults_,
                                        got.get(), int(sizeof pc));
    });
    return job;
}

void TCJudg::Print()
{
    TPrint print(this);
    // A document that is not begun, for whatever reason, ends the print without a message.
    if (!print.BeginDoc(windowTitle(), 0))
        return;
    print.PrintHeading(windowTitle(), 14, 1, true);
    print.AdvanceLines(1);
    const double now = DateText::Encode(QDateTime::currentDateTime());
    // Uses the program's own date format when the settings are loaded, and a fixed year/month/day
    // form when they are not.
    const QString date = SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), now)
                                    : QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    print.PrintLine(QStringLiteral("The printing date : ") + date);
    print.AdvanceLines(2);
    print.SetColumns(8);
    // Starts at row 0, so the grid's header rows are printed as the headings of the list.
    for (int r = 0; r < kJudgeGridRows; ++r) {
        for (int c = 0; c < kJudgeGridColumns; ++c)
            print.PrintColumn(c + 1, Cell(r, c), 1);
        print.PrintColumn(0, QString(), 3);
    }
    print.EndDoc();
}
