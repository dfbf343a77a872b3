/*
 * Edits a program table as four grids of text and exchanges it with files, units and the printer.
 * The cell texts are the window's only copy of the table: GridTable parses them when a table is
 * needed, and SyncTableGrid writes a table back into them. Transfers run as jobs on their own
 * copies of the data, and the results are handled when a job's Finished signal arrives. Guard
 * allows one job at a time through busy_. Dialogs are called through replaceable seams, and an
 * empty answer from the file dialog or keypad means that nothing changes.
 */
#include "VMKMasterCTabl.h"

#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "Utils.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterCCollationList.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <array>
#include <memory>

QPointer<TCTabl> CTabl;

namespace {

const QString kSection = QStringLiteral("CTabl");
constexpr int kRowHeight = 20;
// The widths add up to 29 + 3 * 31 + 4 * 55 = 342 pixels, from which the grids, groups, buttons
// and window are all placed.
const int kColumnWidths[kProgramTableGridColumns] = {29, 55, 31, 55, 31, 55, 31, 55};
const char *const kGroupCaptions[kProgramTableLists] = {"Position", "Speed", "Load", "Home"};

// A job body returns one of these and Finished delivers it as its code. A cancelled job arrives
// with TWorkerJob::CancelledCode instead.
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 0;

// Value cells in the grid's colour, label cells raised in the fixed colour; text centred.
class TTableCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const QPalette &pal = option.palette;
        const bool value = ProgramTableValueColumn(index.column());
        // Label cells never take the highlight, whatever state the view passes.
        const bool selected = value && (option.state & QStyle::State_Selected);
        // The painter is shared with the view's other cells, so its pen and other state are put
        // back at the end.
        painter->save();
        if (value) {
            painter->fillRect(r, selected ? pal.highlight() : pal.base());
        } else {
            painter->fillRect(r, pal.button());
            TUtils::DrawFrame3D(*painter, pal.button().color(), r.left(), r.top(), r.right(), r.bottom());
        }
        const QString text = index.data().toString();
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        // QRect::right() and bottom() name the last pixel inside, while the text area is given
        // with its outer edge. A cell from 29 that is 55 wide has right() 83 and passes 84.
        const QPoint at = TUtils::TextOrigin(*painter, text, TextOriginFlag::CentreAcross | TextOriginFlag::CentreDown,
                                             r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        // drawText takes the baseline as y, so the ascent is added to the top of the text.
        painter->drawText(at.x(), at.y() + painter->fontMetrics().ascent(), text);
        painter->restore();
    }
};

} // namespace

// Returns a reference to one static function object, so that a caller can replace the dialog or
// empty it. The methods that use it test it before the call.
TTableFileDialog &TableFileDialogSeam()
{
    static TTableFileDialog seam = [](QWidget *owner, bool save, const QString &folder) {
        const QString ext = QStringLiteral("dpt");
        const QString filter = QStringLiteral("Program tables (*.%1)").arg(ext);
        if (save) {
            QString path = QFileDialog::getSaveFileName(owner, QString(), folder, filter);
            // Only a name with no suffix gets one: "abc" becomes "abc.dpt", while "abc.txt" stays
            // as typed.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += QLatin1Char('.') + ext;
            return path;
        }
        return QFileDialog::getOpenFileName(owner, QString(), folder, filter);
    };
    return seam;
}

TTableKeypad &TableKeypadSeam()
{
    static TTableKeypad seam = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    return seam;
}

// The flags hold one entry per unit, non-zero for a ticked one, and belong to the caller.
TTableUnitPicker &TableUnitPickerSeam()
{
    static TTableUnitPicker seam = [](QWidget *owner, int32_t flags[PROGRAM_TABLE_ENTRIES]) {
        ASele = TASele::CreateMulti(flags, owner, true, PROGRAM_TABLE_ENTRIES, 1, PROGRAM_TABLE_ENTRIES);
        ASele->exec();
        // The dialog may already be gone when exec returns; the global pointer is then null and
        // there is nothing to delete.
        if (ASele)
            delete ASele.data();
    };
    return seam;
}

TCTabl *TCTabl::CreateBackupView(const STPROGTABLE &table, QWidget *owner)
{
    auto *w = new TCTabl(owner);
    // The constructor has already published the ordinary tag, so both the member and the property
    // are set again here.
    w->Tag_ = kBackupTag;
    // The main menu closes a backup view before it opens the window again.
    w->setProperty("Tag", kBackupTag);
    w->setWindowTitle(w->windowTitle() + QStringLiteral(" (Backup view)"));
    // SyncTableGrid takes a table it may write to, so the caller's constant one is copied first.
    STPROGTABLE copy = table;
    w->SyncTableGrid(copy, 0);
    return w;
}

TCTabl::TCTabl(QWidget *owner) : TVmkForm(owner, QStringLiteral("CTabl"))
{
    CTabl = this;
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setProperty("Tag", Tag_);
    setWindowTitle(QStringLiteral("Table setting"));

    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    label->setGeometry(10, 12, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    // "Select" sits at index 0, which makes each further index equal to its unit number.
    // ReceiveFromUnit and the stored SpindleIndex rely on this, so no item may be put in between.
    Sp_->addItem(QStringLiteral("Select"), 0);
    for (int u = 1; u <= PROGRAM_TABLE_ENTRIES; ++u)
        Sp_->addItem(QString::asprintf("%02d", u), u);
    Sp_->setGeometry(64, 10, 80, 24);

    // Supplies the label texts and the starting texts of the value cells.
    const TProgramTableGrids labels = EmptyProgramTableGrids();
    int gridWidth = 0;
    for (int c = 0; c < kProgramTableGridColumns; ++c)
        gridWidth += kColumnWidths[c];
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int list = 0; list < kProgramTableLists; ++list) {
        const QByteArray groupName = "GroupBox" + QByteArray::number(list + 1);
        auto *group = MakeControl<QGroupBox>(this, groupName.constData(), "TGroupBox",
                                             QString::fromLatin1(kGroupCaptions[list]));
        const QByteArray gridName = "StringGrid" + QByteArray::number(list + 1);
        auto *grid = MakeControl<QTableWidget>(group, gridName.constData(), "TStringGrid", kProgramTableGridRows,
                                               kProgramTableGridColumns);
        grid->setProperty("Tag", list);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        // A style's own minimum height can exceed 20 pixels and would then override kRowHeight.
        grid->verticalHeader()->setMinimumSectionSize(8);
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        // Cells are changed through the keypad only, never by typing into the grid.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // The grid is sized to show every row and column, so scroll bars would only cover cells.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setItemDelegate(new TTableCellDelegate(grid));
        for (int c = 0; c < kProgramTableGridColumns; ++c)
            grid->setColumnWidth(c, kColumnWidths[c]);
        for (int r = 0; r < kProgramTableGridRows; ++r)
            for (int c = 0; c < kProgramTableGridColumns; ++c) {
                auto *item = new QTableWidgetItem(labels[size_t(list)][size_t(r)][size_t(c)]);
                if (!ProgramTableValueColumn(c)) {
                    // Labels are never the current cell.
                    item->setFlags(Qt::ItemIsEnabled);
                    item->setBackground(fixed);
                }
                grid->setItem(r, c, item);
            }
        const int frame = 2 * grid->frameWidth();
        grid->setGeometry(8, 20, gridWidth + frame, kProgramTableGridRows * kRowHeight + frame);
        // Places the groups two by two: list 3 has column 1 and row 1, so its left edge is 10 +
        // 342 + 30 = 382.
        group->setGeometry(10 + (list % 2) * (gridWidth + 30), 44 + (list / 2) * (kProgramTableGridRows * kRowHeight + 40),
                           gridWidth + 20, kProgramTableGridRows * kRowHeight + 32);
        // Key presses reach the grid itself but mouse events reach its viewport, so both need the
        // filter.
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        grids_[list] = grid;
        groups_[list] = group;
    }

    static const char *const captions[7] = {"Open", "Save", "Transmit", "Receive", "Print", "Check", "Close"};
    // Measured from the last group, which is in the lower row, so the buttons follow any change of
    // row count or height.
    const int buttonY = groups_[3]->geometry().bottom() + 10;
    for (int tag = 0; tag < 7; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 80, buttonY, 74, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the grids' table to units.
    MarkUnitChanging(buttons_[2]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(2 * (gridWidth + 30) + 10, buttonY + 38);

    // activated comes only from the user's choice, not from setCurrentIndex, so restoring a unit
    // does not open the picker. It also comes when "Select" is chosen again, which lets the ticks
    // be changed.
    connect(Sp_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    QDir().mkpath(FileFolder());
    FormCreated();
}

TCTabl::~TCTabl()
{
    if (CTabl == this)
        CTabl = nullptr;
}

QString TCTabl::FileFolder() const
{
    return ProgramFolder::File(QStringLiteral("ProgramTable"));
}

void TCTabl::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int spindle = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 1);
    // A stored index beyond the list falls back to unit 1.
    Sp_->setCurrentIndex(spindle >= 0 && spindle < Sp_->count() ? spindle : 1);
    // Column 1 is the first value column; the labels in column 0 cannot be selected.
    for (QTableWidget *grid : grids_)
        grid->setCurrentCell(0, 1);
    // The button is hidden outside the all-operations mode, and Transmit tests the mode again for
    // calls that do not come from the button.
    buttons_[2]->setVisible(IsAllOperationsMode());
    // The picker opens on "Select" only when the user chooses it, not at every show.
    buttons_[3]->setEnabled(!busy_ && Sp_->currentIndex() > 0);
    // Read at every show, so that changed limits apply without creating a new window.
    InputLimits_ = ReadProgramTableLimits();
}

bool TCTabl::FormCloseQuery()
{
    // "Select" is not stored, so the last real unit remains the choice for the next opening.
    if (Sp_->currentIndex() > 0) {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    }
    return true;
}

int TCTabl::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

// Takes a copy of all the texts, labels included, as the printout needs both.
TProgramTableGrids TCTabl::Cells() const
{
    TProgramTableGrids cells;
    for (int list = 0; list < kProgramTableLists; ++list)
        for (int r = 0; r < kProgramTableGridRows; ++r)
            for (int c = 0; c < kProgramTableGridColumns; ++c)
                cells[size_t(list)][size_t(r)][size_t(c)] = Cell(list, r, c);
    return cells;
}

// Without system data the defaults of TProgramTableFormats stay, and so does the default decimal
// sign when none is set.
TProgramTableFormats TCTabl::Formats() const
{
    TProgramTableFormats f;
    if (SystemData) {
        f.load = SystemData->LoadFormat_;
        f.stroke = SystemData->StrokeFormat_;
        f.speed = SystemData->SpeedFormat_;
        if (!SystemData->DecimalSeparator_.isNull())
            f.decimal = SystemData->DecimalSeparator_;
    }
    return f;
}

// Direction 1 reads the grids into the table; any other value writes the table into the grids and
// leaves it unchanged for callers passing 0.
void TCTabl::SyncTableGrid(STPROGTABLE &table, int direction)
{
    if (direction == 1) {
        table = GridTable();
        return;
    }
    // Starts from the present texts, because the conversion receives the whole set of cells to
    // fill in.
    TProgramTableGrids cells = Cells();
    ProgramTableToGrids(table, cells, Formats());
    for (int list = 0; list < kProgramTableLists; ++list)
        for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n) {
            // Finds the cell of each entry from 1 up and writes only that one, so the label cells
            // are not touched.
            const TProgramTableCell c = ProgramTableCellOf(n);
            SetCell(list, c.row, c.valueColumn, cells[size_t(list)][size_t(c.row)][size_t(c.valueColumn)]);
        }
}

STPROGTABLE TCTabl::GridTable() const
{
    // Parses with the same decimal sign that Formats gives for display, so a shown number is read
    // back the same way.
    return ProgramTableFromGrids(Cells(), Formats().decimal);
}

QString TCTabl::Cell(int grid, int row, int column) const
{
    const QTableWidget *g = StringGrid(grid);
    const QTableWidgetItem *item = g ? g->item(row, column) : nullptr;
    // A missing grid or item reads as empty text; SetCell likewise ignores a cell that does not
    // exist.
    return item ? item->text() : QString();
}

void TCTabl::SetCell(int grid, int row, int column, const QString &text)
{
    QTableWidget *g = StringGrid(grid);
    if (QTableWidgetItem *item = g ? g->item(row, column) : nullptr)
        item->setText(text);
}

QString TCTabl::ValueCell(int grid, int entry) const
{
    const TProgramTableCell c = ProgramTableCellOf(entry);
    // A negative row means that the entry number has no cell.
    return c.row < 0 ? QString() : Cell(grid, c.row, c.valueColumn);
}

void TCTabl::SetValueCell(int grid, int entry, const QString &text)
{
    const TProgramTableCell c = ProgramTableCellOf(entry);
    if (c.row >= 0)
        SetCell(grid, c.row, c.valueColumn, text);
}

void TCTabl::ComboBoxChange()
{
    // Receiving needs one definite unit, so the button is off on "Select" as well as during a
    // transfer.
    buttons_[3]->setEnabled(!busy_ && Sp_->currentIndex() > 0);
    // The ticks stay in SelectedUnits_ until Transmit uses them.
    if (Sp_->currentIndex() == 0 && TableUnitPickerSeam())
        TableUnitPickerSeam()(this, SelectedUnits_);
}

void TCTabl::StringGridEdit(int grid, int row, int column)
{
    // Entry 0 stands for a cell that holds no value, so a label never opens the keypad.
    if (ProgramTableEntryAt(row, column) == 0 || !StringGrid(grid) || !TableKeypadSeam())
        return;
    // The load unit may have changed in the settings since the window opened.
    const QString loadUnit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    const QString typed =
        TableKeypadSeam()(this, ProgramTableKeyRange(grid, InputLimits_, loadUnit), Cell(grid, row, column));
    // Empty text keeps the old value. Anything else is stored as text and becomes a number only
    // when GridTable parses the cells.
    if (!typed.isEmpty())
        SetCell(grid, row, column, typed);
}

bool TCTabl::eventFilter(QObject *watched, QEvent *event)
{
    for (int list = 0; list < kProgramTableLists; ++list) {
        QTableWidget *grid = grids_[list];
        // Events can arrive while the constructor is still building, before every list has its
        // grid.
        if (!grid)
            continue;
        if (watched == grid && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                StringGridEdit(list, grid->currentRow(), grid->currentColumn());
                // Consumed, so the grid does not also act on Enter.
                return true;
            }
        } else if (watched == grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = grid->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid() && ProgramTableValueColumn(index.column())) {
                // Makes the cell under the release current, so that the highlight shows the value
                // being edited even if the press was elsewhere.
                grid->setCurrentCell(index.row(), index.column());
                StringGridEdit(list, index.row(), index.column());
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

// Gives back the job that was started, or null for a tag without a transfer, a refused one or a
// busy window. busy_ is tested here too, because a direct call does not pass through the greyed
// buttons.
TTransferJob *TCTabl::BitBtnClick(int tag)
{
    TTransferJob *job = nullptr;
    switch (tag) {
    case 0: OpenFile(); break;
    case 1: SaveFile(); break;
    case 2: job = busy_ ? nullptr : Transmit(); break;
    case 3: job = busy_ ? nullptr : Receive(SelectedUnit()); break;
    case 4: Print(); break;
    case 5: job = busy_ ? nullptr : Check(); break;
    case 6: close(); break;
    default: break;
    }
    return job;
}

// Jobs of this window start here, so each passes through Guard and blocks the others until it
// ends.
TTransferJob *TCTabl::StartJob(std::function<int(TTransferContext &)> body)
{
    return Guard(StartTransferJob(this, nullptr, std::move(body)));
}

TTransferJob *TCTabl::Guard(TTransferJob *job)
{
    if (job) {
        // One transfer at a time: the wait dialog does not hold the window. Connected first, so the
        // buttons are back before a message of the job's end is shown.
        SetBusy(true);
        // The window deletes itself on close, which can happen before the job has finished.
        QPointer<TCTabl> self(this);
        connect(job, &TWorkerJob::Finished, this, [self](int) {
            if (self)
                self->SetBusy(false);
        });
    }
    return job;
}

void TCTabl::SetBusy(bool busy)
{
    busy_ = busy;
    buttons_[2]->setEnabled(!busy);     // greyed, not hidden: the level hides it
    // The unit can be changed while a job runs, so the present choice is read again when the
    // buttons come back.
    buttons_[3]->setEnabled(!busy && Sp_->currentIndex() > 0);
    buttons_[5]->setEnabled(!busy);
}

void TCTabl::OpenFile()
{
    const QString path = TableFileDialogSeam() ? TableFileDialogSeam()(this, false, FileFolder()) : QString();
    if (path.isEmpty())
        return;
    // Read into a local table first, so a file that cannot be read leaves the grids as they were.
    STPROGTABLE table;
    if (!ReadProgramTableFile(path, table)) {
        if (Msge)
            Msge->Warning(9);
        return;
    }
    SyncTableGrid(table, 0);
}

void TCTabl::SaveFile()
{
    const QString path = TableFileDialogSeam() ? TableFileDialogSeam()(this, true, FileFolder()) : QString();
    if (path.isEmpty())
        return;
    // The write must stand before the test of Msge: the other way round, nothing would be saved
    // without a message object.
    if (!WriteProgramTableFile(path, GridTable()) && Msge)
        Msge->Warning(9);
}

TTransferJob *TCTabl::Transmit()
{
    if (!IsAllOperationsMode())
        return nullptr;
    const int unit = SelectedUnit();
    // "Select" with no unit ticked has nobody to ask about: no question, no frame, no history.
    if (unit == 0 && std::none_of(SelectedUnits_, SelectedUnits_ + PROGRAM_TABLE_ENTRIES, [](int32_t f) { return f != 0; }))
        return nullptr;
    // Without a message object the question cannot be confirmed, so nothing is sent.
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return nullptr;
    // Taken after the confirmation; cells edited while the job runs do not change what is sent.
    const STPROGTABLE table = GridTable();
    if (unit == 0)
        return TransmitToTicked(table);
    // The job can run after this method has returned, so the lambda shares ownership of the table
    // instead of pointing to a local one.
    auto sent = std::make_shared<STPROGTABLE>(table);
    TTransferJob *job = StartJob([sent, unit](TTransferContext &cx) {
        // The last argument gives the direction: 1 sends the table to the unit, 0 in Receive and
        // Check reads it.
        return cx.Comms().TransferProgramTables(unit, sent.get(), 1) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    const QString caption = windowTitle();
    connect(job, &TWorkerJob::Finished, this, [caption, unit](int code) {
        // A cancel shows no message, yet it still reaches the history entry below.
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

TTransferJob *TCTabl::TransmitToTicked(const STPROGTABLE &table)
{
    auto flags = std::make_shared<std::array<int32_t, PROGRAM_TABLE_ENTRIES>>();
    // A copy of the ticks, so that opening the picker during the job cannot change which units are
    // served.
    std::copy(SelectedUnits_, SelectedUnits_ + PROGRAM_TABLE_ENTRIES, flags->begin());
    auto outcome = std::make_shared<TProgramTableSendOutcome>();
    TTransferJob *job = StartJob([flags, table, outcome](TTransferContext &cx) {
        TWinComms &comms = cx.Comms();
        *outcome = SendProgramTableToUnits(
            flags->data(), table,
            [&comms](int unit, STPROGTABLE &t) {
                // Cancel is taken between units: a unit's four lists go out whole.
                TCancelShield whole;
                return comms.TransferProgramTables(unit, &t, 1);
            },
            cx);
        // The code says only that the plan has run. Success or failure of each unit is in outcome,
        // which is why the Finished handler ignores its code.
        return kTransferDone;
    });
    if (!job)
        return nullptr;
    const QString caption = windowTitle();
    connect(job, &TWorkerJob::Finished, this, [outcome, caption](int) {
        if (SystemData) {
            // Joins both result lists and sorts them, so the history is in unit order: written 1
            // and 4 with failed 2 logs 1, 2, 4. Units not reached before a cancel are in neither
            // list and are not logged.
            std::vector<int> tried = outcome->written;
            tried.insert(tried.end(), outcome->failed.begin(), outcome->failed.end());
            std::sort(tried.begin(), tried.end());
            for (int unit : tried)
                SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
        }
        // A cancel ends the plan between units: what was tried and failed still counts.
        if (!outcome->failed.empty() && Msge)
            Msge->Warning(83);
    });
    return job;
}

TTransferJob *TCTabl::ReceiveFromUnit(int unit)
{
    if (unit < 1 || unit > PROGRAM_TABLE_ENTRIES)
        return nullptr;
    // Selects the unit even when a running transfer then prevents the receive. setCurrentIndex
    // does not emit activated, so the Receive button has to be updated by hand on the next line.
    Sp_->setCurrentIndex(unit);
    buttons_[3]->setEnabled(!busy_);
    return busy_ ? nullptr : Receive(unit);
}

TTransferJob *TCTabl::Receive(int unit)
{
    // Unit 0 is "Select", which names no single unit to read from.
    if (unit == 0)
        return nullptr;
    // The job fills this shared table and the Finished handler reads it, so it lives until both
    // are done with it.
    auto got = std::make_shared<STPROGTABLE>();
    TTransferJob *job = StartJob([got, unit](TTransferContext &cx) {
        return cx.Comms().TransferProgramTables(unit, got.get(), 0) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCTabl> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        // A cancelled receive leaves the grids unchanged and shows no message.
        if (code == TWorkerJob::CancelledCode)
            return;
        if (code != kTransferDone) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // The grids are overwritten only after the whole transfer succeeded, including any cell
        // edited in the meantime.
        if (self)
            self->SyncTableGrid(*got, 0);
        if (Msge)
            Msge->Information(8);
    });
    return job;
}

TTransferJob *TCTabl::Check()
{
    const int unit = SelectedUnit();
    if (unit == 0) {
        // "Select" names no unit to read: as a read that failed.
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    // The unit's table goes into a buffer of its own, so a check never alters the grids.
    auto got = std::make_shared<STPROGTABLE>();
    TTransferJob *job = StartJob([got, unit](TTransferContext &cx) {
        return cx.Comms().TransferProgramTables(unit, got.get(), 0) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCTabl> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        // The comparison needs the grids, so nothing happens once the window is gone.
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != kTransferDone) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // Parsed when the read has ended, so edits made during the transfer take part in the
        // comparison.
        const STPROGTABLE pc = self->GridTable();
        // Both tables are passed with the size of the whole structure, so they must keep the same
        // type and layout.
        TCCollationList::CollateAndShow(self, QStringLiteral("TableCheck.dls"), &pc, self->CollationLines_, got.get(),
                                        int(sizeof pc));
    });
    return job;
}

void TCTabl::Print()
{
    TPrint print(this);
    // Nothing is printed when the document could not be started, and EndDoc is then not called.
    if (!print.BeginDoc(windowTitle(), 0))
        return;
    TProgramTablePrint page;
    page.caption = windowTitle();
    const double now = DateText::Encode(QDateTime::currentDateTime());
    // Uses the configured short date format, or a fixed year/month/day form without system data.
    const QString date = SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd"), now)
                                    : QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd"));
    page.dateLine = QStringLiteral("The printing date : ") + date;
    // The label is found by the object name given in the constructor; under another name the
    // printout would lack this text.
    if (auto *label = findChild<QLabel *>(QStringLiteral("Label1")))
        page.unitLabel = label->text();
    page.unitText = Sp_->currentText();
    for (int list = 0; list < kProgramTableLists; ++list)
        page.groupCaptions[list] = groups_[list]->title();
    // Prints the texts as they stand in the cells, without parsing them, so the page matches the
    // screen, unsaved edits included.
    PrintProgramTable(print, page, Cells());
    print.EndDoc();
}
