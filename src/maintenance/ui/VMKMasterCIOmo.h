#pragma once
// VMKMasterCIOmo.h — "I/O monitor" (mode 0) and "I/O operation" (mode 1): the 32 remote input and
// 32 output bits of one unit as lamps; in mode 1 the user forces the inputs or the outputs from
// the PC. The forcing is released whenever the window leaves a unit, however it goes.
#include "IoMonitor.h"
#include "VmkForm.h"

#include <QList>
#include <QPointer>

#include <deque>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
#include "TransferJob.h"

class TCIOmo : public TVmkForm {
    Q_OBJECT
public:
    static TCIOmo *CreateWithMode(QWidget *owner, int mode);
    ~TCIOmo() override;

    void TimerTimer();
    void SpChange();
    void CmChange();
    void LampClick(int side, int bit);
    void CloseAtProgramEnd() override;

    int Mode() const { return mode_; }
    int Unit() const;
    const IoMonitor::TLamps &Lamps() const { return lamps_; }
    TTransferJob *RunningPoll() const { return poll_; }
    QPushButton *Lamp(int side, int bit) const { return lamps[side][bit]; }

    QComboBox *Sp_ = nullptr;
    QTabWidget *PageControl1_ = nullptr;
    QGroupBox *GroupBox_[4] = {};   // GroupBox1 (inputs 1-16), 2 (outputs 1-16), 3, 4
    QPushButton *lamps[IoMonitor::Sides][IoMonitor::Bits] = {};
    QLabel *CmLabel_ = nullptr;
    QComboBox *Cm_ = nullptr;
    QPushButton *BitBtn2_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCIOmo(QWidget *owner, int mode);
    void Build();
    void ReadWriteSettings(int direction);
    void ShowLamps();
    void ShowGroups();
    void ShowMode();
    void Release(int unit);
    void StartPoll();
    // The window's writes reach the unit one after another, in the order the user made them.
    void QueueWrite(std::function<void(TWinComms &)> write);
    void NextWrite();

    IoMonitor::TLamps lamps_;
    int mode_ = 0;
    int unit_ = 0;                  // the unit whose forcing the window holds
    bool released_ = false;
    int generation_ = 0;            // counts the user's choices: a poll read before one is stale
    bool closing_ = false;
    QPointer<TTransferJob> poll_;
    std::deque<std::function<void(TWinComms &)>> writes_;
    QList<int> pendingReleases_;    // units whose release waits in writes_
    QPointer<TTransferJob> writeJob_;
};

extern QPointer<TCIOmo> CIOmo;
