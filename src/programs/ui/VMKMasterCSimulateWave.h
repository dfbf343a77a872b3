#pragma once
// VMKMasterCSimulateWave.h — "Make Wave": up to ten stored pressings as reference waves, a curve
// of a chosen number of points through their average load, points dragged with the mouse in the
// edit mode, saved as the simulation's curve file (.dsd) or with the waves as a .dsi file.
#include "SimulationFiles.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class TChart;
class TFastLineSeriesEx;
class TPointLineSeries;

class TCSimulateWave : public TVmkForm {
    Q_OBJECT
public:
    explicit TCSimulateWave(QWidget *owner);
    ~TCSimulateWave() override;

    // 1 Open, 2 Save, 3 Open Wave, 4 Make File, 5 Clear, 6 Close.
    void BitBtnClick(int tag);
    // The data count through the keypad (a click or Enter in the edit).
    void EditClick();
    // "Edit" pressed or released.
    void SpeedButtonClick();
    void EndEditMode();
    void ChartMouseDown(Qt::MouseButton button, double x, double y);
    void ChartMouseMove(Qt::MouseButtons buttons, double x, double y);
    void ChartMouseUp(Qt::MouseButton button, double x, double y);

    // Draws the record's waves and the stored or a generated curve (series 0..10).
    void DrawWaves(TSimDrawMode mode);
    double AverageLoadAt(double stroke) const;
    bool LoadWaveFile(const QString &path);
    bool SaveWaveFile(const QString &path);
    bool SaveDataFile(const QString &path);

    STSIMULATE &Record() { return *record_; }
    // The curve as series 10 holds it.
    const std::vector<QPointF> &Curve() const { return curve_; }
    int DraggedPoint() const { return drag_; }
    bool EditMode() const;

    TChart *Chart_ = nullptr;
    QLineEdit *Edit_DataCount_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr;
    QPushButton *BitBtn_[6] = {};
    TFastLineSeriesEx *Series_[kSimWaveSeries] = {};
    TPointLineSeries *CurveSeries_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateSeries();
    void ShowSeries();
    void WindowSettings(bool write);
    int DataCountOfEdit() const;

    std::unique_ptr<STSIMULATE> record_;
    TSimSeries drawn_;
    std::vector<QPointF> curve_;
    int drag_ = -1;
    double lastX_ = 0, lastY_ = 0;
};

extern QPointer<TCSimulateWave> CSimulateWave;
// The window, created when there is none, in the normal state and shown in front.
TCSimulateWave *ShowSimulateWave(QWidget *owner);
