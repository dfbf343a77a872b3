/*
 * Shows the eight choices for an NG output as radio buttons and writes the chosen index through
 * the caller's pointer. CreateForBit hands that pointer over, FormShow marks the current entry,
 * and a click goes through RadioGroupClick, which stores the index and accepts. The pointed-to int
 * must outlive the dialog, which deletes itself on close.
 */
#include "VMKMasterCJudgB.h"

#include "WindowPlace.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

QPointer<TCJudgB> CJudgB;

namespace {
constexpr int kEntries = 8;
}

TCJudgB *TCJudgB::CreateForBit(QWidget *owner, int *bit)
{
    return new TCJudgB(owner, bit);
}

TCJudgB::TCJudgB(QWidget *owner, int *bit) : TVmkDialog(owner, QStringLiteral("CJudgB")), bit_(bit)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("NG bit"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    RadioGroup_ = MakeControl<QGroupBox>(this, "RadioGroup1", "TRadioGroup", QStringLiteral("NG out bit"));
    // Eight entries give a height of 30 + 8 * 22 = 206; the last entry starts at 22 + 7 * 22 = 176
    // inside it.
    RadioGroup_->setGeometry(8, 8, 140, 30 + kEntries * 22);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < kEntries; ++i) {
        const QString caption = i == 0 ? QStringLiteral("None") : QStringLiteral("USER%1").arg(i - 1);
        auto *b = new QRadioButton(caption, RadioGroup_);
        b->setGeometry(12, 22 + i * 22, 110, 20);
        // The button id is the value stored: 0 is None, 3 is USER2, 7 is USER6.
        group_->addButton(b, i);
    }
    // A click takes the entry; the selection set on show does not.
    connect(group_, &QButtonGroup::idClicked, this, &TCJudgB::RadioGroupClick);

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(8, RadioGroup_->geometry().bottom() + 8, 140, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(156, BitBtn1_->geometry().bottom() + 9);
    FormCreated();
}

TCJudgB::~TCJudgB()
{
    if (CJudgB == this)
        CJudgB = nullptr;
}

QRadioButton *TCJudgB::Entry(int index) const
{
    return qobject_cast<QRadioButton *>(group_->button(index));
}

void TCJudgB::FormShow()
{
    CentreOverMainWindow(this);
    // A null pointer shows as None; RadioGroupClick then accepts without storing anything.
    const int bit = bit_ ? *bit_ : 0;
    // A bit beyond USER6 selects nothing: only a click changes it.
    if (QRadioButton *b = Entry(bit))
        b->setChecked(true);
}

void TCJudgB::RadioGroupClick(int index)
{
    // An id outside 0..7 leaves the bit untouched and the dialog open.
    if (index < 0 || index >= kEntries)
        return;
    if (bit_)
        *bit_ = index;
    accept();
}

void TCJudgB::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    TVmkDialog::keyPressEvent(e);
}
