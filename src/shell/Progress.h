#pragma once
// What long work reports and asks while it runs. The work calls IProgress (from a worker thread
// through its job, or from a loop on the GUI thread); a display on the GUI thread (the wait
// dialog, a plain progress dialog) shows the state through IProgressView.
#include <QString>

#include <functional>

class QObject;

class IProgress {
public:
    virtual ~IProgress() = default;
    // Main bar: its maximum (position 0) and one step on; the second bar the same.
    virtual void StartProgress(int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual void StartSubProgress(int maximum) = 0;
    virtual void StepSubProgress() = 0;
    virtual void SetMessage(const QString &text) = 0;
    // True once the user asked to stop; the work ends at its next test.
    virtual bool Cancelled() = 0;
};

// Progress that nobody watches and nobody cancels (tools, tests, work started without a window).
class TNoProgress : public IProgress {
public:
    void StartProgress(int) override {}
    void StepProgress() override {}
    void StartSubProgress(int) override {}
    void StepSubProgress() override {}
    void SetMessage(const QString &) override {}
    bool Cancelled() override { return false; }
};

struct TProgressState {
    bool started = false;           // StartProgress was called
    int mainMaximum = 100, mainPosition = 0;
    int subMaximum = 100, subPosition = 0;
    QString message;
};

// Applies one progress call to a state: shared by every display, so all count alike.
struct TProgressCounter : public IProgress {
    TProgressState state;
    bool cancelled = false;
    void StartProgress(int maximum) override;
    void StepProgress() override;
    void StartSubProgress(int maximum) override;
    void StepSubProgress() override;
    void SetMessage(const QString &text) override { state.message = text; }
    bool Cancelled() override { return cancelled; }
};

// A display of a job's progress, used on the GUI thread only.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void ShowProgress(const TProgressState &state) = 0;
    virtual void CloseProgress() = 0;
    // The display calls this when its Cancel is pressed.
    virtual void SetCancelHandler(std::function<void()> cancel) = 0;
    // The display's object, so a job notices when it is gone.
    virtual QObject *ViewObject() = 0;
};
