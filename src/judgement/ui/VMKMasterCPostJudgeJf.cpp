/*
 * Edits the judge frames of a record in place, so there is no OK or Cancel and a confirmed value
 * counts at once. ComboBoxChange is the common refresh: after a choice, an entry, a deletion or a
 * newly drawn frame it sets the buttons, reloads the edits and, if "Frame" is pressed, points the
 * chart editor at the chosen frame. A typed value runs from EditClick through EditEntered and
 * SyncFrame into the record, then to a redraw. In the other direction the chart reports through
 * ChooseFrame and NewFrameReleased.
 */
#include "VMKMasterCPostJudgeJf.h"

#include "VMKMasterCPostJudge.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// Null again once the closed dialog has been deleted.
QPointer<TCPostJudgeJf> CPostJudgeJf;

// Only a reference to record is kept, so it must outlive the dialog.
TCPostJudgeJf *TCPostJudgeJf::CreateForRecord(STPOSTJUDGEFILE &record, QWidget *owner)
{
    CPostJudgeJf = new TCPostJudgeJf(record, owner);
    return CPostJudgeJf;
}

TCPostJudgeJf::TCPostJudgeJf(STPOSTJUDGEFILE &record, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CPostJudgeJf")), record_(record)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Judge frame"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);
    const TPjFormats formats = CurrentPjFormats();

    SpeedButton_Frame_ = MakeControl<QPushButton>(this, "SpeedButton_Frame", "TSpeedButton", QStringLiteral("Frame"));
    SpeedButton_NewFrame_ = MakeControl<QPushButton>(this, "SpeedButton_NewFrame", "TSpeedButton", QStringLiteral("New frame"));
    SpeedButton_Frame_->setProperty("Tag", 2);
    SpeedButton_NewFrame_->setProperty("Tag", 1);
    // The handler's tag is read from the property, so both properties must be set before this
    // loop.
    for (QPushButton *b : {SpeedButton_Frame_, SpeedButton_NewFrame_}) {
        b->setCheckable(true);
        b->setEnabled(kPjChartEditing);
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
    }
    ComboBox_Frame_ = MakeControl<QComboBox>(this, "ComboBox_Frame", "TComboBox");
    ComboBox_NewFrame_ = MakeControl<QComboBox>(this, "ComboBox_NewFrame", "TComboBox");
    for (QComboBox *c : {ComboBox_Frame_, ComboBox_NewFrame_})
        c->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    ComboBox_Frame_->setProperty("Tag", 2);
    ComboBox_NewFrame_->setProperty("Tag", 1);
    // Fires for user choices only; code that sets the index must refresh the dialog itself. The
    // "New frame" box has no handler: its index is read when that button is pressed.
    connect(ComboBox_Frame_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });

    // This order is the meaning of the tags 0 to 3, shared by Texts, SetTexts and the key ranges.
    // Load has upper first, stroke has lower first.
    static const char *const names[4] = {"Edit_LoadUpper", "Edit_LoadLower", "Edit_StrkLower", "Edit_StrkUpper"};
    for (int tag = 0; tag < 4; ++tag) {
        Edit_[tag] = MakeControl<TPjEdit>(this, names[tag], "TEdit");
        Edit_[tag]->setProperty("Tag", tag);
        connect(Edit_[tag], &TPjEdit::Clicked, this, [this, tag] { EditClick(tag); });
    }
    Button_Del_ = MakeControl<QPushButton>(this, "Button_Del", "TButton", QStringLiteral("DEL"));
    connect(Button_Del_, &QPushButton::clicked, this, [this] { DeleteClick(); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(SpeedButton_Frame_, 0, 0);
    grid->addWidget(ComboBox_Frame_, 0, 1);
    grid->addWidget(SpeedButton_NewFrame_, 1, 0);
    grid->addWidget(ComboBox_NewFrame_, 1, 1);
    auto *load = MakeControl<QGroupBox>(this, "GroupBox_Load", "TGroupBox", QStringLiteral("Load"));
    auto *lg = new QGridLayout(load);
    lg->addWidget(new QLabel(QStringLiteral("Upper:")), 0, 0);
    lg->addWidget(Edit_[0], 0, 1);
    lg->addWidget(new QLabel(formats.LoadUnit), 0, 2);
    lg->addWidget(new QLabel(QStringLiteral("Lower:")), 1, 0);
    lg->addWidget(Edit_[1], 1, 1);
    lg->addWidget(new QLabel(formats.LoadUnit), 1, 2);
    auto *stroke = MakeControl<QGroupBox>(this, "GroupBox_Stroke", "TGroupBox", QStringLiteral("Stroke"));
    auto *sg = new QGridLayout(stroke);
    sg->addWidget(new QLabel(QStringLiteral("Lower:")), 0, 0);
    sg->addWidget(Edit_[2], 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("mm")), 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("Upper:")), 1, 0);
    sg->addWidget(Edit_[3], 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("mm")), 1, 2);
    grid->addWidget(load, 2, 0, 1, 2);
    grid->addWidget(stroke, 3, 0, 1, 2);
    grid->addWidget(Button_Del_, 4, 1);
    FormCreated();
}

TCPostJudgeJf::~TCPostJudgeJf() = default;

int TCPostJudgeJf::ChosenFrame() const
{
    // An empty selection has index -1 and counts as frame 0, so the result can index Frame
    // directly.
    return std::clamp(ComboBox_Frame_->currentIndex(), 0, PJ_FRAME_COUNT - 1);
}

TPjEditTexts TCPostJudgeJf::Texts() const
{
    return {Edit_[0]->text(), Edit_[1]->text(), Edit_[2]->text(), Edit_[3]->text()};
}

void TCPostJudgeJf::SetTexts(const TPjEditTexts &texts)
{
    for (int i = 0; i < 4; ++i)
        Edit_[i]->setText(texts[size_t(i)]);
}

void TCPostJudgeJf::FormShow()
{
    ComboBoxChange();
}

void TCPostJudgeJf::SyncFrame(int store)
{
    // A reference into the record, so storing changes the frame itself.
    STJUDGEFRAME &frame = record_.Frame[ChosenFrame()];
    if (store == 0)
        SetTexts(FrameTexts(frame, CurrentPjFormats()));
    else
        StoreFrame(Texts(), frame);
}

void TCPostJudgeJf::ComboBoxChange()
{
    const bool defined = FrameChoiceEnabled(record_.Frame[ChosenFrame()]);
    SpeedButton_Frame_->setEnabled(defined && kPjChartEditing);
    // A frame that is not defined cannot be worked on in the chart, so its button must not stay
    // pressed. This also keeps the mode request below from being sent for it.
    if (!defined)
        SpeedButton_Frame_->setChecked(false);
    Button_Del_->setEnabled(defined);
    SyncFrame(0);
    // Sent again so that the editor follows the choice: picking "3" passes index 2.
    if (SpeedButton_Frame_->isChecked() && CPostJudge)
        CPostJudge->SetEditMode(PjMode::Frame, ChosenFrame());
}

void TCPostJudgeJf::SpeedButtonClick(int tag)
{
    // One group that allows all up: pressing one releases the other.
    QPushButton *pressed = tag == 1 ? SpeedButton_NewFrame_ : SpeedButton_Frame_;
    QPushButton *other = tag == 1 ? SpeedButton_Frame_ : SpeedButton_NewFrame_;
    // Only pressing releases the other button; releasing this one leaves both up.
    if (pressed->isChecked())
        other->setChecked(false);
    if (!CPostJudge)
        return;
    if (tag == 1) {
        if (pressed->isChecked()) {
            CPostJudge->SetEditMode(PjMode::NewFrame, std::clamp(ComboBox_NewFrame_->currentIndex(), 0, 3));
        } else {
            CPostJudge->SetEditMode(PjMode::None, 0);
            // With "New frame" given up, the dialog returns to the state of the chosen frame.
            ComboBoxChange();
        }
    } else {
        CPostJudge->SetEditMode(pressed->isChecked() ? PjMode::Frame : PjMode::None, ChosenFrame());
    }
}

// k is used as an index without a check, so it must be from 0 to PJ_FRAME_COUNT - 1. No mode is
// requested here, and setChecked emits no clicked signal, so the call does not travel back to the
// chart.
void TCPostJudgeJf::ChooseFrame(int k)
{
    ComboBox_Frame_->setCurrentIndex(k);
    SpeedButton_NewFrame_->setChecked(false);
    const bool defined = FrameChoiceEnabled(record_.Frame[k]);
    SpeedButton_Frame_->setEnabled(defined);
    Button_Del_->setEnabled(defined);
    SpeedButton_Frame_->setChecked(true);
    SyncFrame(0);
}

void TCPostJudgeJf::NewFrameReleased()
{
    SpeedButton_NewFrame_->setChecked(false);
    // The frame just drawn is a choice now.
    ComboBox_Frame_->setCurrentIndex(ComboBox_NewFrame_->currentIndex());
    ComboBoxChange();
}

void TCPostJudgeJf::EditClick(int tag)
{
    const QString typed = PostJudgeKeypadSeam()(this, FrameKeyRange(tag, CurrentPjFormats().LoadUnit), Edit_[tag]->text());
    bool ok = false;
    const double v = typed.toDouble(&ok);
    if (!typed.isEmpty() && ok)
        EditEntered(tag, v);
}

void TCPostJudgeJf::EditEntered(int tag, double value)
{
    TPjEditTexts texts = Texts();
    // Gets all four texts by reference, so the whole set is written back afterwards, not just the
    // edited one.
    FrameEntered(texts, tag, value, CurrentPjFormats());
    SetTexts(texts);
    // Must come before ComboBoxChange, which reloads the edits from the record and would otherwise
    // bring back the old value.
    SyncFrame(1);
    ComboBoxChange();
    if (CPostJudge)
        CPostJudge->DrawFrames();
}

void TCPostJudgeJf::DeleteClick()
{
    DeleteFrame(record_, ChosenFrame());
    // Released first, or ComboBoxChange could ask the editor for frame mode again on the frame
    // just cleared.
    SpeedButton_Frame_->setChecked(false);
    ComboBoxChange();
    if (CPostJudge) {
        CPostJudge->DrawFrames();
        CPostJudge->SetEditMode(0, 0);
    }
}

// Affects the buttons only; setting the editor's mode is up to the caller.
void TCPostJudgeJf::ReleaseModeButtons()
{
    SpeedButton_Frame_->setChecked(false);
    SpeedButton_NewFrame_->setChecked(false);
}

bool TCPostJudgeJf::FormCloseQuery()
{
    // Nothing is left to save, as each entry was stored when made. The editor is put in mode 0 so
    // that it does not stay in a frame mode without this dialog.
    ReleaseModeButtons();
    if (CPostJudge)
        CPostJudge->SetEditMode(0, 0);
    return true;
}
