#include "StoreWorker.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <pthread.h>

namespace {
int64_t ThreadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// With nothing pending the thread looks at the ring this often (the ring does not signal).
constexpr int kIdlePollMs = 5;
}

TStoreWorker::TStoreWorker(ICollectionSteps &steps, IClock &clock, int retryMs)
    : steps_(steps), tick_(clock), retryMs_(retryMs)
{
}

TStoreWorker::~TStoreWorker()
{
    // The owner stops it with a drain; this only makes sure no thread outlives the object.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TStoreWorker::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        return;
    if (thread_.joinable())
        thread_.join();     // ended by an earlier Stop
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

bool TStoreWorker::Running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool TStoreWorker::Idle() const
{
    return pending_ == 0 && !holding_;
}

void TStoreWorker::Run()
{
    pthread_setname_np(pthread_self(), "vmk-store");    // shown by ps, top and debuggers
    for (;;) {
        bool acknowledge = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            acknowledge = acknowledge_;
            acknowledge_ = false;
        }
        if (acknowledge)
            tick_.AcknowledgeCsvNg();
        TCollectionTick::Outcome out;
        int pending = 0;
        QString error;
        const int64_t cpuStart = ThreadCpuNs();
        try {
            out = tick_.Tick(steps_, false, false);
            steps_.SetStoreFailing(out.storeFailing);
            pending = steps_.PendingCount();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("Collection stopped by an unknown error.");
        }
        const int64_t cpu = ThreadCpuNs() - cpuStart;
        std::unique_lock<std::mutex> lock(mutex_);
        cpuNs_ += cpu;
        if (!error.isEmpty()) {
            // Collection stops visibly (the GUI tick switches it off) rather than going on
            // while nothing is stored.
            error_ = error;
            failing_ = true;
            holding_ = tick_.HoldingResult();
            ++passes_;
            break;
        }
        failing_ = tick_.StoreFailing();
        holding_ = tick_.HoldingResult();
        pending_ = pending;
        csvFailedFile_ = tick_.CsvFailedFile();
        stored_ += out.stored;
        ++passes_;
        passDone_.notify_all();
        const bool idle = Idle();
        if (stop_ && (idle || failing_))
            break;
        // A full pass goes straight on; a failing store waits its pause; an empty ring is
        // looked at again shortly.
        if (!failing_ && !idle && !woken_)
            continue;
        const int waitMs = failing_ ? retryMs_ : kIdlePollMs;
        wake_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return woken_ || stop_; });
        woken_ = false;
        if (stop_ && failing_)
            break;      // the stop's own retry pass was the last
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    passDone_.notify_all();
}

bool TStoreWorker::Flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_)
        return steps_.PendingCount() == 0 && !tick_.HoldingResult();   // no pass runs: ours to read
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // At least one whole pass after the call: what the ring held then has been looked at.
    const int64_t after = passes_ + 1;
    woken_ = true;
    wake_.notify_all();
    for (;;) {
        if (passes_ > after && Idle())
            return true;
        if (!running_)
            return Idle();
        if (passDone_.wait_until(lock, deadline) == std::cv_status::timeout)
            return passes_ > after && Idle();
    }
}

bool TStoreWorker::Stop(int timeoutMs)
{
    Flush(timeoutMs);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        woken_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return steps_.PendingCount() == 0 && !tick_.HoldingResult();
}

void TStoreWorker::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

bool TStoreWorker::StoreFailing() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_;
}

QString TStoreWorker::CsvFailedFile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return csvFailedFile_;
}

QString TStoreWorker::StatusText(int64_t dropped, int64_t lostWaves) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return TCollectionTick::StatusText(failing_, csvFailedFile_, dropped, lostWaves);
}

void TStoreWorker::AcknowledgeCsvNg()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        acknowledge_ = true;
        csvFailedFile_.clear();
        if (!running_) {
            tick_.AcknowledgeCsvNg();   // no pass runs: the tick is ours to touch
            acknowledge_ = false;
        }
    }
}

QString TStoreWorker::TakeError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    QString e = error_;
    error_.clear();
    return e;
}

int64_t TStoreWorker::CpuNs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cpuNs_;
}

int64_t TStoreWorker::StoredCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}
