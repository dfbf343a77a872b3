#pragma once
// VMKMasterCWaveO.h — "Wave", the multi-wave monitor: 2 layouts of 32 small charts with number
// grids, each bound to a unit and program or to a work position, showing the newest collected
// wave that matches with the judge box, zone lines or post-judge figures. What a slot takes and
// shows is decided in MultiWave.h; this window turns it into charts and takes the user's gestures.
#include "MultiWave.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class TChart;
class TChartShapeEx;
class TFastLineSeriesEx;
class TPointLineSeries;

class TCWaveO : public TVmkForm {
    Q_OBJECT
public:
    explicit TCWaveO(QWidget *owner);
    ~TCWaveO() override;

    // A collected result of unit (1..32), already pushed into the history: every bound slot takes
    // it now; the slots of the shown tab are drawn by FlushDraws, and an open numerical view is
    // handed the last slot of the shown layout that took it.
    void UpdateSlots(int unit);
    // The draws UpdateSlots left: once after the collection's tick.
    void FlushDraws();

    void BuildCharts();
    void ReadWriteSettings(bool write);
    void FillSlotsFromHistory();
    void ApplyDisplayType();
    void SyncSlotCombos(int layout, bool store);
    void SetSlotScale(int layout, int slot);
    // Draws slot s of layout L into its position of the shown tab (nothing when it is on another
    // tab); without data the chart is emptied and the grid left alone.
    void DrawSlot(int layout, int slot, bool withData);
    void ClearSlots();

    // Handlers.
    void PageControlChange();
    void TabControlChange(int layout);
    void ComboBoxChange(QComboBox *box);
    void BitBtnClick(int tag);
    QWidget *ChartDblClick(int layout, int position);
    void StringGridDblClick(int layout, int position);
    void StringGridMouseUp(int position, Qt::MouseButton button, int row, int col, const QPoint &globalPos);
    void MenuItemClick();
    void FormResize();

    // What the window holds and shows (tests, benchmarks).
    TMultiWaveSlots &Slots() { return *slots_; }
    int ShownLayout() const;
    int CurrentTab(int layout) const;
    void SetCurrentTab(int layout, int tab);
    long long SlotDraws() const { return slotDraws_; }
    long long Flushes() const { return flushes_; }
    TChart *Chart(int layout, int position) const { return chart_[layout][position]; }
    QTableWidget *Grid(int layout, int position) const { return grid_[layout][position]; }
    QGroupBox *Box(int layout, int position) const { return box_[layout][position]; }
    QComboBox *UnitBox(int layout, int position) const { return sp_[layout][position]; }
    QComboBox *ProgramBox(int layout, int position) const { return pr_[layout][position]; }
    QComboBox *WorkPositionBox(int layout, int position) const { return wp_[layout][position]; }
    QFrame *Panel(int layout, int position) const { return panel_[layout][position]; }
    TFastLineSeriesEx *Curve(int layout, int position) const { return curve_[layout][position]; }
    TFastLineSeriesEx *JudgeSeries(int layout, int position) const { return judge_[layout][position]; }
    TPointLineSeries *ZoneSeries(int layout, int position, int k) const { return zone_[layout][position][k]; }
    TChartShapeEx *FrameShape(int layout, int position, int k) const { return frame_[layout][position][k]; }
    TChartShapeEx *MarkerShape(int layout, int position, int k) const { return marker_[layout][position][k]; }

    QTabWidget *PageControl_ = nullptr;
    QTabBar *TabControl_[2] = {};
    QComboBox *Scale_ = nullptr;
    QComboBox *GraphSelect_ = nullptr;
    QComboBox *DisplayType_ = nullptr;
    QPushButton *Button_[4] = {};           // by Tag: WP.Setting, Clear, Setup, Close
    QMenu *PopupMenu_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildPosition(int layout, int p, QWidget *page);
    void SetGridValues(int layout, int p, const VMKNUME &nume);
    void OpenJudgeTable(const VMKNUME &record);
    int SlotOfPosition(int layout, int p) const;

    std::unique_ptr<TMultiWaveSlots> slots_;
    std::unique_ptr<IPostJudgeOverlay> overlay_;
    int pageControlIndex_ = 0;
    QWidget *page_[2] = {};
    QGroupBox *box_[2][8] = {};
    TChart *chart_[2][8] = {};
    QTableWidget *grid_[2][8] = {};
    QComboBox *sp_[2][8] = {};
    QComboBox *pr_[2][8] = {};
    QComboBox *wp_[2][8] = {};
    QFrame *panel_[2][8] = {};
    QLabel *labelSp_[2][8] = {};
    QLabel *labelPr_[2][8] = {};
    TFastLineSeriesEx *curve_[2][8] = {};
    TFastLineSeriesEx *judge_[2][8] = {};
    TPointLineSeries *zone_[2][8][2] = {};
    TChartShapeEx *frame_[2][8][4] = {};
    TChartShapeEx *marker_[2][8][PJ_MARKER_COUNT] = {};
    // Live results waiting for the draw after the tick.
    bool dirty_[2][MULTI_SLOTS] = {};
    bool pendingAll_ = false;
    bool pendingNume_ = false;
    VMKNUME nume_ {};
    bool flushQueued_ = false;
    long long slotDraws_ = 0;
    long long flushes_ = 0;
    bool loading_ = false;
};

extern QPointer<TCWaveO> CWaveO;
