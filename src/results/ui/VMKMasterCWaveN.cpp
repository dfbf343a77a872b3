/*
 * Fills a grid with the results of thirty wave slots and turns clicks on it into calls to the
 * views held by ResultRecordViews(). ShowResults copies each filled slot's record into records_
 * and its formatted texts into the same grid row; colouring and clicks afterwards go by records_,
 * where Spindle 0 means an empty row. CellText, CellIsNg and the click handlers count rows from 1,
 * while records_ and the grid count from 0. Column choice lives in shown_, read from the ini file
 * on show and written on a close request, with widths_ keeping the width a hidden column returns
 * to.
 */
#include "VMKMasterCWaveN.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ResultRecordViews.h"
#include "SystemData.h"
#include "Utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCWaveN> CWaveN;

// Built on the first call and returned by reference, so a callback set here is seen by every later
// click.
TResultRecordViews &ResultRecordViews()
{
    static TResultRecordViews views;
    return views;
}

namespace {
// Zero-based positions in the result column order, compared with the clicked column; they must
// follow if a column is inserted before them.
constexpr int kJudgeCodeColumn = 17;
constexpr int kPostJudgeResultColumn = 33;
constexpr int kDesignWidth = 760;
constexpr int kDesignHeight = 420;

// Cells centred both ways; a data cell whose value failed is red and bold.
class TWaveNDelegate : public QStyledItemDelegate {
public:
    explicit TWaveNDelegate(TCWaveN *window) : QStyledItemDelegate(window), window_(window) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect;
        p->fillRect(r, option.palette.base());
        QFont f = option.font;
        QColor colour = option.palette.color(QPalette::Text);
        // The model counts rows from 0 and CellIsNg from 1, so model row 0 asks for data row 1.
        if (window_->CellIsNg(index.row() + 1, index.column())) {
            colour = Qt::red;
            f.setBold(true);
        }
        p->setFont(f);
        p->setPen(colour);
        const QString text = index.data().toString();
        // QRect::right() is the last pixel inside, hence the + 1: a cell at left 10 and 74 wide
        // has right() 83 and passes 84.
        const QPoint at = TUtils::TextOrigin(*p, text, TextOriginFlag::CentreAcross | TextOriginFlag::CentreDown,
                                             r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        // drawText places the baseline, so the ascent is added to get there from the top of the
        // text.
        p->drawText(at.x(), at.y() + p->fontMetrics().ascent(), text);
        p->restore();
    }

private:
    TCWaveN *window_;
};
}

TCWaveN::TCWaveN(QWidget *owner) : TVmkForm(owner, QStringLiteral("CWaveN"))
{
    CWaveN = this;
    setWindowTitle(QStringLiteral("Numerical data"));
    SetResizable(true);
    SetDesignSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);
    for (int c = 0; c < kResultColumnCount; ++c) {
        shown_[c] = 1;
        widths_[c] = c < 2 ? 149 : 74;
    }

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid");
    StringGrid_->setRowCount(WAVEN_ROWS);
    StringGrid_->setColumnCount(kResultColumnCount);
    StringGrid_->verticalHeader()->setVisible(false);
    StringGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid_->verticalHeader()->setDefaultSectionSize(20);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setItemDelegate(new TWaveNDelegate(this));
    for (int c = 0; c < kResultColumnCount; ++c) {
        StringGrid_->setHorizontalHeaderItem(c, new QTableWidgetItem(ResultColumnTitle(c)));
        StringGrid_->setColumnWidth(c, widths_[c]);
    }
    // Every cell gets its item now, because ShowResults and ClearRows call setText on item()
    // without a null test.
    for (int r = 0; r < WAVEN_ROWS; ++r)
        for (int c = 0; c < kResultColumnCount; ++c)
            StringGrid_->setItem(r, c, new QTableWidgetItem());
    // Mouse events of an item view arrive at its viewport, not at the table widget itself.
    StringGrid_->viewport()->installEventFilter(this);

    PopupMenu_ = new QMenu(this);
    PopupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *judge = PopupMenu_->addAction(QStringLiteral("JudgeTable"));
    judge->setObjectName(QStringLiteral("JudgeTable"));
    judge->setProperty("Tag", 1);
    connect(judge, &QAction::triggered, this, [this] { MenuItemClick(1); });

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Setting"));
    BitBtn1_->setProperty("Tag", 1);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn2_->setProperty("Tag", 2);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid_, 1);
    layout->addLayout(buttons);
    FormCreated();
}

TCWaveN::~TCWaveN()
{
    // A window created later has taken over the global pointer, which must then stay as it is.
    if (CWaveN == this)
        CWaveN = nullptr;
}

void TCWaveN::FormShow()
{
    // Taken before ApplyColumnChoice sets the widths from widths_. A hidden column reports width
    // 0, so the test keeps its last visible width.
    for (int c = 0; c < kResultColumnCount; ++c)
        if (StringGrid_->columnWidth(c) > 0)
            widths_[c] = StringGrid_->columnWidth(c);
    ReadWriteSettings(0);
    ApplyColumnChoice();
}

bool TCWaveN::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCWaveN::ReadWriteSettings(int direction)
{
    const QString section = FormSection();
    if (direction == 0) {
        const TMemIniFile ini(FormsIni::Path());
        // A column without an entry counts as shown. The keys go by position, ItemChecked0 upward,
        // so reordering the columns would give saved flags to other columns.
        for (int c = 0; c < kResultColumnCount; ++c)
            shown_[c] = ini.ReadBool(section, QStringLiteral("ItemChecked%1").arg(c), true) ? 1 : 0;
        return;
    }
    TMemIniFile ini(FormsIni::Path());
    for (int c = 0; c < kResultColumnCount; ++c)
        ini.WriteBool(section, QStringLiteral("ItemChecked%1").arg(c), shown_[c] != 0);
    ini.UpdateFile();
}

void TCWaveN::ApplyColumnChoice()
{
    for (int c = 0; c < kResultColumnCount; ++c) {
        if (shown_[c]) {
            StringGrid_->setColumnHidden(c, false);
            StringGrid_->setColumnWidth(c, widths_[c]);
        } else {
            StringGrid_->setColumnHidden(c, true);
        }
    }
}

void TCWaveN::ShowResults(const VMKWAVE *slots30)
{
    if (!slots30)
        return;
    // Clearing all records first makes rows of empty slots lose their red and their clicks, though
    // their old texts stay. Null slots change nothing at all.
    std::memset(static_cast<void *>(records_), 0, sizeof records_);
    if (!SystemData)
        return;
    for (int j = 0; j < WAVEN_ROWS; ++j) {
        if (slots30[j].Nume.Spindle == 0)
            continue;
        records_[j] = slots30[j].Nume;
        for (int c = 0; c < kResultColumnCount; ++c)
            StringGrid_->item(j, c)->setText(SystemData->FormatResultText(records_[j], ResultColumnMask(c)));
    }
    // The red comes from records_, not from the items, so a row whose text stayed the same still
    // has to be repainted.
    StringGrid_->viewport()->update();
}

void TCWaveN::ClearRows()
{
    std::memset(static_cast<void *>(records_), 0, sizeof records_);
    for (int r = 0; r < WAVEN_ROWS; ++r)
        for (int c = 0; c < kResultColumnCount; ++c)
            StringGrid_->item(r, c)->setText(QString());
    StringGrid_->viewport()->update();
}

QString TCWaveN::CellText(int row, int col) const
{
    // A column outside the grid makes item() return null, which ends as an empty string like a bad
    // row does.
    const QTableWidgetItem *item = row >= 1 && row <= WAVEN_ROWS ? StringGrid_->item(row - 1, col) : nullptr;
    return item ? item->text() : QString();
}

bool TCWaveN::CellIsNg(int row, int col) const
{
    if (row < 1 || row > WAVEN_ROWS || col < 0 || col >= kResultColumnCount)
        return false;
    const VMKNUME &r = records_[row - 1];
    if (r.Spindle == 0)
        return false;
    // The record's mask has the failed columns set; the cell is NG when it shares a bit with this
    // column's mask.
    return (TSystemData::GetNgColumnMask(r) & ResultColumnMask(col)) != 0;
}

void TCWaveN::OpenJudgeItems(int row)
{
    // Also guards the menu path: with no current cell currentRow() is -1, which arrives here as
    // row 0 and is refused.
    if (row < 1 || row > WAVEN_ROWS || records_[row - 1].Spindle == 0)
        return;
    if (ResultRecordViews().JudgeItems)
        ResultRecordViews().JudgeItems(this, records_[row - 1]);
}

void TCWaveN::StringGridMouseUp(Qt::MouseButton button, int col, int row, const QPoint &global)
{
    if (row < 1 || row > WAVEN_ROWS || col < 0 || col >= kResultColumnCount)
        return;
    if (button == Qt::RightButton) {
        // The menu action takes its row from the current cell, so the clicked cell must become
        // current before the menu opens. popup() returns at once, without waiting for the choice.
        StringGrid_->setCurrentCell(row - 1, col);
        PopupMenu_->popup(global);
        return;
    }
    if (button != Qt::LeftButton || records_[row - 1].Spindle == 0)
        return;
    if (col == kJudgeCodeColumn)
        OpenJudgeItems(row);
    else if (col == kPostJudgeResultColumn && ResultRecordViews().PostJudgeResult)
        ResultRecordViews().PostJudgeResult(this, records_[row - 1]);
}

void TCWaveN::MenuItemClick(int tag)
{
    if (tag == 1)
        OpenJudgeItems(StringGrid_->currentRow() + 1);
}

void TCWaveN::BitBtnClick(int tag)
{
    if (tag == 1) {
        // Saves widths the user has dragged, since ApplyColumnChoice would otherwise put the older
        // ones back. Hidden columns are left out to keep their remembered width.
        for (int c = 0; c < kResultColumnCount; ++c)
            if (!StringGrid_->isColumnHidden(c) && StringGrid_->columnWidth(c) > 0)
                widths_[c] = StringGrid_->columnWidth(c);
        if (ResultRecordViews().ColumnChoice && ResultRecordViews().ColumnChoice(this, shown_))
            ApplyColumnChoice();
    } else if (tag == 2) {
        close();
    }
}

void TCWaveN::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TVmkForm::keyPressEvent(event);
}

bool TCWaveN::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = StringGrid_->indexAt(me->position().toPoint());
        // A release beside or below the cells has no valid index and is ignored. The event still
        // goes on to the base filter, so the grid's own handling is not replaced by this call.
        if (index.isValid())
            StringGridMouseUp(me->button(), index.column(), index.row() + 1, me->globalPosition().toPoint());
    }
    return TVmkForm::eventFilter(watched, event);
}
