/*
 * Edits two caller-owned bools through the pointers given to the constructor, so both must stay
 * valid while the dialog is in use. The check boxes hold the working values: FormShow loads them,
 * and BitBtnClick copies them back and closes with 1. Closing the window in another way leaves the
 * flags as they were.
 */
#include "VMKMasterCProgO.h"

#include <QCheckBox>
#include <QPushButton>

QPointer<TCProgO> CProgO;

TCProgO *TCProgO::CreateWithOptions(QWidget *owner, bool *loadInputCheck, bool *defaultTransmitCheck)
{
    CProgO = new TCProgO(owner, loadInputCheck, defaultTransmitCheck);
    return CProgO;
}

TCProgO::TCProgO(QWidget *owner, bool *loadInputCheck, bool *defaultTransmitCheck)
    : TVmkDialog(owner, QStringLiteral("CProgO")), load_(loadInputCheck), transmit_(defaultTransmitCheck)
{
    setWindowTitle(QStringLiteral("Option"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    LoadInputCheck_ = MakeControl<QCheckBox>(this, "LoadInputCheck", "TCheckBox", QStringLiteral("Load input check"));
    LoadInputCheck_->setGeometry(16, 14, 200, 22);
    DefaultTransmitCheck_ =
        MakeControl<QCheckBox>(this, "DefaultTransmitCheck", "TCheckBox", QStringLiteral("Default transmit check"));
    DefaultTransmitCheck_->setGeometry(16, 42, 200, 22);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn1_->setGeometry(70, 76, 90, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(); });
    setFixedSize(232, 116);
    SetKeepsPosition(false);
    FormCreated();
}

void TCProgO::FormShow()
{
    // A null pointer shows its box unticked, and BitBtnClick then skips that flag.
    LoadInputCheck_->setChecked(load_ && *load_);
    DefaultTransmitCheck_->setChecked(transmit_ && *transmit_);
}

void TCProgO::BitBtnClick()
{
    if (load_)
        *load_ = LoadInputCheck_->isChecked();
    if (transmit_)
        *transmit_ = DefaultTransmitCheck_->isChecked();
    done(1);
}
