#pragma once
// VMKMasterCPostJudgeJf.h — "Judge frame": the four judge frames of the post-judge editor's
// record, edited in place through the keypad; "DEL" clears one. Beside the chart, not modal.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class TPjEdit;

class TCPostJudgeJf : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeJf *CreateForRecord(STPOSTJUDGEFILE &record, QWidget *owner);
    ~TCPostJudgeJf() override;

    // store 0: the chosen frame into the edits; 1: the edits into the chosen frame.
    void SyncFrame(int store);
    void ComboBoxChange();
    // A confirmed keypad value for edit tag (what a click on it and the keypad give).
    void EditEntered(int tag, double value);
    void EditClick(int tag);
    void DeleteClick();
    void ReleaseModeButtons();
    int ChosenFrame() const;
    // "New frame" (tag 1) or "Frame" (tag 2) pressed or released.
    void SpeedButtonClick(int tag);
    // The chart chose frame k (a click on it): shown, "Frame" pressed, mode 3.
    void ChooseFrame(int k);
    // The chart released "New frame" after a draw.
    void NewFrameReleased();

    QPushButton *SpeedButton_Frame_ = nullptr;     // tag 2
    QPushButton *SpeedButton_NewFrame_ = nullptr;  // tag 1
    QComboBox *ComboBox_Frame_ = nullptr;
    QComboBox *ComboBox_NewFrame_ = nullptr;
    TPjEdit *Edit_[4] = {};                        // load upper, load lower, stroke lower, stroke upper
    QPushButton *Button_Del_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCPostJudgeJf(STPOSTJUDGEFILE &record, QWidget *owner);
    TPjEditTexts Texts() const;
    void SetTexts(const TPjEditTexts &texts);
    STPOSTJUDGEFILE &record_;
};

extern QPointer<TCPostJudgeJf> CPostJudgeJf;
