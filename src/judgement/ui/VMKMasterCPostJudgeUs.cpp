/*
 * Edits a STPOSTJUDGEUSE that belongs to the caller, through check boxes and one mode list per
 * frame. The constructor copies the record into the controls, and nothing is written back until
 * OK. SyncUse does both directions by way of a TPjUseControls, so the widgets never touch the
 * fields of the record directly. The record is held by reference and must outlive the window.
 */
#include "VMKMasterCPostJudgeUs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

QPointer<TCPostJudgeUs> CPostJudgeUs;

TCPostJudgeUs *TCPostJudgeUs::CreateForUse(STPOSTJUDGEUSE &use, QWidget *owner)
{
    // A new window for every call; it destroys itself on closing and the QPointer then reads null.
    CPostJudgeUs = new TCPostJudgeUs(use, owner);
    return CPostJudgeUs;
}

TCPostJudgeUs::TCPostJudgeUs(STPOSTJUDGEUSE &use, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CPostJudgeUs")), use_(use)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Use"));
    setModal(true);
    SetKeepsPosition(false);

    auto *frames = MakeControl<QGroupBox>(this, "GroupBox_Frame", "TGroupBox", QStringLiteral("Judge frame"));
    auto *fg = new QGridLayout(frames);
    // Index k is the frame throughout, while names and captions count from 1: k = 0 is "Frame1".
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const QByteArray box = "CheckBox_Frame" + QByteArray::number(k + 1);
        const QByteArray combo = "ComboBox_Frame" + QByteArray::number(k + 1);
        CheckBox_Frame_[k] = MakeControl<QCheckBox>(this, box.constData(), "TCheckBox", QStringLiteral("Frame%1").arg(k + 1));
        ComboBox_Mode_[k] = MakeControl<QComboBox>(this, combo.constData(), "TComboBox");
        // The order matters: SyncUse exchanges the item index as the mode, so Pass is 0, Non-Pass
        // 1 and Peak 2.
        ComboBox_Mode_[k]->addItems({QStringLiteral("Pass"), QStringLiteral("Non-Pass"), QStringLiteral("Peak")});
        // The controls were created with the window as parent; adding them to this layout makes
        // the group box their parent.
        fg->addWidget(CheckBox_Frame_[k], k, 0);
        fg->addWidget(ComboBox_Mode_[k], k, 1);
    }
    CheckBox_Zone_ = MakeControl<QCheckBox>(this, "CheckBox_Zone", "TCheckBox", QStringLiteral("Zone"));
    CheckBox_Bottom_ = MakeControl<QCheckBox>(this, "CheckBox_Bottom", "TCheckBox", QStringLiteral("Bottom range"));
    CheckBox_LoadRatio_ = MakeControl<QCheckBox>(this, "CheckBox_LoadRatio", "TCheckBox", QStringLiteral("Load ratio"));
    CheckBox_StrokeOffset_ = MakeControl<QCheckBox>(this, "CheckBox_StrokeOffset", "TCheckBox", QStringLiteral("Stroke offset"));
    BitBtn_Ok_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn_Cancel_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    connect(BitBtn_Ok_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn_Cancel_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });

    auto *zone = MakeControl<QGroupBox>(this, "GroupBox_Zone", "TGroupBox", QStringLiteral("Zone"));
    (new QVBoxLayout(zone))->addWidget(CheckBox_Zone_);
    auto *blocking = MakeControl<QGroupBox>(this, "GroupBox_Blocking", "TGroupBox", QStringLiteral("Blocking point"));
    auto *bl = new QVBoxLayout(blocking);
    bl->addWidget(CheckBox_Bottom_);
    bl->addWidget(CheckBox_LoadRatio_);
    auto *offset = MakeControl<QGroupBox>(this, "GroupBox_Offset", "TGroupBox", QStringLiteral("Stroke offset"));
    (new QVBoxLayout(offset))->addWidget(CheckBox_StrokeOffset_);
    auto *grid = new QGridLayout(this);
    grid->addWidget(frames, 0, 0, 3, 1);
    grid->addWidget(zone, 0, 1);
    grid->addWidget(blocking, 1, 1);
    grid->addWidget(offset, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_Ok_);
    buttons->addWidget(BitBtn_Cancel_);
    grid->addLayout(buttons, 3, 0, 1, 2);
    FormCreated();
    // Must follow the creation of all the controls, because it writes to each of them.
    SyncUse(0);
    // Centres the window on the owner's top-level window: with that centre at (500, 400) and this
    // window's own centre at (150, 100), the corner goes to (350, 300).
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

TCPostJudgeUs::~TCPostJudgeUs() = default;

// Any value other than 0 stores, so a new direction would need its own test.
void TCPostJudgeUs::SyncUse(int store)
{
    TPjUseControls c;
    if (store == 0) {
        c = UseControls(use_);
        for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
            CheckBox_Frame_[k]->setChecked(c.Frame[size_t(k)]);
            ComboBox_Mode_[k]->setCurrentIndex(c.Mode[size_t(k)]);
        }
        CheckBox_Zone_->setChecked(c.Zone);
        CheckBox_Bottom_->setChecked(c.BottomRange);
        CheckBox_LoadRatio_->setChecked(c.LoadRatio);
        CheckBox_StrokeOffset_->setChecked(c.StrokeOffset);
        return;
    }
    // Every field of c that the loading branch reads is filled again here; an item added to one
    // branch must be added to the other, or its setting is lost on OK.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        c.Frame[size_t(k)] = CheckBox_Frame_[k]->isChecked();
        c.Mode[size_t(k)] = ComboBox_Mode_[k]->currentIndex();
    }
    c.Zone = CheckBox_Zone_->isChecked();
    c.BottomRange = CheckBox_Bottom_->isChecked();
    c.LoadRatio = CheckBox_LoadRatio_->isChecked();
    c.StrokeOffset = CheckBox_StrokeOffset_->isChecked();
    // Writes through the reference, so the caller's record changes at this point.
    StoreUse(c, use_);
}

void TCPostJudgeUs::BitBtnClick(int tag)
{
    // The record is stored before done(), so the caller finds it up to date when the dialog
    // returns. Any other tag leaves it as it was.
    if (tag == 1) {
        SyncUse(1);
        done(QDialog::Accepted);
    } else {
        done(QDialog::Rejected);
    }
}
