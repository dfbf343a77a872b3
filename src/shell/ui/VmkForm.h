#pragma once
// The base of every window: controls named by their component names, the first show, the
// window's position in its Forms.din section, the language section, and a close that waits for
// the window's own running work. TMain, MDI children and dialogs all derive from it.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "WorkerJob.h"

#include <functional>

class IProgressView;

// A control with its component name as objectName and the class name the language table's rules
// use (e.g. "TBitBtn").
template <class W, class... Args>
W *MakeControl(QWidget *parent, const char *name, const char *vclClass, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    w->setProperty("vclClass", QLatin1String(vclClass));
    return w;
}

// What the main window needs of every window, whatever its Qt base.
class IVmkForm {
public:
    virtual ~IVmkForm() = default;
    virtual QWidget *FormWidget() = 0;
    // Work of the window that a close must wait for (a transfer job, a load with a wait loop).
    virtual bool WorkRunning() const = 0;
    virtual void CancelWork() = 0;
    // The program ends with the window open: its close query runs once (position written).
    virtual void CloseAtProgramEnd() = 0;
    // Edits the user has not saved (an editor's rows): "All close" asks such a window instead of
    // destroying it, so that they are not lost without a word.
    virtual bool HasUnsavedWork() const { return false; }
    // A job of this window: counted as work from now until it finishes; view (optional) shows its
    // progress and cancels it.
    virtual void GuardJob(TWorkerJob *job, IProgressView *view = nullptr) = 0;
    // Work of the window's own on the GUI thread (a loop with a wait dialog): cancel is called
    // when a close asks it to stop; the close is carried out after EndWork.
    virtual int BeginWork(std::function<void()> cancel) = 0;
    virtual void EndWork(int id) = 0;
    static IVmkForm *Of(QObject *object);
};

template <class Base>
class TVmkFormT : public Base, public IVmkForm {
public:
    // componentName: objectName and, unless SetFormSection says otherwise, the Forms.din section.
    TVmkFormT(QWidget *owner, const QString &componentName);
    ~TVmkFormT() override;

    QWidget *FormWidget() override { return this; }
    bool WorkRunning() const override { return !work_.isEmpty(); }
    void CancelWork() override;
    void CloseAtProgramEnd() override;

    // Running work: the close is refused while it runs, its cancel is called instead, and the
    // close is carried out once the last piece of work has ended.
    int BeginWork(std::function<void()> cancel) override;
    void EndWork(int id) override;
    void GuardJob(TWorkerJob *job, IProgressView *view = nullptr) override;

    QString FormSection() const { return section_; }
    bool FirstShowDone() const { return shown_; }

    // Called on every show of every window (operation authority enables or hides controls).
    static std::function<void(QWidget *form)> &ShownHook();

protected:
    // Set in the constructor of the window.
    void SetFormSection(const QString &section) { section_ = section; }
    void SetResizable(bool on) { resizable_ = on; }         // FormWidth/FormHeight kept too
    // The outer size (its MDI frame's) a sizeable window opens at while its section holds none.
    void SetDesignSize(int width, int height) { designSize_ = QSize(width, height); }
    void SetKeepsPosition(bool on) { keepsPosition_ = on; }
    void SetLanguageApplied(bool on) { languageApplied_ = on; }
    // Applies the language section; the window's constructor calls it last (else the first show).
    void FormCreated();

    // Handlers in the system's own order. FormShow runs once, after the position was read.
    virtual void FormShow() {}
    // False keeps the window open. The position is written only when the close goes on.
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}

    // Position of the window as the user sees it: its MDI frame when it has one.
    QWidget *Frame();
    virtual void ReadFormPosition();
    virtual void WriteFormPosition();

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The close query, the position and FormClose, once per close.
    bool RunCloseQuery();
    // While work runs: cancels it, remembers the close for its end, and says so.
    bool DeferCloseForWork();
    // A close waits for work to end: what ends now starts nothing new and reports no failure
    // of a step the close stopped.
    bool ClosePending() const { return closePending_; }
    void ClearClosePending() { closePending_ = false; }

private:
    QString section_;
    bool resizable_ = false;
    QSize designSize_;
    bool keepsPosition_ = true;
    bool languageApplied_ = true;
    bool languageDone_ = false;
    bool shown_ = false;
    bool closeQueried_ = false;
    bool closePending_ = false;
    int nextWork_ = 1;
    QHash<int, std::function<void()>> work_;
    QList<QPointer<TWorkerJob>> jobs_;
};

extern template class TVmkFormT<QWidget>;
extern template class TVmkFormT<QDialog>;
extern template class TVmkFormT<QMainWindow>;

// An MDI child window.
using TVmkForm = TVmkFormT<QWidget>;

// A dialog: accept and reject run the close query as the close box does.
class TVmkDialog : public TVmkFormT<QDialog> {
public:
    using TVmkFormT<QDialog>::TVmkFormT;
    void done(int result) override;
};
