#pragma once
// What the result windows need of the program that owns the collection: the history of the
// newest results and the receive records with the threads that read them. The program host
// sets it at start-up and clears it at shutdown; tests give a fake.
#include "ReceiveSetting.h"

class TResultHistory;

// The steps by which new receive records take effect. The records are read by the receive
// threads on every poll, so they change only while all four threads stand still.
class IReceiveSettingSteps {
public:
    virtual ~IReceiveSettingSteps() = default;
    virtual bool Collecting() = 0;                  // Setting > Data collect > Collect is ticked
    virtual void StopThreads() = 0;                 // returns once no thread polls
    // False, and nothing replaced, while a thread still polls.
    virtual bool ReplaceRecords(const TReceiveSettingTable &records) = 0;
    virtual bool SaveRecords() = 0;                 // ReceiveSetting.ddt
    // Of the results each enabled unit stored before, only the newest is still collected.
    virtual bool SkipPendingResults() = 0;
    virtual void StartThreads() = 0;                // polling on
};

// The receive settings window's OK. With Collect on: the threads stop, the records are replaced
// and written, pending results are skipped, and the threads start again polling. With Collect
// off: replaced and written only. False when the records could not be replaced (then nothing is
// written); a failed write is not reported (the records are written again at shutdown).
bool ApplyReceiveSettings(IReceiveSettingSteps &steps, const TReceiveSettingTable &records);

class IResultsHost {
public:
    virtual ~IResultsHost() = default;
    // The newest 100 results, entry 0 the newest.
    virtual const TResultHistory &ResultHistory() = 0;
    // The 32 records as the threads read them now.
    virtual TReceiveSettingTable ReceiveSettings() = 0;
    virtual IReceiveSettingSteps &ReceiveSettingSteps() = 0;
};

// Null before start-up and after shutdown.
IResultsHost *ResultsHost();
void SetResultsHost(IResultsHost *host);
