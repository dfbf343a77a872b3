#pragma once
// The program host's side of the result windows: the result history, and the receive records
// with the four threads that read them (the receive settings window's OK).
#include "ResultsHost.h"

class TProgramHost;

class TProgramResultsHost : public IResultsHost, public IReceiveSettingSteps {
public:
    explicit TProgramResultsHost(TProgramHost &host) : host_(host) {}

    // IResultsHost
    const TResultHistory &ResultHistory() override;
    TReceiveSettingTable ReceiveSettings() override;
    IReceiveSettingSteps &ReceiveSettingSteps() override { return *this; }

    // IReceiveSettingSteps
    bool Collecting() override;
    void StopThreads() override;
    bool ReplaceRecords(const TReceiveSettingTable &records) override;
    bool SaveRecords() override;
    bool SkipPendingResults() override;
    void StartThreads() override;

private:
    TProgramHost &host_;
};
