#pragma once
// The program's side of the unit transfers: the receive records and the area the receive threads
// use, whether they collect, and the operation history (always written on the GUI thread).
#include "TransferHost.h"

#include <atomic>

class TProgramTransferHost : public ITransferHost {
public:
    // The records stay the program host's; they are replaced only while the threads are stopped.
    explicit TProgramTransferHost(const TReceiveSettingTable &receive) : receive_(receive) {}

    STRECEIVESETTING ReceiveRecord(int unit) override;
    int AreaNumber() override { return area_.load(); }
    bool Collecting() override { return collecting_.load(); }
    // From a job's worker the line is handed to the GUI thread, which owns the settings object.
    void LogOperation(const QString &caption, int unit, const QString &keyword) override;

    void SetArea(int area) { area_.store(area); }
    void SetCollecting(bool on) { collecting_.store(on); }

private:
    const TReceiveSettingTable &receive_;
    std::atomic<int> area_{0};
    std::atomic<bool> collecting_{false};
};
