#pragma once
// VMKMasterCMopeM.h — "Program execute - multi": programs of set 1 and set 2 started on the ticked
// units by broadcast, one set after the other, with an interval after each set, for a number of
// cycles; NG results and alarms handled as "NG/Alarm setting" says.
#include "ProgramRuns.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

class TCMopeM : public TVmkForm {
    Q_OBJECT
public:
    explicit TCMopeM(QWidget *owner);
    ~TCMopeM() override;

    void SpeedButtonClick(int tag);     // 1 Start, 2 Stop
    void BitBtnClick(int tag);          // 0 ALL ON .. 6 Close
    void CellClick(int row, int column);
    void EfCntClick();
    void Timer1Timer();
    void Timer2Timer();

    // The unit of a cell (1..31), 0 for a cell of no unit; *set: 0 tick, 1 set 1, 2 set 2.
    static int UnitOfCell(int row, int column, int *set);
    void SetCell(int unit, int set, int value);
    int Cell(int unit, int set) const;
    const TSetEngine &Engine() const { return engine_; }
    bool Busy() const { return busy_; }

    QTableWidget *StringGrid_ = nullptr;
    QLineEdit *EfCnt_ = nullptr;
    QLabel *ErCnt_ = nullptr;
    QComboBox *PiVal_ = nullptr, *SiVal_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr, *SpeedButton2_ = nullptr;
    QPushButton *BitBtn_[7] = {};
    QTimer *Timer1_ = nullptr, *Timer2_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void Paint();
    void EnableTable(bool on);
    void StoppedUi();

    TSetEngine engine_;
    int nextIntervalMs_ = 100;
    bool busy_ = false;
};

extern QPointer<TCMopeM> CMopeM;

// "NG/Alarm setting".
class TCMopeMs : public TVmkDialog {
    Q_OBJECT
public:
    static TCMopeMs *CreateWithSetting(int *ngAlarmFlg, QWidget *owner);
    void OkClick();
    QRadioButton *Items_[3] = {};

private:
    TCMopeMs(int *ngAlarmFlg, QWidget *owner);
    int *flag_;
};
