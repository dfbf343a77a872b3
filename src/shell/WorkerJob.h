#pragma once
// Long work on a worker thread, watched from the GUI thread: the GUI thread never waits on it.
// The job lives on the GUI thread; its body runs on a thread of its own and reports through
// IProgress. Progress reaches the watching display coalesced, and Finished arrives once, on the
// GUI thread, after the body has returned.
#include "Progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class TWorkerJob : public QObject {
    Q_OBJECT
public:
    // The job's code when Cancel was asked for and the body saw it before it ended.
    static constexpr int CancelledCode = -2;
    using Body = std::function<int(IProgress &progress)>;

    explicit TWorkerJob(QObject *parent = nullptr);
    // A job destroyed while running cancels its body and waits for it (program end only: windows
    // keep their jobs until Finished).
    ~TWorkerJob() override;

    // Runs the body on the worker thread; false when the job already runs or has run.
    bool Start(Body body);
    // Asks the body to stop; it ends at its next test. Any thread.
    void Cancel();
    bool CancelRequested() const { return cancel_.load(); }
    bool Running() const { return running_; }
    bool Done() const { return done_; }

    // Code: CancelledCode when the body saw a cancel, else the body's own result.
    int Code() const { return code_; }
    int BodyResult() const { return bodyResult_; }
    QString Text() const;
    void SetText(const QString &text);      // any thread; a line for the window to show
    TProgressState State() const;

    // Shows the progress in view until the job ends; the view's Cancel cancels the job.
    void Watch(IProgressView *view);

    // Blocks the calling (GUI) thread until the body ended and Finished was sent, or ms passed
    // (-1: no limit). For program end and tests; windows use Finished.
    bool WaitForEnd(int ms = -1);

signals:
    void ProgressChanged();
    void Finished(int code);

protected:
    // The worker side of the job's progress: counts, and tells the GUI thread once per batch.
    class TRelay : public IProgress {
    public:
        explicit TRelay(TWorkerJob &job) : job_(job) {}
        void StartProgress(int maximum) override;
        void StepProgress() override;
        void StartSubProgress(int maximum) override;
        void StepSubProgress() override;
        void SetMessage(const QString &text) override;
        bool Cancelled() override;

    private:
        template <class F> void Update(F f);
        TWorkerJob &job_;
    };
    // Marks that the body met the cancel (a refused access, a shortened wait).
    void NoteCancelSeen() { cancelSeen_.store(true); }

private:
    void DeliverProgress();
    void DeliverProgressNow();
    void DeliverFinished();

    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> cancelSeen_{false};
    std::atomic<bool> bodyEnded_{false};
    bool running_ = false;
    bool done_ = false;
    int code_ = 0;
    int bodyResult_ = 0;
    mutable std::mutex mutex_;
    TProgressCounter counter_;          // under mutex_
    QString text_;                      // under mutex_
    bool progressPosted_ = false;       // under mutex_
    QElapsedTimer lastDelivery_;        // GUI thread: when the display last got the state
    QPointer<QObject> viewObject_;
    IProgressView *view_ = nullptr;
};
