/*
 * Follows the state of one selected unit in a chain of single polls: a timer tick starts a read
 * job, and the job's reply fills the panels and starts the timer again, so at most one read is in
 * flight. The texts object keeps the code last shown, which goes out with each read and is
 * compared again on return. Choosing another unit drops that code. Closing stops the chain and
 * saves the settings.
 */
#include "VMKMasterCSTmo.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "SystemData.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

QPointer<TCSTmo> CSTmo;

namespace {
const QString kSection = QStringLiteral("CSTmo");
constexpr int kDefaultInterval = 300;

QLabel *SunkenPanel(QWidget *parent, const char *name)
{
    auto *p = MakeControl<QLabel>(parent, name, "TPanel");
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    return p;
}
}

TCSTmo::TCSTmo(QWidget *owner) : TVmkForm(owner, QStringLiteral("CSTmo"))
{
    setWindowTitle(QStringLiteral("Status monitor"));
    setFixedSize(330, 76);
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    label->setGeometry(8, 10, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(60, 8, 60, 22);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setMaxVisibleItems(12);
    Panel1_ = SunkenPanel(this, "Panel1");
    Panel1_->setGeometry(128, 8, 194, 22);
    Panel2_ = SunkenPanel(this, "Panel2");
    Panel2_->setGeometry(8, 40, 314, 24);
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this](int) { SpChange(); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setSingleShot(true);
    Timer_->setInterval(kDefaultInterval);
    connect(Timer_, &QTimer::timeout, this, &TCSTmo::TimerTimer);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CSTmo = this;
    FormCreated();
}

TCSTmo::~TCSTmo()
{
    if (CSTmo == this)
        CSTmo = nullptr;
}

int TCSTmo::Unit() const
{
    return Sp_->currentIndex() >= 0 ? Sp_->currentData().toInt() : 0;
}

// Direction 0 loads the poll interval and the unit index, any other value saves them. A stored
// interval of 0 or -5 becomes 1 ms, because a zero interval would fire the timer whenever the
// event loop is idle.
void TCSTmo::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        Timer_->setInterval(std::max(1, ini.ReadInteger(kSection, QStringLiteral("TimerInterval"), kDefaultInterval)));
        Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    } else {
        ini.WriteInteger(kSection, QStringLiteral("TimerInterval"), Timer_->interval());
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    }
}

void TCSTmo::FormShow()
{
    ReadWriteSettings(0);
    Timer_->start();
}

bool TCSTmo::FormCloseQuery()
{
    // Set first, so that a reply still to come neither touches the panels nor starts the timer
    // again.
    closing_ = true;
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

void TCSTmo::SpChange()
{
    // The code shown belongs to the unit left: the new unit's text is fetched afresh.
    texts_.UnitChanged();
    // With a poll in flight nothing is started here: its reply finds that the unit differs and
    // polls again itself.
    if (!poll_) {
        Timer_->stop();
        TimerTimer();
    }
}

void TCSTmo::TimerTimer()
{
    Timer_->stop();
    if (poll_ || closing_)
        return;
    const int unit = Unit();
    // With no unit selected the timer keeps ticking without a read until there is one.
    if (unit < 1) {
        Panel1_->clear();
        Timer_->start();
        return;
    }
    const int last = texts_.LastShown();
    QPointer<TCSTmo> self(this);
    poll_ = StartMonitorRead<StatusMonitor::TStatusPoll>(
        this, [unit, last](TWinComms &c) { return StatusMonitor::ReadStatus(c, unit, last); },
        [self, unit, last](const StatusMonitor::TStatusPoll &p, bool cancelled) {
            if (!self)
                return;
            // Cleared before TimerTimer can be called below, which returns at once while a poll is
            // recorded.
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // Read for another unit or against a code forgotten meanwhile: poll again at once.
            if (unit != self->Unit() || last != self->texts_.LastShown()) {
                self->TimerTimer();
                return;
            }
            QString panel1, panel2;
            bool changed = false;
            self->texts_.Apply(p, TSystemData::ErrorText, &panel1, &panel2, &changed);
            self->Panel1_->setText(panel1);
            if (changed)
                self->Panel2_->setText(panel2);
            self->Timer_->start();
        });
}
