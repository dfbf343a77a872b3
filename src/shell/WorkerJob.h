#pragma once
// Long work on a worker thread, watched from the GUI thread: the GUI thread never waits on it.
// The job lives on the GUI thread; its body runs on a worker thread (kept for later jobs once it
// is done) and reports through IProgress. The display takes the progress every 20 ms, and
// Finished arrives once, on the GUI thread, after the body has returned.
#include "Progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    // The body has returned on the worker; Finished may still be on its way (any thread).
    bool BodyEnded() const { return bodyEnded_.load(); }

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

private slots:
    // Queued from the worker when the body has ended (see Start).
    void DeliverFinished();

private:
    void DeliverProgress();
    // The display's progress poll runs only while someone watches the progress.
    void StartProgressPoll();
    void connectNotify(const QMetaMethod &signal) override;
    // Until the worker no longer touches the job (the body has ended and Finished is posted).
    void WaitForWorker();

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
    uint64_t version_ = 0;              // under mutex_: counts the body's progress calls
    uint64_t delivered_ = 0;            // under mutex_: the version the display has
    bool started_ = false;              // under mutex_
    bool exited_ = false;               // under mutex_: the worker is done with the job
    std::condition_variable exitedChanged_;
    QTimer poll_;                       // GUI thread: takes the progress for the display, while watched
    QPointer<QObject> viewObject_;
    IProgressView *view_ = nullptr;
};

// Waits until no job body runs or waits on a worker: at program end, before what the bodies use
// (the link) goes, whichever window started them.
void WaitForAllWorkerJobs();
