/*
 * Edits the line colour and manual scale of a voltage wave, and sends or reads the sampling
 * interval of a unit. FormShow copies the caller's setting into colour_ and the grid cells;
 * ColClick and GridClick change only these copies, and OK hands them to StoreSetting, so Cancel
 * leaves the setting as it was. Transmit and Receive work apart from this: they start a transfer
 * job at once and do not wait for OK. The dialog keeps the caller's pointer, so the setting must
 * outlive it.
 */
#include "VMKMasterCWaveVs.h"

#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "TransferJobWatch.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCWaveP.h"
#include "WindowPlace.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCWaveVs> CWaveVs;

TVoltageKeypad &VoltageKeypadSeam()
{
    // Starts as an empty function, which GridClick takes as the sign to ask through TAKeyN.
    static TVoltageKeypad seam;
    return seam;
}

namespace {
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 2;

// Gives the keypad its limits for a grid row: row 1 is voltage, -400 to 400 V, and another row
// counts as time, 0 to 30000 ms. GridClick lets only rows 1 and 2 through, so the second case
// means row 2.
STKEYRANGE RowRange(int row)
{
    STKEYRANGE range {};
    const bool voltage = row == 1;
    range.Min = voltage ? -400 : 0;
    range.Max = voltage ? 400 : 30000;
    range.decimals = 2;
    std::strcpy(range.title, voltage ? "Voltage" : "Time");
    std::strcpy(range.unit, voltage ? "V" : "ms");
    return range;
}
}

TCWaveVs *TCWaveVs::CreateForUnit(int unit, QWidget *owner, FVWAVESETTING *setting)
{
    // Deleting first lets the old dialog's destructor empty CWaveVs before the new pointer goes
    // in.
    delete CWaveVs.data();
    CWaveVs = new TCWaveVs(unit, owner, setting);
    return CWaveVs;
}

TCWaveVs::TCWaveVs(int unit, QWidget *owner, FVWAVESETTING *setting)
    : TVmkDialog(owner, QStringLiteral("CWaveVs")), unit_(unit), setting_(setting)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setting"));
    PageControl_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");

    // Display: the line colour and the manual scale.
    auto *display = MakeControl<QWidget>(PageControl_, "TabSheet1", "TTabSheet");
    Col_ = MakeControl<QLabel>(display, "Col", "TPanel");
    Col_->setAutoFillBackground(true);
    Col_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Col_->setFixedSize(60, 20);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse button's release on it.
    Col_->installEventFilter(this);
    StringGrid_ = MakeControl<QTableWidget>(display, "StringGrid", "TStringGrid");
    StringGrid_->setRowCount(3);
    StringGrid_->setColumnCount(3);
    StringGrid_->horizontalHeader()->setVisible(false);
    StringGrid_->verticalHeader()->setVisible(false);
    // Typing straight into a cell is off; values come in through the keypad of GridClick, which
    // knows the row's range.
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->verticalHeader()->setDefaultSectionSize(20);
    StringGrid_->horizontalHeader()->setDefaultSectionSize(64);
    const char *fixed[5] = {"Scale", "Min", "Max", "Voltage", "Time"};
    const int fixedAt[5][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Each of the nine cells gets an item here, because item() returns null for an empty
            // cell and FormShow, GridClick and the OK branch use the result unchecked.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            StringGrid_->setItem(r, c, item);
        }
    for (int i = 0; i < 5; ++i) {
        QTableWidgetItem *item = StringGrid_->item(fixedAt[i][0], fixedAt[i][1]);
        item->setText(QLatin1String(fixed[i]));
        item->setBackground(palette().button());
    }
    connect(StringGrid_, &QTableWidget::cellClicked, this, &TCWaveVs::GridClick);
    auto *group = MakeControl<QGroupBox>(display, "GroupBox1", "TGroupBox", QStringLiteral("Manual scale"));
    auto *gg = new QVBoxLayout(group);
    gg->addWidget(StringGrid_);
    auto *dl = new QGridLayout(display);
    dl->addWidget(MakeControl<QLabel>(display, "Label1", "TLabel", QStringLiteral("Line color:")), 0, 0);
    dl->addWidget(Col_, 0, 1);
    dl->addWidget(group, 1, 0, 1, 2);
    PageControl_->addTab(display, QStringLiteral("Display"));

    // Parametor: the unit's sampling interval.
    auto *param = MakeControl<QWidget>(PageControl_, "TabSheet2", "TTabSheet");
    SNo_ = MakeControl<QComboBox>(param, "SNo", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    Smp_ = MakeControl<QComboBox>(param, "Smp", "TComboBox");
    for (int ms : VoltageWaveTool::IntervalItems())
        Smp_->addItem(QString::number(ms), ms);
    Smp_->setMaxVisibleItems(10);
    // No interval is shown until one is picked or received, so a default cannot pass for the
    // unit's value. Transmit does nothing while the index is -1.
    Smp_->setCurrentIndex(-1);
    const char *captions[4] = {"Transmit", "Receive", "OK", "Cancel"};
    for (int t = 0; t < 4; ++t) {
        const QByteArray name = "BitBtn" + QByteArray::number(t + 1);
        // Transmit and Receive sit on the Parametor page; OK and Cancel belong to the dialog
        // itself and stay in view on both pages.
        BitBtn_[t] = MakeControl<QPushButton>(t < 2 ? param : static_cast<QWidget *>(this), name.constData(), "TBitBtn",
                                              QLatin1String(captions[t]));
        BitBtn_[t]->setProperty("Tag", t);
        connect(BitBtn_[t], &QPushButton::clicked, this, [this, t] { BitBtnClick(t); });
    }
    // Of the two transfers only Transmit writes to the unit, so Receive goes unmarked.
    MarkUnitChanging(BitBtn_[0]);
    auto *pl = new QGridLayout(param);
    pl->addWidget(MakeControl<QLabel>(param, "Label2", "TLabel", QStringLiteral("SP No.:")), 0, 0);
    pl->addWidget(SNo_, 0, 1);
    pl->addWidget(MakeControl<QLabel>(param, "Label3", "TLabel", QStringLiteral("Interval:")), 1, 0);
    pl->addWidget(Smp_, 1, 1);
    pl->addWidget(BitBtn_[0], 2, 0);
    pl->addWidget(BitBtn_[1], 2, 1);
    pl->setRowStretch(3, 1);
    PageControl_->addTab(param, QStringLiteral("Parametor"));

    auto *g = new QGridLayout(this);
    g->addWidget(PageControl_, 0, 0, 1, 2);
    g->addWidget(BitBtn_[2], 1, 0);
    g->addWidget(BitBtn_[3], 1, 1);
    setFixedSize(244, 198);
    FormCreated();
}

TCWaveVs::~TCWaveVs()
{
    if (CWaveVs == this)
        CWaveVs = nullptr;
}

// Reads the unit from the list's text, "07" giving 7. With nothing selected the text is empty, the
// conversion fails and the result is 0.
int TCWaveVs::SelectedUnit() const
{
    bool ok = false;
    const int unit = SNo_->currentText().toInt(&ok);
    return ok ? unit : 0;
}

void TCWaveVs::FormShow()
{
    CentreOverMainWindow(this);
    // Without a caller's setting the defaults are shown, and OK then has nowhere to store the
    // edits.
    const FVWAVESETTING s = setting_ ? *setting_ : VoltageWaveTool::DefaultSetting();
    colour_ = s.LineColour;
    ShowColour();
    StringGrid_->item(1, 1)->setText(VoltageWaveTool::CellText(s.VoltMin));
    StringGrid_->item(1, 2)->setText(VoltageWaveTool::CellText(s.VoltMax));
    StringGrid_->item(2, 1)->setText(VoltageWaveTool::CellText(s.TimeMin));
    StringGrid_->item(2, 2)->setText(VoltageWaveTool::CellText(s.TimeMax));
    // A unit outside 1 to 32 is not found, which leaves the list without a selection and makes
    // SelectedUnit return 0.
    SNo_->setCurrentIndex(SNo_->findText(QString::asprintf("%2.2d", unit_)));
}

// Paints the colour field from colour_, which holds red in the lowest byte, then green, then blue.
// The initial 255 is 0x0000FF and so gives pure red.
void TCWaveVs::ShowColour()
{
    QPalette pal = Col_->palette();
    const auto c = uint32_t(colour_);
    pal.setColor(QPalette::Window, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    Col_->setPalette(pal);
}

bool TCWaveVs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Col_ && event->type() == QEvent::MouseButtonRelease) {
        ColClick();
        // The release has been dealt with here and must not travel on to the label.
        return true;
    }
    return TVmkDialog::eventFilter(watched, event);
}

// Asks for a new line colour, through the seam if one is set, else through Qt's colour dialog.
// Cancelling either returns early, so colour_ changes only on a real choice, and the caller's
// setting not before OK.
void TCWaveVs::ColClick()
{
    int32_t colour = colour_;
    if (WaveColourDialogSeam()) {
        if (!WaveColourDialogSeam()(this, colour))
            return;
    } else {
        const auto c = uint32_t(colour_);
        const QColor chosen = QColorDialog::getColor(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)), this);
        if (!chosen.isValid())
            return;
        colour = WaveColour(chosen.red(), chosen.green(), chosen.blue());
    }
    colour_ = colour;
    ShowColour();
}

void TCWaveVs::GridClick(int row, int column)
{
    // Row 0 and column 0 hold the headings, so only the four value cells open the keypad.
    if (row < 1 || row > 2 || column < 1 || column > 2)
        return;
    QTableWidgetItem *item = StringGrid_->item(row, column);
    const STKEYRANGE range = RowRange(row);
    const QString typed = VoltageKeypadSeam() ? VoltageKeypadSeam()(this, range, item->text())
                                              : TAKeyN::Ask(this, range, item->text());
    // An empty answer means the keypad was cancelled; the cell keeps its old value.
    if (!typed.isEmpty())
        item->setText(typed);
}

// Runs a button by its tag. Transmit and Receive return the started job, or null when none could
// be started; OK and Cancel close the dialog with result 1 or 2 and return null.
TTransferJob *TCWaveVs::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        if (Smp_->currentIndex() < 0)
            return nullptr;
        // Unit and interval are read from the lists before the job starts, so the job works on
        // copies and touches no widget.
        const int unit = SelectedUnit();
        const int32_t value = Smp_->currentText().toInt();
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, value](TTransferContext &cx) {
            // Captured values are const inside the lambda, while the transfer, which also serves
            // reading, needs a variable it can write to.
            int32_t v = value;
            return cx.Comms().TransferVoltageWaveSetting(unit, v, 1) ? kTransferDone : kTransferFailed;
        });
        if (!job)
            return nullptr;
        connect(job, &TWorkerJob::Finished, this, [](int code) {
            // A cancelled transfer ends without a message; otherwise the user is told of success
            // or failure.
            if (!Msge || code == TWorkerJob::CancelledCode)
                return;
            if (code == kTransferDone)
                Msge->Information(8);
            else
                Msge->Warning(6);
        });
        return job;
    }
    case 1: {
        const int unit = SelectedUnit();
        // The job writes the interval here and the Finished handler reads it after this method has
        // returned, so both share ownership of the value.
        auto value = std::make_shared<int32_t>(0);
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, value](TTransferContext &cx) {
            return cx.Comms().TransferVoltageWaveSetting(unit, *value, 0) ? kTransferDone : kTransferFailed;
        });
        if (!job)
            return nullptr;
        QPointer<TCWaveVs> self(this);
        connect(job, &TWorkerJob::Finished, this, [self, value](int code) {
            if (!self)
                return;
            // Silent either way: the list shows what was read, or nothing.
            self->Smp_->setCurrentIndex(code == kTransferDone ? self->Smp_->findData(*value) : -1);
        });
        return job;
    }
    case 2: {
        if (setting_) {
            // StoreSetting gets the cells in the order voltage min, voltage max, time min, time
            // max, the same order in which FormShow fills them.
            const QString cells[4] = {StringGrid_->item(1, 1)->text(), StringGrid_->item(1, 2)->text(),
                                      StringGrid_->item(2, 1)->text(), StringGrid_->item(2, 2)->text()};
            VoltageWaveTool::StoreSetting(colour_, cells, *setting_);
        }
        done(1);
        return nullptr;
    }
    case 3: done(2); return nullptr;
    default: return nullptr;
    }
}
