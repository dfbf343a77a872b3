#pragma once
// VMKMasterCDebu5.h — "Angle/LED": the origin sensor's angles while "Monitor" is down, and the
// LED test word from four choices. Every unit given a pattern gets 0 (all LEDs off) when the
// window goes, by its close or by being destroyed without one (All close).
#include "LatestWrite.h"
#include "VmkForm.h"

#include <QPointer>


class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TTransferJob;

class TCDebu5 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu5(QWidget *owner);
    ~TCDebu5() override;
    void MonitorClick(bool down);
    void LedClick();
    void TimerTimer();
    uint16_t LedWord() const;

    QComboBox *Sp_ = nullptr;
    QPushButton *Monitor_ = nullptr, *Close_ = nullptr;
    QLabel *Val1_ = nullptr, *Val2_ = nullptr, *Val3_ = nullptr;
    QButtonGroup *Led_[4] = {};
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void LedsOff();
    TLatestWrites leds_;   // per unit given a pattern
    bool ledsOff_ = false;
    bool closing_ = false;
    QPointer<TTransferJob> poll_;
};
extern QPointer<TCDebu5> CDebu5;
