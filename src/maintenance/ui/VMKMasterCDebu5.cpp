/*
 * Polls three origin sensor values of the chosen unit about once a second and writes an LED word
 * built from four radio groups. The polling is a chain: the single-shot timer starts a read, and
 * the read's completion arms the timer again, so reads do not overlap. LED writes go through
 * leds_, which gets unit and word on a click and a final 0 when the window goes. closing_ and
 * ledsOff_ stop late completions and clicks from starting either activity again.
 */
#include "VMKMasterCDebu5.h"

#include "DebugTests.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "OperationAuthorityUi.h"
#include "SensorMonitors.h"
#include "SystemData.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

QPointer<TCDebu5> CDebu5;

namespace {
const QString kSection = QStringLiteral("CDebu5");
// Carried by value from the transfer lambda to the completion, so neither side touches the other's
// data. ok stays false until the transfer reports its result.
struct TAngleRead {
    bool ok = false;
    int32_t values[3] = {};
};
// TransferOriginSensor serves both directions: the last argument 2 sends the word placed in
// values[0], while TimerTimer passes 0 to have the array filled.
void WriteLed(TWinComms &comms, int unit, int32_t word)
{
    int32_t values[3] = {word, 0, 0};
    comms.TransferOriginSensor(unit, values, 2);
}
} // namespace

TCDebu5::TCDebu5(QWidget *owner) : TVmkForm(owner, kSection), leds_(&WriteLed)
{
    setWindowTitle(QStringLiteral("Angle/LED"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    auto *angle = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Angle monitor"));
    angle->setGeometry(8, 38, 330, 124);
    Monitor_ = MakeControl<QPushButton>(angle, "SpeedButton1", "TSpeedButton", QStringLiteral("Monitor"));
    Monitor_->setCheckable(true);
    Monitor_->setGeometry(10, 20, 80, 24);
    const char *labels[3] = {"Distance of origin sensor:", "Present position:", "Origin sensor:"};
    const char *names[3] = {"Val1", "Val2", "Val3"};
    QLabel **panels[3] = {&Val1_, &Val2_, &Val3_};
    for (int i = 0; i < 3; ++i) {
        MakeControl<QLabel>(angle, QByteArray("Label").append(QByteArray::number(i + 2)).constData(), "TLabel",
                            QString::fromLatin1(labels[i]))
            ->setGeometry(10, 50 + i * 24, 170, 20);
        *panels[i] = MakeControl<QLabel>(angle, names[i], "TPanel");
        (*panels[i])->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        (*panels[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*panels[i])->setGeometry(190, 48 + i * 24, 90, 22);
    }
    auto *ledGroup = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("LED test"));
    ledGroup->setGeometry(8, 168, 330, 150);
    const QStringList two1 = {QStringLiteral("None"), QStringLiteral("Green")};
    const QStringList two2 = {QStringLiteral("None"), QStringLiteral("Orange")};
    const QStringList four = {QStringLiteral("None"), QStringLiteral("Green"), QStringLiteral("Red"), QStringLiteral("Orange")};
    const QStringList *choices[4] = {&two1, &two2, &four, &four};
    for (int g = 0; g < 4; ++g) {
        auto *box = MakeControl<QGroupBox>(ledGroup, QByteArray("RadioGroup").append(QByteArray::number(g + 1)).constData(),
                                           "TRadioGroup", QStringLiteral("LED %1").arg(g + 1));
        box->setGeometry(8 + g * 80, 20, 76, 122);
        Led_[g] = new QButtonGroup(this);
        for (int i = 0; i < choices[g]->size(); ++i) {
            auto *r = new QRadioButton(choices[g]->at(i), box);
            r->setGeometry(6, 18 + i * 24, 68, 22);
            // The button id is the index of the choice, so checkedId() can go straight into
            // LedWord: "Red" on LED 3 has id 2.
            Led_[g]->addButton(r, i);
        }
        MarkUnitChanging(box);   // a choice writes the LED word
        // idClicked comes from clicks and not from setChecked, so preselecting "None" writes
        // nothing to the unit.
        Led_[g]->button(0)->setChecked(true);
        connect(Led_[g], &QButtonGroup::idClicked, this, [this] { LedClick(); });
    }
    Close_ = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("Close"));
    Close_->setGeometry(248, 326, 90, 26);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    connect(Monitor_, &QPushButton::toggled, this, &TCDebu5::MonitorClick);
    Timer_ = new QTimer(this);
    Timer_->setSingleShot(true);
    Timer_->setInterval(1000);
    connect(Timer_, &QTimer::timeout, this, &TCDebu5::TimerTimer);
    setFixedSize(346, 360);
    ManualUnitForms::FixedFrame(this);
    CDebu5 = this;
    FormCreated();
}

TCDebu5::~TCDebu5()
{
    // All close destroys the window without its close: the LEDs go off all the same. The
    // write takes its turn after every pattern still on its way, so none can land after it.
    LedsOff();
    if (CDebu5 == this)
        CDebu5 = nullptr;
}

// Reached from both FormCloseQuery and the destructor. The flag lets the first call send the zeros
// and turns the second into a no-op; it also shuts LedClick, so no new pattern can follow the
// zeros.
void TCDebu5::LedsOff()
{
    if (ledsOff_)
        return;
    ledsOff_ = true;
    leds_.SetAll(0);
}

void TCDebu5::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
}

bool TCDebu5::FormCloseQuery()
{
    closing_ = true;
    Timer_->stop();
    LedsOff();
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

// checkedId() is -1 for a group without a checked button, which counts as choice 0. None, Orange,
// Red, None gives the arguments 0, 1, 2, 0.
uint16_t TCDebu5::LedWord() const
{
    int c[4];
    for (int g = 0; g < 4; ++g)
        c[g] = Led_[g]->checkedId() < 0 ? 0 : Led_[g]->checkedId();
    return DebugTests::LedWord(c[0], c[1], c[2], c[3]);
}

void TCDebu5::LedClick()
{
    if (ledsOff_)
        return;
    leds_.Set(TSystemData::SelectedUnit(Sp_), LedWord());
}

// The first reading comes one timer interval after the press. Releasing stops the timer but not a
// read under way; that read still shows its values, then finds the button up and does not arm the
// timer.
void TCDebu5::MonitorClick(bool down)
{
    if (down)
        Timer_->start();
    else
        Timer_->stop();
}

void TCDebu5::TimerTimer()
{
    Timer_->stop();
    // With a read still running, leaving here without arming the timer is enough, because its
    // completion carries the chain on.
    if (poll_ || closing_ || !Monitor_->isChecked())
        return;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The completion can run after the window has been destroyed; the guarded pointer is then null
    // and nothing is touched.
    QPointer<TCDebu5> self(this);
    poll_ = StartMonitorRead<TAngleRead>(
        this,
        [unit](TWinComms &c) {
            TAngleRead r;
            r.ok = c.TransferOriginSensor(unit, r.values, 0);
            return r;
        },
        [self](const TAngleRead &r, bool cancelled) {
            if (!self)
                return;
            // Cleared before the early return, since a poll_ left set would block the next tick.
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            const SensorMonitors::TOriginTexts t = SensorMonitors::FormatOrigin(r.ok, r.values);
            self->Val1_->setText(t.distance);
            self->Val2_->setText(t.position);
            self->Val3_->setText(t.sensor);
            if (self->Monitor_->isChecked())
                self->Timer_->start();
        });
    // No job was started, so no completion will arm the timer; try again after another interval.
    if (!poll_)
        Timer_->start();
}
