/*
 * Reads, shows, edits and sends the rate and device of a unit's three serial channels, plus the
 * event that starts printer output. The controls hold the window's sole copy of the settings:
 * Choices turns their indexes into a TPortChoices, ShowChoices does the reverse, and UnitSetting
 * converts between that and the STPORTSETTING record a transfer carries. A receive starts when the
 * window is shown and again when the user picks another unit, so the lists follow the unit.
 * Transmit builds the record first and starts no transfer when that is refused.
 */
#include "VMKMasterCOFmt.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

QPointer<TCOFmt> COFmt;

namespace {
const QString kSection = QStringLiteral("COFmt");

// Checks the button with this id. An id the group does not have, such as -1, leaves no button
// checked, and checkedId() then gives -1 again, so "no choice" survives a round trip through
// ShowChoices and Choices.
void SetChoice(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while the buttons are cleared and then put back.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}
} // namespace

TCOFmt *TCOFmt::Create(QWidget *owner)
{
    COFmt = new TCOFmt(owner);
    return COFmt;
}

TCOFmt::TCOFmt(QWidget *owner) : TVmkForm(owner, QStringLiteral("COFmt"))
{
    // Closing destroys the window, so code that may run later, such as the end of a receive, holds
    // it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Port setting"));
    auto *label = MakeControl<QLabel>(this, "Label7", "TLabel", QStringLiteral("SP No.:"));
    label->setGeometry(10, 12, 50, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setProperty("Tag", 0);
    UnitSettingUi::FillUnitList(SNo_);
    SNo_->setGeometry(64, 10, 70, 24);
    // activated comes from the user's picks alone. Setting the index in code, as FormShow does,
    // starts no receive here.
    connect(SNo_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(SNo_); });

    // Group boxes in the window's order: CH1, CH2 (channel 3), RS-485 (channel 2).
    struct Group { int channel; const char *box, *caption, *labelB, *labelD, *baud, *device; };
    static const Group groups[3] = {
        {1, "GroupBox1", "RS-232C CH1", "Label1", "Label2", "CH1B", "CH1D"},
        {3, "GroupBox2", "RS-232C CH2", "Label3", "Label4", "CH3B", "CH3D"},
        {2, "GroupBox3", "RS-485", "Label5", "Label6", "CH2B", "CH2D"},
    };
    for (int g = 0; g < 3; ++g) {
        const Group &d = groups[g];
        auto *box = MakeControl<QGroupBox>(this, d.box, "TGroupBox", QString::fromLatin1(d.caption));
        box->setGeometry(10, 44 + g * 84, 280, 76);
        MakeControl<QLabel>(box, d.labelB, "TLabel", QStringLiteral("Baud rate:"))->setGeometry(10, 22, 80, 20);
        MakeControl<QLabel>(box, d.labelD, "TLabel", QStringLiteral("Devices:"))->setGeometry(10, 48, 80, 20);
        auto *baud = MakeControl<QComboBox>(box, d.baud, "TComboBox");
        baud->setProperty("Tag", 1);
        // Choices reads back the row index and not the text, so the order of SerialBaudItems gives
        // each row its meaning.
        for (int rate : UnitSetting::SerialBaudItems(d.channel))
            baud->addItem(QString::number(rate));
        baud->setGeometry(96, 20, 170, 24);
        auto *device = MakeControl<QComboBox>(box, d.device, "TComboBox");
        device->setProperty("Tag", 2);
        const std::vector<int32_t> codes = UnitSetting::SerialDeviceItems(d.channel);
        for (int32_t code : codes)
            device->addItem(UnitSetting::SerialDeviceName(code), code);
        device->setGeometry(96, 46, 170, 24);
        connect(device, QOverload<int>::of(&QComboBox::activated), this, [this, device] { ComboBoxChange(device); });
        // The arrays follow the channel number, not the place on screen: the second box is channel
        // 3, so g = 1 fills index 2, and the RS-485 box fills index 1.
        Baud_[d.channel - 1] = baud;
        Device_[d.channel - 1] = device;
    }

    Prt_ = MakeControl<QGroupBox>(this, "Prt", "TRadioGroup", QStringLiteral("Printer data out trigger"));
    Prt_->setGeometry(10, 298, 280, 52);
    prtGroup_ = new QButtonGroup(this);
    const char *const triggers[2] = {"Program end", "Communication"};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(triggers[i]), Prt_);
        b->setGeometry(10 + i * 130, 22, 124, 20);
        // The button's id is the trigger value that Choices reports: 0 for Program end, 1 for
        // Communication.
        prtGroup_->addButton(b, i);
    }

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setGeometry(10 + tag * 94, 360, 88, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's serial settings.
    MarkUnitChanging(buttons_[0]);
    // The mask keeps the window's type and drops its other hints. The title bar then gets just the
    // buttons named here, with no maximise button to go against the fixed size.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(300, 398);
    FormCreated();
}

TCOFmt::~TCOFmt()
{
    // Create may already have stored a newer window. The older one must not clear that pointer
    // when it goes.
    if (COFmt == this)
        COFmt = nullptr;
}

void TCOFmt::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleNo"), 0);
    // A stored row that the list does not have, such as -1 or one past its end, falls back to the
    // first unit. The row must be set before Receive, which takes the unit from the list.
    SNo_->setCurrentIndex(index >= 0 && index < SNo_->count() ? index : 0);
    Receive();
}

bool TCOFmt::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
    return true;
}

int TCOFmt::SelectedUnit() const
{
    return TSystemData::SelectedUnit(SNo_);
}

// A list with no row chosen gives -1, and so does a printer group with no button checked. These
// values are passed on as they are, and PortRecordFromChoices decides whether a record can be
// built from them.
UnitSetting::TPortChoices TCOFmt::Choices() const
{
    UnitSetting::TPortChoices c;
    for (int i = 0; i < UnitSetting::kSerialChannels; ++i) {
        c.baud[i] = Baud_[i]->currentIndex();
        c.device[i] = Device_[i]->currentIndex();
    }
    c.trigger = prtGroup_->checkedId();
    return c;
}

void TCOFmt::ShowChoices(const UnitSetting::TPortChoices &c)
{
    for (int i = 0; i < UnitSetting::kSerialChannels; ++i) {
        Baud_[i]->setCurrentIndex(c.baud[i]);
        Device_[i]->setCurrentIndex(c.device[i]);
        // The device decides whether the rate can be changed, so this is worked out anew each time
        // choices are shown. Channels count from 1 and the arrays from 0.
        Baud_[i]->setEnabled(UnitSetting::BaudListEnabled(i + 1, c.device[i]));
    }
    SetChoice(prtGroup_, c.trigger);
}

void TCOFmt::ComboBoxChange(QComboBox *box)
{
    if (box == SNo_) {
        Receive();
        return;
    }
    for (int i = 0; i < UnitSetting::kSerialChannels; ++i)
        if (box == Device_[i]) {
            // The snapshot already holds the device just picked. The rule may change the rate that
            // goes with it, and that rate is written back for this one channel, so the other two
            // keep what they show.
            UnitSetting::TPortChoices c = Choices();
            UnitSetting::ApplyDeviceRule(c, i + 1);
            Baud_[i]->setCurrentIndex(c.baud[i]);
            Baud_[i]->setEnabled(UnitSetting::BaudListEnabled(i + 1, c.device[i]));
        }
}

// Gives the started job to the caller, or null when no job was started, as for Close or an unknown
// tag.
TTransferJob *TCOFmt::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: return Transmit();
    case 1: return Receive();
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}

TTransferJob *TCOFmt::Transmit()
{
    if (!IsAllOperationsMode())
        return nullptr;
    // The job runs on after this method returns, so the record is shared with the lambda, which
    // keeps it alive for the transfer.
    auto record = std::make_shared<STPORTSETTING>();
    QString refusal;
    // A list without a choice would write rate or trigger 0 and cut the device's link.
    if (!UnitSetting::PortRecordFromChoices(Choices(), record.get(), &refusal)) {
        if (Msge)
            Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, refusal);
        return nullptr;
    }
    const int unit = SelectedUnit();
    UnitSettingUi::TTransmitOptions options;
    options.ask = false;
    return UnitSettingUi::StartTransmit(
        this, this, unit,
        [unit, record](TTransferContext &cx) {
            // The last argument is the direction: 1 sends the record to the unit, while the 0 in
            // Receive fills it from the unit.
            return cx.Comms().TransferPortSetting(unit, record.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        options);
}

TTransferJob *TCOFmt::Receive()
{
    const int unit = SelectedUnit();
    // Shared by two lambdas: the transfer fills it, then the end handler turns it into list
    // choices. The handler reads it just when the transfer reports success.
    auto record = std::make_shared<STPORTSETTING>();
    QPointer<TCOFmt> self(this);
    // Silent either way; a failed read leaves every list without a choice.
    return UnitSettingUi::StartReceive(
        this, this,
        [unit, record](TTransferContext &cx) {
            return cx.Comms().TransferPortSetting(unit, record.get(), 0) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        [self, record](bool ok) { self->ShowChoices(ok ? UnitSetting::PortChoicesFromRecord(*record) : UnitSetting::TPortChoices {}); },
        false);
}
