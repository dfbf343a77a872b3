#pragma once
// VMKMasterCMainC.h — "Proofreading of I/V amp.": the amplifier's four channels adjusted live,
// watched, and stored per motor capacity.
#include "AmpCalibration.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

#include <deque>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

class TCMainC : public TVmkDialog {
    Q_OBJECT
public:
    explicit TCMainC(QWidget *owner);
    ~TCMainC() override;

    void ReadWriteSettings(int direction);
    // A send of the panels' values (0: all four, then committed one by one; 1..4: that channel).
    // While one is waiting to start, a further request joins it, so a held arrow key never piles
    // sends up and the last position is what goes out.
    void SendValues(int channel);
    void ComboBoxChange(bool unitChanged);
    void UpDownChangingEx(int channel, int tag, int position);
    void PanelClick(int channel, int tag);
    void ButtonClick(int tag);
    void TimerTimer();
    void MonitorClick(bool down);
    void ZeroClick(bool down);

    TTransferJob *RunningJob() const { return job_; }
    bool Busy() const { return job_ || !queue_.empty(); }
    int LoadedUnit() const { return loadedUnit_; }
    // The unit this window has written to and releases when it closes, -1 none.
    int CalibratingUnit() const { return calibrating_; }
    double MinimumRange() const { return minimumRange_; }

    enum Button { BtnWrite, BtnReceive, BtnClose, BtnPreset };

    QComboBox *SNo_ = nullptr;
    QComboBox *Cur_ = nullptr;
    QLabel *Mon_[kAmpChannels] = {};
    QLabel *Panel_[kAmpChannels][kAmpValues] = {};       // Ran, Dac, Das, Gai by tag
    QSpinBox *UpDown_[kAmpChannels][kAmpValues] = {};    // Ran1s ...
    QPushButton *Monitor_ = nullptr, *Write_ = nullptr, *Receive_ = nullptr, *Close_ = nullptr,
                *Preset_ = nullptr, *Zero_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TStep {
        bool wait = false;                                   // with the wait dialog
        std::function<TTransferJob::TransferBody()> make;    // on the GUI thread when its turn comes
        std::function<void(int)> done;
        bool isSend = false;
    };
    void Build();
    void Enqueue(TStep step);
    void RunNext();
    int Unit() const;
    STAMPCALDATA PanelData() const;
    void SetPositions(const TAmpPositions &p);
    void Load(bool unitChanged, std::function<void(bool)> then);
    void Write();
    void Receive();
    void Preset();
    bool MayWrite(int unit) const;

    std::deque<TStep> queue_;
    QPointer<TTransferJob> job_;
    bool writeThrough_ = false;
    bool sendQueued_ = false;
    int sendChannel_ = 0;
    bool monitorQueued_ = false;
    int loadedUnit_ = -1;
    int calibrating_ = -1;
    int minimumRangeUnit_ = -1;
    double minimumRange_ = 0.0;
    bool released_ = false;
    bool releasing_ = false;
};

extern QPointer<TCMainC> CMainC;
