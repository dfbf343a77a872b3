/*
 * Edits a set of single-value options of one unit and exchanges them with it as one STOTHERSETTING
 * record. Most options are lists kept in List_ by option number, and two are number fields filled
 * from a keypad. Choices and ShowChoices move values between the controls and a TOtherChoices,
 * which UnitSetting converts to and from the record. Showing the window or picking a unit starts
 * no transfer: values come in by the Receive button and go out by Transmit. The filter value has
 * no visible control and is carried along in filter_.
 */
#include "VMKMasterCOthe.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

QPointer<TCOthe> COthe;

using namespace UnitSetting;

namespace {
const QString kSection = QStringLiteral("COthe");
// Control names by option number. They are looked up as kNames[o], so their order must follow the
// OTHER_ constants and not the order on screen.
const char *const kNames[OTHER_CONTROLS] = {"Trci", "Trmt", "Lsi", "Zeca", "Filt", "PJ_Wait", "OperateHistory",
                                            "Use_F_LDRT", "JudgingMethod", "AutoMove0mm", "AutoSkip",
                                            "AutoSkipValue", "Use_P_LDRT"};
// Shown top to bottom (the hidden filter last).
const int kOrder[OTHER_CONTROLS] = {OTHER_TRCI, OTHER_TRMT, OTHER_LSI, OTHER_ZECA, OTHER_AUTO_SKIP,
                                    OTHER_AUTO_SKIP_VALUE, OTHER_PJ_WAIT, OTHER_HISTORY, OTHER_F_LDRT,
                                    OTHER_P_LDRT, OTHER_JUDGING, OTHER_AUTO_MOVE, OTHER_FILT};
} // namespace

TCOthe *TCOthe::Create(QWidget *owner)
{
    COthe = new TCOthe(owner);
    return COthe;
}

TCOthe::TCOthe(QWidget *owner) : TVmkForm(owner, QStringLiteral("COthe"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Others setting"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setMaxVisibleItems(12);
    Sp_->setGeometry(230, 10, 70, 24);

    for (int row = 0; row < OTHER_CONTROLS; ++row) {
        const int o = kOrder[row];
        // Label1 is already the unit's caption, so option 0 gets Label2, option 1 gets Label3 and
        // so on.
        const QByteArray labelName = "Label" + QByteArray::number(o + 2);
        auto *label = MakeControl<QLabel>(this, labelName.constData(), "TLabel", OtherOptionLabel(o));
        label->setGeometry(10, 46 + 30 * row, 216, 20);
        QWidget *control = nullptr;
        if (o == OTHER_LSI || o == OTHER_AUTO_SKIP_VALUE) {
            auto *edit = MakeControl<QLineEdit>(this, kNames[o], "TEdit");
            // The tag picks the limits in KeyRange. The lambda keeps its own copy, since the local
            // is gone by the time the keypad opens.
            const int tag = o == OTHER_LSI ? 0 : 1;
            edit->setProperty("Tag", tag);
            edit->setAlignment(Qt::AlignRight);
            UnitSettingUi::AttachSettingKeypad(edit, [tag] { return KeyRange(tag); });
            (o == OTHER_LSI ? Lsi_ : AutoSkipValue_) = edit;
            control = edit;
        } else {
            auto *list = MakeControl<QComboBox>(this, kNames[o], "TComboBox");
            list->addItems(OtherOptionItems(o));
            // Adding items to an empty combo box selects the first one. Going back to -1 keeps the
            // window from showing values that no unit has given.
            list->setCurrentIndex(-1);
            List_[o] = list;
            control = list;
        }
        control->setGeometry(230, 44 + 30 * row, 110, 24);
        if (o == OTHER_FILT) {
            // Kept for the unit but not offered: its value goes back as it came.
            label->hide();
            control->hide();
        }
    }
    // The user cannot pick a row in a hidden list, so it must not start without a choice like the
    // others.
    List_[OTHER_FILT]->setCurrentIndex(0);

    // The hidden filter is last in kOrder, so the buttons take its place: with 13 rows this is 46
    // + 30 * 12 + 6 = 412, and the window is 450 high.
    const int buttonY = 46 + 30 * (OTHER_CONTROLS - 1) + 6;
    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 112, buttonY, 104, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's options.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(350, buttonY + 38);
    FormCreated();
}

TCOthe::~TCOthe()
{
    if (COthe == this)
        COthe = nullptr;
}

// Tag 1 allows 1 to 30. Any other tag, including the 0 of Lsi_, gets 0 to 1000.
STKEYRANGE TCOthe::KeyRange(int tag)
{
    if (tag == 1)
        return MakeKeyRange(1, 30, 0, QStringLiteral("Current"), QString());
    return MakeKeyRange(0, 1000, 0, QStringLiteral("Interval"), QString());
}

void TCOthe::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // A stored row outside the list becomes the first unit. The options stay blank until the user
    // receives them.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCOthe::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

TOtherChoices TCOthe::Choices() const
{
    TOtherChoices c;
    // The two keypad fields have null in List_, so their entries in c.list keep the default and
    // their text is copied separately below.
    for (int o = 0; o < OTHER_CONTROLS; ++o)
        if (List_[o])
            c.list[o] = List_[o]->currentIndex();
    c.lsi = Lsi_->text();
    c.autoSkipValue = AutoSkipValue_->text();
    // The number kept from the last receive is sent, not the row of the hidden list.
    c.filter = filter_;
    return c;
}

void TCOthe::ShowChoices(const TOtherChoices &c)
{
    for (int o = 0; o < OTHER_CONTROLS; ++o)
        if (List_[o])
            List_[o]->setCurrentIndex(c.list[o]);
    Lsi_->setText(c.lsi);
    AutoSkipValue_->setText(c.autoSkipValue);
    filter_ = c.filter;
}

TTransferJob *TCOthe::BitBtnClick(int tag)
{
    // The unit is the one chosen at the moment of the click. Values received from unit 3 can
    // therefore be sent to unit 4 by picking it in between.
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCOthe> self(this);
    switch (tag) {
    case 0: {
        if (!IsAllOperationsMode())
            return nullptr;
        // Shared with the lambda, because the transfer runs on after this method has returned.
        auto record = std::make_shared<STOTHERSETTING>();
        QString refusal;
        // No transfer starts unless a full record can be built. The refusal text goes into the
        // warning as its detail.
        if (!OtherRecordFromChoices(Choices(), record.get(), &refusal)) {
            if (Msge)
                Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, refusal);
            return nullptr;
        }
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, record](TTransferContext &cx) {
            // The last argument is the direction: 1 writes the record to the unit, and 0 in the
            // receive below reads it.
            return cx.Comms().TransferOtherSettings(unit, record.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        auto record = std::make_shared<STOTHERSETTING>();
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, record](TTransferContext &cx) {
                return cx.Comms().TransferOtherSettings(unit, record.get(), 0) ? UnitSettingUi::kDone
                                                                               : UnitSettingUi::kFailed;
            },
            [self, record](bool ok) {
                if (ok) {
                    self->ShowChoices(OtherChoicesFromRecord(*record));
                    return;
                }
                // Every option control cleared; the hidden multiplier keeps what it had.
                TOtherChoices none;
                // ShowChoices overwrites filter_ and the hidden list along with the rest. Both are
                // copied into the blank set first, because the user has no control to set them
                // again after a failed read.
                none.filter = self->filter_;
                none.list[OTHER_FILT] = self->List_[OTHER_FILT]->currentIndex();
                self->ShowChoices(none);
            });
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
