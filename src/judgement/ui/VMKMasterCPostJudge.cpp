/*
 * Edits one post-judge record on a chart: reference waves, zone lines, judge frames,
 * blocking-point markers and stroke limits. The record starts from the defaults, is replaced by
 * OpenFile or Clear, and ApplyFile then redraws everything from it. Mouse events pass through
 * eventFilter to TPjChartEdit, whose answer ApplyEvents hands to the open item dialog before
 * RenderEdit draws the editing state. The frame, blocking-point and zone dialogs are given parts
 * of the same record, so they are closed before it is replaced. File, keypad, colour, register and
 * wave dialogs are reached through replaceable functions.
 */
#include "VMKMasterCPostJudge.h"

#include "Chart.h"
#include "LanguageApply.h"
#include "Msge.h"
#include "SettingFileDialog.h"
#include "PostJudgeFiles.h"
#include "Print.h"
#include "DisplayFormat.h"
#include "SystemData.h"
#include "VMKMasterCPostJudgeBp.h"
#include "VMKMasterCPostJudgeDs.h"
#include "VMKMasterCPostJudgeJf.h"
#include "VMKMasterCPostJudgeRl.h"
#include "VMKMasterCPostJudgeSl.h"
#include "VMKMasterCPostJudgeUs.h"
#include "VMKMasterCPostJudgeZe.h"
#include "VMKMasterCZoneF.h"
#include "VMKMasterAKeyN.h"

#include <QColorDialog>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

// The one open window. It deletes itself on close, which empties this pointer, so the next Create
// builds a new one.
QPointer<TCPostJudge> CPostJudge;

namespace {

const QString kSection = QStringLiteral("CPostJudge");
constexpr int kDesignWidth = 833;
constexpr int kDesignHeight = 471;

// Row 1 of the grid: a swatch in the wave's colour with its text centred on it.
class TSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Row 1 is painted by hand, so its text stays black although the grid is disabled. The fill
    // colour comes from the cell's UserRole data, which RepaintGrid sets; the inset of 2 leaves a
    // margin around the swatch.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() != 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->fillRect(option.rect.adjusted(2, 2, -2, -2), index.data(Qt::UserRole).value<QColor>());
        painter->setPen(Qt::black);
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    }
};

} // namespace

// Returns a reference to one function kept for the whole run, so assigning to it replaces the
// dialog for later calls. A cancelled dialog gives an empty path, on which the callers do nothing.
TPostJudgeFileDialog &PostJudgeFileDialogSeam()
{
    static TPostJudgeFileDialog seam = [](QWidget *owner, bool save, const QString &folder) {
        // "Post judge file(*.dpj)|*.dpj": the part before the bar is what the dialog lists.
        const QString filter = TPostJudgeFiles::FileFilter().section(QLatin1Char('|'), 0, 0);
        if (save)
            return ChooseKindFile(owner, true, folder, filter, QLatin1String(TPostJudgeFiles::kExtension));
        return QFileDialog::getOpenFileName(owner, QString(), folder, filter);
    };
    return seam;
}

TPostJudgeKeypad &PostJudgeKeypadSeam()
{
    static TPostJudgeKeypad seam = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    return seam;
}

TPostJudgeColourDialog &PostJudgeColourSeam()
{
    // On cancel the colour dialog returns an invalid colour; the caller's word is then left as it
    // was and the result is false.
    static TPostJudgeColourDialog seam = [](QWidget *owner, int32_t &colour) {
        const QColor c = QColorDialog::getColor(ColourOf(colour), owner);
        if (!c.isValid())
            return false;
        colour = ColourWord(c);
        return true;
    };
    return seam;
}

// Starts from the defaults of TPjFormats and takes the system's formats over them. Without
// SystemData the defaults stand, and an empty unit text does not replace the default unit.
TPjFormats CurrentPjFormats()
{
    TPjFormats f;
    if (SystemData) {
        f.Load = SystemData->LoadFormat_;
        f.Stroke = SystemData->StrokeFormat_;
        f.LoadRate = SystemData->LoadrateFormat_;
        const QString unit = SystemData->LoadUnit(1);
        if (!unit.isEmpty())
            f.LoadUnit = unit;
    }
    return f;
}

TPjEdit::TPjEdit(QWidget *parent) : QLineEdit(parent)
{
    // Typing cannot change the text; Clicked lets the owner ask for a new value instead.
    setReadOnly(true);
}

void TPjEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes the release first, so a slot that opens a modal dialog does not
    // interrupt the line edit's own mouse handling.
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

void TPjEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter counts as a click and goes no further, so it cannot also press a default button of the
    // surrounding dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit Clicked();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TPjColourPanel::TPjColourPanel(QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the label would not paint its Window colour, and SetColour would have no
    // visible effect.
    setAutoFillBackground(true);
    setMinimumSize(36, 20);
}

void TPjColourPanel::SetColour(int32_t colour)
{
    // The colour word is kept beside the palette, so it can be had again without converting the
    // QColor back.
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColourOf(colour));
    setPalette(p);
}

void TPjColourPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

TPostJudgeRegistDialog &PostJudgeRegistSeam()
{
    // Passes on the list's own result code along with the number and path it may write;
    // RegistOther acts on codes 1 and 6.
    static TPostJudgeRegistDialog seam = [](QWidget *owner, int *number, QString *path) {
        TCPostJudgeRl *list = TCPostJudgeRl::CreateForFile(number, owner, path);
        return list->exec();
    };
    return seam;
}

TPostJudgeWavePicker &PostJudgeWavePickerSeam()
{
    // True only after OK. Judge the list by the result: WaveData passes a copy and drops it when
    // this returns false.
    static TPostJudgeWavePicker seam = [](QWidget *owner, STREFERENCEWAVELIST &list) {
        TCZoneF *picker = TCZoneF::CreateWithList(owner, list);
        return picker->exec() == QDialog::Accepted;
    };
    return seam;
}

// A window that already exists is returned as it is, and the owner passed then plays no part.
TCPostJudge *TCPostJudge::Create(QWidget *owner)
{
    if (!CPostJudge)
        CPostJudge = new TCPostJudge(owner);
    return CPostJudge;
}

// The order matters: the record gets its defaults before BuildChart reads the colours from it, and
// the editing state exists before the event filter that uses it is installed. FormCreated comes
// last, when all controls are there.
TCPostJudge::TCPostJudge(QWidget *owner)
    : TVmkForm(owner, kSection), record_(std::make_unique<STPOSTJUDGEFILE>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Post judge"));
    SetResizable(true);
    SetDesignSize(kDesignWidth, kDesignHeight);
    // The window may shrink a little below its design size, to 817 by 432.
    setMinimumSize(kDesignWidth - 16, kDesignHeight - 39);
    // Clears the whole record, padding included, before the defaults go in.
    std::memset(static_cast<void *>(record_.get()), 0, sizeof(STPOSTJUDGEFILE));

    // The grid of the ten reference waves.
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", 2, REFERENCE_WAVE_MAX);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    // The grid only shows the waves; it takes no clicks or selection.
    StringGrid_->setEnabled(false);
    StringGrid_->setItemDelegate(new TSwatchDelegate(StringGrid_));
    StringGrid_->verticalHeader()->setDefaultSectionSize(20);
    // Two rows of 20 leave 4 pixels for the frame.
    StringGrid_->setFixedHeight(44);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        StringGrid_->setItem(0, k, new QTableWidgetItem(QString::asprintf("%02d", k + 1)));
        StringGrid_->item(0, k)->setTextAlignment(Qt::AlignCenter);
        StringGrid_->setItem(1, k, new QTableWidgetItem);
    }

    // Steps 2..4: the folder and its dialogs, the language (FormCreated), the setting blocks.
    TPostJudgeFiles::CreateFolder();
    // Must run before BuildChart, which takes its line colours from record_->Display.
    TPostJudgeFiles::LoadSaveDefaults(*record_, 0);

    auto *numberLabel = MakeControl<QLabel>(this, "Label_PostJudgeNumber", "TLabel", QStringLiteral("Post judege number"));
    Panel_PostJudgeNumber_ = MakeControl<QLabel>(this, "Panel_PostJudgeNumber", "TPanel");
    Panel_PostJudgeNumber_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_PostJudgeNumber_->setMinimumWidth(50);
    auto *fileLabel = MakeControl<QLabel>(this, "Label_FileName", "TLabel", QStringLiteral("File name"));
    Panel_FileName_ = MakeControl<QLabel>(this, "Panel_FileName", "TPanel");
    Panel_FileName_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_FileName_->setMinimumWidth(160);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Scale"));
    SpeedButton1_->setCheckable(true);
    // clicked is sent for a user's press but not for setChecked, so RenderEdit can set the button
    // without coming back into SpeedButtonClick.
    connect(SpeedButton1_, &QPushButton::clicked, this, [this] { SpeedButtonClick(); });
    ComboBox_Scale_ = MakeControl<QComboBox>(this, "ComboBox_Scale", "TComboBox");
    ComboBox_Scale_->addItems({QStringLiteral("Auto"), QStringLiteral("Data")});
    // activated is sent only for a choice by the user. The setCurrentIndex(0) calls elsewhere
    // therefore do not run ComboBoxChange, and ApplyFile has to set the axes itself.
    connect(ComboBox_Scale_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });

    struct ButtonDef {
        int tag;
        const char *name;
        const char *caption;
    };
    // The tags select the case in BitBtnClick and index buttons_. Tag 6 has no button, so a loop
    // over buttons_ must expect a gap there.
    static const ButtonDef kButtons[] = {
        {1, "BitBtn10", "Judge frame"}, {2, "BitBtn1", "Blocking point"}, {3, "BitBtn2", "Zone"},
        {4, "BitBtn12", "Display"},     {5, "BitBtn13", "Use"},           {7, "BitBtn14", "Simulation"},
        {8, "BitBtn3", "Open"},         {9, "BitBtn4", "Save"},           {10, "BitBtn5", "Regist/Other"},
        {11, "BitBtn6", "Wave data"},   {12, "BitBtn7", "Clear"},         {13, "BitBtn8", "Print"},
        {14, "BitBtn9", "Close"},
    };
    auto *buttonColumn = new QVBoxLayout;
    for (const ButtonDef &d : kButtons) {
        auto *b = MakeControl<QPushButton>(this, d.name, "TBitBtn", QString::fromLatin1(d.caption));
        b->setProperty("Tag", d.tag);
        b->setAutoDefault(false);
        const int tag = d.tag;
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[d.tag] = b;
        buttonColumn->addWidget(b);
        if (d.tag == 7 || d.tag == 13)
            buttonColumn->addSpacing(8);
    }
    buttonColumn->addStretch(1);

    BuildChart();
    // Built on the record object itself. OpenFile and Clear therefore change the record in place;
    // putting a new object into record_ would leave the editing state and the dialogs on the old
    // one.
    edit_ = std::make_unique<TPjChartEdit>(*record_);
    // Tracking delivers moves with no button held, which the editing modes need for hovering.
    Chart_->setMouseTracking(true);
    Chart_->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(numberLabel);
    top->addWidget(Panel_PostJudgeNumber_);
    top->addSpacing(12);
    top->addWidget(fileLabel);
    top->addWidget(Panel_FileName_, 1);
    top->addSpacing(12);
    top->addWidget(SpeedButton1_);
    top->addWidget(ComboBox_Scale_);
    auto *left = new QVBoxLayout;
    left->addWidget(StringGrid_);
    left->addLayout(top);
    left->addWidget(Chart_, 1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(left, 1);
    outer->addLayout(buttonColumn);
    FormCreated();
}

// The dialogs are closed in the destructor body, while the record and the editing state still
// exist; the members go only after it.
TCPostJudge::~TCPostJudge()
{
    CloseItemDialogs();
    if (CPostJudgeSl)
        CPostJudgeSl->close();
}

bool TCPostJudge::SimulationOpen() const
{
    return bool(CPostJudgeSl);
}

void TCPostJudge::ShowSimulation()
{
    TCPostJudgeSl *sl = TCPostJudgeSl::Create(this);
    sl->show();
    sl->raise();
}

// Creates each series and shape once; later code only changes their points, bounds, colours and
// visibility. Shapes start inactive and appear when the record or the editing state calls for
// them.
void TCPostJudge::BuildChart()
{
    Chart_ = MakeControl<TChart>(this, "Chart1", "TChart");
    Chart_->SetBackColour(Qt::black);
    Chart_->SetBackWallColour(Qt::black);
    for (TChartAxis *axis : {&Chart_->LeftAxis(), &Chart_->BottomAxis()}) {
        axis->SetTextColour(Qt::white);
        axis->SetLineColour(Qt::white);
        axis->SetGridColour(QColor(64, 64, 64));
    }
    const STPOSTJUDGEDISPLAY &d = record_->Display;
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        Reference_[k] = Chart_->AddFastLine();
        Reference_[k]->SetColour(ColourOf(d.Pair[PJD_REFERENCE_COLOUR1 + k].Colour));
    }
    Judged_ = Chart_->AddFastLine();
    Judged_->SetColour(ColourOf(d.Pair[PJD_JUDGED_WAVE].Colour));
    // Zone_[0] is the lower line and Zone_[1] the upper, the order used wherever their points are
    // set.
    for (auto *&z : Zone_) {
        z = static_cast<TPointLineSeries *>(Chart_->AddPointLine());
        z->SetMarkSize(4);
        z->SetColour(Qt::white);
        z->SetMarkPenColour(Qt::black);
    }
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        Frame_[k] = Chart_->AddShape(TChartShapeEx::Rectangle);
        // Frames are numbered from 1 on the chart but indexed from 0 here: Frame_[0] carries
        // number 1.
        Frame_[k]->ItemNumber = k + 1;
        Frame_[k]->SetTransparent(true);
        Frame_[k]->SetText(QString::number(k + 1));
        Frame_[k]->SetActive(false);
    }
    QFont markerFont(QStringLiteral("Arial"));
    markerFont.setPointSize(10);
    for (int i = 0; i < PJ_EDIT_MARKERS; ++i) {
        // Markers 2 and 3 mark loads and lie flat; the others stand upright at a stroke.
        const bool horizontal = i == 2 || i == 3;
        Marker_[i] = Chart_->AddShape(horizontal ? TChartShapeEx::HorizontalLine : TChartShapeEx::VerticalLine);
        Marker_[i]->ItemNumber = i;
        Marker_[i]->SetPenStyle(Qt::DashDotLine);
        Marker_[i]->SetText(QLatin1String(kPjMarkerTexts[i]));
        Marker_[i]->SetTextFont(markerFont);
        Marker_[i]->SetActive(false);
    }
    for (auto *&line : StrokeLine_) {
        line = Chart_->AddShape(TChartShapeEx::VerticalLine);
        line->SetActive(false);
    }
    Cursor_ = Chart_->AddShape(TChartShapeEx::VerticalLine);
    Cursor_->SetPenColour(Qt::white);
    Cursor_->SetActive(false);
    // Undoing a zoom puts the scale box back to Auto, without running ComboBoxChange.
    connect(Chart_, &TChart::UndoneZoom, this, [this] { ComboBox_Scale_->setCurrentIndex(0); });
    // A child of the chart, so RenderEdit can place it in the chart's own pixel coordinates.
    Label_Hint_ = MakeControl<QLabel>(Chart_, "Label_Hint", "TLabel");
    // Readable on the black chart: dark text on a light panel, like a tooltip.
    Label_Hint_->setAutoFillBackground(true);
    QPalette hint = Label_Hint_->palette();
    hint.setColor(QPalette::Window, QColor(255, 255, 225));
    hint.setColor(QPalette::WindowText, Qt::black);
    Label_Hint_->setPalette(hint);
    Label_Hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label_Hint_->setAlignment(Qt::AlignCenter);
    Label_Hint_->setMargin(2);
    Label_Hint_->hide();
}

// Begins with the scale button down and no file name, since the record holds the defaults and not
// a file. SpeedButtonClick is called by hand because setChecked sends no clicked signal. ApplyFile
// then draws the record.
void TCPostJudge::FormShow()
{
    ComboBox_Scale_->setCurrentIndex(0);
    SpeedButton1_->setChecked(true);
    SpeedButtonClick();
    buttons_[8]->setFocus();
    Panel_PostJudgeNumber_->clear();
    SetFilePanels(QString());
    ApplyFile();
}

// Closes the item dialogs before the record is handed over as the defaults for the next time.
// Closing is never refused.
bool TCPostJudge::FormCloseQuery()
{
    CloseItemDialogs();
    // Mode 1 is the counterpart of the call with 0 in the constructor.
    TPostJudgeFiles::LoadSaveDefaults(*record_, 1);
    return true;
}

void TCPostJudge::CloseItemDialogs()
{
    if (Jf_)
        Jf_->close();
    if (Bp_)
        Bp_->close();
    if (Ze_)
        Ze_->close();
}

// path_ keeps the full path, which RegistOther offers to its dialog. The panel shows the name
// without folder and last suffix: "a.b.dpj" appears as "a.b".
void TCPostJudge::SetFilePanels(const QString &path)
{
    path_ = path;
    Panel_FileName_->setToolTip(path);
    Panel_FileName_->setText(path.isEmpty() ? QString() : QFileInfo(path).completeBaseName());
}

void TCPostJudge::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: ShowFrameDialog(); break;
    case 2: ShowBlockingDialog(); break;
    case 3: ShowZoneDialog(); break;
    case 4: ShowDisplayDialog(); break;
    case 5: ShowUseDialog(); break;
    case 7: ShowSimulation(); break;
    case 8: OpenDialog(); break;
    case 9: SaveDialog(); break;
    case 10: RegistOther(); break;
    case 11: WaveData(); break;
    case 12: Clear(); break;
    case 13: PrintChart(); break;
    case 14: close(); break;
    default: break;
    }
}

// Reads into a separate record, so a failed read leaves the current record, its dialogs and the
// panels as they were. The item dialogs are closed before the copy, because they were opened on
// the old contents.
bool TCPostJudge::OpenFile(const QString &path)
{
    auto read = std::make_unique<STPOSTJUDGEFILE>();
    if (!TPostJudgeFiles::ReadFile(path, *read)) {
        if (Msge)
            Msge->Warning(9);
        return false;
    }
    CloseItemDialogs();
    *record_ = *read;
    SetFilePanels(path);
    ApplyFile();
    return true;
}

void TCPostJudge::OpenDialog()
{
    const QString path = PostJudgeFileDialogSeam()(this, false, TPostJudgeFiles::Folder());
    if (path.isEmpty())
        return;
    // A file picked by path has no register number, so the panel is emptied; after a failed open
    // the old number stays with the old record.
    if (OpenFile(path))
        Panel_PostJudgeNumber_->clear();
}

bool TCPostJudge::SaveFile(const QString &path)
{
    // A file not written is not the current file: the panels keep what they showed.
    if (!TPostJudgeFiles::WriteFile(path, *record_)) {
        if (Msge)
            Msge->Warning(9);
        return false;
    }
    SetFilePanels(path);
    return true;
}

void TCPostJudge::SaveDialog()
{
    const QString path = PostJudgeFileDialogSeam()(this, true, TPostJudgeFiles::Folder());
    if (!path.isEmpty())
        SaveFile(path);
}

// Result 1 opens the chosen file and shows its number only if that worked. Result 6 changes just
// the number and keeps the record. Any other result changes nothing.
void TCPostJudge::RegistOther()
{
    int number = 0;
    QString path = path_;
    const int result = PostJudgeRegistSeam()(this, &number, &path);
    if (result == 1) {
        if (OpenFile(path))
            Panel_PostJudgeNumber_->setText(QString::number(number));
    } else if (result == 6) {
        Panel_PostJudgeNumber_->setText(QString::number(number));
    }
}

void TCPostJudge::WaveData()
{
    // The picker works on a copy: the record changes only after OK, with the dialogs closed.
    auto list = std::make_unique<STREFERENCEWAVELIST>(record_->Reference);
    if (!PostJudgeWavePickerSeam()(this, *list))
        return;
    CloseItemDialogs();
    record_->Reference = *list;
    // Trimmed before drawing, because DrawReferenceWaves takes the number of waves from the
    // record.
    TrimReferenceWaves(record_->Reference);
    DrawReferenceWaves();
    Chart_->Refresh();
}

void TCPostJudge::Clear()
{
    CloseItemDialogs();
    // Lets events still queued after the dialogs closed run against the old record. Other handlers
    // of this window can run here too, so nothing may be half changed at this point.
    QApplication::processEvents();
    Panel_PostJudgeNumber_->clear();
    SetFilePanels(QString());
    ClearPostJudgeRecord(*record_);
    // Needed after the record is cleared, to reset the editing state and the axes along with the
    // drawing.
    ApplyFile();
}

// Puts the text and the colour into row 1; the delegate reads the colour from UserRole when it
// paints.
void TCPostJudge::RepaintGrid()
{
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        QTableWidgetItem *cell = StringGrid_->item(1, k);
        cell->setText(ReferenceCellText(record_->Reference.Wave[k]));
        cell->setData(Qt::UserRole, ColourOf(record_->Display.Pair[PJD_REFERENCE_COLOUR1 + k].Colour));
    }
    StringGrid_->viewport()->update();
}

// Fills one series for each wave in use and empties the rest: with 3 waves, series 0 to 2 are
// drawn and the others cleared, so nothing of a longer list stays behind. Both the wave count and
// the sample counts are clamped. Does not refresh the chart; the callers do that.
void TCPostJudge::DrawReferenceWaves()
{
    const STREFERENCEWAVELIST &list = record_->Reference;
    const int n = ClampedReferenceCount(list);
    const bool shown = record_->Display.Pair[PJD_REFERENCE].Show != 0;
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        TFastLineSeriesEx *s = Reference_[k];
        if (k >= n) {
            s->Clear();
            continue;
        }
        const VMKWAVE &w = list.Wave[k].Wave;
        s->setVisible(shown);
        s->SetColour(ColourOf(record_->Display.Pair[PJD_REFERENCE_COLOUR1 + k].Colour));
        s->SetPoints(w.Stroke, w.Load, ClampedSampleCount(w));
    }
    RepaintGrid();
}

// Brings the whole window in line with a replaced record. The editing state is reset first, so no
// mode or selection from the previous record lives on, and both axes return to automatic. The
// drawing helpers used here do not refresh, which leaves a single refresh at the end.
void TCPostJudge::ApplyFile()
{
    edit_->Reset();
    edit_->ReferenceVisible.fill(true);
    ComboBox_Scale_->setCurrentIndex(0);
    Chart_->LeftAxis().SetAutomatic(true);
    Chart_->BottomAxis().SetAutomatic(true);
    DrawReferenceWaves();
    const TPjZoneLines lines = ZoneLinesOf(record_->Zone);
    const QColor zone = ColourOf(record_->Display.Pair[PJD_ZONE].Colour);
    const QVector<QPointF> *points[2] = {&lines.Lower, &lines.Upper};
    for (int i = 0; i < 2; ++i) {
        Zone_[i]->SetColour(zone);
        Zone_[i]->SetPointsBy(int(points[i]->size()), [&](int j) { return (*points[i])[j]; });
    }
    DrawStrokeRange();
    PlaceFrames();
    PlaceMarkers(record_->BlockingPoint.BasicWave);
    Chart_->Refresh();
}

void TCPostJudge::DrawFrames()
{
    PlaceFrames();
    // RenderEdit draws the rectangles from the editing state, so that state must take the record's
    // frames first; otherwise the old rectangles would come back.
    edit_->TakeFrames();
    RenderEdit();
}

// Sets the frames straight from the record, without a refresh and without touching the editing
// state.
void TCPostJudge::PlaceFrames()
{
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const TPjShape f = FrameShape(*record_, k);
        Frame_[k]->SetActive(f.Visible);
        Frame_[k]->SetPenColour(ColourOf(f.Colour));
        Frame_[k]->SetBounds(f.X0, f.Y0, f.X1, f.Y1);
    }
}

// Applies changed colours and visibility; the points of the waves and zone lines stay as they are.
// References hidden by ShowWave count as visible again.
void TCPostJudge::ApplyDisplay()
{
    edit_->ReferenceVisible.fill(true);
    RepaintGrid();
    const STPOSTJUDGEDISPLAY &d = record_->Display;
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        Reference_[k]->SetColour(ColourOf(d.Pair[PJD_REFERENCE_COLOUR1 + k].Colour));
        Reference_[k]->setVisible(d.Pair[PJD_REFERENCE].Show != 0);
    }
    Judged_->SetColour(ColourOf(d.Pair[PJD_JUDGED_WAVE].Colour));
    for (TPointLineSeries *z : Zone_) {
        z->SetColour(ColourOf(d.Pair[PJD_ZONE].Colour));
        z->setVisible(d.Pair[PJD_ZONE].Show != 0);
    }
    // Comes after the zone lines, because DrawStrokeRange takes the visibility of Zone_[0] into
    // account.
    DrawStrokeRange();
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const TPjShape f = FrameShape(*record_, k);
        Frame_[k]->SetPenColour(ColourOf(f.Colour));
        Frame_[k]->SetActive(f.Visible);
    }
    PlaceMarkers(record_->BlockingPoint.BasicWave);
    Chart_->Refresh();
}

// Places the two upright lines at the lower and upper stroke limits, both over the same load span.
// Call it after any change to the zone lines' visibility.
void TCPostJudge::DrawStrokeRange()
{
    const TPjStrokeRange r = StrokeRangeLines(*record_, Zone_[0]->visible());
    StrokeLine_[0]->SetPenColour(ColourOf(r.ColourLower));
    StrokeLine_[1]->SetPenColour(ColourOf(r.ColourUpper));
    StrokeLine_[0]->SetBounds(r.StrokeLower, r.LoadFrom, r.StrokeLower, r.LoadTo);
    StrokeLine_[1]->SetBounds(r.StrokeUpper, r.LoadFrom, r.StrokeUpper, r.LoadTo);
    for (TChartShapeEx *line : StrokeLine_)
        line->SetActive(r.Visible);
}

void TCPostJudge::DrawMarkers(int basicWave)
{
    PlaceMarkers(basicWave);
    Chart_->Refresh();
}

// The positions depend on both the blocking point and the chosen basic wave, so a change to either
// needs a new call. DrawMarkers is the same with a refresh.
void TCPostJudge::PlaceMarkers(int basicWave)
{
    const auto shapes = MarkerShapes(record_->BlockingPoint, BasicWave(*record_, basicWave));
    for (int i = 0; i < PJ_EDIT_MARKERS; ++i) {
        const TPjShape &s = shapes[size_t(i)];
        Marker_[i]->SetActive(s.Visible);
        Marker_[i]->SetPenColour(ColourOf(s.Colour));
        Marker_[i]->SetBounds(s.X0, s.Y0, s.X1, s.Y1);
    }
}

// Shows one judged wave in place of the references. A null wave just empties the line and leaves
// the record's peak stroke alone, while a real one also writes its peak stroke into the blocking
// point.
void TCPostJudge::ShowWave(const VMKWAVE *wave)
{
    // Hidden in the editing state too, so that a later redraw does not show them again.
    edit_->ReferenceVisible.fill(false);
    for (TFastLineSeriesEx *s : Reference_)
        s->setVisible(false);
    Judged_->Clear();
    if (wave) {
        Judged_->SetColour(ColourOf(record_->Display.Pair[PJD_JUDGED_WAVE].Colour));
        Judged_->SetPoints(wave->Stroke, wave->Load, ClampedSampleCount(*wave));
        record_->BlockingPoint.PeakStroke = TPostJudge().MaxStroke(*wave);
    }
    // Runs after the peak stroke is stored, so an open dialog picks up the new value.
    if (Bp_)
        Bp_->SyncBlockingPoint(0);
    DrawMarkers(record_->BlockingPoint.BasicWave);
}

int16_t TCPostJudge::JudgeWave(const VMKWAVE &wave, int16_t *useMask, float *bottom, float *rate) const
{
    // The leading :: is needed: the member of the same name hides the free function.
    return ::JudgeWave(*record_, wave, useMask, bottom, rate);
}

void TCPostJudge::UpdateZone(bool regenerate)
{
    // The lines as the chart holds them (a dragged point included), then regenerated or not.
    StoreZoneLines(edit_->Zone, record_->Zone);
    ::UpdateZone(*record_, regenerate);
    // The editing state takes the lines back from the record, because DrawZoneSeries draws from
    // that state and would otherwise bring the old lines back at the next RenderEdit.
    edit_->Zone = ZoneLinesOf(record_->Zone);
    const TPjZoneLines lines = ZoneLinesOf(record_->Zone);
    const QVector<QPointF> *points[2] = {&lines.Lower, &lines.Upper};
    for (int i = 0; i < 2; ++i) {
        // The lines are shown whatever the display setting says, and before DrawStrokeRange reads
        // their visibility.
        Zone_[i]->setVisible(true);
        Zone_[i]->SetColour(ColourOf(record_->Display.Pair[PJD_ZONE].Colour));
        Zone_[i]->SetPointsBy(int(points[i]->size()), [&](int j) { return (*points[i])[j]; });
    }
    DrawStrokeRange();
    Chart_->Refresh();
}

// Tells the editing state which dialogs are open, then lets it switch and carries out its answer.
// CancelEditModes comes back through here with mode 0, so mode 0 must not itself answer with
// CancelModes, or the two would call each other without end.
void TCPostJudge::SetEditMode(int mode, int n)
{
    edit_->FrameDialogOpen = bool(Jf_);
    edit_->BlockingDialogOpen = bool(Bp_);
    edit_->SimulationOpen = SimulationOpen();
    const TPjEditEvents e = edit_->SetEditMode(mode, n);
    ApplyEvents(e);
    RenderEdit();
}

void TCPostJudge::ApplyEvents(const TPjEditEvents &e)
{
    // A cancel outranks the other events of the same answer. CancelEditModes has already rendered
    // the chart when this returns.
    if (e.CancelModes) {
        CancelEditModes();
        return;
    }
    // Frame 0 is a valid choice, so a negative number stands for no choice; TrackBar below works
    // the same way.
    if (e.ChooseFrame >= 0 && Jf_)
        Jf_->ChooseFrame(e.ChooseFrame);
    if (e.ReleaseNewFrame && Jf_)
        Jf_->NewFrameReleased();
    if (e.FrameRecordChanged && Jf_)
        Jf_->SyncFrame(0);
    // The open dialog is brought up to date first, then the lines, then the stroke limits, which
    // depend on the lines' visibility.
    if (e.ZoneChanged) {
        if (Ze_)
            Ze_->SyncZone(0);
        DrawZoneSeries();
        DrawStrokeRange();
    }
    if (e.BlockingChanged) {
        if (Bp_)
            Bp_->SyncBlockingPoint(0);
        // Uses the wave index held by the editing state, not the one in the record.
        PlaceMarkers(edit_->BasicWaveIndex);
    }
    if (e.TrackBar >= 0 && Bp_)
        Bp_->SetTrackBar(e.TrackBar);
    if (e.JudgedWaveEmptied) {
        Judged_->Clear();
        // With the judged wave gone, ApplyDisplay makes the reference waves visible again as the
        // display setting allows.
        ApplyDisplay();
    }
}

// Draws from the editing state, not from the record, so a point being dragged is seen at its
// current place.
void TCPostJudge::DrawZoneSeries()
{
    const TPjZoneLines &lines = edit_->Zone;
    const QVector<QPointF> *points[2] = {&lines.Lower, &lines.Upper};
    for (int i = 0; i < 2; ++i) {
        Zone_[i]->setVisible(record_->Display.Pair[PJD_ZONE].Show != 0);
        Zone_[i]->SetColour(ColourOf(record_->Display.Pair[PJD_ZONE].Colour));
        Zone_[i]->SetPointsBy(int(points[i]->size()), [&](int j) { return (*points[i])[j]; });
    }
}

// Copies the editing state to the chart and ends with a refresh. What it sets (frame bounds, zone
// points, reference visibility, zoom, cursor) is overwritten at the next call, so lasting changes
// belong in the editing state.
void TCPostJudge::RenderEdit()
{
    const TPjChartEdit &e = *edit_;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const TPjShape &r = e.Rect[size_t(k)];
        Frame_[k]->SetActive(r.Visible);
        Frame_[k]->SetBounds(r.X0, r.Y0, r.X1, r.Y1);
        Frame_[k]->SetPenStyle(e.Dotted[size_t(k)] ? Qt::DotLine : Qt::SolidLine);
    }
    for (int i = 0; i < 2; ++i) {
        const bool selected = e.SelectedLine == i;
        Zone_[i]->SetMarkSize(selected ? e.SelectedMarkSize() : e.MarkSize());
        Zone_[i]->SetMarkPenColour(selected ? Qt::white : Qt::black);
    }
    DrawZoneSeries();
    // A reference wave needs both its own flag in the editing state and the display setting;
    // ShowWave clears the first to keep the waves hidden.
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
        Reference_[k]->setVisible(e.ReferenceVisible[size_t(k)] && record_->Display.Pair[PJD_REFERENCE].Show != 0);
    Label_Hint_->setText(e.Hint.Text);
    // The size must follow the new text before the position is worked out. A label of 60 by 20
    // with centre 200 and bottom 100 goes to 170, 80.
    Label_Hint_->adjustSize();
    Label_Hint_->move(int(e.Hint.CentreX - Label_Hint_->width() / 2.0), int(e.Hint.Bottom - Label_Hint_->height()));
    Label_Hint_->setVisible(e.Hint.Visible);
    // Indexed by e.Cursor, so the order must match that enumeration and a new cursor kind needs an
    // entry here.
    static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor, Qt::CrossCursor, Qt::PointingHandCursor,
                                              Qt::SizeHorCursor, Qt::SizeVerCursor};
    Chart_->setCursor(kShapes[int(e.Cursor)]);
    SpeedButton1_->setChecked(e.ScaleDown);
    Chart_->SetZoomEnabled(e.ScaleDown);
    Chart_->SetScrollEnabled(e.ScaleDown);
    Cursor_->SetActive(e.MonitorShown);
    Chart_->Refresh();
}

// Describes the visible axis ranges and the plot area in pixels. Built anew for each mouse event,
// since zooming and resizing change both.
TPjAxisMap TCPostJudge::AxisMap() const
{
    TPjAxisMap m;
    const QRect r = Chart_->axisRect()->rect();
    m.XMin = Chart_->xAxis->range().lower;
    m.XMax = Chart_->xAxis->range().upper;
    m.YMin = Chart_->yAxis->range().lower;
    m.YMax = Chart_->yAxis->range().upper;
    m.Left = r.left();
    m.Top = r.top();
    // At least 1, so a chart without area gives no zero to divide by.
    m.Width = std::max(r.width(), 1);
    m.Height = std::max(r.height(), 1);
    return m;
}

void TCPostJudge::ChartMouseDown(int button, double x, double y)
{
    // The dialogs can be opened or closed between two events, so the flags are refreshed before
    // the editing state decides.
    edit_->FrameDialogOpen = bool(Jf_);
    edit_->BlockingDialogOpen = bool(Bp_);
    ApplyEvents(edit_->MouseDown(button, x, y, AxisMap()));
    RenderEdit();
}

void TCPostJudge::ChartMouseMove(bool leftHeld, double x, double y)
{
    // With no mode active a move changes nothing, and leaving here avoids a full redraw for each
    // mouse movement.
    if (edit_->Mode == PjMode::None)
        return;
    edit_->FrameDialogOpen = bool(Jf_);
    ApplyEvents(edit_->MouseMove(leftHeld, x, y, AxisMap()));
    RenderEdit();
}

void TCPostJudge::ChartMouseUp(int button, double x, double y)
{
    ApplyEvents(edit_->MouseUp(button, x, y));
    RenderEdit();
}

// Sees the chart's mouse events before the chart does: returning true keeps one from it, while
// passing it on leaves zooming and panning to the chart. Positions are converted from pixels to
// axis values first.
bool TCPostJudge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart_) {
        const QEvent::Type t = event->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
            auto *m = static_cast<QMouseEvent *>(event);
            const double x = Chart_->xAxis->pixelToCoord(m->position().x());
            const double y = Chart_->yAxis->pixelToCoord(m->position().y());
            // Buttons are passed as 1 for left, 2 for right and 3 for anything else. A move
            // reports no button and gives 3, which is not used, since moves look at the held
            // buttons.
            const int button = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 3;
            // Read before the handlers run, because the press that cancels a mode leaves None
            // behind.
            const int before = edit_->Mode;
            if (t == QEvent::MouseButtonPress)
                ChartMouseDown(button, x, y);
            else if (t == QEvent::MouseMove)
                ChartMouseMove(m->buttons() & Qt::LeftButton, x, y);
            else
                ChartMouseUp(button, x, y);
            // An event the editing took (or one that ended or started a mode) starts no zoom or
            // pan of the chart: a right click that cancels a mode must not begin a scroll.
            if (before != PjMode::None || edit_->Mode != PjMode::None) {
                // Covers the rest of a press that ended its mode. A right press cancels: before is
                // a mode, afterwards it is None, and the flag is set. The moves that follow find
                // None on both sides and are held back here, and the release clears the flag and
                // is held back too.
                swallowUntilRelease_ = t == QEvent::MouseButtonPress;
                return true;
            }
            if (swallowUntilRelease_) {
                if (t == QEvent::MouseButtonRelease)
                    swallowUntilRelease_ = false;
                return true;
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

// The editing state turns the slider position into a stroke within the visible stroke range, so
// the same position means another stroke after a zoom. The cursor line spans the load range of the
// basic wave.
void TCPostJudge::MoveMonitorCursor(bool visible, int position)
{
    const double lo = Chart_->xAxis->range().lower, hi = Chart_->xAxis->range().upper;
    edit_->MoveMonitorCursor(visible, position, lo, hi);
    const TPjRange r = WaveRange(BasicWave(*record_, edit_->BasicWaveIndex));
    const double x = edit_->MonitorStroke;
    Cursor_->SetPenColour(ColourOf(record_->BlockingPoint.CursorColour));
    // An empty wave has no load range; the line then shrinks to load 0.
    Cursor_->SetBounds(x, r.Empty() ? 0 : r.LoadMin, x, r.Empty() ? 0 : r.LoadMax);
    Cursor_->SetActive(visible);
    if (Bp_) {
        // The editing state may settle on another position than the one asked for; the slider is
        // moved only then.
        if (edit_->MonitorTrack != position)
            Bp_->SetTrackBar(edit_->MonitorTrack);
        const TPjFormats f = CurrentPjFormats();
        const float rate = TPostJudge().LoadRate(BasicWave(*record_, edit_->BasicWaveIndex),
                                                 record_->BlockingPoint.SampleCount, float(x), 1);
        Bp_->ShowRealTime(FormatDisplayValue(f.Stroke, x), FormatDisplayValue(f.LoadRate, rate));
    }
    Chart_->Refresh();
}

// Releases the buttons before the mode changes, so no dialog shows a pressed button for a mode
// that has ended.
void TCPostJudge::CancelEditModes()
{
    // In each open dialog the pressed mode button goes up; the chart returns to mode 0.
    if (Jf_)
        Jf_->ReleaseModeButtons();
    if (Ze_)
        Ze_->ReleaseModeButtons();
    if (Bp_)
        Bp_->ReleaseModeButtons();
    SetEditMode(0, 0);
}

// Scaling and editing exclude each other: pressing the button leaves the current mode, while
// releasing it only switches zoom and scroll off.
void TCPostJudge::SpeedButtonClick()
{
    const bool down = SpeedButton1_->isChecked();
    Chart_->SetZoomEnabled(down);
    Chart_->SetScrollEnabled(down);
    if (down && edit_->Mode != 0)
        CancelEditModes();
}

// Auto frees both axes. Data fixes just the load axis to the range of the reference waves and
// leaves the stroke axis as it is.
void TCPostJudge::ComboBoxChange()
{
    if (ComboBox_Scale_->currentIndex() == 0) {
        Chart_->LeftAxis().SetAutomatic(true);
        Chart_->BottomAxis().SetAutomatic(true);
    } else {
        double lo = 0, hi = 0;
        // No reference wave: the load axis stays automatic.
        if (DataScaleLimits(ReferenceRange(record_->Reference), &lo, &hi))
            Chart_->LeftAxis().SetMinMax(lo, hi);
    }
    Chart_->Refresh();
}

void TCPostJudge::PrintChart()
{
    TPrint print(this);
    if (!print.BeginDoc(QStringLiteral("PostJudge"), 0))
        return;
    // Without a painter nothing is drawn, but the document that was begun is still ended.
    if (QPainter *painter = print.Painter()) {
        const QRect page = print.PageRect();
        // The chart alone, across the page, in its on-screen proportions.
        const int w = std::max(Chart_->width(), 1);
        // Multiplied before dividing, because integer division first would lose the ratio. A page
        // 2000 wide and a chart of 800 by 400 give 2000 * 400 / 800 = 1000, while 400 / 800 alone
        // would be 0.
        const int h = page.width() * Chart_->height() / w;
        Chart_->Draw(*painter, QRect(page.left(), page.top(), page.width(), h));
    }
    print.EndDoc();
}

// Closes the other two item dialogs first, so the mouse modes of just one are in play. A frame
// dialog that is already open is raised, not built again.
void TCPostJudge::ShowFrameDialog()
{
    if (Bp_)
        Bp_->close();
    if (Ze_)
        Ze_->close();
    if (!Jf_)
        Jf_ = TCPostJudgeJf::CreateForRecord(*record_, this);
    Jf_->show();
    Jf_->raise();
}

// Follows the same pattern as ShowFrameDialog, with the record's blocking point handed to the
// dialog.
void TCPostJudge::ShowBlockingDialog()
{
    if (Jf_)
        Jf_->close();
    if (Ze_)
        Ze_->close();
    if (!Bp_)
        Bp_ = TCPostJudgeBp::CreateForPoint(record_->BlockingPoint, this);
    Bp_->show();
    Bp_->raise();
}

// The zone dialog gets the record's zone; the other two are closed before it appears.
void TCPostJudge::ShowZoneDialog()
{
    if (Jf_)
        Jf_->close();
    if (Bp_)
        Bp_->close();
    if (!Ze_)
        Ze_ = TCPostJudgeZe::CreateForZone(record_->Zone, this);
    Ze_->show();
    Ze_->raise();
}

void TCPostJudge::ShowDisplayDialog()
{
    TCPostJudgeDs *dialog = TCPostJudgeDs::CreateForDisplay(record_->Display, this);
    // The chart is redrawn only after OK; a cancel leaves the drawing as it is.
    if (dialog->exec() == QDialog::Accepted)
        ApplyDisplay();
}

void TCPostJudge::ShowUseDialog()
{
    TCPostJudgeUs *dialog = TCPostJudgeUs::CreateForUse(record_->Use, this);
    // Modal as well, but the result is not looked at and no redraw follows.
    dialog->exec();
}
