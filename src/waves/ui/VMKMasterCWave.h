#pragma once
// VMKMasterCWave.h — "Wave": the load, stroke and time waveforms of pressings on up to seven
// charts, with the judge range, zone lines and post-judge figures of the unit that made them.
// Mode 0 is the monitor of collected waves (CWave[0]), mode 1 the viewer of stored and handed-over
// waves (CWave[1]). What is drawn is decided by the slot rules (WaveSlots.h) and the draw plan
// (WaveDrawPlan.h); this window turns them into charts and takes the user's gestures.
#include "WaveDrawPlan.h"
#include "WaveFormSettings.h"
#include "WaveSlots.h"
#include "ZoneFile.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class TChart;
class TChartAxis;
class TChartShapeEx;
class TFastLineSeriesEx;
class TPointLineSeries;

constexpr int WAVE_BUTTON_COUNT = 10;

class TCWave : public TVmkForm {
    Q_OBJECT
public:
    // mode 0 monitor, 1 viewer; the window keeps itself in CWave[mode].
    static TCWave *CreateWithMode(QWidget *owner, int mode);
    ~TCWave() override;
    int Mode() const { return slots_->Mode(); }

    // Fills.
    void LoadCollectedWaves(int unit);
    void LoadWaves(const VMKWAVE *waves, int how, const STZONEPAIR *zone);
    void SetSourceFile(const QString &path, int recNo);
    void ShowSingleWave(const VMKWAVE &wave, const STZONEPAIR &zone, const int32_t *pjDisplay);
    QString SourceFile() const { return form_.OpenFileName; }
    int SourceRecNo() const { return sourceRecNo_; }

    // Settings.
    void ReadWriteSettings(int direction);
    void LoadSaveDisplaySettings(int direction);
    bool IsSlotShown(int slot) const { return slots_->IsSlotShown(slot); }
    void GetExpNames(uint16_t code, QString &name1, QString &name2) const;
    void ShowExpNames(int column);

    // Charts.
    void BuildCharts();
    void DrawCharts(int chart);
    void SetAxisRange(TChartAxis &axis, float maximum, float minimum);
    void SetAxisTitles();
    void ApplyChartColours();
    void SelectCursorWave();
    void DrawChartForPrint(int chart, QPainter &canvas, const QRect &rect);

    // The result table of the slots, while it belongs to this window.
    void ShowResultTable();
    void ClearResultTable();

    // Handlers.
    void BitBtnClick(int tag);
    // Save (tag 3): the shown waves as a data file, their envelope, or the wave of the legend's
    // current column as CSV. Clear (tag 7): every held and collected wave.
    void SaveCommand();
    // Parametor (tag 1): the display settings dialog; on OK the window takes them at once.
    void ParametorCommand();
    // Receive (tag 4, monitor): the waves the unit of the unit box still holds.
    void ReceiveCommand();
    // Print (tag 6): the comment dialog, then the print-out of the shown waves unless cancelled.
    void PrintCommand();
    void PrintWaves(const QStringList &comments, const QStringList &items, const int32_t *flags);
    // The Manual scale of a chart chosen by the user; "X All CH" gives its X scale to every chart.
    void ManualCommand(int chart);
    void ClearCommand();
    // Open (tag 2, path empty) and reopen (tag 9, the source file): the data-select dialog; true
    // when waves were loaded into the slots. Skip (tag 4, viewer): the record navigator.
    bool OpenWaveFile(const QString &path);
    void SkipCommand();
    std::vector<const VMKWAVE *> ShownWaves() const;
    const VMKWAVE *CurrentColumnWave() const;
    void ComboBoxChange(QComboBox *box, bool byUser);
    void PageControlChange();
    void StringGridSelectCell(int col, int row);
    void ChartZoom(int chart);
    void ChartUndoZoom(int chart);
    void ChartScroll(int chart);
    void ChartMouseUp(int chart, Qt::MouseButton button, double x, double y);
    void TrackBarChange();
    void FormResize();

    // What the window holds and last drew (tests, benchmarks).
    TWaveSlots &Slots() { return *slots_; }
    const TWaveDrawPlan &LastPlan() const { return plan_; }
    int DrawCount() const { return drawCount_; }
    TChart *Chart(int c) const { return c >= 1 && c <= WAVE_CHART_COUNT ? charts_[c - 1] : nullptr; }
    TFastLineSeriesEx *Series(int chart, int slot) const;
    TPointLineSeries *ZoneSeries(int k) const { return zoneSeries_[k]; }
    TChartShapeEx *JudgeShape() const { return judgeShape_; }
    TChartShapeEx *FrameShape(int k) const { return frameShapes_[k]; }
    TChartShapeEx *MarkerShape(int k) const { return markerShapes_[k]; }
    TChartShapeEx *CursorShape() const { return Series_Cursor_; }
    QPushButton *Button(int tag) const { return tag >= 0 && tag < WAVE_BUTTON_COUNT ? buttons_[tag] : nullptr; }
    QComboBox *ScaleBox(int c) const { return sca_[c - 1]; }
    QComboBox *KindBox(int c) const { return gra_[c - 1]; }
    int32_t *SelectedUnits() { return form_.SelectSpindle; }
    const TWaveFormSettings &FormSettings() const { return form_; }

    QTableWidget *StringGrid_ = nullptr;
    QLabel *ONEx1_ = nullptr;
    QLabel *ONEx2_ = nullptr;
    QTabWidget *PageControl1_ = nullptr;
    QLabel *Label9_ = nullptr;
    QComboBox *SNo_ = nullptr;
    QLabel *Label7_ = nullptr;          // load unit of the cursor's load value
    QGroupBox *GroupBox1_ = nullptr;    // "Cursor"
    QComboBox *WNo_ = nullptr;
    QLabel *Loa_ = nullptr;
    QLabel *Sto_ = nullptr;
    QLabel *Tim_ = nullptr;
    QLabel *Ex1_ = nullptr;
    QLabel *Ex2_ = nullptr;
    QSlider *TrackBar_ = nullptr;
    QCheckBox *CH2_Synchronize_ = nullptr;
    QCheckBox *CH3_Synchronize_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TCWave(QWidget *owner, int mode);
    void BuildControls();
    void ApplyPlan();
    void ApplyFormSettings();
    void TakeFormSettings();
    void SNoChange(bool byUser);
    int VisiblePage() const;
    TWaveDrawRequest DrawRequest(int chart) const;
    void SetScaleBox(int chart, int index);
    void RecordAxes(int chart);
    void UpdateButtons();

    std::unique_ptr<TWaveSlots> slots_;
    TWaveFormSettings form_;
    TWaveDrawPlan plan_;
    TZoneFileReader zoneReader_;
    int sourceRecNo_ = 0;
    int drawCount_ = 0;
    QString fontName_ = QStringLiteral("Arial");
    int fontCharset_ = 0;

    QWidget *pages_[3] = {};
    TChart *charts_[WAVE_CHART_COUNT] = {};
    QComboBox *sca_[WAVE_CHART_COUNT] = {};
    QComboBox *gra_[WAVE_CHART_COUNT] = {};
    QPushButton *buttons_[WAVE_BUTTON_COUNT] = {};
    TFastLineSeriesEx *series_[WAVE_CHART_COUNT][WAVE_SLOT_COUNT] = {};
    TChartShapeEx *formShapes_[WAVE_CHART_COUNT] = {};     // Series1..Series7, kept inactive
    TPointLineSeries *zoneSeries_[2] = {};
    TChartShapeEx *judgeShape_ = nullptr;
    TChartShapeEx *frameShapes_[4] = {};
    TChartShapeEx *markerShapes_[PJ_MARKER_COUNT] = {};
    TChartShapeEx *Series_Cursor_ = nullptr;
};

extern QPointer<TCWave> CWave[2];
