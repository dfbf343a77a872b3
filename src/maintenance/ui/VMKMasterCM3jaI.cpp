/*
 * Shows one amplifier's I/O bits by polling and writes the forcing the user chooses. A single-shot
 * timer starts a background read, and the read's callback paints the buttons and arms the timer
 * again, so reads do not overlap. Clicks put their writes in the ordered queue writes_ and raise
 * writesAsked_, by which the callback recognises a read begun before them and discards it. unit_
 * and released_ record whose forcing is still to be undone. When the window goes, the queue is
 * dropped first and the release is sent after it, detached from the window.
 */
#include "VMKMasterCM3jaI.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "UnitSettingUi.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

QPointer<TCM3jaI> CM3jaI;

using namespace AmpScreens;

namespace {
const QString kSection = QStringLiteral("CM3jaI");
constexpr int kReleaseWaitMs = 5000;

// Result of one poll. bits is filled only after a mode of 0 to 2 was read, so bitsOk implies
// modeOk; bits[0] holds the inputs and bits[1] the outputs.
struct TIoRead {
    bool modeOk = false;
    int32_t mode = 0;
    bool bitsOk = false;
    int32_t bits[2] = {};
};
} // namespace

TCM3jaI::TCM3jaI(QWidget *owner) : TVmkForm(owner, kSection), writes_(this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MR-J3A I/O"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 52, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 64, 24);
    // activated fires for the user's choice alone, so FormShow can set the index without running
    // ComboBoxChange.
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    RadioGroup_ = MakeControl<QGroupBox>(this, "RadioGroup", "TRadioGroup", QStringLiteral("I/O operation"));
    RadioGroup_->setGeometry(10, 40, 330, 50);
    mode_ = new QButtonGroup(RadioGroup_);
    const QStringList modes = {"No", "Input", "Output"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(modes[i], RadioGroup_);
        b->setGeometry(10 + i * 106, 22, 100, 20);
        // The button id is the mode number itself, which lets Mode() return checkedId() unchanged.
        mode_->addButton(b, i);
    }
    // idClicked is not emitted by setChecked, so ShowMode can display a mode read from the unit
    // without writing it back through this slot.
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { RadioGroupClick(id); });
    // Forcing moves the amplifier: only in "All operations".
    MarkUnitChanging(RadioGroup_);
    for (int side = 0; side < 2; ++side) {
        GroupBox_[side] = MakeControl<QGroupBox>(this, side == 0 ? "GroupBox1" : "GroupBox2", "TGroupBox",
                                                 side == 0 ? QStringLiteral("Input") : QStringLiteral("Output"));
        GroupBox_[side]->setProperty("Tag", side);
        GroupBox_[side]->setGeometry(10 + side * 170, 100, 160, 8 * 28 + 30);
        MarkUnitChanging(GroupBox_[side], TUnitChanging::Disable);
        SetUnitChangingWanted(GroupBox_[side], false);
        for (int n = 0; n < kBits; ++n) {
            const QByteArray name = (side == 0 ? "Inp" : "Out") + QByteArray::number(n + 1);
            auto *b = MakeControl<QPushButton>(GroupBox_[side], name.constData(), "TSpeedButton");
            b->setCheckable(true);
            b->setGeometry(8, 22 + n * 28, 144, 26);
            connect(b, &QPushButton::clicked, this, [this, side, n] { BitClick(side, n); });
            Bits_[side][n] = b;
        }
    }
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setGeometry(250, 100 + 8 * 28 + 38, 90, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &QWidget::close);
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    // Single shot: the next wait begins when a poll has ended, however long the transfer took.
    Timer_->setSingleShot(true);
    Timer_->setInterval(300);
    connect(Timer_, &QTimer::timeout, this, &TCM3jaI::TimerTimer);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(350, 100 + 8 * 28 + 76);
    CM3jaI = this;
    FormCreated();
}

TCM3jaI::~TCM3jaI()
{
    // Destroyed without its close query (All close, program end): the amplifier must not stay
    // forced by the PC all the same.
    writes_.Drop(kReleaseWaitMs);
    if (!released_)
        Release(unit_);
    if (CM3jaI == this)
        CM3jaI = nullptr;
}

void TCM3jaI::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    Timer_->setInterval(IniClamp(ini.ReadInteger(kSection, QStringLiteral("TimerInterval"), 300), 10, 60000));
    // Text that is not a number gives 0, and an index outside the list also falls back to the
    // first entry: with 4 units, a stored 6 selects index 0.
    const int index = ini.ReadString(kSection, QStringLiteral("SpindleIndex"), QStringLiteral("0")).toInt();
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
    operationShow_ = ini.ReadBool(kSection, QStringLiteral("I/OoperationShow"), false);
    SetUnitChangingWanted(RadioGroup_, operationShow_);
    ApplyOperationAuthority(this);
    unit_ = TSystemData::SelectedUnit(Sp_);
    ReadAmpIoList(ProgramFolder::File(QStringLiteral("M3jaIOlist.dls")), bits_[0], bits_[1]);
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < kBits; ++n) {
            Bits_[side][n]->setText(bits_[side][n].Caption);
            Bits_[side][n]->setChecked(false);
            Paint(Bits_[side][n]);
        }
    Timer_->start();
}

// Saves the settings and lets the close go on. The forcing is not touched here but in FormClose.
bool TCM3jaI::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("TimerInterval"), Timer_->interval());
    ini.WriteString(kSection, QStringLiteral("SpindleIndex"), QString::number(Sp_->currentIndex()));
    ini.WriteBool(kSection, QStringLiteral("I/OoperationShow"), operationShow_);
    return true;
}

void TCM3jaI::FormClose()
{
    // Set before anything else, so that a poll still running neither rearms the timer nor writes a
    // mode when its result arrives.
    closing_ = true;
    Timer_->stop();
    // A forcing write still on its way must not land after the release.
    writes_.Drop(kReleaseWaitMs);
    // An unknown mode (-1) is released too: the amplifier may be forced although the last read
    // failed.
    if (Mode() != 0)
        Release(TSystemData::SelectedUnit(Sp_));
}

// Returns -1 while no button is checked, which stands for a mode that could not be read.
int TCM3jaI::Mode() const { return mode_->checkedId(); }

// Arguments are folded into range instead of refused: a side other than 1 means input, and bit 9
// reads bit 1.
bool TCM3jaI::Down(int side, int bit) const { return Bits_[side == 1 ? 1 : 0][bit & 7]->isChecked(); }

void TCM3jaI::Paint(QPushButton *b)
{
    QFont f = b->font();
    f.setBold(b->isChecked());
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, b->isChecked() ? Qt::red : Qt::black);
    b->setPalette(p);
}

// Displays a mode without sending it. A number without a button, such as -1, leaves all three
// unchecked.
void TCM3jaI::ShowMode(int mode)
{
    if (QAbstractButton *b = mode_->button(mode)) {
        b->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared.
        mode_->setExclusive(false);
        for (QAbstractButton *r : mode_->buttons())
            r->setChecked(false);
        mode_->setExclusive(true);
    }
    // With the mode unknown the user cannot choose one until a poll has read it. Bit buttons are
    // wanted on the forced side alone: mode 1 gives the inputs, mode 2 the outputs.
    RadioGroup_->setEnabled(Mode() >= 0);
    SetUnitChangingWanted(GroupBox_[0], Mode() == 1);
    SetUnitChangingWanted(GroupBox_[1], Mode() == 2);
}

void TCM3jaI::WriteMode(int unit, int mode)
{
    // Cleared when the write is queued, not when it succeeds: if the window goes in between, the
    // release is still sent.
    if (mode != 0)
        released_ = false;
    ++writesAsked_;
    writes_.Push([unit, mode](TTransferContext &cx) {
        int32_t v[2] = {mode, 0};
        return cx.Comms().TransferAmpIo(unit, v, 1, mode) ? 0 : 1;
    });
}

// Writes mode 0 outside the ordered queue, so it does not depend on the window living on. Nothing
// orders it against writes_, which is why callers drop that queue first. released_ is set for
// unit_ only, and keeps the destructor from releasing again after FormClose.
void TCM3jaI::Release(int unit)
{
    if (unit == unit_)
        released_ = true;
    StartDetachedWrite([unit](TWinComms &comms) {
        int32_t v[2] = {0, 0};
        comms.TransferAmpIo(unit, v, 1, 0);
    });
}

void TCM3jaI::RadioGroupClick(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    ShowMode(mode);
    WriteMode(TSystemData::SelectedUnit(Sp_), mode);
}

void TCM3jaI::BitClick(int side, int bit)
{
    if (side < 0 || side > 1 || bit < 0 || bit >= kBits)
        return;
    uint8_t down = 0;
    // Rebuilds the mask as it was before the click by inverting the clicked button. With bit 0
    // down and bit 2 just pressed, the buttons show 0 and 2, but down becomes 0x01.
    for (int n = 0; n < kBits; ++n)
        if (n != bit ? Bits_[side][n]->isChecked() : !Bits_[side][n]->isChecked())
            down |= uint8_t(1u << n);
    // The button's state before this click decides; Qt has already toggled it.
    down = ClickBit(bits_[side], down, bit);
    // All eight buttons are set from the mask ClickBit returned, so what is shown and what is sent
    // agree.
    for (int n = 0; n < kBits; ++n) {
        Bits_[side][n]->setChecked(down & (1u << n));
        Paint(Bits_[side][n]);
    }
    const int mode = Mode();
    if (mode != side + 1)
        return;   // nothing is written without the forcing of this side
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The write carries the whole side as one byte, not the single bit: type 5 for inputs, type 6
    // for outputs.
    const int type = side == 0 ? 5 : 6;
    ++writesAsked_;
    writes_.Push([unit, type, down](TTransferContext &cx) {
        int32_t v[2] = {down, 0};
        return cx.Comms().TransferAmpIo(unit, v, 1, type) ? 0 : 1;
    });
}

// Keeps unit_ in step with the list. In mode 0 there is nothing to undo, and the running timer
// polls the new unit on its next tick.
void TCM3jaI::ComboBoxChange()
{
    const int chosen = TSystemData::SelectedUnit(Sp_);
    if (Mode() != 0) {
        // Forced (or unknown): the unit left is released, after any forcing write still queued
        // for it, before the new one is shown.
        const int left = unit_;
        // Raising the count makes a poll of the old unit stale, so its result is not shown for the
        // new one.
        ++writesAsked_;
        writes_.Push([left](TTransferContext &cx) {
            int32_t v[2] = {0, 0};
            return cx.Comms().TransferAmpIo(left, v, 1, 0) ? 0 : 1;
        });
        released_ = true;
        unit_ = chosen;
        // Polls at once. If a read is still running this call just stops the timer, and that
        // read's callback starts it again.
        TimerTimer();
        return;
    }
    unit_ = chosen;
}

void TCM3jaI::TimerTimer()
{
    Timer_->stop();
    if (poll_ || closing_)
        return;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Snapshot compared in the callback: if the read began at 3 and a click has made the count 4,
    // the result is thrown away and the timer rearmed.
    const unsigned asked = writesAsked_;
    QPointer<TCM3jaI> self(this);
    poll_ = StartMonitorRead<TIoRead>(
        this,
        [unit](TWinComms &c) {
            TIoRead r;
            int32_t v[2] = {};
            r.modeOk = c.TransferAmpIo(unit, v, 0, 0);
            r.mode = v[0];
            if (r.modeOk && r.mode >= 0 && r.mode <= 2) {
                // One read of type 4 fills both words, inputs and outputs together.
                r.bitsOk = c.TransferAmpIo(unit, r.bits, 0, 4);
            }
            return r;
        },
        [self, asked, unit](const TIoRead &r, bool cancelled) {
            if (!self)
                return;
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // A read from before the user's last choice, or of another unit, would undo it.
            if (asked != self->writesAsked_ || self->writes_.Busy() || unit != TSystemData::SelectedUnit(self->Sp_)) {
                self->Timer_->start();
                return;
            }
            const int shownBefore = self->Mode();
            // A failed read becomes -1, so the mode buttons are cleared and the group is disabled
            // until a later poll succeeds.
            const int mode = r.modeOk ? r.mode : -1;
            if (mode != shownBefore) {
                self->ShowMode(mode);
                // A changed selection is written back as the window's own choice.
                if (mode >= 0 && IsAllOperationsMode())
                    self->WriteMode(TSystemData::SelectedUnit(self->Sp_), mode);
            }
            const bool shown = self->Mode() >= 0;
            for (int side = 0; side < 2; ++side) {
                if (shown && r.bitsOk && self->Mode() == side + 1)
                    continue;   // the side being forced shows what the user set
                // When the mode or bits could not be read, the mask is 0 and the buttons go up, so
                // old states do not look current.
                const uint8_t down = shown && r.bitsOk ? ShownBits(self->bits_[side], uint16_t(r.bits[side])) : 0;
                for (int n = 0; n < kBits; ++n) {
                    self->Bits_[side][n]->setChecked(down & (1u << n));
                    self->Paint(self->Bits_[side][n]);
                }
            }
            self->Timer_->start();
        });
    // No job was started, so no callback will come to rearm the timer; without this the polling
    // would end.
    if (!poll_)
        Timer_->start();
}
