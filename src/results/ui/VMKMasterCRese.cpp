/*
 * Shows the receive settings as a grid with a row per unit and edits them in a working copy.
 * Showing the form loads copy_ from the results host and writes it into the grid; a click then
 * changes the code text of a cell, and OK reads the grid back into copy_ before applying it
 * through the host. Between those two moments the clicked codes live in the grid alone, as item
 * text, while the delegate paints labels over them. Program flags take another path: the picker is
 * given them straight from copy_.
 */
#include "VMKMasterCRese.h"

#include "OperationAuthorityUi.h"

#include "CommaText.h"
#include "ResultsHost.h"
#include "VMKMasterASele.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

QPointer<TCRese> CRese;

namespace {
constexpr int kRowHeight = 18;
// The header grid's titles stand over one, two, four and one columns of the grid.
const int kColumnWidths[ReceiveGrid::Cols] = {64, 64, 65, 64, 65, 65, 65, 64};
// Each width is the sum of the columns beneath it: 129 = 64 + 65 and 259 = 64 + 65 + 65 + 65.
// Change both arrays together, or the titles no longer line up.
const int kHeaderWidths[4] = {64, 129, 259, 64};

// Takes the column first, the opposite of QTableWidget's item(row, column).
bool FixedCell(int col, int row)
{
    return row == 0 || col == 0;
}

// Fixed cells in the fixed colour, value cells show the label of their code; all centred.
class TReceiveCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        if (FixedCell(index.column(), index.row())) {
            option->backgroundBrush = option->palette.brush(QPalette::Button);
            return;
        }
        // Replaces the painted text alone; the item keeps its code, which GridTexts reads back
        // later.
        option->text = ReceiveGrid::CodeLabel(index.column(), ReceiveGrid::CellCode(option->text));
    }
};

void SetUpGrid(QTableWidget *grid, int rows, int cols)
{
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // A header does not make sections smaller than its minimum, so that is lowered before the 18
    // pixel rows are set.
    grid->verticalHeader()->setMinimumSectionSize(8);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; the grid as parent frees it.
    grid->setItemDelegate(new TReceiveCellDelegate(grid));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Every cell gets an item here, because GridTexts and SetGridTexts use the items
            // without a null check.
            auto *item = new QTableWidgetItem;
            item->setFlags(FixedCell(c, r) ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            grid->setItem(r, c, item);
        }
}
}

TCRese::TCRese(QWidget *owner) : TVmkForm(owner, QStringLiteral("CRese"))
{
    setWindowTitle(QStringLiteral("Filter"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    StringGridH_ = MakeControl<QTableWidget>(this, "StringGridH", "TStringGrid", 1, 4);
    SetUpGrid(StringGridH_, 1, 4);
    StringGridH_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridH_->setSelectionMode(QAbstractItemView::NoSelection);
    const QStringList titles = CommaTextSplit(ReceiveGrid::GroupTitles());
    int headerWidth = 0;
    for (int c = 0; c < 4; ++c) {
        StringGridH_->setColumnWidth(c, kHeaderWidths[c]);
        StringGridH_->item(0, c)->setText(titles.value(c));
        headerWidth += kHeaderWidths[c];
    }

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", ReceiveGrid::Rows, ReceiveGrid::Cols);
    SetUpGrid(StringGrid_, ReceiveGrid::Rows, ReceiveGrid::Cols);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < ReceiveGrid::Cols; ++c)
        StringGrid_->setColumnWidth(c, kColumnWidths[c]);
    // The signal reports row then column and no button, so the arguments are swapped and the left
    // button is filled in.
    connect(StringGrid_, &QTableWidget::cellClicked, this,
            [this](int row, int col) { StringGridMouseUp(Qt::LeftButton, col, row); });

    const int frame = 2 * StringGrid_->frameWidth();
    const int scroll = StringGrid_->verticalScrollBar()->sizeHint().width();
    StringGridH_->setGeometry(8, 8, headerWidth + frame, kRowHeight + frame);
    // Starts right below the header grid and is wider by the scroll bar, so the columns stay under
    // their titles; 21 rows are visible at a time.
    StringGrid_->setGeometry(8, 8 + kRowHeight + frame, headerWidth + frame + scroll, 21 * kRowHeight + frame);

    const int y = StringGrid_->geometry().bottom() + 10;
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setProperty("Tag", 0);
    BitBtn2_->setProperty("Tag", 1);
    BitBtn2_->setGeometry(StringGrid_->geometry().right() - 89, y, 90, 28);
    BitBtn1_->setGeometry(StringGrid_->geometry().right() - 2 * 90 - 7, y, 90, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(0); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    MarkUnitChanging(BitBtn1_);   // OK: what the receive threads poll and collect

    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(StringGrid_->geometry().right() + 9, y + 28 + 10);
    // The header row and the unit numbers are there before the records come.
    SyncGrid(0);
    CRese = this;
    FormCreated();
}

TCRese::~TCRese()
{
    if (CRese == this)
        CRese = nullptr;
}

void TCRese::FormShow()
{
    // Loaded anew at each show; without a host the table is default-constructed.
    copy_ = ResultsHost() ? ResultsHost()->ReceiveSettings() : TReceiveSettingTable();
    SyncGrid(0);
}

ReceiveGrid::Texts TCRese::GridTexts() const
{
    ReceiveGrid::Texts t;
    for (int r = 0; r < ReceiveGrid::Rows; ++r)
        for (int c = 0; c < ReceiveGrid::Cols; ++c)
            t.cell[r][c] = StringGrid_->item(r, c)->text();
    return t;
}

void TCRese::SetGridTexts(const ReceiveGrid::Texts &t)
{
    for (int r = 0; r < ReceiveGrid::Rows; ++r)
        for (int c = 0; c < ReceiveGrid::Cols; ++c)
            StringGrid_->item(r, c)->setText(t.cell[r][c]);
}

QString TCRese::CellText(int row, int col) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, col);
    return item ? item->text() : QString();
}

QString TCRese::CellLabel(int row, int col) const
{
    if (FixedCell(col, row))
        return CellText(row, col);
    return ReceiveGrid::CodeLabel(col, ReceiveGrid::CellCode(CellText(row, col)));
}

// Mode 0 goes from copy_ through the texts to the grid; mode 1 reads the texts into copy_ and
// leaves the grid as it is.
void TCRese::SyncGrid(int mode)
{
    ReceiveGrid::Texts t = GridTexts();
    ReceiveGrid::SyncGrid(copy_.Records, t, mode);
    if (mode == 0)
        SetGridTexts(t);
}

// Lets ReceiveGrid work on a snapshot of the texts and writes back the one clicked cell. The old
// text is kept because the picker depends on the change from old to new code. Row 0 holds
// headings, so grid row 1 belongs to Records[0].
void TCRese::StringGridMouseUp(Qt::MouseButton button, int col, int row)
{
    if (button != Qt::LeftButton)
        return;
    ReceiveGrid::Texts t = GridTexts();
    const QString before = t.cell[row][col];
    if (!ReceiveGrid::ClickCell(t, col, row))
        return;
    StringGrid_->item(row, col)->setText(t.cell[row][col]);
    if (!ReceiveGrid::OpensProgramPicker(col, before, t.cell[row][col]))
        return;
    // The program flags of the row's unit, in the working copy; the picker's OK writes them.
    ASele = TASele::CreateMulti(copy_.Records[row - 1].PrgFlag, this, true, 31, 1, 31);
    // A close asked for meanwhile ends the picker first and closes the window after it.
    const QPointer<TASele> picker(ASele);
    const int id = BeginWork([picker] {
        if (picker)
            picker->reject();
    });
    picker->exec();
    EndWork(id);
}

void TCRese::BitBtnClick(int tag)
{
    if (tag == 0) {
        // Must come before the settings are applied, since clicked codes have not reached copy_
        // yet. Cancel skips both steps, and copy_ goes away with the window, including flags set
        // in the picker.
        SyncGrid(1);
        if (IResultsHost *host = ResultsHost())
            ApplyReceiveSettings(host->ReceiveSettingSteps(), copy_);
    }
    if (tag == 0 || tag == 1)
        close();
}
