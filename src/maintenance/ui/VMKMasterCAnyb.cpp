/*
 * Edits one unit's Anybus settings on a fixed-size form and exchanges them with that unit.
 * Controls and ShowControls carry the widget states to and from a plain struct, and helper
 * functions convert that struct to and from the unit's record. Transmit builds the record and, for
 * a static extension mode, reads the controller's type before Write starts the sending job.
 * Receive goes the other way and fills the form from the record it got. The form itself stores
 * only the index of the selected unit between showings.
 */
#include "VMKMasterCAnyb.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

QPointer<TCAnyb> CAnyb;

using namespace UnitSetting;

namespace {
const QString kSection = QStringLiteral("CAnyb");
constexpr int kOldControllerMessage = 164;
constexpr int kRestartMessage = 86;

// Places the items row by row and gives each button its list position as id, which checkedId later
// returns. The Use group is 400 wide with 4 columns, so a column is (400 - 16) / 4 = 96 pixels:
// its two buttons start at x 8 and 104 and are 92 wide. The button group is a child of the box and
// is deleted with it.
QGroupBox *RadioGroup(QWidget *parent, const char *name, const QString &caption, const QStringList &items,
                      QButtonGroup **group, int columns, const QRect &at)
{
    auto *box = MakeControl<QGroupBox>(parent, name, "TRadioGroup", caption);
    box->setGeometry(at);
    *group = new QButtonGroup(box);
    const int width = (at.width() - 16) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        b->setGeometry(8 + (i % columns) * width, 22 + (i / columns) * 22, width - 4, 20);
        (*group)->addButton(b, i);
    }
    return box;
}

// Checks the button with this id. An id that has no button, such as the -1 that checkedId returns
// for no choice, leaves the whole group unchecked.
void Choose(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the loop and restored afterwards.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}
} // namespace

TCAnyb *TCAnyb::Create(QWidget *owner)
{
    // The constructor is private, so forms are made here, and the global pointer names the newest
    // one.
    CAnyb = new TCAnyb(owner);
    return CAnyb;
}

TCAnyb::TCAnyb(QWidget *owner) : TVmkForm(owner, QStringLiteral("CAnyb"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anybus"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(74, 10, 70, 24);

    Use_ = RadioGroup(this, "Use", QStringLiteral("Type selection"), {QStringLiteral("PIO"), QStringLiteral("Anybus")},
                      &use_, 4, QRect(10, 42, 400, 48));
    connect(use_, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });
    Sig_ = RadioGroup(this, "Sig", QStringLiteral("Stop signal"),
                      {QStringLiteral("Wire"), QStringLiteral("AnyBus"), QStringLiteral("Both")}, &sig_, 3,
                      QRect(10, 96, 400, 48));
    // The hidden group shares its place with the device type row below. It still holds a value:
    // ShowControls sets it and Controls reads it back.
    Sig_->hide();
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Device type:"))->setGeometry(10, 100, 90, 20);
    Mon_ = MakeControl<QComboBox>(this, "Mon", "TComboBox");
    Mon_->addItems(AnybusKindItems());
    // Qt selects the first item when an empty combo box is filled; -1 brings back the state of no
    // choice.
    Mon_->setCurrentIndex(-1);
    Mon_->setGeometry(104, 98, 140, 24);
    Extension_ = MakeControl<QComboBox>(this, "ComboBox_Extension", "TComboBox");
    Extension_->addItems(AnybusExtensionItems());
    Extension_->setCurrentIndex(-1);
    Extension_->setGeometry(254, 98, 156, 24);

    auto *ip = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("EtherNet/IP"));
    ip->setGeometry(10, 130, 400, 124);
    UseIp_ = MakeControl<QCheckBox>(ip, "CheckBox_Use_IP", "TCheckBox", QStringLiteral("Use"));
    UseIp_->setGeometry(10, 20, 80, 20);
    static const char *const rows[3] = {"IP", "SM", "GW"};
    static const char *const labels[3] = {"IP Address:", "Sub net mask:", "Gateway:"};
    for (int r = 0; r < 3; ++r) {
        MakeControl<QLabel>(ip, ("Label" + QByteArray::number(3 + r)).constData(), "TLabel",
                            QString::fromLatin1(labels[r]))
            ->setGeometry(10, 44 + 26 * r, 100, 20);
        for (int k = 0; k < 4; ++k) {
            const QByteArray name = QByteArray("Edit_") + rows[r] + QByteArray::number(k + 1);
            QLineEdit *e = MakeControl<QLineEdit>(ip, name.constData(), "TEdit");
            e->setGeometry(116 + 68 * k, 42 + 26 * r, 60, 22);
            e->setAlignment(Qt::AlignRight);
            UnitSettingUi::AttachSettingKeypad(e, [] { return OctetRange(); });
            // The rows lie one after the other in the array: IP address 0 to 3, subnet mask 4 to
            // 7, gateway 8 to 11. The gateway's second field, r = 2 and k = 1, is 4 * 2 + 1 = 9.
            Octet_[4 * r + k] = e;
        }
    }
    ComCheck_ = RadioGroup(this, "ComCheck", QStringLiteral("Check communication"),
                           {QStringLiteral("Yes"), QStringLiteral("No")}, &comCheck_, 2, QRect(10, 260, 400, 48));
    auto *sn = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Station name"));
    sn->setGeometry(10, 314, 400, 52);
    UseSn_ = MakeControl<QCheckBox>(sn, "CheckBox_Use_SN", "TCheckBox", QStringLiteral("Use"));
    UseSn_->setGeometry(10, 22, 60, 20);
    StationName_ = MakeControl<QLineEdit>(sn, "Edit_StationName", "TEdit");
    StationName_->setMaxLength(kStationNameLength);
    StationName_->setGeometry(80, 20, 200, 22);
    Anybus4_ = MakeControl<QCheckBox>(this, "CheckBox_Anybus_", "TCheckBox", QStringLiteral("4 times extension"));
    Anybus4_->setEnabled(false);
    Anybus4_->hide();

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 112, 376, 104, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's fieldbus settings.
    MarkUnitChanging(buttons_[0]);
    // Keeps the window type and replaces the hint bits. The list leaves out the maximize button,
    // in line with the fixed size set next.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 414);
    FormCreated();
}

TCAnyb::~TCAnyb()
{
    // If a later form has replaced this one in the global pointer, that form must stay reachable.
    if (CAnyb == this)
        CAnyb = nullptr;
}

STKEYRANGE TCAnyb::OctetRange()
{
    return MakeKeyRange(0, 255, 0, QStringLiteral("Address"), QString());
}

void TCAnyb::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // The stored index may not fit the present unit list. With 8 units, a stored 9 or -1 selects
    // the first one.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCAnyb::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

void TCAnyb::RadioGroupClick()
{
    // Only Anybus, id 1, opens the extension box. With PIO or no choice it is disabled but keeps
    // its selection, which Controls goes on reading.
    Extension_->setEnabled(use_->checkedId() == 1);
}

TAnybusControls TCAnyb::Controls() const
{
    // Takes the states as they are: -1 stands for no choice in groups and combo boxes, and the
    // octets stay text. Checking is left to AnybusRecordFromControls, which can refuse them.
    TAnybusControls c;
    c.use = use_->checkedId();
    c.sig = sig_->checkedId();
    c.mon = Mon_->currentIndex();
    c.extension = Extension_->currentIndex();
    c.comCheck = comCheck_->checkedId();
    c.useIp = UseIp_->isChecked();
    c.useStationName = UseSn_->isChecked();
    for (int i = 0; i < kAnybusOctets; ++i)
        c.octets[i] = Octet_[i]->text();
    c.stationName = StationName_->text();
    return c;
}

void TCAnyb::ShowControls(const TAnybusControls &c)
{
    // Setting the buttons from code does not emit idClicked, so the extension box keeps its
    // enabled state until RadioGroupClick is called.
    Choose(use_, c.use);
    Choose(sig_, c.sig);
    Mon_->setCurrentIndex(c.mon);
    Extension_->setCurrentIndex(c.extension);
    Choose(comCheck_, c.comCheck);
    UseIp_->setChecked(c.useIp);
    UseSn_->setChecked(c.useStationName);
    for (int i = 0; i < kAnybusOctets; ++i)
        Octet_[i]->setText(c.octets[i]);
    StationName_->setText(c.stationName);
}

TTransferJob *TCAnyb::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: return Transmit();
    case 1: return Receive();
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}

TTransferJob *TCAnyb::Transmit()
{
    // Without the all-operations mode the call ends silently, before the controls are read.
    if (!IsAllOperationsMode())
        return nullptr;
    STANYBUSSETTING record {};
    QString refusal;
    // A refused input starts no job; the refusal text goes into the warning as its detail.
    if (!AnybusRecordFromControls(Controls(), &record, &refusal)) {
        if (Msge)
            Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, refusal);
        return nullptr;
    }
    // The other modes need no type check, so the job returned here is already the writing one.
    if (!AnybusStaticExtension(record.ExtensionMode))
        return Write(record);
    // Older controllers have no static modes: asked before the question, nothing written.
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Filled by the version read and compared in the handler, so both lambdas share it.
    auto type = std::make_shared<int>(0);
    QPointer<TCAnyb> self(this);
    return UnitSettingUi::StartReceive(
        this, this,
        [unit, type](TTransferContext &cx) {
            return cx.Comms().ReadControllerVersion(unit, nullptr, type.get()) ? UnitSettingUi::kDone
                                                                              : UnitSettingUi::kFailed;
        },
        [self, type, record](bool ok) {
            if (!ok) {
                if (Msge)
                    Msge->Warning(6);
                return;
            }
            // A type equal to the minimum passes; a smaller one ends here with the warning, and
            // the unit keeps its settings.
            if (*type < kStaticExtensionMinType) {
                if (Msge)
                    Msge->Warning(kOldControllerMessage);
                return;
            }
            // Sends the copy captured when Transmit was called, so edits made on the form during
            // the version read do not get into it.
            self->Write(record);
        },
        false);
}

TTransferJob *TCAnyb::Write(const STANYBUSSETTING &record)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The job runs on after this call returns, so it gets its own copy instead of the caller's
    // reference.
    auto sent = std::make_shared<STANYBUSSETTING>(record);
    UnitSettingUi::TTransmitOptions options;
    options.thenMessage = kRestartMessage;
    return UnitSettingUi::StartTransmit(
        this, this, unit,
        [unit, sent](TTransferContext &cx) {
            // The last argument sets the direction: 1 sends the record, while Receive passes 0 to
            // have it filled.
            return cx.Comms().TransferAnybusSettings(unit, sent.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        options);
}

TTransferJob *TCAnyb::Receive()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The job writes into this record and the handler reads it, but only after a successful
    // transfer.
    auto got = std::make_shared<STANYBUSSETTING>();
    QPointer<TCAnyb> self(this);
    return UnitSettingUi::StartReceive(
        this, this,
        [unit, got](TTransferContext &cx) {
            return cx.Comms().TransferAnybusSettings(unit, got.get(), 0) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        [self, got](bool ok) {
            if (ok) {
                self->ShowControls(AnybusControlsFromRecord(*got));
                // ShowControls does not trigger the click handler, so the extension box is matched
                // to the received type here.
                self->RadioGroupClick();
                return;
            }
            // ComCheck and the extension keep what they show.
            TAnybusControls none;
            // ShowControls overwrites these two as well, so their present values are copied in
            // first. The remaining fields go to the defaults of a fresh TAnybusControls.
            none.extension = self->Extension_->currentIndex();
            none.comCheck = self->comCheck_->checkedId();
            self->ShowControls(none);
        });
}
