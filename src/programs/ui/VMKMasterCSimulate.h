#pragma once
// VMKMasterCSimulate.h — "Simulation": a press program, its program table, the tool data and a
// workpiece curve, from a unit or from files, run on the PC by the simulation engine and drawn
// in one of four views; "Option" sets how densely the samples are drawn.
#include "Simulation.h"
#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TChart;
class TFastLineSeriesEx;
class TPointLineSeries;
class TTransferJob;

class TCSimulate : public TVmkForm {
    Q_OBJECT
public:
    explicit TCSimulate(QWidget *owner);
    ~TCSimulate() override;

    // 1 Receive, 2 program file, 3 table file, 4 tool type, 5 curve file, 6 Make Wave, 7 Option,
    // 8 Simulation Start. Receive gives its job (null when none started).
    TTransferJob *BitBtnClick(int tag);
    // Draws the last run's samples in the chosen view.
    void ComboBoxClick();
    // Draws a run's samples in the chosen view, every k-th by the sample interval.
    void DrawResult(const STSIMRESULT &result);

    // What the buttons do once their dialog has given a path (or the tool picker a table).
    // The program through the translator: 0, -1 for message 9, else the translator's error.
    int OpenProgramFile(const QString &path);
    bool OpenTableFile(const QString &path);
    bool OpenCurveFile(const QString &path);
    void SetTool(const QString &name, const STTOOLDATA &tool);

    const STPROGRAM &Program() const { return *program_; }
    const STPROGTABLE &Table() const { return *table_; }
    const STTOOLDATA &Tool() const { return *tool_; }
    const STSIMCURVE &Curve() const { return *curve_; }
    const TSimulation &Engine() const { return *sim_; }
    int SampleInterval() const { return interval_; }

    QGroupBox *GroupBox1_ = nullptr, *GroupBox2_ = nullptr;
    QTabWidget *PageControl1_ = nullptr;
    QComboBox *Sp_ = nullptr, *Pr_ = nullptr, *ComboBox_WaveSelect_ = nullptr;
    QLineEdit *Edit_Program_ = nullptr, *Edit_ProgramTable_ = nullptr, *Edit_ToolType_ = nullptr,
              *Edit_DataFile_ = nullptr;
    // By tag - 1: Receive, program "...", table "...", tool "...", curve "...", Make Wave,
    // Option, Simulation Start.
    QPushButton *Button_[8] = {};
    QLabel *Label_Judge_ = nullptr;     // the run's judgement: OK, NG or not judged
    TChart *Chart_ = nullptr;
    TFastLineSeriesEx *Series_DataLine_ = nullptr;
    TPointLineSeries *Series_WaveLine_ = nullptr;

protected:
    bool FormCloseQuery() override;

private:
    TTransferJob *Receive();
    void OpenProgram();
    void OpenTable();
    void ChooseTool();
    void OpenCurve();
    void Option();
    void Start();
    void WindowSettings(bool write);
    void SampleIntervalSetting(bool write);

    std::unique_ptr<STPROGRAM> program_;
    std::unique_ptr<STPROGTABLE> table_;
    std::unique_ptr<STTOOLDATA> tool_;
    std::unique_ptr<STSIMCURVE> curve_;
    std::unique_ptr<TSimulation> sim_;
    int interval_ = 1;
    bool receiving_ = false;
};

extern QPointer<TCSimulate> CSimulate;

// "Option": the sample interval from a fixed list; OK stores the chosen number.
class TCSimulateOption : public TVmkDialog {
    Q_OBJECT
public:
    static TCSimulateOption *CreateWithInterval(int *interval, QWidget *owner);
    ~TCSimulateOption() override;
    // 1 OK, 2 Cancel.
    void BitBtnClick(int tag);
    // The item whose text is the interval (none when there is no such item).
    void ShowInterval();

    QComboBox *ComboBox_SampleInterval_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr;

private:
    TCSimulateOption(int *interval, QWidget *owner);
    int *interval_;
};

extern QPointer<TCSimulateOption> CSimulateOption;
