#pragma once
// VMKMasterCWaveOs.h — "Setting" of the multi-wave monitor: the colours of its drawings, which
// overlays it shows, whether a new serial number clears its slots, the zone table numbers, and
// the pair of judge items a unit keeps (sent to and read from the unit directly). Modal; OK
// writes the controls into the monitor's record, Cancel leaves it alone.
#include "MultiWave.h"

#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TTransferJob;

class TCWaveOs : public TVmkDialog {
    Q_OBJECT
public:
    static TCWaveOs *CreateWithSettings(STWAVEMULTISETTING &settings, QWidget *owner);
    ~TCWaveOs() override;

    // load: the record into the controls; store: the controls into the record (bindings and
    // reserved bytes untouched).
    void SyncSettings(STWAVEMULTISETTING &s, bool store);
    // A click on one of the five display boxes (MULTI_BOX_*): the other group is unticked.
    void CheckBoxClick(int box);
    // A click on the zone grid's current value cell: the keypad for its zone table number.
    void StringGridClick();
    // Tags 1 Transmit, 2 Receive, 3 OK, 4 Cancel; the started transfer, if any.
    TTransferJob *BitBtnClick(int tag);
    void PanelClick(int panel);

    QTabWidget *PageControl_ = nullptr;
    QCheckBox *Box_[MULTI_BOX_COUNT] = {};     // JudgeRangeDisp, ZoneLineDisp, PJ_JudgeFrameDisp, ...
    QCheckBox *DisplayRefreshing_ = nullptr;
    QFrame *Panel_[4] = {};                    // DataLineColor, JudgeRangeColor, ZoneLineColor, BlockingPointColor
    QTableWidget *StringGrid_ = nullptr;       // the zone table numbers (page "Zone", tab hidden)
    QComboBox *JSNo_ = nullptr;
    QComboBox *JLoa_ = nullptr;
    QComboBox *JStr_ = nullptr;
    QPushButton *Button_[5] = {};              // by Tag 1..4

    int32_t PanelColour(int panel) const;
    void SetPanelColour(int panel, int32_t colour);

protected:
    void FormShow() override;

private:
    TCWaveOs(STWAVEMULTISETTING &settings, QWidget *owner);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void UnitChosen();
    int ChosenUnit() const;
    STWAVEMULTISETTING &settings_;
    int32_t colours_[4] = {};
    bool ruleRunning_ = false;
};

extern QPointer<TCWaveOs> CWaveOs;
