#pragma once
// VMKMasterCPostJudgeUs.h — "Use": which items of the post-judge editor's record are judged and
// how each frame judges (Pass, Non-Pass, Peak). Modal; OK stores, Cancel changes nothing.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;

class TCPostJudgeUs : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeUs *CreateForUse(STPOSTJUDGEUSE &use, QWidget *owner);
    ~TCPostJudgeUs() override;

    // store 0: record -> controls; 1: controls -> record.
    void SyncUse(int store);
    // 1 OK (stores), 2 Cancel.
    void BitBtnClick(int tag);

    QCheckBox *CheckBox_Frame_[PJ_FRAME_COUNT] = {};
    QComboBox *ComboBox_Mode_[PJ_FRAME_COUNT] = {};
    QCheckBox *CheckBox_Zone_ = nullptr;
    QCheckBox *CheckBox_Bottom_ = nullptr;
    QCheckBox *CheckBox_LoadRatio_ = nullptr;
    QCheckBox *CheckBox_StrokeOffset_ = nullptr;
    QPushButton *BitBtn_Ok_ = nullptr;
    QPushButton *BitBtn_Cancel_ = nullptr;

private:
    TCPostJudgeUs(STPOSTJUDGEUSE &use, QWidget *owner);
    STPOSTJUDGEUSE &use_;
};

extern QPointer<TCPostJudgeUs> CPostJudgeUs;
