/*
 * Reads and writes a unit's standard position. Picking another unit reads its stored choice into
 * the radio buttons and the table box; OK writes the choice shown and closes the dialog only after
 * the write succeeds. Both run as jobs, and while one is pending the busy flag makes OK do
 * nothing. The results go to the caller through two pointers, either of which may be null.
 */
#include "VMKMasterCSpos.h"

#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The dialog deletes itself when closed, so the caller must not. Pointers that are not null must
// stay valid until then, since OK writes through them.
TCSpos *TCSpos::CreateForUnit(QWidget *owner, int unit, float *value, int32_t *selection)
{
    auto *d = new TCSpos(owner, unit, value, selection);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

TCSpos::TCSpos(QWidget *owner, int unit, float *value, int32_t *selection)
    : TVmkDialog(owner, QStringLiteral("CSpos")), value_(value), selection_(selection)
{
    setWindowTitle(QStringLiteral("Standard position"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setCurrentIndex(std::clamp(unit, 1, 32) - 1);
    Sp_->setGeometry(72, 10, 60, 22);
    auto *group = MakeControl<QGroupBox>(this, "RadioGroup1", "TRadioGroup", QStringLiteral("Standard positional selection"));
    group->setGeometry(10, 40, 250, 110);
    const char *items[3] = {"Sensor", "System home position", "Position table"};
    for (int i = 0; i < 3; ++i) {
        Items_[i] = new QRadioButton(QString::fromLatin1(items[i]), group);
        Items_[i]->setGeometry(10, 22 + 26 * i, 170, 22);
        connect(Items_[i], &QRadioButton::clicked, this, &TCSpos::RadioClick);
    }
    PNo_ = MakeControl<QComboBox>(group, "PNo", "TComboBox");
    for (int n = 1; n <= 32; ++n)
        PNo_->addItem(QString::asprintf("%2.2d", n));
    PNo_->setGeometry(184, 74, 56, 22);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(70, 160, 90, 28);
    BitBtn2_->setGeometry(170, 160, 90, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &TCSpos::OkClick);
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this](int) { SpChange(); });
    // OK writes the unit's standard position.
    MarkUnitChanging(BitBtn1_);
    setFixedSize(270, 198);
    FormCreated();
}

int TCSpos::Selection() const
{
    for (int i = 0; i < 3; ++i)
        if (Items_[i]->isChecked())
            return i;
    return -1;
}

// The first choice shown comes from the caller, not from the unit, which is read only when an
// entry is picked in the unit box. setChecked emits no clicked signal, hence the direct call to
// RadioClick.
void TCSpos::FormShow()
{
    PNo_->setCurrentIndex(0);
    const int s = selection_ ? *selection_ : 0;
    if (s >= 0 && s <= 2)
        Items_[s]->setChecked(true);
    RadioClick();
}

void TCSpos::RadioClick()
{
    PNo_->setEnabled(Items_[2]->isChecked());
}

void TCSpos::SpChange()
{
    const int unit = Sp_->currentData().toInt();
    // Numbers the requests: with units 3 and 5 picked quickly as 1 and 2, reply 1 no longer
    // matches and is dropped, and OK stays blocked until reply 2.
    const int choice = ++choice_;
    struct TRead {
        bool ok = false;
        STSTANDARDPOSITION p {};
    };
    busy_ = true;
    QPointer<TCSpos> self(this);
    StartMonitorRead<TRead>(
        this, [unit](TWinComms &c) { TRead r; r.ok = c.TransferStandardPosition(unit, &r.p, 0); return r; },
        [self, choice](const TRead &r, bool cancelled) {
            if (!self || choice != self->choice_)
                return;
            self->busy_ = false;
            if (cancelled)
                return;
            // A failed read shows no choice at all rather than the previous unit's.
            const int shown = r.ok && r.p.Selection >= 0 && r.p.Selection <= 2 ? r.p.Selection : -1;
            for (int i = 0; i < 3; ++i) {
                // The checked button of an exclusive set cannot simply be unchecked, so
                // exclusiveness is lifted to let all three go blank when shown is -1.
                self->Items_[i]->setAutoExclusive(false);
                self->Items_[i]->setChecked(i == shown);
                self->Items_[i]->setAutoExclusive(true);
            }
            self->PNo_->setCurrentIndex(r.ok && r.p.HomeEntry >= 0 && r.p.HomeEntry < 32 ? r.p.HomeEntry : -1);
            self->RadioClick();
        },
        false);
}

void TCSpos::OkClick()
{
    const int selection = Selection();
    if (busy_ || selection < 0)
        return;
    if (selection_)
        *selection_ = selection;
    // Stays zero unless the write succeeds.
    if (value_)
        *value_ = 0.0f;
    // Shared, because the job and its reply both use the record after this function has returned.
    auto p = std::make_shared<STSTANDARDPOSITION>();
    p->Selection = selection;
    // The box is blank, index -1, after a failed read; that is written as entry 0, the same as 01.
    p->HomeEntry = std::max(0, PNo_->currentIndex());
    auto ok = std::make_shared<bool>(false);
    const int unit = Sp_->currentData().toInt();
    busy_ = true;
    QPointer<TCSpos> self(this);
    StartMonitorJob(
        this, [unit, p, ok](TTransferContext &cx) { *ok = cx.Comms().TransferStandardPosition(unit, p.get(), 1); return 0; },
        [self, p, ok](int) {
            if (!self)
                return;
            self->busy_ = false;
            if (!*ok) {
                if (Msge)
                    Msge->Warning(6);
                return;
            }
            // Taken from the record as the transfer left it: a home of 100 and a standard value of
            // 2.5 give 102.5.
            if (self->value_)
                *self->value_ = p->SystemHome + p->StandardValue;
            self->accept();
        });
}
