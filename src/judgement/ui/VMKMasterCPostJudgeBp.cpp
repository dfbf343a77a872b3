/*
 * Edits one blocking-point record through a dialog that stays open beside the chart. FormShow
 * loads the record into the controls; from then on a changed value goes through Apply, which
 * writes the controls back and asks the chart editor for mode 10 with the chosen wave. The mode
 * buttons carry the mode numbers 11 to 15 as tags, and SpeedButtonClick hands them to SetEditMode.
 * The editor pointer may be null, so it is tested before use, and storing works without it. The
 * flags loading_, settingTrack_ and inMonitor_ stop changes made by code from running as if the
 * user had made them.
 */
#include "VMKMasterCPostJudgeBp.h"

#include "DisplayFormat.h"
#include "VMKMasterCPostJudge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

// Becomes null by itself when the dialog is deleted on close, so test it before each use.
QPointer<TCPostJudgeBp> CPostJudgeBp;

// The dialog keeps a reference to point, not a copy, so the record must outlive it. The dialog is
// only built here; showing it is left to the caller.
TCPostJudgeBp *TCPostJudgeBp::CreateForPoint(STBLOCKINGPOINT &point, QWidget *owner)
{
    CPostJudgeBp = new TCPostJudgeBp(point, owner);
    return CPostJudgeBp;
}

TCPostJudgeBp::TCPostJudgeBp(STBLOCKINGPOINT &point, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CPostJudgeBp")), point_(point)
{
    // Closing deletes the object, so it has to live on the heap, as CreateForPoint arranges.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Blocking point"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);
    const TPjFormats formats = CurrentPjFormats();

    ComboBox_BasicWave_ = MakeControl<QComboBox>(this, "ComboBox_BasicWave", "TComboBox");
    // Captions start at 1 but the index that is stored and passed to the editor starts at 0: wave
    // "3" is index 2.
    for (int k = 1; k <= REFERENCE_WAVE_MAX; ++k)
        ComboBox_BasicWave_->addItem(QString::number(k));
    // activated fires only for a choice by the user, so the setCurrentIndex calls in FormShow and
    // SyncBlockingPoint store nothing.
    connect(ComboBox_BasicWave_, QOverload<int>::of(&QComboBox::activated), this, [this] { BasicWaveChange(); });
    SpeedButton_Peak_ = MakeControl<QPushButton>(this, "SpeedButton_Peak", "TSpeedButton", QStringLiteral("Peak"));
    SpeedButton_Peak_->setProperty("Tag", 10);
    connect(SpeedButton_Peak_, &QPushButton::clicked, this, [this] { Apply(); });
    static const char *const modeCaptions[5] = {"Stroke range", "Load upper", "Load lower", "Analysis point", "Monitor"};
    for (int i = 0; i < 5; ++i) {
        // Object names run from 2 while tags run from 11: i = 0 gives "SpeedButton2" with tag 11,
        // i = 4 gives "SpeedButton6" with tag 15.
        const QByteArray name = "SpeedButton" + QByteArray::number(i + 2);
        SpeedButton_[i] = MakeControl<QPushButton>(this, name.constData(), "TSpeedButton", QString::fromLatin1(modeCaptions[i]));
        SpeedButton_[i]->setProperty("Tag", 11 + i);
        SpeedButton_[i]->setCheckable(true);
        SpeedButton_[i]->setEnabled(kPjChartEditing);
        const int tag = 11 + i;
        connect(SpeedButton_[i], &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
    }
    static const char *const editNames[PJ_BP_EDITS] = {"Edit_BottomRange", "Edit_BottomUpper", "Edit_BottomLower",
                                                       "Edit_AnalysisPoint", "Edit_RateUpper", "Edit_RateLower",
                                                       "Edit_SampleCount"};
    for (int tag = 0; tag < PJ_BP_EDITS; ++tag) {
        Edit_[tag] = MakeControl<TPjEdit>(this, editNames[tag], "TEdit");
        Edit_[tag]->setProperty("Tag", tag);
        connect(Edit_[tag], &TPjEdit::Clicked, this, [this, tag] { EditClick(tag); });
    }
    Edit_Peak_ = MakeControl<QLineEdit>(this, "Edit_Peak", "TEdit");
    // Never visible, but it carries the peak text between load and store, so it must stay in both
    // halves of SyncBlockingPoint.
    Edit_Peak_->hide();

    // Builds a panel whose click offers its colour to the chooser by reference. Only a true result
    // is taken over and stored at once; otherwise panel and record stay as they were.
    auto colourPanel = [this](const char *name) {
        auto *p = MakeControl<TPjColourPanel>(this, name, "TPanel");
        connect(p, &TPjColourPanel::Clicked, this, [this, p] {
            int32_t c = p->Colour();
            if (PostJudgeColourSeam()(this, c)) {
                p->SetColour(c);
                Apply();
            }
        });
        return p;
    };
    auto *markers = MakeControl<QGroupBox>(this, "GroupBox_Marker", "TGroupBox", QStringLiteral("Marker"));
    auto *mg = new QGridLayout(markers);
    for (int i = 0; i < PJ_EDIT_MARKERS; ++i) {
        const QByteArray box = "CheckBox_" + QByteArray(kPjMarkerTexts[i]);
        const QByteArray pan = "Panel_" + QByteArray(kPjMarkerTexts[i]);
        CheckBox_Marker_[i] = MakeControl<QCheckBox>(this, box.constData(), "TCheckBox", QLatin1String(kPjMarkerTexts[i]));
        connect(CheckBox_Marker_[i], &QCheckBox::clicked, this, [this] {
            if (!loading_)
                Apply();
        });
        Panel_Marker_[i] = colourPanel(pan.constData());
        mg->addWidget(CheckBox_Marker_[i], i, 0);
        mg->addWidget(Panel_Marker_[i], i, 1);
    }
    CheckBox_Cursor_ = MakeControl<QCheckBox>(this, "CheckBox_Cursor", "TCheckBox", QStringLiteral("Cursor"));
    CheckBox_Cursor_->setEnabled(kPjChartEditing);
    connect(CheckBox_Cursor_, &QCheckBox::clicked, this, [this] { MonitorChange(); });
    Panel_Cursor_ = colourPanel("Panel_Cursor");
    mg->addWidget(CheckBox_Cursor_, PJ_EDIT_MARKERS, 0);
    mg->addWidget(Panel_Cursor_, PJ_EDIT_MARKERS, 1);
    CheckBox_OnlyBasic_ = MakeControl<QCheckBox>(this, "CheckBox_OnlyBasic", "TCheckBox", QStringLiteral("Only basic wave"));
    connect(CheckBox_OnlyBasic_, &QCheckBox::clicked, this, [this] { OnlyBasicWaveClick(); });
    TrackBar_ = MakeControl<QSlider>(this, "TrackBar1", "TTrackBar", Qt::Horizontal);
    TrackBar_->setRange(0, 600);
    TrackBar_->setTickInterval(60);
    TrackBar_->setTickPosition(QSlider::TicksBelow);
    TrackBar_->setEnabled(false);
    // valueChanged also fires when code moves the slider. settingTrack_ mutes that case because
    // SetTrackBar calls MonitorChange itself.
    connect(TrackBar_, &QSlider::valueChanged, this, [this] {
        if (!settingTrack_)
            MonitorChange();
    });
    Label_Stroke_ = MakeControl<QLabel>(this, "Label_Stroke", "TLabel");
    Label_LoadRatio_ = MakeControl<QLabel>(this, "Label_LoadRatio", "TLabel");

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Basic wave:")), 0, 0);
    grid->addWidget(ComboBox_BasicWave_, 0, 1);
    grid->addWidget(SpeedButton_Peak_, 0, 2);
    static const char *const labels[PJ_BP_EDITS] = {"Distance peak", "Load upper:", "Load lower:", "Distance peak",
                                                    "Load ratio upper:", "Load ratio lower:", "calculation data:"};
    const QString units[PJ_BP_EDITS] = {QStringLiteral("mm"), formats.LoadUnit, formats.LoadUnit, QStringLiteral("mm"),
                                        formats.LoadUnit + QStringLiteral("/mm"), formats.LoadUnit + QStringLiteral("/mm"),
                                        QString()};
    for (int tag = 0; tag < PJ_BP_EDITS; ++tag) {
        const int row = 1 + tag;
        // The first four edits sit beside the button of the same index, the later ones beside a
        // plain label. Tag 6 lands on row 7, which leaves row 8 for "Monitor" and its track bar.
        if (tag < 4)
            grid->addWidget(SpeedButton_[tag], row, 0);
        else
            grid->addWidget(new QLabel(QLatin1String(labels[tag])), row, 0);
        grid->addWidget(Edit_[tag], row, 1);
        grid->addWidget(new QLabel(units[tag]), row, 2);
    }
    grid->addWidget(markers, 0, 3, 6, 1);
    grid->addWidget(CheckBox_OnlyBasic_, 6, 3);
    grid->addWidget(SpeedButton_[4], 8, 0);
    grid->addWidget(TrackBar_, 8, 1, 1, 2);
    auto *realTime = MakeControl<QGroupBox>(this, "GroupBox_RealTime", "TGroupBox", QStringLiteral("Real time data"));
    auto *rg = new QGridLayout(realTime);
    rg->addWidget(new QLabel(QStringLiteral("Stroke:")), 0, 0);
    rg->addWidget(Label_Stroke_, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("Load ratio:")), 1, 0);
    rg->addWidget(Label_LoadRatio_, 1, 1);
    grid->addWidget(realTime, 7, 3, 2, 1);
    FormCreated();
}

TCPostJudgeBp::~TCPostJudgeBp() = default;

void TCPostJudgeBp::FormShow()
{
    ComboBox_BasicWave_->setCurrentIndex(0);
    Label_Stroke_->clear();
    Label_LoadRatio_->clear();
    // Load before Apply: Apply writes every edit back, so the reverse order would overwrite the
    // record with the still empty controls.
    SyncBlockingPoint(0);
    Apply();
}

void TCPostJudgeBp::SyncBlockingPoint(int store)
{
    if (store == 0) {
        // Raised while the controls are filled, so that a marker box handler cannot store a
        // half-loaded dialog.
        loading_ = true;
        const TPjBpControls c = BlockingControls(point_, CurrentPjFormats());
        ComboBox_BasicWave_->setCurrentIndex(c.BasicWave);
        Edit_Peak_->setText(c.Peak);
        for (int i = 0; i < PJ_BP_EDITS; ++i)
            Edit_[i]->setText(c.Texts[size_t(i)]);
        for (int i = 0; i < PJ_EDIT_MARKERS; ++i) {
            CheckBox_Marker_[i]->setChecked(c.Markers[size_t(i)].Show != 0);
            Panel_Marker_[i]->SetColour(c.Markers[size_t(i)].Colour);
        }
        Panel_Cursor_->SetColour(c.CursorColour);
        loading_ = false;
        return;
    }
    // Gathers the whole dialog before one call converts it into the record. The cursor contributes
    // its colour only; whether its box is checked is not kept.
    TPjBpControls c;
    c.BasicWave = ComboBox_BasicWave_->currentIndex();
    c.Peak = Edit_Peak_->text();
    for (int i = 0; i < PJ_BP_EDITS; ++i)
        c.Texts[size_t(i)] = Edit_[i]->text();
    for (int i = 0; i < PJ_EDIT_MARKERS; ++i)
        c.Markers[size_t(i)] = {CheckBox_Marker_[i]->isChecked() ? 1 : 0, Panel_Marker_[i]->Colour()};
    c.CursorColour = Panel_Cursor_->Colour();
    StoreBlockingPoint(c, point_);
}

void TCPostJudgeBp::Apply()
{
    // The record is brought up to date before the editor is asked to act, and it is stored even
    // when there is no editor.
    SyncBlockingPoint(1);
    if (CPostJudge)
        CPostJudge->SetEditMode(10, ComboBox_BasicWave_->currentIndex());
}

void TCPostJudgeBp::EditClick(int tag)
{
    const QString typed = PostJudgeKeypadSeam()(this, BlockingKeyRange(tag, CurrentPjFormats().LoadUnit), Edit_[tag]->text());
    bool ok = false;
    const double v = typed.toDouble(&ok);
    // An empty or non-numeric answer leaves the edit and the record alone: "12.5" goes on as 12.5,
    // "" does nothing.
    if (!typed.isEmpty() && ok)
        EditEntered(tag, v);
}

void TCPostJudgeBp::EditEntered(int tag, double value)
{
    if (tag < 0 || tag >= PJ_BP_EDITS)
        return;
    const TPjFormats f = CurrentPjFormats();
    QString text;
    // Tag 6 is a whole number and the cast cuts toward zero, so 12.9 is shown as "12". Tags 4 and
    // 5 use the load-rate format.
    if (tag == 6)
        text = QString::number(int(value));
    else
        text = FormatDisplayValue(tag >= 4 ? f.LoadRate : f.Stroke, value);
    Edit_[tag]->setText(text);
    Apply();
}

void TCPostJudgeBp::BasicWaveChange()
{
    // Read before Apply, because the one-shot mode requested there can release the button.
    const bool monitor = SpeedButton_[4]->isChecked();
    Apply();
    // Mode 10 has just been requested, so the single-wave view is asked for again with the new
    // index.
    if (CheckBox_OnlyBasic_->isChecked() && CPostJudge)
        CPostJudge->SetEditMode(PjMode::OnlyBasic, ComboBox_BasicWave_->currentIndex());
    // Monitor comes last so that it is the mode left active; the track bar and the cursor are then
    // restored to match.
    if (monitor && CPostJudge) {
        CPostJudge->SetEditMode(PjMode::Monitor, 0);
        TrackBar_->setEnabled(true);
        MonitorChange();
    }
}

void TCPostJudgeBp::OnlyBasicWaveClick()
{
    if (!CPostJudge)
        return;
    // Remembered before SetEditMode, which can release the button.
    const bool monitor = SpeedButton_[4]->isChecked();
    if (CheckBox_OnlyBasic_->isChecked())
        CPostJudge->SetEditMode(PjMode::OnlyBasic, ComboBox_BasicWave_->currentIndex());
    else
        CPostJudge->SetEditMode(PjMode::AllWaves, 0);
    // The one-shot mode released "Monitor": pressed again, the cursor where the track bar is.
    if (monitor) {
        CPostJudge->SetEditMode(PjMode::Monitor, 0);
        TrackBar_->setEnabled(true);
        MonitorChange();
    }
}

void TCPostJudgeBp::SpeedButtonClick(int tag)
{
    // The tag indexes the array directly and is not checked, so it must be 11 to 15: tag 13 gives
    // element 2.
    QPushButton *pressed = SpeedButton_[tag - 11];
    // Others are released only when this button went down, so clicking a pressed button leaves all
    // of them up. setChecked emits no clicked signal, so this does not re-enter the handler.
    for (QPushButton *b : SpeedButton_)
        if (b != pressed && pressed->isChecked())
            b->setChecked(false);
    SyncBlockingPoint(1);
    // Taken after the loop above, so pressing another button while "Monitor" was down gives false
    // and disables the track bar.
    const bool monitor = SpeedButton_[4]->isChecked();
    if (CPostJudge)
        CPostJudge->SetEditMode(pressed->isChecked() ? tag : PjMode::None, 0);
    TrackBar_->setEnabled(monitor);
    if (tag == PjMode::Monitor && monitor) {
        // Checking the box from code does not run its click handler, hence the explicit
        // MonitorChange below.
        CheckBox_Cursor_->setChecked(true);
        TrackBar_->setFocus();
        MonitorChange();
    }
}

void TCPostJudgeBp::SetTrackBar(int position)
{
    settingTrack_ = true;
    // The slider clamps to 0..600, so 700 becomes 600, and MonitorChange reads the clamped value.
    // Calling it after the flag is cleared moves the cursor exactly once, even if the position did
    // not change and no signal came.
    TrackBar_->setValue(position);
    settingTrack_ = false;
    MonitorChange();
}

void TCPostJudgeBp::ShowRealTime(const QString &stroke, const QString &loadRatio)
{
    Label_Stroke_->setText(stroke);
    Label_LoadRatio_->setText(loadRatio);
}

void TCPostJudgeBp::MonitorChange()
{
    // Moving the cursor can lead the chart to call SetTrackBar, which ends here again; the flag
    // breaks that circle.
    if (CPostJudge && !inMonitor_) {
        inMonitor_ = true;
        CPostJudge->MoveMonitorCursor(CheckBox_Cursor_->isChecked(), TrackBar_->value());
        inMonitor_ = false;
    }
}

// Changes the buttons only. The editor is not told, so a caller that ends a mode must also call
// SetEditMode, as FormCloseQuery does.
void TCPostJudgeBp::ReleaseModeButtons()
{
    for (QPushButton *b : SpeedButton_)
        b->setChecked(false);
    TrackBar_->setEnabled(false);
}

bool TCPostJudgeBp::FormCloseQuery()
{
    // The handler is called by hand because setChecked does not trigger it. It can switch
    // "Monitor" back on, so this must come before the buttons are released and the mode is set to
    // 0.
    if (CheckBox_OnlyBasic_->isChecked()) {
        CheckBox_OnlyBasic_->setChecked(false);
        OnlyBasicWaveClick();
    }
    ReleaseModeButtons();
    if (CPostJudge) {
        CPostJudge->SetEditMode(0, 0);
        // Takes the cursor off the chart, since the dialog that steers it is going away.
        if (CheckBox_Cursor_->isChecked())
            CPostJudge->MoveMonitorCursor(false, TrackBar_->value());
    }
    return true;
}
