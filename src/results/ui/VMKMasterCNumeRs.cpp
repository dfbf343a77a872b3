/*
 * Asks for a unit and a count, and hands both back through ints owned by the caller.
 * CreateForChoice binds the ints, FormShow fills the controls from the settings file, and
 * FormCloseQuery stores them there again. Only OK writes to the caller, with 0 standing for a
 * missing unit or an unreadable count, so the caller has to check for 0. Both ints must outlive
 * the dialog, which deletes itself on closing.
 */
#include "VMKMasterCNumeRs.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "NumberField.h"
#include "UnitAddressMap.h"
#include "WinComms.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TCNumeRs> CNumeRs;

// Uses the ring size reported by WinComms, or a fixed size while that object does not exist. The
// constructor asks once, so an open dialog keeps the range it started with.
int TCNumeRs::MaxReceiveCount()
{
    return WinComms ? WinComms->NumeRingSize() : kNumeRingSize80;
}

TCNumeRs::TCNumeRs(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeRs"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Number of selections"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    auto *spLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    spLabel->setGeometry(16, 18, 110, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    for (int n = 1; n <= 32; ++n)
        Sp_->addItem(QString::asprintf("%2.2d", n));
    Sp_->setGeometry(130, 16, 80, 24);
    auto *numLabel = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Receive number:"));
    numLabel->setGeometry(16, 54, 110, 20);
    Num_ = MakeControl<QLineEdit>(this, "Num", "TEdit");
    Num_->setGeometry(130, 52, 80, 24);
    Num_->setProperty("Tag", 0);
    // The count comes from the keypad only, within the ring of a unit.
    AttachKeypad(Num_, {MakeKeyRange(10, MaxReceiveCount(), 0, QStringLiteral("Number"), QString())});

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(30, 96, 90, 28);
    BitBtn2_->setGeometry(130, 96, 90, 28);
    // Neither button is a default or automatic default, so Enter in the dialog does not press OK
    // or Cancel by itself.
    BitBtn1_->setAutoDefault(false);
    BitBtn2_->setAutoDefault(false);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(240, 136);
}

TCNumeRs::~TCNumeRs()
{
    if (CNumeRs == this)
        CNumeRs = nullptr;
}

TCNumeRs *TCNumeRs::CreateForChoice(int &unit, QWidget *owner, int &receiveCount)
{
    auto *d = new TCNumeRs(owner);
    d->unit_ = &unit;
    d->count_ = &receiveCount;
    d->FormCreated();
    return d;
}

// Mode 0 reads; any other value writes. With no unit chosen the stored index is -1, which the
// range check on reading turns back into no choice. The index counts from 0, so unit "05" is
// stored as 4.
void TCNumeRs::ReadWriteSettings(int mode)
{
    const QString section = FormSection();
    TMemIniFile ini(FormsIni::Path());
    if (mode == 0) {
        const int index = ini.ReadInteger(section, QStringLiteral("SpIndex"), 0);
        // An index outside the list chooses no unit.
        Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : -1);
        Num_->setText(ini.ReadString(section, QStringLiteral("ReceiveCount"), QStringLiteral("100")));
        return;
    }
    ini.WriteInteger(section, QStringLiteral("SpIndex"), Sp_->currentIndex());
    ini.WriteString(section, QStringLiteral("ReceiveCount"), Num_->text());
    ini.UpdateFile();
}

void TCNumeRs::FormShow()
{
    CentreOverMainWindow(this);
    ReadWriteSettings(0);
}

bool TCNumeRs::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCNumeRs::BitBtnClick(int tag)
{
    if (tag != 1)
        return;
    // Starts as false because toInt is skipped when no unit is chosen, and the unit must then come
    // out as 0. The item text is read as decimal, so "08" gives 8.
    bool ok = false;
    const int unit = Sp_->currentIndex() >= 0 ? Sp_->currentText().toInt(&ok) : 0;
    if (unit_)
        *unit_ = ok ? unit : 0;
    const int count = Num_->text().trimmed().toInt(&ok);
    if (count_)
        *count_ = ok ? count : 0;
    accept();
}
