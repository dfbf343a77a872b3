/*
 * Shows the index values of 32 units in a grid and refreshes them with a chain of polls.
 * TimerTimer copies the selection into a request, a job fills in the answers, and the completion
 * callback writes the grid and re-arms the timer, so one poll ends before the next begins.
 * EditCell halts that chain while the keypad is open and sends the typed value as a job of its
 * own. flags_ is the selection shared by the unit picker and the poll; closing_ ends the chain.
 */
#include "VMKMasterCInde.h"

#include "MonitorPoll.h"
#include "MonitorSeams.h"
#include "OperationAuthority.h"
#include "SystemData.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <cstring>

QPointer<TCInde> CInde;

namespace {
constexpr int kInterval = 1000;
constexpr int kColumns = 4;

// Request and answer of one poll in a single value: selected is filled before the job starts, ok
// and value by the job. Element i belongs to unit i + 1, so unit 5 is element 4.
struct TIndexRead {
    std::array<bool, 32> selected{};
    std::array<bool, 32> ok{};
    std::array<int32_t, 32> value{};
};
}

TCInde::TCInde(QWidget *owner) : TVmkForm(owner, QStringLiteral("CInde"))
{
    setWindowTitle(QStringLiteral("Index"));
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", SensorMonitors::IndexRows, kColumns);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < kColumns; ++c)
        StringGrid_->setColumnWidth(c, 62);
    for (int r = 0; r < SensorMonitors::IndexRows; ++r) {
        StringGrid_->setRowHeight(r, 18);
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // Columns 0 and 2 carry unit numbers, columns 1 and 3 the values. eventFilter and
            // EditCell test the same parity to tell a value cell from a number cell.
            if (c % 2 == 0) {
                // Unit numbers: raised cells that take no selection.
                item->setText(QString::asprintf("%2.2d", SensorMonitors::IndexUnitAt(r, c)));
                item->setBackground(palette().color(QPalette::Button));
                item->setFlags(Qt::ItemIsEnabled);
            }
            // The grid takes ownership of the item. Every cell gets one here, which is why the
            // poll callback can use item() without a null check.
            StringGrid_->setItem(r, c, item);
        }
    }
    StringGrid_->setGeometry(8, 8, kColumns * 62 + 4, SensorMonitors::IndexRows * 18 + 4);
    // Key presses reach the grid itself but mouse events go to its viewport, so the filter has to
    // sit on both.
    StringGrid_->installEventFilter(this);
    StringGrid_->viewport()->installEventFilter(this);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Select"));
    BitBtn1_->setProperty("Tag", 0);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn2_->setProperty("Tag", 1);
    const int y = StringGrid_->geometry().bottom() + 8;
    BitBtn1_->setGeometry(8, y, 90, 26);
    BitBtn2_->setGeometry(StringGrid_->geometry().right() - 90, y, 90, 26);
    for (QPushButton *b : {BitBtn1_, BitBtn2_}) {
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    setFixedSize(StringGrid_->geometry().right() + 9, y + 34);
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    // Single shot, re-armed when a poll ends: the 1000 ms run from the end of one poll to the
    // start of the next, so slow units stretch the period instead of piling up reads.
    Timer_->setSingleShot(true);
    Timer_->setInterval(kInterval);
    connect(Timer_, &QTimer::timeout, this, &TCInde::TimerTimer);
    // A fixed window: minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CInde = this;
    FormCreated();
}

TCInde::~TCInde()
{
    if (CInde == this)
        CInde = nullptr;
}

QString TCInde::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

void TCInde::FormShow()
{
    // The first value cell; column 0 holds unit numbers and cannot be selected.
    StringGrid_->setCurrentCell(0, 1);
    BitBtn1_->setFocus();
    Timer_->start();
}

bool TCInde::FormCloseQuery()
{
    // A read still running at this point ends in the callback, which sees closing_ and neither
    // writes the grid nor re-arms the timer.
    closing_ = true;
    Timer_->stop();
    return true;
}

bool TCInde::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_ && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            EditCell(StringGrid_->currentRow(), StringGrid_->currentColumn());
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(event);
        // The release position is in viewport coordinates, which is what indexAt expects. A
        // release outside the cells gives an invalid index and falls through to the base class.
        const QModelIndex at = StringGrid_->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && at.isValid() && at.column() % 2 == 1) {
            StringGrid_->setCurrentCell(at.row(), at.column());
            EditCell(at.row(), at.column());
            return true;
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCInde::BitBtnClick(int tag)
{
    if (tag == 1) {
        close();
        return;
    }
    if (tag == 0 && MonitorSeams::PickUnits())
        MonitorSeams::PickUnits()(this, flags_);
}

void TCInde::TimerTimer()
{
    Timer_->stop();
    // A running read re-arms the timer itself when it completes, so returning here does not break
    // the chain.
    if (job_ || closing_)
        return;
    TIndexRead request;
    for (int i = 0; i < 32; ++i)
        request.selected[i] = flags_[i] != 0;
    QPointer<TCInde> self(this);
    job_ = StartMonitorRead<TIndexRead>(
        this,
        [request](TWinComms &c) {
            // The lambda's captured request is const, so the answers go into a copy, which is
            // returned. The job thus works without reading the window's flags_.
            TIndexRead r = request;
            for (int unit = 1; unit <= 32; ++unit)
                if (r.selected[unit - 1])
                    r.ok[unit - 1] = c.TransferIndexNumber(unit, &r.value[unit - 1], 0);
            return r;
        },
        [self](const TIndexRead &r, bool cancelled) {
            if (!self)
                return;
            // Cleared before the checks below, so that TimerTimer and EditCell no longer take the
            // read for running even when it was cancelled.
            self->job_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // The reverse case stays blank too: a unit selected while the poll ran has selected
            // false in r and gets its value from the next poll.
            for (int unit = 1; unit <= 32; ++unit) {
                // A unit deselected while the poll ran shows nothing of it.
                const bool shown = r.selected[unit - 1] && self->flags_[unit - 1] != 0;
                self->StringGrid_->item(SensorMonitors::IndexRow(unit), SensorMonitors::IndexColumn(unit))
                    ->setText(shown ? SensorMonitors::IndexText(r.ok[unit - 1], r.value[unit - 1]) : QString());
            }
            self->Timer_->start();
        });
}

void TCInde::EditCell(int row, int column)
{
    // Writing an index is an operation on the unit.
    if (row < 0 || column % 2 != 1 || !IsAllOperationsMode())
        return;
    // The displayed text serves twice: it decides whether the cell may be edited, and it is the
    // keypad's starting value.
    const QString text = Cell(row, column);
    if (!SensorMonitors::IndexEditable(text) || !MonitorSeams::KeypadDialog())
        return;
    const int unit = SensorMonitors::IndexUnitAt(row, column);
    const bool wasRunning = Timer_->isActive();
    Timer_->stop();
    STKEYRANGE range{};
    // The limits handed to the keypad keep the value within an unsigned 16-bit word and leave out
    // 0.
    range.Min = 1;
    range.Max = 65535;
    range.decimals = 0;
    const QByteArray title = QString::asprintf("SP No.%2.2d", unit).toLatin1();
    // range was zeroed above and at most size - 1 bytes are copied, so the title stays terminated.
    // Unit 7 gives "SP No.07".
    std::strncpy(range.title, title.constData(), sizeof range.title - 1);
    const QString typed = MonitorSeams::KeypadDialog()(this, range, text);
    if (!typed.isEmpty()) {
        const int32_t value = typed.toInt();
        const QString caption = windowTitle();
        StartMonitorJob(
            this,
            [unit, value](TTransferContext &cx) {
                // The transfer takes a pointer to a writable value, and the captured one is const.
                int32_t v = value;
                return cx.Comms().TransferIndexNumber(unit, &v, 1) ? 0 : 1;
            },
            nullptr);
        // The history holds the attempt; the next poll shows what the unit took.
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    }
    // If a read is still running, its callback re-arms the timer and nothing is needed here. If
    // that read ended while the keypad was open, job_ is null and the start merely restarts the
    // interval.
    if (wasRunning || !job_)
        Timer_->start();
}
