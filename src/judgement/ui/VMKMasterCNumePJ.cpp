/*
 * Lists the judged items of one record in a two-column grid, the name on the left and the outcome
 * on the right. The constructor builds the empty grid, then CreateForRecord writes the state codes
 * from PostJudgeViewStates into column 1. The cells keep the numeric codes; the delegate turns
 * them into names only while drawing, and StateText repeats the same conversion for callers.
 */
#include "VMKMasterCNumePJ.h"

#include "JudgeTables.h"
#include "WindowPlace.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

QPointer<TCNumePJ> CNumePJ;

namespace {
constexpr int kRowHeight = 18;

// Column 1 holds the state code; it draws as its name, everything centred.
class TStateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Changes only the text to be drawn, so the item still holds its code. Row 0 is left out
    // because its heading is no number and would be drawn as state 0.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() > 0 && index.column() == 1) {
            bool ok = false;
            const int code = index.data().toString().toInt(&ok);
            option->text = PostJudgeStateText(ok ? code : 0);
        }
        option->displayAlignment = Qt::AlignCenter;
    }
};
}

TCNumePJ::TCNumePJ(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumePJ"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("PostJudge"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kPostJudgeViewRows, 2);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    // A minimum below 18 lets the rows take kRowHeight even where the style's own minimum is
    // larger.
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid_->setColumnWidth(0, 113);
    StringGrid_->setColumnWidth(1, 64);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid_->setFocusPolicy(Qt::NoFocus);
    StringGrid_->setItemDelegate(new TStateDelegate(StringGrid_));
    // "Postjudge number" stays whole in its 113 pixels.
    QFont gridFont = font();
    gridFont.setPixelSize(11);
    StringGrid_->setFont(gridFont);
    StringGrid_->setTextElideMode(Qt::ElideNone);
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int r = 0; r < kPostJudgeViewRows; ++r)
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem;
            if (r == 0 || c == 0)
                item->setBackground(fixed);
            StringGrid_->setItem(r, c, item);
        }
    StringGrid_->item(0, 0)->setText(QStringLiteral("Name"));
    StringGrid_->item(0, 1)->setText(QStringLiteral("Judge"));
    for (int r = 1; r < kPostJudgeViewRows; ++r)
        StringGrid_->item(r, 0)->setText(QString::fromLatin1(PostJudgeViewRowText(r)));
    const int frame = 2 * StringGrid_->frameWidth();
    // Sized to hold all rows and both columns exactly, since both scroll bars are off and a row
    // outside the frame could not be reached.
    StringGrid_->setGeometry(8, 8, 113 + 64 + frame, kPostJudgeViewRows * kRowHeight + frame);

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    // Starting 89 left of the grid's last pixel with a width of 90, the button ends flush with the
    // grid's right edge.
    BitBtn1_->setGeometry(StringGrid_->geometry().right() - 89, StringGrid_->geometry().bottom() + 9, 90, 28);
    BitBtn1_->setDefault(true);
    connect(BitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(StringGrid_->geometry().right() + 9, BitBtn1_->geometry().bottom() + 9);
}

TCNumePJ::~TCNumePJ()
{
    if (CNumePJ == this)
        CNumePJ = nullptr;
}

TCNumePJ *TCNumePJ::CreateForRecord(QWidget *owner, const VMKNUME &record)
{
    auto *d = new TCNumePJ(owner);
    const auto states = PostJudgeViewStates(record.PJ_No, record.PJ_Result);
    // The states are indexed by grid row, so entry 0 is not used. A negative state leaves the cell
    // empty, which the delegate and StateText both read as code 0.
    for (int r = 1; r < kPostJudgeViewRows; ++r)
        d->StringGrid_->item(r, 1)->setText(states[size_t(r)] < 0 ? QString() : QString::number(states[size_t(r)]));
    d->FormCreated();
    return d;
}

// Gives an empty text for the heading row and for rows outside the grid. Must keep the same
// fallback to code 0 as the delegate, or it would report something other than what is drawn.
QString TCNumePJ::StateText(int row) const
{
    if (row < 1 || row >= kPostJudgeViewRows)
        return QString();
    bool ok = false;
    const int code = StringGrid_->item(row, 1)->text().toInt(&ok);
    return PostJudgeStateText(ok ? code : 0);
}

void TCNumePJ::FormShow()
{
    CentreOverMainWindow(this);
}

void TCNumePJ::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    TVmkDialog::keyPressEvent(e);
}
