#pragma once
// VMKMasterCStatistics.h — "Statistics": one result item of a day file summarised (count, limits,
// mean, sigma, Cp, Cpk), its histogram and its X-bar and R control charts; the calculated record
// saved and loaded as a statistics file. At most one; frees itself on close.
#include "NumeFilter.h"
#include "Statistics.h"
#include "StatisticsSettings.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TAreaSeries;
class TChart;
class TChartShapeEx;
class TChartAxis;
class TFastLineSeriesEx;

// The file dialogs of the window: a day file to open, a statistics file to open or to save (the
// save dialog asks before overwriting). The chosen path, or empty. Tests answer here; null = the
// system's dialogs.
enum class TStatisticsFileKind { OpenDay, OpenStatistics, SaveStatistics };
using TStatisticsFileDialog = std::function<QString(QWidget *owner, TStatisticsFileKind kind, const QString &folder)>;
TStatisticsFileDialog &StatisticsFileDialogSeam();

class TCStatistics : public TVmkForm {
    Q_OBJECT
public:
    explicit TCStatistics(QWidget *owner);
    ~TCStatistics() override;

    // Fills the record from the shown day file with the condition under a wait dialog, then shows
    // it; false (record and charts as they were) when cancelled.
    bool Calculate(STSTATISTICS &record, const SearchCondition &condition);
    void ShowResults(const STSTATISTICS &record);
    void DrawCharts();
    void SetAxisRange(TChartAxis &axis, double minimum, double maximum);
    void ApplyChartSettings();
    void EnableCalculation(bool on);
    void ReadWriteSettings(int mode);
    void ReadWriteChartSettings(int mode);

    void BitBtnClick(int tag);
    // What "Open" (Tag 1) does once a day file is chosen: show it, enable the calculation and
    // calculate.
    void CalculateFile(const QString &path);
    void ComboBoxClick(int index);
    void RadioGroupClick(int index);
    void EditClick(int tag);            // 0 Target data, 1 Min, 2 Max
    void ChartScroll();

    // Prints one landscape page: texts, the result grid and the three charts.
    bool Print();

    const STSTATISTICS &Record() const { return record_; }
    const FSTATISTICSSET &ChartSettings() const { return chartSettings_; }
    const FNUMEFILTER &Filter() const { return filter_; }
    const SearchCondition &Condition() const { return condition_; }
    const TReferenceValues &ReferenceValues() const { return reference_; }
    QString SourceFile() const;
    int Sigma() const;

    QLabel *Panel_File_ = nullptr;
    QPushButton *BitBtn_[10] {};        // by tag 1..9
    QLabel *Label_Item_ = nullptr;
    QComboBox *ComboBox_ = nullptr;
    QLabel *Label_Min_ = nullptr;
    QLabel *Label_Max_ = nullptr;
    QLineEdit *Edit_Min_ = nullptr;     // Tag 1
    QLineEdit *Edit_Max_ = nullptr;     // Tag 2
    QLineEdit *Edit_Target_ = nullptr;  // Tag 0
    QRadioButton *Sigma3_ = nullptr;
    QRadioButton *Sigma6_ = nullptr;
    QTableWidget *StringGrid_Result_ = nullptr;
    QTabWidget *PageControl_ = nullptr;
    TChart *Chart_[3] {};               // histogram, X-bar, R
    TAreaSeries *Histogram_ = nullptr;
    TFastLineSeriesEx *XBar_ = nullptr;
    TFastLineSeriesEx *Range_ = nullptr;
    TChartShapeEx *HistMin_ = nullptr;
    TChartShapeEx *HistMax_ = nullptr;
    TChartShapeEx *XBarMin_ = nullptr;
    TChartShapeEx *XBarMax_ = nullptr;
    TChartShapeEx *XBarAverage_ = nullptr;
    TChartShapeEx *RAverage_ = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TStatisticsInputs Inputs() const;
    void ShowReferenceEdits();
    void OpenDayFile();
    void OpenStatisticsFile();
    void SaveStatisticsFileAs();
    void ShowSettings();
    void ClearRecord();
    QString StatisticsFolder() const;

    STSTATISTICS record_ {};
    FSTATISTICSSET chartSettings_ {};
    FNUMEFILTER filter_ {};
    SearchCondition condition_;
    TReferenceValues reference_;
    QString column6Title3_;
    QString column6Title6_;
    bool calculating_ = false;
};

extern QPointer<TCStatistics> CStatistics;
