/*
 * Draws load, stroke and extra-channel waves as curves on three pages of charts, with a legend, a
 * cursor read-out and a result table that follows the window. One class serves two modes: the
 * monitor (0) fills its slots from the collected history of the chosen units, the viewer (1) shows
 * waves handed to it. A fill changes slots_ first; DrawCharts then builds a plan from the slots
 * and the combo boxes, and ApplyPlan carries it to the charts. Zooming and scrolling write the
 * axis ranges into slots_->Setting, which the plan is built from. Chart numbers start at 1, slot
 * numbers at 0.
 */
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveDb.h"

#include "Chart.h"
#include "Language.h"
#include "Msge.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "Utils.h"
#include "VMKMasterASele.h"
#include "VMKMasterCWaveN.h"
#include "VMKMasterMain.h"
#include "WaveSources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Indexed by mode, so there is one entry for the monitor and one for the viewer; an entry empties
// itself when its window is destroyed.
QPointer<TCWave> CWave[2];

namespace {
constexpr int kDesignWidth = 832;
constexpr int kDesignHeight = 517;
constexpr int kBoxColumn = 150;         // the boxes beside the charts
constexpr int kLegendColumnWidth = 26;
constexpr int kLegendRowHeight = 17;

// Buttons: tag, component name, caption; monitor/viewer visibility; built (works in this window).
struct TButtonDef {
    // The tag is also the index into buttons_ and the value BitBtnClick switches on, so tags must
    // be unique and below WAVE_BUTTON_COUNT. The order of the table decides the order on screen,
    // not the tag.
    int tag;
    const char *name;
    const char *caption;
    bool monitor;
    bool viewer;
    bool built;
};
// Left to right as the form holds them.
const TButtonDef kButtons[WAVE_BUTTON_COUNT] = {
    {0, "BitBtn1", "Select", true, false, true},
    {1, "BitBtn2", "Parametor", true, true, true},
    {2, "BitBtn3", "Open", false, true, true},
    {9, "BitBtn10", "Select", false, true, true},
    {3, "BitBtn4", "Save", true, true, true},
    {4, "BitBtn5", "Receive", true, true, true},
    {5, "BitBtn6", "Data", true, true, true},
    {6, "BitBtn7", "Print", true, true, true},
    {7, "BitBtn8", "Clear", true, true, true},
    {8, "BitBtn9", "Close", true, true, true},
};

QColor ColourOf(int32_t c)
{
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
    // dropped.
    const uint32_t v = uint32_t(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The samples of a channel; null for time, which follows from the index.
const float *SampleArray(const VMKWAVE &w, int channel)
{
    // Channel 2, like any unknown number, falls to the null result, and ApplyPlan then computes
    // the value from the index and the sampling interval.
    switch (channel) {
    case 0: return w.Load;
    case 1: return w.Stroke;
    case 3: return w.Exp1;
    case 4: return w.Exp2;
    default: return nullptr;
    }
}

void ShowInMain(QWidget *w)
{
    // With a main window the child is shown through it; without one it opens as an ordinary
    // window.
    if (Main)
        Main->ShowChild(w);
    else
        w->show();
}

QLabel *MakePanel(QWidget *parent, const char *name)
{
    auto *l = MakeControl<QLabel>(parent, name, "TPanel");
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(20);
    return l;
}

// The legend: row 0 the titles, row 1 the slot colours and the two zone colours.
class TLegendDelegate : public QStyledItemDelegate {
public:
    // The window is the Qt parent as well, so it deletes the delegate, and window_ is a plain
    // pointer that owns nothing.
    explicit TLegendDelegate(TCWave *window) : QStyledItemDelegate(window), window_(window) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect;
        const bool fixed = index.row() == 0;
        p->fillRect(r, fixed ? option.palette.button() : option.palette.base());
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, option.palette.highlight());
        if (fixed) {
            const QString text = index.data().toString();
            p->setPen(option.palette.color(QPalette::ButtonText));
            // QRect::right() is the last pixel inside, so 1 is added to pass the edge: a cell at
            // left 0 that is 26 wide gives 25 + 1 = 26.
            const QPoint at = TUtils::TextOrigin(*p, text, TextOriginFlag::CentreAcross | TextOriginFlag::CentreDown,
                                                 r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            // drawText places the baseline at the given y, so the font's ascent is added to the
            // top that TextOrigin returned.
            p->drawText(at.x(), at.y() + p->fontMetrics().ascent(), text);
        } else {
            const int columns = index.model()->columnCount();
            const int col = index.column();
            const STWAVESETTING &s = window_->Slots().Setting;
            // Colours are read from the settings at paint time, so a repaint of the grid is enough
            // to show a change. The value -1 means no swatch: a slot that is not shown leaves its
            // cell empty.
            int32_t colour = -1;
            // The zone columns are tested before the slots. The monitor's grid has just
            // WAVE_SLOT_COUNT columns, so its last two are valid slot numbers too and would
            // otherwise take the slot colours.
            if (col == columns - 2)
                colour = s.ZoneLowerColour;
            else if (col == columns - 1)
                colour = s.ZoneUpperColour;
            else if (col < WAVE_SLOT_COUNT && s.Line[col].Shown != 0)
                colour = s.Line[col].Colour;
            if (colour >= 0)
                p->fillRect(r.adjusted(3, 2, -3, -2), ColourOf(colour));
        }
        p->restore();
    }

private:
    TCWave *window_;
};
}

TCWave *TCWave::CreateWithMode(QWidget *owner, int mode)
{
    // Any mode but 1 becomes 0, since the mode is used as an index into the two entries of CWave.
    return new TCWave(owner, mode == 1 ? 1 : 0);
}

// The order of the steps matters. The controls must exist before the boxes are filled, the display
// settings and the font name must be read before BuildCharts uses them, and the charts must exist
// before they are coloured and placed.
TCWave::TCWave(QWidget *owner, int mode)
    : TVmkForm(owner, QStringLiteral("CWave")), slots_(std::make_unique<TWaveSlots>(mode)),
      zoneReader_([] {
          // The reader is given this callback to warn through the shared message object; if there
          // is none, the warning is dropped.
          if (Msge)
              Msge->Warning(9);
      })
{
    // 1. The form and its mode.
    CWave[mode] = this;
    setProperty("Tag", mode);
    // ReadWriteSettings reads and writes under this section, so the two modes keep their form
    // settings under the names Section returns for them.
    SetFormSection(TWaveFormSettings::Section(mode));
    SetResizable(true);
    setWindowTitle(QStringLiteral("Wave"));
    // Sizeable, with the system menu and minimise only: no maximise button.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    BuildControls();
    // 2.-3. The graph kinds are tabled (GraphKind); the legend's columns and titles.
    const int columns = mode == 0 ? WAVE_SLOT_COUNT : WAVE_SLOT_COUNT + 2;
    // The monitor gives up its last two slot columns to the zone colours, while the viewer appends
    // two columns and so keeps one for each slot.
    StringGrid_->setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        QString title = QString::asprintf("%2.2d", c + 1);
        if (mode == 1 && c == WAVE_SLOT_REF1)
            title = QStringLiteral("Ref1");
        else if (mode == 1 && c == WAVE_SLOT_REF2)
            title = QStringLiteral("Ref2");
        // This is a separate test, not a further else, so the zone titles replace whatever number
        // or Ref title was chosen above for the same column.
        if (c == columns - 2)
            title = QStringLiteral("Z.Lower");
        else if (c == columns - 1)
            title = QStringLiteral("Z.Upper");
        StringGrid_->setItem(0, c, new QTableWidgetItem(title));
        StringGrid_->setItem(1, c, new QTableWidgetItem());
        StringGrid_->setColumnWidth(c, c >= columns - 2 ? 56 : kLegendColumnWidth);
    }
    // 4. The display settings; 5. the slots and zone pairs start zeroed (TWaveSlots).
    LoadSaveDisplaySettings(0);
    // 6. The unit box and the cursor's wave box, each item with its number.
    SNo_->addItem(QStringLiteral("Select"), 0);
    // Unit u stands at index u and carries u as its data. Entry 0 carries 0, which SNoChange takes
    // as the cue to let the user pick several units.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    WNo_->addItem(QStringLiteral("--"), 0);
    for (int w = 1; w <= WAVE_SHOWN_SLOTS; ++w)
        WNo_->addItem(QString::asprintf("%2.2d", w), w);
    // 8. Buttons by mode.
    UpdateButtons();
    // 9. Captions of the language file; the viewer's own caption and Skip button.
    FormCreated();
    // This follows FormCreated so that the viewer's own caption and button text stand over
    // whatever that call has set. Without a Language object the defaults given here are used.
    if (mode == 1) {
        const auto text = [](const QString &key, const QString &def) {
            return Language ? Language->GetText(QStringLiteral("CWave"), key, def) : def;
        };
        setWindowTitle(text(QStringLiteral("Captionoff"), QStringLiteral("Wave")));
        buttons_[4]->setText(text(QStringLiteral("BitBtn5off"), QStringLiteral("Skip")));
    }
    // 10. The source file is empty; the language font.
    form_.OpenFileName.clear();
    if (Language) {
        // BuildCharts copies fontName_ into the axis titles, so it has to be known before that
        // call.
        fontName_ = Language->GetText(QStringLiteral("Font"), QStringLiteral("Name"), QStringLiteral("Arial"));
        fontCharset_ = Language->GetText(QStringLiteral("Font"), QStringLiteral("Charset"), QStringLiteral("0")).toInt();
    }
    // 11. Series and shapes; 7. their colours.
    BuildCharts();
    ApplyChartColours();
    // 12. The post-judge engine came with the slots; nothing loaded, no judge box.
    // 13. The load unit of the cursor.
    Label7_->setText(SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"));
    // The charts and their boxes are in no layout; without this call they would have no proper
    // place until the first resize.
    FormResize();
}

TCWave::~TCWave()
{
    const int mode = slots_->Mode();
    // A newer window of the same mode may have taken the entry already, and it must then stay.
    if (CWave[mode] == this)
        CWave[mode] = nullptr;
}

// Creates the controls and connects them; the unit and wave boxes and the legend stay empty, as
// the constructor fills them. Layouts place the outer parts and the cursor group, while FormResize
// places what lies directly on the chart pages.
void TCWave::BuildControls()
{
    // Top: the legend and the names of the extra channels.
    auto *top = MakeControl<QWidget>(this, "Panel1", "TPanel");
    StringGrid_ = MakeControl<QTableWidget>(top, "StringGrid", "TStringGrid");
    StringGrid_->setRowCount(2);
    StringGrid_->horizontalHeader()->setVisible(false);
    StringGrid_->verticalHeader()->setVisible(false);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kLegendRowHeight);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setFixedHeight(2 * kLegendRowHeight + 22);
    StringGrid_->setItemDelegate(new TLegendDelegate(this));
    // The signal gives the row first, the handler takes the column first.
    connect(StringGrid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { StringGridSelectCell(col, row); });
    auto *exp1 = MakeControl<QLabel>(top, "Label1", "TLabel", QStringLiteral("Exp1"));
    ONEx1_ = MakePanel(top, "ONEx1");
    auto *exp2 = MakeControl<QLabel>(top, "Label2", "TLabel", QStringLiteral("Exp2"));
    ONEx2_ = MakePanel(top, "ONEx2");
    ONEx1_->setFixedWidth(130);
    ONEx2_->setFixedWidth(130);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addWidget(StringGrid_, 1);
    auto *names = new QGridLayout;
    names->addWidget(exp1, 0, 0);
    names->addWidget(ONEx1_, 0, 1);
    names->addWidget(exp2, 1, 0);
    names->addWidget(ONEx2_, 1, 1);
    topLayout->addLayout(names);

    // Middle: the pages of charts, tabs on the left.
    PageControl1_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl1_->setTabPosition(QTabWidget::West);
    const char *pageNames[3] = {"TabSheet1", "TabSheet2", "TabSheet3"};
    const char *pageCaptions[3] = {"1 CH", "2 CH", "4 CH"};
    for (int p = 0; p < 3; ++p) {
        pages_[p] = MakeControl<QWidget>(nullptr, pageNames[p], "TTabSheet");
        PageControl1_->addTab(pages_[p], QLatin1String(pageCaptions[p]));
        // The tab widget gives the pages their size, so their own resize events are watched;
        // eventFilter then lays the charts out again.
        pages_[p]->installEventFilter(this);
    }
    for (int c = 1; c <= WAVE_CHART_COUNT; ++c) {
        QWidget *page = pages_[PageOfChart(c)];
        TChart *chart = MakeControl<TChart>(page, qPrintable(QStringLiteral("Chart%1").arg(c)), "TChart");
        chart->setProperty("Tag", c);
        charts_[c - 1] = chart;
        connect(chart, &TChart::Zoomed, this, [this, c] { ChartZoom(c); });
        connect(chart, &TChart::UndoneZoom, this, [this, c] { ChartUndoZoom(c); });
        connect(chart, &TChart::Scrolled, this, [this, c] { ChartScroll(c); });
        // Chart 1 uses the mouse release to move the cursor, charts 2 and 3 to bring the partner's
        // bottom axis along. The remaining charts have no use for it.
        if (c <= 3)
            connect(chart, &TChart::ChartMouseUp, this,
                    [this, c](Qt::MouseButton b, double x, double y) { ChartMouseUp(c, b, x, y); });
        QComboBox *sca = MakeControl<QComboBox>(page, qPrintable(QStringLiteral("CH%1_Sca").arg(c)), "TComboBox");
        // The index of an entry is used directly as the scale mode, so this order must agree with
        // the WAVE_SCALE_ constants.
        sca->addItems({QStringLiteral("Auto"), QStringLiteral("Data"), QStringLiteral("Manual")});
        sca->setProperty("Tag", c);
        QComboBox *gra = MakeControl<QComboBox>(page, qPrintable(QStringLiteral("CH%1_Gra").arg(c)), "TComboBox");
        // The entries follow the kind numbers, which lets the rest of the window pass
        // currentIndex() straight to GraphKind.
        for (int k = 0; k < WAVE_KIND_COUNT; ++k)
            gra->addItem(QLatin1String(GraphKind(k).Text));
        gra->setProperty("Tag", c);
        sca_[c - 1] = sca;
        gra_[c - 1] = gra;
        // Only the user's choice runs the handler; the window sets the boxes quietly.
        connect(sca, &QComboBox::activated, this, [this, sca] { ComboBoxChange(sca, true); });
        connect(gra, &QComboBox::activated, this, [this, gra] { ComboBoxChange(gra, true); });
    }
    // Unlike activated, currentChanged also fires when code changes the page, which is why
    // ApplyFormSettings blocks the signal.
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    // The cursor of page 0.
    GroupBox1_ = MakeControl<QGroupBox>(pages_[0], "GroupBox1", "TGroupBox", QStringLiteral("Cursor"));
    WNo_ = MakeControl<QComboBox>(GroupBox1_, "WNo", "TComboBox");
    connect(WNo_, &QComboBox::activated, this, [this] { ComboBoxChange(WNo_, true); });
    Loa_ = MakePanel(GroupBox1_, "Loa");
    Sto_ = MakePanel(GroupBox1_, "Sto");
    Tim_ = MakePanel(GroupBox1_, "Tim");
    Ex1_ = MakePanel(GroupBox1_, "Ex1");
    Ex2_ = MakePanel(GroupBox1_, "Ex2");
    Label7_ = MakeControl<QLabel>(GroupBox1_, "Label7", "TLabel", QStringLiteral("kN"));
    TrackBar_ = MakeControl<QSlider>(GroupBox1_, "TrackBar", "TTrackBar", Qt::Horizontal);
    TrackBar_->setEnabled(false);
    TrackBar_->setTickPosition(QSlider::NoTicks);
    // This fires for changes made by code as well, so ChartMouseUp need only set the value to move
    // the cursor and refresh the read-outs.
    connect(TrackBar_, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
    auto *grid = new QGridLayout(GroupBox1_);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(WNo_, 0, 0, 1, 3);
    // A row without a unit name gets no fixed unit label. Load is the exception: its unit is
    // Label7_, whose text depends on the system settings.
    const struct {
        const char *name, *caption;
        QLabel *panel;
        const char *unitName, *unit;
    } rows[] = {
        {"Label3", "Load:", Loa_, nullptr, nullptr}, {"Label4", "Stroke:", Sto_, "Label5", "mm"},
        {"Label6", "Time:", Tim_, "Label8", "ms"},   {"Label10", "Exp1", Ex1_, nullptr, nullptr},
        {"Label11", "Exp2", Ex2_, nullptr, nullptr},
    };
    // Row 0 holds the wave box, the five read-outs take rows 1 to 5, and r ends at 6, where the
    // slider goes.
    int r = 1;
    for (const auto &row : rows) {
        grid->addWidget(MakeControl<QLabel>(GroupBox1_, row.name, "TLabel", QLatin1String(row.caption)), r, 0);
        grid->addWidget(row.panel, r, 1);
        if (row.panel == Loa_)
            grid->addWidget(Label7_, r, 2);
        else if (row.unitName)
            grid->addWidget(MakeControl<QLabel>(GroupBox1_, row.unitName, "TLabel", QLatin1String(row.unit)), r, 2);
        ++r;
    }
    grid->addWidget(TrackBar_, r, 0, 1, 3);
    grid->setColumnStretch(1, 1);       // the read-outs take the width the labels leave

    CH2_Synchronize_ = MakeControl<QCheckBox>(pages_[1], "CH2_Synchronize", "TCheckBox", QStringLiteral("Synchronize"));
    CH3_Synchronize_ = MakeControl<QCheckBox>(pages_[1], "CH3_Synchronize", "TCheckBox", QStringLiteral("Synchronize"));

    // Bottom: the unit box and the buttons.
    auto *bottom = new QHBoxLayout;
    Label9_ = MakeControl<QLabel>(this, "Label9", "TLabel", QStringLiteral("SP No.:"));
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    connect(SNo_, &QComboBox::activated, this, [this] { ComboBoxChange(SNo_, true); });
    bottom->addWidget(Label9_);
    bottom->addWidget(SNo_);
    bottom->addStretch(1);
    for (const TButtonDef &d : kButtons) {
        auto *b = MakeControl<QPushButton>(this, d.name, "TBitBtn", QLatin1String(d.caption));
        b->setProperty("Tag", d.tag);
        // Stored by tag, not by position: the button with tag 9 is fourth from the left but is
        // found as buttons_[9].
        buttons_[d.tag] = b;
        connect(b, &QPushButton::clicked, this, [this, tag = d.tag] { BitBtnClick(tag); });
        bottom->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(top);
    layout->addWidget(PageControl1_, 1);
    layout->addLayout(bottom);
}

void TCWave::UpdateButtons()
{
    const int mode = slots_->Mode();
    const int unit = TSystemData::SelectedUnit(SNo_);
    for (const TButtonDef &d : kButtons) {
        QPushButton *b = buttons_[d.tag];
        b->setVisible(mode == 0 ? d.monitor : d.viewer);
        bool enabled = d.built;
        // In the viewer the same button is Skip, which needs no unit, so the unit test applies to
        // the monitor alone.
        if (d.tag == 4 && mode == 0)
            enabled = enabled && unit != 0;     // Receive asks a unit
        b->setEnabled(enabled);
    }
}

// Takes a chart number from 1 and a slot number from 0; anything out of range gives null, so a
// caller has to test the result.
TFastLineSeriesEx *TCWave::Series(int chart, int slot) const
{
    if (chart < 1 || chart > WAVE_CHART_COUNT || slot < 0 || slot >= WAVE_SLOT_COUNT)
        return nullptr;
    return series_[chart - 1][slot];
}

// ---- settings ----

void TCWave::LoadSaveDisplaySettings(int direction)
{
    // Direction 0 reads and any other value writes. The path depends on the mode, so monitor and
    // viewer are looked up separately.
    const QString path = TWaveSettingFile::Path(slots_->Mode());
    if (direction == 0)
        TWaveSettingFile::Read(path, slots_->Setting);
    else
        TWaveSettingFile::Write(path, slots_->Setting);     // a failed write is not reported
}

void TCWave::ReadWriteSettings(int direction)
{
    // form_ stands between the stored settings and the controls. Reading fills form_ and then the
    // controls; writing first collects the controls into form_, as otherwise the values last read
    // would be written back.
    const QString section = FormSection();
    if (direction == 0) {
        const QString save = SystemData ? SystemData->Folder_.DataSave : QString();
        form_.Read(section, save);
        ApplyFormSettings();
        return;
    }
    TakeFormSettings();
    form_.Write(section);
}

void TCWave::ApplyFormSettings()
{
    // A stored index outside the box is ignored and the current choice stays; passing -1 to
    // setCurrentIndex would leave the box with nothing selected.
    const auto set = [](QComboBox *box, int index) {
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
    };
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        set(sca_[c], form_.Sca[c]);
        set(gra_[c], form_.Gra[c]);
    }
    set(SNo_, form_.SpindleIndex);
    // Changing the page would otherwise run PageControlChange and draw before FormShow has filled
    // the slots.
    const QSignalBlocker block(PageControl1_);
    PageControl1_->setCurrentIndex(form_.PageToShow(PageControl1_->currentIndex()));
    CH2_Synchronize_->setChecked(form_.CH2_Synchronize);
    CH3_Synchronize_->setChecked(form_.CH3_Synchronize);
}

// The counterpart of ApplyFormSettings: a setting added to one has to be added to the other, or it
// is lost between two openings of the window.
void TCWave::TakeFormSettings()
{
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        form_.Sca[c] = sca_[c]->currentIndex();
        form_.Gra[c] = gra_[c]->currentIndex();
    }
    form_.SpindleIndex = SNo_->currentIndex();
    form_.PageControlPageIndex = PageControl1_->currentIndex();
    form_.CH2_Synchronize = CH2_Synchronize_->isChecked();
    form_.CH3_Synchronize = CH3_Synchronize_->isChecked();
}

void TCWave::FormShow()
{
    // The stored settings come first, because the draws below take their kinds, scales and page
    // from the controls. The viewer then draws what its slots already hold, while the monitor
    // fills them from the history.
    ReadWriteSettings(0);
    sourceRecNo_ = 0;
    WNo_->setCurrentIndex(0);
    if (slots_->Mode() == 1) {
        Label9_->hide();
        SNo_->hide();
        DrawCharts(0);
    } else {
        // Passing false keeps the unit picker from opening by itself when the stored choice is
        // "Select".
        SNoChange(false);
    }
    // The titles of the extra-channel charts are copied from the name panels, so they are set
    // after the monitor's load has filled those.
    SetAxisTitles();
    SelectCursorWave();
    FormResize();
}

bool TCWave::FormCloseQuery()
{
    // Both sets of settings are written as soon as closing is asked for, and the answer does not
    // depend on whether that worked.
    LoadSaveDisplaySettings(1);
    ReadWriteSettings(1);
    return true;
}

void TCWave::FormClose()
{
    // The table shows this window's slots: it goes with it.
    if (CWaveN && CWaveN->SourceWindow() == this)
        CWaveN->close();
}

// ---- fills ----

void TCWave::SNoChange(bool byUser)
{
    const int unit = TSystemData::SelectedUnit(SNo_);
    UpdateButtons();
    // The picker works on form_.SelectSpindle and opens only when the user chooses "Select". Its
    // result is not examined: the waves are loaded again after it in either case.
    if (byUser && unit == 0) {
        ASele = TASele::CreateMulti(form_.SelectSpindle, this, true, 32, 1);
        ASele->exec();
        delete ASele.data();
    }
    LoadCollectedWaves(0);
}

void TCWave::LoadCollectedWaves(int unit)
{
    // The viewer's slots are left alone here, as they are when there is no history. Otherwise the
    // unit box and the picked units are passed along with the argument, and the first slot's
    // channel names are shown.
    if (slots_->Mode() != 0)
        return;
    const TResultHistory *history = WaveSources::Get().History;
    if (!history)
        return;
    slots_->LoadCollectedWaves(*history, TSystemData::SelectedUnit(SNo_), form_.SelectSpindle, unit);
    ShowExpNames(0);
    DrawCharts(0);
}

void TCWave::LoadWaves(const VMKWAVE *waves, int how, const STZONEPAIR *zone)
{
    // The slots are filled before anything is drawn, and the cursor comes after the charts because
    // it takes its height from the new curve. The legend is repainted last, since its delegate
    // reads the slot settings while painting.
    slots_->LoadWaves(waves, how, zone);
    DrawCharts(0);
    ShowExpNames(0);
    SelectCursorWave();
    StringGrid_->viewport()->update();
}

void TCWave::SetSourceFile(const QString &path, int recNo)
{
    // This only records where the waves came from; the viewer's Select button later passes the
    // path to OpenWaveFile.
    form_.OpenFileName = path;
    sourceRecNo_ = recNo;
}

void TCWave::ShowSingleWave(const VMKWAVE &wave, const STZONEPAIR &zone, const int32_t *pjDisplay)
{
    slots_->ShowSingleWave(wave, zone, pjDisplay);
    DrawCharts(0);
    ShowExpNames(0);
    SelectCursorWave();
    StringGrid_->viewport()->update();
}

// The high byte of the code is the channel of Exp1 and the low byte that of Exp2: 0x0203 looks up
// 2 and 3. The finder of WaveSources goes before that of SystemData. A name that is not found
// leaves the caller's string as it was.
void TCWave::GetExpNames(uint16_t code, QString &name1, QString &name2) const
{
    std::function<bool(int, QString *)> find = WaveSources::Get().FindWaveChannel;
    if (!find && SystemData)
        find = SystemData->FindWaveChannel_;
    if (!find)
        return;
    QString n;
    if (find(code >> 8, &n))
        name1 = n;
    // Emptied so that the first channel's name cannot carry over into the second lookup.
    n.clear();
    if (find(code & 0xFF, &n))
        name2 = n;
}

void TCWave::ShowExpNames(int column)
{
    // The last two columns are the zone colours and have no channels. Selecting one of them, or a
    // slot that is not shown, clears both panels.
    const int slotColumns = StringGrid_->columnCount() - 2;
    if (column < 0 || column >= slotColumns || column >= WAVE_SLOT_COUNT || !slots_->IsSlotShown(column)) {
        ONEx1_->clear();
        ONEx2_->clear();
        return;
    }
    const uint16_t code = slots_->Slot[column].ExpChannel;
    QString n1, n2;
    GetExpNames(code, n1, n2);
    // Channel 0 gets a rate after its name, "(kN/mm)" when the load unit is kN. With code 0x0005
    // the suffix goes to Exp1, while Exp2, on channel 5, stays without it.
    const QString rate = QStringLiteral("(%1/mm)").arg(Label7_->text());
    if ((code >> 8) == 0)
        n1 += rate;
    if ((code & 0xFF) == 0)
        n2 += rate;
    ONEx1_->setText(n1);
    ONEx2_->setText(n2);
}

void TCWave::StringGridSelectCell(int col, int)
{
    ShowExpNames(col);
}

// ---- charts ----

void TCWave::BuildCharts()
{
    // This is meant to run once, from the constructor: it adds series and shapes without removing
    // earlier ones. Later draws refill, colour or switch these same objects. A series stands at
    // the index of its slot, which ApplyPlan and the cursor rely on.
    const STWAVESETTING &s = slots_->Setting;
    for (int c = 1; c <= WAVE_CHART_COUNT; ++c) {
        TChart *chart = charts_[c - 1];
        for (int slot = 0; slot < WAVE_SLOT_COUNT; ++slot) {
            TFastLineSeriesEx *series = chart->AddFastLine();
            series->SetColour(ColourOf(s.Line[slot].Colour));
            series_[c - 1][slot] = series;
        }
        formShapes_[c - 1] = chart->AddShape(TChartShapeEx::Rectangle);     // inactive for good
        QFont title = chart->LeftAxis().TitleFont();
        title.setFamily(fontName_);
        chart->LeftAxis().SetTitleFont(title);
    }
    // The judge box, zone lines, frames, markers and cursor exist on chart 1 alone, so the other
    // charts show nothing but curves.
    TChart *chart1 = charts_[0];
    judgeShape_ = chart1->AddShape(TChartShapeEx::Rectangle);
    judgeShape_->SetPenColour(Qt::white);
    judgeShape_->SetTransparent(true);
    for (int k = 0; k < 2; ++k) {
        zoneSeries_[k] = chart1->AddPointLine();
        zoneSeries_[k]->SetMarkSize(3);
        zoneSeries_[k]->SetColour(Qt::white);
        zoneSeries_[k]->SetMarkPenColour(Qt::white);
    }
    QFont bold = chart1->font();
    bold.setBold(true);
    for (int k = 0; k < 4; ++k) {
        TChartShapeEx *frame = chart1->AddShape(TChartShapeEx::Rectangle);
        frame->SetText(QString::number(k + 1));
        frame->SetTransparent(true);
        frame->SetPenColour(Qt::white);
        frame->SetTextFont(bold);
        frame->ItemNumber = k;
        frameShapes_[k] = frame;
    }
    QFont markerFont(QStringLiteral("Arial"));
    markerFont.setPointSize(10);
    markerFont.setBold(true);
    for (int k = 0; k < PJ_MARKER_COUNT; ++k) {
        // These two markers are levels and run across the chart; the rest mark a position on the
        // bottom axis and stand upright.
        const bool horizontal = k == PJ_MARKER_BU || k == PJ_MARKER_BL;
        TChartShapeEx *m = chart1->AddShape(horizontal ? TChartShapeEx::HorizontalLine : TChartShapeEx::VerticalLine);
        m->SetText(QLatin1String(kPostJudgeMarkerText[k]));
        m->SetTextFont(markerFont);
        m->SetPenStyle(Qt::DashDotLine);
        m->ItemNumber = k;
        markerShapes_[k] = m;
    }
    Series_Cursor_ = chart1->AddShape(TChartShapeEx::VerticalLine);
    Series_Cursor_->SetPenColour(QColor(0, 255, 255));
}

int TCWave::VisiblePage() const
{
    return PageControl1_->currentIndex();
}

// Takes a snapshot of the page and the boxes, so the plan is built from plain values and does not
// touch the controls. Callers pass chart 0 where no single chart is meant.
TWaveDrawRequest TCWave::DrawRequest(int chart) const
{
    TWaveDrawRequest r;
    r.Page = VisiblePage();
    r.Chart = chart;
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        r.Gra[c] = gra_[c]->currentIndex();
        r.Sca[c] = sca_[c]->currentIndex();
    }
    return r;
}

void TCWave::DrawCharts(int chart)
{
    // Every redraw goes through here: the plan decides what appears, ApplyPlan only carries it
    // out. The result table is refreshed at the end, so it follows the slots after each fill.
    plan_ = BuildWaveDrawPlan(*slots_, DrawRequest(chart), &zoneReader_);
    ApplyPlan();
    ++drawCount_;
    ShowResultTable();
}

// Works from old to new: overlays are taken away, unused series emptied, curves and overlays
// filled, axes set, and the charts refreshed last, when their contents are complete.
void TCWave::ApplyPlan()
{
    // Forget what chart 1 carried over the waves.
    for (TPointLineSeries *z : zoneSeries_)
        z->Clear();
    judgeShape_->SetActive(false);
    for (TChartShapeEx *f : frameShapes_)
        f->SetActive(false);
    for (TChartShapeEx *m : markerShapes_)
        m->SetActive(false);

    // Series that draw nothing now are emptied; the others are refilled in place.
    bool filled[WAVE_CHART_COUNT][WAVE_SLOT_COUNT] = {};
    // A curve for chart 2, slot 0 marks filled[1][0]. The loop below empties the unmarked series
    // of the planned charts only, so a chart outside the plan keeps its curves.
    for (const TPlanCurve &curve : plan_.Curves)
        filled[curve.Chart - 1][curve.Slot] = true;
    for (int c : plan_.Charts) {
        TChart *chart = charts_[c - 1];
        chart->BottomAxis().SetValueFormat(QLatin1String(GraphKind(gra_[c - 1]->currentIndex()).Format));
        for (int slot = 0; slot < WAVE_SLOT_COUNT; ++slot) {
            if (filled[c - 1][slot])
                continue;
            TFastLineSeriesEx *s = series_[c - 1][slot];
            s->Clear();
            s->Unit = 0;
            s->PostJudgeNo = 0;
        }
    }
    for (const TPlanCurve &curve : plan_.Curves) {
        TFastLineSeriesEx *s = series_[curve.Chart - 1][curve.Slot];
        const VMKWAVE &w = slots_->Slot[curve.Slot];
        const TGraphKind &g = GraphKind(curve.Kind);
        s->SetColour(ColourOf(curve.Colour));
        s->SetPenWidth(curve.Width);
        s->Unit = curve.Unit;
        s->PostJudgeNo = curve.PostJudgeNo;
        // Straight from the sample arrays; time is the only channel that is computed.
        const float *xs = SampleArray(w, g.XChannel);
        const float *ys = SampleArray(w, g.YChannel);
        // A null array stands for the time channel: with an interval of 2, sample 150 gets 300.
        // The product is formed in int and then turned into float.
        const int interval = w.SamplingInterval;
        s->SetPointsBy(curve.Count, [xs, ys, interval](int i) {
            return QPointF(xs ? xs[i] : float(i * interval), ys ? ys[i] : float(i * interval));
        });
    }
    for (int k = 0; k < 2; ++k) {
        const TPlanZoneLine &z = plan_.Zone[k];
        // A line that is not drawn stays empty, because both were cleared at the top.
        if (!z.Drawn)
            continue;
        zoneSeries_[k]->SetColour(ColourOf(z.Colour));
        zoneSeries_[k]->SetMarkPenColour(ColourOf(z.Colour));
        zoneSeries_[k]->SetPenWidth(z.Width);
        zoneSeries_[k]->SetPoints(z.X, z.Y, z.Count);
    }
    // An inactive shape is just switched off; its old colour and bounds remain until a plan makes
    // it active again.
    const auto place = [](TChartShapeEx *shape, const TPlanShape &p) {
        shape->SetActive(p.Active);
        if (!p.Active)
            return;
        shape->SetPenColour(ColourOf(p.Colour));
        shape->SetTextColour(ColourOf(p.Colour));
        shape->SetBounds(p.X0, p.Y0, p.X1, p.Y1);
    };
    place(judgeShape_, plan_.JudgeRect);
    for (int k = 0; k < 4; ++k)
        place(frameShapes_[k], plan_.Frame[k]);
    for (int k = 0; k < PJ_MARKER_COUNT; ++k)
        place(markerShapes_[k], plan_.Marker[k]);

    // Left and bottom axes follow their rules separately. A rule that is neither Auto nor Fixed
    // leaves the axis as it is, keeping its present range.
    for (const TPlanScale &sc : plan_.Scales) {
        TChart *chart = charts_[sc.Chart - 1];
        if (sc.Left == TAxisRule::Auto)
            chart->LeftAxis().SetAutomatic(true);
        else if (sc.Left == TAxisRule::Fixed)
            SetAxisRange(chart->LeftAxis(), sc.LeftMax, sc.LeftMin);
        if (sc.Bottom == TAxisRule::Auto)
            chart->BottomAxis().SetAutomatic(true);
        else if (sc.Bottom == TAxisRule::Fixed)
            SetAxisRange(chart->BottomAxis(), sc.BottomMax, sc.BottomMin);
    }
    bool chart1 = false;
    for (int c : plan_.Charts) {
        charts_[c - 1]->Refresh();
        chart1 = chart1 || c == 1;
    }
    if (!chart1)
        charts_[0]->Refresh();      // its overlays were taken away
}

void TCWave::SetAxisRange(TChartAxis &axis, float maximum, float minimum)
{
    axis.SetAutomatic(false);
    // The order keeps the axis from being upside down between the two calls. With 20 to 30 set and
    // 0 to 10 wanted, a maximum of 10 set first would fall below the old minimum of 20. From 0 to
    // 10 towards 20 to 30 the maximum has to go first.
    if (SetMinimumFirst(axis.Minimum(), maximum)) {
        axis.SetMinimum(minimum);
        axis.SetMaximum(maximum);
    } else {
        axis.SetMaximum(maximum);
        axis.SetMinimum(minimum);
    }
}

void TCWave::SetAxisTitles()
{
    const QString load = QStringLiteral("Load(%1)").arg(Label7_->text());
    // Titles are set for charts 1 to 3 only. The bottom title comes from the kind table; the left
    // one depends on the load unit or on the text of the name panels, so those must be filled
    // beforehand.
    for (int c = 1; c <= 3; ++c) {
        const int kind = gra_[c - 1]->currentIndex();
        TChart *chart = charts_[c - 1];
        chart->BottomAxis().SetTitle(QLatin1String(GraphKind(kind).BottomTitle));
        QString left;
        switch (kind) {
        case WAVE_KIND_LOAD_TIME:
        case WAVE_KIND_LOAD_STROKE: left = load; break;
        case WAVE_KIND_STROKE_TIME: left = QStringLiteral("Stroke(mm)"); break;
        case WAVE_KIND_EXP1_TIME:
        case WAVE_KIND_EXP1_STROKE: left = ONEx1_->text(); break;
        // The kinds left over take the name of Exp2; a new kind would land here too unless it gets
        // its own case.
        default: left = ONEx2_->text(); break;
        }
        chart->LeftAxis().SetTitle(left);
        chart->Refresh();
    }
}

void TCWave::ApplyChartColours()
{
    // The text colour is derived from the back colour, so the two are set together. Curve colours
    // are not touched here, as ApplyPlan sets them.
    const int32_t back = slots_->Setting.BackColour;
    const QColor text = ColourOf(ChartTextColour(back));
    for (TChart *chart : charts_) {
        chart->SetBackColour(ColourOf(back));
        chart->SetBackWallColour(ColourOf(back));
        chart->LeftAxis().SetTextColour(text);
        chart->BottomAxis().SetTextColour(text);
        chart->Refresh();
    }
}

void TCWave::SelectCursorWave()
{
    // The box counts waves from 1 and has 0 for "--", hence the w - 1 for slots and series. The
    // cursor belongs to chart 1, so its curve is looked up in series_[0].
    const int w = WNo_->currentData().toInt();
    TFastLineSeriesEx *series = w >= 1 && w <= WAVE_SHOWN_SLOTS ? series_[0][w - 1] : nullptr;
    if (series && slots_->IsSlotShown(w - 1)) {
        TrackBar_->setEnabled(true);
        Series_Cursor_->SetPenColour(ColourOf(slots_->Setting.Line[w - 1].Colour));
        double x0, x1, y0 = 0, y1 = 0;
        series->Extent(&x0, &x1, &y0, &y1);
        // Only the height is taken from the curve; the line keeps its x until TrackBarChange moves
        // it to the sample.
        Series_Cursor_->SetBounds(Series_Cursor_->X0(), y1, Series_Cursor_->X0(), y0);
        Series_Cursor_->SetActive(true);
        // The slider runs over sample indexes: 100 samples give a maximum of 99, and an empty wave
        // gives 0, not -1.
        const int last = std::max(0, ClampedSampleCount(slots_->Slot[w - 1]) - 1);
        TrackBar_->setMaximum(last);        // the position is lowered with it
        // Called directly because the slider signals only when its value changes, and the same
        // position on another wave still needs new read-outs.
        TrackBarChange();
    } else {
        TrackBar_->setValue(0);
        for (QLabel *l : {Loa_, Sto_, Tim_, Ex1_, Ex2_})
            l->clear();
        TrackBar_->setEnabled(false);
        Series_Cursor_->SetActive(false);
    }
    charts_[0]->Refresh();
}

void TCWave::TrackBarChange()
{
    const int w = WNo_->currentData().toInt();
    // The slider also reports changes while no wave is chosen, as when SelectCursorWave sets it
    // back to 0; there is then nothing to read.
    if (w < 1 || w > WAVE_SHOWN_SLOTS || !slots_->IsSlotShown(w - 1))
        return;
    const VMKWAVE &wave = slots_->Slot[w - 1];
    // The limit here is the size of the sample arrays; the slider's maximum is what holds the
    // position to the samples of the wave.
    const int i = std::clamp(TrackBar_->value(), 0, WAVE_SAMPLE_MAX - 1);
    Loa_->setText(QString::asprintf("%1.2f", double(wave.Load[i])));
    Sto_->setText(QString::asprintf("%1.2f", double(wave.Stroke[i])));
    Tim_->setText(QString::asprintf("%d", i * int(wave.SamplingInterval)));
    Ex1_->setText(QString::asprintf("%1.3f", double(wave.Exp1[i])));
    Ex2_->setText(QString::asprintf("%1.3f", double(wave.Exp2[i])));
    // The x comes from the series, not from the wave, so the line sits on the curve whether chart
    // 1 runs over time or stroke. Its height is kept.
    const double x = series_[0][w - 1]->XValue(i);
    Series_Cursor_->SetBounds(x, Series_Cursor_->Y0(), x, Series_Cursor_->Y1());
    charts_[0]->Refresh();
}

// Borrows the chart on screen: its colours are saved, changed for one drawing into rect, and put
// back before the refresh. A colour added to the change has to be added to the saving and the
// restoring too. A chart number without a chart draws nothing.
void TCWave::DrawChartForPrint(int chart, QPainter &canvas, const QRect &rect)
{
    TChart *c = Chart(chart);
    if (!c)
        return;
    TChartAxis *axes[2] = {&c->LeftAxis(), &c->BottomAxis()};
    const QColor back = c->BackColour(), wall = c->BackWallColour();
    QColor line[2], grid[2], text[2];
    for (int a = 0; a < 2; ++a) {
        line[a] = axes[a]->LineColour();
        grid[a] = axes[a]->GridColour();
        text[a] = axes[a]->TextColour();
    }
    // Paper is white: the back goes white, lines, grids and texts black, for the drawing only.
    c->SetBackColour(Qt::white);
    c->SetBackWallColour(Qt::white);
    for (TChartAxis *a : axes) {
        a->SetLineColour(Qt::black);
        a->SetGridColour(Qt::black);
        a->SetTextColour(Qt::black);
    }
    c->Draw(canvas, rect);
    c->SetBackColour(back);
    c->SetBackWallColour(wall);
    for (int a = 0; a < 2; ++a) {
        axes[a]->SetLineColour(line[a]);
        axes[a]->SetGridColour(grid[a]);
        axes[a]->SetTextColour(text[a]);
    }
    c->Refresh();
}

// ---- the result table ----

void TCWave::ShowResultTable()
{
    // There is one table for both windows, and it belongs to the window that claimed it last; the
    // other must not overwrite its rows.
    if (CWaveN && CWaveN->SourceWindow() == this)
        CWaveN->ShowResults(slots_->Slot);
}

void TCWave::ClearResultTable()
{
    if (CWaveN && CWaveN->SourceWindow() == this)
        CWaveN->ClearRows();
}

// ---- handlers ----

void TCWave::BitBtnClick(int tag)
{
    switch (tag) {
    case 5: {
        // The table is created at the first use and then shared. Its source has to be set before
        // ShowResultTable, which does nothing for a window that is not the source.
        if (!CWaveN)
            CWaveN = new TCWaveN(Main ? static_cast<QWidget *>(Main.data()) : nullptr);
        CWaveN->SetSourceWindow(this);
        ShowInMain(CWaveN);
        CWaveN->showNormal();
        ShowResultTable();
        return;
    }
    case 0: (new TCWaveDb(this))->exec(); return;
    case 1: ParametorCommand(); return;
    case 3: SaveCommand(); return;
    case 4:
        // Tag 4 is one button with two commands: Receive in the monitor, Skip in the viewer.
        if (Mode() == 0)
            ReceiveCommand();
        else
            SkipCommand();
        return;
    // Open passes an empty path, whereas tag 9 passes the one recorded by SetSourceFile.
    case 2: OpenWaveFile(QString()); return;
    case 9: OpenWaveFile(form_.OpenFileName); return;
    case 6: PrintCommand(); return;
    case 7: ClearCommand(); return;
    case 8: close(); return;
    default: return;       // the other commands come with their dialogs
    }
}

// Serves all the combo boxes. The unit and wave boxes are told apart by pointer; the others carry
// their chart number as Tag, the scale and kind box of a chart having the same one.
void TCWave::ComboBoxChange(QComboBox *box, bool byUser)
{
    if (box == SNo_) {
        SNoChange(byUser);
        return;
    }
    if (box == WNo_) {
        SelectCursorWave();
        if (TrackBar_->isEnabled())
            TrackBar_->setFocus();
        return;
    }
    const int c = box->property("Tag").toInt();
    if (c < 1 || c > WAVE_CHART_COUNT)
        return;
    // The manual dialog runs before the redraw, so the plan is built after it. As activated also
    // fires when the same entry is chosen again, picking Manual once more reopens it.
    if (byUser && box == sca_[c - 1] && box->currentIndex() == WAVE_SCALE_MANUAL)
        ManualCommand(c);
    // The cursor's height belongs to the old curve, so it is hidden during the redraw;
    // SelectCursorWave shows it again with the new height if a wave is chosen.
    Series_Cursor_->SetActive(false);
    DrawCharts(c);
    SetAxisTitles();
    SelectCursorWave();
}

void TCWave::PageControlChange()
{
    // The draw request names the visible page, so a page that comes to the front needs its own
    // plan.
    DrawCharts(0);
}

void TCWave::SetScaleBox(int chart, int index)
{
    // setCurrentIndex does not emit activated, so setting the box from code neither redraws nor
    // opens the manual dialog.
    sca_[chart - 1]->setCurrentIndex(index);
}

void TCWave::RecordAxes(int chart)
{
    // Copies the ranges the chart has now into the settings, so it must run after the chart has
    // taken its new range. The mode is set to manual along with them.
    TChart *c = charts_[chart - 1];
    FCHARTSCALE &r = slots_->Setting.Scale[chart - 1];
    r.XMin = float(c->BottomAxis().Minimum());
    r.XMax = float(c->BottomAxis().Maximum());
    r.YMin = float(c->LeftAxis().Minimum());
    r.YMax = float(c->LeftAxis().Maximum());
    r.XScaleMode = WAVE_XSCALE_MANUAL;
}

void TCWave::ChartZoom(int chart)
{
    SetScaleBox(chart, WAVE_SCALE_MANUAL);
    RecordAxes(chart);
    const FCHARTSCALE &r = slots_->Setting.Scale[chart - 1];
    // Two things couple charts: the XAllCh setting, for chart 2 upwards, and the Synchronize box
    // beside chart 2 or 3. Uncoupled, the zoomed chart needs no redraw, as it already shows the
    // new range.
    const bool sync = (chart >= 2 && r.XAllCh != 0) || (chart == 2 && CH2_Synchronize_->isChecked())
                      || (chart == 3 && CH3_Synchronize_->isChecked());
    if (!sync)
        return;
    const int page = VisiblePage();
    for (int i = 0; i < PageChartCount(page); ++i) {
        const int other = PageFirstChart(page) + i;
        if (other == chart)
            continue;
        SetScaleBox(other, WAVE_SCALE_MANUAL);
        FCHARTSCALE &o = slots_->Setting.Scale[other - 1];
        // The others take over the x range but record their own present y range. Zooming chart 2
        // to 100 to 200 on x thus gives chart 3 the same 100 to 200, with its height unchanged.
        o.XMin = r.XMin;
        o.XMax = r.XMax;
        o.YMin = float(charts_[other - 1]->LeftAxis().Minimum());
        o.YMax = float(charts_[other - 1]->LeftAxis().Maximum());
        o.XScaleMode = WAVE_XSCALE_MANUAL;
    }
    DrawCharts(0);
}

void TCWave::ChartScroll(int chart)
{
    // A scroll is recorded for this chart alone; a coupled partner follows in ChartMouseUp when
    // the button is released.
    SetScaleBox(chart, WAVE_SCALE_MANUAL);
    RecordAxes(chart);
}

void TCWave::ChartUndoZoom(int chart)
{
    // The axes are set directly, without a new plan. The partner follows only through the
    // Synchronize boxes, not through XAllCh, and the ranges recorded in the settings stay there.
    SetScaleBox(chart, WAVE_SCALE_AUTO);
    charts_[chart - 1]->LeftAxis().SetAutomatic(true);
    charts_[chart - 1]->BottomAxis().SetAutomatic(true);
    int other = 0;
    if (chart == 2 && CH2_Synchronize_->isChecked())
        other = 3;
    else if (chart == 3 && CH3_Synchronize_->isChecked())
        other = 2;
    if (other) {
        SetScaleBox(other, WAVE_SCALE_AUTO);
        charts_[other - 1]->LeftAxis().SetAutomatic(true);
        charts_[other - 1]->BottomAxis().SetAutomatic(true);
        charts_[other - 1]->Refresh();
    }
    charts_[chart - 1]->Refresh();
}

void TCWave::ChartMouseUp(int chart, Qt::MouseButton button, double x, double)
{
    if (chart == 1) {
        // With the cursor off no wave is chosen, so a click has nothing to move.
        if (button != Qt::LeftButton || !Series_Cursor_->Active())
            return;
        const int w = WNo_->currentData().toInt();
        if (w < 1 || w > WAVE_SHOWN_SLOTS)
            return;
        TFastLineSeriesEx *s = series_[0][w - 1];
        int i = 0;
        // Finds the first sample at or beyond the click: with x values 0, 2, 4 and a click at 3 it
        // stops at index 2. A click past the curve leaves i at the count, and the slider goes to
        // its maximum. The search starts from the front and does not assume that x keeps rising,
        // as stroke may run back.
        while (i < s->Count() && s->XValue(i) < x)
            ++i;
        TrackBar_->setValue(i < s->Count() ? i : TrackBar_->maximum());
        TrackBar_->setFocus();
        return;
    }
    int other = 0;
    if (chart == 2 && CH2_Synchronize_->isChecked())
        other = 3;
    else if (chart == 3 && CH3_Synchronize_->isChecked())
        other = 2;
    if (!other)
        return;
    SetScaleBox(other, WAVE_SCALE_MANUAL);
    TChart *from = charts_[chart - 1];
    TChart *to = charts_[other - 1];
    // Just the bottom range is copied; the partner keeps its own left axis.
    SetAxisRange(to->BottomAxis(), float(from->BottomAxis().Maximum()), float(from->BottomAxis().Minimum()));
    to->Refresh();
}

void TCWave::FormResize()
{
    for (int p = 0; p < 3; ++p) {
        // kBoxColumn pixels at the right are kept for the boxes; a narrower page gives the charts
        // width 0 and not a negative one.
        const int w = std::max(0, pages_[p]->width() - kBoxColumn);
        const int h = pages_[p]->height();
        const int n = PageChartCount(p);
        const int first = PageFirstChart(p);
        // "1 CH" fills its page; "2 CH" halves it, "4 CH" quarters it, one pixel between charts.
        const int ch = p == 0 ? h : h / n;
        for (int i = 0; i < n; ++i) {
            const int c = first + i;
            // On a "2 CH" page 401 high, ch is 200 and the tops are 0 and 201, which leaves row
            // 200 as the gap and ends the second chart on the last row.
            const int top = i * (ch + 1);
            charts_[c - 1]->setGeometry(0, top, w, ch);
            sca_[c - 1]->setGeometry(w + 6, top + 4, kBoxColumn - 12, 22);
            gra_[c - 1]->setGeometry(w + 6, top + 30, kBoxColumn - 12, 22);
        }
    }
    const int w1 = std::max(0, pages_[1]->width() - kBoxColumn);
    const int h1 = pages_[1]->height() / 2;
    CH2_Synchronize_->setGeometry(w1 + 6, 56, kBoxColumn - 12, 22);
    CH3_Synchronize_->setGeometry(w1 + 6, h1 + 1 + 56, kBoxColumn - 12, 22);
    const int w0 = std::max(0, pages_[0]->width() - kBoxColumn);
    // The group starts at 60, below the two boxes of chart 1, and is at most 240 high: a page of
    // 400 gives 240, one of 200 gives 136, and one under 64 gives 0.
    GroupBox1_->setGeometry(w0 + 4, 60, kBoxColumn - 8, std::min(240, std::max(0, pages_[0]->height() - 64)));
}

bool TCWave::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        for (QWidget *p : pages_)
            if (watched == p) {
                // One page's resize lays out all three, so the loop can stop at the first match.
                // The event is then passed on to the base class, not swallowed.
                FormResize();
                break;
            }
    return TVmkForm::eventFilter(watched, event);
}
