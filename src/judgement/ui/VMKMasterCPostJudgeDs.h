#pragma once
// VMKMasterCPostJudgeDs.h — "Display setting": the show flags and colours of the post-judge
// editor's frames, zone, stroke-range lines, reference waves and simulated wave. Modal; OK
// stores, Cancel changes nothing.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QPushButton;
class QTableWidget;
class TPjColourPanel;

class TCPostJudgeDs : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeDs *CreateForDisplay(STPOSTJUDGEDISPLAY &display, QWidget *owner);
    ~TCPostJudgeDs() override;

    // direction 0: record -> dialog; 1: dialog -> record.
    void SyncDisplay(int direction);
    // 1 OK (stores), 2 Cancel.
    void BitBtnClick(int tag);
    void PanelClick(TPjColourPanel *panel);
    void StringGrid_WaveDataClick(int row);

    QCheckBox *CheckBox_Frame_[PJ_FRAME_COUNT] = {};
    TPjColourPanel *Panel_Frame_[PJ_FRAME_COUNT] = {};
    QCheckBox *CheckBox_Zone_ = nullptr;
    TPjColourPanel *Panel_Zone_ = nullptr;
    TPjColourPanel *Panel_StrokeLower_ = nullptr;
    TPjColourPanel *Panel_StrokeUpper_ = nullptr;
    QCheckBox *CheckBox_Wave_ = nullptr;
    QTableWidget *StringGrid_WaveData_ = nullptr;
    TPjColourPanel *Panel_Simulation_ = nullptr;
    QPushButton *BitBtn_Ok_ = nullptr;
    QPushButton *BitBtn_Cancel_ = nullptr;

private:
    TCPostJudgeDs(STPOSTJUDGEDISPLAY &display, QWidget *owner);
    STPOSTJUDGEDISPLAY &display_;
};

extern QPointer<TCPostJudgeDs> CPostJudgeDs;
