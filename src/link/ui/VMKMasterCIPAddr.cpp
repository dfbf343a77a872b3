/*
 * Lets the operator see and change the first three octets of the PC's address and of a unit's
 * address. Every button goes by its tag through BitBtnClick; the PC side works through
 * TLanAddressSetting, the unit side through ReceiveUnitNetItem and TransmitUnitNetItem with a
 * callback. The Update button is switched on by a text change and off by a successful update.
 * FormShow must fill the edits before it switches that button off.
 */
#include "VMKMasterCIPAddr.h"

#include "OperationAuthorityUi.h"

#include "LanAddressSetting.h"
#include "Msge.h"
#include "NumberField.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "UnitNetItem.h"
#include "UnitNetItemJobs.h"
#include "VMKMasterMain.h"
#include "WindowPlace.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

QPointer<TCIPAddr> CIPAddr;

namespace {
void Refuse(const QString &text)
{
    MessageBoxSeam::Current().Show(QStringLiteral("IP Address"), text,
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
}
}

// The only way to make the dialog, as the constructor is private. CIPAddr is set here after
// construction, so it does not yet point to the new dialog while the constructor runs. The dialog
// deletes itself on close, so the caller must not keep the plain pointer.
TCIPAddr *TCIPAddr::CreateWithGroup(int baseThird, QWidget *owner, int groupIndex)
{
    CIPAddr = new TCIPAddr(owner, baseThird, groupIndex);
    return CIPAddr;
}

// A negative group index, such as the -1 of a combo box with nothing selected, counts as group 0.
TCIPAddr::TCIPAddr(QWidget *owner, int baseThird, int groupIndex)
    : TVmkDialog(owner, QStringLiteral("CIPAddr")), baseThird_(baseThird), groupIndex_(groupIndex < 0 ? 0 : groupIndex)
{
    setWindowTitle(QStringLiteral("IP Address"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    SetKeepsPosition(false);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    const QVector<STKEYRANGE> ranges = {MakeKeyRange(TUnitNetItem::OctetMin, TUnitNetItem::OctetMax, 0,
                                                     QStringLiteral("Address"), QString())};
    // Label numbers run on between the groups: 1 to 3 for the PC, 4 to 6 for the controller, so
    // the next free one is 7. Rows are 30 pixels apart: a top of 24 puts the edits at 24, 54 and
    // 84.
    auto addEdits = [&ranges](QWidget *group, const char *namePattern, int labelFirst, QLineEdit *edits[3], int top) {
        for (int i = 0; i < 3; ++i) {
            const QByteArray labelName = "Label" + QByteArray::number(labelFirst + i);
            auto *label = MakeControl<QLabel>(group, labelName.constData(), "TLabel",
                                              QStringLiteral("Address%1:").arg(i + 1));
            label->setGeometry(12, top + 30 * i + 2, 72, 20);
            const QByteArray name = QByteArray(namePattern) + QByteArray::number(i + 1);
            edits[i] = MakeControl<QLineEdit>(group, name.constData(), "TEdit");
            edits[i]->setGeometry(88, top + 30 * i, 64, 24);
            edits[i]->setAlignment(Qt::AlignRight);
            edits[i]->setProperty("Tag", 0);
            AttachKeypad(edits[i], ranges);
        }
    };
    // The tag gives the object name, the action and the place in BitBtn_, so it must be 1 to 6 and
    // used once.
    auto addButton = [this](QWidget *parent, int tag, const char *caption, int x, int y) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        QPushButton *b = MakeControl<QPushButton>(parent, name.constData(), "TBitBtn", QString::fromLatin1(caption));
        b->setGeometry(x, y, 84, 28);
        b->setProperty("Tag", tag);
        // Enter in an edit must never send anything to a unit.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        BitBtn_[tag - 1] = b;
    };

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Varomek"));
    group1->setGeometry(8, 8, 268, 140);
    addEdits(group1, "Edit_Pc_Addr", 1, Edit_Pc_Addr_, 24);
    addButton(group1, 1, "Default", 172, 22);
    addButton(group1, 2, "Present", 172, 60);
    addButton(group1, 3, "Update", 172, 98);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Controller"));
    group2->setGeometry(8, 156, 268, 170);
    auto *spLabel = MakeControl<QLabel>(group2, "Label7", "TLabel", QStringLiteral("SP No."));
    spLabel->setGeometry(12, 26, 72, 20);
    Sp_ = MakeControl<QComboBox>(group2, "Sp", "TComboBox");
    // The text is what the operator sees and the item data is the unit number. They part in the
    // second loop, where 71 carries 1 and 99 carries 29.
    for (int u = 1; u <= kUnitCount; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    // A unit set up to answer as 71..99 is still unit 1..29 on the wire.
    for (int n = 71; n <= 99; ++n)
        Sp_->addItem(QString::number(n), n - 70);
    Sp_->setGeometry(88, 24, 64, 24);
    addEdits(group2, "Edit_Cont_Addr", 4, Edit_Cont_Addr_, 58);
    addButton(group2, 4, "Receive", 172, 56);
    addButton(group2, 5, "Transmit", 172, 94);

    addButton(this, 6, "Close", 192, 336);
    // Update: the PC address the lines send from (greyed until an address is edited, as before).
    MarkUnitChanging(BitBtn_[2], TUnitChanging::Disable);
    MarkUnitChanging(BitBtn_[4]);   // Transmit: the unit's address
    // textChanged also fires when the program sets a text, so Default and Present switch Update on
    // too when they alter an octet.
    for (QLineEdit *e : Edit_Pc_Addr_)
        connect(e, &QLineEdit::textChanged, this, &TCIPAddr::EditChange);
    setFixedSize(284, 374);
    FormCreated();
}

TCIPAddr::~TCIPAddr()
{
    // Clears the pointer only if no newer dialog has taken it over.
    if (CIPAddr == this)
        CIPAddr = nullptr;
}

void TCIPAddr::FormShow()
{
    ShowPresentAddress();
    Sp_->setCurrentIndex(0);
    // Must come after ShowPresentAddress, whose setText calls run EditChange and switch Update on.
    SetUnitChangingWanted(BitBtn_[2], false);
    CentreOverMainWindow(this);
}

QStringList TCIPAddr::Texts(QLineEdit *const edits[3]) const
{
    return {edits[0]->text(), edits[1]->text(), edits[2]->text()};
}

void TCIPAddr::ShowPresentAddress()
{
    int octets[3] = {};
    // Without a link object or a readable setting the edits keep what they show.
    if (!WinComms || !TLanAddressSetting::Present(*WinComms, MainSettingsFile(), octets))
        return;
    for (int i = 0; i < 3; ++i)
        Edit_Pc_Addr_[i]->setText(QString::number(octets[i]));
}

void TCIPAddr::EditChange() { SetUnitChangingWanted(BitBtn_[2], true); }

void TCIPAddr::UpdateLanAddress()
{
    if (!WinComms)
        return;
    int v[3] = {};
    // No check is made here: the numbers go as they are to TLanAddressSetting::Update, which
    // answers with a result code.
    for (int i = 0; i < 3; ++i)
        v[i] = Edit_Pc_Addr_[i]->text().trimmed().toInt();     // 0 when not a number
    const TLanAddressSetting::TResult r =
        TLanAddressSetting::Update(*WinComms, MainSettingsFile(), v[0], v[1], v[2], groupIndex_);
    // On a refusal the typed octets stay and Update stays on, so the operator can correct them and
    // press again.
    if (r != TLanAddressSetting::Updated) {
        Refuse(TLanAddressSetting::RefusalText(r, v[2], groupIndex_));
        return;
    }
    SetUnitChangingWanted(BitBtn_[2], false);
    // The main window shows the address as well, so it is told to redraw it after a successful
    // update.
    if (Main)
        Main->ShowLanAddress();
}

void TCIPAddr::ReceiveUnitAddress()
{
    // The unit is taken from the list when the button is pressed. The words are turned into octets
    // inside the callback, and the pointer to them is not kept.
    ReceiveUnitNetItem(this, this, TSystemData::SelectedUnit(Sp_), [this](const uint16_t *words) {
        int octets[3] = {};
        TUnitNetItem::ReadOctets(words, octets);
        for (int i = 0; i < 3; ++i)
            Edit_Cont_Addr_[i]->setText(QString::number(octets[i]));
    });
}

void TCIPAddr::TransmitUnitAddress()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    std::array<int, 3> octets {};
    QString refusal;
    // All three octets must parse before anything is sent; otherwise the refusal text is shown and
    // the unit is left alone.
    if (!TUnitNetItem::ParseOctets(Texts(Edit_Cont_Addr_), octets.data(), &refusal)) {
        Refuse(refusal);
        return;
    }
    // Unit and octets are captured by value, so the job sends what stood on the screen at the
    // press and does not depend on this function's locals.
    TransmitUnitNetItem(this, this, unit, [unit, octets](TWinComms &comms) {
        return TUnitNetItem::TransmitOctets(comms, unit, octets.data());
    });
}

void TCIPAddr::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        // Only fills the edits: a baseThird_ of 1 shows 192, 168, 1, and nothing is stored until
        // Update.
        Edit_Pc_Addr_[0]->setText(QStringLiteral("192"));
        Edit_Pc_Addr_[1]->setText(QStringLiteral("168"));
        Edit_Pc_Addr_[2]->setText(QString::number(baseThird_));
        break;
    case 2:
        ShowPresentAddress();
        break;
    case 3:
        UpdateLanAddress();
        break;
    case 4:
        ReceiveUnitAddress();
        break;
    case 5:
        TransmitUnitAddress();
        break;
    case 6:
        close();
        break;
    default:
        break;
    }
}
