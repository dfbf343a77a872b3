#pragma once
// The collection's store off the GUI thread: one thread drains the result ring continuously into
// the day file and the CSV files, in the order the results arrived, and hands what it stored to
// the views, which the GUI tick shows (ICollectionSteps::ShowStored). While the store fails it
// retries after a pause and tells the receive threads to leave results in the units.
#include "CollectionTick.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TStoreWorker {
public:
    // retryMs: the pause after a failed store before the next attempt.
    TStoreWorker(ICollectionSteps &steps, IClock &clock, int retryMs = 1000);
    ~TStoreWorker();
    TStoreWorker(const TStoreWorker &) = delete;
    TStoreWorker &operator=(const TStoreWorker &) = delete;

    void Start();
    bool Running() const;
    // Waits until the ring is empty and no result is held (true), or until the store has failed
    // for timeoutMs on end (false). The thread goes on either way.
    bool Flush(int timeoutMs);
    // Flush, then the thread ends. True when everything the ring held was stored.
    bool Stop(int timeoutMs);
    // Wakes the thread at once (a result entered the ring, a retry is wanted now).
    void Wake();

    // The state of the last pass, for the status bar.
    bool StoreFailing() const;
    QString CsvFailedFile() const;
    QString StatusText(int64_t dropped, int64_t lostWaves = 0) const;
    // The user has seen "CSV NG": cleared now, shown again at the next failed write.
    void AcknowledgeCsvNg();
    int64_t StoredCount() const;           // results stored since construction
    int64_t CpuNs() const;                 // processor time of the store's passes
    // A step threw: the thread ended with the result kept; the text once, then empty.
    QString TakeError();

private:
    void Run();
    bool Idle() const;                     // mutex held

    ICollectionSteps &steps_;
    TCollectionTick tick_;
    const int retryMs_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;         // the thread waits for work or a stop
    std::condition_variable passDone_;     // flushers wait for a pass
    bool running_ = false;
    bool stop_ = false;
    bool woken_ = false;
    bool acknowledge_ = false;
    // Published after every pass.
    bool failing_ = false;
    bool holding_ = false;
    int pending_ = 0;
    QString csvFailedFile_;
    QString error_;
    int64_t stored_ = 0;
    int64_t cpuNs_ = 0;
    int64_t passes_ = 0;
};
