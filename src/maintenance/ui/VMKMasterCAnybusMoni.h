#pragma once
// VMKMasterCAnybusMoni.h — "Anybus monitor": a unit's fieldbus input and output areas word by
// word and byte by byte in the layout of its extension mode, with the last 11 changes of each.
#include "AnybusMonitor.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;
class TTransferJob;

class TCAnybusMoni : public TVmkForm {
    Q_OBJECT
public:
    explicit TCAnybusMoni(QWidget *owner);
    ~TCAnybusMoni() override;

    // Monitor pressed or released.
    void SpeedButton1Click(bool down);
    void TimerTimer();
    // Tags 2 "<", 3 ">".
    void PageClick(int tag);
    void ValueTypeClick(int area);
    void SetValueType(int area, int type);

    QString Cell(int area, int grid, int row, int column) const;
    bool Highlighted(int area, int grid, int row, int column) const;
    int GridRows(int area, int grid) const;
    bool GridShown(int area, int grid) const;
    int Redraws() const { return redraws_; }
    bool Polling() const;
    const AnybusMonitor::TMonitorLog &Log() const { return log_; }

    QComboBox *SNo_ = nullptr, *Interval_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr, *SpeedButton2_ = nullptr, *SpeedButton3_ = nullptr, *BitBtn1_ = nullptr;
    QLabel *PanelLogging_ = nullptr;
    QTabWidget *PageControl_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    QWidget *BuildArea(int area);
    void LayOut(int mode);
    void ShowRecord();
    void EmptyCells();

    QTableWidget *grids_[AnybusMonitor::kAreas][AnybusMonitor::kGrids] = {};
    QButtonGroup *valueType_[AnybusMonitor::kAreas] = {};
    AnybusMonitor::TMonitorLog log_;
    AnybusMonitor::TLayout layout_;
    QPointer<TTransferJob> poll_;
    bool closing_ = false;
    int redraws_ = 0;
};

extern QPointer<TCAnybusMoni> CAnybusMoni;
