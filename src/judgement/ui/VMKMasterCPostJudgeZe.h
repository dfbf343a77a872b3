#pragma once
// VMKMasterCPostJudgeZe.h — "Zone edit": the zone generation fields of the post-judge editor's
// record (dots, load margins, stroke range); a typed value regenerates the zone at once, a
// change of dots alone does not. Beside the chart, not modal.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class TPjEdit;

class TCPostJudgeZe : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeZe *CreateForZone(STPOSTJUDGEZONE &zone, QWidget *owner);
    ~TCPostJudgeZe() override;

    // direction 0: record -> dialog; 1: dialog -> record.
    void SyncZone(int direction);
    void ComboBoxChange();
    void EditClick(int tag);
    void EditEntered(int tag, double value);
    // "Zone update": the fields stored, the zone regenerated.
    void BitBtnClick();
    void ReleaseModeButtons();
    // A toggle (tag 4..9): the chart's mode is its tag while it is down, else 0.
    void SpeedButtonClick(int tag);

    QComboBox *Poi_ = nullptr;
    TPjEdit *Edit_[4] = {};              // Edit_LoadUpper, Edit_LoadLower, Edit_StrkLower, Edit_StrkUpper
    QPushButton *SpeedButton_[6] = {};   // tags 4..9
    QPushButton *BitBtn_ZoneUpdate_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCPostJudgeZe(STPOSTJUDGEZONE &zone, QWidget *owner);
    STPOSTJUDGEZONE &zone_;
};

extern QPointer<TCPostJudgeZe> CPostJudgeZe;
