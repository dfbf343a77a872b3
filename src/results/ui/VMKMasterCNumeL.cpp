/*
 * Edits a display filter owned by the caller through two groups of numbered boxes and a three-way
 * judge choice. CreateForFilter binds the filter, FormShow copies it into the controls, and OK
 * copies the controls back before accepting. ALL ON and ALL OFF change only the boxes, so Cancel
 * still leaves the filter untouched. The filter must stay alive as long as the dialog, which
 * deletes itself on closing. Buttons are told apart by their "Tag" property, and numbers counted
 * from 1 on screen are stored from index 0.
 */
#include "VMKMasterCNumeL.h"

#include "WindowPlace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

QPointer<TCNumeL> CNumeL;

namespace {
constexpr int kBoxWidth = 44, kBoxHeight = 22, kPerRow = 8;

// Four rows of eight boxes "01".."32" in the group, named prefix + number.
void AddBoxes(QGroupBox *group, const char *prefix, QCheckBox *boxes[32])
{
    for (int i = 0; i < 32; ++i) {
        const QByteArray name = QByteArray(prefix) + QByteArray::number(i + 1);
        boxes[i] = MakeControl<QCheckBox>(group, name.constData(), "TCheckBox", QString::asprintf("%02d", i + 1));
        // Column is i % 8 and row is i / 8: box "10" has i = 9, so it stands in column 1, row 1,
        // at x = 12 + 44 = 56 and y = 22 + 22 = 44.
        boxes[i]->setGeometry(12 + (i % kPerRow) * kBoxWidth, 22 + (i / kPerRow) * kBoxHeight, kBoxWidth - 2,
                              kBoxHeight - 2);
    }
}

QPushButton *AddButton(QWidget *parent, const char *name, const char *caption, int tag, int x, int y)
{
    auto *b = MakeControl<QPushButton>(parent, name, "TBitBtn", QString::fromLatin1(caption));
    b->setProperty("Tag", tag);
    // Without this a focused ALL ON or ALL OFF would take the Enter key; now Enter goes to the
    // dialog's default button, OK.
    b->setAutoDefault(false);
    b->setGeometry(x, y, 80, 26);
    return b;
}
}

TCNumeL::TCNumeL(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeL"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Display filter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    // Left margin, eight boxes, a gap, the 80 wide buttons and the right margin: 12 + 352 + 8 + 80
    // + 12 = 464. The height is 22 + 4 * 22 + 10 = 120.
    const int groupWidth = 12 + kPerRow * kBoxWidth + 8 + 80 + 12;
    const int groupHeight = 22 + 4 * kBoxHeight + 10;
    GroupBox1_ = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Spindle number"));
    GroupBox1_->setGeometry(8, 8, groupWidth, groupHeight);
    AddBoxes(GroupBox1_, "Scb", scb_);
    const int bx = 12 + kPerRow * kBoxWidth + 8;
    BitBtn1_ = AddButton(GroupBox1_, "BitBtn1", "ALL ON", 0, bx, 24);
    BitBtn2_ = AddButton(GroupBox1_, "BitBtn2", "ALL OFF", 1, bx, 56);

    GroupBox2_ = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Program number"));
    GroupBox2_->setGeometry(8, 8 + groupHeight + 6, groupWidth, groupHeight);
    AddBoxes(GroupBox2_, "Pcb", pcb_);
    // 31 programs: the 32nd box is there but hidden, and never read or written.
    pcb_[31]->hide();
    BitBtn3_ = AddButton(GroupBox2_, "BitBtn3", "ALL ON", 0, bx, 24);
    BitBtn4_ = AddButton(GroupBox2_, "BitBtn4", "ALL OFF", 1, bx, 56);

    Jud_ = MakeControl<QGroupBox>(this, "Jud", "TRadioGroup", QStringLiteral("Judge"));
    const int judTop = GroupBox2_->geometry().bottom() + 7;
    Jud_->setGeometry(8, judTop, groupWidth, 48);
    const char *const items[3] = {"ALL", "OK", "NG"};
    for (int i = 0; i < 3; ++i) {
        jud_[i] = new QRadioButton(QString::fromLatin1(items[i]), Jud_);
        jud_[i]->setGeometry(12 + i * (groupWidth - 24) / 3, 20, (groupWidth - 24) / 3 - 4, 20);
    }

    const int y = judTop + 48 + 10;
    BitBtn5_ = AddButton(this, "BitBtn5", "OK", 2, 8 + groupWidth - 2 * 80 - 8, y);
    BitBtn6_ = AddButton(this, "BitBtn6", "Cancel", 3, 8 + groupWidth - 80, y);
    BitBtn5_->setDefault(true);
    // Cancel is left out of this list: its tag 3 has no case in BitBtnClick, and it is connected
    // straight to reject.
    for (QPushButton *b : {BitBtn1_, BitBtn2_, BitBtn3_, BitBtn4_, BitBtn5_})
        connect(b, &QPushButton::clicked, this, [this, b] { BitBtnClick(b); });
    connect(BitBtn6_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(8 + groupWidth + 8, y + 26 + 10);
}

TCNumeL::~TCNumeL()
{
    if (CNumeL == this)
        CNumeL = nullptr;
}

// Keeps the address of the filter, not a copy; nothing is read from it until FormShow. CNumeL is
// not set here.
TCNumeL *TCNumeL::CreateForFilter(FDISPLAYFILTER &filter, QWidget *owner)
{
    auto *d = new TCNumeL(owner);
    d->filter_ = &filter;
    d->FormCreated();
    return d;
}

QCheckBox *TCNumeL::Scb(int n) const
{
    return n >= 1 && n <= 32 ? scb_[n - 1] : nullptr;
}

QCheckBox *TCNumeL::Pcb(int k) const
{
    return k >= 1 && k <= 32 ? pcb_[k - 1] : nullptr;
}

int TCNumeL::JudItemIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (jud_[i]->isChecked())
            return i;
    return -1;
}

// An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted while the
// states are set and put back afterwards. Index 1 checks only "OK"; index 5 clears all three, and
// JudItemIndex then returns -1.
void TCNumeL::SetJudItemIndex(int index)
{
    // An index outside the items chooses none.
    for (QRadioButton *b : jud_)
        b->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i)
        jud_[i]->setChecked(i == index);
    for (QRadioButton *b : jud_)
        b->setAutoExclusive(true);
}

// Loads the filter at every showing: any nonzero entry ticks its box. The program loop ends at 31,
// one short of the boxes.
void TCNumeL::FormShow()
{
    CentreOverMainWindow(this);
    if (!filter_)
        return;
    for (int n = 1; n <= 32; ++n)
        scb_[n - 1]->setChecked(filter_->Spindle[n - 1] != 0);
    for (int k = 1; k <= 31; ++k)
        pcb_[k - 1]->setChecked(filter_->Program[k - 1] != 0);
    SetJudItemIndex(filter_->Judge);
}

void TCNumeL::BitBtnClick(QPushButton *button)
{
    const int tag = button ? button->property("Tag").toInt() : -1;
    switch (tag) {
    // Both tags share one loop, as tag 0 ticks and tag 1 clears. The search also finds the hidden
    // Pcb32, which has no effect on the filter because OK stops at program 31.
    case 0:
    case 1:
        // Only the boxes of the group that holds the pressed button.
        for (QCheckBox *box : button->parentWidget()->findChildren<QCheckBox *>())
            box->setChecked(tag == 0);
        break;
    case 2:
        // Entries are written back as plain 1 or 0, whatever nonzero value they held before. With
        // no judge button checked, Judge becomes -1.
        if (filter_) {
            for (int n = 1; n <= 32; ++n)
                filter_->Spindle[n - 1] = scb_[n - 1]->isChecked() ? 1 : 0;
            for (int k = 1; k <= 31; ++k)
                filter_->Program[k - 1] = pcb_[k - 1]->isChecked() ? 1 : 0;
            filter_->Judge = JudItemIndex();
        }
        accept();
        break;
    default:
        break;
    }
}
