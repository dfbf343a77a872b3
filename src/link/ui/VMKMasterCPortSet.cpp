/*
 * Shows and changes two sets of four ports, those of a chosen unit and those the PC's lines use.
 * Buttons go by tag through BitBtnClick: 11 to 13 for the unit, 21 to 23 for the PC, 31 to close.
 * Unit ports travel through ReceiveUnitNetItem and TransmitUnitNetItem, PC ports through WinComms.
 * A successful PC update sets changed_, which decides the result the dialog ends with.
 */
#include "VMKMasterCPortSet.h"

#include "OperationAuthorityUi.h"

#include "Msge.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "UnitNetItem.h"
#include "UnitNetItemJobs.h"
#include "WindowPlace.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

QPointer<TCPortSet> CPortSet;

TCPortSet::TCPortSet(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CPortSet"))
{
    setWindowTitle(QStringLiteral("Port Setting"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    SetKeepsPosition(false);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    // Labels are numbered 1 to 4 for the unit and 5 to 8 for the PC, which is why the list's label
    // is 9.
    auto addEdits = [](QWidget *group, const char *namePattern, int labelFirst, QLineEdit *edits[4]) {
        for (int i = 0; i < 4; ++i) {
            const QByteArray labelName = "Label" + QByteArray::number(labelFirst + i);
            auto *label = MakeControl<QLabel>(group, labelName.constData(), "TLabel", QStringLiteral("No.%1:").arg(i + 1));
            label->setGeometry(12, 26 + 30 * i, 40, 20);
            const QByteArray name = QByteArray(namePattern) + QByteArray::number(i + 1);
            edits[i] = MakeControl<QLineEdit>(group, name.constData(), "TEdit");
            edits[i]->setGeometry(56, 24 + 30 * i, 72, 24);
            edits[i]->setAlignment(Qt::AlignRight);
            // Five characters are enough for the highest port, 65535; the length alone still lets
            // 99999 in.
            edits[i]->setMaxLength(5);
        }
    };
    // No pointer is kept: Button finds the control again by the name made here, so both must use
    // the same pattern.
    auto addButton = [this](QWidget *parent, int tag, const char *caption, int x, int y) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        QPushButton *b = MakeControl<QPushButton>(parent, name.constData(), "TBitBtn", QString::fromLatin1(caption));
        b->setGeometry(x, y, 84, 28);
        b->setProperty("Tag", tag);
        // Enter in an edit must never send anything to a unit.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    };

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Controller"));
    group1->setGeometry(8, 8, 240, 180);
    addEdits(group1, "Edit_Co_No", 1, Edit_Co_No_);
    auto *spLabel = MakeControl<QLabel>(group1, "Label9", "TLabel", QStringLiteral("SPNo:"));
    spLabel->setGeometry(144, 26, 40, 20);
    Sp_ = MakeControl<QComboBox>(group1, "Sp", "TComboBox");
    for (int u = 1; u <= kUnitCount; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setGeometry(184, 24, 48, 24);
    addButton(group1, 11, "Send", 146, 62);
    addButton(group1, 12, "Receive", 146, 96);
    addButton(group1, 13, "Default", 146, 130);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("PC"));
    group2->setGeometry(256, 8, 240, 180);
    addEdits(group2, "Edit_Pc_No", 5, Edit_Pc_No_);
    addButton(group2, 21, "Update", 146, 28);
    addButton(group2, 22, "Now", 146, 62);
    addButton(group2, 23, "Default", 146, 96);

    addButton(this, 31, "Close", 412, 198);
    // Button searches the finished window, so these marks must come after the addButton calls for
    // 11 and 21.
    MarkUnitChanging(Button(11));   // Send: the unit's ports
    MarkUnitChanging(Button(21));   // Update: the ports the lines use
    setFixedSize(504, 236);
    CPortSet = this;
    FormCreated();
}

TCPortSet::~TCPortSet()
{
    // Leaves the pointer alone if a newer dialog has registered itself.
    if (CPortSet == this)
        CPortSet = nullptr;
}

QPushButton *TCPortSet::Button(int tag) const
{
    // The search goes down into the group boxes too, and gives null for a tag that has no button.
    return findChild<QPushButton *>(QStringLiteral("BitBtn%1").arg(tag));
}

void TCPortSet::FormShow()
{
    ShowCurrentPorts();
    CentreOverMainWindow(this);
}

// The argument is ignored. Escape and the title bar's close button also end here through reject(),
// so after an update they report Accepted as well, and the caller does not miss the new ports.
void TCPortSet::done(int)
{
    TVmkDialog::done(changed_ ? QDialog::Accepted : QDialog::Rejected);
}

QStringList TCPortSet::Texts(QLineEdit *const edits[4]) const
{
    return {edits[0]->text(), edits[1]->text(), edits[2]->text(), edits[3]->text()};
}

void TCPortSet::ShowCurrentPorts()
{
    // Shows the ports WinComms holds, or the defaults when there is no link object. Text typed but
    // not updated is overwritten.
    for (int line = 0; line < kLineCount; ++line)
        Edit_Pc_No_[line]->setText(QString::number(WinComms ? WinComms->Port(line) : TWinComms::DefaultPorts[line]));
}

void TCPortSet::ReceiveUnitPorts()
{
    // The callback writes the unit's answer into the Controller edits only; the PC edits are not
    // touched.
    ReceiveUnitNetItem(this, this, TSystemData::SelectedUnit(Sp_), [this](const uint16_t *words) {
        int ports[4] = {};
        TUnitNetItem::ReadPorts(words, ports);
        for (int i = 0; i < 4; ++i)
            Edit_Co_No_[i]->setText(QString::number(ports[i]));
    });
}

void TCPortSet::SendUnitPorts()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    std::array<int, 4> ports {};
    QString refusal;
    // One port that does not parse stops the whole transfer, so the unit never gets part of a set
    // from here.
    if (!TUnitNetItem::ParsePorts(Texts(Edit_Co_No_), ports.data(), &refusal)) {
        MessageBoxSeam::Current().Show(QStringLiteral("Port Setting"), refusal,
                                       MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
        return;
    }
    // Captured by value: the job sends the ports as they were at the press, even if the edits
    // change afterwards.
    TransmitUnitNetItem(this, this, unit, [unit, ports](TWinComms &comms) {
        return TUnitNetItem::TransmitPorts(comms, unit, ports.data());
    });
}

void TCPortSet::BitBtnClick(int tag)
{
    switch (tag) {
    case 11:
        SendUnitPorts();
        break;
    case 12:
        ReceiveUnitPorts();
        break;
    case 13:
        // Fills the edits only; the unit keeps its ports until Send.
        for (int i = 0; i < 4; ++i)
            Edit_Co_No_[i]->setText(QString::number(TWinComms::DefaultPorts[i]));
        break;
    case 21: {
        int ports[kLineCount] = {};
        TUnitNetItem::ParsePcPorts(Texts(Edit_Pc_No_), ports);
        // Three outcomes: stored, a message when the transfer fails, and nothing at all when there
        // is no link object. A failed transfer leaves changed_ as it was.
        if (WinComms && WinComms->TransferPortArray(ports, 1)) {
            // Never set back to false, so one success is enough for Accepted even if a later
            // update fails. The edits are then filled again from WinComms, so they show the ports
            // it holds and not the typed text.
            changed_ = true;
            ShowCurrentPorts();
        } else if (WinComms) {
            MessageBoxSeam::Current().Show(QStringLiteral("Port Setting"),
                                           QStringLiteral("The settings file could not be written.\nThe ports were not changed."),
                                           MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
        }
        break;
    }
    case 22:
        ShowCurrentPorts();
        break;
    case 23:
        for (int i = 0; i < 4; ++i)
            Edit_Pc_No_[i]->setText(QString::number(TWinComms::DefaultPorts[i]));
        break;
    case 31:
        // The value passed makes no difference, since done picks the result from changed_.
        done(QDialog::Rejected);
        break;
    default:
        break;
    }
}
