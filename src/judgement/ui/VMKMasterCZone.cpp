/*
 * Shows and edits one zone record: reference waves, a lower and an upper limit line, and the
 * operation values they are generated from. The record belongs to edit_, and the chart series are
 * a copy of it, refilled by DrawWaves and DrawZoneLines. Mouse events on the chart go through
 * edit_, which changes the record; the window then redraws or regenerates from it. Transfers to
 * and from a unit run as jobs on their own copies and report back through Finished. The same
 * window also serves as a backup view, where the zone comes from tables handed in at creation.
 */
#include "VMKMasterCZone.h"

#include "Chart.h"
#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Keypad.h"
#include "Msge.h"
#include "SettingFileDialog.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCZoneF.h"
#include "VMKMasterCZoneO.h"
#include "VMKMasterCZoneOm.h"
#include "VMKMasterCZoneP.h"
#include "VMKMasterCZoneR.h"
#include "WinComms.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The window deletes itself on close, so this has to be a QPointer: it turns null instead of
// dangling.
QPointer<TCZone> CZone;

namespace {

const QString kSection = QStringLiteral("CZone");
// Width kept free to the right of the chart for the column of controls. LayOut takes it and one
// gap off: a window 820 wide gives a chart of 820 - 91 - 7 = 722.
constexpr int kRightColumn = 91;
// Height kept free below the chart. The button row starts 7 pixels under the chart and is 28 high,
// so 3 pixels remain at the bottom edge.
constexpr int kBottomRow = 38;
constexpr int kGap = 7;
constexpr int kGridRowHeight = 18;
constexpr int kPickRadius = 6;          // pixels around a point that pick it

QColor Colour(int32_t c)
{
    return QColor::fromRgb(ZoneData::Rgb(c));
}

// The swatch row of the grid: row 0 its texts, row 1 the twelve colours with the waves' labels.
class TSwatchDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps no colours of its own and reads the window's record at paint time.
    // Repainting the grid's viewport is therefore enough after a colour or the wave list has
    // changed.
    TSwatchDelegate(TCZone *zone, QObject *parent) : QStyledItemDelegate(parent), zone_(zone) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, option.palette.window());
        if (index.row() == 0) {
            // The grid is disabled, so the current palette group would give greyed text; the
            // Active group is named to keep the headings readable.
            p->setPen(option.palette.color(QPalette::Active, QPalette::WindowText));
            p->drawText(r, Qt::AlignCenter, index.data().toString());
        } else {
            const STZONEDATA &d = zone_->Record();
            const int k = index.column();
            // Columns 0 to 9 are the waves, 10 the upper line and 11 the lower line. The chart
            // series count the other way round, lower before upper.
            const int32_t c = k < REFERENCE_WAVE_MAX ? d.WaveColor[k] : (k == 10 ? d.UpperColor : d.LowerColor);
            const QColor fill = Colour(c);
            p->fillRect(r.adjusted(2, 1, -2, -1), fill);
            const QString label = k < REFERENCE_WAVE_MAX ? zone_->Edit().WaveLabel(k) : QString();
            if (!label.isEmpty()) {
                // The label has to stay legible on a colour the user picks freely: a fill of
                // lightness 200 gets black text, one of 128 or less gets white.
                p->setPen(fill.lightness() > 128 ? Qt::black : Qt::white);
                p->drawText(r, Qt::AlignCenter, label);
            }
        }
        p->restore();
    }

private:
    TCZone *zone_;
};

} // namespace

// ---- the dialogs' seams ----

TZoneFileDialog &ZoneFileDialogSeam()
{
    // A function-local static returned by reference, so assigning to the result replaces the
    // dialog for the whole program. The callers test the seam before calling it, and an emptied
    // one counts as a cancelled dialog. The other seams below are built the same way.
    static TZoneFileDialog seam = [](QWidget *owner, bool save, const QString &folder) {
        const QString ext = QString::fromLatin1(ZoneData::kExtension);
        const QString filter = QStringLiteral("Zone file(*.%1)").arg(ext);
        if (save)
            return ChooseKindFile(owner, true, folder, filter, ext);
        return QFileDialog::getOpenFileName(owner, QString(), folder, filter);
    };
    return seam;
}

TZoneKeypad &ZoneKeypadSeam()
{
    static TZoneKeypad seam = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    return seam;
}

TZoneWavePicker &ZoneWavePickerSeam()
{
    static TZoneWavePicker seam = [](QWidget *owner, STREFERENCEWAVELIST &list) {
        // exec() runs its own event loop, and the dialog may be destroyed during it, for instance
        // together with its owner. The QPointer is null then, and deleting null does nothing.
        QPointer<TCZoneF> dialog = TCZoneF::CreateWithList(owner, list);
        const bool ok = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        return ok;
    };
    return seam;
}

TZoneReceiveDialog &ZoneReceiveDialogSeam()
{
    static TZoneReceiveDialog seam = [](QWidget *owner, int unit, int *number) {
        QPointer<TCZoneR> dialog = TCZoneR::CreateForUnit(owner, unit, number);
        const bool ok = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        return ok;
    };
    return seam;
}

TZoneManualDialog &ZoneManualDialogSeam()
{
    static TZoneManualDialog seam = [](QWidget *owner, float scale[4]) {
        CZoneOm = new TCZoneOm(scale, owner);
        // A second pointer, so that the deletion below concerns this very dialog whatever the
        // global holds by then.
        QPointer<TCZoneOm> dialog = CZoneOm;
        const bool ok = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        return ok;
    };
    return seam;
}

TZoneColourSetting &ZoneColourSettingSeam()
{
    static TZoneColourSetting seam = [](QWidget *owner, int32_t colours[12]) {
        CZoneP = new TCZoneP(colours, owner);
        QPointer<TCZoneP> dialog = CZoneP;
        const bool ok = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
        return ok;
    };
    return seam;
}

TZoneColourPicker &ZoneColourPickerSeam()
{
    static TZoneColourPicker seam = [](QWidget *owner, const QColor &initial) {
        return QColorDialog::getColor(initial, owner);
    };
    return seam;
}

// ---- the window ----

TCZone::TCZone(QWidget *owner) : TCZone(owner, nullptr) {}

TCZone *TCZone::CreateBackupView(const STZONETABLEPC tables[ZONE_TABLE_COUNT], QWidget *owner)
{
    // Assigned here even when another zone window holds the global, because the constructor fills
    // it only while it is null.
    CZone = new TCZone(owner, tables);
    return CZone;
}

TCZone::TCZone(QWidget *owner, const STZONETABLEPC *backup) : TVmkForm(owner, QStringLiteral("CZone"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (!CZone)
        CZone = this;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    if (backup) {
        Tag_ = kBackupTag;
        // The tables are copied, so the caller's array need not outlive this call. It must hold
        // ZONE_TABLE_COUNT entries, as that many are read without a check.
        backup_.assign(backup, backup + ZONE_TABLE_COUNT);
    }
    setProperty("Tag", Tag_);
    setWindowTitle(QStringLiteral("Zone"));
    SetResizable(true);
    SetDesignSize(820, 560);
    resize(820, 560);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", 2, 12);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    // A style may set a minimum above 18 pixels; lowering it first lets the two rows have the
    // height LayOut reckons with.
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    StringGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not take ownership of its delegate, hence the grid as parent.
    StringGrid_->setItemDelegate(new TSwatchDelegate(this, StringGrid_));
    static const char *const heads[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "Upper", "Lower"};
    for (int c = 0; c < 12; ++c) {
        StringGrid_->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(heads[c])));
        StringGrid_->setItem(1, c, new QTableWidgetItem());
    }
    StringGrid_->setEnabled(false);

    Chart_ = new TChart(this);
    Chart_->setObjectName(QStringLiteral("Chart"));
    Chart_->BottomAxis().SetTitle(QStringLiteral("Stroke (mm)"));
    Chart_->LeftAxis().SetTitle(
        QStringLiteral("Load (%1)").arg(SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN")));
    Chart_->BottomAxis().SetValueFormat(QStringLiteral("0.00"));
    Chart_->LeftAxis().SetValueFormat(QStringLiteral("0.00"));
    for (auto *&w : waves_) {
        w = Chart_->AddFastLine();
        w->SetColour(Qt::white);
        w->setVisible(false);
    }
    // Index 0 is the lower line and index 1 the upper one. DrawZoneLines, StoreZoneLines,
    // Highlight and the mouse code all depend on this order.
    for (auto *&z : zone_) {
        z = Chart_->AddPointLine();
        z->SetColour(Qt::white);
        z->SetMarkSize(4);
        z->SetMarkPenColour(Qt::black);
        z->setVisible(false);
    }
    // Marker 0 stands at the stroke start and marker 1 at the stroke end; DrawZoneLines places
    // them.
    for (int i = 0; i < 2; ++i) {
        markers_[i] = Chart_->AddShape(TChartShapeEx::VerticalLine);
        markers_[i]->SetPenColour(Qt::white);
        markers_[i]->ItemNumber = i;
    }
    Hint_ = MakeControl<QLabel>(Chart_, "Hint", "TLabel");
    Hint_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Hint_->hide();
    // Without tracking, Qt sends moves only while a button is held, and neither the hint nor the
    // cursor would follow a hovering mouse.
    Chart_->setMouseTracking(true);
    Chart_->installEventFilter(this);
    connect(Chart_, &TChart::ChartMouseDown, this, &TCZone::ChartMouseDown);
    connect(Chart_, &TChart::ChartMouseMove, this, &TCZone::ChartMouseMove);
    connect(Chart_, &TChart::ChartMouseUp, this, &TCZone::ChartMouseUp);
    connect(Chart_, &TChart::Zoomed, this, &TCZone::ChartZoom);
    connect(Chart_, &TChart::UndoneZoom, this, &TCZone::ChartUndoZoom);

    auto label = [this](const char *name, const QString &text) {
        return MakeControl<QLabel>(this, name, "TLabel", text);
    };
    label("Label1", QStringLiteral("SP No.:"));
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%02d", u), u);
    label("Label2", QStringLiteral("Zone No.:"));
    Zo_ = MakeControl<QComboBox>(this, "Zo", "TComboBox");
    for (int n = 1; n <= ZONE_TABLE_COUNT; ++n)
        Zo_->addItem(QString::asprintf("%02d", n), n);
    // activated comes from the user's choice and not from setCurrentIndex. FormShow must therefore
    // show the backup table itself, and the selection made after a receive triggers nothing.
    connect(Zo_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });

    static const char *const captions[12] = {"Operation", "Zone clear", "Wave clear", "Open",
                                             "Save", "Transmit", "Rec/Del", "Wave data",
                                             "DispSetting", "ALL clear", "Print", "Close"};
    // The tag is the index into captions and buttons_ and the case in BitBtnClick, while the
    // object name counts from 1: "Save" is tag 4 and BitBtn5. LayOut puts tags 0 to 2 in the right
    // column and 3 to 11 below the chart, so reordering the captions affects all of these.
    for (int tag = 0; tag < 12; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    WaveLine_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Wave line"));
    WaveLine_->setCheckable(true);
    connect(WaveLine_, &QPushButton::toggled, this, [this] { SpeedButtonClick(); });
    // "Zone line": kept for the language file's sake, never shown and doing nothing.
    auto *zoneLine = MakeControl<QPushButton>(this, "SpeedButton2", "TSpeedButton", QStringLiteral("Zone line"));
    zoneLine->setCheckable(true);
    zoneLine->hide();
    // Writes the zone into a unit's table.
    MarkUnitChanging(buttons_[5]);

    ZoneData::CreateFolder();
    LayOut();
    FormCreated();
    if (BackupView())
        setWindowTitle(windowTitle() + QStringLiteral(" (Backup view)"));
}

TCZone::~TCZone()
{
    // Another zone window may have taken over the global, as CreateBackupView does; clearing it
    // then would lose that window.
    if (CZone == this)
        CZone = nullptr;
}

void TCZone::LayOut()
{
    const int w = width(), h = height();
    const int gridHeight = 2 * kGridRowHeight + 2 * StringGrid_->frameWidth();
    // The floors here and below keep the controls usable in a very small window, at the price of
    // running past its edge. At 820 by 560 with a 1 pixel grid frame, the chart is 722 by 476, the
    // right column 80 wide and the bottom buttons 76 wide at a step of 722 / 9 = 80.
    const int chartW = std::max(100, w - kRightColumn - kGap);
    StringGrid_->setGeometry(kGap, 4, chartW, gridHeight);
    const int chartTop = 4 + gridHeight + 4;
    const int chartH = std::max(100, h - kBottomRow - chartTop);
    Chart_->setGeometry(kGap, chartTop, chartW, chartH);
    const int x = kGap + chartW + kGap;
    const int bw = std::max(60, w - x - 4);
    int y = chartTop;
    auto place = [&](QWidget *c, int height) {
        c->setGeometry(x, y, bw, height);
        y += height + 4;
    };
    place(findChild<QLabel *>(QStringLiteral("Label1")), 16);
    place(Sp_, 24);
    place(findChild<QLabel *>(QStringLiteral("Label2")), 16);
    place(Zo_, 24);
    y += 8;
    for (int tag = 0; tag < 3; ++tag)
        place(buttons_[tag], 28);
    place(WaveLine_, 28);
    const int by = chartTop + chartH + kGap;
    const int step = std::max(70, chartW / 9);
    for (int tag = 3; tag < 12; ++tag)
        buttons_[tag]->setGeometry(kGap + (tag - 3) * step, by, step - 4, 28);
}

void TCZone::resizeEvent(QResizeEvent *event)
{
    TVmkForm::resizeEvent(event);
    // LayOut needs the controls and both labels to exist. Qt holds back the resize event of a
    // hidden window until it is shown, so the size set early in the constructor does not bring it
    // here too soon.
    LayOut();
}

void TCZone::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int sp = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 0);
    // The ini file can hold an index outside the list; such a value falls back to the first entry.
    // The zone number is treated alike.
    Sp_->setCurrentIndex(sp >= 0 && sp < Sp_->count() ? sp : 0);
    const int zo = ini.ReadInteger(kSection, QStringLiteral("ProgramIndex"), 0);
    Zo_->setCurrentIndex(zo >= 0 && zo < Zo_->count() ? zo : 0);
    // Only the operation and the colours carry over from the last opening.
    ZoneData::ReadSetting(ZoneData::SettingPath(), Record());
    RepaintGrid();
    buttons_[3]->setFocus();
    // With false only the axes follow the stored operation; no zone is generated on opening.
    ApplyOperation(false);
    if (BackupView())
        ShowBackupTable();
}

bool TCZone::FormCloseQuery()
{
    // In a backup view the record holds a table from the backup, so neither it nor the zone number
    // looked at may replace what the ordinary window finds at its next opening. The spindle choice
    // is kept from both.
    if (!BackupView())
        ZoneData::WriteFile(ZoneData::SettingPath(), Record());
    TIniFile ini(FormsIni::Path());
    if (Sp_->currentIndex() >= 0)
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    if (!BackupView())
        ini.WriteInteger(kSection, QStringLiteral("ProgramIndex"), Zo_->currentIndex());
    // The operation dialog may belong to another zone window, so it is closed only if this one is
    // its parent.
    if (CZoneO && CZoneO->parent() == this)
        CZoneO->close();
    return true;
}

int TCZone::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

int TCZone::ZoneNumber() const
{
    return Zo_->currentIndex() + 1;
}

void TCZone::RepaintGrid()
{
    StringGrid_->viewport()->update();
}

// ---- drawing ----

void TCZone::DrawWaves()
{
    // Start values that the first sample replaces: loads 2.5 and 7.0 leave 2.5 and 7.0. Without
    // samples low stays above high. DrawZoneLines passes both to MarkerSpan, so where waves and
    // zone both change, this method has to run first.
    waveLow_ = 99999.0f;
    waveHigh_ = -99999.0f;
    const STZONEDATA &d = Record();
    const int count = WaveCount();
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        TFastLineSeriesEx *s = waves_[k];
        // Series past the last wave are emptied, otherwise curves of a longer earlier list would
        // stay on the chart.
        if (k >= count) {
            s->Clear();
            s->setVisible(false);
            continue;
        }
        // Refilled in place when the count is the same: a redraw allocates nothing.
        const VMKWAVE &w = d.RefWaves.Wave[k].Wave;
        // The lambda below reads Stroke and Load at every index under n, so it takes the clamped
        // count and not the one stored in the record.
        const int n = ClampedSampleCount(w);
        s->SetColour(Colour(d.WaveColor[k]));
        float low = waveLow_, high = waveHigh_;
        s->SetPointsBy(n, [&w, &low, &high](int i) {
            low = std::min(low, w.Load[i]);
            high = std::max(high, w.Load[i]);
            return QPointF(w.Stroke[i], w.Load[i]);
        });
        waveLow_ = low;
        waveHigh_ = high;
        // The load range above includes waves that are hidden, so the toggle does not change where
        // the markers end.
        s->setVisible(WaveLine_->isChecked() && n > 0);
    }
    RepaintGrid();
    ScheduleRefresh();
}

void TCZone::SpeedButtonClick()
{
    for (TFastLineSeriesEx *s : waves_)
        s->setVisible(WaveLine_->isChecked() && s->Count() > 0);
    Chart_->Refresh();
}

void TCZone::DrawZoneLines()
{
    const STZONEDATA &d = Record();
    const STZONELINE *lines[2] = {&d.LowerLine, &d.UpperLine};
    const int32_t colours[2] = {d.LowerColor, d.UpperColor};
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        TPointLineSeries *s = zone_[i];
        // As with the waves, a clamped count bounds the reads from the record. Zero points hides
        // the line and counts towards "no zone".
        const int n = ClampedPointCount(*lines[i]);
        s->SetColour(Colour(colours[i]));
        s->setVisible(n != 0);
        s->SetPointsBy(n, [l = lines[i]](int k) { return QPointF(l->Point[k].Stroke, l->Point[k].Load); });
        any = any || n != 0;
    }
    // A missing line spans the markers to the load axis' end: with the waves just drawn.
    if (ClampedPointCount(d.LowerLine) == 0 || ClampedPointCount(d.UpperLine) == 0)
        Chart_->ApplyAutomaticLimits();
    const TZoneMarkerSpan span =
        edit_.MarkerSpan(Chart_->LeftAxis().Minimum(), Chart_->LeftAxis().Maximum(), waveLow_, waveHigh_);
    const float strokes[2] = {d.ZoneOp.StrokeStart, d.ZoneOp.StrokeEnd};
    for (int i = 0; i < 2; ++i) {
        // Both ends share one stroke, which makes the shape vertical. The markers stay off while
        // both lines are empty, whatever the span says.
        markers_[i]->SetBounds(strokes[i], span.High, strokes[i], span.Low);
        markers_[i]->SetActive(span.Shown && any);
    }
    ScheduleRefresh();
}

void TCZone::ScheduleRefresh()
{
    // Waves and zone are mostly drawn together: one refresh (limits, then a paint) for both.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // The flag is cleared before the refresh, so a request made during it queues another one. With
    // this window as context, the timer does nothing once the window is gone.
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        Chart_->Refresh();
    });
}

void TCZone::StoreZoneLines()
{
    // The reverse of DrawZoneLines: the points are read from the series and handed to edit_, lower
    // line first.
    QVector<QPointF> lines[2];
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < zone_[i]->Count(); ++k)
            lines[i].append(QPointF(zone_[i]->XValue(k), zone_[i]->YValue(k)));
    edit_.StoreZoneLines(lines[0], lines[1]);
}

void TCZone::ApplyOperation(bool regenerate)
{
    const STZONEOPERATION &op = Record().ZoneOp;
    if (op.ScaleMode == 1) {
        // Never a minimum above the maximum on the way.
        auto set = [](TChartAxis &axis, double lo, double hi) {
            // The order depends on where the axis stands. From 20..30 to 0..10 the minimum must go
            // first, since a maximum of 10 would fall below 20; from 0..10 to 20..30 the maximum
            // must. MinimumFirst decides from the new maximum and the current minimum.
            if (TZoneEdit::MinimumFirst(hi, axis.Minimum())) {
                axis.SetMinimum(lo);
                axis.SetMaximum(hi);
            } else {
                axis.SetMaximum(hi);
                axis.SetMinimum(lo);
            }
            if (axis.Minimum() != lo || axis.Maximum() != hi)
                axis.SetMinMax(lo, hi);     // an inverted Manual scale: as a range
        };
        set(Chart_->LeftAxis(), op.LoadMin, op.LoadMax);
        set(Chart_->BottomAxis(), op.StrokeMin, op.StrokeMax);
    } else {
        Chart_->LeftAxis().SetAutomatic(true);
        Chart_->BottomAxis().SetAutomatic(true);
    }
    // A refused generation empties the record's lines; the chart keeps what it shows.
    if (regenerate && ZoneData::GenerateZone(Record()))
        DrawZoneLines();
    // Needed even when no zone was drawn, because the axes may have changed above.
    Chart_->Refresh();
}

// ---- modes and the mouse ----

void TCZone::Highlight(int line)
{
    // 0 marks the lower line and 1 the upper; with -1 neither matches and both get their plain
    // marks back.
    for (int i = 0; i < 2; ++i) {
        const bool on = i == line;
        zone_[i]->SetMarkSize(on ? 6 : 4);
        zone_[i]->SetMarkPenColour(on ? QColor(Qt::white) : QColor(Qt::black));
    }
    Chart_->Refresh();
}

void TCZone::SetEditMode(int mode)
{
    HideHint();
    Chart_->unsetCursor();
    // The mode is read back from edit_ for the chart and the switch, so they follow the mode it
    // really holds and not the argument.
    edit_.SetMode(mode);
    Chart_->SetEditMode(edit_.GesturesOff());
    switch (edit_.Mode()) {
    case kZoneModeNone:
        // A mode can also end from the chart, by a cancelling press; the dialog's toggles have to
        // come up then too.
        if (CZoneO)
            CZoneO->ReleaseToggles();
        Highlight(-1);
        break;
    case kZoneModeUpperMargin:
    case kZoneModeLowerMargin:
    case kZoneModeStrokeStart:
    case kZoneModeStrokeEnd:
        Highlight(-1);
        Chart_->setCursor(Qt::CrossCursor);
        break;
    case kZoneModeDotUpper:
        Highlight(1);
        break;
    case kZoneModeDotLower:
        Highlight(0);
        break;
    default:
        Highlight(-1);
        break;
    }
}

void TCZone::ShowHint(const QString &text, double x, double y)
{
    if (text.isEmpty()) {
        HideHint();
        return;
    }
    Hint_->setText(text);
    // The label must take its new size before it is placed, as the position is worked out from it.
    // A hint of 40 by 16 for a point at pixel 200, 100 goes to 180, 76: centred, with 8 pixels
    // between it and the point.
    Hint_->adjustSize();
    const int px = int(Chart_->BottomAxis().PixelOf(x)), py = int(Chart_->LeftAxis().PixelOf(y));
    Hint_->move(px - Hint_->width() / 2, py - 8 - Hint_->height());
    Hint_->show();
    Hint_->raise();
}

void TCZone::HideHint()
{
    Hint_->hide();
}

void TCZone::ShowOperationRecord()
{
    // For changes made to the record outside the operation dialog, which would otherwise go on
    // showing the old values. Nothing happens while there is no dialog.
    if (CZoneO) {
        CZoneO->SyncOperation(&Record().ZoneOp, 0);
        CZoneO->UpdateEditState();
    }
}

void TCZone::ChartMouseDown(Qt::MouseButton button, double x, double y)
{
    const bool left = button == Qt::LeftButton;
    // -1 means no point was hit. A hit is looked for only with the left button in a dot mode, and
    // only on the line being edited, so a point of the other line lying closer cannot be picked.
    int hit = -1;
    if (left && (edit_.Mode() == kZoneModeDotUpper || edit_.Mode() == kZoneModeDotLower)) {
        TFastLineSeriesEx *line = zone_[edit_.Mode() == kZoneModeDotUpper ? 1 : 0];
        hit = Chart_->HitPoint(x, y, kPickRadius, {line}).Index;
    }
    bool cancel = false;
    const bool changed = edit_.Press(left, x, y, hit, &cancel);
    if (cancel) {
        SetEditMode(kZoneModeNone);
        return;
    }
    // The press has put a new value into the operation, so the dialog is updated and the zone
    // generated again from it.
    if (changed) {
        ShowOperationRecord();
        ApplyOperation(true);
    }
}

void TCZone::ChartMouseMove(Qt::MouseButtons buttons, double x, double y)
{
    const int mode = edit_.Mode();
    // This relies on the numbering: modes below kZoneModeUpperMargin have neither hint nor drag.
    if (mode < kZoneModeUpperMargin)
        return;
    bool moved = false;
    const QString hint = edit_.Move(x, y, buttons & Qt::LeftButton, &moved);
    if (moved) {
        // The series follows the record's point; the record takes the series back at the release.
        const int line = mode == kZoneModeDotUpper ? 1 : 0;
        const STZONELINE &l = line == 1 ? Record().UpperLine : Record().LowerLine;
        zone_[line]->SetPointsBy(ClampedPointCount(l), [&l](int k) { return QPointF(l.Point[k].Stroke, l.Point[k].Load); });
        Chart_->Refresh();
    }
    if (mode == kZoneModeDotUpper || mode == kZoneModeDotLower) {
        TFastLineSeriesEx *line = zone_[mode == kZoneModeDotUpper ? 1 : 0];
        // During a drag the pointer may leave the pick radius, so the hand cursor is kept without
        // a hit test.
        const bool over = edit_.Dragging() || Chart_->HitPoint(x, y, kPickRadius, {line}).Series;
        Chart_->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    ShowHint(hint, x, y);
}

void TCZone::ChartMouseUp(Qt::MouseButton button, double, double)
{
    const int mode = edit_.Mode();
    // In a dot mode the release of whichever button ends the drag and writes the series back.
    if (mode == kZoneModeDotUpper || mode == kZoneModeDotLower) {
        edit_.Release();
        StoreZoneLines();
        HideHint();
    } else if (mode == kZoneModeNone && button == Qt::RightButton) {
        ChartZoom();
    }
}

void TCZone::ChartZoom()
{
    TChartAxis &load = Chart_->LeftAxis(), &stroke = Chart_->BottomAxis();
    load.SetMinMax(load.Minimum(), load.Maximum());
    stroke.SetMinMax(stroke.Minimum(), stroke.Maximum());
    edit_.Zoomed(load.Minimum(), load.Maximum(), stroke.Minimum(), stroke.Maximum());
    if (CZoneO) {
        // Read after Zoomed, so the dialog gets the scale as the record holds it. The 1 passed
        // below is the ScaleMode that ApplyOperation treats as manual; ChartUndoZoom passes 0.
        const STZONEOPERATION &op = Record().ZoneOp;
        CZoneO->SetManualScale(op.LoadMin, op.LoadMax, op.StrokeMin, op.StrokeMax);
        CZoneO->ShowScale(1);
    }
}

void TCZone::ChartUndoZoom()
{
    Chart_->LeftAxis().SetAutomatic(true);
    Chart_->BottomAxis().SetAutomatic(true);
    edit_.UndoneZoom();
    if (CZoneO)
        CZoneO->ShowScale(0);
}

bool TCZone::eventFilter(QObject *watched, QEvent *event)
{
    // Once the mouse has left, no more moves arrive to hide the hint. The event is only observed
    // here and goes on to the base class.
    if (watched == Chart_ && event->type() == QEvent::Leave)
        HideHint();
    return TVmkForm::eventFilter(watched, event);
}

// ---- buttons ----

TTransferJob *TCZone::BitBtnClick(int tag)
{
    // Stays null except for a transmit or receive that really started; the caller gets that job
    // back.
    TTransferJob *job = nullptr;
    switch (tag) {
    case 0:
        // The dialog is given the address of the operation inside the record. The record must
        // therefore be changed in place, as OpenZoneFile does, and never be replaced by another
        // object.
        if (!CZoneO)
            CZoneO = new TCZoneO(this, &Record().ZoneOp);
        CZoneO->show();
        CZoneO->raise();
        break;
    case 1:
        // The zone goes as a deleted item does: only after question 5.
        if (edit_.ClearLinesLosesWork() && Msge && Msge->Question(5, false) != MessageBoxResult::Yes)
            break;
        edit_.ClearLines();
        DrawZoneLines();
        break;
    case 2:
        // Without a message object there is nobody to ask, and the waves are cleared at once.
        // Transmit decides the opposite way and refuses.
        if (Msge && Msge->Question(85, false) != MessageBoxResult::Yes)
            break;
        edit_.ClearWaves();
        DrawWaves();
        if (CZoneO)
            CZoneO->UpdateEditState();
        break;
    case 3: OpenFile(); break;
    case 4: SaveFile(); break;
    case 5: job = busy_ ? nullptr : Transmit(); break;
    case 6: job = busy_ ? nullptr : ReceiveDelete(); break;
    case 7:
        if (ZoneWavePickerSeam() && ZoneWavePickerSeam()(this, Record().RefWaves)) {
            DrawWaves();
            WaveLine_->setChecked(true);
            // setChecked emits toggled only when the state changes, so this direct call covers the
            // button that was already down.
            SpeedButtonClick();
            if (CZoneO)
                CZoneO->UpdateEditState();
        }
        break;
    case 8:
    {
        // The twelve colours in their record order: waves 01..10, upper, lower.
        int32_t colours[12];
        std::copy(Record().WaveColor, Record().WaveColor + REFERENCE_WAVE_MAX, colours);
        colours[10] = Record().UpperColor;
        colours[11] = Record().LowerColor;
        if (ZoneColourSettingSeam() && ZoneColourSettingSeam()(this, colours)) {
            std::copy(colours, colours + REFERENCE_WAVE_MAX, Record().WaveColor);
            Record().UpperColor = colours[10];
            Record().LowerColor = colours[11];
            RepaintGrid();
            // Empty series are skipped; they get their colour from DrawWaves when they are filled.
            for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
                if (waves_[k]->Count() > 0)
                    waves_[k]->SetColour(Colour(Record().WaveColor[k]));
            zone_[0]->SetColour(Colour(Record().LowerColor));
            zone_[1]->SetColour(Colour(Record().UpperColor));
            Chart_->Refresh();
        }
        break;
    }
    case 9:
        if (edit_.ClearAllLosesWork() && Msge && Msge->Question(5, false) != MessageBoxResult::Yes)
            break;
        edit_.ClearLines();
        edit_.ClearWaves();
        // The series are emptied by hand because ApplyOperation redraws the zone only if
        // generation succeeds. After a refusal the old lines and markers would otherwise still be
        // on the chart.
        for (int i = 0; i < 2; ++i) {
            zone_[i]->Clear();
            zone_[i]->setVisible(false);
            markers_[i]->SetActive(false);
        }
        DrawWaves();
        ApplyOperation(true);
        if (CZoneO)
            CZoneO->UpdateEditState();
        break;
    case 10: PrintZone(); break;
    // With WA_DeleteOnClose Qt defers the deletion, so the code after the switch still runs on a
    // living window.
    case 11: close(); break;
    default: break;
    }
    // Transmit and ReceiveDelete have connected their own handlers by now. Qt calls slots in the
    // order of connection, so the two buttons come back after the outcome has been handled.
    if (job) {
        SetBusy(true);
        QPointer<TCZone> self(this);
        connect(job, &TWorkerJob::Finished, this, [self](int) {
            if (self)
                self->SetBusy(false);
        });
    }
    return job;
}

void TCZone::SetBusy(bool busy)
{
    // The flag blocks a second transfer even when BitBtnClick is called directly and not through a
    // button. Editing stays possible meanwhile, as the jobs do not work on the record.
    busy_ = busy;
    buttons_[5]->setEnabled(!busy);
    buttons_[6]->setEnabled(!busy);
}

bool TCZone::OpenZoneFile(const QString &path)
{
    // Aside first: a file that cannot be read leaves the editor's zone as it is (the chart and
    // what Transmit and Save would use stay the same).
    auto scratch = std::make_unique<STZONEDATA>();
    if (!ZoneData::ReadFile(path, *scratch)) {
        if (Msge)
            Msge->Warning(9);
        return false;
    }
    // Copied over the existing record, which keeps the address the operation dialog holds valid.
    // The waves are drawn before the zone lines, since the markers use the waves' load range.
    std::memcpy(static_cast<void *>(&Record()), scratch.get(), sizeof(STZONEDATA));
    DrawWaves();
    WaveLine_->setChecked(true);
    SpeedButtonClick();
    DrawZoneLines();
    RepaintGrid();
    ShowOperationRecord();
    return true;
}

bool TCZone::SaveZoneFile(const QString &path)
{
    if (ZoneData::WriteFile(path, Record()))
        return true;
    if (Msge)
        Msge->Warning(9);
    return false;
}

void TCZone::OpenFile()
{
    // A cancelled dialog and an unset seam both end as an empty path, and nothing is opened.
    const QString path = ZoneFileDialogSeam() ? ZoneFileDialogSeam()(this, false, ZoneData::Folder()) : QString();
    if (!path.isEmpty())
        OpenZoneFile(path);
}

void TCZone::SaveFile()
{
    const QString path = ZoneFileDialogSeam() ? ZoneFileDialogSeam()(this, true, ZoneData::Folder()) : QString();
    if (!path.isEmpty())
        SaveZoneFile(path);
}

TTransferJob *TCZone::Transmit()
{
    if (!IsAllOperationsMode())
        return nullptr;
    // Without a message object the question cannot be put, and nothing is sent.
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return nullptr;
    const int unit = SelectedUnit(), n = ZoneNumber();
    // A snapshot for the job: edits made while it runs do not reach the unit. It is shared so that
    // it lives as long as the job's function does.
    auto sent = std::make_shared<STZONEDATA>();
    std::memcpy(static_cast<void *>(sent.get()), &Record(), sizeof(STZONEDATA));
    // Starts as a failure, because 0 is the success value: a job that ends before TransmitZone has
    // returned is not reported as sent.
    auto result = std::make_shared<int>(2);
    TTransferJob *job = StartTransferJob(this, nullptr, [sent, unit, n, result](TTransferContext &cx) {
        *result = ZoneData::TransmitZone(cx.Comms(), unit, n, *sent);
        return *result == 0 ? 1 : 0;
    });
    const QString caption = windowTitle();
    if (!job) {
        // Not even started: still an attempt the history keeps.
        if (Msge)
            Msge->Warning(6);
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
        return nullptr;
    }
    connect(job, &TWorkerJob::Finished, this, [caption, unit, result](int code) {
        // A cancelled job gives no message but is still logged below. Success is taken from the
        // result, not from the job's code.
        if (Msge && code != TWorkerJob::CancelledCode) {
            if (*result == 0)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        // Whatever the outcome.
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}

TTransferJob *TCZone::ReceiveDelete()
{
    const int unit = SelectedUnit();
    int number = 0;
    if (!ZoneReceiveDialogSeam() || !ZoneReceiveDialogSeam()(this, unit, &number))
        return nullptr;
    // The dialog can be accepted with the number still at its initial 0; nothing is received then.
    // The check also keeps the combo index number - 1 within the list.
    if (number < 1 || number > ZONE_TABLE_COUNT)
        return nullptr;
    // Filled by the job and read in the Finished handler. The shared pointer keeps it alive for
    // both, even if the window is closed in between.
    auto table = std::make_shared<STZONETABLEPC>();
    std::memset(static_cast<void *>(table.get()), 0, sizeof(STZONETABLEPC));
    TTransferJob *job = StartTransferJob(this, nullptr, [table, unit, number](TTransferContext &cx) {
        return cx.Comms().TransferZoneTable(unit, number, 0, table.get()) ? 1 : 0;
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    QPointer<TCZone> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, table, number](int code) {
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != 1) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // FromTable writes into the record even when it reports an empty table, so the redraw
        // comes before the result is looked at.
        const int result = ZoneData::FromTable(*table, self->Record());
        // An empty table cleared the record's lines: the chart shows that too.
        self->DrawZoneLines();
        if (result == 0) {
            // Numbers count from 1 and the list from 0. This makes the received zone's number the
            // target of the next Transmit.
            self->Zo_->setCurrentIndex(number - 1);
            self->ShowOperationRecord();
            if (Msge)
                Msge->Information(8);
        } else if (Msge) {
            Msge->Warning(7);
        }
    });
    return job;
}

void TCZone::ComboBoxChange()
{
    // In the ordinary window a new number loads nothing; Transmit reads it when it runs.
    if (BackupView())
        ShowBackupTable();
}

void TCZone::ShowBackupTable()
{
    const int n = Zo_->currentIndex();
    // Covers an empty selection, -1, and a number with no table behind it.
    if (n < 0 || n >= int(backup_.size()))
        return;
    ZoneData::ShowTable(backup_[size_t(n)], Record());
    DrawZoneLines();
}

// ---- print ----

void TCZone::PrintZone()
{
    TPrint print(this);
    if (!print.BeginDoc(QStringLiteral("Zone"), 0))
        return;
    print.PrintHeading(QStringLiteral("Zone"), 14, 1, true);
    print.AdvanceLines(1);
    const double now = DateText::Encode(QDateTime::currentDateTime());
    const QString date = SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd"), now)
                                    : QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    print.PrintLine(QStringLiteral("The printing date : ") + date);
    // Without a painter the page carries just the heading and the date.
    if (QPainter *painter = print.Painter()) {
        const QRect page = print.PageRect();
        int left = 0, top = 0;
        print.GetOrigin(left, top);
        const int x = std::max(page.left(), left);
        const int w = page.right() - x;
        // Keeps the chart's proportions, multiplying first so that the integer division loses
        // little: 722 by 476 on a width of 1444 gives 952. A chart without width falls back to
        // half the page width.
        const int h = Chart_->width() > 0 ? w * Chart_->height() / Chart_->width() : w / 2;
        TChartAxis *axes[2] = {&Chart_->LeftAxis(), &Chart_->BottomAxis()};
        const QColor back = Chart_->BackColour(), wall = Chart_->BackWallColour();
        QColor line[2], grid[2], text[2];
        for (int a = 0; a < 2; ++a) {
            line[a] = axes[a]->LineColour();
            grid[a] = axes[a]->GridColour();
            text[a] = axes[a]->TextColour();
        }
        // On paper: white behind, black axes and grid; the screen's colours afterwards.
        Chart_->SetBackColour(Qt::white);
        Chart_->SetBackWallColour(Qt::white);
        for (TChartAxis *a : axes) {
            a->SetLineColour(Qt::black);
            a->SetGridColour(Qt::black);
            a->SetTextColour(Qt::black);
        }
        // White curves and markers (the default colours) would vanish on paper: black there.
        std::vector<std::pair<TFastLineSeriesEx *, QColor>> curves;
        for (TFastLineSeriesEx *s : waves_)
            curves.emplace_back(s, s->Colour());
        for (TPointLineSeries *s : zone_)
            curves.emplace_back(s, s->Colour());
        for (auto &[s, c] : curves)
            if (c == QColor(Qt::white))
                s->SetColour(Qt::black);
        QColor markerPens[2];
        for (int i = 0; i < 2; ++i) {
            markerPens[i] = markers_[i]->PenColour();
            if (markerPens[i] == QColor(Qt::white))
                markers_[i]->SetPenColour(Qt::black);
        }
        // The screen's own chart is drawn, in paper colours at this moment. Nothing between the
        // recolouring and the restore may return early, or the window would keep them.
        Chart_->Draw(*painter, QRect(x, print.GetLineBottom(), w, h));
        for (auto &[s, c] : curves)
            s->SetColour(c);
        for (int i = 0; i < 2; ++i)
            markers_[i]->SetPenColour(markerPens[i]);
        Chart_->SetBackColour(back);
        Chart_->SetBackWallColour(wall);
        for (int a = 0; a < 2; ++a) {
            axes[a]->SetLineColour(line[a]);
            axes[a]->SetGridColour(grid[a]);
            axes[a]->SetTextColour(text[a]);
        }
        // Paints the window again with the colours just put back.
        Chart_->Refresh();
    }
    print.EndDoc();
}
