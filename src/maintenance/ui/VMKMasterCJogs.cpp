/*
 * Edits the JOG speeds and thrust of one unit and moves them to and from it by transfer jobs.
 * Transmit gathers the texts through Fields, converts them to a record and sends that; Receive
 * reads a record and shows it through ShowFields. Each record is held by a shared pointer, so it
 * outlives the click that started the job. A successful Receive also sets maximumSpeed_, from
 * which the upper limit of the speed keypad is worked out.
 */
#include "VMKMasterCJogs.h"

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

QPointer<TCJogs> CJogs;

namespace {
const QString kSection = QStringLiteral("CJogs");

// Falls back to two decimals when there is no system data or its format is empty, so 12.5 shows as
// 12.50. It is asked at each Receive, so a changed format applies from the next one.
QString SpeedFormat()
{
    return SystemData && !SystemData->SpeedFormat_.isEmpty() ? SystemData->SpeedFormat_ : QStringLiteral("%1.2f");
}
} // namespace

TCJogs *TCJogs::Create(QWidget *owner)
{
    CJogs = new TCJogs(owner);
    return CJogs;
}

TCJogs::TCJogs(QWidget *owner) : TVmkForm(owner, QStringLiteral("CJogs"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("JOG speed"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(180, 10, 70, 24);

    const char *const labels[4] = {"Label4", "Label6", "Label8", "Label10"};
    // Rows are 30 pixels apart: the field for speed 3 sits at 44 + 90 = 134 and the thrust field
    // follows at 164. labels holds four names, so raising kJogSpeeds needs more names and a new
    // layout below.
    for (int i = 0; i < UnitSetting::kJogSpeeds; ++i) {
        MakeControl<QLabel>(this, labels[i], "TLabel", QStringLiteral("JOG speed %1 (mm/s):").arg(i))
            ->setGeometry(10, 46 + 30 * i, 166, 20);
        const QByteArray name = "Jogs" + QByteArray::number(i);
        Jogs_[i] = MakeControl<QLineEdit>(this, name.constData(), "TEdit");
        Jogs_[i]->setProperty("Tag", 0);
        Jogs_[i]->setGeometry(180, 44, 100, 24);
        Jogs_[i]->move(180, 44 + 30 * i);
        Jogs_[i]->setAlignment(Qt::AlignRight);
        // The range is given as a function, not as a value: the speed limit depends on
        // maximumSpeed_, which is still 0 here and changes with each successful Receive.
        UnitSettingUi::AttachSettingKeypad(Jogs_[i], [this] { return KeyRange(0); });
    }
    MakeControl<QLabel>(this, "Label7", "TLabel", QStringLiteral("JOG Thrust control (%):"))->setGeometry(10, 166, 166, 20);
    JogT_ = MakeControl<QLineEdit>(this, "JogT", "TEdit");
    JogT_->setProperty("Tag", 1);
    JogT_->setGeometry(180, 164, 100, 24);
    JogT_->setAlignment(Qt::AlignRight);
    UnitSettingUi::AttachSettingKeypad(JogT_, [this] { return KeyRange(1); });
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Tool type:"))->setGeometry(10, 200, 166, 20);
    Tty_ = MakeControl<QLabel>(this, "Tty", "TPanel");
    Tty_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Tty_->setGeometry(180, 198, 160, 24);

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 112, 236, 104, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's JOG speeds and thrust.
    MarkUnitChanging(buttons_[0]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(350, 274);
    FormCreated();
}

TCJogs::~TCJogs()
{
    // Leaves the pointer alone if Create has since put another window in it.
    if (CJogs == this)
        CJogs = nullptr;
}

void TCJogs::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // The stored number is a position in the list, not a unit number. The list may be shorter than
    // when it was saved: a stored 5 with four entries selects the first.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCJogs::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

int TCJogs::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

STKEYRANGE TCJogs::KeyRange(int tag) const
{
    // The thrust is a whole percentage with fixed limits; the speeds take two decimals and a limit
    // that depends on the unit last received.
    if (tag == 1)
        return MakeKeyRange(UnitSetting::kJogThrustMin, UnitSetting::kJogThrustMax, 0, QStringLiteral("JOG Thrust"),
                            QStringLiteral("%"));
    return MakeKeyRange(0, UnitSetting::JogSpeedKeypadMax(maximumSpeed_), 2, QStringLiteral("Speed"),
                        QStringLiteral("mm/s"));
}

// Hands over the texts just as they stand; JogRecordFromFields does the checking. The tool type
// goes along although it is a label the user cannot edit.
UnitSetting::TJogFields TCJogs::Fields() const
{
    UnitSetting::TJogFields f;
    for (int i = 0; i < UnitSetting::kJogSpeeds; ++i)
        f.speeds[i] = Jogs_[i]->text();
    f.thrust = JogT_->text();
    f.toolType = Tty_->text();
    return f;
}

void TCJogs::ShowFields(const UnitSetting::TJogFields &f)
{
    for (int i = 0; i < UnitSetting::kJogSpeeds; ++i)
        Jogs_[i]->setText(f.speeds[i]);
    JogT_->setText(f.thrust);
    Tty_->setText(f.toolType);
}

TTransferJob *TCJogs::BitBtnClick(int tag)
{
    // Read once at the click and captured by value, so choosing another unit while the job runs
    // does not redirect it.
    const int unit = SelectedUnit();
    QPointer<TCJogs> self(this);
    switch (tag) {
    case 0: {
        // Only Transmit needs the operation mode, because it changes the unit; Receive is open
        // without it. The null result tells the caller that no job was started.
        if (!IsAllOperationsMode())
            return nullptr;
        auto jog = std::make_shared<STJOGSETTING>();
        QString refusal;
        // A speed beyond the word would go out as a negative speed.
        if (!UnitSetting::JogRecordFromFields(Fields(), jog.get(), &refusal)) {
            if (Msge)
                Msge->WarningDetail(UnitSettingUi::kValueRefusedMessage, refusal);
            return nullptr;
        }
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, jog](TTransferContext &cx) {
            return cx.Comms().TransferJogSpeeds(unit, jog.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        auto jog = std::make_shared<STJOGSETTING>();
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, jog](TTransferContext &cx) {
                return cx.Comms().TransferJogSpeeds(unit, jog.get(), 0) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
            },
            [self, jog](bool ok) {
                // After a failed read the fields and the speed limit keep their former values.
                if (!ok)
                    return;
                self->ShowFields(UnitSetting::JogFieldsFromRecord(*jog, SpeedFormat()));
                self->maximumSpeed_ = jog->SpeedLimit;
            });
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
