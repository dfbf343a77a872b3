#pragma once
// VMKMasterCCSmo.h — "Connected spindle list": scans units 1 to 31 once on request and lists each
// one's tool type, controller version and whether it answered; a version difference shows red.
// The scan runs as a transfer job; a second click on Scan stops it after the unit being read.
#include "StatusMonitor.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

#include <atomic>
#include <memory>

class QPushButton;
class QTableWidget;

class TCCSmo : public TVmkForm {
    Q_OBJECT
public:
    explicit TCCSmo(QWidget *owner);
    ~TCCSmo() override;

    void SpeedButtonClick();
    bool Scanning() const { return scanning_; }
    int Result(int unit) const { return unit >= 1 && unit <= 32 ? results_[unit - 1] : 0; }
    int CurrentUnit() const { return current_; }
    QString Cell(int row, int column) const;

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    bool FormCloseQuery() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void ShowUnit(int unit, const StatusMonitor::TScanLine &line);
    void MarkCurrent(int unit);
    void Repaint();
    void EndScan();

    int results_[32] = {};
    int current_ = 0;
    bool scanning_ = false;
    std::shared_ptr<std::atomic<bool>> stop_;
    QPointer<TTransferJob> job_;
};

extern QPointer<TCCSmo> CCSmo;
