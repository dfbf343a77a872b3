#pragma once
// The program's side of the result windows for tests: a result history to fill, and receive
// records that are written to ReceiveSetting.ddt as the program writes them, with a log of the
// steps the receive settings window took.
#include "ResultHistory.h"
#include "ResultsHost.h"

#include <QStringList>

#include <memory>

struct FakeResultsHost : IResultsHost, IReceiveSettingSteps {
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    TReceiveSettingTable records;
    bool collecting = false;
    QStringList steps;

    FakeResultsHost() { SetResultsHost(this); }
    ~FakeResultsHost() override
    {
        if (ResultsHost() == this)
            SetResultsHost(nullptr);
    }

    const TResultHistory &ResultHistory() override { return *history; }
    TReceiveSettingTable ReceiveSettings() override { return records; }
    IReceiveSettingSteps &ReceiveSettingSteps() override { return *this; }

    bool Collecting() override { return collecting; }
    void StopThreads() override { steps << "stop"; }
    bool ReplaceRecords(const TReceiveSettingTable &r) override
    {
        steps << "replace";
        records = r;
        return true;
    }
    bool SaveRecords() override
    {
        steps << "save";
        return records.Save(TReceiveSettingTable::FileName());
    }
    bool SkipPendingResults() override { return (steps << "skip", true); }
    void StartThreads() override { steps << "start"; }
};
