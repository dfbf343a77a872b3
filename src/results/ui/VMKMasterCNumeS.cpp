/*
 * Lets the user tick which result columns are shown, working on a column choice owned by the
 * caller. CreateForColumns binds the choice, FormShow ticks the boxes from it, and OK writes them
 * back before accepting; SyncCheckBoxes does the copying both ways. Cancel leaves the choice
 * unchanged. Captions, boxes and the entries of Shown share one index, so their orders must agree.
 * The choice must outlive the dialog, which deletes itself on closing.
 */
#include "VMKMasterCNumeS.h"

#include "WindowPlace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

QPointer<TCNumeS> CNumeS;

namespace {
// Position is meaning here: entry k labels the box that edits Shown[k], so moving a caption alone
// would make its box switch another column.
const char *const kCaptions[kResultColumnCount] = {
    "Model Type", "Serial No.", "Utility1", "Work Position Name", "Spindle No.", "Program No.", "Index",
    "Date/Time", "P.Load", "P.Stroke", "P.Loadrate", "F.Load", "F.Stroke", "F.Loadrate", "B.Load",
    "Cycle_time", "Judge", "JudgeCode", "R1.Speed", "R1.Stroke", "R1.Load", "R1.Loadrate", "R.PIO",
    "LastStep", "UserHome", "SysHome", "Z.NGLoad", "Z.NGStroke", "R2.Stroke", "R2.Load", "R1.Timer",
    "ZERO Value", "PostJudge No.", "PostJudge Result",
};
constexpr int kPerColumn = 9;           // columns of 9, 9, 9 and 7 boxes
constexpr int kBoxWidth = 150, kBoxHeight = 22;
}

TCNumeS::TCNumeS(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeS"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Display data selection"));
    group->setGeometry(8, 8, 4 * kBoxWidth + 24, kPerColumn * kBoxHeight + 34);
    for (int k = 0; k < kResultColumnCount; ++k) {
        const QByteArray name = "CheckBox" + QByteArray::number(k + 1);
        boxes_[k] = MakeControl<QCheckBox>(group, name.constData(), "TCheckBox", QString::fromLatin1(kCaptions[k]));
        // Boxes run down each column first. The last one, k = 33, gives column 33 / 9 = 3 and row
        // 33 % 9 = 6, so it stands at x = 12 + 450 = 462 and y = 24 + 132 = 156.
        boxes_[k]->setGeometry(12 + (k / kPerColumn) * kBoxWidth, 24 + (k % kPerColumn) * kBoxHeight, kBoxWidth - 6,
                               kBoxHeight - 2);
    }
    const int y = group->geometry().bottom() + 10;
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(group->geometry().right() - 2 * 90 - 8, y, 90, 28);
    BitBtn2_->setGeometry(group->geometry().right() - 90, y, 90, 28);
    BitBtn1_->setProperty("Tag", 1);
    BitBtn1_->setDefault(true);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(group->geometry().right() + 9, y + 28 + 10);
}

TCNumeS::~TCNumeS()
{
    if (CNumeS == this)
        CNumeS = nullptr;
}

TCNumeS *TCNumeS::CreateForColumns(FCOLUMNCHOICE &choice, QWidget *owner)
{
    auto *d = new TCNumeS(owner);
    d->choice_ = &choice;
    d->FormCreated();
    return d;
}

// Takes the number in the control's name, from 1: CheckBox(7) is the "Index" box at boxes_[6].
// Numbers outside the list give null.
QCheckBox *TCNumeS::CheckBox(int k) const
{
    return k >= 1 && k <= kResultColumnCount ? boxes_[k - 1] : nullptr;
}

// Mode 0 copies the choice to the boxes and mode 1 the boxes to the choice; other modes do
// nothing. Any nonzero entry ticks its box and comes back as 1.
void TCNumeS::SyncCheckBoxes(FCOLUMNCHOICE &choice, int mode)
{
    for (int k = 0; k < kResultColumnCount; ++k) {
        if (mode == 0)
            boxes_[k]->setChecked(choice.Shown[k] != 0);
        else if (mode == 1)
            choice.Shown[k] = boxes_[k]->isChecked() ? 1 : 0;
    }
}

void TCNumeS::FormShow()
{
    CentreOverMainWindow(this);
    if (choice_)
        SyncCheckBoxes(*choice_, 0);
}

void TCNumeS::BitBtnClick(int tag)
{
    if (tag != 1)
        return;
    // Must come before accept, which ends the dialog and lets the caller read the choice.
    if (choice_)
        SyncCheckBoxes(*choice_, 1);
    accept();
}
