/*
 * Reads the units one after another in a transfer job and fills a fixed grid, laid out in two
 * halves of four columns, as the answers arrive. The worker never touches the widgets: it posts
 * MarkCurrent before each read and ShowUnit after it to the window's thread. The window refuses to
 * close while scanning_ is set, because the worker holds a plain pointer to it. A shared stop flag
 * ends the loop between units, and EndScan returns the window to its idle state.
 */
#include "VMKMasterCCSmo.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

QPointer<TCCSmo> CCSmo;

namespace {
const QString kSection = QStringLiteral("CCSmo");
// One header row and 16 rows below it, each with room for a unit in the left and in the right
// half.
constexpr int kRows = 17;
constexpr int kColumns = 8;
constexpr int kWidths[kColumns] = {64, 132, 64, 64, 64, 133, 64, 64};
const QColor kScanMark(0, 128, 0);
}

TCCSmo::TCCSmo(QWidget *owner) : TVmkForm(owner, QStringLiteral("CCSmo"))
{
    setWindowTitle(QStringLiteral("Connected spindle list"));
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kRows, kColumns);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid_->setFocusPolicy(Qt::NoFocus);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row in sight without scrolling: the row height the grid's font needs (a style's
    // least section height may be above a fixed 16 px, which pushed the last rows out).
    const int rowHeight = std::max(16, StringGrid_->fontMetrics().height() + 4);
    StringGrid_->verticalHeader()->setMinimumSectionSize(rowHeight);
    StringGrid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int r = 0; r < kRows; ++r)
        StringGrid_->setRowHeight(r, rowHeight);
    const QStringList headers = {QStringLiteral("SP No."), QStringLiteral("Tool type"), QStringLiteral("Version"),
                                 QStringLiteral("Status"), QStringLiteral("SP No."), QStringLiteral("Tool type"),
                                 QStringLiteral("Version"), QStringLiteral("Status")};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem;
            const bool left = r > 0 && (c == 1 || c == 5);
            item->setTextAlignment(Qt::Alignment(left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
            if (r == 0) {
                item->setText(headers[c]);
                item->setBackground(palette().color(QPalette::Button));
            } else if (c == 0 || c == 4) {
                // Zero means that no unit belongs to this cell, which then stays blank; unit 7 is
                // shown as "07".
                const int unit = StatusMonitor::ScanUnitAt(r, c);
                if (unit)
                    item->setText(QString::asprintf("%2.2d", unit));
            }
            StringGrid_->setItem(r, c, item);
        }
    int width = 0;
    for (int c = 0; c < kColumns; ++c) {
        // The listed width is a minimum: a header whose text plus 12 pixels needs more widens its
        // column. The sum then sizes the grid and the window, since the scroll bars are off and a
        // cut column could not be reached.
        const int columnWidth = std::max(kWidths[c], StringGrid_->fontMetrics().horizontalAdvance(headers[c]) + 12);
        StringGrid_->setColumnWidth(c, columnWidth);
        width += columnWidth;
    }
    const int frame = 2 * StringGrid_->frameWidth();
    StringGrid_->setGeometry(8, 8, width + frame, kRows * rowHeight + frame);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Scan"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setGeometry(8, StringGrid_->geometry().bottom() + 8, 90, 26);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setGeometry(StringGrid_->geometry().right() - 90, StringGrid_->geometry().bottom() + 8, 90, 26);
    connect(SpeedButton1_, &QPushButton::clicked, this, &TCCSmo::SpeedButtonClick);
    connect(BitBtn1_, &QPushButton::clicked, this, &QWidget::close);
    setFixedSize(StringGrid_->geometry().right() + 9, BitBtn1_->geometry().bottom() + 9);
    // A fixed window: minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CCSmo = this;
    FormCreated();
    ReadWriteSettings(0);
}

TCCSmo::~TCCSmo()
{
    if (CCSmo == this)
        CCSmo = nullptr;
}

void TCCSmo::ReadWriteSettings(int)
{
    // Only the position, which the form base keeps.
}

QString TCCSmo::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

bool TCCSmo::FormCloseQuery()
{
    return !scanning_;
}

void TCCSmo::closeEvent(QCloseEvent *e)
{
    // A scan keeps the window open; the program's end cancels it through the form base.
    if (scanning_) {
        e->ignore();
        return;
    }
    TVmkForm::closeEvent(e);
}

void TCCSmo::SpeedButtonClick()
{
    // The button is checkable and Qt toggles it before emitting clicked, so unchecked here means
    // the user has switched a scan off.
    if (!SpeedButton1_->isChecked()) {
        // A second click: the scan ends after the unit being read.
        if (stop_)
            stop_->store(true);
        if (!scanning_)
            EndScan();
        return;
    }
    // After a stop click the job may still be finishing its unit; a further click must not start a
    // second job beside it.
    if (scanning_)
        return;
    scanning_ = true;
    // Every scan gets its own flag, held by the worker too, so the stop of one scan cannot carry
    // over into the next.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    auto stop = stop_;
    QPointer<TCCSmo> self(this);
    // The window outlives the job (its close waits for it), so the worker may post to it.
    TCCSmo *window = this;
    job_ = StartMonitorJob(
        this,
        [stop, window](TTransferContext &cx) {
            for (int unit = 1; unit <= StatusMonitor::ScanUnits && !stop->load() && !cx.Cancelled(); ++unit) {
                // Queued calls run in the window's thread in the order posted, so the mark reaches
                // a unit before its result does.
                QMetaObject::invokeMethod(window, [window, unit] { window->MarkCurrent(unit); }, Qt::QueuedConnection);
                const StatusMonitor::TScanLine line = StatusMonitor::ScanUnit(cx.Comms(), unit);
                // A cancelled job drops the line just read, whereas a stop by the user still shows
                // it and ends at the loop condition.
                if (cx.Cancelled())
                    break;
                QMetaObject::invokeMethod(window, [window, unit, line] { window->ShowUnit(unit, line); },
                                          Qt::QueuedConnection);
            }
            return 0;
        },
        [self](int) {
            if (self)
                self->EndScan();
        });
    // No job was started, so no completion will come to clear scanning_ and release the button.
    if (!job_)
        EndScan();
}

void TCCSmo::MarkCurrent(int unit)
{
    current_ = unit;
    Repaint();
}

void TCCSmo::ShowUnit(int unit, const StatusMonitor::TScanLine &line)
{
    const int row = StatusMonitor::ScanRow(unit);
    const int first = StatusMonitor::ScanFirstColumn(unit);
    StringGrid_->item(row, first + 1)->setText(line.ok ? line.toolType : QString());
    StringGrid_->item(row, first + 2)->setText(line.ok ? line.VersionText() : QString());
    StringGrid_->item(row, first + 3)->setText(line.ok ? QStringLiteral("OK") : QStringLiteral("ERROR"));
    // Units count from 1 and the array from 0, so unit 31 is kept at index 30. Repaint takes the
    // colours from here, not from the cell texts.
    results_[unit - 1] = line.Result();
    Repaint();
}

void TCCSmo::Repaint()
{
    const QColor text = palette().color(QPalette::WindowText);
    const QColor base = palette().color(QPalette::Base);
    for (int r = 1; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int unit = StatusMonitor::ScanUnitAt(r, c);
            QTableWidgetItem *item = StringGrid_->item(r, c);
            // Colours are worked out afresh for the whole grid on each call, so the previous
            // unit's mark goes away without being tracked. The test of unit comes first because 0
            // would index results_ at -1.
            item->setForeground(unit && results_[unit - 1] == 2 ? QColor(Qt::red) : text);
            const bool mark = unit && unit == current_ && (c == 0 || c == 4);
            item->setBackground(mark ? kScanMark : base);
        }
}

// Reached from the job's completion, from a failed start and from a stop click with no scan
// running, so it must be harmless when repeated. Texts and results_ are kept, which leaves the
// last scan readable, red units included.
void TCCSmo::EndScan()
{
    current_ = 0;
    SpeedButton1_->setChecked(false);
    Repaint();
    scanning_ = false;
    if (stop_)
        stop_->store(true);
    job_ = nullptr;
}
