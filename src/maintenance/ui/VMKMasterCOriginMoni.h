#pragma once
// VMKMasterCOriginMoni.h — "Origin sensor monitor": the origin sensor's distance and the motor's
// present position as angles, and whether the sensor is on, for one unit.
#include "SensorMonitors.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class TCOriginMoni : public TVmkForm {
    Q_OBJECT
public:
    explicit TCOriginMoni(QWidget *owner);
    ~TCOriginMoni() override;

    void TimerTimer();
    int Unit() const;
    TTransferJob *RunningPoll() const { return poll_; }

    QComboBox *Sp_ = nullptr;
    QLabel *Val1_ = nullptr, *Val2_ = nullptr, *Val3_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ReadWriteSettings(int direction);

    bool closing_ = false;
    QPointer<TTransferJob> poll_;
};

extern QPointer<TCOriginMoni> COriginMoni;
