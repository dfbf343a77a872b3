/*
 * Shows the waves of many spindles as tabs of small charts in two layouts, each chart fed by a
 * slot whose binding names a unit, a program and a work position. Results enter through
 * UpdateSlots, which lets slots_ place them, marks the changed slots and queues one FlushDraws for
 * the layout in view. Changes of tab, scale or graph redraw at once through TabControlChange. The
 * widgets exist once per position and serve every tab of their layout, and SlotOfPosition turns a
 * position into the slot now behind it. While FormShow fills the controls, loading_ holds the tab
 * handlers off.
 */
#include "VMKMasterCWaveO.h"

#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCWPSetting.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveOn.h"
#include "VMKMasterCWaveOs.h"
#include "WaveSources.h"
#include "WaveUtil.h"
#include "WaveViewerService.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TCWaveO> CWaveO;

namespace {
constexpr int kMinWidth = 1020;
constexpr int kMinHeight = 608;
constexpr int kGridRow = 16;
const QString kSection = QStringLiteral("CWaveO");

// Red is in the lowest byte: 0x0000FF gives red and 0xFF0000 gives blue. The top byte is ignored.
QColor ColourOf(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Slot labels inside their group box: left and width, by layout.
struct TLabelPlace {
    int SpLeft, SpWidth, PrLeft, PrWidth;
};
// Between the two labels both layouts leave 48 pixels, the width BuildPosition gives the unit
// list: 140 - (44 + 48) and 112 - (42 + 22). FormResize passes the same numbers to
// MultiWaveGeometry, so change label and list widths together.
const TLabelPlace kLabels[2] = {{44, 48, 140, 52}, {42, 22, 112, 26}};

// An axis of the viewer takes the automatic flag and the limits of a slot chart's axis; the
// minimum first, the maximum first when the viewer's present limits refuse that order.
void CopyAxis(TChartAxis &to, const TChartAxis &from)
{
    if (from.Automatic()) {
        to.SetAutomatic(true);
        return;
    }
    // An axis at 0 to 10 that is to take 20 to 30 shows why the order matters: a minimum of 20
    // would lie above the present maximum, so 30 has to go in first.
    if (to.SetMinimum(from.Minimum())) {
        to.SetMaximum(from.Maximum());
    } else {
        to.SetMaximum(from.Maximum());
        to.SetMinimum(from.Minimum());
    }
}
}

TCWaveO::TCWaveO(QWidget *owner)
    : TVmkForm(owner, QStringLiteral("CWaveO")), slots_(std::make_unique<TMultiWaveSlots>()),
      overlay_(PostJudgeOverlays::Make())
{
    // The earlier monitor must go before CWaveO is set to this one; the other way round the delete
    // would hit the form under construction.
    delete CWaveO.data();
    CWaveO = this;
    setAttribute(Qt::WA_DeleteOnClose);
    SetResizable(true);
    setWindowTitle(QStringLiteral("Wave"));
    // Sizeable, with the system menu and minimise only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(kMinWidth, kMinHeight);
    SetDesignSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);
    QFont f(QStringLiteral("Arial"));
    // A pixel size, not a point size, keeps the text in step with the label and grid sizes, which
    // are fixed in pixels.
    f.setPixelSize(12);
    setFont(f);
    BuildControls();
    FormCreated();
}

TCWaveO::~TCWaveO()
{
    // Cleared only when it still points here, so a form that has taken its place is not lost.
    if (CWaveO == this)
        CWaveO = nullptr;
}

void TCWaveO::BuildControls()
{
    PageControl_ = MakeControl<QTabWidget>(this, "PageControl", "TPageControl");
    PageControl_->setTabPosition(QTabWidget::West);
    const char *pageNames[2] = {"TabSheet1", "TabSheet2"};
    const char *pageTexts[2] = {"4 spindles", "8 spindles"};
    const char *tabNames[2] = {"TabControl1", "TabControl2"};
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        // The page starts without a parent; addTab hands it to the tab widget, which owns it from
        // then on.
        page_[L] = MakeControl<QWidget>(nullptr, pageNames[L], "TTabSheet");
        PageControl_->addTab(page_[L], QLatin1String(pageTexts[L]));
        TabControl_[L] = MakeControl<QTabBar>(page_[L], tabNames[L], "TTabControl");
        const int tabs = MultiTabCount(L);
        for (int t = 0; t < tabs; ++t)
            TabControl_[L]->addTab(QStringLiteral("%1/%2").arg(t + 1).arg(tabs));
        TabControl_[L]->move(4, 2);
        // A tab change in the hidden layout draws nothing. That layout is drawn as a whole by
        // PageControlChange when its page comes into view.
        connect(TabControl_[L], &QTabBar::currentChanged, this, [this, L] {
            if (!loading_ && L == ShownLayout())
                TabControlChange(L);
        });
        for (int p = 0; p < MultiSlotsPerTab(L); ++p)
            BuildPosition(L, p, page_[L]);
        page_[L]->installEventFilter(this);
    }
    connect(PageControl_, &QTabWidget::currentChanged, this, [this] {
        if (!loading_)
            PageControlChange();
    });

    auto *bar = new QWidget(this);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 4, 8, 4);
    const auto label = [bar](const char *name, const char *text) {
        return MakeControl<QLabel>(bar, name, "TLabel", QLatin1String(text));
    };
    Scale_ = MakeControl<QComboBox>(bar, "Scale", "TComboBox");
    Scale_->addItems({QStringLiteral("Auto"), QStringLiteral("Data")});
    GraphSelect_ = MakeControl<QComboBox>(bar, "GraphSelect", "TComboBox");
    // The list index is used directly as the graph kind in SetSlotScale and DrawSlot, so the items
    // must stay in the order of GraphKind.
    for (int k = 0; k < WAVE_KIND_COUNT; ++k)
        GraphSelect_->addItem(QLatin1String(GraphKind(k).Text));
    DisplayType_ = MakeControl<QComboBox>(bar, "DisplayType", "TComboBox");
    DisplayType_->addItems({QStringLiteral("Spindle"), QStringLiteral("Work Position")});
    Scale_->setCurrentIndex(0);
    GraphSelect_->setCurrentIndex(0);
    DisplayType_->setCurrentIndex(0);
    // The activated signal comes only from a choice by the user, so restoring the indexes in
    // ReadWriteSettings does not run ComboBoxChange.
    for (QComboBox *box : {Scale_, GraphSelect_, DisplayType_})
        connect(box, &QComboBox::activated, this, [this, box] { ComboBoxChange(box); });
    h->addWidget(label("Label1", "Scale:"));
    h->addWidget(Scale_);
    h->addSpacing(12);
    h->addWidget(label("Label2", "Graph select:"));
    h->addWidget(GraphSelect_);
    h->addSpacing(12);
    h->addWidget(label("Label3", "Display:"));
    h->addWidget(DisplayType_);
    h->addStretch(1);
    const char *buttonNames[4] = {"BitBtn_WP", "BitBtn_Clear", "BitBtn_Setup", "BitBtn_Close"};
    const char *buttonTexts[4] = {"WP.Setting", "Clear", "Setup", "Close"};
    // The loop gives the order on the bar, while the tag picks the name, the text and the case in
    // BitBtnClick: Clear (1) stands first, before WP.Setting (0).
    for (int tag : {1, 0, 2, 3}) {
        Button_[tag] = MakeControl<QPushButton>(bar, buttonNames[tag], "TBitBtn", QLatin1String(buttonTexts[tag]));
        Button_[tag]->setProperty("Tag", tag);
        connect(Button_[tag], &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        h->addWidget(Button_[tag]);
    }
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(PageControl_, 1);
    v->addWidget(bar);

    PopupMenu_ = MakeControl<QMenu>(this, "PopupMenu1", "TPopupMenu");
    QAction *judge = PopupMenu_->addAction(QStringLiteral("JudgeTable"));
    judge->setObjectName(QStringLiteral("JudgeTable"));
    judge->setProperty("Tag", 1);
    connect(judge, &QAction::triggered, this, [this] { MenuItemClick(); });
}

// Builds the widgets of one position, which all tabs of the layout share. Object names count from
// 1 and the arrays from 0, so layout 0, position 2 holds "Chart1_3".
void TCWaveO::BuildPosition(int L, int p, QWidget *page)
{
    const int l1 = L + 1, p1 = p + 1;
    const auto name = [l1, p1](const char *pattern) { return QString::asprintf(pattern, l1, p1).toLatin1(); };
    QGroupBox *box = MakeControl<QGroupBox>(page, name("GroupBox%d_%d").constData(), "TGroupBox",
                                            QString::asprintf("No.%02d", p1));
    box->setProperty("Tag", p);
    box_[L][p] = box;
    labelSp_[L][p] = MakeControl<QLabel>(box, name("Label_Sp%d_%d").constData(), "TLabel",
                                         L == 0 ? QStringLiteral("SP No:") : QStringLiteral("SP:"));
    labelPr_[L][p] = MakeControl<QLabel>(box, name("Label_Pr%d_%d").constData(), "TLabel",
                                         L == 0 ? QStringLiteral("Prg No:") : QStringLiteral("Prg:"));
    labelSp_[L][p]->setGeometry(kLabels[L].SpLeft, 0, kLabels[L].SpWidth, 16);
    labelPr_[L][p]->setGeometry(kLabels[L].PrLeft, 0, kLabels[L].PrWidth, 16);

    TChart *chart = MakeControl<TChart>(box, name("Chart%d_%d").constData(), "TChart");
    chart_[L][p] = chart;
    curve_[L][p] = chart->AddFastLine();
    judge_[L][p] = chart->AddFastLine();
    for (int k = 0; k < 2; ++k)
        zone_[L][p][k] = chart->AddPointLine();
    for (int k = 0; k < 4; ++k)
        frame_[L][p][k] = chart->AddShape(TChartShapeEx::Rectangle);
    for (int k = 0; k < PJ_MARKER_COUNT; ++k) {
        const bool horizontal = k == PJ_MARKER_BU || k == PJ_MARKER_BL;
        marker_[L][p][k] = chart->AddShape(horizontal ? TChartShapeEx::HorizontalLine : TChartShapeEx::VerticalLine);
    }
    connect(chart, &QCustomPlot::mouseDoubleClick, this, [this, L, p] { ChartDblClick(L, p); });
    // A zoomed range can be narrower than one unit, where whole-number labels would repeat, so two
    // decimals are shown until the zoom is undone. The undo restores the format set in
    // BuildCharts.
    connect(chart, &TChart::Zoomed, this, [chart] {
        chart->LeftAxis().SetValueFormat(QStringLiteral("0.00"));
        chart->BottomAxis().SetValueFormat(QStringLiteral("0.00"));
    });
    connect(chart, &TChart::UndoneZoom, this, [chart] {
        chart->LeftAxis().SetValueFormat(QStringLiteral("0"));
        chart->BottomAxis().SetValueFormat(QStringLiteral("0"));
    });

    // Layout 0 lists 12 names in column 0 with the values beside them; layout 1 has 4 names in row
    // 0 with the values below. SetGridValues and FormShow rely on these sizes.
    const int rows = L == 0 ? 12 : 2, cols = L == 0 ? 2 : 4;
    QTableWidget *grid = MakeControl<QTableWidget>(box, name("StringGrid%d_%d").constData(), "TStringGrid", rows, cols);
    grid_[L][p] = grid;
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(8);
    grid->verticalHeader()->setDefaultSectionSize(kGridRow);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            const bool fixed = L == 0 ? c == 0 : r == 0;
            if (fixed) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            grid->setItem(r, c, item);
        }
    }
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this, L, p] { StringGridDblClick(L, p); });
    // Mouse events of a table arrive at its viewport, not at the table. Only layout 0 is watched,
    // because the pop-up menu belongs to row 11, which the two-row grid of layout 1 does not have.
    if (L == 0)
        grid->viewport()->installEventFilter(this);

    // The lists lie on the tab control over the box's top edge.
    sp_[L][p] = MakeControl<QComboBox>(page, name("ComboBox_Sp%d_%d").constData(), "TComboBox");
    // The entry "--" takes index 0, so the index equals the unit number, with "07" at index 7. The
    // program list works the same way with "ALL" at 0, and the bindings store these indexes.
    sp_[L][p]->addItem(QStringLiteral("--"));
    for (int u = 1; u <= MULTI_UNITS; ++u)
        sp_[L][p]->addItem(QString::asprintf("%02d", u));
    pr_[L][p] = MakeControl<QComboBox>(page, name("ComboBox_Pr%d_%d").constData(), "TComboBox");
    pr_[L][p]->addItem(QStringLiteral("ALL"));
    for (int n = 1; n <= MULTI_PROGRAMS; ++n)
        pr_[L][p]->addItem(QString::asprintf("%02d", n));
    panel_[L][p] = MakeControl<QFrame>(page, name("Panel%d_%d").constData(), "TPanel");
    auto *ph = new QHBoxLayout(panel_[L][p]);
    ph->setContentsMargins(2, 0, 2, 0);
    const QString wpText = L == 1 ? QStringLiteral("WP.Name:")
                                  : (p == 0 ? QStringLiteral("Work position:") : QStringLiteral("WP.Nam:"));
    ph->addWidget(MakeControl<QLabel>(panel_[L][p], name("Label_Wp%d_%d").constData(), "TLabel", wpText));
    wp_[L][p] = MakeControl<QComboBox>(panel_[L][p], name("ComboBox_Wp%d_%d").constData(), "TComboBox");
    ph->addWidget(wp_[L][p], 1);
    panel_[L][p]->setAutoFillBackground(true);
    panel_[L][p]->hide();
    int help = 1;
    // HelpContext tells ComboBoxChange which part of the binding a list sets: 1 unit, 2 program, 3
    // work position. Tag is the position counted from 1, unlike the Tag of the group box, which
    // holds the slot counted from 0.
    for (QComboBox *c : {sp_[L][p], pr_[L][p], wp_[L][p]}) {
        c->setProperty("Tag", p + 1);
        c->setProperty("HelpContext", help++);
        c->setProperty("Layout", L);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(c, &QComboBox::activated, this, [this, c] { ComboBoxChange(c); });
    }
    sp_[L][p]->resize(48, 20);
    pr_[L][p]->resize(48, 20);
    panel_[L][p]->resize(L == 0 ? 190 : 150, 22);
}

// Puts every chart back to an empty, automatic state at each show. Frames and markers start
// inactive, and DrawSlot switches on just those its plan calls for.
void TCWaveO::BuildCharts()
{
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        for (int p = 0; p < MultiSlotsPerTab(L); ++p) {
            TChart *chart = chart_[L][p];
            chart->LeftAxis().SetAutomatic(true);
            chart->BottomAxis().SetAutomatic(true);
            chart->SetBackColour(Qt::black);
            chart->SetBackWallColour(Qt::black);
            for (TChartAxis *axis : {&chart->LeftAxis(), &chart->BottomAxis()}) {
                axis->SetLineColour(Qt::white);
                axis->SetTextColour(Qt::yellow);
                axis->SetGridVisible(false);
                axis->SetValueFormat(QStringLiteral("0"));
            }
            curve_[L][p]->Clear();
            judge_[L][p]->Clear();
            for (int k = 0; k < 2; ++k) {
                zone_[L][p][k]->Clear();
                zone_[L][p][k]->SetMarkSize(2);
            }
            QFont bold = chart->font();
            bold.setBold(true);
            for (int k = 0; k < 4; ++k) {
                TChartShapeEx *s = frame_[L][p][k];
                s->SetTransparent(true);
                s->SetPenColour(Qt::red);
                s->SetText(QString::number(k + 1));
                s->SetTextFont(bold);
                s->SetBounds(0, 0, 0, 0);
                s->SetActive(false);
            }
            QFont markerFont(QStringLiteral("Arial"));
            markerFont.setPointSize(10);
            markerFont.setBold(true);
            for (int k = 0; k < PJ_MARKER_COUNT; ++k) {
                TChartShapeEx *m = marker_[L][p][k];
                m->SetText(QLatin1String(kPostJudgeMarkerText[k]));
                m->SetTextFont(markerFont);
                m->SetPenStyle(Qt::DashDotLine);
                m->SetActive(false);
            }
        }
    }
}

int TCWaveO::ShownLayout() const
{
    return PageControl_->currentIndex() == 1 ? 1 : 0;
}

int TCWaveO::CurrentTab(int layout) const
{
    // A tab bar without a current tab reports -1, which would make SlotOfPosition negative.
    return std::max(0, TabControl_[layout]->currentIndex());
}

void TCWaveO::SetCurrentTab(int layout, int tab)
{
    // The index may come from the settings file. With 4 tabs, a stored 9 becomes 3 and a stored -1
    // becomes 0.
    TabControl_[layout]->setCurrentIndex(std::clamp(tab, 0, MultiTabCount(layout) - 1));
}

int TCWaveO::SlotOfPosition(int layout, int p) const
{
    // With 4 slots per tab, tab 2 and position 1 (both counted from 0) give slot 2 * 4 + 1 = 9,
    // which TabControlChange titles "No.10".
    return CurrentTab(layout) * MultiSlotsPerTab(layout) + p;
}

void TCWaveO::FormShow()
{
    // In the main window the minimum size is its frame's, so the buttons below the charts are
    // never cut off by the frame's title.
    if (Frame() != this) {
        setMinimumSize(0, 0);
        Frame()->setMinimumSize(kMinWidth, kMinHeight);
    }
    // Restoring the page and the tabs fires their change signals; without this flag each would
    // draw slots that are not filled yet. The skipped drawing is made up for by PageControlChange
    // at the end.
    loading_ = true;
    BuildCharts();
    ReadWriteSettings(false);
    // Bindings and display type have to be in place before FillSlotsFromHistory, so that the slots
    // are filled for the settings the user left.
    LoadSaveMultiSettings(MultiSettingsPath(), slots_->Setting, false);
    PageControl_->setCurrentIndex(pageControlIndex_ != 0 ? 1 : 0);
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        // A list must not be longer than its grid, 12 names for layout 0 and 4 for layout 1, since
        // item() returns null for a cell outside the table.
        const QStringList names = MultiGridNames(L);
        for (int p = 0; p < MultiSlotsPerTab(L); ++p)
            for (int i = 0; i < names.size(); ++i)
                (L == 0 ? grid_[L][p]->item(i, 0) : grid_[L][p]->item(0, i))->setText(names[i]);
    }
    // The work-position items are known before the fill, so a monitor opened in work-position
    // display finds its slots' waves at once.
    if (SystemData)
        slots_->WorkPositions = WorkPositionItems(SystemData->WorkPositionName_);
    FillSlotsFromHistory();
    ApplyDisplayType();
    loading_ = false;
    FormResize();
    PageControlChange();
}

bool TCWaveO::FormCloseQuery()
{
    // Closing is never refused; each close request stores the bindings and the state of the
    // controls.
    LoadSaveMultiSettings(MultiSettingsPath(), slots_->Setting, true);
    ReadWriteSettings(true);
    return true;
}

void TCWaveO::ReadWriteSettings(bool write)
{
    // Reading moves the tab bars and so fires their signals, which is why FormShow calls it with
    // loading_ set. The page index is only kept here and applied by FormShow afterwards.
    if (!write) {
        const TMemIniFile ini(FormsIni::Path());
        pageControlIndex_ = ini.ReadInteger(kSection, QStringLiteral("PageControlIndex"), 0);
        SetCurrentTab(0, ini.ReadInteger(kSection, QStringLiteral("TabControl1TabIndex"), 0));
        SetCurrentTab(1, ini.ReadInteger(kSection, QStringLiteral("TabControl2TabIndex"), 0));
        const auto pick = [&ini](QComboBox *box, const char *key) {
            // An index that the list does not have falls back to the first entry, so these three
            // lists always come up with a selection.
            const int i = ini.ReadInteger(kSection, QLatin1String(key), 0);
            box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
        };
        pick(Scale_, "Scale");
        pick(GraphSelect_, "GraphSelect");
        pick(DisplayType_, "DisplayType");
        slots_->DisplayType = DisplayType_->currentIndex();
        return;
    }
    TMemIniFile ini(FormsIni::Path());
    // Both layouts' tabs are stored, not just the one in view, because each layout keeps its own
    // current tab.
    ini.WriteInteger(kSection, QStringLiteral("PageControlIndex"), ShownLayout());
    ini.WriteInteger(kSection, QStringLiteral("TabControl1TabIndex"), CurrentTab(0));
    ini.WriteInteger(kSection, QStringLiteral("TabControl2TabIndex"), CurrentTab(1));
    ini.WriteInteger(kSection, QStringLiteral("Scale"), Scale_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("GraphSelect"), GraphSelect_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("DisplayType"), DisplayType_->currentIndex());
    ini.UpdateFile();
}

void TCWaveO::FillSlotsFromHistory()
{
    if (const TResultHistory *h = WaveSources::Get().History)
        slots_->FillSlotsFromHistory(*h);
}

// Switches between binding by spindle and by work position. It changes lists and visibility but
// neither clears nor redraws the slots, which its callers do afterwards.
void TCWaveO::ApplyDisplayType()
{
    slots_->DisplayType = DisplayType_->currentIndex() == 1 ? MULTI_DISPLAY_WORK_POSITION : MULTI_DISPLAY_SPINDLE;
    const bool byPosition = slots_->DisplayType == MULTI_DISPLAY_WORK_POSITION;
    if (byPosition) {
        if (SystemData)
            slots_->WorkPositions = WorkPositionItems(SystemData->WorkPositionName_);
        for (int L = 0; L < MULTI_LAYOUTS; ++L)
            for (int p = 0; p < MultiSlotsPerTab(L); ++p) {
                QComboBox *box = wp_[L][p];
                const QSignalBlocker block(box);
                box->clear();
                box->addItems(slots_->WorkPositions);
            }
        // Refilling the lists has dropped their selections, so they are set again from the
        // bindings. This covers the current tab of each layout; other tabs follow when
        // TabControlChange shows them.
        for (int L = 0; L < MULTI_LAYOUTS; ++L)
            SyncSlotCombos(L, false);
    }
    for (int L = 0; L < MULTI_LAYOUTS; ++L)
        for (int p = 0; p < MultiSlotsPerTab(L); ++p) {
            panel_[L][p]->setVisible(byPosition);
            if (byPosition)
                panel_[L][p]->raise();
            // The unit and program lists bind nothing by work position; the panel would cover
            // them only in part.
            for (QWidget *spindle : {static_cast<QWidget *>(sp_[L][p]), static_cast<QWidget *>(pr_[L][p]),
                                     static_cast<QWidget *>(labelSp_[L][p]), static_cast<QWidget *>(labelPr_[L][p])})
                spindle->setVisible(!byPosition);
        }
}

// The lists are shared by all tabs of a layout, so they must be reloaded from the bindings
// whenever the tab changes; otherwise they would show the choices of the previous tab. With store
// set, the copy runs the other way.
void TCWaveO::SyncSlotCombos(int L, bool store)
{
    for (int p = 0; p < MultiSlotsPerTab(L); ++p) {
        STWAVEMULTIBINDING &b = slots_->Setting.Binding[L][SlotOfPosition(L, p)];
        if (store) {
            b.Unit = sp_[L][p]->currentIndex();
            b.Program = pr_[L][p]->currentIndex();
            b.WorkPosition = wp_[L][p]->currentIndex();
            continue;
        }
        // A value outside a list (a damaged file) shows no selection.
        const auto set = [](QComboBox *box, int i) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
        };
        set(sp_[L][p], b.Unit);
        set(pr_[L][p], b.Program);
        set(wp_[L][p], b.WorkPosition);
    }
}

void TCWaveO::SetSlotScale(int L, int s)
{
    // SlotPosition counts from 1 and gives 0 for a slot that is not on the current tab, hence the
    // early return here and the p - 1 below.
    const int p = SlotPosition(L, s, CurrentTab(L));
    if (p == 0)
        return;
    TChart *chart = chart_[L][p - 1];
    if (Scale_->currentIndex() != 1) {
        chart->LeftAxis().SetAutomatic(true);
        chart->BottomAxis().SetAutomatic(true);
        return;
    }
    float lo = 0, hi = 0;
    // Data mode fixes the left axis to the range of the slot's wave for the chosen graph; the
    // bottom axis stays as it was.
    SlotDataRange(slots_->Slot(L, s).Wave, GraphSelect_->currentIndex(), &lo, &hi);
    chart->LeftAxis().SetMinMax(lo, hi);
}

void TCWaveO::SetGridValues(int L, int p, const VMKNUME &nume)
{
    // Without SystemData the list stays empty and every value cell is blanked. A short list does
    // the same for the rest: 10 values in layout 0 leave rows 10 and 11 empty.
    QStringList values;
    if (SystemData)
        values = MultiGridValues(*SystemData, L, nume);
    const int n = L == 0 ? 12 : 4;
    for (int i = 0; i < n; ++i) {
        QTableWidgetItem *cell = L == 0 ? grid_[L][p]->item(i, 1) : grid_[L][p]->item(1, i);
        cell->setText(i < values.size() ? values[i] : QString());
    }
}

// Redraws one slot if it is on the current tab and returns at once otherwise, so callers may pass
// any slot. BuildMultiSlotPlan decides what is shown and in which colours; this method carries the
// plan over to the chart objects. With withData false the chart is left empty and the grid is not
// touched.
void TCWaveO::DrawSlot(int L, int s, bool withData)
{
    const int pos = SlotPosition(L, s, CurrentTab(L));
    if (pos == 0)
        return;
    const int p = pos - 1;
    ++slotDraws_;
    TChart *chart = chart_[L][p];
    // Everything is emptied first because the plan may leave out the box, a zone line or a shape,
    // and what the previous wave left there would otherwise stay on the chart.
    curve_[L][p]->Clear();
    judge_[L][p]->Clear();
    zone_[L][p][0]->Clear();
    zone_[L][p][1]->Clear();
    for (TChartShapeEx *sh : frame_[L][p])
        sh->SetActive(false);
    for (TChartShapeEx *sh : marker_[L][p])
        sh->SetActive(false);
    if (!withData) {
        chart->Refresh();
        return;
    }
    const STWAVESLOT &slot = slots_->Slot(L, s);
    const VMKWAVE &wave = slot.Wave;
    const TMultiSlotPlan plan =
        BuildMultiSlotPlan(&wave, &slot.Zone, slots_->Setting, GraphSelect_->currentIndex(), overlay_.get());
    const TWaveUtil util;
    curve_[L][p]->SetColour(ColourOf(plan.CurveColour));
    // The points are computed from the wave by index, with X and Y channels taken from the plan,
    // so the same wave can serve each graph kind.
    curve_[L][p]->SetPointsBy(plan.Count, [&](int i) {
        return QPointF(util.GetXValue(i, wave, plan.XChannel), util.GetYValue(i, wave, plan.YChannel));
    });
    if (plan.JudgeBox) {
        judge_[L][p]->SetColour(ColourOf(plan.JudgeColour));
        judge_[L][p]->SetPoints(plan.BoxX, plan.BoxY, 5);
    }
    for (int k = 0; k < 2; ++k) {
        const TPlanZoneLine &z = plan.Zone[k];
        if (!z.Drawn)
            continue;
        zone_[L][p][k]->SetColour(ColourOf(z.Colour));
        zone_[L][p][k]->SetMarkPenColour(ColourOf(z.Colour));
        zone_[L][p][k]->SetPoints(z.X, z.Y, z.Count);
    }
    const auto place = [](TChartShapeEx *sh, const TPlanShape &ps) {
        if (!ps.Active)
            return;
        sh->SetBounds(ps.X0, ps.Y0, ps.X1, ps.Y1);
        sh->SetPenColour(ColourOf(ps.Colour));
        sh->SetTextColour(ColourOf(ps.Colour));
        sh->SetActive(true);
    };
    for (int k = 0; k < 4; ++k)
        place(frame_[L][p][k], plan.Frame[k]);
    for (int k = 0; k < PJ_MARKER_COUNT; ++k)
        place(marker_[L][p][k], plan.Marker[k]);
    // One repaint after all series and shapes are set, so no half-built chart is shown.
    chart->Refresh();
    SetGridValues(L, p, wave.Nume);
}

// Lets the slots take new results but draws nothing itself: it records what changed and leaves the
// drawing to FlushDraws.
void TCWaveO::UpdateSlots(int unit)
{
    const TResultHistory *h = WaveSources::Get().History;
    if (!h)
        return;
    const TMultiUpdate u = slots_->UpdateSlots(*h, unit);
    // After a clear the whole tab has to be redrawn, so single marks set earlier are pointless and
    // are dropped. Slots taken in this same update are marked again below.
    if (u.Cleared) {
        pendingAll_ = true;
        for (auto &layout : dirty_)
            std::fill(std::begin(layout), std::end(layout), false);
    }
    const int shown = ShownLayout();
    for (const TMultiUpdate::Taken &t : u.Slots) {
        dirty_[t.Layout][t.Slot] = true;
        if (t.Layout == shown) {
            // When several visible slots take a result at once, the last one in the list is the
            // one kept for CWaveOn.
            nume_ = slots_->Slot(t.Layout, t.Slot).Wave.Nume;
            pendingNume_ = true;
        }
    }
    // The zero timer fires once control is back in the event loop, so five updates in a row lead
    // to one redraw. With this form as the timer's context, the call is dropped if the form is
    // destroyed first.
    if ((u.Cleared || !u.Slots.empty()) && !flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] { FlushDraws(); });
    }
}

void TCWaveO::FlushDraws()
{
    // Reset before drawing, so an update that arrives from here on can queue a flush of its own.
    flushQueued_ = false;
    ++flushes_;
    const int L = ShownLayout();
    if (pendingAll_) {
        pendingAll_ = false;
        PageControlChange();
    } else {
        // Marked slots on other tabs cost nothing, since DrawSlot skips them. Their marks and
        // those of the hidden layout can be cleared below, because TabControlChange draws from the
        // slots when they come into view.
        for (int s = 0; s < MULTI_SLOTS; ++s)
            if (dirty_[L][s])
                DrawSlot(L, s, true);
    }
    for (auto &layout : dirty_)
        std::fill(std::begin(layout), std::end(layout), false);
    // The result is shown only if that window is open now; otherwise it is dropped, not kept for a
    // later opening.
    if (pendingNume_ && CWaveOn)
        CWaveOn->ShowResult(nume_);
    pendingNume_ = false;
}

void TCWaveO::ClearSlots()
{
    slots_->ClearAll();
    PageControlChange();
}

void TCWaveO::PageControlChange()
{
    TabControlChange(ShownLayout());
}

// Points the shared widgets of a layout at the slots of its current tab. The Tag set here is what
// the double-click and menu handlers later read to find their slot, so it must be renewed on each
// tab change.
void TCWaveO::TabControlChange(int L)
{
    const int n = MultiSlotsPerTab(L);
    for (int p = 0; p < n; ++p) {
        const int slot = SlotOfPosition(L, p);
        box_[L][p]->setProperty("Tag", slot);
        box_[L][p]->setTitle(QString::asprintf("No.%02d", slot + 1));
    }
    SyncSlotCombos(L, false);
    for (int p = 0; p < n; ++p) {
        const int slot = SlotOfPosition(L, p);
        // The scale is set before the drawing because DrawSlot ends with the repaint that makes it
        // visible.
        SetSlotScale(L, slot);
        DrawSlot(L, slot, true);
        grid_[L][p]->viewport()->update();
    }
}

void TCWaveO::ComboBoxChange(QComboBox *box)
{
    if (box == Scale_ || box == GraphSelect_) {
        TabControlChange(ShownLayout());
        return;
    }
    // A new display type binds the slots by another key, so the waves they hold no longer fit; tag
    // 1 clears them all.
    if (box == DisplayType_) {
        ApplyDisplayType();
        BitBtnClick(1);
        return;
    }
    const int L = box->property("Layout").toInt();
    // A list without these properties yields 0 and thus position -1, which the range check turns
    // away.
    const int p = box->property("Tag").toInt() - 1;
    if (L < 0 || L >= MULTI_LAYOUTS || p < 0 || p >= MultiSlotsPerTab(L))
        return;
    const int slot = SlotOfPosition(L, p);
    STWAVEMULTIBINDING &b = slots_->Setting.Binding[L][slot];
    switch (box->property("HelpContext").toInt()) {
    case 1: b.Unit = box->currentIndex(); break;
    case 2: b.Program = box->currentIndex(); break;
    case 3: b.WorkPosition = box->currentIndex(); break;
    default: return;
    }
    // The wave on show was taken under the old binding, so the slot is emptied at once and its
    // pending mark dropped; it fills again with the next result that fits.
    slots_->ClearSlot(L, slot);
    dirty_[L][slot] = false;
    DrawSlot(L, slot, false);
    // The grid is blanked with the chart, so the slot never shows another binding's values.
    SetGridValues(L, p, VMKNUME {});
}

void TCWaveO::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        CWPSetting = new TCWPSetting(this);
        const QPointer<QDialog> guarded(CWPSetting.data());
        // While exec() runs its own event loop this form can be asked to close. The registered
        // callback then rejects the dialog, so that exec() returns first; the QPointer covers a
        // dialog that is already gone. EndWork must follow with the same id.
        const int id = BeginWork([guarded] {
            if (guarded)
                guarded->reject();
        });
        const bool ok = CWPSetting->exec() == 1;
        EndWork(id);
        if (ok) {
            // The work position names may have changed, so the lists are rebuilt before the slots
            // are cleared and redrawn.
            ApplyDisplayType();
            ClearSlots();
        }
        break;
    }
    case 1:
        ClearSlots();
        break;
    case 2: {
        CWaveOs = TCWaveOs::CreateWithSettings(slots_->Setting, this);
        const QPointer<QDialog> guarded(CWaveOs.data());
        const int id = BeginWork([guarded] {
            if (guarded)
                guarded->reject();
        });
        const bool ok = CWaveOs->exec() == 1;
        EndWork(id);
        // The slots keep their waves here, so after OK it is enough to redraw the tab in view with
        // the new settings.
        if (ok)
            PageControlChange();
        break;
    }
    case 3:
        close();
        break;
    default:
        break;
    }
}

QWidget *TCWaveO::ChartDblClick(int L, int p)
{
    IWaveViewerService *service = WaveViewerService::Get();
    if (!service || L < 0 || L >= MULTI_LAYOUTS || p < 0 || p >= MultiSlotsPerTab(L))
        return nullptr;
    // Taken as a copy, so a result that reaches the slot while the viewer opens does not change
    // what is handed over.
    const STWAVESLOT slot = slots_->Slot(L, box_[L][p]->property("Tag").toInt());
    int32_t pj[23];
    MultiPostJudgeDisplay(slots_->Setting, pj);
    // The post-judge values go along only when ZoneLineDisp is 0; otherwise the viewer gets null
    // in their place.
    QWidget *shown = service->ShowSingleWave(this, slot.Wave, slot.Zone, slots_->Setting.ZoneLineDisp != 0 ? nullptr : pj);
    auto *viewer = qobject_cast<TCWave *>(shown);
    // The service may answer with some other widget or none. It is then returned as it is, without
    // scale, graph or axes being carried over.
    if (!viewer)
        return shown;
    viewer->ScaleBox(1)->setCurrentIndex(Scale_->currentIndex());
    viewer->KindBox(1)->setCurrentIndex(GraphSelect_->currentIndex());
    viewer->ComboBoxChange(viewer->KindBox(1), false);
    TChart *from = chart_[L][p];
    TChart *to = viewer->Chart(1);
    // One axis with fixed limits is enough to choose manual, since the limits copied below would
    // contradict an automatic setting. The axes come last, so nothing done for the boxes above can
    // overwrite them.
    if (!from->LeftAxis().Automatic() || !from->BottomAxis().Automatic())
        viewer->ScaleBox(1)->setCurrentIndex(WAVE_SCALE_MANUAL);
    CopyAxis(to->LeftAxis(), from->LeftAxis());
    CopyAxis(to->BottomAxis(), from->BottomAxis());
    to->Refresh();
    return viewer;
}

void TCWaveO::StringGridDblClick(int L, int p)
{
    const int slot = box_[L][p]->property("Tag").toInt();
    TCWaveOn::ShowFor(this, slots_->Slot(L, slot).Wave.Nume);
}

void TCWaveO::StringGridMouseUp(int p, Qt::MouseButton button, int row, int col, const QPoint &globalPos)
{
    // The menu belongs to the value cell of the last row in layout 0, row 11 and column 1; a click
    // anywhere else, or with another button, is ignored.
    if (button != Qt::RightButton || row != 11 || col < 1 || p < 0 || p >= 4)
        return;
    grid_[0][p]->setCurrentCell(row, col);
    // popup() returns before the user has chosen, so the slot is stored on the action for
    // MenuItemClick to read. On the second tab of four, position 2 stores slot 6.
    PopupMenu_->actions().first()->setProperty("HelpContext", box_[0][p]->property("Tag").toInt());
    PopupMenu_->popup(globalPos);
}

void TCWaveO::MenuItemClick()
{
    const QAction *item = PopupMenu_->actions().first();
    const int slot = std::clamp(item->property("HelpContext").toInt(), 0, MULTI_SLOTS - 1);
    OpenJudgeTable(slots_->Slot(ShownLayout(), slot).Wave.Nume);
}

void TCWaveO::OpenJudgeTable(const VMKNUME &record)
{
    CNumeJ = TCNumeJ::CreateForRecord(record, this);
    const QPointer<QDialog> guarded(CNumeJ.data());
    // Registered as work like the dialogs of BitBtnClick, so a close of the monitor can end the
    // judge table first.
    const int id = BeginWork([guarded] {
        if (guarded)
            guarded->reject();
    });
    CNumeJ->exec();
    EndWork(id);
}

// Places the widgets of both layouts from the sizes of their pages. The unit, program and panel
// widgets are only moved, as BuildPosition has fixed their sizes.
void TCWaveO::FormResize()
{
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        const TLabelPlace &lp = kLabels[L];
        const TMultiGeometry g = MultiWaveGeometry(L, page_[L]->width(), page_[L]->height(),
                                                   TMultiLabels {lp.SpLeft, lp.SpWidth, lp.PrLeft, lp.PrWidth});
        TabControl_[L]->resize(page_[L]->width() - 8, TabControl_[L]->sizeHint().height());
        for (int p = 0; p < MultiSlotsPerTab(L); ++p) {
            const QRect &r = g.Box[p];
            box_[L][p]->setGeometry(r);
            sp_[L][p]->move(g.Unit[p]);
            pr_[L][p]->move(g.Program[p]);
            panel_[L][p]->move(g.Panel[p]);
            // The lists and the panel are siblings of the group box, not its children, so they
            // have to be raised to lie over its top edge. The panel is raised last and therefore
            // lies above the lists.
            sp_[L][p]->raise();
            pr_[L][p]->raise();
            panel_[L][p]->raise();
            // Inside the box: layout 0 the chart left of a 2-column grid, layout 1 the chart over
            // a 2-row grid.
            QTableWidget *grid = grid_[L][p];
            const int frame = 2 * grid->frameWidth();
            if (L == 0) {
                grid->setColumnWidth(0, 80);
                grid->setColumnWidth(1, 64);
                // 144 is the sum of the two column widths, 80 + 64. For a box 500 wide and a frame
                // of 2, the grid takes 146 from x = 350 and the chart 342 from x = 4, which leaves
                // 4 pixels at each side and between them. The lower bound of 10 keeps the chart's
                // size positive in a tiny box.
                const int gw = 144 + frame, gh = 12 * kGridRow + frame;
                grid->setGeometry(r.width() - gw - 4, 20, gw, std::min(gh, r.height() - 24));
                chart_[L][p]->setGeometry(4, 20, std::max(10, r.width() - gw - 12), std::max(10, r.height() - 24));
            } else {
                // The division rounds down: a box 300 wide with a frame of 2 gives columns of 72
                // and a grid of 290, a little short of the 292 available. Below 20 per column the
                // grid keeps its width and may run past the box.
                const int cw = std::max(20, (r.width() - 8 - frame) / 4);
                for (int c = 0; c < 4; ++c)
                    grid->setColumnWidth(c, cw);
                // With a box 200 high and a frame of 2, the grid is 34 high from y = 162 and the
                // chart 138 high from y = 20, so 4 pixels stay free between them.
                const int gh = 2 * kGridRow + frame;
                grid->setGeometry(4, r.height() - gh - 4, 4 * cw + frame, gh);
                chart_[L][p]->setGeometry(4, 20, r.width() - 8, std::max(10, r.height() - gh - 28));
            }
        }
    }
}

bool TCWaveO::eventFilter(QObject *watched, QEvent *event)
{
    // The pages are watched, not the form, because the tab widget sizes them and MultiWaveGeometry
    // works from the page size.
    if (event->type() == QEvent::Resize && (watched == page_[0] || watched == page_[1])) {
        FormResize();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (int p = 0; p < 4; ++p) {
            if (watched != grid_[0][p]->viewport())
                continue;
            auto *me = static_cast<QMouseEvent *>(event);
            // The event position is relative to the viewport, as indexAt expects. A click beside
            // the cells gives an invalid index and is passed over.
            const QModelIndex at = grid_[0][p]->indexAt(me->position().toPoint());
            if (at.isValid())
                StringGridMouseUp(p, me->button(), at.row(), at.column(), me->globalPosition().toPoint());
        }
    }
    // The release is still handed on, so the table's own handling of clicks goes on as usual.
    return TVmkForm::eventFilter(watched, event);
}
