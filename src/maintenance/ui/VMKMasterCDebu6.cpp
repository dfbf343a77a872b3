/*
 * Draws a stroke bar and shows speed, stroke and load for the chosen unit, on a scale derived from
 * its tool record. UnitChange blanks the display and reads the record and the home value; a usable
 * record lays out the scale and starts the timer. TimerTimer then reads the motor values, and its
 * completion arms the timer for the next read. blank_, closing_ and toolUnit_ decide whether a
 * finished read may still touch the window. TStrokeView paints from the form's scale_ and
 * barHeight_, so a change to either must be followed by Image1_->update().
 */
#include "VMKMasterCDebu6.h"

#include "DisplayFormat.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "MonitorPoll.h"
#include "SystemData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstring>

QPointer<TCDebu6> CDebu6;

namespace {
const QString kSection = QStringLiteral("CDebu6");
constexpr int kDefaultInterval = 400;

// code starts at 2, so a result that was not filled in counts as no answer and leaves the display
// blank.
struct TToolRead {
    int code = 2;          // 0 read, 1 no tool data, 2 no answer
    STTOOLDATA tool {};
    bool homeOk = false;
    float home = 0;
};
// As TimerTimer uses the array, values[1] goes into the speed, values[2] holds the bits of an
// integer count and values[4] is the load.
struct TMotorRead {
    bool ok = false;
    float values[5] = {};
};
} // namespace

// The press, the scale and the stroke bar, drawn from the window's state.
class TStrokeView : public QWidget {
public:
    explicit TStrokeView(TCDebu6 *form) : QWidget(form), form_(form) { setObjectName(QStringLiteral("Image1")); }

protected:
    // Later shapes cover earlier ones, so the bar is drawn last, over the scale lines. Frame (20
    // to 100), ram (52 to 68) and bar (50 to 70) share the centre x = 60.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        // Frame and ram of the press above the scale.
        p.setPen(Qt::darkGray);
        p.setBrush(QColor(0xB0, 0xB8, 0xC0));
        p.drawRect(20, 4, 80, TCDebu6::kImageTop - 10);
        p.drawRect(52, TCDebu6::kImageTop - 6, 16, 6);
        const int barLeft = 50, barWidth = 20;
        if (!form_->blank_) {
            // Scale: the stroke offset band above, the stroke range below it.
            const auto &s = form_->scale_;
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::gray);
            // With kImageTop 40 and kBevel4Height 260 the outline runs from y = 40 to y = 300,
            // which is kBevel2Top. The three constants have to be changed together.
            p.drawRect(barLeft - 4, TCDebu6::kImageTop, barWidth + 8, TCDebu6::kBevel4Height);
            p.setPen(Qt::black);
            p.drawLine(barLeft - 10, s.bevel1Top, barLeft + barWidth + 10, s.bevel1Top);
            p.setPen(Qt::red);
            p.drawLine(barLeft - 10, s.homeTop, barLeft + barWidth + 10, s.homeTop);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x70, 0xD0));
        // A height of zero or less draws nothing. The limit is 260 + 20 = 280, so a bar height of
        // 500 ends at y = 320, still inside the 330 pixel high picture.
        if (form_->barHeight_ > 0)
            p.drawRect(barLeft, TCDebu6::kImageTop, barWidth, std::min(form_->barHeight_, TCDebu6::kBevel4Height + 20));
    }

private:
    TCDebu6 *form_;
};

TCDebu6::TCDebu6(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("Stroke monitor"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    Image1_ = new TStrokeView(this);
    Image1_->setGeometry(8, 40, 130, 330);
    auto panel = [this](const char *name, int x, int y, int w) {
        auto *p = MakeControl<QLabel>(this, name, "TPanel");
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p->setGeometry(x, y, w, 22);
        return p;
    };
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Max stroke"))->setGeometry(330, 40, 100, 20);
    MStr_ = panel("MStr", 330, 60, 120);
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Offset"))->setGeometry(330, 90, 100, 20);
    Off_ = MakeControl<QLabel>(this, "Off", "TLabel");
    Off_->setGeometry(330, 110, 120, 20);
    SHom2_ = MakeControl<QLabel>(this, "SHom2", "TLabel");
    SHom2_->setGeometry(142, 140, 180, 20);
    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Monitor value"));
    group->setGeometry(330, 150, 240, 110);
    const char *labels[3] = {"Speed:", "Stroke:", "Load:"};
    QLabel **values[3] = {&Spd_, &Str_, &Loa_};
    const char *names[3] = {"Spd", "Str", "Loa"};
    for (int i = 0; i < 3; ++i) {
        MakeControl<QLabel>(group, QByteArray("Label").append(QByteArray::number(i + 4)).constData(), "TLabel",
                            QString::fromLatin1(labels[i]))
            ->setGeometry(8, 20 + i * 28, 60, 20);
        *values[i] = MakeControl<QLabel>(group, names[i], "TPanel");
        (*values[i])->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        (*values[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*values[i])->setGeometry(70, 18 + i * 28, 100, 22);
    }
    MakeControl<QLabel>(group, "Label7", "TLabel", QStringLiteral("mm/s"))->setGeometry(176, 20, 50, 20);
    MakeControl<QLabel>(group, "Label9", "TLabel", QStringLiteral("mm"))->setGeometry(176, 48, 50, 20);
    Label8_ = MakeControl<QLabel>(group, "Label8", "TLabel", SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"));
    Label8_->setGeometry(176, 76, 50, 20);
    Close_ = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("Close"));
    Close_->setGeometry(480, 344, 90, 26);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    // activated is emitted for a choice by the user and not for setCurrentIndex, which is why
    // FormShow has to call UnitChange itself.
    connect(Sp_, QOverload<int>::of(&QComboBox::activated), this, [this] { UnitChange(); });
    Timer_ = new QTimer(this);
    Timer_->setSingleShot(true);
    Timer_->setInterval(kDefaultInterval);
    connect(Timer_, &QTimer::timeout, this, &TCDebu6::TimerTimer);
    setFixedSize(580, 380);
    ManualUnitForms::FixedFrame(this);
    CDebu6 = this;
    FormCreated();
}

// The global is cleared only while it still points here, so a window created later keeps its
// entry.
TCDebu6::~TCDebu6()
{
    if (CDebu6 == this)
        CDebu6 = nullptr;
}

// blank_ is lifted only by a usable tool record, so a unit without one is not polled.
bool TCDebu6::Polling() const { return !blank_ && !closing_; }

// An empty format, which is what callers pass when SystemData is null, falls back to two decimals.
QString TCDebu6::Format(const QString &format, double value) const
{
    return FormatDisplayValue(format.isEmpty() ? QStringLiteral("%1.2f") : format, value);
}

// The offset must be read before UnitChange, whose completion lays out the scale with it. A stored
// interval of 0 or less becomes 1 ms, because a zero-interval timer would fire on every pass of
// the event loop.
void TCDebu6::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    Timer_->setInterval(std::max(1, ini.ReadInteger(kSection, QStringLiteral("TimerInterval"), kDefaultInterval)));
    strokeOffset_ = ini.ReadFloat(kSection, QStringLiteral("StrokeOffset"), 10.0);
    BlankDisplay();
    Off_->setText(Format(SystemData ? SystemData->StrokeFormat_ : QString(), strokeOffset_) + QStringLiteral(" mm"));
    UnitChange();
}

// Setting closing_ first makes Polling() false, so a read that finishes during the close does not
// arm the timer again. No control edits the interval or the offset; the values from FormShow go
// back, with an interval of 0 now written as 1.
bool TCDebu6::FormCloseQuery()
{
    closing_ = true;
    Timer_->stop();
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("TimerInterval"), Timer_->interval());
    ini.WriteFloat(kSection, QStringLiteral("StrokeOffset"), strokeOffset_);
    return true;
}

// Besides clearing the texts this ends polling, because Polling() tests blank_. The home label is
// centred on the top of the scale: picture y 40 + kImageTop 40 - half of the label height 20 = 70.
void TCDebu6::BlankDisplay()
{
    blank_ = true;
    MStr_->clear();
    scale_ = DebugTests::TStrokeScale();
    scale_.homeTop = kImageTop;
    SHom2_->setText(QStringLiteral("System home ( Error )"));
    SHom2_->move(SHom2_->x(), Image1_->y() + kImageTop - SHom2_->height() / 2);
    Spd_->clear();
    Str_->clear();
    Loa_->clear();
    barHeight_ = 0;
    Image1_->update();
}

void TCDebu6::UnitChange()
{
    Timer_->stop();
    BlankDisplay();
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Marks which unit the display belongs to. If unit 4 is chosen while the record of unit 3 is
    // still being read, the completion for 3 finds a different number here, leaves toolRead_ to
    // the newer job and drops its result.
    toolUnit_ = unit;
    QPointer<TCDebu6> self(this);
    toolRead_ = StartMonitorRead<TToolRead>(
        this,
        [unit](TWinComms &c) {
            TToolRead r;
            r.code = c.TransferToolParameters(unit, 1, 0, &r.tool);
            // The home value is requested only after the record has arrived; without a record
            // there is no scale to place it on.
            if (r.code == 0) {
                float values[5] = {};
                r.homeOk = c.ReadStrokeMonitor(unit, values, 0);
                r.home = values[0];
            }
            return r;
        },
        [self, unit](const TToolRead &r, bool cancelled) {
            if (!self)
                return;
            if (unit == self->toolUnit_)
                self->toolRead_ = nullptr;
            if (cancelled || self->closing_ || unit != self->toolUnit_)
                return;
            if (r.code != 0 || !DebugTests::StrokeRecordUsable(r.tool))
                return;   // stays blank, no polling
            // The record is kept because the later readings are converted with it. blank_ has to
            // be false before the timer fires, or TimerTimer would return at once and no polling
            // would begin.
            self->tool_ = r.tool;
            self->blank_ = false;
            const QString strokeFormat = SystemData ? SystemData->StrokeFormat_ : QString();
            self->MStr_->setText(self->Format(strokeFormat, r.tool.Maxmum_stroke) + QStringLiteral("mm"));
            self->scale_ = DebugTests::LayOutScale(r.tool.Maxmum_stroke, self->strokeOffset_, r.home, kImageTop,
                                                   kBevel2Top, kBevel4Height);
            self->SHom2_->setText(QStringLiteral("System home ( ") + self->Format(strokeFormat, r.home) +
                                  QStringLiteral("mm )"));
            // homeTop counts from the top of the picture while the label lies in window
            // coordinates, so the picture's y is added. A homeTop of 100 gives 40 + 100 - 10 =
            // 130.
            self->SHom2_->move(self->SHom2_->x(), self->Image1_->y() + self->scale_.homeTop - self->SHom2_->height() / 2);
            self->Image1_->update();
            self->Timer_->start();
        });
}

// Each reading is one link of the chain: the completion arms the timer whether the read succeeded
// or not, so the display recovers by itself once the unit answers again.
void TCDebu6::TimerTimer()
{
    Timer_->stop();
    if (poll_ || !Polling())
        return;
    // Taken from toolUnit_ and not from the combo box, so the values belong to the unit whose
    // record is in tool_.
    const int unit = toolUnit_;
    QPointer<TCDebu6> self(this);
    poll_ = StartMonitorRead<TMotorRead>(
        this,
        [unit](TWinComms &c) {
            TMotorRead r;
            r.ok = c.ReadStrokeMonitor(unit, r.values, 1);
            return r;
        },
        [self, unit](const TMotorRead &r, bool cancelled) {
            if (!self)
                return;
            self->poll_ = nullptr;
            // A result for a unit no longer chosen is dropped here; converting its counts with
            // another unit's record would show a wrong stroke.
            if (cancelled || !self->Polling() || unit != self->toolUnit_)
                return;
            if (r.ok) {
                int32_t counts = 0;
                // The four bytes are an integer, not a float value, so they are copied as they
                // are. A count of 1000 read as a float is about 1.4e-42, and a cast would turn it
                // into 0.
                std::memcpy(&counts, &r.values[2], sizeof counts);
                const double speed = DebugTests::SpeedMmPerSecond(self->tool_, r.values[1]);
                const double stroke = DebugTests::StrokeMm(self->tool_, counts);
                self->Spd_->setText(self->Format(SystemData ? SystemData->SpeedFormat_ : QString(), speed));
                self->Str_->setText(self->Format(SystemData ? SystemData->StrokeFormat_ : QString(), stroke));
                self->Loa_->setText(self->Format(SystemData ? SystemData->LoadFormat_ : QString(), r.values[4]));
                self->barHeight_ = DebugTests::BarHeight(stroke, self->strokeOffset_, self->scale_.bevel3Height,
                                                         self->tool_.Maxmum_stroke);
            } else {
                // A failed read empties the values and the bar but keeps the scale, since the tool
                // record still holds.
                self->Spd_->clear();
                self->Str_->clear();
                self->Loa_->clear();
                self->barHeight_ = 0;
            }
            self->Image1_->update();
            self->Timer_->start();
        });
    // Without a job there is no completion to arm the timer, so the attempt is repeated after the
    // interval.
    if (!poll_)
        Timer_->start();
}
