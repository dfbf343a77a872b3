/*
 * Shows the judge items of one result as a fixed two-column table with a Close button.
 * CreateForRecord reads every item while it builds the window and keeps no reference to the
 * record, so later changes to the record do not reach the table. The grid is disabled and has no
 * scroll bars, so its size is computed to fit all rows exactly. Closing deletes the dialog; it
 * hands nothing back.
 */
#include "VMKMasterCNumeJ.h"

#include "NumericalView.h"
#include "WindowPlace.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

QPointer<TCNumeJ> CNumeJ;

namespace {
constexpr int kRowHeight = 16;
}

TCNumeJ::TCNumeJ(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeJ"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("JudgeTable"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", JUDGE_ITEM_COUNT, 2);
    StringGrid_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Judge")});
    StringGrid_->verticalHeader()->hide();
    // The smallest section size is lowered so that rows of 16 pixels are allowed even where the
    // style's own minimum is larger.
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid_->horizontalHeader()->setFixedHeight(kRowHeight + 2);
    StringGrid_->horizontalHeader()->setHighlightSections(false);
    StringGrid_->setColumnWidth(0, 113);
    StringGrid_->setColumnWidth(1, 64);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    // It takes no input, but reads as an enabled grid.
    QPalette p = StringGrid_->palette();
    // Each role's active colour is copied to the disabled group, as the grid is disabled below and
    // would otherwise be drawn greyed.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::Window, QPalette::WindowText,
                                     QPalette::Button, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    StringGrid_->setPalette(p);
    StringGrid_->setEnabled(false);
    // The frame takes its width on both sides. With 16 items the height is 18 for the header plus
    // 16 * 16 = 256 for the rows, 274 in all, plus the frame. The header's fixed height must be
    // set before this, and a change of row height or column width must reach this sum, since
    // hidden scroll bars would leave cut-off rows out of reach.
    const int frame = 2 * StringGrid_->frameWidth();
    StringGrid_->setGeometry(8, 8, 113 + 64 + frame, StringGrid_->horizontalHeader()->height()
                                                         + JUDGE_ITEM_COUNT * kRowHeight + frame);

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    // right() is the last pixel inside the grid, so a button 90 wide starting at right() - 89 ends
    // flush with the grid's edge.
    BitBtn1_->setGeometry(StringGrid_->geometry().right() - 89, StringGrid_->geometry().bottom() + 9, 90, 28);
    BitBtn1_->setDefault(true);
    connect(BitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(StringGrid_->geometry().right() + 9, BitBtn1_->geometry().bottom() + 9);
}

TCNumeJ::~TCNumeJ()
{
    if (CNumeJ == this)
        CNumeJ = nullptr;
}

TCNumeJ *TCNumeJ::CreateForRecord(const VMKNUME &result, QWidget *owner)
{
    auto *d = new TCNumeJ(owner);
    for (int item = 0; item < JUDGE_ITEM_COUNT; ++item) {
        auto *name = new QTableWidgetItem(QString::fromLatin1(JudgeItemName(item)));
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        d->StringGrid_->setItem(item, 0, name);
        // The state as a number and the enable bit are kept with the cell; it shows their text.
        const int state = JudgeItemState(result, item);
        auto *judge = new QTableWidgetItem(JudgeItemStateText(state));
        judge->setTextAlignment(Qt::AlignCenter);
        judge->setData(Qt::UserRole, state);
        d->StringGrid_->setItem(item, 1, judge);
    }
    d->FormCreated();
    return d;
}

// Rows count from 1 here but from 0 in the grid: row 1 reads grid row 0, while 0 or 17 gives an
// empty string.
QString TCNumeJ::StateText(int row) const
{
    const QTableWidgetItem *item = row >= 1 && row <= JUDGE_ITEM_COUNT ? StringGrid_->item(row - 1, 1) : nullptr;
    return item ? item->text() : QString();
}

void TCNumeJ::FormShow()
{
    CentreOverMainWindow(this);
}
