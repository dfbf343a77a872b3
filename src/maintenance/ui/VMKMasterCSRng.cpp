/*
 * Edits the upper and lower stroke of each area signal of one unit in a small grid. The grid's
 * text is the working copy: Cells and ShowCells move it to and from a TAreaCells, and UnitSetting
 * converts that to and from the floats that are transferred. The table's own editing is off, so an
 * event filter turns Enter and left clicks into a call of StringGridEdit, which takes the value
 * from a keypad. Transfers start from the Transmit and Receive buttons alone.
 */
#include "VMKMasterCSRng.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <memory>

QPointer<TCSRng> CSRng;

namespace {
const QString kSection = QStringLiteral("CSRng");
constexpr int kAreaOrderMessage = 100;
const int kWidths[3] = {70, 98, 98};

// Format for strokes that come from the unit. With no system data, or with its format empty, two
// decimals are used, so 12.5 shows as 12.50.
QString StrokeFormat()
{
    return SystemData && !SystemData->StrokeFormat_.isEmpty() ? SystemData->StrokeFormat_ : QStringLiteral("%1.2f");
}
} // namespace

TCSRng *TCSRng::Create(QWidget *owner)
{
    CSRng = new TCSRng(owner);
    return CSRng;
}

TCSRng::TCSRng(QWidget *owner) : TVmkForm(owner, QStringLiteral("CSRng"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Area signal"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(74, 10, 70, 24);

    // Row 0 holds the headings and column 0 the area names, so the values lie in rows 1 to 4 and
    // columns 1 and 2.
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", 5, 3);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setDefaultSectionSize(26);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setFrameShape(QFrame::NoFrame);
    const QStringList header = {QStringLiteral("Area No."), QStringLiteral("Upper stroke(mm)"),
                                QStringLiteral("Lower stroke(mm)")};
    const QBrush fixed = palette().brush(QPalette::Button);
    QFont valueFont = font();
    valueFont.setPointSize(14);
    int width = 0;
    for (int c = 0; c < 3; ++c) {
        // Wide enough for the heading in the grid's font (and for a longer translated one).
        const int columnWidth = std::max(kWidths[c], StringGrid_->fontMetrics().horizontalAdvance(header[c]) + 12);
        StringGrid_->setColumnWidth(c, columnWidth);
        width += columnWidth;
        for (int r = 0; r < 5; ++r) {
            // Each cell gets an item, blank ones too. ShowCells relies on this and uses the items
            // without testing for null.
            auto *item = new QTableWidgetItem(r == 0 ? header[c] : c == 0 ? QStringLiteral("Area %1").arg(r) : QString());
            if (r == 0 || c == 0) {
                item->setBackground(fixed);
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setFont(valueFont);
            }
            StringGrid_->setItem(r, c, item);
        }
    }
    // The scroll bars are off, so the grid must be exactly as wide as its columns and as high as
    // its five rows of 26, or cells would be out of reach.
    StringGrid_->setGeometry(10, 44, width, 5 * 26);
    StringGrid_->setCurrentCell(1, 1);
    // Keys arrive at the table itself but mouse events at its viewport, so both need the filter.
    StringGrid_->installEventFilter(this);
    StringGrid_->viewport()->installEventFilter(this);

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 92, 186, 86, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's area signals.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Leaves a margin of 10 on each side. With the smallest columns the grid is 70 + 98 + 98 = 266
    // wide and the window 286.
    setFixedSize(width + 20, 224);
    FormCreated();
}

TCSRng::~TCSRng()
{
    if (CSRng == this)
        CSRng = nullptr;
}

STKEYRANGE TCSRng::StrokeRange()
{
    return MakeKeyRange(-999.99, 999.99, 2, QStringLiteral("Stroke"), QStringLiteral("mm"));
}

void TCSRng::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // A stored row that the list does not have becomes the first unit. The grid stays blank until
    // the user receives.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCSRng::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

QString TCSRng::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

// Skips the heading row and name column: the lower stroke of area 2 is at row 2, column 2 of the
// grid and goes to cells[1][1].
UnitSetting::TAreaCells TCSRng::Cells() const
{
    UnitSetting::TAreaCells cells;
    for (int a = 0; a < UnitSetting::kAreas; ++a)
        for (int k = 0; k < 2; ++k)
            cells[size_t(a)][size_t(k)] = Cell(a + 1, k + 1);
    return cells;
}

// Reverse of Cells. A default TAreaCells blanks the value cells, which is how a failed receive is
// shown.
void TCSRng::ShowCells(const UnitSetting::TAreaCells &cells)
{
    for (int a = 0; a < UnitSetting::kAreas; ++a)
        for (int k = 0; k < 2; ++k)
            StringGrid_->item(a + 1, k + 1)->setText(cells[size_t(a)][size_t(k)]);
}

// Replaces one value by what the keypad returns. Headings, area names and the -1 of a missing
// current cell are turned away first, and so is the case where no keypad function is set.
void TCSRng::StringGridEdit(int row, int column)
{
    if (row < 1 || row > UnitSetting::kAreas || column < 1 || column > 2 || !UnitSettingUi::SettingKeypadSeam())
        return;
    const QString typed = UnitSettingUi::SettingKeypadSeam()(this, StrokeRange(), Cell(row, column));
    // An empty answer keeps the old text, so a value cannot be blanked this way. The item is
    // looked up again after the keypad returns.
    if (!typed.isEmpty() && StringGrid_->item(row, column))
        StringGrid_->item(row, column)->setText(typed);
}

bool TCSRng::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Every key is swallowed: values come only from the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            StringGridEdit(StringGrid_->currentRow(), StringGrid_->currentColumn());
        // The arrows and Tab go on to the table so that the current cell can be moved. Other keys
        // stop here, including Enter once the keypad has been dealt with.
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Tab)
            return true;
    } else if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // This is the place where the button was let go, so after a drag the cell under the
        // pointer is edited and not the one first pressed.
        const QModelIndex index = StringGrid_->indexAt(mouse->position().toPoint());
        // A release outside the cells gives an invalid index, and row 0 or column 0 is a heading.
        // None of these opens the keypad.
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.row() > 0 && index.column() > 0) {
            StringGrid_->setCurrentCell(index.row(), index.column());
            StringGridEdit(index.row(), index.column());
        }
    }
    // Mouse events are passed on even after an edit, so the table finishes its own handling of the
    // click.
    return TVmkForm::eventFilter(watched, event);
}

TTransferJob *TCSRng::BitBtnClick(int tag)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCSRng> self(this);
    switch (tag) {
    case 0: {
        if (!IsAllOperationsMode())
            return nullptr;
        // Two floats for each area. They are shared with the lambda because the transfer outlives
        // this call.
        auto values = std::make_shared<std::array<float, 2 * UnitSetting::kAreas>>();
        // A result other than 0 means the cells were not accepted. The user gets one warning and
        // nothing is sent to the unit.
        if (UnitSetting::AreaValuesFromCells(Cells(), values->data()) != 0) {
            if (Msge)
                Msge->Warning(kAreaOrderMessage);
            return nullptr;
        }
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, values](TTransferContext &cx) {
            // The last argument is the direction: 1 writes the array to the unit, and 0 in the
            // receive below fills it.
            return cx.Comms().TransferAreaSignals(unit, values->data(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        auto values = std::make_shared<std::array<float, 2 * UnitSetting::kAreas>>();
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, values](TTransferContext &cx) {
                return cx.Comms().TransferAreaSignals(unit, values->data(), 0) ? UnitSettingUi::kDone
                                                                               : UnitSettingUi::kFailed;
            },
            [self, values](bool ok) {
                // The array is read just after a successful transfer. A failure clears the grid,
                // so old strokes are not taken for those of the unit.
                self->ShowCells(ok ? UnitSetting::AreaCellsFromValues(values->data(), StrokeFormat())
                                   : UnitSetting::TAreaCells {});
            });
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
