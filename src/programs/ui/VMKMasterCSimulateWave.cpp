/*
 * Builds a load-over-stroke curve from stored waves, lets the mouse reshape it and writes it to
 * disk. record_ holds what is loaded and saved; DrawWaves turns it into drawn_ and copies the
 * curve series of that into curve_, the only data a drag changes. ShowSeries then hands both to
 * the chart. Saving a wave file copies curve_ back into the record first, while AverageLoadAt goes
 * on reading drawn_ and so does not see dragged points. drag_ is an index into curve_, so it goes
 * back to -1 whenever curve_ is replaced.
 */
#include "VMKMasterCSimulateWave.h"

#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "SimulationSeams.h"
#include "VMKMasterMain.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

QPointer<TCSimulateWave> CSimulateWave;

namespace {
const QString kSection = QStringLiteral("CSimulateWave");
constexpr int kHitRadius = 4;       // pixels around a 6 x 6 mark

QString SimulationFolder()
{
    return ProgramFolder::File(QStringLiteral("Simulation"));
}

// With no message object the failure passes silently; callers only return afterwards.
void Warn(int n)
{
    if (Msge)
        Msge->Warning(n);
}
}

TCSimulateWave *ShowSimulateWave(QWidget *owner)
{
    // One window at a time: an open one is reused with its curve, since a second would take over
    // the global pointer.
    TCSimulateWave *w = CSimulateWave ? CSimulateWave.data() : new TCSimulateWave(owner);
    if (Main)
        Main->ShowChild(w);
    else
        w->show();
    // Brings a minimised window back to its normal size before it is raised.
    w->showNormal();
    w->raise();
    return w;
}

TCSimulateWave::TCSimulateWave(QWidget *owner)
    : TVmkForm(owner, kSection), record_(std::make_unique<STSIMULATE>())
{
    // Registered at once, so that ShowSimulateWave finds this window instead of making a second
    // one.
    CSimulateWave = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Make Wave"));
    // Clears every byte, padding included. This is valid only while STSIMULATE has no members with
    // constructors of their own. DataCount stays 0 until FormShow takes it from the edit.
    std::memset(static_cast<void *>(record_.get()), 0, sizeof *record_);
    QDir().mkpath(SimulationFolder());

    Chart_ = MakeControl<TChart>(this, "Chart", "TChart");
    Chart_->setGeometry(8, 8, 730, 440);
    Chart_->SetBackColour(Qt::black);
    Chart_->SetBackWallColour(Qt::black);
    for (TChartAxis *axis : {&Chart_->BottomAxis(), &Chart_->LeftAxis()}) {
        axis->SetLineColour(Qt::white);
        axis->SetTextColour(Qt::white);
        axis->SetGridVisible(false);
        axis->SetValueFormat(QStringLiteral("0.00"));
    }
    Chart_->BottomAxis().SetTitle(QStringLiteral("Stroke (mm)"));
    Chart_->LeftAxis().SetTitle(QStringLiteral("Load (kN)"));
    connect(Chart_, &TChart::ChartMouseDown, this, &TCSimulateWave::ChartMouseDown);
    connect(Chart_, &TChart::ChartMouseMove, this, &TCSimulateWave::ChartMouseMove);
    connect(Chart_, &TChart::ChartMouseUp, this, &TCSimulateWave::ChartMouseUp);

    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Edit Data Count:"));
    label->setGeometry(8, 462, 110, 24);
    Edit_DataCount_ = MakeControl<QLineEdit>(this, "Edit_DataCount", "TEdit", QStringLiteral("1000"));
    Edit_DataCount_->setReadOnly(true);
    Edit_DataCount_->setGeometry(120, 462, 64, 24);
    // The edit is read-only, so clicks and Enter are caught in eventFilter and lead to the keypad.
    Edit_DataCount_->installEventFilter(this);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Edit"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setGeometry(190, 460, 64, 28);
    // A checkable button has already changed its state when clicked arrives, so SpeedButtonClick
    // reads the new state.
    connect(SpeedButton1_, &QPushButton::clicked, this, [this] { SpeedButtonClick(); });
    static const char *const captions[6] = {"Open", "Save", "Open Wave", "Make File", "Clear", "Close"};
    for (int tag = 1; tag <= 6; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag - 1]));
        b->setProperty("Tag", tag);
        // Tags start at 1: button 6 begins at 262 + 80 * 5 = 662 and ends at 738, inside the
        // window's 746 pixels.
        b->setGeometry(262 + 80 * (tag - 1), 460, 76, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        BitBtn_[tag - 1] = b;
    }
    setFixedSize(746, 496);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The series exist from the start, so the drawing never meets a chart without them.
    CreateSeries();
    WindowSettings(false);
    FormCreated();
}

TCSimulateWave::~TCSimulateWave()
{
    // Cleared only when it still points here, so that a newer window's registration survives.
    if (CSimulateWave == this)
        CSimulateWave = nullptr;
}

void TCSimulateWave::CreateSeries()
{
    for (int i = 0; i < kSimWaveSeries; ++i) {
        Series_[i] = Chart_->AddFastLine();
        Series_[i]->SetColour(Qt::white);
    }
    CurveSeries_ = Chart_->AddPointLine();
    CurveSeries_->SetColour(QColor(0, 255, 0));
    // Size 0 hides the marks; the edit mode shows them by setting size 6.
    CurveSeries_->SetMarkSize(0);
}

void TCSimulateWave::FormShow()
{
    // The constructor left the record zeroed, and the count in the edit may come from the
    // settings.
    record_->DataCount = DataCountOfEdit();
}

void TCSimulateWave::WindowSettings(bool write)
{
    TIniFile ini(FormsIni::Path());
    if (write) {
        ini.WriteString(kSection, QStringLiteral("DataCount"), Edit_DataCount_->text());
        return;
    }
    // The stored text is not checked here; SimulationDataCount turns it into a number at each use.
    Edit_DataCount_->setText(ini.ReadString(kSection, QStringLiteral("DataCount"), QStringLiteral("1000")));
}

bool TCSimulateWave::FormCloseQuery()
{
    WindowSettings(true);
    return true;
}

int TCSimulateWave::DataCountOfEdit() const
{
    return SimulationDataCount(Edit_DataCount_->text());
}

bool TCSimulateWave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_DataCount_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            EditClick();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick();
                // Enter is consumed here; a mouse release goes on to the base class as well.
                return true;
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCSimulateWave::EditClick()
{
    STKEYRANGE range {};
    range.Min = SIM_DATA_COUNT_MIN;
    range.Max = SIM_DATA_COUNT_MAX;
    range.decimals = 0;
    std::strcpy(range.title, "Data Point");
    if (!SimulationSeams().keypad)
        return;
    const QString old = Edit_DataCount_->text();
    const QString text = SimulationSeams().keypad(this, range, old);
    // An empty answer leaves the count as it was.
    if (text.isEmpty())
        return;
    Edit_DataCount_->setText(text);
    // The numbers are compared, not the texts, because a redraw generates a new curve and drops
    // the dragged points. The same count written differently must not cost the user those edits.
    if (SimulationDataCount(text) != SimulationDataCount(old)) {
        record_->DataCount = DataCountOfEdit();
        DrawWaves(TSimDrawMode::Generated);
    }
}

void TCSimulateWave::BitBtnClick(int tag)
{
    // Without a file dialog the path is empty, which each case treats as a cancelled choice.
    auto ask = [this](TSimFile kind) {
        return SimulationSeams().file ? SimulationSeams().file(this, kind, SimulationFolder()) : QString();
    };
    switch (tag) {
    case 1: {
        const QString path = ask(TSimFile::OpenWave);
        if (path.isEmpty())
            return;
        // Forgets an earlier file's fault, which would otherwise be shown as the reason for this
        // failure.
        ClearLastFileFault();
        if (!LoadWaveFile(path)) {
            if (Msge && !LastFileFaultText().isEmpty())
                Msge->WarningDetail(9, LastFileFaultText());     // too large, not a regular file
            else
                Warn(9);
            return;
        }
        // Must come before the drawing, because DrawWaves takes its count from the edit and not
        // from the record.
        Edit_DataCount_->setText(QString::number(record_->DataCount));
        DrawWaves(TSimDrawMode::Stored);
        return;
    }
    case 2: {
        const QString path = ask(TSimFile::SaveWave);
        if (path.isEmpty())
            return;
        if (!SaveWaveFile(path))
            Warn(9);
        return;
    }
    case 3:
        // The selection works directly on the record's waves. When it reports success a new curve
        // is generated from them, replacing the old one with its dragged points.
        if (SimulationSeams().dataSelect && SimulationSeams().dataSelect(this, record_->Waves))
            DrawWaves(TSimDrawMode::Generated);
        return;
    case 4: {
        const QString path = ask(TSimFile::SaveData);
        if (path.isEmpty())
            return;
        if (!SaveDataFile(path))
            Warn(9);
        return;
    }
    case 5:
        std::memset(static_cast<void *>(record_.get()), 0, sizeof *record_);
        // The clearing above also wiped the count, so it is read back from the edit, which keeps
        // its number.
        record_->DataCount = DataCountOfEdit();
        drawn_ = TSimSeries();
        curve_.clear();
        drag_ = -1;
        ShowSeries();
        return;
    case 6: close(); return;
    default: return;
    }
}

void TCSimulateWave::DrawWaves(TSimDrawMode mode)
{
    // The leading :: calls the free function of the same name, which does the calculation; this
    // method only keeps and shows its result.
    drawn_ = ::DrawWaves(*record_, DataCountOfEdit(), mode);
    curve_ = drawn_[kSimCurveSeries];
    drag_ = -1;
    ShowSeries();
}

void TCSimulateWave::ShowSeries()
{
    for (int i = 0; i < kSimWaveSeries; ++i) {
        const std::vector<QPointF> &p = drawn_[size_t(i)];
        Series_[i]->SetPointsBy(int(p.size()), [&p](int k) { return p[size_t(k)]; });
    }
    CurveSeries_->SetPointsBy(int(curve_.size()), [this](int k) { return curve_[size_t(k)]; });
    Chart_->Refresh();
}

double TCSimulateWave::AverageLoadAt(double stroke) const
{
    return ::AverageLoadAt(drawn_, stroke);
}

bool TCSimulateWave::LoadWaveFile(const QString &path)
{
    return ::LoadWaveFile(path, *record_);
}

bool TCSimulateWave::SaveWaveFile(const QString &path)
{
    // The curve as it stands (dragged points included) goes into the record first.
    const int n = std::min(int(curve_.size()), SIM_CURVE_POINT_MAX);
    // At most SIM_CURVE_POINT_MAX points fit the record. Entries from n on keep their old values,
    // so PointCount is what says how many are valid. Coordinates are narrowed from double to
    // float.
    record_->PointCount = n;
    for (int i = 0; i < n; ++i) {
        record_->Stroke[i] = float(curve_[size_t(i)].x());
        record_->Load[i] = float(curve_[size_t(i)].y());
    }
    return ::SaveWaveFile(path, *record_);
}

bool TCSimulateWave::SaveDataFile(const QString &path)
{
    // Writes the curve straight from curve_, without changing the record.
    return ::SaveDataFile(path, curve_);
}

bool TCSimulateWave::EditMode() const
{
    return SpeedButton1_->isChecked();
}

void TCSimulateWave::SpeedButtonClick()
{
    if (!SpeedButton1_->isChecked()) {
        EndEditMode();
        return;
    }
    Chart_->setCursor(Qt::PointingHandCursor);
    CurveSeries_->SetMarkSize(6);
    CurveSeries_->SetMarkPenColour(Qt::white);
    Chart_->SetEditMode(true);
    Chart_->Refresh();
}

void TCSimulateWave::EndEditMode()
{
    // Needed when another mouse button ends the mode. setChecked does not emit clicked, so this
    // does not call SpeedButtonClick again.
    SpeedButton1_->setChecked(false);
    Chart_->unsetCursor();
    CurveSeries_->SetMarkSize(0);
    Chart_->SetEditMode(false);
    Chart_->SetZoomEnabled(true);
    Chart_->SetScrollEnabled(true);
    drag_ = -1;
    Chart_->Refresh();
}

void TCSimulateWave::ChartMouseDown(Qt::MouseButton button, double x, double y)
{
    if (button != Qt::LeftButton) {
        EndEditMode();
        return;
    }
    // Points move only in the edit mode: outside it a left drag zooms.
    if (!EditMode())
        return;
    // Only the curve can be grabbed; a reference wave under the pointer is ignored.
    const TChartHit hit = Chart_->HitPoint(x, y, kHitRadius, {CurveSeries_});
    if (!hit.Series || hit.Index < 0 || hit.Index >= int(curve_.size()))
        return;
    drag_ = hit.Index;
    lastX_ = x;
    lastY_ = y;
}

void TCSimulateWave::ChartMouseMove(Qt::MouseButtons buttons, double x, double y)
{
    // The index is checked again, since the curve may have changed since the button went down.
    if (drag_ < 0 || !(buttons & Qt::LeftButton) || drag_ >= int(curve_.size()))
        return;
    QPointF &p = curve_[size_t(drag_)];
    // x and y are axis values, and the point moves by their difference so that it does not jump to
    // the pointer. A point at 10.00 grabbed at 10.02 and dragged to 10.52 ends at 10.50.
    p.rx() += x - lastX_;
    p.ry() += y - lastY_;
    lastX_ = x;
    lastY_ = y;
    CurveSeries_->SetPointsBy(int(curve_.size()), [this](int k) { return curve_[size_t(k)]; });
    // A queued replot merges a burst of mouse moves into one repaint, which keeps the drag fluid.
    Chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TCSimulateWave::ChartMouseUp(Qt::MouseButton, double, double)
{
    // Releasing a button ends the drag but not the edit mode, so the next point can be taken at
    // once.
    drag_ = -1;
}
