#pragma once
// VMKMasterCTcom.h — "Communication test": the unit's serial loop test in one of four directions,
// its loop and error counters polled while it runs; Setting opens the port setting window.
#include "LatestWrite.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class TCTcom : public TVmkForm {
    Q_OBJECT
public:
    explicit TCTcom(QWidget *owner);
    ~TCTcom() override;
    void StartClick();
    void StopClick();
    void ResetClick();
    void SettingClick();
    void TimerTimer();
    bool Running() const { return running_; }

    QComboBox *Sp_ = nullptr;
    QPushButton *Start_ = nullptr, *Stop_ = nullptr, *Reset_ = nullptr, *Setting_ = nullptr, *Close_ = nullptr;
    QLabel *LCnt_ = nullptr, *ECnt_ = nullptr;
    QButtonGroup *Rg1_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    int Unit() const;
    int Direction() const;
    TLatestWrites command_;   // per unit: a stop never goes to another unit than its start
    bool running_ = false;
    int runningUnit_ = 0, runningDirection_ = 0;
    QPointer<TTransferJob> poll_;
};
extern QPointer<TCTcom> CTcom;
