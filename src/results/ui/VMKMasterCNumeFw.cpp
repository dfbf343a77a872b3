/*
 * Asks for one of three options in a small modal dialog and hands the chosen index back through an
 * int owned by the caller. CreateForOption builds the dialog, binds that int and publishes the
 * window in CNumeFw; OK stores ItemIndex there before it accepts. Cancel only rejects and leaves
 * the int as it was, so the caller must look at the dialog's result. Closing deletes the dialog,
 * so the int has to outlive it.
 */
#include "VMKMasterCNumeFw.h"

#include "WindowPlace.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QPointer<TCNumeFw> CNumeFw;

TCNumeFw::TCNumeFw(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeFw"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Option"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    RadioGroup_Option_ = MakeControl<QGroupBox>(this, "RadioGroup_Option", "TRadioGroup", QStringLiteral("Option"));
    auto *items = new QHBoxLayout(RadioGroup_Option_);
    const char *const captions[3] = {"Over Write", "Additional", "Reference"};
    // The shared parent makes the three buttons exclusive. The loop index is the value OK hands
    // back, so the order of the captions is part of the contract.
    for (int i = 0; i < 3; ++i) {
        Item_[i] = new QRadioButton(QString::fromLatin1(captions[i]), RadioGroup_Option_);
        items->addWidget(Item_[i]);
    }
    Item_[0]->setChecked(true);

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setDefault(true);
    for (QPushButton *b : {BitBtn1_, BitBtn2_})
        b->setFixedSize(90, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup_Option_);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

// Clears the global only while it still points here, so the end of one dialog does not drop the
// pointer to a newer one.
TCNumeFw::~TCNumeFw()
{
    if (CNumeFw == this)
        CNumeFw = nullptr;
}

TCNumeFw *TCNumeFw::CreateForOption(int &option, QWidget *owner)
{
    auto *d = new TCNumeFw(owner);
    d->option_ = &option;
    CNumeFw = d;
    d->FormCreated();
    return d;
}

void TCNumeFw::FormShow()
{
    CentreOverMainWindow(this);
}

int TCNumeFw::ItemIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (Item_[i]->isChecked())
            return i;
    return -1;
}

void TCNumeFw::BitBtnClick(int tag)
{
    if (tag != 1)
        return;
    if (option_)
        *option_ = ItemIndex();
    accept();
}
