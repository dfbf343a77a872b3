/*
 * Edits two flags per unit, Numerical and Wave, in a grid and exchanges them with the units
 * through transfer jobs. The items hold plain "0" and "1"; a delegate turns them into display text
 * that also depends on whether the unit is enabled for collection. Transmit packs the held cells
 * into one word per unit before its job starts, and Receive unpacks the words into the grid once
 * its job has succeeded. A click on a cell changes the grid alone, so nothing reaches a unit until
 * Transmit.
 */
#include "VMKMasterCCofo.h"

#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "TransferHost.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <memory>

QPointer<TCCofo> CCofo;

using namespace UnitSetting;

namespace {
// Row 0 is the header, so a row number is also the unit number.
constexpr int kRows = kForgettingUnits + 1;
constexpr int kRowHeight = 16;

// Draws the held "0"/"1" as the user reads them.
class TForgettingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Replaces the painted text only; the item keeps its "0" or "1", which Cells() later reads
        // for Transmit. The header row and the unit column are painted as they are.
        if (index.row() > 0 && index.column() > 0)
            option->text = ForgettingCellText(index.data().toString(), UnitEnabledForCollection(index.row()));
        option->displayAlignment = Qt::AlignCenter;
    }
};
} // namespace

// A unit counts as enabled when its receive record has a non-zero ReceiveSum. Without a link
// object the answer is false for every unit.
bool UnitEnabledForCollection(int unit)
{
    return WinComms && WinComms->Host().ReceiveRecord(unit).ReceiveSum != 0;
}

// Each call makes a new window and points CCofo at it. The window deletes itself on close, so
// callers must not keep the raw pointer beyond that.
TCCofo *TCCofo::Create(QWidget *owner)
{
    CCofo = new TCCofo(owner);
    return CCofo;
}

TCCofo::TCCofo(QWidget *owner) : TVmkForm(owner, QStringLiteral("CCofo"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Collection forgetting"));
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kRows, 3);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->setFrameShape(QFrame::NoFrame);
    StringGrid_->setItemDelegate(new TForgettingDelegate(StringGrid_));
    const QStringList header = {QStringLiteral("Spindle"), QStringLiteral("Numerical"), QStringLiteral("Wave")};
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(r == 0 ? header[c] : c == 0 ? QString::asprintf("%2.2d", r) : QStringLiteral("0"));
            if (r == 0 || c == 0)
                item->setBackground(fixed);
            StringGrid_->setItem(r, c, item);
        }
    for (int c = 0; c < 3; ++c)
        StringGrid_->setColumnWidth(c, 80);
    // Twelve rows of 16 pixels are in view, header included; the others are reached with the
    // scroll bar.
    StringGrid_->setGeometry(10, 10, 3 * 80 + 20, 12 * kRowHeight);
    connect(StringGrid_, &QTableWidget::cellClicked, this, &TCCofo::StringGridClick);

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 88, 20 + 12 * kRowHeight, 82, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the units' forgetting flags.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(3 * 80 + 40, 58 + 12 * kRowHeight);
    FormCreated();
}

TCCofo::~TCCofo()
{
    // Closing an older window must not clear the pointer to a newer one.
    if (CCofo == this)
        CCofo = nullptr;
}

QString TCCofo::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

// Gives the text as the delegate paints it, while Cell gives the held value; the two agree for the
// header row and the unit column.
QString TCCofo::ShownCell(int row, int column) const
{
    if (row < 1 || column < 1)
        return Cell(row, column);
    return ForgettingCellText(Cell(row, column), UnitEnabledForCollection(row));
}

TForgettingCells TCCofo::Cells() const
{
    TForgettingCells cells;
    // The array counts from 0 and the grid from 1 past its headers: unit 5's Wave flag is
    // cells[4][1] and grid cell (5, 2).
    for (int u = 0; u < kForgettingUnits; ++u)
        for (int k = 0; k < 2; ++k)
            cells[size_t(u)][size_t(k)] = Cell(u + 1, k + 1);
    return cells;
}

void TCCofo::ShowCells(const TForgettingCells &cells)
{
    for (int u = 0; u < kForgettingUnits; ++u)
        for (int k = 0; k < 2; ++k)
            StringGrid_->item(u + 1, k + 1)->setText(cells[size_t(u)][size_t(k)]);
}

void TCCofo::StringGridClick(int row, int column)
{
    if (row < 1 || row >= kRows || column < 1 || column > 2)
        return;
    QTableWidgetItem *item = StringGrid_->item(row, column);
    // Anything other than "1" counts as off, so a click on an empty or unexpected text turns the
    // flag on.
    item->setText(item->text().trimmed() == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1"));
}

TTransferJob *TCCofo::BitBtnClick(int tag)
{
    QPointer<TCCofo> self(this);
    switch (tag) {
    case 0: {
        // Outside all operations mode Transmit ends here and the caller gets null instead of a
        // job.
        if (!IsAllOperationsMode())
            return nullptr;
        // The words are taken from the grid before the job starts, so clicks made during the
        // transfer do not alter what is sent. Shared ownership keeps them alive for as long as the
        // job needs them.
        auto words = std::make_shared<std::array<int32_t, kForgettingUnits>>();
        ForgettingWordsFromCells(Cells(), words->data());
        const QString caption = windowTitle();
        UnitSettingUi::TTransmitOptions options;
        // The link logs one line per enabled unit it writes.
        options.log = false;
        return UnitSettingUi::StartTransmit(
            this, this, 0,
            [words, caption](TTransferContext &cx) {
                return cx.Comms().TransferCollectionForgetting(words->data(), 1, caption) ? UnitSettingUi::kDone
                                                                                          : UnitSettingUi::kFailed;
            },
            options);
    }
    case 1: {
        auto words = std::make_shared<std::array<int32_t, kForgettingUnits>>();
        return UnitSettingUi::StartReceive(
            this, this,
            [words](TTransferContext &cx) {
                // Direction 0 reads into words, where Transmit passes 1 to write them.
                return cx.Comms().TransferCollectionForgetting(words->data(), 0, QString()) ? UnitSettingUi::kDone
                                                                                            : UnitSettingUi::kFailed;
            },
            [self, words](bool ok) {
                // A failed Receive leaves the grid as it was.
                if (ok)
                    self->ShowCells(ForgettingCellsFromWords(words->data()));
                // Repaints after a failure too, because the painted text depends on the receive
                // records, which can change without any item changing.
                self->StringGrid_->viewport()->update();
            });
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
