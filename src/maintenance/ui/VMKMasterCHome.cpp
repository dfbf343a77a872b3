/*
 * Reads and writes one unit's home positions: a system offset typed as text, and the table number
 * that selects its user home. Transmit and Receive both go through BitBtnClick, which takes what
 * it needs from the controls, starts a transfer job and returns it. The values travel in a shared
 * THomeRead, because the method has returned by the time the job uses them. A receive fills that
 * struct inside the job and sets the controls when the job has ended. The position in the unit
 * list is kept in the forms' INI file between showings.
 */
#include "VMKMasterCHome.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingForms.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <memory>

QPointer<TCHome> CHome;

namespace {
const QString kSection = QStringLiteral("CHome");

QString StrokeFormat()
{
    // The fallback prints two decimals, 12.5 as 12.50, and also serves when SystemData does not
    // exist.
    return SystemData && !SystemData->StrokeFormat_.isEmpty() ? SystemData->StrokeFormat_ : QStringLiteral("%1.2f");
}

struct THomeRead {
    float system = 0, user = 0;
    // A transmit puts a table number here, counted from 1. A receive starts from INT32_MIN, which
    // is no table number, until the transfer fills it in.
    int32_t entry = INT32_MIN;
};
} // namespace

TCHome *TCHome::Create(QWidget *owner)
{
    CHome = new TCHome(owner);
    return CHome;
}

TCHome::TCHome(QWidget *owner) : TVmkForm(owner, QStringLiteral("CHome"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Home"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(74, 10, 70, 24);

    auto *user = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("User home"));
    user->setGeometry(10, 44, 300, 84);
    MakeControl<QLabel>(user, "Label4", "TLabel", QStringLiteral("Table No.:"))->setGeometry(10, 22, 80, 20);
    Pn_ = MakeControl<QComboBox>(user, "Pn", "TComboBox");
    // Rows count from 0 but tables from 1: row 4 reads 05 and carries 5 as its data.
    for (int n = 1; n <= UnitSetting::kHomeTables; ++n)
        Pn_->addItem(QString::asprintf("%2.2d", n), n);
    // No table is preselected, so a transmit is refused until the user picks one or a receive sets
    // one.
    Pn_->setCurrentIndex(-1);
    Pn_->setGeometry(96, 20, 70, 24);
    MakeControl<QLabel>(user, "Label5", "TLabel", QStringLiteral("Value:"))->setGeometry(10, 52, 80, 20);
    Usr_ = MakeControl<QLabel>(user, "Usr", "TPanel");
    Usr_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Usr_->setGeometry(96, 50, 120, 24);
    MakeControl<QLabel>(user, "Label3", "TLabel", QStringLiteral("mm"))->setGeometry(222, 52, 40, 20);

    auto *sys = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Sys home"));
    sys->setGeometry(10, 136, 300, 56);
    MakeControl<QLabel>(sys, "Label2", "TLabel", QStringLiteral("Value:"))->setGeometry(10, 22, 80, 20);
    Sys_ = MakeControl<QLineEdit>(sys, "Sys", "TEdit");
    Sys_->setGeometry(96, 20, 120, 24);
    Sys_->setAlignment(Qt::AlignRight);
    UnitSettingUi::AttachSettingKeypad(Sys_, [] { return SysRange(); });
    MakeControl<QLabel>(sys, "Label14", "TLabel", QStringLiteral("mm"))->setGeometry(222, 22, 40, 20);

    static const char *const captions[3] = {"Transmit", "Receive", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        // Steps of 102 for a width of 96 leave gaps of 6; the third button starts at 214 and ends
        // at 310 in the 320 wide window.
        b->setGeometry(10 + tag * 102, 202, 96, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Writes the unit's home offset and its user home.
    MarkUnitChanging(buttons_[0]);
    // Keeps the window type bits and replaces the hints; without a maximise hint the frame matches
    // the fixed size.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(320, 240);
    FormCreated();
}

TCHome::~TCHome()
{
    // Create may already have pointed CHome at a newer window, and the end of the older one must
    // not clear that.
    if (CHome == this)
        CHome = nullptr;
}

STKEYRANGE TCHome::SysRange()
{
    return MakeKeyRange(-UnitSetting::kSystemHomeLimit, UnitSetting::kSystemHomeLimit, 2, QStringLiteral("Sys home"),
                        QStringLiteral("mm"));
}

void TCHome::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // A stored position outside the list, such as -1 saved with nothing chosen, falls back to the
    // first unit.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCHome::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

TTransferJob *TCHome::BitBtnClick(int tag)
{
    // Read once per click and captured by value, so changing the list during a transfer does not
    // redirect the running job.
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCHome> self(this);
    switch (tag) {
    case 0: {
        if (!IsAllOperationsMode())
            return nullptr;
        // Table 0 names no entry: the unit's active user home would be left undefined.
        if (Pn_->currentIndex() < 0) {
            if (Msge)
                Msge->WarningDetail(UnitSettingUi::kNoChoiceMessage, QStringLiteral("User home: Table No."));
            return nullptr;
        }
        // h counts hundredths of a millimetre: 1234 goes out as 12.34. Text that does not parse
        // goes out as 0.
        int32_t h = 0;
        if (!UnitSetting::ParseHundredths(Sys_->text(), &h))
            h = 0;
        auto sent = std::make_shared<THomeRead>();
        sent->system = float(h) / 100.0f;
        sent->entry = Pn_->currentIndex() + 1;
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, sent](TTransferContext &cx) {
            return cx.Comms().TransferHomePosition(unit, &sent->system, 1, &sent->user, &sent->entry)
                       ? UnitSettingUi::kDone
                       : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        auto got = std::make_shared<THomeRead>();
        auto ok = std::make_shared<bool>(false);
        // Done unless the line failed: a unit whose table number names no entry still shows its
        // offset.
        TTransferJob *job = UnitSettingUi::StartReceive(
            this, this,
            [unit, got, ok](TTransferContext &cx) {
                *ok = cx.Comms().TransferHomePosition(unit, &got->system, 0, &got->user, &got->entry);
                // The job needs only the verdict, so it passes an empty format. The texts are
                // built by a second call once the job has ended.
                bool shown = false;
                UnitSetting::HomeFieldsFromRead(*ok, got->system, got->user, got->entry, QString(), &shown);
                return shown ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
            },
            [self, got, ok](bool) {
                const UnitSetting::THomeFields f =
                    UnitSetting::HomeFieldsFromRead(*ok, got->system, got->user, got->entry, StrokeFormat(), nullptr);
                self->Sys_->setText(f.system);
                if (f.system.isEmpty())
                    return;   // a failed read empties the offset only
                self->Pn_->setCurrentIndex(f.table);
                self->Usr_->setText(f.user);
            });
        return job;
    }
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}
