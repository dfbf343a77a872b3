/*
 * Builds and runs the tabbed settings dialog for a wave drawing. Opening it loads the record
 * passed in into cells_, the working copy that the three grids, the tick boxes and the zone source
 * are painted from; a click changes cells_ and repaints, and only OK writes cells_ back to the
 * record. The Detail and Judge pages stay outside that path: their boxes are remembered by
 * position in the ini file and exchanged with a unit through transfer jobs. Those jobs report to
 * handlers that run later, so a handler must allow for a newer read or a dialog that is already
 * gone.
 */
#include "VMKMasterCWaveP.h"

#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "WinComms.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

QPointer<TCWaveP> CWaveP;

namespace {
// The transfer jobs return these codes and the Finished handlers compare against them; a cancelled
// job arrives with CancelledCode instead and is tested apart.
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 2;
const QString kSection = QStringLiteral("CWaveP");
// The text is the value: NumberShown parses it for sending and SelectText looks it up after a
// read. The ini file keeps only the position, so inserting or reordering entries here or in
// kCounts changes what a saved choice means.
const char *const kIntervals[] = {"1", "2", "3", "4", "5", "6", "8", "10", "12", "16", "20", "50", "100", "200", "500", "1000"};
const char *const kCounts[] = {"50", "100", "150", "200", "250", "300", "400", "500", "600", "700", "800", "900", "1000"};
// The item number is what travels to and from the unit. It is stored as the entry's data, so the
// order of the list is free and the gaps in the numbering do no harm.
const struct {
    const char *name;
    int item;
} kLoadItems[] = {{"None", 0}, {"P_LOAD", 1}, {"F_LOAD", 2}, {"B_LOAD", 3}, {"R1_LOAD", 8}, {"R2_LOAD", 12}},
  kStrokeItems[] = {{"None", 0}, {"P_STRK", 4}, {"F_STRK", 5}, {"R1_STRK", 9}, {"R2_STRK", 13}};
// The post-judge rows in record order: item 0 governs the lower zone line, item 1 the upper.
const char *const kPostJudgeNames[PJI_COUNT] = {"Zone lower", "Zone upper", "Pass frame 1", "Pass frame 2",
                                                "Pass frame 3", "Pass frame 4", "Peak stroke", "Bottom stroke range",
                                                "Bottom load upper", "Bottom load lower", "Analysis point"};

// The colour is packed with red in the lowest byte, then green, then blue: 255 gives pure red and
// 16711680 (0xFF0000) pure blue. Bits above the third byte are ignored.
QColor ToQColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Writes one cell, creating its item on first use; the grid then owns the item. Without a fill the
// existing background stays as it was.
void SetCell(QTableWidget *g, int row, int col, const QString &text, const QColor *fill = nullptr)
{
    QTableWidgetItem *it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setTextAlignment(Qt::AlignCenter);
        g->setItem(row, col, it);
    }
    it->setText(text);
    if (fill)
        it->setBackground(*fill);
}

// The "Line" cells show the line itself: a horizontal stroke of the cell's width (Qt::UserRole).
class TLineWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class paints first, so that background and selection lie beneath the stroke. A cell
    // without a number in Qt::UserRole gets no stroke.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        const QVariant value = index.data(Qt::UserRole);
        if (!value.isValid())
            return;
        // 0 is the thinnest line, as the charts draw it.
        const int width = std::clamp(value.toInt(), 0, 5);
        // The view hands the same painter to one cell after another, so the pen set here has to be
        // undone.
        p->save();
        // A flat cap ends the stroke exactly at its end points; a square or round one would run
        // over the margin by half the width, visibly so at width 5.
        p->setPen(QPen(option.palette.color(QPalette::Text), width, Qt::SolidLine, Qt::FlatCap));
        const QRect r = option.rect.adjusted(6, 0, -6, 0);
        const int y = r.center().y();
        p->drawLine(r.left(), y, r.right(), y);
        p->restore();
    }
};

// SetCell has to run first because it creates the item that the next step dereferences. Text that
// is not a number becomes 0, the thinnest line.
void SetLineCell(QTableWidget *g, int row, int col, const QString &width)
{
    SetCell(g, row, col, QString());
    g->item(row, col)->setData(Qt::UserRole, width.toInt());
}

// Makes a grid that is changed by clicks alone: in-place editing is off, and the cell values are
// kept in cells_, not in the items. The titles decide the number of columns, so widths should have
// no more entries than titles.
QTableWidget *MakeGrid(QWidget *parent, const char *name, const QStringList &titles, const QList<int> &widths)
{
    auto *g = MakeControl<QTableWidget>(parent, name, "TStringGrid");
    g->setColumnCount(int(titles.size()));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
    return g;
}

// Takes the unit from the entry's data, not its position: position 0 holds unit 1. No box or no
// choice gives 0.
int UnitOfBox(const QComboBox *box)
{
    if (!box || box->currentIndex() < 0)
        return 0;
    return box->currentData().toInt();
}

int NumberShown(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentText().toInt();
}

// A value that is not in the list empties the box, because findText then returns -1. An interval
// of 7 read from a unit, for example, shows as blank and not as a neighbouring value.
void SelectText(QComboBox *box, int value)
{
    box->setCurrentIndex(box->findText(QString::number(value)));
}
}

// Holds an optional replacement for the colour dialog. It starts empty, and ChooseColour then
// opens the ordinary dialog; once set, it applies to every later colour choice until it is
// cleared.
TWaveColourDialog &WaveColourDialogSeam()
{
    static TWaveColourDialog seam;
    return seam;
}

// Keeps at most one dialog alive: the previous one is deleted before the new one is built, so
// pointers to it become invalid. The setting is kept as a pointer and not copied, so it must
// outlive the dialog; null is accepted and means that nothing is loaded or stored.
TCWaveP *TCWaveP::CreateWithSettings(int unit, QWidget *owner, int mode, STWAVESETTING *setting)
{
    delete CWaveP.data();
    CWaveP = new TCWaveP(unit, owner, mode, setting);
    return CWaveP;
}

TCWaveP::TCWaveP(int unit, QWidget *owner, int mode, STWAVESETTING *setting)
    : TVmkDialog(owner, QStringLiteral("CWaveP")), unit_(unit), mode_(mode), setting_(setting)
{
    SetKeepsPosition(false);
    // Closing the dialog also destroys it, so anyone who needs it afterwards must hold it through
    // a QPointer and test that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parametor"));
    setProperty("Tag", mode);
    BuildControls();
    resize(383, 343);
    FormCreated();
}

// Clears the global pointer only while it still refers to this dialog, so that a different one
// registered there is left alone.
TCWaveP::~TCWaveP()
{
    if (CWaveP == this)
        CWaveP = nullptr;
}

// Runs once, from the constructor, after mode_ is set, since the number of slot rows and the
// visible pages depend on it. The values shown here are placeholders until FormShow loads the real
// ones.
void TCWaveP::BuildControls()
{
    PageControl_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    const char *pageNames[] = {"Display", "Detail", "Judge", "Post Judge", "Zone"};
    QWidget *pages[5];
    for (int p = 0; p < 5; ++p) {
        pages[p] = new QWidget;
        PageControl_->addTab(pages[p], QLatin1String(pageNames[p]));
    }

    // Display.
    StringGrid1_ = MakeGrid(pages[0], "StringGrid1", {QStringLiteral("No"), QStringLiteral("Color"),
                            QStringLiteral("Display"), QStringLiteral("Line")}, {47, 64, 64, 64});
    // The grid does not take ownership of a delegate set for a column; making the grid its parent
    // is what frees it.
    StringGrid1_->setItemDelegateForColumn(3, new TLineWidthDelegate(StringGrid1_));
    const int lines = mode_ == 0 ? WAVE_SHOWN_SLOTS : WAVE_SLOT_COUNT;
    StringGrid1_->setRowCount(lines);
    // Ordinary rows count from 1, so index 0 reads 01. Later rows are named by index less 29, so
    // index 30 reads Ref1; that numbering starts at 1 only while WAVE_SHOWN_SLOTS is 30.
    for (int r = 0; r < lines; ++r)
        SetCell(StringGrid1_, r, 0, r < WAVE_SHOWN_SLOTS ? QString::asprintf("%02d", r + 1) : QStringLiteral("Ref%1").arg(r - 29));
    Panel_BackColor_ = MakeControl<QWidget>(pages[0], "Panel_BackColor", "TPanel");
    Panel_BackColor_->setAutoFillBackground(true);
    Panel_BackColor_->setFixedSize(64, 20);
    // A plain widget has no clicked signal, so the colour patch reports its clicks through
    // eventFilter.
    Panel_BackColor_->installEventFilter(this);
    {
        auto *l = new QVBoxLayout(pages[0]);
        l->addWidget(StringGrid1_, 1);
        auto *row = new QHBoxLayout;
        row->addWidget(MakeControl<QLabel>(pages[0], "Label_BackColor", "TLabel", QStringLiteral("Back color:")));
        row->addWidget(Panel_BackColor_);
        row->addStretch(1);
        l->addLayout(row);
    }

    // Detail and Judge: a unit's settings.
    auto box = [](QWidget *page, const char *name) { return MakeControl<QComboBox>(page, name, "TComboBox"); };
    SNo_ = box(pages[1], "SNo");
    JSNo_ = box(pages[2], "JSNo");
    // The unit number goes in as entry data beside the two-digit text, because UnitOfBox reads the
    // data.
    for (int u = 1; u <= 32; ++u) {
        SNo_->addItem(QString::asprintf("%02d", u), u);
        JSNo_->addItem(QString::asprintf("%02d", u), u);
    }
    // Only the Detail page offers all units at once, and only for sending; Receive turns this
    // choice down.
    SNo_->addItem(QStringLiteral("ALL"), WAVEP_ALL_UNITS);
    Sta_ = box(pages[1], "Sta");
    End_ = box(pages[1], "End");
    for (int s = 1; s <= 128; ++s) {
        Sta_->addItem(QString::number(s));
        End_->addItem(QString::number(s));
    }
    Val_ = box(pages[1], "Val");
    for (const char *v : kIntervals)
        Val_->addItem(QLatin1String(v));
    Cnt_ = box(pages[1], "Cnt");
    for (const char *v : kCounts)
        Cnt_->addItem(QLatin1String(v));
    JLoa_ = box(pages[2], "JLoa");
    for (const auto &i : kLoadItems)
        JLoa_->addItem(QLatin1String(i.name), i.item);
    JStr_ = box(pages[2], "JStr");
    for (const auto &i : kStrokeItems)
        JStr_->addItem(QLatin1String(i.name), i.item);
    JudgeUse_ = MakeControl<QCheckBox>(pages[2], "JudgeUse", "TCheckBox", QStringLiteral("Judge effective"));
    // Each of the two pages has its own pair of buttons, but both pairs use tags 0 and 1. Transmit
    // and Receive look at the current tab to learn which page is meant.
    for (int k = 0; k < 2; ++k) {
        QWidget *page = pages[1 + k];
        Transmit_[k] = MakeControl<QPushButton>(page, k == 0 ? "BitBtn1" : "BitBtn3", "TBitBtn", QStringLiteral("Transmit"));
        Receive_[k] = MakeControl<QPushButton>(page, k == 0 ? "BitBtn2" : "BitBtn4", "TBitBtn", QStringLiteral("Receive"));
        Transmit_[k]->setProperty("Tag", 0);
        Receive_[k]->setProperty("Tag", 1);
        // Sending the settings changes what the unit records.
        MarkUnitChanging(Transmit_[k]);
        connect(Transmit_[k], &QPushButton::clicked, this, [this] { BitBtnClick(0); });
        connect(Receive_[k], &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    }
    {
        auto *g = new QGridLayout(pages[1]);
        const struct { const char *name, *caption; QComboBox *b; } rows[] = {
            {"Label1", "SP No.:", SNo_}, {"Label2", "Start step:", Sta_}, {"Label3", "End step:", End_},
            {"Label4", "Interval:", Val_}, {"Label5", "Count:", Cnt_}};
        int r = 0;
        for (const auto &row : rows) {
            g->addWidget(MakeControl<QLabel>(pages[1], row.name, "TLabel", QLatin1String(row.caption)), r, 0);
            g->addWidget(row.b, r++, 1);
        }
        // The loop leaves r at 5, so the buttons share row 5 and the stretch on row 6 pushes
        // everything to the top.
        g->addWidget(Transmit_[0], r, 0);
        g->addWidget(Receive_[0], r, 1);
        g->setRowStretch(r + 1, 1);
    }
    {
        auto *g = new QGridLayout(pages[2]);
        g->addWidget(MakeControl<QLabel>(pages[2], "Label6", "TLabel", QStringLiteral("SP No.:")), 0, 0);
        g->addWidget(JSNo_, 0, 1);
        g->addWidget(MakeControl<QLabel>(pages[2], "Label7", "TLabel", QStringLiteral("Load:")), 1, 0);
        g->addWidget(JLoa_, 1, 1);
        g->addWidget(MakeControl<QLabel>(pages[2], "Label8", "TLabel", QStringLiteral("Stroke:")), 2, 0);
        g->addWidget(JStr_, 2, 1);
        g->addWidget(JudgeUse_, 3, 0, 1, 2);
        g->addWidget(Transmit_[1], 4, 0);
        g->addWidget(Receive_[1], 4, 1);
        g->setRowStretch(5, 1);
    }

    // Post Judge.
    PJ_Use_ = MakeControl<QCheckBox>(pages[3], "PJ_Use", "TCheckBox", QStringLiteral("Post judge effective"));
    StringGrid3_ = MakeGrid(pages[3], "StringGrid3", {QStringLiteral("Name"), QStringLiteral("Color"), QStringLiteral("Use")},
                            {144, 72, 72});
    StringGrid3_->setRowCount(PJI_COUNT);
    for (int r = 0; r < PJI_COUNT; ++r)
        SetCell(StringGrid3_, r, 0, QLatin1String(kPostJudgeNames[r]));
    {
        auto *l = new QVBoxLayout(pages[3]);
        l->addWidget(PJ_Use_);
        l->addWidget(StringGrid3_, 1);
    }

    // Zone.
    StringGrid2_ = MakeGrid(pages[4], "StringGrid2", {QString(), QStringLiteral("Color"), QStringLiteral("Display"),
                            QStringLiteral("Line")}, {64, 64, 64, 64});
    StringGrid2_->setRowCount(2);
    StringGrid2_->setItemDelegateForColumn(3, new TLineWidthDelegate(StringGrid2_));
    SetCell(StringGrid2_, 0, 0, QStringLiteral("Lower"));
    SetCell(StringGrid2_, 1, 0, QStringLiteral("Upper"));
    auto *data = MakeControl<QGroupBox>(pages[4], "GroupBox1", "TGroupBox", QStringLiteral("Data"));
    RadioButton_Zone_Receive_ = MakeControl<QRadioButton>(data, "RadioButton_Zone_Receive", "TRadioButton", QStringLiteral("Receive"));
    RadioButton_Zone_File_ = MakeControl<QRadioButton>(data, "RadioButton_Zone_File", "TRadioButton", QStringLiteral("File"));
    RadioButton_Zone_Receive_->setChecked(true);
    Open_ = MakeControl<QPushButton>(data, "BitBtn5", "TBitBtn", QStringLiteral("Open"));
    Nam_ = MakeControl<QLineEdit>(data, "Nam", "TEdit");
    Nam_->setReadOnly(true);
    ZNo_ = MakeControl<QComboBox>(data, "ZNo", "TComboBox");
    for (int z = 1; z <= 31; ++z)
        ZNo_->addItem(QString::asprintf("%02d", z));
    ZNo_->hide();       // shown only: the zone table number is never stored from here
    {
        auto *g = new QGridLayout(data);
        g->addWidget(RadioButton_Zone_Receive_, 0, 0);
        g->addWidget(RadioButton_Zone_File_, 1, 0);
        g->addWidget(Open_, 1, 1);
        g->addWidget(Nam_, 2, 0, 1, 2);
        auto *l = new QVBoxLayout(pages[4]);
        l->addWidget(StringGrid2_, 1);
        l->addWidget(data);
    }
    // Connected after the initial tick above, so building the page does not run the handler. One
    // connection is enough: the two radio buttons exclude each other, so ticking File also toggles
    // Receive.
    connect(RadioButton_Zone_Receive_, &QRadioButton::toggled, this, [this] { ZoneSourceChange(); });
    connect(Open_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), ProgramFolder::File(QStringLiteral("ZoneTable")),
                                                          QStringLiteral("Zone file(*.dzd)"));
        // A cancelled file dialog returns an empty path, and the earlier file then stays. The path
        // goes into cells_ as well because OK stores from there, not from the edit field.
        if (!path.isEmpty()) {
            Nam_->setText(path);
            cells_.ZoneFile = path;
        }
    });

    // This listens to clicked and not toggled: PaintGrids calls setChecked on the same box, which
    // emits toggled, and the handler would then run again from inside the repaint.
    connect(JudgeUse_, &QCheckBox::clicked, this, [this](bool on) {
        TickJudgeUse(cells_, on);
        PaintGrids();
    });
    connect(PJ_Use_, &QCheckBox::clicked, this, [this](bool on) {
        TickPostJudgeUse(cells_, on);
        PaintGrids();
    });
    QTableWidget *grids[] = {StringGrid1_, StringGrid2_, StringGrid3_};
    // The position in this array is the grid number that GridClick and SetLineWidth expect: 0
    // slots, 1 zone lines, 2 post-judge rows.
    for (int k = 0; k < 3; ++k)
        connect(grids[k], &QTableWidget::cellClicked, this, [this, k](int row, int col) { GridClick(k, row, col); });

    OK_ = MakeControl<QPushButton>(this, "BitBtn6", "TBitBtn", QStringLiteral("OK"));
    Cancel_ = MakeControl<QPushButton>(this, "BitBtn7", "TBitBtn", QStringLiteral("Cancel"));
    OK_->setProperty("Tag", 3);
    Cancel_->setProperty("Tag", 4);
    connect(OK_, &QPushButton::clicked, this, [this] { BitBtnClick(3); });
    connect(Cancel_, &QPushButton::clicked, this, [this] { BitBtnClick(4); });
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OK_);
    bottom->addWidget(Cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl_, 1);
    layout->addLayout(bottom);

    // The viewer shows stored waves: no unit to set.
    if (mode_ == 1) {
        // The tabs are hidden and not removed, so the later pages keep their indexes and the
        // WAVEP_PAGE_ constants stay valid.
        PageControl_->setTabVisible(WAVEP_PAGE_DETAIL, false);
        PageControl_->setTabVisible(WAVEP_PAGE_JUDGE, false);
    }
}

// The order matters: the ini positions come first, then a unit from 1 to 32 overrides the
// remembered one (unit 7 selects position 6). The record is loaded last and paints the grids.
void TCWaveP::FormShow()
{
    CentreOverMainWindow(this);
    ReadWriteSettings(0);
    if (unit_ >= 1 && unit_ <= 32)
        SNo_->setCurrentIndex(unit_ - 1);
    if (setting_)
        SyncDisplaySettings(*setting_, 0);
}

void TCWaveP::FormClose()
{
    ReadWriteSettings(1);
}

// Direction 0 reads the box positions, anything else writes them. Positions are clamped to the
// list, so a saved 40 for JSpindleNo selects 31, the last entry, and the -1 of an empty box comes
// back as the first entry.
void TCWaveP::ReadWriteSettings(int direction)
{
    QComboBox *boxes[] = {Sta_, End_, Val_, Cnt_, JSNo_};
    const char *keys[] = {"StartStep", "EndStep", "Interval", "Count", "JSpindleNo"};
    if (direction == 0) {
        const TIniFile ini(FormsIni::Path());
        SNo_->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QStringLiteral("SpindleNo"), 0), 0, SNo_->count() - 1));
        for (int i = 0; i < 5; ++i)
            boxes[i]->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QLatin1String(keys[i]), 0), 0, boxes[i]->count() - 1));
        return;
    }
    TIniFile ini(FormsIni::Path());
    // When the dialog was opened for a particular unit, FormShow has replaced the remembered
    // choice; writing it here would lose what the user last picked in a dialog without a unit.
    if (unit_ == 0)
        ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
    for (int i = 0; i < 5; ++i)
        ini.WriteInteger(kSection, QLatin1String(keys[i]), boxes[i]->currentIndex());
}

// Direction 0 fills cells_ from the record and repaints; anything else stores cells_ into the
// record. OK calls CellsToSetting itself because it needs the result, which is not returned here.
void TCWaveP::SyncDisplaySettings(STWAVESETTING &s, int direction)
{
    if (direction == 0) {
        SettingToCells(s, cells_);
        ZNo_->setCurrentIndex(cells_.ZoneTableIndex);
        PaintGrids();
        return;
    }
    CellsToSetting(cells_, s);
}

// Redraws every control from cells_, so an edit has to reach cells_ before this runs or it is
// overwritten on screen.
void TCWaveP::PaintGrids()
{
    // A row's strings are the colour as a decimal number, the shown flag and the line width. A
    // negative widthCol marks a grid without a line column, and the third string is then not read.
    auto paintRow = [](QTableWidget *g, int row, const QString *cells, int colourCol, int shownCol, int widthCol) {
        bool ok = false;
        const QColor fill = ToQColor(cells[0].toInt(&ok));
        SetCell(g, row, colourCol, QString(), &fill);
        SetCell(g, row, shownCol, cells[1].toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (widthCol >= 0)
            SetLineCell(g, row, widthCol, cells[2]);
    };
    for (int r = 0; r < StringGrid1_->rowCount(); ++r)
        paintRow(StringGrid1_, r, cells_.Line[r], 1, 2, 3);
    for (int r = 0; r < 2; ++r)
        paintRow(StringGrid2_, r, cells_.Zone[r], 1, 2, 3);
    for (int r = 0; r < PJI_COUNT; ++r)
        paintRow(StringGrid3_, r, cells_.PostJudge[r], 1, 2, -1);
    QPalette p = Panel_BackColor_->palette();
    p.setColor(QPalette::Window, ToQColor(cells_.BackColour));
    Panel_BackColor_->setPalette(p);
    JudgeUse_->setChecked(cells_.JudgeUse);
    PJ_Use_->setChecked(cells_.PostJudgeUse);
    (cells_.ZoneFromFile ? RadioButton_Zone_File_ : RadioButton_Zone_Receive_)->setChecked(true);
    Nam_->setText(cells_.ZoneFile);
    // Needed even though the radio buttons are connected: setChecked on a button that is already
    // ticked emits nothing, and the path field and Open would keep their old enabled state.
    ZoneSourceChange();
}

// Copies the radio choice into cells_ and lets the path and Open be used only for the file source.
// The path itself is kept, so switching to Receive and back does not lose it.
void TCWaveP::ZoneSourceChange()
{
    cells_.ZoneFromFile = RadioButton_Zone_File_->isChecked();
    Nam_->setEnabled(cells_.ZoneFromFile);
    Open_->setEnabled(cells_.ZoneFromFile);
}

// Finds the strings behind the clicked row, changes the one for the clicked column and repaints.
// Column 0 holds the labels and is ignored, as is a row outside the grid.
void TCWaveP::GridClick(int grid, int row, int col)
{
    QString *cells = nullptr;
    if (grid == 0 && row >= 0 && row < StringGrid1_->rowCount())
        cells = cells_.Line[row];
    else if (grid == 1 && row >= 0 && row < 2)
        cells = cells_.Zone[row];
    else if (grid == 2 && row >= 0 && row < PJI_COUNT)
        cells = cells_.PostJudge[row];
    if (!cells || col < 1)
        return;
    if (col == 1) {
        int32_t colour = cells[0].toInt();
        if (ChooseColour(colour))
            cells[0] = QString::number(colour);
    } else if (col == 2) {
        // A zone line is switched through ToggleZoneShown, which receives all of cells_, whereas
        // the other grids just flip the row's own flag between 0 and 1.
        if (grid == 1)
            ToggleZoneShown(cells_, row);
        else
            cells[1] = cells[1].toInt() != 0 ? QStringLiteral("0") : QStringLiteral("1");
    } else if (col == 3 && grid != 2) {
        // exec waits until the menu closes, so the local menu lives long enough and SetLineWidth
        // has already run when it returns. Dismissing the menu leaves the width unchanged.
        QMenu menu(this);
        for (int w = 1; w <= 5; ++w)
            menu.addAction(QString::number(w), this, [this, grid, row, w] { SetLineWidth(grid, row, w); });
        menu.exec(QCursor::pos());
    }
    PaintGrids();
}

// The argument is both the starting colour and the result, and callers store it only when true is
// returned. A replacement set through WaveColourDialogSeam takes over completely; otherwise Cancel
// shows up as an invalid QColor and gives false.
bool TCWaveP::ChooseColour(int32_t &colour)
{
    if (WaveColourDialogSeam())
        return WaveColourDialogSeam()(this, colour);
    const QColor c = QColorDialog::getColor(ToQColor(colour), this);
    if (!c.isValid())
        return false;
    colour = WaveColour(c.red(), c.green(), c.blue());
    return true;
}

void TCWaveP::BackColourClick()
{
    int32_t colour = cells_.BackColour;
    if (ChooseColour(colour)) {
        cells_.BackColour = colour;
        PaintGrids();
    }
}

// Acts on the release of any mouse button over the colour patch and returns true, so the event
// goes no further; everything else passes to the base class.
bool TCWaveP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel_BackColor_ && event->type() == QEvent::MouseButtonRelease) {
        BackColourClick();
        return true;
    }
    return TVmkDialog::eventFilter(watched, event);
}

// Slot rows are checked against WAVE_SLOT_COUNT and not the rows displayed, so a slot that the
// grid leaves out can be set too. Grid 2 has no width, and a call for it changes nothing.
void TCWaveP::SetLineWidth(int grid, int row, int width)
{
    if (grid == 0 && row >= 0 && row < WAVE_SLOT_COUNT)
        cells_.Line[row][WAVEP_WIDTH] = QString::number(width);
    else if (grid == 1 && row >= 0 && row < 2)
        cells_.Zone[row][WAVEP_WIDTH] = QString::number(width);
    PaintGrids();
}

// Gives back the started transfer for tags 0 and 1, or null when none started; the closing tags
// always give null.
TTransferJob *TCWaveP::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: return Transmit();
    case 1: return Receive();
    case 3:
        // When the path does not fit, the warning appears and the dialog stays open so the user
        // can choose another file. Without a record there is nothing to store and OK simply closes
        // with result 1.
        if (setting_ && !CellsToSetting(cells_, *setting_)) {
            ToolWarning(this, ToolText(kSection, QStringLiteral("ZonePathTooLong"),
                                       QStringLiteral("The zone file path is longer than 255 bytes.")));
            return nullptr;
        }
        done(1);
        return nullptr;
    case 4: done(2); return nullptr;
    default: return nullptr;
    }
}

// Sends the current page's boxes, provided that the dialog is in mode 0, the page is Detail or
// Judge and all operations are permitted; otherwise no job starts.
TTransferJob *TCWaveP::Transmit()
{
    const int page = PageControl_->currentIndex();
    if (mode_ != 0 || (page != WAVEP_PAGE_DETAIL && page != WAVEP_PAGE_JUDGE) || !IsAllOperationsMode())
        return nullptr;
    TTransferJob *job = nullptr;
    int unit = 0;
    if (page == WAVEP_PAGE_DETAIL) {
        unit = UnitOfBox(SNo_);
        // The boxes are read before the job starts and their values copied into it, so the job
        // touches no control and later edits do not alter what is sent. An empty box counts as 0.
        std::array<uint16_t, 4> words = {uint16_t(NumberShown(Sta_)), uint16_t(NumberShown(End_)),
                                         uint16_t(NumberShown(Val_)), uint16_t(NumberShown(Cnt_))};
        job = StartTransferJob(this, nullptr, [unit, words](TTransferContext &cx) mutable {
            return cx.Comms().TransferWaveDetail(unit, words.data(), 1) ? kTransferDone : kTransferFailed;
        });
    } else {
        unit = UnitOfBox(JSNo_);
        const int32_t load = JLoa_->currentIndex() < 0 ? 0 : JLoa_->currentData().toInt();
        const int32_t stroke = JStr_->currentIndex() < 0 ? 0 : JStr_->currentData().toInt();
        job = StartTransferJob(this, nullptr, [unit, load, stroke](TTransferContext &cx) {
            // TransferJudgeChannels serves both directions and takes its items by reference, so
            // the captured constants need changeable copies. The final 1 means send; Receive
            // passes 0.
            int32_t a = load, b = stroke;
            return cx.Comms().TransferJudgeChannels(unit, a, b, 1) ? kTransferDone : kTransferFailed;
        });
    }
    if (!job)
        return nullptr;
    // Built now and not in the handler, because the user may have changed tabs by the time the job
    // ends. Without a parent window, the Detail page gives "Wave - Detail".
    const QString caption = (parentWidget() ? parentWidget()->windowTitle() : QStringLiteral("Wave")) + QStringLiteral(" - ")
                            + PageControl_->tabText(page);
    connect(job, &TWorkerJob::Finished, this, [caption, unit](int code) {
        // A cancelled transfer brings up no message, neither success nor failure, but still
        // reaches the history entry below.
        if (Msge && code != TWorkerJob::CancelledCode) {
            if (code == kTransferDone)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        // Every attempt goes into the history, whatever came of it.
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}

// Starts a read for the current page and returns at once; the boxes change only when the job
// finishes. Outside mode 0 or on another page nothing starts.
TTransferJob *TCWaveP::Receive()
{
    const int page = PageControl_->currentIndex();
    if (mode_ != 0)
        return nullptr;
    QPointer<TCWaveP> self(this);
    if (page == WAVEP_PAGE_DETAIL) {
        const int unit = UnitOfBox(SNo_);
        if (unit < 1 || unit > 32)
            return nullptr;     // "ALL" cannot be read
        // The job and the Finished handler share this buffer, which must outlive this function; it
        // is freed when the last of the two lets go.
        auto words = std::make_shared<std::array<uint16_t, 4>>();
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, words](TTransferContext &cx) {
            return cx.Comms().TransferWaveDetail(unit, words->data(), 0) ? kTransferDone : kTransferFailed;
        });
        // Only the read asked for last fills the boxes: an earlier one for another unit may end after it.
        const int read = ++receives_[0];
        if (job)
            connect(job, &TWorkerJob::Finished, this, [self, words, read](int code) {
                // Read unit 3 and then unit 5, and the reads are numbered 1 and 2. If the first
                // ends late, its 1 no longer matches the counter's 2 and its values are dropped. A
                // cancelled read leaves the boxes as they were.
                if (!self || code == TWorkerJob::CancelledCode || read != self->receives_[0])
                    return;
                QComboBox *boxes[] = {self->Sta_, self->End_, self->Val_, self->Cnt_};
                // A failed read empties all four boxes, so that old values cannot pass for those
                // of the unit just asked.
                for (int i = 0; i < 4; ++i) {
                    if (code == kTransferDone)
                        SelectText(boxes[i], (*words)[size_t(i)]);
                    else
                        boxes[i]->setCurrentIndex(-1);
                }
            });
        return job;
    }
    if (page == WAVEP_PAGE_JUDGE) {
        const int unit = UnitOfBox(JSNo_);
        auto items = std::make_shared<std::array<int32_t, 2>>();
        TTransferJob *job = StartTransferJob(this, nullptr, [unit, items](TTransferContext &cx) {
            return cx.Comms().TransferJudgeChannels(unit, (*items)[0], (*items)[1], 0) ? kTransferDone : kTransferFailed;
        });
        // The Judge page counts its reads separately, so a read started on the Detail page does
        // not make this one stale.
        const int read = ++receives_[1];
        if (job)
            connect(job, &TWorkerJob::Finished, this, [self, items, read](int code) {
                if (!self || code == TWorkerJob::CancelledCode || read != self->receives_[1])
                    return;
                const bool ok = code == kTransferDone;
                // Looks the items up by number, so 2 and 9 select F_LOAD and R1_STRK. A number
                // missing from the list gives -1 and empties the box, just as a failed read does.
                self->JLoa_->setCurrentIndex(ok ? self->JLoa_->findData((*items)[0]) : -1);
                self->JStr_->setCurrentIndex(ok ? self->JStr_->findData((*items)[1]) : -1);
            });
        return job;
    }
    return nullptr;
}
