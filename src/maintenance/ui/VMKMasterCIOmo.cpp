/*
 * Shows a unit's input and output bits as lamps and, in mode 1, lets the user force them. A
 * single-shot timer starts a poll, and the end of that poll restarts the timer, so polls do not
 * overlap. Choices and clicks change lamps_ at once and queue their writes, which run one after
 * another; polling stands back while a write is running. generation_ and the unit number mark poll
 * results that have been overtaken. A unit left by switching or closing gets a remote enable of 0,
 * tracked through unit_, released_ and pendingReleases_.
 */
#include "VMKMasterCIOmo.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "TransferCleanup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

QPointer<TCIOmo> CIOmo;

namespace {
const QString kSection = QStringLiteral("CIOmo");
// Milliseconds between the end of one poll and the start of the next, unless the INI file holds
// another value.
constexpr int kDefaultInterval = 300;
// At program end the release of the forcing may hold the GUI thread this long at most.
constexpr int kReleaseWaitMs = 5000;
constexpr int kLampWidth = 110;
constexpr int kLampHeight = 22;

void Recolour(QPushButton *lamp, bool down)
{
    QFont f = lamp->font();
    f.setBold(down);
    lamp->setFont(f);
    QPalette p = lamp->palette();
    p.setColor(QPalette::ButtonText, down ? Qt::red : Qt::black);
    lamp->setPalette(p);
    // The empty sheet for a raised lamp removes the red left from its pressed state.
    lamp->setStyleSheet(down ? QStringLiteral("color: red; font-weight: bold;") : QString());
}
}

TCIOmo *TCIOmo::CreateWithMode(QWidget *owner, int mode)
{
    // A mode other than 1 becomes 0, the plain monitor, so the rest of the class can simply test
    // for 1.
    return new TCIOmo(owner, mode == 1 ? 1 : 0);
}

TCIOmo::TCIOmo(QWidget *owner, int mode) : TVmkForm(owner, QStringLiteral("CIOmo")), mode_(mode)
{
    Build();
    const QString caption = mode_ == 1 ? QStringLiteral("I/O operation") : QStringLiteral("I/O monitor");
    const QString key = mode_ == 1 ? QStringLiteral("OperationCaption") : QStringLiteral("MonitorCaption");
    setWindowTitle(Language ? Language->GetText(kSection, key, caption) : caption);
    // A fixed window: minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CIOmo = this;
    FormCreated();
}

TCIOmo::~TCIOmo()
{
    // Destroyed without its close query (All close, program end): the unit must not stay
    // forced by the PC all the same. A mode write still on its way lands first.
    if (writeJob_)
        writeJob_->WaitForEnd(kReleaseWaitMs);
    for (int unit : pendingReleases_)
        if (unit != Unit())
            StartDetachedWrite([unit](TWinComms &comms) {
                int32_t zero = 0;
                comms.TransferRemoteEnable(unit, &zero, 1);
            });
    if (!released_)
        Release(Unit());
    if (CIOmo == this)
        CIOmo = nullptr;
}

void TCIOmo::Build()
{
    // With lamps of 110 by 22 this gives 500 by 482.
    setFixedSize(2 * kLampWidth * 2 + 60, 16 * kLampHeight + 130);
    auto *spLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    spLabel->setGeometry(8, 10, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(60, 8, 60, 22);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setMaxVisibleItems(12);
    CmLabel_ = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("I/O operation:"));
    CmLabel_->setGeometry(140, 10, 90, 20);
    Cm_ = MakeControl<QComboBox>(this, "Cm", "TComboBox");
    Cm_->setGeometry(232, 8, 90, 22);
    Cm_->addItems({QStringLiteral("No"), QStringLiteral("Input"), QStringLiteral("Output")});
    Cm_->setCurrentIndex(-1);
    Cm_->setEnabled(false);
    // Choosing a forcing mode writes the unit's remote enable: the list exists in mode 1 only.
    if (mode_ == 1) {
        MarkUnitChanging(Cm_);
        MarkUnitChanging(CmLabel_);
    } else {
        Cm_->hide();
        CmLabel_->hide();
    }

    PageControl1_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl1_->setGeometry(8, 38, width() - 16, 16 * kLampHeight + 50);
    const char *boxNames[4] = {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"};
    for (int page = 0; page < 2; ++page) {
        auto *sheet = new QWidget(PageControl1_);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(page + 1));
        PageControl1_->addTab(sheet, page == 0 ? QStringLiteral("0 - 15 bits") : QStringLiteral("16 - 32 bits"));
        for (int side = 0; side < IoMonitor::Sides; ++side) {
            // Boxes run page first, then side: page 1 with side 1 is box 3. ShowGroups gets the
            // side back as box % 2.
            const int box = page * 2 + side;
            auto *g = MakeControl<QGroupBox>(sheet, boxNames[box], "TGroupBox",
                                             side == 0 ? QStringLiteral("Input") : QStringLiteral("Output"));
            g->setProperty("Tag", side);
            g->setGeometry(4 + side * (2 * kLampWidth + 16), 4, 2 * kLampWidth + 10, 8 * kLampHeight + 30);
            // Enabled only on the forced side, and only under "All operations" (ShowGroups).
            g->setEnabled(false);
            GroupBox_[box] = g;
            for (int i = 0; i < IoMonitor::HalfBits; ++i) {
                const int bit = page * IoMonitor::HalfBits + i;
                // Object names count from 1 while bits and captions count from 0: input bit 0 is
                // Inp1 and reads Input 00.
                const QByteArray name = (side == 0 ? "Inp" : "Out") + QByteArray::number(bit + 1);
                auto *lamp = MakeControl<QPushButton>(g, name.constData(), "TSpeedButton");
                lamp->setCheckable(true);
                lamp->setProperty("Tag", IoMonitor::LampTag(bit));
                // Two columns of eight: i = 9 falls in column 1, row 1, at x 115 and y 42.
                lamp->setGeometry(5 + (i / 8) * kLampWidth, 20 + (i % 8) * kLampHeight, kLampWidth - 2, kLampHeight - 2);
                lamp->setText(QStringLiteral("%1 %2").arg(side == 0 ? "Input" : "Output").arg(bit, 2, 10, QLatin1Char('0')));
                connect(lamp, &QPushButton::clicked, this, [this, side, bit] { LampClick(side, bit); });
                lamps[side][bit] = lamp;
            }
        }
    }
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn2_->setGeometry(width() - 98, height() - 34, 90, 26);
    connect(BitBtn2_, &QPushButton::clicked, this, &QWidget::close);
    // activated reports choices by the user alone. Setting the index from the INI file or from a
    // poll does not come back as a change and causes no write.
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this](int) { SpChange(); });
    connect(Cm_, qOverload<int>(&QComboBox::activated), this, [this](int) { CmChange(); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    // Single shot, so each path that wants another poll has to start the timer itself.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCIOmo::TimerTimer);
}

int TCIOmo::Unit() const
{
    // Returns 0 when nothing is selected; units count from 1, and callers test for less than 1.
    return Sp_->currentIndex() >= 0 ? Sp_->currentData().toInt() : 0;
}

void TCIOmo::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        // At least 1 ms, because an interval of 0 would fire again as soon as the event loop is
        // idle.
        Timer_->setInterval(std::max(1, ini.ReadInteger(kSection, QStringLiteral("TimerInterval"), kDefaultInterval)));
        Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    } else {
        ini.WriteInteger(kSection, QStringLiteral("TimerInterval"), Timer_->interval());
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    }
}

void TCIOmo::FormShow()
{
    ReadWriteSettings(0);
    lamps_.SetRefreshAll();
    // Must follow the reading of the settings, which selects the unit. SpChange compares against
    // this value to learn which unit was left.
    unit_ = Unit();
    lamps_.SetList(IoMonitor::ReadIoList(ProgramFolder::File(QStringLiteral("IOlist.dls"))));
    for (int side = 0; side < IoMonitor::Sides; ++side)
        for (int bit = 0; bit < IoMonitor::Bits; ++bit) {
            const IoMonitor::TLampDef &d = lamps_.List().lamp[side][bit];
            lamps[side][bit]->setVisible(d.visible);
            lamps[side][bit]->setText(d.caption);
        }
    ShowLamps();
    Timer_->start();
}

bool TCIOmo::FormCloseQuery()
{
    // Set before anything else, so that a poll ending from here on does not restart the timer.
    closing_ = true;
    Timer_->stop();
    Release(Unit());
    ReadWriteSettings(1);
    return true;
}

void TCIOmo::CloseAtProgramEnd()
{
    TVmkForm::CloseAtProgramEnd();
    if (!released_)
        Release(Unit());
    // The link goes after the windows: the release must have left by then.
    WaitForDetachedWrites(kReleaseWaitMs);
}

void TCIOmo::Release(int unit)
{
    if (unit < 1)
        return;
    // Only a release of the selected unit counts for released_; SpChange resets it when a unit is
    // chosen.
    if (unit == Unit())
        released_ = true;
    StartDetachedWrite([unit](TWinComms &comms) {
        // 0 is the same value that choosing No in the operation list writes.
        int32_t zero = 0;
        comms.TransferRemoteEnable(unit, &zero, 1);
    });
}

void TCIOmo::TimerTimer()
{
    Timer_->stop();
    StartPoll();
}

void TCIOmo::StartPoll()
{
    if (poll_ || closing_)
        return;
    const int unit = Unit();
    if (unit < 1)
        return;
    // A poll read now could still carry the state from before the write, so this round is skipped
    // and the timer tries again.
    if (writeJob_) {
        // The user's writes land first; the poll follows them.
        Timer_->start();
        return;
    }
    // While the list is open the user is choosing: its item is not overwritten under them.
    const bool readEnable = !Cm_->view()->isVisible();
    // The mode and the unit are copied for the job, which then does not touch the form's own
    // state.
    const int shown = lamps_.Mode();
    // If this is 4 at the start and a click makes it 5 before the answer arrives, the answer is
    // dropped and the next poll shows the new state.
    const int generation = generation_;
    QPointer<TCIOmo> self(this);
    poll_ = StartMonitorRead<IoMonitor::TPoll>(
        this, [unit, readEnable, shown](TWinComms &c) { return IoMonitor::ReadPoll(c, unit, readEnable, shown); },
        [self, unit, generation](const IoMonitor::TPoll &p, bool cancelled) {
            if (!self)
                return;
            // Cleared before the early return, because a set poll_ blocks StartPoll.
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // A poll of a unit the user has left, or read before the user's last choice or
            // click reached the unit, shows nothing.
            if (unit == self->Unit() && generation == self->generation_) {
                // Has to come first: the three calls after it draw from the state it updates.
                self->lamps_.ApplyPoll(p);
                self->ShowMode();
                self->ShowGroups();
                self->ShowLamps();
            }
            self->Timer_->start();
        });
}

void TCIOmo::SpChange()
{
    // Picking the same unit again also arrives here and must not release it. Going from 3 to 5
    // queues a release of 3, then unit_ becomes 5.
    if (unit_ >= 1 && unit_ != Unit()) {
        // After any write of the old unit still on its way.
        const int old = unit_;
        // Remembered besides the queue, so the destructor can still release the unit if the form
        // goes before the queued write has run.
        pendingReleases_.append(old);
        QueueWrite([old](TWinComms &comms) {
            TTransferCleanup cleanup;   // a close meanwhile does not skip it
            int32_t zero = 0;
            comms.TransferRemoteEnable(old, &zero, 1);
        });
    }
    unit_ = Unit();
    released_ = false;
    if (poll_) {
        // The running poll belongs to the old unit: its result is dropped and the timer goes on.
        return;
    }
    Timer_->stop();
    StartPoll();
}

void TCIOmo::CmChange()
{
    const int mode = Cm_->currentIndex();
    const int unit = Unit();
    if (mode < 0 || unit < 1)
        return;
    // Makes a poll already under way stale; otherwise it could put the previous mode back into the
    // list.
    ++generation_;
    // The boxes follow the choice at once instead of waiting for the next poll.
    lamps_.ChooseMode(mode);
    ShowGroups();
    QueueWrite([unit, mode](TWinComms &comms) {
        int32_t v = mode;
        comms.TransferRemoteEnable(unit, &v, 1);
    });
}

void TCIOmo::LampClick(int side, int bit)
{
    QPushButton *lamp = lamps[side][bit];
    int32_t word = 0;
    ++generation_;
    // The button is checkable and has already toggled itself, so isChecked gives the state the
    // user asked for.
    const auto click = lamps_.Click(side, bit, lamp->isChecked(), &word);
    // Redrawn before the result is examined, so a lamp whose click was refused shows the held
    // state again before the warning opens.
    ShowLamps();
    if (click == IoMonitor::TLamps::TClick::Refused) {
        if (Msge)
            Msge->Warning(IoMonitor::RefusedMessage);
        return;
    }
    if (click != IoMonitor::TLamps::TClick::Write)
        return;
    const int unit = Unit();
    QueueWrite([unit, side, word](TWinComms &comms) {
        int32_t values[2] = {word, 0};
        // Sides count from 0 but the call takes 1 for input and 2 for output, the same numbers as
        // in the operation list.
        comms.TransferRemoteIo(unit, values, 1, side + 1);
    });
}

void TCIOmo::ShowMode()
{
    Cm_->setCurrentIndex(lamps_.Mode());
    Cm_->setEnabled(lamps_.Mode() != IoMonitor::ModeNone);
}

void TCIOmo::ShowGroups()
{
    for (int box = 0; box < 4; ++box)
        // A click on a lamp writes the forced word: the lamps stay visible, the boxes greyed
        // below "All operations" (the level is asked at every poll, so a change reaches them).
        GroupBox_[box]->setEnabled(lamps_.GroupEnabled(box % 2, mode_ == 1) && IsAllOperationsMode());
}

void TCIOmo::ShowLamps()
{
    for (int side = 0; side < IoMonitor::Sides; ++side)
        for (int bit = 0; bit < IoMonitor::Bits; ++bit) {
            QPushButton *lamp = lamps[side][bit];
            const bool down = lamps_.Down(side, bit);
            // setChecked does not emit clicked, so drawing the lamps causes no writes.
            if (lamp->isChecked() != down)
                lamp->setChecked(down);
            Recolour(lamp, down);
        }
}

void TCIOmo::QueueWrite(std::function<void(TWinComms &)> write)
{
    writes_.push_back(std::move(write));
    NextWrite();
}

void TCIOmo::NextWrite()
{
    // One job at a time keeps the order of the user's actions: a release of the old unit queued
    // first runs before a mode write for the new one.
    if (writeJob_ || writes_.empty())
        return;
    auto write = std::move(writes_.front());
    writes_.pop_front();
    QPointer<TCIOmo> self(this);
    writeJob_ = StartMonitorJob(
        this,
        [write](TTransferContext &cx) {
            write(cx.Comms());
            return 0;
        },
        [self](int) {
            if (!self)
                return;
            self->writeJob_ = nullptr;
            // With the queue empty the queued releases have all had their turn, and the destructor
            // need not repeat them. While writes remain, a release may be among them, so the list
            // is kept.
            if (self->writes_.empty())
                self->pendingReleases_.clear();
            self->NextWrite();
        });
}
