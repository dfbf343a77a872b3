/*
 * Sends one date format choice to a unit, or reads the unit's own choice back. BitBtnClick handles
 * both directions by tag: Transmit copies the checked radio button's index into a job, and Receive
 * starts a job whose result comes back through SetDateFormat. The number lives in a shared_ptr,
 * because the job runs on after the click handler has returned. FormShow and FormCloseQuery carry
 * the selected list position from one opening to the next in the forms ini file.
 */
#include "VMKMasterCDFmt.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingForms.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

QPointer<TCDFmt> CDFmt;

namespace {
const QString kSection = QStringLiteral("CDFmt");
}

TCDFmt *TCDFmt::Create(QWidget *owner)
{
    CDFmt = new TCDFmt(owner);
    return CDFmt;
}

TCDFmt::TCDFmt(QWidget *owner) : TVmkForm(owner, QStringLiteral("CDFmt"))
{
    // Closing destroys the form, so the job lambdas hold the unit number and the shared value
    // rather than the form itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Format(VMK)"));
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    label->setGeometry(10, 12, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 70, 24);

    DFmt_ = MakeControl<QGroupBox>(this, "DFmt", "TRadioGroup", QStringLiteral("Date format"));
    DFmt_->setGeometry(10, 44, 300, 52);
    group_ = new QButtonGroup(this);
    const QStringList items = UnitSetting::DateFormatItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], DFmt_);
        b->setGeometry(10 + i * 96, 22, 90, 20);
        // The button id is the item's index, which lets checkedId() and button(index) work with
        // the format number directly.
        group_->addButton(b, i);
    }
    SetDateFormat(0);

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 102, 106, 96, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's date format.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(320, 144);
    FormCreated();
}

TCDFmt::~TCDFmt()
{
    // A newer form may already have taken the global, and that pointer must survive the end of the
    // older form.
    if (CDFmt == this)
        CDFmt = nullptr;
}

void TCDFmt::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // A stored -1 or an index past the end of the list selects the first entry instead.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCDFmt::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

int TCDFmt::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

int TCDFmt::DateFormat() const
{
    return group_->checkedId();
}

void TCDFmt::SetDateFormat(int index)
{
    // A word outside the three formats shows no choice rather than a wrong one.
    if (QAbstractButton *b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group won't let its checked button be unchecked, so exclusivity is lifted for
    // the loop and then restored. Afterwards DateFormat() returns -1, which Transmit refuses to
    // send.
    group_->setExclusive(false);
    for (QAbstractButton *b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

TTransferJob *TCDFmt::BitBtnClick(int tag)
{
    const int unit = SelectedUnit();
    QPointer<TCDFmt> self(this);
    switch (tag) {
    case 0: {
        if (!IsAllOperationsMode())
            return nullptr;
        auto value = std::make_shared<int32_t>(DateFormat());
        if (*value < 0) {
            // Nothing chosen: nothing to write.
            if (Msge)
                Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, DFmt_->title());
            return nullptr;
        }
        // The last argument of TransferDateFormat picks the direction: 1 here writes the value to
        // the unit, 0 in the Receive case fills it from the unit.
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, value](TTransferContext &cx) {
            return cx.Comms().TransferDateFormat(unit, value.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        auto value = std::make_shared<int32_t>(0);
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, value](TTransferContext &cx) {
                return cx.Comms().TransferDateFormat(unit, value.get(), 0) ? UnitSettingUi::kDone
                                                                           : UnitSettingUi::kFailed;
            },
            [self, value](bool ok) {
                // A failed read leaves the choice on screen as it was.
                if (ok)
                    self->SetDateFormat(UnitSetting::DateFormatIndex(*value));
            });
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
