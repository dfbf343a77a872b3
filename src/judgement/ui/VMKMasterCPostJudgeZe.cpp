/*
 * Edits the margins, stroke limits and number of dots of a zone that belongs to the caller, beside
 * the open editor. Values pass between zone_ and the controls through SyncZone, and BitBtnClick
 * then has CPostJudge update its zone. The six checkable buttons act as one group that picks the
 * editor's edit mode, with at most one down. zone_ is a reference and must outlive this modeless
 * window.
 */
#include "VMKMasterCPostJudgeZe.h"

#include "VMKMasterCPostJudge.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

QPointer<TCPostJudgeZe> CPostJudgeZe;

TCPostJudgeZe *TCPostJudgeZe::CreateForZone(STPOSTJUDGEZONE &zone, QWidget *owner)
{
    CPostJudgeZe = new TCPostJudgeZe(zone, owner);
    return CPostJudgeZe;
}

TCPostJudgeZe::TCPostJudgeZe(STPOSTJUDGEZONE &zone, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CPostJudgeZe")), zone_(zone)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zone edit"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);
    const QString unit = CurrentPjFormats().LoadUnit;

    Poi_ = MakeControl<QComboBox>(this, "Poi", "TComboBox");
    // The list starts at PJ_DOTS_MIN, so an index is not the number of dots. SyncZone finds the
    // index with DotsIndex and reads the number back from the text.
    for (int n = PJ_DOTS_MIN; n <= ZONE_POINT_MAX; ++n)
        Poi_->addItem(QString::number(n));
    connect(Poi_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });

    // This order is shared by the tags, the first four button captions and the TPjEditTexts
    // arrays: load upper, load lower, stroke lower, stroke upper.
    static const char *const names[4] = {"Edit_LoadUpper", "Edit_LoadLower", "Edit_StrkLower", "Edit_StrkUpper"};
    for (int tag = 0; tag < 4; ++tag) {
        Edit_[tag] = MakeControl<TPjEdit>(this, names[tag], "TEdit");
        Edit_[tag]->setProperty("Tag", tag);
        connect(Edit_[tag], &TPjEdit::Clicked, this, [this, tag] { EditClick(tag); });
    }
    static const char *const captions[6] = {"Upper", "Lower", "Lower", "Upper", "Upper", "Lower"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "SpeedButton" + QByteArray::number(i + 1);
        SpeedButton_[i] = MakeControl<QPushButton>(this, name.constData(), "TSpeedButton", QString::fromLatin1(captions[i]));
        // Tags 4 to 9 follow the edit tags 0 to 3. They go to SetEditMode as the mode, so the
        // order of the buttons cannot be changed freely.
        SpeedButton_[i]->setProperty("Tag", i + 4);
        SpeedButton_[i]->setCheckable(true);
        SpeedButton_[i]->setEnabled(kPjChartEditing);
        const int tag = i + 4;
        connect(SpeedButton_[i], &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
    }
    BitBtn_ZoneUpdate_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Zone update"));
    connect(BitBtn_ZoneUpdate_, &QPushButton::clicked, this, [this] { BitBtnClick(); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Number of dots:")), 0, 0);
    grid->addWidget(Poi_, 0, 1);
    auto *margin = MakeControl<QGroupBox>(this, "GroupBox_Margin", "TGroupBox", QStringLiteral("Load margin"));
    auto *mg = new QGridLayout(margin);
    auto *stroke = MakeControl<QGroupBox>(this, "GroupBox_Stroke", "TGroupBox", QStringLiteral("stroke (mm)"));
    auto *sg = new QGridLayout(stroke);
    // Row i pairs button i with edit i for the load, and button 2 + i with edit 2 + i for the
    // stroke; buttons 4 and 5 are left for the dots.
    for (int i = 0; i < 2; ++i) {
        mg->addWidget(SpeedButton_[i], i, 0);
        mg->addWidget(Edit_[i], i, 1);
        mg->addWidget(new QLabel(unit), i, 2);
        sg->addWidget(SpeedButton_[2 + i], i, 0);
        sg->addWidget(Edit_[2 + i], i, 1);
        sg->addWidget(new QLabel(QStringLiteral("mm")), i, 2);
    }
    auto *dots = MakeControl<QGroupBox>(this, "GroupBox_Dot", "TGroupBox", QStringLiteral("Dot edit"));
    auto *dg = new QHBoxLayout(dots);
    dg->addWidget(SpeedButton_[4]);
    dg->addWidget(SpeedButton_[5]);
    grid->addWidget(margin, 1, 0, 1, 2);
    grid->addWidget(stroke, 2, 0, 1, 2);
    grid->addWidget(dots, 3, 0, 1, 2);
    grid->addWidget(BitBtn_ZoneUpdate_, 4, 1);
    FormCreated();
}

TCPostJudgeZe::~TCPostJudgeZe() = default;

void TCPostJudgeZe::FormShow()
{
    SyncZone(0);
}

void TCPostJudgeZe::SyncZone(int direction)
{
    if (direction == 0) {
        const TPjEditTexts t = ZoneTexts(zone_, CurrentPjFormats());
        for (int i = 0; i < 4; ++i)
            Edit_[i]->setText(t[size_t(i)]);
        Poi_->setCurrentIndex(DotsIndex(zone_.Dots));
        return;
    }
    // All four texts are stored together with the dots, whichever control was changed.
    const TPjEditTexts t = {Edit_[0]->text(), Edit_[1]->text(), Edit_[2]->text(), Edit_[3]->text()};
    StoreZoneFields(t, Poi_->currentText().toInt(), zone_);
}

void TCPostJudgeZe::ComboBoxChange()
{
    // Only zone_ changes here; the editor's UpdateZone waits for "Zone update" or a value entered
    // in a field.
    SyncZone(1);
}

void TCPostJudgeZe::EditClick(int tag)
{
    const QString typed = PostJudgeKeypadSeam()(this, ZoneKeyRange(tag, CurrentPjFormats().LoadUnit), Edit_[tag]->text());
    bool ok = false;
    const double v = typed.toDouble(&ok);
    // An empty or non-numeric answer changes nothing.
    if (!typed.isEmpty() && ok)
        EditEntered(tag, v);
}

void TCPostJudgeZe::EditEntered(int tag, double value)
{
    TPjEditTexts t = {Edit_[0]->text(), Edit_[1]->text(), Edit_[2]->text(), Edit_[3]->text()};
    // The texts are passed as a whole and all four are shown again, so a change to a field other
    // than the entered one becomes visible too.
    ZoneEntered(t, tag, value, CurrentPjFormats());
    for (int i = 0; i < 4; ++i)
        Edit_[i]->setText(t[size_t(i)]);
    BitBtnClick();
}

void TCPostJudgeZe::BitBtnClick()
{
    // Stored first, so that zone_ holds the shown values when the editor updates.
    SyncZone(1);
    if (CPostJudge)
        CPostJudge->UpdateZone(true);
}

void TCPostJudgeZe::SpeedButtonClick(int tag)
{
    // Qt has already toggled the button when clicked arrives, so isChecked gives the new state.
    // Tag 6 is button index 2. A second click releases it and sets the mode to None.
    QPushButton *pressed = SpeedButton_[tag - 4];
    for (QPushButton *b : SpeedButton_)
        if (b != pressed && pressed->isChecked())
            b->setChecked(false);
    if (CPostJudge)
        CPostJudge->SetEditMode(pressed->isChecked() ? tag : PjMode::None, 0);
}

void TCPostJudgeZe::ReleaseModeButtons()
{
    // setChecked does not emit clicked, so releasing the buttons does not call SetEditMode;
    // FormCloseQuery does that itself.
    for (QPushButton *b : SpeedButton_)
        b->setChecked(false);
}

bool TCPostJudgeZe::FormCloseQuery()
{
    ReleaseModeButtons();
    if (CPostJudge)
        CPostJudge->SetEditMode(0, 0);
    return true;
}
