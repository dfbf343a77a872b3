#pragma once
// VMKMasterCInde.h — "Index": the 16-bit index value of every selected unit, polled each second;
// Enter or a click on a value types a new one for that unit through the keypad.
#include "SensorMonitors.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTableWidget;
class QTimer;

class TCInde : public TVmkForm {
    Q_OBJECT
public:
    explicit TCInde(QWidget *owner);
    ~TCInde() override;

    void TimerTimer();
    void BitBtnClick(int tag);
    // Enter on the current cell (or a left-button release over a value cell).
    void EditCell(int row, int column);
    int32_t (&Flags())[32] { return flags_; }
    QString Cell(int row, int column) const;
    TTransferJob *RunningJob() const { return job_; }

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Select
    QPushButton *BitBtn2_ = nullptr;    // Close
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int32_t flags_[32] = {};
    bool closing_ = false;
    QPointer<TTransferJob> job_;
};

extern QPointer<TCInde> CInde;
