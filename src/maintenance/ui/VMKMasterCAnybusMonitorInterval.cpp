/*
 * Offers one unit's fieldbus monitor interval as radio buttons and sends the choice to the unit or
 * reads it back. A button's id is its index in AnybusMonitor::IntervalItems, and that index is
 * also the code handed to TransferAnybusInterval, so the order of that list must match what the
 * unit expects. Both directions run as UnitSettingUi jobs, and a received code comes back through
 * shared memory to Choose, which checks the matching button.
 */
#include "VMKMasterCAnybusMonitorInterval.h"

#include "AnybusMonitor.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

QPointer<TCAnybusMonitorInterval> CAnybusMonitorInterval;

TCAnybusMonitorInterval::TCAnybusMonitorInterval(QWidget *owner)
    : TVmkForm(owner, QStringLiteral("CAnybusMonitorInterval"))
{
    // Closing deletes the form, so pointers that outlive it, such as the global one and the one in
    // the receive handler, are QPointers.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anybus Monitor Interval"));
    SetLanguageApplied(false);
    SetKeepsPosition(false);
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 52, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 64, 24);
    RadioGroup_Interval_ = MakeControl<QGroupBox>(this, "RadioGroup_Interval", "TRadioGroup",
                                                  QStringLiteral("RadioGroup_Interval"));
    RadioGroup_Interval_->setGeometry(10, 42, 300, 52);
    interval_ = new QButtonGroup(RadioGroup_Interval_);
    const QStringList items = AnybusMonitor::IntervalItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], RadioGroup_Interval_);
        b->setGeometry(10 + i * 96, 22, 90, 20);
        // Without the explicit id, Qt would hand out negative ids of its own and Chosen could not
        // serve as a code. The second button gets id 1, so Transmit sends 1.
        interval_->addButton(b, i);
    }
    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 1; tag <= 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag - 1]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + (tag - 1) * 102, 104, 96, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag - 1] = b;
    }
    // Changes the unit's monitor interval.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(320, 142);
    CAnybusMonitorInterval = this;
    FormCreated();
}

TCAnybusMonitorInterval::~TCAnybusMonitorInterval()
{
    // A newer form may have taken over the global pointer by now; it must survive the end of the
    // older one.
    if (CAnybusMonitorInterval == this)
        CAnybusMonitorInterval = nullptr;
}

// Gives -1 while no button is checked, as after construction; Transmit rejects that through
// IntervalCodeValid.
int TCAnybusMonitorInterval::Chosen() const { return interval_->checkedId(); }

void TCAnybusMonitorInterval::Choose(int index)
{
    // An index without a button yields null here, and the present choice stays.
    if (QAbstractButton *b = interval_->button(index))
        b->setChecked(true);
}

TTransferJob *TCAnybusMonitorInterval::BitBtnClick(int tag)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    if (tag == 1) {
        const int code = Chosen();
        // The unit's interval word takes 4, 8 or 16 only: without a choice nothing is sent.
        if (!AnybusMonitor::IntervalCodeValid(code)) {
            if (Msge)
                Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, RadioGroup_Interval_->objectName());
            return nullptr;
        }
        UnitSettingUi::TTransmitOptions options;
        options.ask = false;
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, code](TTransferContext &cx) {
            return cx.Comms().TransferAnybusInterval(unit, code, 1) == 0 ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        }, options);
    }
    if (tag == 2) {
        // The transfer writes this value and the completion handler reads it after BitBtnClick has
        // returned, so both share ownership of it. A read reports its result as the code itself,
        // with negative meaning failure, while a write reports success as 0.
        auto code = std::make_shared<int>(-1);
        QPointer<TCAnybusMonitorInterval> self(this);
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, code](TTransferContext &cx) {
                *code = cx.Comms().TransferAnybusInterval(unit, 0, 0);
                return *code >= 0 ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
            },
            [self, code](bool ok) {
                if (ok && self)
                    self->Choose(*code);
            });
    }
    if (tag == 3)
        close();
    return nullptr;
}
