#pragma once
// VMKMasterCPostJudgeBp.h — "Blocking point": the bottom and load-rate settings and their markers
// in the post-judge editor's record. Every change is stored at once and the peak stroke taken
// again from the chosen basic wave. Beside the chart, not modal.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TPjColourPanel;
class TPjEdit;

class TCPostJudgeBp : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeBp *CreateForPoint(STBLOCKINGPOINT &point, QWidget *owner);
    ~TCPostJudgeBp() override;

    // store 0: record -> dialog; 1: dialog -> record.
    void SyncBlockingPoint(int store);
    // Store, then the peak stroke from the basic wave and the markers redrawn ("Peak").
    void Apply();
    void EditClick(int tag);
    void EditEntered(int tag, double value);
    void BasicWaveChange();
    void OnlyBasicWaveClick();
    void ReleaseModeButtons();
    // "Stroke range" .. "Monitor" (tags 11..15) pressed or released.
    void SpeedButtonClick(int tag);
    // The track bar set from the chart (a click in mode 15, the cursor pulled back).
    void SetTrackBar(int position);
    void ShowRealTime(const QString &stroke, const QString &loadRatio);
    // The cursor box or the track bar changed: the monitor cursor moves.
    void MonitorChange();

    QComboBox *ComboBox_BasicWave_ = nullptr;
    QPushButton *SpeedButton_Peak_ = nullptr;                // tag 10
    QPushButton *SpeedButton_[5] = {};                       // tags 11..15
    TPjEdit *Edit_[PJ_BP_EDITS] = {};
    QLineEdit *Edit_Peak_ = nullptr;                         // hidden: the peak stroke
    QCheckBox *CheckBox_Marker_[PJ_EDIT_MARKERS] = {};
    TPjColourPanel *Panel_Marker_[PJ_EDIT_MARKERS] = {};
    QCheckBox *CheckBox_Cursor_ = nullptr;
    TPjColourPanel *Panel_Cursor_ = nullptr;
    QCheckBox *CheckBox_OnlyBasic_ = nullptr;
    QSlider *TrackBar_ = nullptr;
    QLabel *Label_Stroke_ = nullptr;
    QLabel *Label_LoadRatio_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCPostJudgeBp(STBLOCKINGPOINT &point, QWidget *owner);
    STBLOCKINGPOINT &point_;
    bool loading_ = false;
    bool settingTrack_ = false;
    bool inMonitor_ = false;
};

extern QPointer<TCPostJudgeBp> CPostJudgeBp;
