/*
 * Shows one tool record read-only, as caption and value pairs in four tabbed grids. The layout
 * comes from the tool field table: each entry names its grid and row, the constructor writes the
 * captions to column 0, and ShowRecord() later fills column 1 on show. Both walk the same table,
 * so a caption and its value stay on one row.
 */
#include "VMKMasterCToolM.h"

#include "DisplayFormat.h"
#include "SystemData.h"
#include "ToolFields.h"
#include "Utils.h"
#include "VMKMasterMain.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

QPointer<TCToolM> CToolM;

namespace {
// The index is shared by kPages, kRows, StringGrid_ and the viewGrid of the field table, so the
// order must match in all of them. A field's viewRow must be below the count here, otherwise it
// has no cell.
const char *const kPages[4] = {"Tool/Env", "Tool/Basic", "Tool/Gain", "Motor/Basic"};
const int kRows[4] = {29, 5, 20, 12};

// Cells painted as the view always drew them: captions 2 pixels from the left, values ending 4
// pixels from the right, both centred vertically; the fixed column in the button colour.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole cell without calling the base class, so selection and focus are not drawn.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &pal = option.palette;
        const bool fixed = index.column() == 0;
        painter->fillRect(option.rect, fixed ? pal.button() : pal.base());
        const QString text = index.data().toString();
        const QFontMetrics fm(option.font);
        const uint8_t flags = fixed ? 0x18 : 0x28;
        const QRect r = option.rect;
        // QRect::right() is the last pixel inside, so 1 is added to pass the outer edge: a cell 79
        // wide starting at 0 has right() 78 and passes 79.
        const QPoint at = TUtils::TextOrigin(fm.horizontalAdvance(text), fm.height(), flags, r.left(), r.top(),
                                             r.right() + 1, r.bottom() + 1);
        painter->setPen(pal.color(QPalette::Text));
        painter->setFont(option.font);
        // drawText() takes the baseline, not the top of the text, so the ascent is added.
        painter->drawText(at.x(), at.y() + fm.ascent(), text);
    }
};
}

TCToolM *TCToolM::CreateForRecord(const STTOOLDATA &tool, QWidget *owner)
{
    return new TCToolM(tool, owner);
}

// An MDI child of the main window; it outlives the tool window that opened it.
TCToolM::TCToolM(const STTOOLDATA &tool, QWidget * /*owner*/)
    : TVmkForm(Main ? static_cast<QWidget *>(Main.data()) : nullptr, QStringLiteral("CToolM")),
      tool_(tool)
{
    CToolM = this;
    setWindowTitle(QStringLiteral("Motor parametor"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(381, 426);

    PageControl1_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl1_->setGeometry(4, 4, 373, 378);
    PageControl1_->setStyleSheet(QStringLiteral("QTabBar::tab { width: 78px; padding-left: 6px; padding-right: 6px; }"));
    for (int g = 0; g < 4; ++g) {
        const QByteArray name = "StringGrid" + QByteArray::number(g + 1);
        // Created without a parent; addTab() below hands it to the tab widget, which then owns it.
        auto *grid = MakeControl<QTableWidget>(nullptr, name.constData(), "TStringGrid");
        grid->setRowCount(kRows[g]);
        grid->setColumnCount(2);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->setColumnWidth(0, 256);
        grid->setColumnWidth(1, 79);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setItemDelegate(new TCellDelegate(grid));
        // Only the two long pages scroll: 29 rows of 16 pixels need 464, more than the tab
        // control's 378, while 12 rows need 192.
        grid->setVerticalScrollBarPolicy(g == 0 || g == 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A table widget starts without items and item() would return null, so the cells are made
        // here before any text is set.
        for (int r = 0; r < kRows[g]; ++r)
            for (int c = 0; c < 2; ++c)
                grid->setItem(r, c, new QTableWidgetItem);
        StringGrid_[g] = grid;
        PageControl1_->addTab(grid, QString::fromLatin1(kPages[g]));
    }
    // A negative viewGrid marks a field that this view does not show. The print caption stands in
    // where there is no caption for the view.
    for (const TToolField *fd = ToolFieldsBegin(); fd != ToolFieldsEnd(); ++fd)
        if (fd->viewGrid >= 0)
            StringGrid_[fd->viewGrid]->item(fd->viewRow, 0)->setText(
                QLatin1String(fd->viewCaption ? fd->viewCaption : fd->printCaption));

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setGeometry(290, 390, 80, 28);
    BitBtn1_->setAutoDefault(false);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { close(); });
    FormCreated();
}

TCToolM::~TCToolM()
{
    if (CToolM == this)
        CToolM = nullptr;
}

void TCToolM::ReadWriteSettings(int)
{
    // The position (FormTop, FormLeft of section CToolM) is kept by the form base.
}

void TCToolM::FormShow()
{
    ShowRecord(tool_, 0);
}

// Only direction 0, record to screen, does anything; the view has no way back into a record.
// Without SystemData the default format serves both load and stroke values.
void TCToolM::ShowRecord(const STTOOLDATA &tool, int direction)
{
    if (direction != 0)
        return;
    const QString load = SystemData ? SystemData->LoadFormat_ : QString::fromLatin1(kDefaultDisplayFormat);
    const QString stroke = SystemData ? SystemData->StrokeFormat_ : QString::fromLatin1(kDefaultDisplayFormat);
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f)
        if (f->viewGrid >= 0)
            StringGrid_[f->viewGrid]->item(f->viewRow, 1)->setText(ToolFieldShown(tool, *f, load, stroke));
}
