/*
 * Two tabs of clickable grids edit the colours, width and subgroup numbers of a settings record.
 * The cells' text is the working copy: SyncGrid(0) fills it from the record, clicks change only
 * the text, and OK writes it back through SyncGrid(1), so Cancel leaves the record as it was.
 * Colours are held in the cells as decimal numbers, and the delegate paints them as swatches
 * instead of text. A dialog is made through CreateWithSettings, because without a bound record
 * SyncGrid does nothing.
 */
#include "VMKMasterCStatisticsSet.h"

#include "Keypad.h"
#include "VMKMasterAKeyN.h"
#include "WindowPlace.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

#include <cstring>

QPointer<TCStatisticsSet> CStatisticsSet;

// Returned by reference so that a caller can assign its own function; while it is empty,
// ChooseColour opens the system dialog.
TColourDialog &StatisticsColourDialogSeam()
{
    static TColourDialog dialog;
    return dialog;
}

namespace {

// Grid row 0 is the heading, so the label of row r is kRows[page][r - 1]. The null pads the
// shorter page and lies beyond its row count.
const char *const kRows[2][5] = {
    {"Line Color", "Back Color", "Font Color", "Width", nullptr},
    {"Line Color", "Back Color", "Font Color", "Interval", "Number of cases"},
};
// Labels plus the heading row: 4 + 1 and 5 + 1. Change these together with kRows.
constexpr int kRowCount[2] = {5, 6};

// On cancel the system dialog gives an invalid colour; the result is then false and the caller's
// colour stays untouched.
bool ChooseColour(QWidget *owner, QColor &colour)
{
    if (StatisticsColourDialogSeam())
        return StatisticsColourDialogSeam()(owner, colour);
    const QColor chosen = QColorDialog::getColor(colour, owner);
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

// Text that is no whole number is converted as 0 and still gives a valid colour, so callers must
// look at ok.
QColor FromStored(const QString &text, bool *ok)
{
    const int value = text.trimmed().toInt(ok);
    return QColor::fromRgb(StatisticsColourToRgb(value));
}

// Colour cells: the grid's colour, then 4 pixels inside the colour the cell holds.
class TColourCellDelegate : public QStyledItemDelegate {
public:
    // The dialog is the parent and frees the delegate, since a view does not take ownership of its
    // delegate.
    TColourCellDelegate(TCStatisticsSet *dialog, int page) : QStyledItemDelegate(dialog), dialog_(dialog), page_(page) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 1 && dialog_->IsColourRow(page_, index.row())) {
            const QColor grid = option.palette.base().color();
            painter->fillRect(option.rect, grid);
            painter->fillRect(option.rect.adjusted(4, 4, -4, -4), dialog_->CellColour(page_, index.row()));
            return;
        }
        const bool fixed = index.row() == 0;
        painter->fillRect(option.rect, fixed ? option.palette.button() : option.palette.base());
        painter->setPen(option.palette.text().color());
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    }

private:
    TCStatisticsSet *dialog_;
    int page_;
};

} // namespace

TCStatisticsSet::TCStatisticsSet(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CStatisticsSet"))
{
    // No remembered position, because FormShow centres the dialog anyway.
    SetKeepsPosition(false);
    // The dialog frees itself once closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl_->setGeometry(8, 8, 300, 200);
    const char *const pages[2] = {"Histogram", "QC"};
    const char *const grids[2] = {"StringGrid1", "StringGrid2"};
    for (int p = 0; p < 2; ++p) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(p + 1));
        PageControl_->addTab(page, QString::fromLatin1(pages[p]));
        QTableWidget *g = MakeControl<QTableWidget>(page, grids[p], "TStringGrid", kRowCount[p], 2);
        Grid_[p] = g;
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setColumnWidth(0, 140);
        g->setColumnWidth(1, 120);
        // QTableWidget does not act on these properties; it is StringGridMouseUp that ignores
        // clicks on the heading row and the label column.
        g->setProperty("FixedRows", 1);
        g->setProperty("FixedCols", 1);
        g->setItemDelegate(new TColourCellDelegate(this, p));
        // Each cell needs its item here, because CellText and SetCellText use item() without a
        // null check.
        for (int r = 0; r < kRowCount[p]; ++r) {
            g->setRowHeight(r, 24);
            for (int c = 0; c < 2; ++c)
                g->setItem(r, c, new QTableWidgetItem);
        }
        g->item(0, 0)->setText(QStringLiteral("Item"));
        g->item(0, 1)->setText(QStringLiteral("Value"));
        for (int r = 1; r < kRowCount[p]; ++r)
            g->item(r, 0)->setText(QString::fromLatin1(kRows[p][r - 1]));
        g->setGeometry(6, 6, 264 + 2 * g->frameWidth(), kRowCount[p] * 24 + 2 * g->frameWidth());
        connect(g, &QTableWidget::cellClicked, this, [this, p](int row, int col) { StringGridMouseUp(p, col, row); });
    }

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(60, 218, 90, 28);
    BitBtn2_->setGeometry(166, 218, 90, 28);
    BitBtn1_->setAutoDefault(false);
    BitBtn2_->setAutoDefault(false);
    // The record is written before accept(), so it already holds the new values when the dialog
    // reports its result.
    connect(BitBtn1_, &QPushButton::clicked, this, [this] {
        SyncGrid(1);
        accept();
    });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(316, 256);
}

// Clears the global only if it points to this dialog, so that destroying another instance does not
// drop it.
TCStatisticsSet::~TCStatisticsSet()
{
    if (CStatisticsSet == this)
        CStatisticsSet = nullptr;
}

// Keeps the address of settings, not a copy: the record must outlive the dialog.
TCStatisticsSet *TCStatisticsSet::CreateWithSettings(FSTATISTICSSET &settings, QWidget *owner)
{
    auto *d = new TCStatisticsSet(owner);
    d->settings_ = &settings;
    d->FormCreated();
    d->SyncGrid(0);
    return d;
}

void TCStatisticsSet::FormShow()
{
    CentreOverMainWindow(this);
}

bool TCStatisticsSet::IsColourRow(int page, int row) const
{
    return (page == HistogramPage || page == QcPage) && row >= 1 && row <= 3;
}

QString TCStatisticsSet::CellText(int page, int row) const
{
    if (page < 0 || page > 1 || row < 0 || row >= kRowCount[page])
        return QString();
    return Grid_[page]->item(row, 1)->text();
}

void TCStatisticsSet::SetCellText(int page, int row, const QString &text)
{
    if (page < 0 || page > 1 || row < 0 || row >= kRowCount[page])
        return;
    Grid_[page]->item(row, 1)->setText(text);
}

// For an unreadable number, or a page or row out of range, the result is the grid's base colour,
// which makes the swatch blend into the cell.
QColor TCStatisticsSet::CellColour(int page, int row) const
{
    bool ok = false;
    const QColor c = FromStored(CellText(page, row), &ok);
    return ok ? c : Grid_[page < 0 || page > 1 ? 0 : page]->palette().base().color();
}

// Mode 0 copies the record into the cells; any other value copies the cells into the record.
void TCStatisticsSet::SyncGrid(int mode)
{
    if (!settings_)
        return;
    FSTATISTICSSET &s = *settings_;
    if (mode == 0) {
        SetCellText(HistogramPage, HLine, QString::number(s.HistogramLineColor));
        SetCellText(HistogramPage, HBack, QString::number(s.HistogramBackColor));
        SetCellText(HistogramPage, HFont, QString::number(s.HistogramFontColor));
        SetCellText(HistogramPage, HWidth, QString::asprintf("%1.2f", double(s.HistogramWidth)));
        SetCellText(QcPage, QcLine, QString::number(s.QCLineColor));
        SetCellText(QcPage, QcBack, QString::number(s.QCBackColor));
        SetCellText(QcPage, QcFont, QString::number(s.QCFontColor));
        SetCellText(QcPage, QcInterval, QString::number(s.Interval));
        SetCellText(QcPage, QcCases, QString::number(s.Count));
        return;
    }
    // Text that does not parse counts as 0.
    const auto number = [this](int page, int row) {
        bool ok = false;
        const int n = CellText(page, row).trimmed().toInt(&ok);
        return ok ? n : 0;
    };
    // Clears the whole record first, so a field without a cell ends up as 0. This needs the record
    // to stay a plain struct.
    std::memset(&s, 0, sizeof s);
    s.HistogramLineColor = number(HistogramPage, HLine);
    s.HistogramBackColor = number(HistogramPage, HBack);
    s.HistogramFontColor = number(HistogramPage, HFont);
    s.HistogramWidth = float(ReadNumberText(CellText(HistogramPage, HWidth)));
    s.QCLineColor = number(QcPage, QcLine);
    s.QCBackColor = number(QcPage, QcBack);
    s.QCFontColor = number(QcPage, QcFont);
    s.Interval = number(QcPage, QcInterval);
    s.Count = number(QcPage, QcCases);
}

// Colour rows open the colour dialog, the others the keypad; an empty answer leaves the cell
// alone.
void TCStatisticsSet::StringGridMouseUp(int page, int col, int row)
{
    if (col != 1 || row < 1 || page < 0 || page > 1 || row >= kRowCount[page])
        return;
    if (IsColourRow(page, row)) {
        QColor colour = CellColour(page, row);
        // rgb() carries alpha in its top byte; the mask drops it, so opaque red 0xFFFF0000 becomes
        // 0xFF0000 before conversion.
        if (ChooseColour(this, colour))
            SetCellText(page, row, QString::number(StatisticsColourFromRgb(colour.rgb() & 0xFFFFFF)));
        return;
    }
    const QString title = QString::fromLatin1(kRows[page][row - 1]);
    const bool width = page == HistogramPage && row == HWidth;
    const STKEYRANGE range = width ? MakeKeyRange(0.01, 9999.99, 2, title, QString())
                                   : MakeKeyRange(STATISTICS_SUBGROUP_RULE_MIN, STATISTICS_SUBGROUP_RULE_MAX, 0, title,
                                                  QString());
    const QString answer = TAKeyN::Ask(this, range, CellText(page, row));
    if (answer.isEmpty())
        return;
    SetCellText(page, row, answer);
    if (page != QcPage)
        return;
    // Both numbers are read from the cells, so the answer has to be stored first. The last
    // argument tells the rule which of the two was just edited, and both cells are rewritten with
    // the outcome.
    int interval = CellText(QcPage, QcInterval).toInt();
    int cases = CellText(QcPage, QcCases).toInt();
    ApplySubgroupRule(interval, cases, row == QcCases);
    SetCellText(QcPage, QcInterval, QString::number(interval));
    SetCellText(QcPage, QcCases, QString::number(cases));
}
