#include "WorkerJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {
// A display needs no more than about 50 updates a second.
constexpr qint64 kProgressIntervalMs = 20;
}

TWorkerJob::TWorkerJob(QObject *parent) : QObject(parent) {}

TWorkerJob::~TWorkerJob()
{
    cancel_.store(true);
    if (thread_.joinable())
        thread_.join();
}

bool TWorkerJob::Start(Body body)
{
    if (running_ || done_ || !body)
        return false;
    running_ = true;
    thread_ = std::thread([this, body = std::move(body)] {
        TRelay relay(*this);
        int result = -1;
        try {
            result = body(relay);
        } catch (...) {
            // Nothing crosses the thread: an escaped exception is a failed job.
            SetText(QStringLiteral("The operation stopped with an unexpected error."));
            result = -1;
        }
        bodyResult_ = result;
        bodyEnded_.store(true);
        QMetaObject::invokeMethod(this, [this] { DeliverFinished(); }, Qt::QueuedConnection);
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

void TWorkerJob::Watch(IProgressView *view)
{
    view_ = view;
    viewObject_ = view ? view->ViewObject() : nullptr;
    if (!view)
        return;
    QPointer<TWorkerJob> self(this);
    view->SetCancelHandler([self] {
        if (self)
            self->Cancel();
    });
    view->ShowProgress(State());
}

template <class F> void TWorkerJob::TRelay::Update(F f)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        f(job_.counter_);
        if (!job_.progressPosted_) {
            job_.progressPosted_ = true;
            post = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(&job_, [job = &job_] { job->DeliverProgress(); }, Qt::QueuedConnection);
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
    // A body stepping every few microseconds would otherwise wake the GUI thread for each step
    // and slow itself down. While the delivery waits, the posted mark stays set, so the worker
    // posts nothing more; the state delivered then is the newest.
    const qint64 since = lastDelivery_.isValid() ? lastDelivery_.elapsed() : kProgressIntervalMs;
    if (!done_ && since < kProgressIntervalMs) {
        QTimer::singleShot(int(kProgressIntervalMs - since), this, [this] { DeliverProgressNow(); });
        return;
    }
    DeliverProgressNow();
}

void TWorkerJob::DeliverProgressNow()
{
    lastDelivery_.restart();
    TProgressState state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progressPosted_ = false;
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
    if (thread_.joinable())
        thread_.join();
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
