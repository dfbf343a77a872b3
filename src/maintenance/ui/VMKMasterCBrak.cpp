/*
 * Shows the brake mode of the chosen unit on a pair of OFF and ON buttons and writes the mode when
 * one is clicked. Showing the window restores the last list index and starts a read, as does
 * choosing another unit; a click starts a write. Both run as monitor jobs that report back later,
 * so their completions check that the window still exists before they touch it.
 */
#include "VMKMasterCBrak.h"

#include "ManualUnitForms.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace ManualUnitForms;

QPointer<TCBrak> CBrak;

TCBrak::TCBrak(QWidget *owner) : TVmkForm(owner, QStringLiteral("CBrak"))
{
    setWindowTitle(QStringLiteral("Brake"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    const char *captions[2] = {"OFF", "ON"};
    // A button group is exclusive by default, so checking one button unchecks the other.
    auto *group = new QButtonGroup(this);
    for (int tag = 0; tag < 2; ++tag) {
        SpeedButton_[tag] = MakeControl<QPushButton>(this, QByteArray("SpeedButton").append(QByteArray::number(tag + 1)).constData(),
                                                     "TSpeedButton", QString::fromLatin1(captions[tag]));
        SpeedButton_[tag]->setCheckable(true);
        SpeedButton_[tag]->setProperty("Tag", tag);
        SpeedButton_[tag]->setGeometry(8 + tag * 74, 40, 70, 28);
        group->addButton(SpeedButton_[tag]);
        connect(SpeedButton_[tag], &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
        MarkUnitChanging(SpeedButton_[tag]);
    }
    SpeedButton_[0]->setChecked(true);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setProperty("Tag", 2);
    BitBtn1_->setGeometry(160, 40, 70, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &QWidget::close);
    // The activated signal fires for a user's choice but not for setCurrentIndex, which is why
    // FormShow calls SpChange itself.
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this](int) { SpChange(); });
    setFixedSize(240, 78);
    FixedFrame(this);
    CBrak = this;
    FormCreated();
}

TCBrak::~TCBrak()
{
    if (CBrak == this)
        CBrak = nullptr;
}

void TCBrak::FormShow()
{
    Sp_->setCurrentIndex(ReadIndex(QStringLiteral("CBrak"), 0));
    SpChange();
}

bool TCBrak::FormCloseQuery()
{
    WriteIndex(QStringLiteral("CBrak"), Sp_->currentIndex());
    return true;
}

void TCBrak::SpChange()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Numbers the reads so that a late answer can be recognised. If unit 3 is chosen as number 1
    // and unit 5 as number 2, the answer for unit 3 carries 1, no longer matches choice_, and is
    // dropped.
    const int choice = ++choice_;
    // The buttons stay disabled until a read succeeds, so no mode can be clicked while the unit's
    // present one is unknown.
    for (QPushButton *b : SpeedButton_)
        b->setEnabled(false);
    if (unit < 1)
        return;
    struct TRead {
        bool ok = false;
        int32_t value = 0;
    };
    busy_ = true;
    QPointer<TCBrak> self(this);
    StartMonitorRead<TRead>(
        this, [unit](TWinComms &c) { TRead r; r.ok = c.TransferBrakeMode(unit, &r.value, 0); return r; },
        [self, choice](const TRead &r, bool cancelled) {
            if (!self || choice != self->choice_)
                return;
            self->busy_ = false;
            if (cancelled || !r.ok)
                return;
            for (QPushButton *b : self->SpeedButton_)
                b->setEnabled(true);
            // The value indexes a two-element array, so anything but 0 or 1 leaves the checked
            // button alone. setChecked does not emit clicked, so showing the mode does not write
            // it back.
            if (r.value == 0 || r.value == 1)
                self->SpeedButton_[r.value]->setChecked(true);
        });
}

void TCBrak::SpeedButtonClick(int tag)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    if (unit < 1)
        return;
    auto ok = std::make_shared<bool>(false);
    busy_ = true;
    QPointer<TCBrak> self(this);
    StartMonitorJob(
        this,
        [unit, tag, ok](TTransferContext &cx) {
            // The call takes a pointer for both directions; the final argument 1 writes this
            // value, where SpChange passes 0 to read.
            int32_t value = tag;
            *ok = cx.Comms().TransferBrakeMode(unit, &value, 1);
            return 0;
        },
        [self, ok](int) {
            if (!self)
                return;
            self->busy_ = false;
            if (!*ok && Msge)
                Msge->Warning(6);
        });
}

