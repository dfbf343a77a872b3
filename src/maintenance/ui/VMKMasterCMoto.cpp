/*
 * Drives the motor of one chosen unit: positioning, JOG while a button is held, zero and origin
 * return, with limits for speed, load and current. model_ holds the values and builds the
 * commands, and ShowBars copies them to the controls. ComboBoxChange must read a unit before its
 * controls are enabled; after that Timer1 polls it and follows the end of a motion. Commands,
 * choices and polls pass through queue_. MayWrite admits writes in "All operations" mode, and
 * ending commands also afterwards. Closing, destroying or deactivating the window ends a held JOG.
 */
#include "VMKMasterCMoto.h"

#include "Clock.h"
#include "DisplayFormat.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorSeams.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitCommandQueue.h"
#include "UnitSettingRecords.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TCMoto> CMoto;

namespace {
const QString kSection = QStringLiteral("CMoto");
constexpr int kDefaultInterval = 300;
// For this long after Start a poll may not report the positioning as ended, which gives the unit
// time to begin moving.
constexpr int kStartHoldMs = 500;
// In the order of the bar indexes. Each name also yields those of its companions: SSpd gives
// SSpdLmax, SSpdLmin and SSpdC.
const char *const kBarNames[MOTOR_BARS] = {"SSpd", "RSpd", "RTrq", "RVol"};

// A sunken, right-aligned field for a value that the user cannot edit.
QLabel *Panel(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *p = MakeControl<QLabel>(parent, name, "TPanel");
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setGeometry(x, y, w, 22);
    return p;
}

QPushButton *Button(QWidget *parent, const char *name, const char *vcl, const char *caption, int x, int y, int w)
{
    auto *b = MakeControl<QPushButton>(parent, name, vcl, QString::fromLatin1(caption));
    b->setGeometry(x, y, w, 26);
    return b;
}
}

// Returns a reference to the pointer, so an assignment replaces the clock for all windows of this
// class.
IClock *&TCMoto::Clock()
{
    static IClock *clock = &SystemClock();
    return clock;
}

// Builds the controls and connects them, but chooses no unit: Unit() stays 0 and Queue sends
// nothing until the user picks one.
TCMoto::TCMoto(QWidget *owner) : TVmkForm(owner, QStringLiteral("CMoto"))
{
    setWindowTitle(QStringLiteral("Motor operation"));
    queue_ = new TUnitCommandQueue;
    // Without system data the load unit falls back to kN, and the formats stay as the model has
    // them.
    model_.LoadUnit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    if (SystemData) {
        model_.SpeedFormat = SystemData->SpeedFormat_;
        model_.LoadFormat = SystemData->LoadFormat_;
        model_.StrokeFormat = SystemData->StrokeFormat_;
    }

    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(8, 10, 60, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(70, 8, 60, 22);
    // The number is stored as item data beside its two-digit text, and Unit() reads the data.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    SNo_->setCurrentIndex(-1);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Tool type:"))->setGeometry(140, 10, 70, 20);
    Tty_ = Panel(this, "Tty", 212, 8, 150);
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Acceleration:"))->setGeometry(370, 10, 90, 20);
    Acc_ = MakeControl<QComboBox>(this, "Acc", "TComboBox");
    // The index itself is the acceleration given to the model: "No" is 0 and "3" is 3.
    Acc_->addItems({"No", "1", "2", "3", "4", "5"});
    Acc_->setGeometry(462, 8, 60, 22);

    // Positioning.
    auto *pos = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Positioning operation"));
    pos->setGeometry(8, 38, 250, 112);
    MakeControl<QLabel>(pos, "Label4", "TLabel", QStringLiteral("Monitor:"))->setGeometry(8, 22, 80, 20);
    Ran_ = Panel(pos, "Ran", 90, 20, 100);
    Label7_ = MakeControl<QLabel>(pos, "Label7", "TLabel", QStringLiteral("pls"));
    Label7_->setGeometry(196, 22, 40, 20);
    MakeControl<QLabel>(pos, "Label5", "TLabel", QStringLiteral("Instructions"))->setGeometry(8, 50, 80, 20);
    Can_ = MakeControl<QLineEdit>(pos, "Can", "TEdit", QStringLiteral("0"));
    Can_->setReadOnly(true);
    Can_->setAlignment(Qt::AlignRight);
    Can_->setGeometry(90, 48, 100, 22);
    Can_->installEventFilter(this);
    Gsz_ = MakeControl<QCheckBox>(pos, "Gsz", "TCheckBox", QStringLiteral("Relative"));
    Gsz_->setGeometry(8, 80, 90, 22);
    SpeedButton1_ = Button(pos, "SpeedButton1", "TSpeedButton", "Start", 150, 78, 90);
    // Start stays down while the positioning runs, and a second click lets it up and ends it.
    SpeedButton1_->setCheckable(true);

    // JOG.
    auto *jog = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("JOG operation"));
    jog->setGeometry(8, 156, 250, 60);
    SpeedButton3_ = Button(jog, "SpeedButton3", "TSpeedButton", "CW", 10, 24, 110);
    SpeedButton4_ = Button(jog, "SpeedButton4", "TSpeedButton", "CCW", 130, 24, 110);
    // JOG needs press and release as separate events, so these two buttons work through the event
    // filter and have no clicked handler.
    for (QPushButton *b : {SpeedButton3_, SpeedButton4_})
        b->installEventFilter(this);

    SpeedButton2_ = Button(this, "SpeedButton2", "TSpeedButton", "Stop", 8, 224, 120);
    BitBtn1_ = Button(this, "BitBtn1", "TBitBtn", "Servo OFF", 138, 224, 120);
    MakeControl<QLabel>(this, "Label6", "TLabel", QStringLiteral("ZERO:"))->setGeometry(8, 258, 50, 20);
    SpeedButton5_ = Button(this, "SpeedButton5", "TSpeedButton", "ON", 60, 254, 60);
    SpeedButton6_ = Button(this, "SpeedButton6", "TSpeedButton", "OFF", 124, 254, 60);
    for (QPushButton *b : {SpeedButton5_, SpeedButton6_})
        b->setCheckable(true);
    auto *zero = new QButtonGroup(this);
    zero->addButton(SpeedButton5_);
    zero->addButton(SpeedButton6_);
    SpeedButton5_->setChecked(true);
    SpeedButton7_ = Button(this, "SpeedButton7", "TSpeedButton", "Origin", 188, 254, 70);
    SpeedButton7_->setCheckable(true);

    // Bars: instruction speed, then the three restrictions.
    auto *instr = MakeControl<QGroupBox>(this, "GroupBox3", "TGroupBox", QStringLiteral("Instruction"));
    instr->setGeometry(266, 38, 96, 248);
    auto *restr = MakeControl<QGroupBox>(this, "GroupBox4", "TGroupBox", QStringLiteral("Restriction value"));
    restr->setGeometry(368, 38, 290, 248);
    Groups_[0] = pos;
    Groups_[1] = jog;
    Groups_[2] = instr;
    Groups_[3] = restr;
    const char *captions[MOTOR_BARS] = {"Speed(rpm)", "Speed(rpm)", "Load(kN)", "Current(A)"};
    const char *panels[MOTOR_BARS] = {"Panel4", "Panel6", "Panel8", "Panel10"};
    for (int b = 0; b < MOTOR_BARS; ++b) {
        QWidget *box = b == 0 ? instr : restr;
        // Bar 0 stands alone in its box; the three restrictions follow each other 94 pixels apart,
        // so bar 2 begins at x 100.
        const int x = b == 0 ? 6 : 6 + (b - 1) * 94;
        const QByteArray name = kBarNames[b];
        auto *caption = MakeControl<QLabel>(box, panels[b], "TPanel", QString::fromLatin1(captions[b]));
        caption->setGeometry(x, 18, 88, 18);
        caption->setAlignment(Qt::AlignCenter);
        BarMax_[b] = MakeControl<QLabel>(box, (name + "Lmax").constData(), "TLabel");
        BarMax_[b]->setGeometry(x + 30, 40, 56, 16);
        BarMin_[b] = MakeControl<QLabel>(box, (name + "Lmin").constData(), "TLabel");
        BarMin_[b]->setGeometry(x + 30, 150, 56, 16);
        Bars_[b] = MakeControl<QSlider>(box, name.constData(), "TTrackBar", Qt::Vertical);
        Bars_[b]->setGeometry(x + 4, 40, 24, 126);
        // The model's initial limits serve until ApplyAxis brings those of the chosen unit.
        Bars_[b]->setRange(0, model_.Bars[b].Max);
        Bars_[b]->setPageStep(150);
        BarEdits_[b] = MakeControl<QLineEdit>(box, (name + "C").constData(), "TEdit");
        BarEdits_[b]->setReadOnly(true);
        BarEdits_[b]->setAlignment(Qt::AlignRight);
        BarEdits_[b]->setGeometry(x, 172, 86, 22);
        BarEdits_[b]->installEventFilter(this);
        connect(Bars_[b], &QSlider::valueChanged, this, [this, b] { TrackBarChange(b); });
        if (b == 0)
            Panel4_ = caption;
        else if (b == 1)
            Panel6_ = caption;
        else if (b == 2)
            Panel8_ = caption;
    }
    SSpdM_ = Panel(instr, "SSpdM", 6, 200, 86);
    RTrqM_ = Panel(restr, "RTrqM", 100, 200, 86);
    RVolM_ = Panel(restr, "RVolM", 194, 200, 86);
    CheckBox1_ = MakeControl<QCheckBox>(restr, "CheckBox1", "TCheckBox", QStringLiteral("Effective"));
    CheckBox1_->setGeometry(100, 224, 86, 20);
    CheckBox2_ = MakeControl<QCheckBox>(restr, "CheckBox2", "TCheckBox", QStringLiteral("Effective"));
    CheckBox2_->setGeometry(194, 224, 86, 20);
    // clicked is emitted for the user's action and not for setChecked, so loading settings or
    // refreshing the bars sends no command.
    connect(CheckBox1_, &QCheckBox::clicked, this, [this] { CheckBoxClick(1); });
    connect(CheckBox2_, &QCheckBox::clicked, this, [this] { CheckBoxClick(2); });
    // Replaces the fixed "Load(kN)" caption with the unit in use.
    Panel8_->setText(QStringLiteral("Load(%1)").arg(model_.LoadUnit));

    Err_ = Panel(this, "Err", 8, 292, 650);
    Err_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BitBtn4_ = Button(this, "BitBtn4", "TBitBtn", "Position", 368, 320, 90);
    BitBtn3_ = Button(this, "BitBtn3", "TBitBtn", "Setting", 466, 320, 90);
    BitBtn2_ = Button(this, "BitBtn2", "TBitBtn", "Close", 564, 320, 90);
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    const char *statusTexts[7] = {"Status", "", "System Home", "", "User Home", "", ""};
    for (int i = 0; i < 7; ++i) {
        Status_[i] = new QLabel(QString::fromLatin1(statusTexts[i]), StatusBar_);
        // Odd places are framed values, even ones mostly their captions: 1 holds the alarm code, 3
        // the system home and 5 the user home.
        Status_[i]->setMinimumWidth(i % 2 ? 80 : 70);
        if (i % 2)
            Status_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar_->addWidget(Status_[i]);
    }
    StatusBar_->setGeometry(0, 354, 666, 22);
    setFixedSize(666, 376);

    // activated reports the user's choice alone, so setting the index in code does not hook a
    // unit.
    connect(SNo_, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboBoxChange(); });
    connect(SpeedButton1_, &QPushButton::clicked, this, [this] { SpeedButtonClick(1); });
    connect(SpeedButton2_, &QPushButton::clicked, this, [this] { SpeedButtonClick(2); });
    connect(SpeedButton5_, &QPushButton::clicked, this, [this] { SpeedButtonClick(5); });
    connect(SpeedButton6_, &QPushButton::clicked, this, [this] { SpeedButtonClick(6); });
    connect(SpeedButton7_, &QPushButton::clicked, this, [this] { SpeedButtonClick(7); });
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });
    connect(BitBtn3_, &QPushButton::clicked, this, [this] { BitBtnClick(3); });
    connect(BitBtn4_, &QPushButton::clicked, this, [this] { BitBtnClick(4); });
    connect(Acc_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_.Acceleration = i; });
    connect(Gsz_, &QCheckBox::clicked, this, [this](bool on) { model_.Relative = on; });

    // Everything that moves the motor or writes to the unit.
    for (QWidget *w : std::initializer_list<QWidget *> {SpeedButton1_, SpeedButton2_, SpeedButton3_, SpeedButton4_,
                                                        SpeedButton5_, SpeedButton6_, SpeedButton7_, BitBtn1_})
        MarkUnitChanging(w);
    // With no position dialog installed the button stays off for good; EnableOperation and
    // LockControls make the same test before they touch it.
    if (!MonitorSeams::StandardPositionDialog())
        BitBtn4_->setEnabled(false);
    else
        MarkUnitChanging(BitBtn4_);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // Single-shot: the callback of a poll arms the next one, so a slow unit does not pile up
    // polls.
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(kDefaultInterval);
    connect(Timer1_, &QTimer::timeout, this, &TCMoto::Timer1Timer);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CMoto = this;
    FormCreated();
}

TCMoto::~TCMoto()
{
    // Destroyed without its close query (or with a JOG still held): the motor is still stopped.
    if (jog_ && Unit() > 0)
        SendMotorCommand(MOTOR_OP_SERVO_OFF);
    jog_ = 0;
    // Released after the servo off above has been queued, since nothing can be sent through the
    // queue from here on.
    queue_->Release();
    if (CMoto == this)
        CMoto = nullptr;
}

// 0 means that no unit is chosen; callers test for it before they send.
int TCMoto::Unit() const
{
    return SNo_->currentIndex() >= 0 ? SNo_->currentData().toInt() : 0;
}

bool TCMoto::Idle() const
{
    return queue_->Idle();
}

QString TCMoto::StatusText(int panel) const
{
    return panel >= 0 && panel < 7 ? Status_[panel]->text() : QString();
}

// Direction 0 loads, any other value saves. The speed restriction is saved here but loaded in
// FormShow, where it goes through SetBar.
void TCMoto::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        // Held to at least 1 ms, so a zero or negative entry cannot give the timer an unusable
        // interval.
        Timer1_->setInterval(std::max(1, ini.ReadInteger(kSection, QStringLiteral("Timer1Interval"), kDefaultInterval)));
        model_.Target = ini.ReadString(kSection, QStringLiteral("TargetAngle"), QStringLiteral("0"));
        Can_->setText(model_.Target);
        model_.Axis = ini.ReadIntegerIn(kSection, QStringLiteral("Standard"), 0, 0, 1);
        CheckBox1_->setChecked(ini.ReadBool(kSection, QStringLiteral("TorqueCheck"), false));
        CheckBox2_->setChecked(ini.ReadBool(kSection, QStringLiteral("CurrentCheck"), false));
        // setChecked does not emit clicked, so the model has to be told separately.
        model_.TorqueEffective = CheckBox1_->isChecked();
        model_.CurrentEffective = CheckBox2_->isChecked();
        // Belongs to the main menu's section, so it is read here and not written back.
        model_.Debug = ini.ReadBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false);
    } else {
        ini.WriteInteger(kSection, QStringLiteral("Timer1Interval"), Timer1_->interval());
        ini.WriteInteger(kSection, QStringLiteral("SpindleNumber"), SNo_->currentIndex());
        ini.WriteString(kSection, QStringLiteral("TargetAngle"), Can_->text());
        ini.WriteInteger(kSection, QStringLiteral("RestrictionSpeed"), model_.Bars[MOTOR_BAR_RSPD].Value);
        ini.WriteBool(kSection, QStringLiteral("TorqueCheck"), CheckBox1_->isChecked());
        ini.WriteBool(kSection, QStringLiteral("CurrentCheck"), CheckBox2_->isChecked());
        ini.WriteInteger(kSection, QStringLiteral("Standard"), model_.Axis);
    }
}

void TCMoto::FormShow()
{
    ReadWriteSettings(0);
    // A page step on the two speed bars moves 15000, while the load and current bars keep the 150
    // set in the constructor.
    Bars_[MOTOR_BAR_SSPD]->setPageStep(15000);
    Bars_[MOTOR_BAR_RSPD]->setPageStep(15000);
    ClearStatus();
    // The instruction speed begins at 0, and Start refuses to run until a speed has been set.
    model_.SetBar(MOTOR_BAR_SSPD, 0);
    model_.SetBar(MOTOR_BAR_RSPD, TIniFile(FormsIni::Path()).ReadInteger(kSection, QStringLiteral("RestrictionSpeed"), 0));
    model_.SetBar(MOTOR_BAR_SSPD, 0);
    model_.SetBar(MOTOR_BAR_RTRQ, 0);
    model_.SetBar(MOTOR_BAR_RVOL, 0);
    model_.StopAllowed = false;
    model_.Positioning = false;
    ShowBars();
    if (Unit() > 0) {
        SpeedButton6_->setChecked(true);
        SpeedButtonClick(6);        // writes nothing below "All operations" (Queue)
    }
    Timer1_->start();
    // The controls stay locked until ComboBoxChange has read the tool data of a unit.
    EnableOperation(false, false);
}

// Ends what is still moving, releases the unit and saves the settings. It does not refuse the
// close.
bool TCMoto::FormCloseQuery()
{
    // Set first: callbacks that arrive later see it and neither touch the controls nor restart the
    // polling.
    closing_ = true;
    Timer1_->stop();
    // Must come before the ending commands are queued, so that they do not wait behind work that
    // no longer matters.
    queue_->DropOptional();
    const int unit = Unit();
    // A disabled unit box means that LockControls is in force, that is, a positioning or an origin
    // return is running. Together with a held JOG these are the cases that need a servo off.
    if (unit > 0 && (!SNo_->isEnabled() || jog_)) {
        jog_ = 0;
        SendMotorCommand(MOTOR_OP_SERVO_OFF);
    }
    // A unit this window never hooked (below "All operations") is not unhooked either (Queue).
    if (unit > 0)
        Queue([](TWinComms &c, int u) { return c.SetMotorOperationUnit(u, 0); }, true);
    ReadWriteSettings(1);
    return true;
}

void TCMoto::changeEvent(QEvent *e)
{
    // A JOG lasts only while the user holds it in this window: the window (or the main window
    // around it) losing the activation ends it.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        EndJogIfHeld();
    TVmkForm::changeEvent(e);
}

bool TCMoto::event(QEvent *e)
{
    // Deactivation can be reported here and in changeEvent. The first one clears jog_, so the
    // servo off is sent once.
    if (e->type() == QEvent::WindowDeactivate)
        EndJogIfHeld();
    return TVmkForm::event(e);
}

// Turns mouse events on the JOG buttons into start and end of the motion, and a click or Enter on
// a read-only edit into the keypad. JOG events are passed on, so the buttons still draw themselves
// pressed.
bool TCMoto::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SpeedButton3_ || watched == SpeedButton4_) {
        const int op = watched == SpeedButton3_ ? MOTOR_OP_JOG_CW : MOTOR_OP_JOG_CCW;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click instead of a press, so both
        // have to start the JOG.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->isEnabled())
                JogPress(op);
            break;
        case QEvent::MouseButtonRelease:
            // Wherever the pointer is now: the button holds the mouse until its release.
            if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
                JogRelease();
            break;
        // Ways in which a held button can lose the mouse without a release. The test against op
        // lets an event of the other button pass without ending the JOG.
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::EnabledChange:
        case QEvent::UngrabMouse:
            if (jog_ == op)
                JogRelease();
            break;
        default:
            break;
        }
        return false;
    }
    if (e->type() == QEvent::MouseButtonRelease || (e->type() == QEvent::KeyPress
                                                    && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return
                                                        || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter))) {
        if (watched == Can_) {
            EditClick(MOTOR_EDIT_CAN);
            return true;
        }
        for (int b = 0; b < MOTOR_BARS; ++b)
            if (watched == BarEdits_[b]) {
                // Edit tags are one above the bar index: bar 2 gives tag 3, which EditClick turns
                // back into BarEdits_[2].
                EditClick(b + 1);
                return true;
            }
    }
    return TVmkForm::eventFilter(watched, e);
}

// With jogForm set, the JOG group, Stop and Servo OFF are left as they are. Disabling the group
// would disable the held button, and its EnabledChange event would end the JOG that has just
// begun.
void TCMoto::EnableOperation(bool on, bool jogForm)
{
    QWidget *controls[] = {Acc_, Groups_[0], Groups_[2], Groups_[3], SpeedButton5_, SpeedButton6_, SpeedButton7_,
                           BitBtn3_};
    for (QWidget *w : controls)
        w->setEnabled(on);
    if (MonitorSeams::StandardPositionDialog())
        BitBtn4_->setEnabled(on);
    if (!jogForm)
        for (QWidget *w : {static_cast<QWidget *>(Groups_[1]), static_cast<QWidget *>(SpeedButton2_),
                           static_cast<QWidget *>(BitBtn1_)})
            w->setEnabled(on);
}

// Locks the form for a positioning or an origin return. Stop, Servo OFF and the running button
// stay usable. The unit box is locked too, which FormCloseQuery takes as the sign of a running
// motion.
void TCMoto::LockControls(bool lock, QWidget *running)
{
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Group boxes are skipped because a disabled group disables its children, and the Start
        // button inside would go with it.
        if (w == SpeedButton2_ || w == BitBtn1_ || w == running || qobject_cast<QGroupBox *>(w)
            || qobject_cast<QLabel *>(w) || qobject_cast<QStatusBar *>(w) || w->parentWidget() == StatusBar_)
            continue;
        if (w == BitBtn4_ && !MonitorSeams::StandardPositionDialog())
            continue;
        w->setEnabled(!lock);
    }
    // The loop above passes over the groups, so they are enabled here, in case EnableOperation had
    // turned them off.
    if (!lock)
        for (QGroupBox *g : Groups_)
            g->setEnabled(true);
}

void TCMoto::ClearStatus()
{
    Err_->clear();
    // Clears the value places; the captions at 0, 2 and 4 stay.
    for (int i : {1, 3, 5, 6})
        Status_[i]->clear();
}

void TCMoto::ShowBars()
{
    // setRange and setValue emit valueChanged. The flag makes TrackBarChange ignore it, or the
    // half-updated sliders would be written back to the model and call this method again.
    settingBars_ = true;
    for (int b = 0; b < MOTOR_BARS; ++b) {
        // The range goes first, because a slider cuts its value to the range in force: under an
        // old maximum of 3000 a new value of 5000 would end at 3000.
        Bars_[b]->setRange(model_.Bars[b].Min, model_.Bars[b].Max);
        Bars_[b]->setValue(model_.Bars[b].Value);
        BarEdits_[b]->setText(model_.BarText(b));
    }
    CheckBox1_->setChecked(model_.TorqueEffective);
    CheckBox2_->setChecked(model_.CurrentEffective);
    Can_->setText(model_.Target);
    settingBars_ = false;
}

// Works out captions and limits for the axis chosen in the model. Both speed bars share the same
// texts. The bars are refreshed last, since the new limits may have moved their values.
void TCMoto::ApplyAxis(const STMOTIONMONITOR &tool)
{
    const TMotorAxisTexts t = model_.ApplyAxisStandard(MotorLimitsOf(tool));
    Panel4_->setText(t.SpeedCaption);
    Panel6_->setText(t.SpeedCaption);
    Label7_->setText(t.PositionUnit);
    BarMax_[0]->setText(t.SpeedMax);
    BarMax_[1]->setText(t.SpeedMax);
    BarMin_[0]->setText(t.SpeedMin);
    BarMin_[1]->setText(t.SpeedMin);
    BarMax_[2]->setText(t.LoadMax);
    BarMin_[2]->setText(t.LoadMin);
    BarMax_[3]->setText(t.CurrentMax);
    BarMin_[3]->setText(t.CurrentMin);
    ShowBars();
}

// Outside "All operations" nothing new may be written. An ending command still passes once this
// window has written: if the mode changes during a JOG, its servo off goes out.
bool TCMoto::MayWrite(bool ending) const
{
    return IsAllOperationsMode() || (ending && wrote_);
}

// Queues one command for the unit chosen now; a later choice does not redirect it. mustReach marks
// commands that end something, and it also loosens the test in MayWrite. Pure reads pass write as
// false and skip that test.
void TCMoto::Queue(std::function<bool(TWinComms &, int)> command, bool mustReach, std::function<void(bool)> done,
                   bool write)
{
    const int unit = Unit();
    if (unit < 1)
        return;
    if (write) {
        if (!MayWrite(mustReach))
            return;
        // Set on queuing and not on success, so a write that reports failure can still be followed
        // by its ending command.
        wrote_ = true;
    }
    // Shared by job and callback. It starts as false, so done hears of a failure too when the
    // command did not get to run.
    auto ok = std::make_shared<bool>(false);
    queue_->Push(
        [command, unit, ok](TTransferContext &cx) {
            *ok = command(cx.Comms(), unit);
            return *ok ? 0 : 1;
        },
        this, [ok, done](int) {
            if (done)
                done(*ok);
        },
        mustReach);
}

// Builds the command from the model's present values and queues it. True means that it was built
// and handed on, not that the unit has taken it; a later failure shows as a warning.
bool TCMoto::SendMotorCommand(int operation)
{
    if (!MayWrite(operation == MOTOR_OP_STOP || operation == MOTOR_OP_SERVO_OFF))
        return false;
    STMOTOROPERATION c {};
    QString why;
    // The model may refuse its values; the reason is shown and nothing is queued.
    if (!model_.BuildCommand(operation, &c, &why)) {
        if (Msge)
            Msge->WarningDetail(UnitSettingUi::kValueRefusedMessage, why);
        return false;
    }
    // What ends a motion must reach the unit, also after this window has gone.
    const bool mustReach = operation == MOTOR_OP_STOP || operation == MOTOR_OP_SERVO_OFF;
    QPointer<TCMoto> self(this);
    // The command is copied into the job, so bars moved afterwards do not alter what was queued.
    Queue([c](TWinComms &comms, int unit) { return comms.WriteMotorOperation(unit, c); }, mustReach,
          [self](bool ok) {
              if (self && !ok && !self->closing_ && Msge)
                  Msge->Warning(6);
          });
    return true;
}

// Moves the window to another unit: one job releases the old unit, hooks the new one and reads its
// data, then the callback fills model and controls. The reads succeed or fail separately, and the
// callback uses those that worked.
void TCMoto::ComboBoxChange()
{
    const int unit = Unit();
    if (unit < 1)
        return;
    struct TChoice {
        // The starting values stand for failure, so a step that was not reached counts as failed;
        // toolResult 2 leads to warning 6.
        int busy = 0;
        bool limitsOk = false;
        STMOTIONMONITOR limits {};
        int toolResult = 2;
        STTOOLDATA tool {};
        bool positionOk = false;
        STSTANDARDPOSITION position {};
        bool selectionOk = false;
        STSTANDARDPOSITION selection {};
    };
    auto r = std::make_shared<TChoice>();
    const int old = hooked_;
    // Numbers the choices, so that the callback of an older one recognises itself: after two quick
    // choices the first finds choice_ one higher than its own and returns.
    const int choice = ++choice_;
    // Below "All operations" the choice only reads: the unit is neither hooked for motor
    // operation nor has its standard-position selection changed (as in the A/D monitor).
    const bool write = IsAllOperationsMode();
    // This job goes to the queue directly, past Queue(), so the mark has to be set here.
    wrote_ = wrote_ || write;
    queue_->Push(
        [r, unit, old, write](TTransferContext &cx) {
            TWinComms &c = cx.Comms();
            // Asked before anything else, so a busy unit is neither written to nor read further,
            // and the old one stays hooked.
            r->busy = c.IsUnitBusy(unit);
            if (r->busy == 1)
                return 0;
            if (write) {
                // The old unit is released before the new one is hooked. Choosing the same unit
                // again switches it off and on.
                if (old > 0)
                    c.SetMotorOperationUnit(old, 0);
                c.SetMotorOperationUnit(unit, 1);
            }
            r->limitsOk = c.ReadMotionMonitor(unit, &r->limits, true);
            r->toolResult = c.TransferToolParameters(unit, 1, 0, &r->tool);
            r->positionOk = c.TransferStandardPosition(unit, &r->position, 0);
            // Read into a second record, so that the write changes Selection alone and returns the
            // other fields as they came. The first record stays as read for the display.
            if (r->positionOk && c.TransferStandardPosition(unit, &r->selection, 0)) {
                if (write) {
                    r->selection.Selection = 1;
                    r->selectionOk = c.TransferStandardPosition(unit, &r->selection, 1);
                } else {
                    r->selectionOk = true;
                }
            }
            return 0;
        },
        this,
        [this, r, unit, choice](int) {
            if (choice != choice_ || closing_)
                return;
            if (r->busy == 1) {
                Timer1_->stop();
                if (Msge)
                    Msge->Warning(146);
                // Set before the close is even scheduled, so no poll starts in between. The zero
                // timer lets this callback return before the window closes.
                closing_ = true;
                QTimer::singleShot(0, this, &QWidget::close);
                return;
            }
            hooked_ = unit;
            if (r->limitsOk)
                ApplyAxis(r->limits);
            if (r->toolResult == 0) {
                model_.Tool = r->tool;
                // The name is a fixed-size field that may lack a terminating zero, so the length
                // is limited to the array.
                Tty_->setText(QString::fromLatin1(r->tool.Tool_type_name,
                                                  int(qstrnlen(r->tool.Tool_type_name, TOOL_NAME_SIZE))).trimmed());
                // setCurrentIndex does not emit activated, so the model gets the same value by
                // hand.
                Acc_->setCurrentIndex(5);
                model_.Acceleration = 5;
                EnableOperation(true, false);
                for (int b : {MOTOR_BAR_RTRQ, MOTOR_BAR_RVOL}) {
                    // The bar ends at its minimum. The detour over Min + 1 makes the second call a
                    // change even if the bar stood there already.
                    model_.SetBar(b, model_.Bars[b].Min + 1);
                    model_.SetBar(b, model_.Bars[b].Min);
                }
                model_.TickRestriction(MOTOR_BAR_RTRQ, true);
                ShowBars();
            } else {
                // Without tool data the operation stays locked. Result 1 has its own message, and
                // other failures share the general one.
                EnableOperation(false, false);
                if (Msge)
                    Msge->Warning(r->toolResult == 1 ? 7 : 6);
            }
            // Shown whether or not the tool data could be read.
            if (r->positionOk) {
                Status_[3]->setText(FormatDisplayValue(model_.StrokeFormat, r->position.SystemHome) + QStringLiteral("mm"));
                Status_[5]->setText(FormatDisplayValue(model_.StrokeFormat, r->position.StandardValue) + QStringLiteral("mm"));
            }
            if (r->selectionOk) {
                selection_ = r->selection.Selection;
                // The system home is the standard only where it is selected (always after the
                // write; a unit only read may have chosen its own standard value or none).
                model_.StandardValue = selection_ == 1   ? r->selection.SystemHome
                                       : selection_ == 2 ? r->selection.StandardValue
                                                         : 0.0f;
            }
        },
        false);
}

// Takes over a slider moved by the user. ShowBars follows because the model may have adjusted this
// value or another one.
void TCMoto::TrackBarChange(int tag)
{
    if (settingBars_ || tag < 0 || tag >= MOTOR_BARS)
        return;
    const bool resend = model_.SetBar(tag, Bars_[tag]->value());
    ShowBars();
    // A running JOG gets its own operation again with the new values, so the change works while
    // the button is held.
    if (resend && jog_)
        SendMotorCommand(jog_);
}

// Lets the keypad change the target or a bar. A cancelled or unreadable answer leaves the model as
// it was; otherwise a running JOG is sent again, as for the sliders.
void TCMoto::EditClick(int tag)
{
    if (tag < 0 || tag > MOTOR_EDIT_RVOLC || !MonitorSeams::KeypadDialog())
        return;
    QLineEdit *edit = tag == MOTOR_EDIT_CAN ? Can_ : BarEdits_[tag - 1];
    if (!edit->isEnabled())
        return;
    const STKEYRANGE range = model_.KeyRange(tag, tag == MOTOR_EDIT_CAN ? QStringLiteral("Instructions") : QString());
    const QString answer = MonitorSeams::KeypadDialog()(this, range, edit->text());
    if (answer.isEmpty())
        return;
    bool ok = false;
    const double value = ReadNumberText(answer, &ok);
    if (!ok)
        return;
    const bool resend = model_.KeypadAnswer(tag, value);
    ShowBars();
    if (resend && jog_)
        SendMotorCommand(jog_);
}

// Passes the tick to the model and shows the result. A held JOG is sent again without asking
// whether anything changed.
void TCMoto::CheckBoxClick(int tag)
{
    model_.TickRestriction(tag == 1 ? MOTOR_BAR_RTRQ : MOTOR_BAR_RVOL,
                           (tag == 1 ? CheckBox1_ : CheckBox2_)->isChecked());
    ShowBars();
    if (jog_)
        SendMotorCommand(jog_);
}

void TCMoto::JogPress(int operation)
{
    // A JOG already running keeps its direction; a second press is ignored until the release.
    if (Unit() < 1 || jog_)
        return;
    EnableOperation(false, true);
    // Set even if the command is then refused, so that the release still comes through JogRelease
    // and unlocks the controls.
    jog_ = operation;
    SendMotorCommand(operation);
}

void TCMoto::JogRelease()
{
    if (!jog_)
        return;
    // Cleared first: the calls below can raise focus or enable events that lead back here, and
    // these must not send a second servo off.
    jog_ = 0;
    SendMotorCommand(MOTOR_OP_SERVO_OFF);
    // While closing, the controls are left alone.
    if (!closing_)
        EnableOperation(true, true);
}

void TCMoto::EndJogIfHeld()
{
    if (jog_)
        JogRelease();
}

void TCMoto::SetStart(bool down)
{
    const QSignalBlocker block(SpeedButton1_);
    SpeedButton1_->setChecked(down);
}

// Gives the origin button the state found by a poll and then runs the click handler, which reads
// that state. An origin return seen at the unit therefore locks the form just as a click would.
void TCMoto::SetOrigin(bool down, bool fromPoll)
{
    {
        const QSignalBlocker block(SpeedButton7_);
        SpeedButton7_->setChecked(down);
    }
    Q_UNUSED(fromPoll);
    SpeedButtonClick(7);
}

// clicked comes after the button has toggled, so isChecked() is already the new state: down
// starts, up ends.
void TCMoto::SpeedButtonClick(int tag)
{
    if (Unit() < 1)
        return;
    QPointer<TCMoto> self(this);
    switch (tag) {
    case 1:
        if (SpeedButton1_->isChecked()) {
            if (model_.Bars[MOTOR_BAR_SSPD].Value == 0) {
                SetStart(false);
                if (Msge)
                    Msge->Warning(40);
                return;
            }
            model_.Positioning = true;
            LockControls(true, SpeedButton1_);
            // If the command is refused, all that was set before it is undone: the mark in the
            // model, the button and the lock.
            if (!SendMotorCommand(MOTOR_OP_POSITION)) {
                model_.Positioning = false;
                SetStart(false);
                LockControls(false, nullptr);
                return;
            }
            startHoldUntil_ = Clock()->NowMs() + kStartHoldMs;
        } else {
            model_.Positioning = false;
            // Letting Start up ends the motion with a servo off, not with the stop command.
            SendMotorCommand(MOTOR_OP_SERVO_OFF);
            LockControls(false, nullptr);
        }
        return;
    case 2:
        // Timer1Timer withdraws this permission when the unit's monitor cannot be read. Servo OFF
        // does not depend on it.
        if (model_.StopAllowed)
            SendMotorCommand(MOTOR_OP_STOP);
        return;
    case 5:
        // Zero is not sent again while it is on, whereas OFF below is queued on each click. In
        // both, the setting is written only if the command before it succeeded.
        if (!zeroOn_)
            Queue([](TWinComms &c, int u) { return c.SendZeroCommand(u, 1) && c.WriteZeroSetting(u, 1, 1); }, false);
        zeroOn_ = SpeedButton5_->isChecked();
        return;
    case 6:
        Queue([](TWinComms &c, int u) { return c.SendZeroCommand(u, 3) && c.WriteZeroSetting(u, 0, 1); }, false);
        zeroOn_ = SpeedButton5_->isChecked();
        return;
    case 7:
        if (SpeedButton7_->isChecked()) {
            LockControls(true, SpeedButton7_);
            // Starting may be dropped on close, but switching off below is marked as one that must
            // reach the unit, since it ends a motion.
            Queue([](TWinComms &c, int u) { return c.SwitchOriginReturn(u, true); }, false, [self](bool ok) {
                if (!self || ok || self->closing_)
                    return;
                if (Msge)
                    Msge->Warning(6);
                const QSignalBlocker block(self->SpeedButton7_);
                // The button is put back without its handler, so no switch-off follows for a start
                // that failed.
                self->SpeedButton7_->setChecked(false);
                self->LockControls(false, nullptr);
            });
        } else {
            Queue([](TWinComms &c, int u) { return c.SwitchOriginReturn(u, false); }, true);
            LockControls(false, nullptr);
        }
        return;
    default:
        return;
    }
}

void TCMoto::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        // LockControls leaves Servo OFF enabled, so this also has to end a running positioning in
        // the window: mark, lock and Start button are reset before the command goes out.
        model_.Positioning = false;
        LockControls(false, nullptr);
        SetStart(false);
        if (Unit() > 0)
            SendMotorCommand(MOTOR_OP_SERVO_OFF);
        return;
    case 2:
        close();
        return;
    case 3: {
        // The dialog writes into this local on OK, so Cancel leaves the model's axis alone. It
        // must live until exec() returns.
        int standard = model_.Axis;
        TCMotoS *d = TCMotoS::CreateWithStandard(this, &standard);
        if (d->exec() != QDialog::Accepted || Unit() < 1)
            return;
        model_.Axis = standard;
        auto tool = std::make_shared<STMOTIONMONITOR>();
        QPointer<TCMoto> self(this);
        // The limits are read afresh because ApplyAxis computes the ranges for the new axis from
        // them. Being a read, it is allowed in any mode.
        Queue([tool](TWinComms &c, int u) { return c.ReadMotionMonitor(u, tool.get(), true); }, false,
              [self, tool](bool ok) {
                  if (self && ok)
                      self->ApplyAxis(*tool);
              },
              false);
        return;
    }
    case 4:
        if (MonitorSeams::StandardPositionDialog() && Unit() > 0) {
            float value = model_.StandardValue;
            // The dialog may change both the value and the selection. The user home is redrawn
            // only when the selection is 2, the user's own value.
            MonitorSeams::StandardPositionDialog()(this, Unit(), &value, &selection_);
            model_.StandardValue = value;
            if (selection_ == 2)
                Status_[5]->setText(FormatDisplayValue(model_.StrokeFormat, value) + QStringLiteral("mm"));
        }
        return;
    default:
        return;
    }
}

// Polls the unit once and shows the result. Each path that keeps the polling alive restarts the
// single-shot timer itself.
void TCMoto::Timer1Timer()
{
    if (closing_)
        return;
    const int unit = Unit();
    // No poll goes out without a unit or while the unit list is open; the timer simply tries
    // again.
    if (unit < 1 || SNo_->view()->isVisible()) {
        model_.StopAllowed = false;
        Timer1_->start();
        return;
    }
    // A poll is still out, and its callback will restart the timer.
    if (polling_)
        return;
    polling_ = true;
    struct TPoll {
        bool ok = false;
        STADMONITOR m {};
        int state = UNIT_CODE_NO_ANSWER;
    };
    auto r = std::make_shared<TPoll>();
    queue_->PushPoll(
        [r, unit](TTransferContext &cx) {
            r->ok = cx.Comms().ReadAdMonitor(unit, &r->m);
            if (r->ok) {
                // The state is asked only after the monitor has answered, and just its low 16 bits
                // are compared.
                r->state = cx.Comms().ReadUnitState(unit, nullptr) & 0xFFFF;
            }
            return 0;
        },
        this,
        [this, r, unit](int code) {
            // Cleared before any return, so an abandoned result does not block later polls.
            polling_ = false;
            if (closing_)
                return;
            // Restarted before the result is judged, so a failed or cancelled poll does not end
            // the polling.
            Timer1_->start();
            // Cut short by a command: the display keeps what the last whole poll showed.
            if (unit != Unit() || code == TWorkerJob::CancelledCode)
                return;
            if (!r->ok) {
                model_.StopAllowed = false;
                ClearStatus();
                return;
            }
            const bool originDown = SpeedButton7_->isChecked();
            // Keeps the button in step with the unit: an origin return begun elsewhere presses it,
            // and one that has finished lets it up and unlocks the form.
            if (r->state == UNIT_CODE_ORIGIN && !originDown)
                SetOrigin(true, true);
            else if (originDown && r->state != UNIT_CODE_ORIGIN)
                SetOrigin(false, true);
            // With Start accepted at 1000 ms, polls before 1500 ms tell the model that no
            // positioning is being watched, so they cannot end it.
            const bool holdOver = Clock()->NowMs() >= startHoldUntil_;
            // The last argument tells the model whether an alarm text is already on display, so
            // that it can decide between fetching, keeping and clearing.
            const TMotorPollView v = model_.Poll(r->m, SpeedButton1_->isChecked() && holdOver, !Err_->text().isEmpty());
            Ran_->setText(v.Position);
            SSpdM_->setText(v.Speed);
            RTrqM_->setText(v.Load);
            RVolM_->setText(v.Current);
            Status_[1]->setText(v.AlarmCode);
            if (v.ClearAlarmText)
                Err_->clear();
            else if (v.FetchAlarmText)
                Err_->setText(TSystemData::ErrorText(QStringLiteral("Driver"), v.Alarm));
            // The unit has finished by itself, so only the window is reset and no command is sent.
            if (v.PositioningEnded) {
                SetStart(false);
                LockControls(false, nullptr);
            }
        });
}

// ---------------------------------------------------------------- Setting

TCMotoS *TCMotoS::CreateWithStandard(QWidget *owner, int *standard)
{
    // The dialog deletes itself on close; the int behind the pointer belongs to the caller and
    // must outlive it.
    auto *d = new TCMotoS(owner, standard);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

TCMotoS::TCMotoS(QWidget *owner, int *standard) : TVmkDialog(owner, QStringLiteral("CMotoS")), standard_(standard)
{
    setWindowTitle(QStringLiteral("Setting"));
    auto *group = MakeControl<QGroupBox>(this, "RadioGroup1", "TRadioGroup", QStringLiteral("Standard setting"));
    auto *box = new QVBoxLayout(group);
    const char *items[2] = {"Motor axis standard", "Tool axis standard"};
    for (int i = 0; i < 2; ++i) {
        Items_[i] = new QRadioButton(QString::fromLatin1(items[i]), group);
        box->addWidget(Items_[i]);
    }
    // Clamped because it serves as an index into the two buttons.
    Items_[std::clamp(*standard, 0, 1)]->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // OK goes through OkClick, which writes the choice to the caller's value; Cancel rejects
    // without touching it.
    connect(buttons, &QDialogButtonBox::accepted, this, &TCMotoS::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FormCreated();
}

void TCMotoS::OkClick()
{
    *standard_ = Items_[1]->isChecked() ? 1 : 0;
    accept();
}
