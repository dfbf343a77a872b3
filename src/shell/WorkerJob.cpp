#include "WorkerJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <vector>

namespace {
// A display needs no more than about 50 updates a second.
constexpr int kProgressIntervalMs = 20;

// Threads that ran a job wait for the next one instead of ending: starting a thread for every
// short transfer cost more than the transfer's own handshakes on a busy machine. A job that
// comes while every thread works gets a thread of its own, so jobs never wait on each other.
class TWorkerPool {
public:
    static TWorkerPool &Instance()
    {
        static TWorkerPool pool;
        return pool;
    }
    void Run(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (int(tasks_.size()) > idle_)
            threads_.emplace_back([this] { Serve(); });
        else
            wake_.notify_one();
    }
    ~TWorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (tasks_.empty()) {
                ++idle_;
                wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                --idle_;
                if (tasks_.empty())
                    return;         // the program ends
            }
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            ++running_;
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            if (--running_ == 0 && tasks_.empty())
                done_.notify_all();
        }
    }

public:
    // Until no job body is queued or running.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0 && tasks_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int running_ = 0;               // bodies being run
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    int idle_ = 0;                  // threads waiting for a task
    bool stop_ = false;
};
}

void WaitForAllWorkerJobs()
{
    TWorkerPool::Instance().WaitIdle();
}

TWorkerJob::TWorkerJob(QObject *parent) : QObject(parent)
{
    // The display takes the body's progress at its own pace: the worker never wakes the GUI
    // thread for a step.
    poll_.setInterval(kProgressIntervalMs);
    connect(&poll_, &QTimer::timeout, this, [this] { DeliverProgress(); });
}

TWorkerJob::~TWorkerJob()
{
    cancel_.store(true);
    WaitForWorker();
}

void TWorkerJob::WaitForWorker()
{
    std::unique_lock<std::mutex> lock(mutex_);
    exitedChanged_.wait(lock, [this] { return !started_ || exited_; });
}

bool TWorkerJob::Start(Body body)
{
    if (running_ || done_ || !body)
        return false;
    running_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = true;
    }
    StartProgressPoll();
    TWorkerPool::Instance().Run([this, body = std::move(body)]() mutable {
        {
            TRelay relay(*this);
            int result = -1;
            try {
                result = body(relay);
            } catch (...) {
                // Nothing crosses the thread: an escaped exception is a failed job.
                SetText(QStringLiteral("The operation stopped with an unexpected error."));
                result = -1;
            }
            // What the body holds goes before the job learns that it ended, as with a thread
            // of its own.
            body = nullptr;
            bodyResult_ = result;
        }
        bodyEnded_.store(true);
        // Through the job's own meta-method: Qt makes and frees the queued call itself, so no
        // object of ours is made on this thread and destroyed on the GUI thread, where only Qt's
        // event queue (which the thread checker cannot see into) would order the two.
        static const QMetaMethod deliver =
            staticMetaObject.method(staticMetaObject.indexOfSlot("DeliverFinished()"));
        deliver.invoke(this, Qt::QueuedConnection);
        // The last touch of the job: after this it may go.
        std::lock_guard<std::mutex> lock(mutex_);
        exited_ = true;
        exitedChanged_.notify_all();
    });
    return true;
}

void TWorkerJob::Cancel()
{
    cancel_.store(true);
}

QString TWorkerJob::Text() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

void TWorkerJob::SetText(const QString &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
}

TProgressState TWorkerJob::State() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counter_.state;
}

void TWorkerJob::StartProgressPoll()
{
    // A quiet job (a monitor's poll, a live send) has no display: no timer to set up and stop.
    const bool watched = view_ || isSignalConnected(QMetaMethod::fromSignal(&TWorkerJob::ProgressChanged));
    if (running_ && !done_ && watched && !poll_.isActive())
        poll_.start();
}

void TWorkerJob::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&TWorkerJob::ProgressChanged) && QThread::currentThread() == thread())
        StartProgressPoll();
}

void TWorkerJob::Watch(IProgressView *view)
{
    view_ = view;
    viewObject_ = view ? view->ViewObject() : nullptr;
    if (!view)
        return;
    StartProgressPoll();
    QPointer<TWorkerJob> self(this);
    view->SetCancelHandler([self] {
        if (self)
            self->Cancel();
    });
    view->ShowProgress(State());
}

template <class F> void TWorkerJob::TRelay::Update(F f)
{
    std::lock_guard<std::mutex> lock(job_.mutex_);
    f(job_.counter_);
    ++job_.version_;
}

void TWorkerJob::TRelay::StartProgress(int maximum)
{
    Update([maximum](TProgressCounter &c) { c.StartProgress(maximum); });
}

void TWorkerJob::TRelay::StepProgress()
{
    Update([](TProgressCounter &c) { c.StepProgress(); });
}

void TWorkerJob::TRelay::StartSubProgress(int maximum)
{
    Update([maximum](TProgressCounter &c) { c.StartSubProgress(maximum); });
}

void TWorkerJob::TRelay::StepSubProgress()
{
    Update([](TProgressCounter &c) { c.StepSubProgress(); });
}

void TWorkerJob::TRelay::SetMessage(const QString &text)
{
    Update([&text](TProgressCounter &c) { c.SetMessage(text); });
}

bool TWorkerJob::TRelay::Cancelled()
{
    if (!job_.cancel_.load())
        return false;
    job_.NoteCancelSeen();
    return true;
}

void TWorkerJob::DeliverProgress()
{
    TProgressState state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (version_ == delivered_)
            return;
        delivered_ = version_;
        state = counter_.state;
    }
    if (done_)
        return;
    if (view_ && viewObject_)
        view_->ShowProgress(state);
    emit ProgressChanged();
}

void TWorkerJob::DeliverFinished()
{
    if (done_)
        return;
    WaitForWorker();
    poll_.stop();
    running_ = false;
    done_ = true;
    code_ = cancelSeen_.load() ? CancelledCode : bodyResult_;
    if (view_ && viewObject_) {
        view_->SetCancelHandler({});
        view_->CloseProgress();
    }
    view_ = nullptr;
    viewObject_ = nullptr;
    emit Finished(code_);
}

bool TWorkerJob::WaitForEnd(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (running_ && !done_) {
        if (bodyEnded_.load()) {
            DeliverFinished();
            break;
        }
        if (ms >= 0 && timer.elapsed() >= ms)
            return false;
        QThread::msleep(1);
    }
    return done_ || !running_;
}
