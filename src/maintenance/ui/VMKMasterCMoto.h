#pragma once
// VMKMasterCMoto.h — "Motor operation": drives one unit's servo motor by hand (JOG while a button
// is held, positioning, stop, servo off, origin return, ZERO) and watches its position, speed,
// load, current and amplifier alarm. Every command goes through one ordered line of transfer
// jobs, and a JOG ends with servo off however the button stops being held.
#include "MotorOperation.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class IClock;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class TUnitCommandQueue;
class TWinComms;

class TCMoto : public TVmkForm {
    Q_OBJECT
public:
    explicit TCMoto(QWidget *owner);
    ~TCMoto() override;

    // The clock of the wait after Start (tests give a fake one).
    static IClock *&Clock();

    void ComboBoxChange();
    void TrackBarChange(int tag);
    void EditClick(int tag);
    void CheckBoxClick(int tag);
    void SpeedButtonClick(int tag);     // 1 Start, 2 Stop, 5 ON, 6 OFF, 7 Origin
    void JogPress(int operation);
    void JogRelease();
    void BitBtnClick(int tag);          // 1 Servo OFF, 2 Close, 3 Setting, 4 Position
    void Timer1Timer();
    void EnableOperation(bool on, bool jogForm);
    void LockControls(bool lock, QWidget *running);
    void ClearStatus();

    int Unit() const;
    int HeldJog() const { return jog_; }
    bool Idle() const;                  // no command waiting or running
    const TMotorModel &Model() const { return model_; }
    QString StatusText(int panel) const;

    QComboBox *SNo_ = nullptr, *Acc_ = nullptr;
    QLabel *Tty_ = nullptr, *Ran_ = nullptr, *Err_ = nullptr;
    QLineEdit *Can_ = nullptr;
    QCheckBox *Gsz_ = nullptr, *CheckBox1_ = nullptr, *CheckBox2_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr, *SpeedButton2_ = nullptr, *SpeedButton3_ = nullptr,
                *SpeedButton4_ = nullptr, *SpeedButton5_ = nullptr, *SpeedButton6_ = nullptr,
                *SpeedButton7_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr, *BitBtn3_ = nullptr, *BitBtn4_ = nullptr;
    QSlider *Bars_[MOTOR_BARS] = {};
    QLineEdit *BarEdits_[MOTOR_BARS] = {};
    QLabel *BarMax_[MOTOR_BARS] = {}, *BarMin_[MOTOR_BARS] = {};
    QLabel *SSpdM_ = nullptr, *RTrqM_ = nullptr, *RVolM_ = nullptr;
    QLabel *Panel4_ = nullptr, *Panel6_ = nullptr, *Panel8_ = nullptr, *Label7_ = nullptr;
    QGroupBox *Groups_[4] = {};         // positioning, JOG, instruction, restriction
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Status_[7] = {};
    QTimer *Timer1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void ApplyAxis(const STMOTIONMONITOR &tool);
    void ShowBars();
    // Queues the command; false (and a message) when it cannot be built, false and nothing
    // queued when the level does not allow it (MayWrite).
    bool SendMotorCommand(int operation);
    // Queues a write (write false: a read). A write below "All operations" is dropped, unless
    // it ends what this window started on the unit (mustReach: servo off, unhook).
    void Queue(std::function<bool(TWinComms &, int unit)> command, bool mustReach,
               std::function<void(bool ok)> done = nullptr, bool write = true);
    bool MayWrite(bool ending) const;
    void EndJogIfHeld();
    void SetStart(bool down);
    void SetOrigin(bool down, bool fromPoll);

    TMotorModel model_;
    TUnitCommandQueue *queue_ = nullptr;
    int jog_ = 0;                       // the JOG operation held (2 CW, 3 CCW), 0 none
    int hooked_ = -1;
    bool wrote_ = false;                // a write to a unit was queued (what ends it may follow)
    int choice_ = 0;
    bool polling_ = false;
    bool zeroOn_ = false;
    bool closing_ = false;
    bool settingBars_ = false;
    int64_t startHoldUntil_ = 0;
    int32_t selection_ = 0;             // standard position selection
};

extern QPointer<TCMoto> CMoto;

// "Setting": the axis the speeds and positions are shown on.
class TCMotoS : public TVmkDialog {
    Q_OBJECT
public:
    static TCMotoS *CreateWithStandard(QWidget *owner, int *standard);
    void OkClick();

private:
    TCMotoS(QWidget *owner, int *standard);
    int *standard_;
    class QRadioButton *Items_[2] = {};
};
