/*
 * Shows the I/V amplifier calibration of one unit and sends each change to the amplifier at once,
 * while Write stores the set. Transfers run one at a time through a queue of steps: make builds
 * the transfer when its turn comes, done takes the result. The panel texts are the data that is
 * sent; the spin boxes behind them only hold positions. loadedUnit_ tells whose set the panels
 * show, calibrating_ which unit this window has written to. A unit is released before another set
 * is loaded and, outside the queue, before the window closes.
 */
#include "VMKMasterCMainC.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "ToolProofUi.h"
#include "TransferJobWatch.h"
#include "VMKMasterCMainC2.h"
#include "VMKMasterCTool.h"
#include "WinComms.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstring>
#include <memory>

QPointer<TCMainC> CMainC;

namespace {
const QString kSection = QStringLiteral("CMainC");
// The index in these value tables is the tag of a value: 0 range, 1 hard offset, 2 soft offset, 3
// gain. The tag plus the channel number gives the control's name, so Gai3 is the gain of the DC
// current.
const char *const kPanelNames[kAmpValues] = {"Ran", "Dac", "Das", "Gai"};
const char *const kGroupCaptions[kAmpChannels] = {"U phase current", "W phase current", "DC current", "DC voltage"};
const char *const kValueCaptions[kAmpValues] = {"Range", "Hard offset", "Soft offset", "Gain"};
// Rows of a group from the top: monitor, range, hard offset, gain, soft offset.
const int kRowOfTag[kAmpValues] = {1, 2, 4, 3};

// What a load brings back from the worker.
struct TLoaded {
    STAMPCALDATA data{};
    double minimumRange = 0.0;
    bool minimumRead = false;
};
}

TCMainC::TCMainC(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CMainC"))
{
    CMainC = this;
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    FormCreated();
}

TCMainC::~TCMainC()
{
    // A newer window may have taken the global pointer already; then it must stay.
    if (CMainC == this)
        CMainC = nullptr;
}

// The values are set before their signals are connected, so building the form with the design
// positions sends nothing to a unit.
void TCMainC::Build()
{
    setWindowTitle(QStringLiteral("Proofreading of I/V amp."));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    // Fixed size, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(600, 330);
    ProofCaption(this, "Label1", QStringLiteral("SP No."), 12, 10, 50);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(66, 10, 70, 22);
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    ProofCaption(this, "Label2", QStringLiteral("Motor"), 150, 10, 50);
    Cur_ = MakeControl<QComboBox>(this, "Cur", "TComboBox");
    Cur_->setGeometry(204, 10, 80, 22);
    Cur_->addItems({QStringLiteral("100W"), QStringLiteral("200W"), QStringLiteral("400W"), QStringLiteral("600W")});
    Monitor_ = MakeControl<QPushButton>(this, "Monitor", "TSpeedButton", QStringLiteral("Monitor"));
    Monitor_->setCheckable(true);
    Monitor_->setAutoDefault(false);
    Monitor_->setGeometry(300, 8, 90, 26);
    Zero_ = MakeControl<QPushButton>(this, "ZERO", "TSpeedButton", QStringLiteral("ZERO"));
    Zero_->setCheckable(true);
    Zero_->setAutoDefault(false);
    Zero_->setGeometry(400, 8, 70, 26);
    Zero_->hide();          // part of the form without a place on it

    const TAmpPositions design = AmpDesignPositions();
    for (int c = 0; c < kAmpChannels; ++c) {
        const QByteArray group = "GroupBox" + QByteArray::number(c + 1);
        auto *g = MakeControl<QGroupBox>(this, group.constData(), "TGroupBox", QLatin1String(kGroupCaptions[c]));
        g->setProperty("Tag", c + 1);
        g->setGeometry(8 + c * 146, 44, 140, 200);
        const QByteArray mon = "Mon" + QByteArray::number(c + 1);
        Mon_[c] = ProofPanel(g, mon.constData(), 40, 22, 70);
        ProofCaption(g, (mon + "Unit").constData(), c == AMP_DC_VOLTAGE ? QStringLiteral("V") : QStringLiteral("A"),
                     114, 22, 20);
        for (int t = 0; t < kAmpValues; ++t) {
            // The row comes from the tag, not from the loop order. Gain (tag 3) is in row 3, so y
            // is 22 + 34 * 3 = 124, with its caption at 112 and its panel at 126; soft offset (tag
            // 2) goes below it, at y = 158.
            const int y = 22 + 34 * kRowOfTag[t];
            const QByteArray name = kPanelNames[t] + QByteArray::number(c + 1);
            ProofCaption(g, (name + "Caption").constData(), QLatin1String(kValueCaptions[t]), 4, y - 12, 90)
                ->setFixedHeight(14);
            QLabel *p = ProofPanel(g, name.constData(), 4, y + 2, 100);
            p->setProperty("Tag", t);
            Panel_[c][t] = p;
            auto *u = MakeControl<QSpinBox>(g, (name + "s").constData(), "TUpDown");
            const TAmpValueKind *k = AmpValueKind(t);
            u->setRange(k->minPosition, k->maxPosition);
            u->setValue(design.p[c][t]);
            u->setGeometry(106, y + 2, 30, 22);
            u->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            // Only the arrows are to be seen, as the panel beside them shows the value as text.
            u->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; "
                                            "selection-background-color: transparent; }"));
            // Without this, each digit typed into the box would raise valueChanged and send a
            // half-typed value to the amplifier.
            u->setKeyboardTracking(false);
            UpDown_[c][t] = u;
            p->setText(AmpValueText(t, design.p[c][t]));
            // The soft offsets of the current channels are only shown.
            if (t == AMP_SOFT_OFFSET && c != AMP_DC_VOLTAGE)
                u->hide();
            else
                p->installEventFilter(this);
            // Channels are counted from 0 in the arrays but from 1 in the handlers and control
            // names, hence c + 1.
            connect(u, qOverload<int>(&QSpinBox::valueChanged), this,
                    [this, c, t](int position) { UpDownChangingEx(c + 1, t, position); });
        }
    }
    Write_ = ProofButton(this, "BitBtn1", QStringLiteral("Write"), 8, 290);
    Receive_ = ProofButton(this, "BitBtn2", QStringLiteral("Receive"), 88, 290);
    Preset_ = ProofButton(this, "BitBtn4", QStringLiteral("Preset"), 168, 290);
    Close_ = ProofButton(this, "BitBtn3", QStringLiteral("Close"), 516, 290);
    const std::pair<QPushButton *, int> kButtons[] = {
        {Write_, BtnWrite}, {Receive_, BtnReceive}, {Close_, BtnClose}, {Preset_, BtnPreset}};
    for (const auto &[button, tag] : kButtons)
        connect(button, &QPushButton::clicked, this, [this, t = tag] { ButtonClick(t); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(1000);
    // One tick per start: TimerTimer's step starts it again after its answer, so a slow link does
    // not pile up monitor reads.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCMainC::TimerTimer);
    connect(Monitor_, &QPushButton::clicked, this, &TCMainC::MonitorClick);
    connect(Zero_, &QPushButton::clicked, this, &TCMainC::ZeroClick);
    connect(SNo_, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxChange(true); });
    connect(Cur_, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxChange(false); });
    // Write stores the set; Preset stores all four capacities; Receive and the values write
    // through to the amplifier at once.
    for (QObject *o : {static_cast<QObject *>(Write_), static_cast<QObject *>(Preset_)})
        MarkUnitChanging(o);
    for (auto &row : UpDown_)
        for (QSpinBox *u : row)
            MarkUnitChanging(u, TUnitChanging::Disable);
}

// Units count from 1 and list entries from 0, so entry 0 is unit 1. No selection gives 0, which
// the callers treat as "no unit".
int TCMainC::Unit() const { return SNo_->currentIndex() >= 0 ? SNo_->currentIndex() + 1 : 0; }

void TCMainC::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0)
        SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleNo"), 0, 0, 31));
    else
        ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
}

bool TCMainC::MayWrite(int unit) const
{
    return AmpSetSendable(IsAllOperationsMode(), unit, loadedUnit_);
}

// Setting the two lists here starts no load, because activated is raised only by the operator; the
// one load is the call below. loadedUnit_ is cleared first, so nothing counts as sendable until
// that load has succeeded.
void TCMainC::FormShow()
{
    writeThrough_ = false;
    ReadWriteSettings(0);
    activateWindow();
    loadedUnit_ = -1;
    Cur_->setCurrentIndex(0);
    // Below "All operations" the window only shows: no ZERO, no live set, no release.
    Load(true, [this](bool loaded) {
        writeThrough_ = true;
        Zero_->setChecked(false);
        const int unit = Unit();
        if (!loaded || !MayWrite(unit))
            return;
        // Queued after the live set that Load has already queued, so the amplifier gets the set
        // first and the zero command second. The right to write is tested again when the step
        // starts, since the level or the unit may have changed while it waited.
        Enqueue({false, [this, unit]() -> TTransferJob::TransferBody {
                     if (!MayWrite(unit))
                         return nullptr;
                     calibrating_ = unit;
                     return [unit](TTransferContext &cx) { return cx.Comms().SendZeroCommand(unit, 3) ? 0 : 1; };
                 },
                 nullptr});
    });
}

// Closing takes two passes. The first drops the waiting steps, starts the release and refuses the
// close; when the release has ended, close() is called again and this pass finds released_ set,
// saves the unit number and lets the window go. With no link, or no job started, the first pass
// closes at once.
bool TCMainC::FormCloseQuery()
{
    Timer_->stop();
    queue_.clear();
    sendQueued_ = monitorQueued_ = false;
    // Below "All operations" only a unit this window wrote to (before the level fell) is
    // released: one it only watched was never taken.
    const int unit = IsAllOperationsMode() ? Unit() : calibrating_;
    if (!released_ && unit > 0 && WinComms) {
        // The release must not overlap a running transfer or a release already on its way, so the
        // close is refused for now.
        if (releasing_ || job_)
            return false;
        releasing_ = true;
        QPointer<TCMainC> self(this);
        TTransferJob *job = StartQuietJob(this, [unit](TTransferContext &cx) {
            TCancelShield shield;       // the amplifier must not stay in calibration
            return ReleaseAmpUnit(cx.Comms(), unit) ? 0 : 1;
        }, [self](int) {
            if (!self)
                return;
            // Set whatever the result code is: a failed release is not tried again and does not
            // keep the window open.
            self->released_ = true;
            self->releasing_ = false;
            self->close();
        });
        if (job)
            return false;
        releasing_ = false;
    }
    released_ = true;
    ReadWriteSettings(1);
    return true;
}

void TCMainC::Enqueue(TStep step)
{
    queue_.push_back(std::move(step));
    RunNext();
}

// Starts the next step if none is running. The loop is needed for steps that start no job: their
// done gets -1 and the following step has its turn at once, whereas a started job leaves the loop
// and comes back here through finish.
void TCMainC::RunNext()
{
    if (ClosePending())
        queue_.clear();         // the close goes first; the release follows in the close query
    while (!job_ && !queue_.empty()) {
        TStep s = std::move(queue_.front());
        queue_.pop_front();
        // Cleared before make reads the panels. A change made from now on queues a new send
        // instead of being taken for part of this one.
        if (s.isSend)
            sendQueued_ = false;
        TTransferJob::TransferBody body = s.make ? s.make() : nullptr;
        QPointer<TCMainC> self(this);
        auto done = s.done;
        auto finish = [self, done](int code) {
            if (!self)
                return;
            // Has to be cleared before done, because done may queue further steps and RunNext
            // starts nothing while job_ is set.
            self->job_ = nullptr;
            // A step the operator's close stopped is not reported as failed.
            if (done && (code == 0 || !self->ClosePending()))
                done(code);
            self->RunNext();
        };
        TTransferJob *job = nullptr;
        if (body) {
            if (s.wait) {
                job = StartTransferJob(this, nullptr, body);
                if (job)
                    connect(job, &TWorkerJob::Finished, this, finish);
            } else {
                job = StartQuietJob(this, body, finish);
            }
        }
        if (job) {
            job_ = job;
            return;
        }
        if (done)
            done(-1);       // no link or nothing to do: the step fails at once
    }
}

// Collects the texts and not the spin box positions, so a typed value goes out as typed. The soft
// offsets of the current channels are taken from their panels too, where the monitor writes its
// readings.
STAMPCALDATA TCMainC::PanelData() const
{
    QString texts[kAmpChannels][kAmpValues];
    for (int c = 0; c < kAmpChannels; ++c)
        for (int t = 0; t < kAmpValues; ++t)
            texts[c][t] = Panel_[c][t]->text();
    return AmpDataOfTexts(texts);
}

// Joins quick changes into one transfer. While a send waits, a further change only adjusts its
// channel, and the panels are read when it starts, so the newest values go out. Changes on
// channels 2 and 2 send with 2; changes on 2 and then 3 send with 0, the value also used after a
// load.
void TCMainC::SendValues(int channel)
{
    if (sendQueued_) {
        if (sendChannel_ != channel)
            sendChannel_ = 0;
        return;
    }
    sendQueued_ = true;
    sendChannel_ = channel;
    Enqueue({false,
             [this]() -> TTransferJob::TransferBody {
                 const int unit = Unit(), k = sendChannel_;
                 const STAMPCALDATA d = PanelData();
                 // The panels hold the set of the unit they were loaded from: after a failed
                 // load of another unit they are not that unit's, and nothing goes out.
                 if (unit <= 0 || !MayWrite(unit))
                     return nullptr;
                 // Marked before the transfer runs, so a unit counts as taken even if the send
                 // fails, and it is still released later.
                 calibrating_ = unit;
                 return [unit, k, d](TTransferContext &cx) {
                     // The captured set is const inside the lambda, but the transfer takes a
                     // pointer it could write through.
                     STAMPCALDATA copy = d;
                     return cx.Comms().TransferAmpCalibration(unit, &copy, 2, k) ? 0 : 1;
                 };
             },
             nullptr, true});
}

// setValue gives no signal when the position stays the same, so the text is set here in either
// case. It is made from value() rather than from p, since the box limits a position to its range.
// Callers keep writeThrough_ off meanwhile, or each value would ask for a send.
void TCMainC::SetPositions(const TAmpPositions &p)
{
    for (int c = 0; c < kAmpChannels; ++c)
        for (int t = 0; t < kAmpValues; ++t) {
            UpDown_[c][t]->setValue(p.p[c][t]);
            Panel_[c][t]->setText(AmpValueText(t, UpDown_[c][t]->value()));
        }
}

// Releases the earlier unit, reads the new set and shows it, then sends it live if the window may
// write. Unit, capacity and the unit to release are fixed at the call, so a later change of the
// lists does not alter a waiting load. then gets false on a failed load, after the warning.
void TCMainC::Load(bool unitChanged, std::function<void(bool)> then)
{
    const int unit = Unit(), capacity = Cur_->currentIndex();
    // The unit of the set shown is released before another set is loaded; below "All
    // operations" only one this window wrote to.
    const int loaded = IsAllOperationsMode() ? loadedUnit_ : calibrating_;
    // The release is now part of this load. If the same unit is loaded again, the send after the
    // load marks it anew.
    if (unit > 0 && loaded == calibrating_)
        calibrating_ = -1;
    // A change of capacity alone reuses the minimum range already read for this unit. It is read
    // again for a unit change, a Receive, or when the value held belongs to another unit.
    const bool readMinimum = unitChanged || minimumRangeUnit_ != unit;
    // Shared by the worker, which fills it, and by done, which reads it after the job has
    // finished. It stays alive even if the window is gone by then.
    auto result = std::make_shared<TLoaded>();
    QPointer<TCMainC> self(this);
    Enqueue({true,
             [unit, capacity, loaded, readMinimum, result]() -> TTransferJob::TransferBody {
                 if (unit <= 0)
                     return nullptr;
                 return [=](TTransferContext &cx) {
                     if (loaded > 0)
                         ReleaseAmpUnit(cx.Comms(), loaded);
                     if (readMinimum)
                         result->minimumRead = ReadAmpMinimumRange(cx.Comms(), unit, &result->minimumRange);
                     return cx.Comms().TransferAmpCalibration(unit, &result->data, 3, capacity) ? 0 : 1;
                 };
             },
             [self, unit, readMinimum, result, then](int code) {
                 if (!self)
                     return;
                 if (readMinimum && result->minimumRead) {
                     self->minimumRange_ = result->minimumRange;
                     self->minimumRangeUnit_ = unit;
                 }
                 // Until the new set is on the panels they belong to no unit; on a failed load it
                 // stays so, and later sends stop at MayWrite.
                 self->loadedUnit_ = -1;
                 if (code != 0) {
                     if (Msge)
                         Msge->Warning(6);
                     if (then)
                         then(false);
                     return;
                 }
                 self->writeThrough_ = false;
                 bool below = false;
                 self->SetPositions(AmpPositionsOf(result->data, self->minimumRange_, &below));
                 if (below && Msge)
                     Msge->Warning(27);
                 self->writeThrough_ = true;
                 self->loadedUnit_ = unit;
                 // loadedUnit_ must be set before this test, which compares it with the unit. The
                 // send is queued before then runs, so whatever then queues comes after it.
                 if (self->MayWrite(unit))
                     self->SendValues(0);
                 if (then)
                     then(true);
             }});
}

void TCMainC::ComboBoxChange(bool unitChanged)
{
    Load(unitChanged, nullptr);
}

// Keeps the text in step with the position in either case, and sends only when the change came
// from the operator and not from SetPositions.
void TCMainC::UpDownChangingEx(int channel, int tag, int position)
{
    if (channel < 1 || channel > kAmpChannels || !AmpValueKind(tag))
        return;
    Panel_[channel - 1][tag]->setText(AmpValueText(tag, position));
    if (writeThrough_)
        SendValues(channel);
}

void TCMainC::PanelClick(int channel, int tag)
{
    // Follows the spin box: while that is disabled during a unit change, a click on its panel does
    // nothing either.
    const TAmpValueKind *k = AmpValueKind(tag);
    if (!k || channel < 1 || channel > kAmpChannels || !UpDown_[channel - 1][tag]->isEnabled())
        return;
    if (tag == AMP_SOFT_OFFSET && channel != kAmpChannels)
        return;
    STKEYRANGE r{};
    r.Min = k->keyMin;
    r.Max = k->keyMax;
    r.decimals = k->decimals;
    // One byte less than the field is copied, and r starts zeroed, so a long title is cut but
    // still ends with a zero.
    std::strncpy(r.title, k->title, sizeof r.title - 1);
    QLabel *panel = Panel_[channel - 1][tag];
    const QString answer =
        ToolWindowSeams::KeypadDialog() ? ToolWindowSeams::KeypadDialog()(this, r, panel->text()) : QString();
    int position = 0;
    // An empty answer, or one that gives no position, leaves the panel and the amplifier as they
    // were.
    if (answer.isEmpty() || !AmpPositionOfAnswer(tag, answer, &position))
        return;
    panel->setText(answer);
    QSpinBox *u = UpDown_[channel - 1][tag];
    if (u->value() != position)
        u->setValue(position);          // the change sends; the panel then shows the position's text
    else if (writeThrough_)
        SendValues(channel);
    // The typed text stays what the panel shows (12.75 typed shows 12.75).
    panel->setText(answer);
}

// Labels have no click signal, so the release of a mouse button over a watched panel opens the
// keypad. The soft offsets of the current channels have no filter and do not get here.
bool TCMainC::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int c = 0; c < kAmpChannels; ++c)
            for (int t = 0; t < kAmpValues; ++t)
                if (watched == Panel_[c][t]) {
                    PanelClick(c + 1, t);
                    return true;
                }
    return TVmkDialog::eventFilter(watched, event);
}

void TCMainC::MonitorClick(bool down)
{
    // Unit and capacity stay fixed while the monitor runs, so the readings belong to the set on
    // the panels. The set is sent once more on both switching on and switching off.
    SNo_->setEnabled(!down);
    Cur_->setEnabled(!down);
    SendValues(0);
    if (down)
        Timer_->start();
    else
        Timer_->stop();
}

// Queues one monitor read and leaves the timer stopped. done starts it again if the button is
// still down, so the pause of one second counts from the answer and not from the request. A failed
// read empties the fields, and the next tick tries again.
void TCMainC::TimerTimer()
{
    Timer_->stop();
    const int unit = Unit();
    if (!Monitor_->isChecked() || unit <= 0 || monitorQueued_)
        return;
    monitorQueued_ = true;
    auto d = std::make_shared<STAMPCALDATA>();
    QPointer<TCMainC> self(this);
    Enqueue({false,
             [unit, d]() -> TTransferJob::TransferBody {
                 return [unit, d](TTransferContext &cx) { return cx.Comms().TransferAmpCalibration(unit, d.get(), 0, 0) ? 0 : 1; };
             },
             [self, d](int code) {
                 if (!self)
                     return;
                 self->monitorQueued_ = false;
                 for (int c = 0; c < kAmpChannels; ++c)
                     self->Mon_[c]->setText(code == 0 ? QString::number(double(d->Monitor[c]), 'f', 2) : QString());
                 for (int c = 0; c < kAmpCurrentChannels; ++c)
                     self->Panel_[c][AMP_SOFT_OFFSET]->setText(
                         code == 0 ? QString::number(double(d->SoftOffsetMonitor[c]), 'f', 2) : QString());
                 if (self->Monitor_->isChecked())
                     self->Timer_->start();
             }});
}

void TCMainC::ZeroClick(bool down)
{
    const int unit = Unit(), code = down ? 1 : 3;
    Enqueue({false,
             [this, unit, code]() -> TTransferJob::TransferBody {
                 if (unit <= 0 || !MayWrite(unit))
                     return nullptr;
                 calibrating_ = unit;
                 return [unit, code](TTransferContext &cx) { return cx.Comms().SendZeroCommand(unit, code) ? 0 : 1; };
             },
             nullptr});
}

void TCMainC::ButtonClick(int tag)
{
    // A running transfer blocks the other buttons, but Close must pass: FormCloseQuery decides
    // when it may happen.
    if (tag != BtnClose && Busy())
        return;
    switch (tag) {
    case BtnWrite: Write(); break;
    case BtnReceive: Receive(); break;
    case BtnPreset: Preset(); break;
    default: close(); break;
    }
}

void TCMainC::Write()
{
    const int unit = Unit(), capacity = Cur_->currentIndex();
    if (unit <= 0 || !MayWrite(unit) || !Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return;
    // Taken after the question is answered and before the step is queued, so what is stored is the
    // set shown at the confirmation, not one changed while the step waited.
    const STAMPCALDATA d = PanelData();
    QPointer<TCMainC> self(this);
    Enqueue({true,
             [unit, capacity, d]() -> TTransferJob::TransferBody {
                 return [unit, capacity, d](TTransferContext &cx) {
                     STAMPCALDATA copy = d;
                     return cx.Comms().TransferAmpCalibration(unit, &copy, 4, capacity) ? 0 : 1;
                 };
             },
             [self, unit](int code) {
                 if (!self)
                     return;
                 if (Msge) {
                     if (code == 0)
                         Msge->Information(8);
                     else
                         Msge->Warning(24);
                 }
                 // Logged for a failed write as well as for a successful one.
                 if (SystemData)
                     SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
             }});
}

void TCMainC::Receive()
{
    // Done is said only after a load that succeeded: a failed one has said 6.
    Load(true, [](bool loaded) {
        if (loaded && Msge)
            Msge->Information(8);
    });
}

void TCMainC::Preset()
{
    if (!IsAllOperationsMode())
        return;
    auto *dialog = new TCMainC2(this, SNo_->currentIndex());
    QPointer<TCMainC> self(this);
    connect(dialog, &QDialog::finished, this, [self](int result) {
        // An accepted preset may have changed the stored set, so the current capacity is loaded
        // again; a cancelled one leaves the panels alone.
        if (self && result == QDialog::Accepted)
            self->ComboBoxChange(false);
    });
    dialog->open();
}
