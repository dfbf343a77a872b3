/*
 * Runs the proofread window for one tool MCU: it reads the calibration record of a unit's tool,
 * lets the fields be edited through a keypad, and writes them back or keeps them in a file.
 * Choosing a unit moves the tool link to it; from then on transfers use heldUnit_ and not the
 * combo box. Transfers run as jobs, one at a time through job_, and their end handlers update the
 * screen. The first reading waits until the link has been moved. Closing takes two passes: the
 * first starts a job that releases the unit, whose end closes the window again.
 */
#include "VMKMasterCToolC.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "ToolBackupView.h"
#include "ToolFields.h"
#include "ToolTable.h"
#include "TransferJobWatch.h"
#include "VMKMasterCTool.h"
#include "WinComms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <memory>

QPointer<TCToolC> CToolC;

namespace {
// A window with this tag shows a backup image, so heldUnit_ stays at -1 and the handlers that need
// a unit return early.
constexpr int kBackupTag = 1000;
const QString kSection = QStringLiteral("CToolC");
const QString kCaption = QStringLiteral("Proofreading of Tool MCU");
const QString kFilter = QStringLiteral("Tool MCU proofread file (*.dtm)");

// Stored as the Tag property of the buttons and passed to BitBtnClick. The numbers overlap those
// of Switch (BtnOpen and MonitorOn are both 0), so a value must go to its own handler.
enum Button { BtnOpen, BtnSave, BtnTransmit, BtnReceive, BtnClose, BtnRegist, BtnPickTable, BtnWatch, BtnClear };
enum Switch { MonitorOn, MonitorOff, AutoZeroOn, AutoZeroOff, CalOn, CalOff };

QString LoadFormat() { return SystemData ? SystemData->LoadFormat_ : QStringLiteral("%1.2f"); }
QString LoadUnitText() { return SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"); }

// The format must hold exactly one conversion for a double, since it goes straight to asprintf:
// "%1.2f" turns 12.5 into "12.50". The temporary Latin-1 array lives until the call has returned,
// so its pointer is still valid there.
QString Formatted(const QString &format, double v)
{
    return QString::asprintf(format.isEmpty() ? "%1.2f" : format.toLatin1().constData(), v);
}

QGroupBox *Group(QWidget *parent, const char *name, const QString &title, int x, int y, int w, int h)
{
    auto *g = MakeControl<QGroupBox>(parent, name, "TGroupBox", title);
    g->setGeometry(x, y, w, h);
    return g;
}

// Result of one monitor tick, shared between the job body that fills it and the end handler that
// shows it. Tool kind 3 fills torque, the other kinds fill count; ok tells whether the reading
// succeeded.
struct TMonitorRead {
    bool ok = false;
    int16_t count = 0;
    double torque = 0;
};
}

// Units 1 to 32 select list index 0 to 31, and any other number leaves the list without a choice.
// Setting the index does not emit activated, so the link is not moved here but in FormShow.
TCToolC *TCToolC::CreateForUnit(int unit, QWidget *owner, int tag, int toolKind)
{
    auto *w = new TCToolC(owner, tag, toolKind);
    w->SNo_->setCurrentIndex(unit >= 1 && unit <= 32 ? unit - 1 : -1);
    return w;
}

TCToolC::TCToolC(QWidget *owner, int tag, int toolKind)
    : TVmkDialog(owner, QStringLiteral("CToolC")), tag_(tag), toolKind_(toolKind)
{
    CToolC = this;
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    if (tag_ == kBackupTag)
        setWindowTitle(windowTitle() + QStringLiteral(" (Backup view)"));
    // Kind 3 delivers a finished torque value instead of an A/D count, so the count and voltage
    // panels and the zero and CAL groups have nothing to show or switch.
    if (toolKind_ == 3) {
        for (QWidget *w : {static_cast<QWidget *>(Mo1_), static_cast<QWidget *>(Mo2_),
                           static_cast<QWidget *>(Mo1Label_), static_cast<QWidget *>(Mo2Label_),
                           static_cast<QWidget *>(ZeroGroup_), static_cast<QWidget *>(CalGroup_)})
            w->hide();
    }
    FormCreated();
}

// A newer window may have taken over the global pointer, so it is cleared just when it still
// points here.
TCToolC::~TCToolC()
{
    if (CToolC == this)
        CToolC = nullptr;
}

void TCToolC::Build()
{
    setWindowTitle(kCaption);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(720, 498);

    ProofCaption(this, "Label1", QStringLiteral("SP No."), 12, 10, 50);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(66, 10, 70, 22);
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    // activated comes from a choice by the user and not from setCurrentIndex, so ComboBoxChange
    // can put the old index back without calling itself.
    connect(SNo_, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboBoxChange(); });

    auto *items = Group(this, "GroupBox1", QStringLiteral("Default setting value"), 8, 40, 350, 380);
    int y = 22;
    // Adds a caption and moves y on to the next row, which is why the control beside it is placed
    // at y - 26. The first caption sits at 22, y becomes 48, and the Tool ID field lands at 22
    // again.
    auto row = [&](const char *label, const QString &text) {
        QLabel *l = ProofCaption(items, label, text, 10, y, 120);
        y += 26;
        return l;
    };
    row("Label2", QStringLiteral("Tool ID"));
    Tid_ = MakeControl<QLineEdit>(items, "Tid", "TEdit");
    Tid_->setMaxLength(6);
    Tid_->setGeometry(134, y - 26, 100, 22);
    row("Label3", QStringLiteral("Tool type"));
    Tty_ = ProofPanel(items, "Tty", 134, y - 26, 170);
    Tty_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TtyPick_ = MakeControl<QPushButton>(items, "BitBtn9", "TBitBtn", QStringLiteral("..."));
    TtyPick_->setGeometry(308, y - 26, 26, 22);
    const struct {
        const char *label, *name;
        const char *caption;
        QLineEdit **edit;
        const char *unit;
    } kFields[] = {
        {"Label4", "Fsc", "Full scale", &Fsc_, nullptr},     {"Label5", "Adf", "Full scale output", &Adf_, "V"},
        {"Label6", "Cal", "CAL voltage", &Cal_, "V"},         {"Label8", "Tco", "Torque coefficient", &Tco_, "%"},
        {"Label9", "Ton", "Total operation", &Ton_, nullptr}, {"Label10", "Tmd", "Total moved", &Tmd_, "m"},
    };
    int tag = 0;
    for (const auto &fd : kFields) {
        // The date row is not a line edit and cannot come from the table, so it is slipped in just
        // before the torque coefficient. That keeps Label7 between Label6 and Label8.
        if (std::strcmp(fd.name, "Tco") == 0) {
            row("Label7", QStringLiteral("Proofread date"));
            Dat_ = MakeControl<QDateEdit>(items, "Dat", "TDateTimePicker");
            Dat_->setGeometry(134, y - 26, 110, 22);
            Dat_->setCalendarPopup(true);
            Dat_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        }
        // The tags run from 0 to 5 here and go on with 6 to 9 for the two allowances, the gain and
        // the offset.
        row(fd.label, QString::fromLatin1(fd.caption));
        *fd.edit = ProofEdit(items, fd.name, tag++, 134, y - 26, 100);
        (*fd.edit)->setProperty("labelText", QString::fromLatin1(fd.caption));
        // The load unit is known at run time, so the full scale row has no unit in the table and
        // gets it here. Total operation has none either and ends up with an empty caption.
        const QString unit = fd.unit ? QString::fromLatin1(fd.unit) : (fd.edit == &Fsc_ ? LoadUnitText() : QString());
        ProofCaption(items, (std::string(fd.name) + "Unit").c_str(), unit, 240, y - 26, 40);
    }
    const struct {
        const char *label, *name, *caption;
        QLineEdit **edit;
    } kCoefficients[] = {{"Label11", "Lca", "Coefficient a", &Lca_},
                         {"Label12", "Lcb", "Coefficient b", &Lcb_},
                         {"Label13", "Lcc", "Coefficient c", &Lcc_}};
    // The coefficients are plain edits of up to 15 characters without a labelText property or
    // event filter, so they are typed directly and have no keypad range. FillRecord can check them
    // when a record is built.
    for (const auto &c : kCoefficients) {
        row(c.label, QString::fromLatin1(c.caption));
        *c.edit = MakeControl<QLineEdit>(items, c.name, "TEdit");
        (*c.edit)->setMaxLength(15);
        (*c.edit)->setGeometry(134, y - 26, 130, 22);
    }
    Pw_ = MakeControl<QCheckBox>(items, "Pw", "TCheckBox", QStringLiteral("Permission writing"));
    Pw_->setGeometry(10, y + 4, 160, 22);
    Regist_ = ProofButton(items, "BitBtnRegist", QStringLiteral("Regist"), 240, y, 90);

    MonitorGroup_ = Group(this, "GroupBox2", QStringLiteral("Monitor"), 366, 40, 346, 110);
    Monitor_ = MakeOnOff(MonitorGroup_, "SpeedButton1", "SpeedButton2", 10, 22);
    Mo1Label_ = ProofCaption(MonitorGroup_, "Label14", QStringLiteral("A/D"), 110, 22, 60);
    Mo1_ = ProofPanel(MonitorGroup_, "Mo1", 176, 22, 90);
    Mo2Label_ = ProofCaption(MonitorGroup_, "Label15", QStringLiteral("Voltage"), 110, 48, 60);
    Mo2_ = ProofPanel(MonitorGroup_, "Mo2", 176, 48, 90);
    ProofCaption(MonitorGroup_, "Mo2Unit", QStringLiteral("V"), 272, 48, 30);
    ProofCaption(MonitorGroup_, "Label16", QStringLiteral("Torque"), 110, 74, 60);
    Mo3_ = ProofPanel(MonitorGroup_, "Mo3", 176, 74, 90);
    ProofCaption(MonitorGroup_, "Mo3Unit", LoadUnitText(), 272, 74, 40);

    ZeroGroup_ = Group(this, "GroupBox3", QStringLiteral("ZERO setting"), 366, 154, 346, 56);
    // The caption takes its whole text: the field and its unit follow it.
    ProofCaption(ZeroGroup_, "Label17", QStringLiteral("ZERO allowance"), 6, 24, 116);
    Zea_ = ProofEdit(ZeroGroup_, "Zea", 6, 124, 24, 38);
    Zea_->setProperty("labelText", QStringLiteral("ZERO allowance"));
    ProofCaption(ZeroGroup_, "ZeaUnit", QStringLiteral("%"), 164, 24, 14);
    ProofCaption(ZeroGroup_, "Label18", QStringLiteral("Auto zero"), 180, 24, 66);
    AutoZero_ = MakeOnOff(ZeroGroup_, "SpeedButton3", "SpeedButton4", 250, 24);

    CalGroup_ = Group(this, "GroupBox4", QStringLiteral("CAL setting"), 366, 214, 346, 56);
    ProofCaption(CalGroup_, "Label19", QStringLiteral("CAL allowance"), 6, 24, 116);
    Caa_ = ProofEdit(CalGroup_, "Caa", 7, 124, 24, 38);
    Caa_->setProperty("labelText", QStringLiteral("CAL allowance"));
    ProofCaption(CalGroup_, "CaaUnit", QStringLiteral("%"), 164, 24, 14);
    ProofCaption(CalGroup_, "Label20", QStringLiteral("CAL"), 180, 24, 66);
    CalSwitch_ = MakeOnOff(CalGroup_, "SpeedButton5", "SpeedButton6", 250, 24);

    auto *correction = Group(this, "GroupBox5", QStringLiteral("User load correction"), 366, 274, 346, 84);
    ProofCaption(correction, "Label21", QStringLiteral("Gain:"), 10, 24, 50);
    // The gain and offset switches have no click handler. Their state is read when a monitor value
    // is computed and when Transmit starts, and Receive sets them from the unit.
    GainSwitch_ = MakeOnOff(correction, "SpeedButton7", "SpeedButton8", 60, 24);
    Gain_ = ProofEdit(correction, "Gain", 8, 160, 24, 80);
    Gain_->setProperty("labelText", QStringLiteral("Gain"));
    ProofCaption(correction, "GainUnit", QStringLiteral("%"), 246, 24, 30);
    ProofCaption(correction, "Label22", QStringLiteral("Offset:"), 10, 52, 50);
    OffsetSwitch_ = MakeOnOff(correction, "SpeedButton9", "SpeedButton10", 60, 52);
    Offset_ = ProofEdit(correction, "Offset", 9, 160, 52, 80);
    Offset_->setProperty("labelText", QStringLiteral("Offset"));
    ProofCaption(correction, "OffsetUnit", LoadUnitText(), 246, 52, 40);

    CounterGroup_ = Group(this, "GroupBox6", QStringLiteral("Relay"), 366, 362, 346, 58);
    Watch_ = MakeControl<QPushButton>(CounterGroup_, "SpeedButton11", "TSpeedButton", QStringLiteral("Watch"));
    Watch_->setCheckable(true);
    Watch_->setGeometry(10, 22, 70, 26);
    Clear_ = ProofButton(CounterGroup_, "BitBtn10", QStringLiteral("Clear"), 86, 20, 70);
    ProofButton(CounterGroup_, "BitBtn11", QString(), 162, 20, 40);
    auto *amp = ProofButton(this, "BitBtn12", QStringLiteral("Amp proofread"), 600, 8, 110);
    amp->hide();

    BitBtnOpen_ = ProofButton(this, "BitBtn1", QStringLiteral("Open"), 8, 426);
    BitBtnSave_ = ProofButton(this, "BitBtn2", QStringLiteral("Save"), 88, 426);
    BitBtnTransmit_ = ProofButton(this, "BitBtn3", QStringLiteral("Transmit"), 168, 426);
    BitBtnReceive_ = ProofButton(this, "BitBtn4", QStringLiteral("Receive"), 248, 426);
    BitBtnClose_ = ProofButton(this, "BitBtn5", QStringLiteral("Close"), 328, 426);
    // The status bar: the relay counters while "Watch" is down.
    for (int i = 0; i < 7; ++i) {
        // The first six panels are 104 wide and start at 2, 106 and so on up to 522; the seventh
        // starts at 626, where the sixth ends, and closes the row at 718 of the 720 pixels.
        StatusPanels_[i] = ProofPanel(this, ("StatusPanel" + std::to_string(i + 1)).c_str(), 0, 0, 44);
        StatusPanels_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        StatusPanels_[i]->setGeometry(i < 6 ? 2 + i * 104 : 626, 476, i < 6 ? 104 : 92, 20);
    }
    // These are the final positions and replace the ones given at creation: the unit transfers on
    // the left, the file buttons and Close on the right.
    BitBtnTransmit_->move(8, 432);
    BitBtnReceive_->move(88, 432);
    BitBtnOpen_->move(408, 432);
    BitBtnSave_->move(488, 432);
    BitBtnClose_->move(632, 432);
    const std::pair<QPushButton *, int> kButtons[] = {
        {BitBtnOpen_, BtnOpen},   {BitBtnSave_, BtnSave},   {BitBtnTransmit_, BtnTransmit},
        {BitBtnReceive_, BtnReceive}, {BitBtnClose_, BtnClose}, {Regist_, BtnRegist},
        {TtyPick_, BtnPickTable}, {Clear_, BtnClear}};
    for (const auto &[button, tag] : kButtons) {
        button->setProperty("Tag", tag);
        connect(button, &QPushButton::clicked, this, [this, t = tag] { BitBtnClick(t); });
    }
    // toggled also fires when code changes the button; BitBtnClick therefore reads isChecked to
    // learn the new state.
    connect(Watch_, &QPushButton::toggled, this, [this](bool) { BitBtnClick(BtnWatch); });
    const std::pair<QPushButton *, int> kSwitches[] = {
        {Monitor_.on, MonitorOn},   {Monitor_.off, MonitorOff}, {AutoZero_.on, AutoZeroOn},
        {AutoZero_.off, AutoZeroOff}, {CalSwitch_.on, CalOn},   {CalSwitch_.off, CalOff}};
    for (const auto &[button, tag] : kSwitches)
        connect(button, &QPushButton::clicked, this, [this, t = tag] { SpeedButtonClick(t); });
    // The ten edits with a labelText property open the keypad through eventFilter.
    for (QLineEdit *e : {Fsc_, Adf_, Cal_, Tco_, Ton_, Tmd_, Zea_, Caa_, Gain_, Offset_})
        e->installEventFilter(this);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(1000);
    Timer_->setSingleShot(true);   // stopped during each tick, started again after it
    connect(Timer_, &QTimer::timeout, this, &TCToolC::TimerTimer);
    ErrTimer_ = new QTimer(this);
    ErrTimer_->setObjectName(QStringLiteral("ErrTimer"));
    // Unlike Timer_ this one repeats by itself, as its tick just reads counters in memory and
    // starts no job.
    ErrTimer_->setInterval(500);
    connect(ErrTimer_, &QTimer::timeout, this, &TCToolC::ErrTimerTimer);

    // Regist writes the tool's calibration, Transmit the unit's; auto zero and CAL switch the unit.
    for (QObject *c : {static_cast<QObject *>(Regist_), static_cast<QObject *>(BitBtnTransmit_),
                       static_cast<QObject *>(AutoZero_.on), static_cast<QObject *>(AutoZero_.off),
                       static_cast<QObject *>(CalSwitch_.on), static_cast<QObject *>(CalSwitch_.off)})
        MarkUnitChanging(c);
}

// The unit chosen in the list, 1 to 32, or 0 when nothing is chosen. During a change it can differ
// from heldUnit_, the unit the link was last asked to serve.
int TCToolC::Unit() const { return SNo_->currentIndex() >= 0 ? SNo_->currentIndex() + 1 : 0; }

// Direction 0 loads and any other value saves. Loading decides whether the relay group is shown
// and whether Regist is wanted; saving writes back just the relay group's state.
void TCToolC::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        CounterGroup_->setVisible(ini.ReadBool(kSection, QStringLiteral("Debug"), false));
        const bool debug = ini.ReadBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false);
        SetUnitChangingWanted(Regist_, debug);
    } else {
        // isHidden reports the group's own state. isVisible would also be false whenever the
        // window around it is not on screen, and would then store a wrong value.
        ini.WriteBool(kSection, QStringLiteral("Debug"), !CounterGroup_->isHidden());
    }
}

// Prepares the window and starts moving the link to the chosen unit. The first reading is left to
// FormIdle, because it must not start before that job has ended.
void TCToolC::FormShow()
{
    ReadWriteSettings(0);
    Dat_->setDate(QDate::currentDate());
    // -1 means that no unit is held yet. It must be set before ComboBoxChange, which passes it on
    // as the unit to leave.
    heldUnit_ = -1;
    const bool backup = tag_ == kBackupTag;
    if (!backup)
        ComboBoxChange();
    // Outside debug mode the tool's own calibration is for viewing. The gain, the offset and both
    // allowances stay editable, and the disabled edits also lose their keypad because eventFilter
    // tests isEnabled.
    if (!TIniFile(FormsIni::Path()).ReadBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false))
        for (QWidget *w : {static_cast<QWidget *>(Tid_), static_cast<QWidget *>(Tty_), static_cast<QWidget *>(TtyPick_),
                           static_cast<QWidget *>(Fsc_), static_cast<QWidget *>(Adf_), static_cast<QWidget *>(Cal_),
                           static_cast<QWidget *>(Dat_), static_cast<QWidget *>(Tco_), static_cast<QWidget *>(Ton_),
                           static_cast<QWidget *>(Tmd_), static_cast<QWidget *>(Lca_), static_cast<QWidget *>(Lcb_),
                           static_cast<QWidget *>(Lcc_)})
            w->setEnabled(false);
    if (backup) {
        // A view of a backup image reaches no unit: nothing is written, switched or read.
        for (QWidget *w : {static_cast<QWidget *>(BitBtnTransmit_), static_cast<QWidget *>(BitBtnReceive_),
                           static_cast<QWidget *>(Regist_), static_cast<QWidget *>(MonitorGroup_),
                           static_cast<QWidget *>(ZeroGroup_), static_cast<QWidget *>(CalGroup_)})
            w->setEnabled(false);
    }
    // A zero timeout runs after the current event has been handled, so FormShow has returned
    // before the first reading starts.
    QTimer::singleShot(0, this, [this] { FormIdle(); });
}

// Does the first reading once. It is called from FormShow's zero timer and again from the end of a
// job started by Run; whichever call finds no job running does the work, and idleDone_ stops later
// ones.
void TCToolC::FormIdle()
{
    if (idleDone_ || job_)
        return;     // the relay switch still runs: its end calls again
    // Set before the unit test, so a window opened without a unit does not start a reading by
    // itself after a later choice; Receive then has to be pressed.
    idleDone_ = true;
    if (Unit() <= 0)
        return;
    if (tag_ == kBackupTag)
        ShowBackupImage();
    else
        Receive();
}

// Takes the gain, the two allowances and the gain switch from the tool record of the backup image.
// The rest of the MCU record stays zero, and SyncScreen shows it that way. Without an image the
// fields are left alone.
void TCToolC::ShowBackupImage()
{
    const std::shared_ptr<const STBACKUPIMAGE> image = ToolBackupView::Image();
    if (!image)
        return;
    const STTOOLDATA tool = ToolBackupView::ToolRecordOf(*image);
    STTOOLMCUDATA r{};
    r.OverrideRate = tool.Override_rate;
    r.ZeroAllowance = int16_t(tool.ZERO_alowance);
    r.CalAllowance = int16_t(tool.CAL_alowance);
    GainSwitch_.Set(tool.OverrideUuseFlag != 0);
    SyncScreen(r, 0);
}

// Direction 0 puts the record into the fields and returns true. Any other direction builds the
// record from the fields without checking the coefficients, and returns false when the fields
// cannot be converted.
bool TCToolC::SyncScreen(STTOOLMCUDATA &record, int direction)
{
    if (direction == 0) {
        TToolMcuFields f;
        McuRecordToFields(record, f, LoadFormat());
        Tid_->setText(f.Tid);
        Tty_->setText(f.Tty);
        Fsc_->setText(f.Fsc);
        Adf_->setText(f.Adf);
        Cal_->setText(f.Cal);
        Dat_->setDate(f.Dat);
        Tco_->setText(f.Tco);
        Ton_->setText(f.Ton);
        Tmd_->setText(f.Tmd);
        Lca_->setText(f.Lca);
        Lcb_->setText(f.Lcb);
        Lcc_->setText(f.Lcc);
        Gain_->setText(f.Gain);
        Offset_->setText(f.Offset);
        Zea_->setText(f.Zea);
        Caa_->setText(f.Caa);
        return true;
    }
    return McuFieldsToRecord(Fields(), record, false, nullptr);
}

// Copies the texts as they stand, without conversion or checks; McuFieldsToRecord does both for
// SyncScreen and FillRecord.
TToolMcuFields TCToolC::Fields() const
{
    TToolMcuFields f;
    f.Tid = Tid_->text();
    f.Tty = Tty_->text();
    f.Fsc = Fsc_->text();
    f.Adf = Adf_->text();
    f.Cal = Cal_->text();
    f.Dat = Dat_->date();
    f.Tco = Tco_->text();
    f.Ton = Ton_->text();
    f.Tmd = Tmd_->text();
    f.Lca = Lca_->text();
    f.Lcb = Lcb_->text();
    f.Lcc = Lcc_->text();
    f.Gain = Gain_->text();
    f.Offset = Offset_->text();
    f.Zea = Zea_->text();
    f.Caa = Caa_->text();
    return f;
}

// Builds a record for sending or saving. On a bad field it reports that field to the user and
// returns false, so callers just stop. The coefficients are checked on request: for Regist, and
// for Transmit when writing is permitted.
bool TCToolC::FillRecord(STTOOLMCUDATA &record, bool checkCoefficients)
{
    QString bad;
    if (McuFieldsToRecord(Fields(), record, checkCoefficients, &bad))
        return true;
    FieldErrorBox(windowTitle(), bad);
    return false;
}

// Gives the keypad its limits, decimals and title. The last branch is the offset, whose limit is 5
// % of torqueInputMax_ either way: with 200 it runs from -10 to 10. The limit follows the last
// Receive or tool table choice.
STKEYRANGE TCToolC::KeyRange(QLineEdit *edit) const
{
    STKEYRANGE r{};
    const auto set = [&r](double min, double max, int decimals) {
        r.Min = min;
        r.Max = max;
        r.decimals = decimals;
    };
    if (edit == Fsc_)
        set(0, 9999.99, 2);
    else if (edit == Adf_ || edit == Cal_)
        set(0, 2.5, 3);
    else if (edit == Tco_)
        set(0, 300, 2);
    else if (edit == Ton_)
        set(0, 9999999, 0);
    else if (edit == Tmd_)
        set(0, 999.999, 3);
    else if (edit == Zea_ || edit == Caa_)
        set(0, 100, 0);
    else if (edit == Gain_)
        set(90, 110, 1);
    else
        set(-(torqueInputMax_ * 0.05), torqueInputMax_ * 0.05, 2);
    const QByteArray title = edit->property("labelText").toString().toLatin1();
    // Copies at most one byte less than the title holds. The structure was zeroed above, so a
    // longer label is cut and still ends with a zero byte.
    std::strncpy(r.title, title.constData(), sizeof r.title - 1);
    return r;
}

// Opens the keypad on a mouse release or on Return and Enter. Returning true keeps these events
// from the edit and, for the keys, from the dialog, where Return could press a default button.
// Other keys reach the edit as usual.
bool TCToolC::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && edit->isEnabled() && edit->property("labelText").isValid()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            EditClick(edit);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick(edit);
                return true;
            }
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}

void TCToolC::EditClick(QLineEdit *edit)
{
    const QString answer = ToolWindowSeams::KeypadDialog()(this, KeyRange(edit), edit->text());
    // An empty answer means the keypad was cancelled, so the old text stays.
    if (!answer.isEmpty())
        edit->setText(answer);
}

// Starts a quiet job and remembers it in job_. It returns null without starting anything while
// another job runs. The body works on captured copies, and done is called with the body's code if
// the window still exists.
TTransferJob *TCToolC::Run(TTransferJob::TransferBody body, std::function<void(int)> done)
{
    if (job_)
        return nullptr;
    QPointer<TCToolC> self(this);
    TTransferJob *job = StartQuietJob(this, std::move(body), [self, done](int code) {
        if (!self)
            return;
        // Cleared before done runs, so that done finds the window free and may start the next job.
        self->job_ = nullptr;
        if (done)
            done(code);
        // The first job is usually the link change from FormShow. If FormIdle was turned away
        // while it ran, this call does the postponed reading. self is tested again because done
        // has run in between.
        if (self && !self->idleDone_ && self->FirstShowDone())
            self->FormIdle();
    });
    job_ = job;
    return job;
}

// Moves the tool link from the held unit to the chosen one. With unit 3 held and 7 chosen, the job
// gets 3 and 7; on the first show it gets -1 and the chosen unit.
void TCToolC::ComboBoxChange()
{
    const int unit = Unit();
    if (unit <= 0 || tag_ == kBackupTag)
        return;
    if (job_) {
        // One unit access at a time: the choice waits for the held unit.
        SNo_->setCurrentIndex(heldUnit_ > 0 ? heldUnit_ - 1 : -1);
        return;
    }
    // The old unit is kept aside before heldUnit_ is overwritten, as the job needs both.
    const int held = heldUnit_;
    heldUnit_ = unit;
    Run([held, unit](TTransferContext &cx) {
        MoveToolLink(cx.Comms(), held, unit);
        return 0;
    }, nullptr);
}

// Handles the on and off buttons of the monitor, auto zero and CAL. The monitor just starts or
// stops the timer, so its first value comes one second later; the others run a job on the held
// unit.
void TCToolC::SpeedButtonClick(int tag)
{
    const int unit = heldUnit_;
    switch (tag) {
    case MonitorOn:
        Timer_->start();
        return;
    case MonitorOff:
        Timer_->stop();
        return;
    case AutoZeroOn:
    case AutoZeroOff: {
        if (unit <= 0)
            return;
        bool ok = false;
        // Switching on sends the count shown in the A/D panel as the new zero: with 512 on
        // display, 512 is written. Switching off writes 0.
        const int value = tag == AutoZeroOn ? Mo1_->text().toInt(&ok) : 0;
        Run([unit, value](TTransferContext &cx) { return cx.Comms().WriteZeroSetting(unit, value, 0) ? 0 : 1; },
            nullptr);
        return;
    }
    case CalOn:
    case CalOff: {
        if (unit <= 0)
            return;
        const bool on = tag == CalOn;
        Run([unit, on](TTransferContext &cx) {
            TToolMcuCommsLine line(cx.Comms());
            TToolMCUCom mcu(line);
            mcu.SetUnitNo(unit);
            return mcu.SetCal(on) ? 0 : 1;
        }, [](int code) {
            if (code != 0 && Msge)
                Msge->Warning(6);
        });
        return;
    }
    default:
        return;
    }
}

// One monitor tick: starts a reading and leaves restarting the timer to MonitorDone. The second of
// waiting thus begins after the reading has ended, and a slow unit cannot pile up ticks.
void TCToolC::TimerTimer()
{
    Timer_->stop();
    const int unit = heldUnit_;
    if (unit <= 0 || !Monitor_.IsOn())
        return;
    if (job_) {
        Timer_->start();   // a Regist or Transmit holds the relay: this tick is skipped
        return;
    }
    auto read = std::make_shared<TMonitorRead>();
    const int kind = toolKind_;
    QPointer<TCToolC> self(this);
    Run([unit, kind, read](TTransferContext &cx) {
        // Kind 3 reads its torque in a proofread block through the unit, while the other kinds ask
        // the tool MCU over the comms line for a raw count. MonitorDone makes the same
        // distinction.
        if (kind == 3) {
            STTOOLPROOFREAD d{};
            read->ok = cx.Comms().TransferToolMcuData(unit, &d, 3, false);
            read->torque = d.TorqueMonitor;
        } else {
            TToolMcuCommsLine line(cx.Comms());
            TToolMCUCom mcu(line);
            mcu.SetUnitNo(unit);
            int16_t zero = 0;
            read->ok = mcu.ReadMonitor(&read->count, &zero);
        }
        // The code is 0 even when the reading failed; read->ok carries the result, so a failed
        // tick empties the panels instead of raising a message.
        return 0;
    }, [self, read](int) {
        if (self)
            self->MonitorDone(read->ok, read->count, read->torque);
    });
}

// Shows one reading, or empties the panels when it failed so that no old value looks current. Then
// it starts the next tick if the monitor is still on.
void TCToolC::MonitorDone(bool ok, int count, double torque)
{
    if (toolKind_ == 3) {
        Mo3_->setText(ok ? QString::number(torque * GainFactor(GainSwitch_.IsOn(), Gain_->text()), 'f', 2) : QString());
    } else if (!ok) {
        Mo1_->clear();
        Mo2_->clear();
        Mo3_->clear();
    } else {
        // The count is converted with the texts now in the fields and not with a stored record, so
        // an edited full scale, gain or offset shows its effect on the next reading before
        // anything is sent.
        TMcuMonitorInput in;
        in.Adf = Adf_->text();
        in.Fsc = Fsc_->text();
        in.Tco = Tco_->text();
        in.Gain = Gain_->text();
        in.Offset = Offset_->text();
        in.gainOn = GainSwitch_.IsOn();
        in.offsetOn = OffsetSwitch_.IsOn();
        const TMcuMonitorTexts t = McuMonitorTexts(count, in);
        Mo1_->setText(t.Mo1);
        Mo2_->setText(t.Mo2);
        Mo3_->setText(t.Mo3);
    }
    // Tested again here because the monitor may have been switched off while the reading was under
    // way.
    if (Monitor_.IsOn())
        Timer_->start();
}

// Writes six link counters as name:value, for example WriteErr:3, into the first six panels.
// Without WinComms the panels keep their text.
void TCToolC::ErrTimerTimer()
{
    static const char *const names[6] = {"WriteCnt", "WriteErr", "ReceiveErr", "SyncErr", "SyncRev", "MCUErr"};
    if (!WinComms)
        return;
    for (int i = 0; i < 6; ++i)
        StatusPanels_[i]->setText(QStringLiteral("%1:%2").arg(QLatin1String(names[i])).arg(WinComms->ToolLinkCounters_[i].load()));
}

void TCToolC::BitBtnClick(int tag)
{
    // Close, Watch and Clear stay usable during a job: the window must remain closable, and the
    // counters are of most use while a transfer runs. Other buttons are ignored until job_ is
    // free.
    if (job_ && tag != BtnClose && tag != BtnWatch && tag != BtnClear)
        return;
    switch (tag) {
    case BtnOpen: OpenFile(); break;
    case BtnSave: SaveFile(); break;
    case BtnTransmit: Transmit(); break;
    case BtnReceive: Receive(); break;
    case BtnClose: close(); break;
    case BtnRegist: Regist(); break;
    case BtnPickTable: PickToolTable(); break;
    case BtnWatch:
        if (Watch_->isChecked()) {
            ErrTimer_->start();
        } else {
            ErrTimer_->stop();
            // Emptied on release of the button, since the counters are no longer refreshed.
            for (QLabel *p : StatusPanels_)
                p->clear();
        }
        break;
    case BtnClear:
        if (WinComms)
            WinComms->ClearToolLinkCounters();
        break;
    default: break;
    }
}

// Reads record, switches and torque limit of the held unit into the window. On failure a warning
// is given and the fields keep what they had.
void TCToolC::Receive()
{
    const int unit = heldUnit_;
    if (unit <= 0)
        return;
    // Shared by the job body and the end handler, so the result outlives whichever of them is
    // released first.
    auto got = std::make_shared<TMcuReceive>();
    QPointer<TCToolC> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, got](TTransferContext &cx) {
        TToolMcuCommsLine line(cx.Comms());
        TToolMCUCom mcu(line);
        return ReceiveToolMcu(cx.Comms(), mcu, unit, *got);
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        self->GainSwitch_.Set(got->gainOn);
        self->OffsetSwitch_.Set(got->offsetOn);
        self->SyncScreen(got->record, 0);
        // From here on the offset's keypad range follows this unit's limit.
        self->torqueInputMax_ = got->torqueInputMax;
        if (Msge) {
            // An item the tool would not give shows empty; the user is told so.
            if (got->itemsResult != MCU_RECORD_DONE)
                Msge->Warning(78);
            else
                Msge->Information(8);
        }
    });
}

// Writes the record to the tool itself. It needs the Permission writing box, a held unit and
// fields that pass with the coefficients included; without the permission it returns silently.
void TCToolC::Regist()
{
    if (!Pw_->isChecked())
        return;
    const int unit = heldUnit_;
    STTOOLMCUDATA record;
    if (unit <= 0 || !FillRecord(record, true))
        return;
    QPointer<TCToolC> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, record](TTransferContext &cx) {
        TToolMcuCommsLine line(cx.Comms());
        TToolMCUCom mcu(line);
        mcu.SetUnitNo(unit);
        // A by-value capture is const inside this lambda, and TransferRecord wants a pointer it
        // may write through, so it gets a local copy.
        STTOOLMCUDATA copy = record;
        return mcu.TransferRecord(&copy, 1, true);
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, unit](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        // A failed copy has its own message and returns before the log entry. Other results are
        // logged, whether the write succeeded or not.
        if (code == MCU_RECORD_COPY_FAILED) {
            UnitCopyErrorBox(self->windowTitle());
            return;
        }
        if (Msge) {
            if (code == MCU_RECORD_DONE)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_REGIST"));
    });
}

// Sends the fields to the held unit after a Yes from the user; without Msge nobody can be asked
// and nothing is sent. Permission writing is not required here, but it is passed on to the
// transfer and turns on the coefficient check.
void TCToolC::Transmit()
{
    const int unit = heldUnit_;
    if (unit <= 0 || tag_ == kBackupTag)
        return;
    if (!Msge || Msge->Question(2, true) != MessageBoxResult::Yes)
        return;
    const bool permission = Pw_->isChecked();
    STTOOLMCUDATA record;
    if (!FillRecord(record, permission))
        return;
    // Read before the job starts, so the transfer works with the switches as they were when the
    // user confirmed.
    const bool gainOn = GainSwitch_.IsOn(), offsetOn = OffsetSwitch_.IsOn();
    QPointer<TCToolC> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [=](TTransferContext &cx) {
        TToolMcuCommsLine line(cx.Comms());
        TToolMCUCom mcu(line);
        return TransmitToolMcu(cx.Comms(), mcu, unit, record, permission, gainOn, offsetOn);
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, unit](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (code == MCU_RECORD_COPY_FAILED) {
            UnitCopyErrorBox(self->windowTitle());
            return;
        }
        if (Msge) {
            // Success is 0 here, while Regist compares with MCU_RECORD_DONE. It gives two
            // messages, the second one naming the unit.
            if (code == 0) {
                Msge->Information(8);
                Msge->WarningFormat(138, unit);
            } else {
                Msge->Warning(6);
            }
        }
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
    });
}

// Fills type, full scale, output, CAL voltage and torque coefficient from a chosen tool table.
// Tool ID, date, totals and coefficients a to c belong to the single tool and stay as they are. A
// result other than 0 changes nothing.
void TCToolC::PickToolTable()
{
    STTOOLDATA t{};
    QString name;
    if (SelectToolTable(&name, &t) != 0)
        return;
    Tty_->setText(ToolName(t.Tool_type_name));
    Fsc_->setText(Formatted(LoadFormat(), double(t.Full_scale)));
    // The table holds hundredths, so a Full_scale_out of 150 shows as 1.50; the CAL voltage and
    // the torque coefficient are scaled the same way.
    Adf_->setText(QString::number(t.Full_scale_out * 0.01, 'f', 2));
    Cal_->setText(QString::number(t.CAL_voltage * 0.01, 'f', 2));
    Tco_->setText(QString::number(t.TrqCoef * 0.01, 'f', 2));
    torqueInputMax_ = t.TrqInpMax;
}

// Loads a record file into the fields. The gain and offset switches and the offset limit keep
// their state, as the file fills just the record. A failed read leaves the fields alone and shows
// the reason when there is one.
void TCToolC::OpenFile()
{
    const QString path = ProofreadSeams::OpenDialog()(this, ProgramFolder::File(QStringLiteral("Tool")), kFilter,
                                                      QStringLiteral("dtm"));
    if (path.isEmpty())
        return;
    STTOOLMCUDATA r{};
    QString why;
    if (!ReadToolMcuFile(path, &r, &why)) {
        if (Msge && !why.isEmpty())
            Msge->WarningDetail(9, why);
        else if (Msge)
            Msge->Warning(9);
        return;
    }
    SyncScreen(r, 0);
}

void TCToolC::SaveFile()
{
    STTOOLMCUDATA r;
    // The fields are checked before the dialog opens, so no file name is asked for a record that
    // cannot be built. The coefficients are not checked for a file.
    if (!FillRecord(r, false))
        return;
    const QString path = ProofreadSeams::SaveDialog()(this, ProgramFolder::File(QStringLiteral("Tool")), kFilter,
                                                      QStringLiteral("dtm"));
    if (path.isEmpty())
        return;
    if (!WriteToolMcuFile(path, r) && Msge)
        Msge->Warning(9);
}

// Decides whether the window may close. With a unit held, the first call starts the release job
// and returns false; the end of that job sets released_ and calls close again, and this time the
// query returns true. A backup view holds no unit and closes at once.
bool TCToolC::FormCloseQuery()
{
    // Stopped first, so that no monitor tick starts a new reading on a unit that is being
    // released.
    Timer_->stop();
    ErrTimer_->stop();
    const int unit = heldUnit_;
    if (!released_ && unit > 0) {
        // A second Close during the release is refused, so the job is not started twice.
        if (releasing_)
            return false;
        // Auto zero and CAL off, then the relay and the flag: the unit must not stay switched.
        const bool zeroOn = AutoZero_.IsOn(), calOn = CalSwitch_.IsOn();
        // The states were saved above because the buttons are set to off at once, while the job
        // still has to know which of the two to switch off in the unit.
        AutoZero_.Set(false);
        CalSwitch_.Set(false);
        releasing_ = true;
        QPointer<TCToolC> self(this);
        TTransferJob *job = StartQuietJob(this, [unit, zeroOn, calOn](TTransferContext &cx) {
            TCancelShield shield;
            if (zeroOn)
                cx.Comms().WriteZeroSetting(unit, 0, 0);
            if (calOn) {
                TToolMcuCommsLine line(cx.Comms());
                TToolMCUCom mcu(line);
                mcu.SetUnitNo(unit);
                mcu.SetCal(false);
            }
            // Comes last, because switching off zero and CAL still needs the link to this unit.
            ReleaseToolLink(cx.Comms(), unit);
            return 0;
        }, [self](int) {
            if (!self)
                return;
            // Must be set before close, which calls this query again and would otherwise start
            // another release.
            self->released_ = true;
            self->releasing_ = false;
            self->close();
        });
        // The job's end handler closes the window. If no job could be started, nothing would call
        // close again, so the window closes right now.
        if (job)
            return false;
        releasing_ = false;
    }
    released_ = true;
    // Reached once per accepted close, so the settings are not written by the first, refused pass.
    ReadWriteSettings(1);
    return true;
}
