/*
 * Edits the multi-wave monitor's display settings and exchanges the judge load and stroke items
 * with one unit. The constructor builds the pages and loads the controls from settings_ through
 * SyncSettings; the same method writes them back, but only when OK is pressed. Colours, ticks and
 * zone cells therefore live in the dialog until then, and Cancel drops them. Transmit and Receive
 * on the judge page work apart from this: they start transfer jobs at once, whose Finished signal
 * reports the outcome or fills the combo boxes.
 */
#include "VMKMasterCWaveOs.h"

#include "Keypad.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "Utils.h"
#include "VMKMasterAKeyN.h"
#include "WinComms.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

#include <array>
#include <cstring>
#include <memory>

QPointer<TCWaveOs> CWaveOs;

namespace {
// The transfer bodies return these codes and the Finished handlers compare them; a cancelled job
// is told apart by TWorkerJob::CancelledCode.
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 2;

// Red sits in the lowest byte and blue in the third, the reverse of QRgb, so the integer cannot be
// given to QColor directly. 0x00FF8000 gives red 0, green 128, blue 255; the top byte is ignored.
QColor ColourOf(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Inverse of ColourOf for the low three bytes: red 255, green 128, blue 0 gives 255 + 128 * 256 =
// 33023. Alpha is not kept.
int32_t ColourValue(const QColor &c)
{
    return int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The zone grid: label cells drawn as raised frames, value cells plain; texts centred.
class TZoneGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Even columns hold unit labels and odd columns their values. The cell is painted completely
    // here, without the base class, so the highlight has to be drawn by hand.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const bool label = index.column() % 2 == 0;
        if (label)
            TUtils::DrawFrame3D(*p, option.palette.button().color(), r.left(), r.top(), r.right(), r.bottom());
        else
            p->fillRect(r, (option.state & QStyle::State_Selected) ? option.palette.highlight() : option.palette.base());
        p->setPen(option.palette.text().color());
        p->drawText(r, Qt::AlignCenter, index.data().toString());
    }
};
}

TCWaveOs *TCWaveOs::CreateWithSettings(STWAVEMULTISETTING &settings, QWidget *owner)
{
    return new TCWaveOs(settings, owner);
}

TCWaveOs::TCWaveOs(STWAVEMULTISETTING &settings, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CWaveOs")), settings_(settings)
{
    // The former dialog's destructor clears CWaveOs, so the new pointer is set only after the
    // delete.
    delete CWaveOs.data();
    CWaveOs = this;
    // FormShow centres the dialog over the main window instead.
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl_->setGeometry(8, 8, 420, 300);
    // The pages start without a parent; addTab hands them to the tab widget, which then owns them.
    auto *various = MakeControl<QWidget>(nullptr, "TabSheet1", "TTabSheet");
    auto *zone = MakeControl<QWidget>(nullptr, "TabSheet2", "TTabSheet");
    auto *judge = MakeControl<QWidget>(nullptr, "TabSheet3", "TTabSheet");
    PageControl_->addTab(various, QStringLiteral("Various"));
    PageControl_->addTab(zone, QStringLiteral("Zone"));
    PageControl_->addTab(judge, QStringLiteral("Judge"));

    // Page "Various".
    auto *g1 = MakeControl<QGroupBox>(various, "GroupBox1", "TGroupBox", QStringLiteral("Setting - Controller data"));
    g1->setGeometry(8, 8, 190, 80);
    auto *g2 = MakeControl<QGroupBox>(various, "GroupBox2", "TGroupBox", QStringLiteral("Setting  - Postjudge"));
    g2->setGeometry(8, 96, 190, 104);
    auto *g3 = MakeControl<QGroupBox>(various, "GroupBox3", "TGroupBox", QStringLiteral("Display refreshing"));
    g3->setGeometry(8, 208, 190, 52);
    auto *g4 = MakeControl<QGroupBox>(various, "GroupBox4", "TGroupBox", QStringLiteral("Draw color"));
    g4->setGeometry(206, 8, 196, 192);
    struct BoxDef {
        QGroupBox *group;
        const char *name, *text;
        int top;
    };
    // The order is a contract: index b is also the place in the flags array of SyncSettings and
    // the box number given to ApplyDisplayBoxRule. Two boxes read "Zone line", 1 for the
    // controller data and 3 for the postjudge.
    const BoxDef boxes[MULTI_BOX_COUNT] = {
        {g1, "JudgeRangeDisp", "Judge range", 22},    {g1, "ZoneLineDisp", "Zone line", 48},
        {g2, "PJ_JudgeFrameDisp", "Judge frame", 22}, {g2, "PJ_ZoneLineDisp", "Zone line", 48},
        {g2, "PJ_BlockingPointDisp", "Blocking point", 74},
    };
    for (int b = 0; b < MULTI_BOX_COUNT; ++b) {
        Box_[b] = MakeControl<QCheckBox>(boxes[b].group, boxes[b].name, "TCheckBox", QLatin1String(boxes[b].text));
        Box_[b]->setGeometry(12, boxes[b].top, 170, 20);
        // clicked comes from a click and not from setChecked, so loading the settings shows the
        // ticks as stored, without running the rule over them.
        connect(Box_[b], &QCheckBox::clicked, this, [this, b] { CheckBoxClick(b); });
    }
    DisplayRefreshing_ = MakeControl<QCheckBox>(g3, "DisplayRefreshing", "TCheckBox", QStringLiteral("DisplayRefreshing"));
    DisplayRefreshing_->setGeometry(12, 22, 170, 20);
    const char *panelNames[4] = {"DataLineColor", "JudgeRangeColor", "ZoneLineColor", "BlockingPointColor"};
    const char *panelLabels[4] = {"Data line color:", "Judge range color:", "Zone line color:", "Blocking point color:"};
    // The panel order must match the colours array in SyncSettings. The rows are 40 pixels apart:
    // tops at 24, 64, 104 and 144.
    for (int i = 0; i < 4; ++i) {
        auto *label = MakeControl<QLabel>(g4, QString::asprintf("Label%d", i + 1).toLatin1().constData(), "TLabel",
                                          QLatin1String(panelLabels[i]));
        label->setGeometry(10, 24 + 40 * i, 120, 24);
        Panel_[i] = MakeControl<QFrame>(g4, panelNames[i], "TPanel");
        Panel_[i]->setFrameShape(QFrame::Panel);
        Panel_[i]->setFrameShadow(QFrame::Raised);
        // SetPanelColour only changes the Window role of the palette; without the automatic fill
        // that colour would not be painted.
        Panel_[i]->setAutoFillBackground(true);
        Panel_[i]->setGeometry(134, 24 + 40 * i, 50, 26);
        Panel_[i]->setCursor(Qt::PointingHandCursor);
        // A QFrame has no clicked signal, so eventFilter watches for the mouse release.
        Panel_[i]->installEventFilter(this);
    }

    // Page "Zone": reachable only through the record, its tab is hidden.
    auto *zoneLabel = MakeControl<QLabel>(zone, "Label5", "TLabel", QStringLiteral("Table number that each axis receives"));
    zoneLabel->setStyleSheet(QStringLiteral("color: red"));
    zoneLabel->setGeometry(8, 8, 380, 20);
    // Eight rows of four label and value pairs give 32 places, one per unit.
    StringGrid_ = MakeControl<QTableWidget>(zone, "StringGrid1", "TStringGrid", 8, 8);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setDefaultSectionSize(24);
    StringGrid_->horizontalHeader()->setDefaultSectionSize(48);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setItemDelegate(new TZoneGridDelegate(StringGrid_));
    // Eight columns of 48 and eight rows of 24 pixels, plus 4 for the frame.
    StringGrid_->setGeometry(8, 32, 8 * 48 + 4, 8 * 24 + 4);
    for (int u = 1; u <= MULTI_UNITS; ++u) {
        int col = 0, row = 0;
        ZoneCellOf(u, &col, &row);
        auto *label = new QTableWidgetItem(QString::asprintf("%02d", u));
        label->setFlags(Qt::ItemIsEnabled);     // only value cells can be selected
        StringGrid_->setItem(row, col, label);
        StringGrid_->setItem(row, col + 1, new QTableWidgetItem(QStringLiteral("--")));
        StringGrid_->item(row, col + 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Column 1 is the first value cell; column 0 is a label.
    StringGrid_->setCurrentCell(0, 1);
    connect(StringGrid_, &QTableWidget::cellClicked, this, [this](int, int col) {
        if (col % 2 == 1)
            StringGridClick();
    });

    // Page "Judge".
    auto *l1 = MakeControl<QLabel>(judge, "Label6", "TLabel", QStringLiteral("SP No.:"));
    auto *l2 = MakeControl<QLabel>(judge, "Label7", "TLabel", QStringLiteral("Load:"));
    auto *l3 = MakeControl<QLabel>(judge, "Label8", "TLabel", QStringLiteral("Stroke:"));
    JSNo_ = MakeControl<QComboBox>(judge, "JSNo", "TComboBox");
    JLoa_ = MakeControl<QComboBox>(judge, "JLoa", "TComboBox");
    JStr_ = MakeControl<QComboBox>(judge, "JStr", "TComboBox");
    for (int u = 1; u <= MULTI_UNITS; ++u)
        JSNo_->addItem(QString::asprintf("%02d", u));
    // The value travels as item data beside the text, and Transmit sends that data, not the index.
    for (const TJudgeItemChoice &c : kJudgeLoadChoices)
        JLoa_->addItem(QLatin1String(c.Text), c.Value);
    for (const TJudgeItemChoice &c : kJudgeStrokeChoices)
        JStr_->addItem(QLatin1String(c.Text), c.Value);
    // A combo box selects its first item as soon as one is added. Going back to -1 means no unit
    // is addressed until the user picks one.
    JSNo_->setCurrentIndex(-1);
    JLoa_->setCurrentIndex(-1);
    JStr_->setCurrentIndex(-1);
    l1->setGeometry(16, 20, 70, 22);
    JSNo_->setGeometry(90, 20, 80, 22);
    l2->setGeometry(16, 56, 70, 22);
    JLoa_->setGeometry(90, 56, 120, 22);
    l3->setGeometry(16, 92, 70, 22);
    JStr_->setGeometry(90, 92, 120, 22);
    Button_[1] = MakeControl<QPushButton>(judge, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    Button_[2] = MakeControl<QPushButton>(judge, "BitBtn2", "TBitBtn", QStringLiteral("Receive"));
    Button_[1]->setGeometry(16, 140, 90, 28);
    Button_[2]->setGeometry(120, 140, 90, 28);
    connect(JSNo_, &QComboBox::currentIndexChanged, this, [this] { UnitChosen(); });

    Button_[3] = MakeControl<QPushButton>(this, "BitBtn3", "TBitBtn", QStringLiteral("OK"));
    Button_[4] = MakeControl<QPushButton>(this, "BitBtn4", "TBitBtn", QStringLiteral("Cancel"));
    Button_[3]->setGeometry(240, 316, 90, 28);
    Button_[4]->setGeometry(338, 316, 90, 28);
    // Each button's array index equals its tag, and the tag selects the branch in BitBtnClick.
    for (int tag = 1; tag <= 4; ++tag) {
        Button_[tag]->setProperty("Tag", tag);
        connect(Button_[tag], &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    // Transmit changes what the unit judges.
    MarkUnitChanging(Button_[1]);
    setFixedSize(436, 352);
    FormCreated();
    // Loading needs all the check boxes, panels and zone cells to exist, so it comes after they
    // are built.
    SyncSettings(settings_, false);
    // Only the tab is hidden. Its cells are still loaded and stored with the rest, so the zone
    // table survives an OK.
    PageControl_->setTabVisible(1, false);
    // No signal has come from JSNo_ since it was connected, so the initial state of both transfer
    // buttons is set here.
    UnitChosen();
}

TCWaveOs::~TCWaveOs()
{
    if (CWaveOs == this)
        CWaveOs = nullptr;
}

void TCWaveOs::FormShow()
{
    CentreOverMainWindow(this);
}

// An index outside 0..3 gives 0, which is black.
int32_t TCWaveOs::PanelColour(int panel) const
{
    return panel >= 0 && panel < 4 ? colours_[panel] : 0;
}

// The integer itself is kept in colours_ and the panel merely displays it. A colour the user does
// not change is therefore stored exactly as it was loaded.
void TCWaveOs::SetPanelColour(int panel, int32_t colour)
{
    if (panel < 0 || panel >= 4)
        return;
    colours_[panel] = colour;
    QPalette p = Panel_[panel]->palette();
    p.setColor(QPalette::Window, ColourOf(colour));
    Panel_[panel]->setPalette(p);
}

// With store false the record fills the controls; with store true the controls fill the record.
// Both directions share the pointer arrays, so a new setting has to be added in one place only, at
// the index of its control.
void TCWaveOs::SyncSettings(STWAVEMULTISETTING &s, bool store)
{
    int32_t *colours[4] = {&s.DataLineColor, &s.JudgeRangeColor, &s.ZoneLineColor, &s.BlockingPointColor};
    int32_t *flags[MULTI_BOX_COUNT] = {&s.JudgeRangeDisp, &s.ZoneLineDisp, &s.PJ_JudgeFrameDisp, &s.PJ_ZoneLineDisp,
                                       &s.PJ_BlockingPointDisp};
    if (!store) {
        for (int i = 0; i < 4; ++i)
            SetPanelColour(i, *colours[i]);
        // Any non-zero flag shows as ticked, and storing writes only 0 or 1, so a 5 comes back as
        // 1 after OK.
        for (int b = 0; b < MULTI_BOX_COUNT; ++b)
            Box_[b]->setChecked(*flags[b] != 0);
        DisplayRefreshing_->setChecked(s.DisplayRefreshing != 0);
    } else {
        for (int i = 0; i < 4; ++i)
            *colours[i] = colours_[i];
        for (int b = 0; b < MULTI_BOX_COUNT; ++b)
            *flags[b] = Box_[b]->isChecked() ? 1 : 0;
        s.DisplayRefreshing = DisplayRefreshing_->isChecked() ? 1 : 0;
    }
    // Units count from 1 and the table from 0: unit 32 uses ZoneTable[31]. The cell text is the
    // only copy of the value while the dialog is open.
    for (int u = 1; u <= MULTI_UNITS; ++u) {
        int col = 0, row = 0;
        ZoneCellOf(u, &col, &row);
        QTableWidgetItem *cell = StringGrid_->item(row, col + 1);
        if (store)
            s.ZoneTable[u - 1].Table = ZoneCellValue(cell->text());
        else
            cell->setText(ZoneCellText(s.ZoneTable[u - 1].Table));
    }
}

// The rule works on a plain copy of the ticks, which by then includes the user's click, and its
// result is written back to all the boxes.
void TCWaveOs::CheckBoxClick(int box)
{
    // The boxes the rule unticks do not apply it in their turn.
    if (ruleRunning_ || box < 0 || box >= MULTI_BOX_COUNT)
        return;
    ruleRunning_ = true;
    bool ticked[MULTI_BOX_COUNT];
    for (int b = 0; b < MULTI_BOX_COUNT; ++b)
        ticked[b] = Box_[b]->isChecked();
    ApplyDisplayBoxRule(box, ticked);
    for (int b = 0; b < MULTI_BOX_COUNT; ++b)
        Box_[b]->setChecked(ticked[b]);
    ruleRunning_ = false;
}

// Asks for the current cell's table number on the keypad; the cell changes here, the record only
// on OK.
void TCWaveOs::StringGridClick()
{
    QTableWidgetItem *cell = StringGrid_->currentItem();
    if (!cell || StringGrid_->currentColumn() % 2 != 1)
        return;
    STKEYRANGE range {};
    range.Min = 0;
    range.Max = 31;
    range.decimals = 0;
    // The record was zeroed above and the copy leaves the last byte alone, so the title always
    // ends with a terminator.
    std::strncpy(range.title, "Zone table", sizeof range.title - 1);
    const QString typed = TAKeyN::Ask(this, range, cell->text());
    const QString text = ZoneCellFromKeypad(typed);
    // A null string means no usable entry and leaves the cell as it is. An empty string that is
    // not null would still be written, so the two must not be mixed up.
    if (!text.isNull())
        cell->setText(text);
}

void TCWaveOs::PanelClick(int panel)
{
    const QColor chosen = QColorDialog::getColor(ColourOf(PanelColour(panel)), this);
    // The colour dialog returns an invalid colour when it is cancelled, and the panel then keeps
    // its own.
    if (chosen.isValid())
        SetPanelColour(panel, ColourValue(chosen));
}

bool TCWaveOs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 4; ++i)
            if (watched == Panel_[i]) {
                PanelClick(i);
                // The release is consumed here; all other events go on to the base class.
                return true;
            }
    return TVmkDialog::eventFilter(watched, event);
}

// Returns 0 when nothing is selected, a value every caller rejects because units start at 1.
int TCWaveOs::ChosenUnit() const
{
    return JSNo_->currentIndex() < 0 ? 0 : TSystemData::SelectedUnit(JSNo_);
}

void TCWaveOs::UnitChosen()
{
    // No unit, no transfer: nothing outside 1..32 is ever addressed from here.
    const bool chosen = ChosenUnit() >= 1 && ChosenUnit() <= MULTI_UNITS;
    // Transmit was given to MarkUnitChanging, so its state goes through this helper, while Receive
    // is enabled directly.
    SetUnitChangingWanted(Button_[1], chosen);
    Button_[2]->setEnabled(chosen);
}

// Returns the started job so that a caller can follow it, or null when nothing was started: a
// refused transfer, OK, Cancel or an unknown tag.
TTransferJob *TCWaveOs::BitBtnClick(int tag)
{
    const int unit = ChosenUnit();
    switch (tag) {
    case 1: {
        // The handler can be called without the button, so the unit is tested again. Transmit also
        // needs the all-operations mode; Receive does not.
        if (!IsAllOperationsMode() || unit < 1 || unit > MULTI_UNITS)
            return nullptr;
        // An item left unselected is sent as 0.
        const int32_t load = JLoa_->currentIndex() < 0 ? 0 : JLoa_->currentData().toInt();
        const int32_t stroke = JStr_->currentIndex() < 0 ? 0 : JStr_->currentData().toInt();
        // The body captures the numbers and not the dialog, so it reads no control while it runs.
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, load, stroke](TTransferContext &cx) {
            // The captured values are constant inside the lambda, so modifiable copies are passed.
            // The last argument gives the direction: 1 here, 0 in Receive.
            int32_t a = load, b = stroke;
            return cx.Comms().TransferJudgeChannels(unit, a, b, 1) ? kTransferDone : kTransferFailed;
        });
        // Without a job there is no Finished signal, and so no message.
        if (job)
            connect(job, &TWorkerJob::Finished, this, [](int code) {
                // A cancelled transfer ends without a message; success and failure each show their
                // own.
                if (Msge && code != TWorkerJob::CancelledCode) {
                    if (code == kTransferDone)
                        Msge->Information(8);
                    else
                        Msge->Warning(6);
                }
            });
        return job;
    }
    case 2: {
        if (unit < 1 || unit > MULTI_UNITS)
            return nullptr;
        // The job's body writes the two items and the Finished handler reads them. Both lambdas
        // share ownership, so the array lasts as long as either of them.
        auto items = std::make_shared<std::array<int32_t, 2>>();
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, items](TTransferContext &cx) {
            return cx.Comms().TransferJudgeChannels(unit, (*items)[0], (*items)[1], 0) ? kTransferDone : kTransferFailed;
        });
        if (job) {
            QPointer<TCWaveOs> self(this);
            connect(job, &TWorkerJob::Finished, this, [self, items](int code) {
                if (!self || code == TWorkerJob::CancelledCode)
                    return;
                // After a failure both boxes go back to no selection, so an earlier choice cannot
                // pass for what the unit holds.
                const bool ok = code == kTransferDone;
                self->JLoa_->setCurrentIndex(ok ? JudgeChoiceIndex(kJudgeLoadChoices, 6, (*items)[0]) : -1);
                self->JStr_->setCurrentIndex(ok ? JudgeChoiceIndex(kJudgeStrokeChoices, 5, (*items)[1]) : -1);
            });
        }
        return job;
    }
    case 3:
        // The settings must be stored before done closes the dialog. A caller sees 1 for OK and 2
        // for Cancel; both are non-zero, so the result has to be compared with 1 and not merely
        // tested.
        SyncSettings(settings_, true);
        done(1);
        return nullptr;
    case 4:
        done(2);
        return nullptr;
    default:
        return nullptr;
    }
}
