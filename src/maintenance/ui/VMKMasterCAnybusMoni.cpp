/*
 * Polls one unit's Anybus input and output areas at a chosen interval and shows them on two tabs
 * of grids. A single-shot timer starts a read, whose handler passes the result to log_; the log
 * answers whether to empty, lay out or redraw the grids, and the handler then restarts the timer,
 * so one read is out at a time. LayOut sets layout_ and the grid rows together, and ShowRecord
 * relies on both matching. Paging and value type changes redraw from the log without a new read.
 */
#include "VMKMasterCAnybusMoni.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "JointGrid.h"
#include "MonitorPoll.h"
#include "SystemData.h"
#include "UnitSettingUi.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

QPointer<TCAnybusMoni> CAnybusMoni;

using namespace AnybusMonitor;

namespace {
const QString kSection = QStringLiteral("CAnybusMoni");
// Grid rows 0 and 1 hold the headings, so data row r stands in grid row r + 2.
constexpr int kHeaderRows = 2;
constexpr int kRowHeight = 16;
const QColor kHighlight(255, 244, 244);
const int kGridWidths[4] = {56, 56, 64, 56};
const char *const kPartCaptions[3] = {"I/O Information", "Control part", "Data part"};

// Carries one read's result to the handler; record is filled by the same call that sets ok.
struct TPollRead {
    bool ok = false;
    STANYBUSMONITOR record {};
};

// Creates the cell's item on first use and reuses it afterwards. Without a background the role is
// reset, because a highlight from an earlier redraw would otherwise stay on the reused item.
void SetCell(QTableWidget *g, int row, int column, const QString &text, const QColor *background = nullptr)
{
    QTableWidgetItem *item = g->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, column, item);
    }
    item->setText(text);
    if (background)
        item->setBackground(*background);
    else
        item->setData(Qt::BackgroundRole, QVariant());
}
} // namespace

TCAnybusMoni::TCAnybusMoni(QWidget *owner) : TVmkForm(owner, kSection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anybus monitor"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 52, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    UnitSettingUi::FillUnitList(SNo_);
    SNo_->setGeometry(64, 10, 64, 24);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Interval(ms):"))->setGeometry(140, 12, 90, 20);
    Interval_ = MakeControl<QComboBox>(this, "ComboBox_Interval", "TComboBox");
    Interval_->addItems({"100", "200", "400", "600", "800", "1000"});
    Interval_->setGeometry(232, 10, 76, 24);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Monitor"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setProperty("Tag", 1);
    SpeedButton1_->setGeometry(320, 8, 90, 28);
    connect(SpeedButton1_, &QPushButton::clicked, this, [this](bool down) { SpeedButton1Click(down); });
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Logging:"))->setGeometry(424, 12, 60, 20);
    PanelLogging_ = MakeControl<QLabel>(this, "Panel_Logging", "TPanel", PageCaption(0));
    PanelLogging_->setFrameShape(QFrame::Panel);
    PanelLogging_->setFrameShadow(QFrame::Sunken);
    PanelLogging_->setAlignment(Qt::AlignCenter);
    PanelLogging_->setProperty("Tag", 0);
    PanelLogging_->setGeometry(486, 10, 90, 24);
    SpeedButton2_ = MakeControl<QPushButton>(this, "SpeedButton2", "TSpeedButton", QStringLiteral("<"));
    SpeedButton2_->setProperty("Tag", 2);
    SpeedButton2_->setGeometry(580, 8, 28, 28);
    SpeedButton3_ = MakeControl<QPushButton>(this, "SpeedButton3", "TSpeedButton", QStringLiteral(">"));
    SpeedButton3_->setProperty("Tag", 3);
    SpeedButton3_->setGeometry(610, 8, 28, 28);
    connect(SpeedButton2_, &QPushButton::clicked, this, [this] { PageClick(2); });
    connect(SpeedButton3_, &QPushButton::clicked, this, [this] { PageClick(3); });

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl", "TPageControl");
    PageControl_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 150px; }"));
    PageControl_->setGeometry(8, 44, 762, 520);
    PageControl_->addTab(BuildArea(0), QStringLiteral("Input"));
    PageControl_->addTab(BuildArea(1), QStringLiteral("Output"));
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setGeometry(678, 572, 92, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &QWidget::close);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer1"));
    // The next wait begins when a read has ended, not when it started. With an interval of 100 ms
    // and a read taking 40 ms, reads start about 140 ms apart.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCAnybusMoni::TimerTimer);
    // Needs the grids of both areas, so it follows the two BuildArea calls. It also gives layout_
    // its first content.
    LayOut(0);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(778, 608);
    CAnybusMoni = this;
    FormCreated();
}

QWidget *TCAnybusMoni::BuildArea(int area)
{
    // Has no parent yet; addTab in the constructor takes the sheet over.
    auto *sheet = MakeControl<QWidget>(nullptr, area == 0 ? "TabSheet1" : "TabSheet2", "TTabSheet");
    const int gridWidth = kGridWidths[0] + kGridWidths[1] + kGridWidths[2] + kGridWidths[3] + 2;
    for (int g = 0; g < kGrids; ++g) {
        const QByteArray name = QStringLiteral("StringGrid%1_%2").arg(area + 1).arg(g + 1).toLatin1();
        auto *grid = MakeControl<QTableWidget>(sheet, name.constData(), "TStringGrid", kHeaderRows, 4);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::NoSelection);
        grid->setShowGrid(false);
        grid->setProperty("FixedRows", kHeaderRows);
        grid->setProperty("FixedCols", 2);
        grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
        // LayOut computes each grid's height from this same row height, so the two have to stay
        // equal.
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        for (int c = 0; c < 4; ++c)
            grid->setColumnWidth(c, kGridWidths[c]);
        auto *delegate = new TJointGridDelegate(grid);
        delegate->SetCellTextFlags(12);
        grid->setItemDelegate(delegate);
        const QStringList top = {"Address", "Address", "Value", "Value"};
        const QStringList second = {"WORD", "BYTE", "WORD", "BYTE"};
        for (int c = 0; c < 4; ++c) {
            SetCell(grid, 0, c, top[c]);
            SetCell(grid, 1, c, second[c]);
        }
        // Display only: no focus, no clicks, but drawn in the grid's normal colours.
        grid->setFocusPolicy(Qt::NoFocus);
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
        // gridWidth is 56 + 56 + 64 + 56 + 2 = 234, so grids 0 and 1 share x 6, grid 2 starts at
        // 252 and grid 3 at 498. The height of 100 is provisional: LayOut sets the real one and
        // stacks the first two.
        grid->setGeometry(6 + (g < 2 ? 0 : g - 1) * (gridWidth + 12), 26, gridWidth, 100);
        grids_[area][g] = grid;
    }
    for (int p = 0; p < 3; ++p) {
        const QByteArray name = QStringLiteral("Label%1_%2").arg(area + 1).arg(p + 1).toLatin1();
        MakeControl<QLabel>(sheet, name.constData(), "TLabel", QString::fromLatin1(kPartCaptions[p]))
            ->setGeometry(6 + (p < 2 ? 0 : gridWidth + 12), 6, 200, 18);
    }
    const QByteArray name = QStringLiteral("RadioGroup%1_ValueType").arg(area + 1).toLatin1();
    auto *box = MakeControl<QGroupBox>(sheet, name.constData(), "TRadioGroup", QStringLiteral("Data part value type"));
    box->setGeometry(6, 392, gridWidth, 76);
    valueType_[area] = new QButtonGroup(box);
    const QStringList types = {"DEC(U)", "DEC", "HEX", "ASCII"};
    for (int i = 0; i < types.size(); ++i) {
        auto *b = new QRadioButton(types[i], box);
        b->setGeometry(8 + (i % 2) * 92, 22 + (i / 2) * 24, 88, 20);
        // The id is the position in the list above, so the constant Hex used below has to stay in
        // step with this order.
        valueType_[area]->addButton(b, i);
    }
    // One type has to be checked from the start, as ShowRecord hands the checked id to the text
    // functions.
    valueType_[area]->button(Hex)->setChecked(true);
    connect(valueType_[area], &QButtonGroup::idClicked, this, [this, area] { ValueTypeClick(area); });
    return sheet;
}

TCAnybusMoni::~TCAnybusMoni()
{
    // Leaves the pointer alone when a newer form has already taken it.
    if (CAnybusMoni == this)
        CAnybusMoni = nullptr;
}

void TCAnybusMoni::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int unit = ini.ReadInteger(kSection, QStringLiteral("SNoItemIndex"), 0);
    // A stored index outside the list falls back to the first entry, here and for the interval.
    SNo_->setCurrentIndex(unit >= 0 && unit < SNo_->count() ? unit : 0);
    const int interval = ini.ReadInteger(kSection, QStringLiteral("Interval_Index"), 0);
    Interval_->setCurrentIndex(interval >= 0 && interval < Interval_->count() ? interval : 0);
    PageControl_->setCurrentIndex(0);
    Timer_->setInterval(PollInterval(Interval_->currentText()));
    // The form opens with blank values; reading starts only when Monitor is pressed.
    EmptyCells();
}

bool TCAnybusMoni::FormCloseQuery()
{
    // A read may still be running. Its handler sees this flag, drops the result and leaves the
    // timer stopped.
    closing_ = true;
    Timer_->stop();
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SNoItemIndex"), SNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Interval_Index"), Interval_->currentIndex());
    return true;
}

// Sets row counts, address columns, joined cells and positions for one mode. It leaves the value
// columns alone, so EmptyCells or ShowRecord has to fill them afterwards.
void TCAnybusMoni::LayOut(int mode)
{
    layout_ = LayoutFor(mode);
    int y[2] = {26, 26};   // the next free place of the first column
    for (int area = 0; area < kAreas; ++area)
        for (int g = 0; g < kGrids; ++g) {
            QTableWidget *grid = grids_[area][g];
            // Grid 3 gets 24 rows whatever the layout says, and is hidden below when the layout
            // gives it none.
            const int rows = g == 3 ? 24 : layout_.Rows[g];
            grid->setRowCount(kHeaderRows + rows);
            QList<TJoinBlock> blocks;
            // Joins the doubled headings in the top row: columns 0 and 1 under Address, columns 2
            // and 3 under Value.
            blocks << TJoinBlock {TJoinBlock::Cols, 0, 0, 0, 1, 12} << TJoinBlock {TJoinBlock::Cols, 0, 0, 2, 3, 12};
            for (int r = 0; r < rows; ++r) {
                // With a first byte of 10, row 2 is byte 12 and shows word 6, and row 3 is byte 13
                // of the same word with its word cell left blank. This pairing needs each grid to
                // begin at an even byte.
                const int byte = layout_.FirstByte[g] + r;
                SetCell(grid, kHeaderRows + r, 0, r % 2 == 0 ? QString::number(byte / 2) : QString());
                SetCell(grid, kHeaderRows + r, 1, QString::number(byte));
                if (r % 2 == 0) {
                    // A word's address and value stand over both of its byte rows.
                    blocks << TJoinBlock {TJoinBlock::Cells, kHeaderRows + r, kHeaderRows + r + 1, 0, 0, 12};
                    blocks << TJoinBlock {TJoinBlock::Cells, kHeaderRows + r, kHeaderRows + r + 1, 2, 2, 12};
                }
            }
            static_cast<TJointGridDelegate *>(grid->itemDelegate())->SetBlocks(blocks);
            const int shownRows = kHeaderRows + rows;
            // Shows all rows without scrolling: 10 data rows give (2 + 10) * 16 + 2 = 194 pixels.
            grid->resize(grid->width(), shownRows * kRowHeight + 2);
            grid->setVisible(g < 3 || layout_.Rows[3] > 0);
            // I/O information and control part one under the other, the data part beside them.
            if (g < 2) {
                // Grid 1 hangs below grid 0, with 22 extra pixels for its caption. If grid 0 has 4
                // data rows it is 98 high, so grid 1 starts at 26 + 98 + 4 + 22 = 150.
                grid->move(grid->x(), y[area] + (g == 0 ? 0 : 22));
                y[area] = grid->y() + grid->height() + 4;
            }
            // Grid 3 has no caption of its own; the third one, Data part, stands above grid 2.
            if (g < 3)
                if (QLabel *label = grid->parentWidget()->findChild<QLabel *>(
                        QStringLiteral("Label%1_%2").arg(area + 1).arg(g + 1)))
                    label->move(grid->x(), grid->y() - 19);
        }
}

void TCAnybusMoni::EmptyCells()
{
    // Blanks only the value columns, and the highlight with them, since SetCell gets no colour.
    // Headings and addresses stay.
    for (int area = 0; area < kAreas; ++area)
        for (int g = 0; g < kGrids; ++g)
            for (int r = kHeaderRows; r < grids_[area][g]->rowCount(); ++r) {
                SetCell(grids_[area][g], r, 2, QString());
                SetCell(grids_[area][g], r, 3, QString());
            }
}

void TCAnybusMoni::ShowRecord()
{
    for (int area = 0; area < kAreas; ++area) {
        // Takes the record the log currently shows, not the latest read, so live polling and
        // paging use the same path.
        const STANYBUSAREA &shown = log_.Shown(area);
        const int type = valueType_[area]->checkedId();
        for (int g = 0; g < kGrids; ++g) {
            QTableWidget *grid = grids_[area][g];
            for (int r = kHeaderRows; r < grid->rowCount(); ++r) {
                // Reverses the mapping of LayOut: with a first byte of 10, grid row 5 is 10 + 5 -
                // 2 = byte 13, in word 6.
                const int byte = layout_.FirstByte[g] + r - kHeaderRows;
                const int word = byte / 2;
                // The range is tested by word, so both bytes of a word are marked alike.
                const bool in = layout_.InRange(word);
                const QColor *mark = in ? &kHighlight : nullptr;
                // Only the even byte's row carries the word text, as the joined cell begins there.
                SetCell(grid, r, 2, byte % 2 == 0 ? WordText(shown, word, in, type) : QString(), mark);
                SetCell(grid, r, 3, ByteText(shown, byte, in, type), mark);
            }
            grid->viewport()->update();
        }
    }
    ++redraws_;
}

void TCAnybusMoni::SpeedButton1Click(bool down)
{
    // Polling reads the button's state, so the button has to follow when this is called directly
    // and not by a click.
    SpeedButton1_->setChecked(down);
    // Starting and stopping both empty the log, which is why the page caption goes back to page 0
    // below.
    log_.Clear();
    Timer_->stop();
    // Locks the unit choice while monitoring, so a run's records are not mixed between units.
    SNo_->setEnabled(!down);
    PanelLogging_->setText(PageCaption(0));
    PanelLogging_->setProperty("Tag", 0);
    if (down) {
        // The interval is read at the start, so a new choice takes effect the next time Monitor is
        // pressed.
        Timer_->setInterval(PollInterval(Interval_->currentText()));
        Timer_->start();
    }
}

bool TCAnybusMoni::Polling() const { return SpeedButton1_->isChecked(); }

void TCAnybusMoni::TimerTimer()
{
    Timer_->stop();
    // With a read still out there is no need to restart the timer here, because that read's
    // handler does it.
    if (poll_ || closing_ || !Polling())
        return;
    const int unit = TSystemData::SelectedUnit(SNo_);
    QPointer<TCAnybusMoni> self(this);
    poll_ = StartMonitorRead<TPollRead>(
        this,
        [unit](TWinComms &c) {
            TPollRead r;
            r.ok = c.ReadAnybusMonitor(unit, &r.record);
            return r;
        },
        [self](const TPollRead &r, bool cancelled) {
            if (!self)
                return;
            // Must be reset before any early return, or TimerTimer would take the read as still
            // running and start no other.
            self->poll_ = nullptr;
            // Monitoring may have been switched off while the read ran; the result is then dropped
            // and the timer stays stopped.
            if (cancelled || self->closing_ || !self->Polling())
                return;
            // Failed reads go to the log too, which decides what they change on screen.
            const TPollOutcome o = self->log_.Poll(r.ok, r.record);
            if (o.EmptyCells)
                self->EmptyCells();
            // Comes before the redraw, because ShowRecord uses layout_ and the row counts set
            // here.
            if (o.Relayout)
                self->LayOut(self->log_.Mode());
            if (o.Redraw)
                self->ShowRecord();
            // Also reached after a failed read, so polling carries on.
            self->Timer_->start();
        });
    // With no read started there is no handler to restart the timer, so it is set here to try
    // again after the interval.
    if (!poll_)
        Timer_->start();
}

void TCAnybusMoni::PageClick(int tag)
{
    if (tag == 2)
        log_.PageBack();
    else if (tag == 3)
        log_.PageForward();
    else
        return;
    // The page is asked back from the log, so the caption shows where the log really stands after
    // the step.
    PanelLogging_->setText(PageCaption(log_.Page()));
    PanelLogging_->setProperty("Tag", log_.Page());
    ShowRecord();
}

void TCAnybusMoni::ValueTypeClick(int)
{
    // Redraws both areas whichever group was clicked; each uses its own checked type.
    ShowRecord();
}

void TCAnybusMoni::SetValueType(int area, int type)
{
    // Any area but 1 counts as 0, and a type without a button changes nothing. As setChecked does
    // not emit idClicked, the handler is called directly.
    if (QAbstractButton *b = valueType_[area == 1 ? 1 : 0]->button(type)) {
        b->setChecked(true);
        ValueTypeClick(area);
    }
}

QString TCAnybusMoni::Cell(int area, int grid, int row, int column) const
{
    // Rows count from the headings, so the first data row is 2. A cell without an item gives an
    // empty text, but grid must be a valid index.
    const QTableWidgetItem *item = grids_[area == 1 ? 1 : 0][grid]->item(row, column);
    return item ? item->text() : QString();
}

bool TCAnybusMoni::Highlighted(int area, int grid, int row, int column) const
{
    const QTableWidgetItem *item = grids_[area == 1 ? 1 : 0][grid]->item(row, column);
    // A cell whose background was reset returns a brush without a style, so that is ruled out
    // before the colour is compared.
    return item && item->background().style() != Qt::NoBrush && item->background().color() == kHighlight;
}

// Counts data rows only; for grid 3 this is 24 even while it is hidden.
int TCAnybusMoni::GridRows(int area, int grid) const { return grids_[area == 1 ? 1 : 0][grid]->rowCount() - kHeaderRows; }

// Asks for the state LayOut set: isVisible would also be false for a grid on the tab that is not
// in front.
bool TCAnybusMoni::GridShown(int area, int grid) const { return !grids_[area == 1 ? 1 : 0][grid]->isHidden(); }
