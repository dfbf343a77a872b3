#include "VmkForm.h"

#include "FormsIni.h"
#include "LanguageApply.h"
#include "Progress.h"
#include "WindowPlace.h"
#include "WorkerJob.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

IVmkForm *IVmkForm::Of(QObject *object)
{
    return dynamic_cast<IVmkForm *>(object);
}

template <class Base>
TVmkFormT<Base>::TVmkFormT(QWidget *owner, const QString &componentName) : Base(owner), section_(componentName)
{
    this->setObjectName(componentName);
    this->setProperty("vclClass", QStringLiteral("TForm"));
}

template <class Base> TVmkFormT<Base>::~TVmkFormT()
{
    // The window's own part is gone before its children: no job may call back into it.
    for (const QPointer<TWorkerJob> &job : jobs_)
        if (job)
            QObject::disconnect(job, nullptr, this, nullptr);
}

template <class Base> std::function<void(QWidget *)> &TVmkFormT<Base>::ShownHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

template <class Base> void TVmkFormT<Base>::FormCreated()
{
    if (languageDone_ || !languageApplied_)
        return;
    languageDone_ = true;
    ApplyLanguage(this);
}

template <class Base> QWidget *TVmkFormT<Base>::Frame()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(this->parentWidget()))
        return sub;
    return this;
}

template <class Base> void TVmkFormT<Base>::ReadFormPosition()
{
    QWidget *frame = Frame();
    TFormPosition pos;
    // Without a size of its own the window opens at its design size, whatever its frame was
    // given by its contents.
    pos.FormWidth = designSize_.isValid() ? designSize_.width() : frame->width();
    pos.FormHeight = designSize_.isValid() ? designSize_.height() : frame->height();
    pos.Read(section_, resizable_);
    if (resizable_ && pos.FormWidth > 0 && pos.FormHeight > 0)
        frame->resize(pos.FormWidth, pos.FormHeight);
    if (frame->isWindow())
        PlaceOnScreen(frame, pos.Stored, pos.FormLeft, pos.FormTop);
    else
        frame->move(pos.FormLeft, pos.FormTop);     // an MDI child: its place in the work area
}

template <class Base> void TVmkFormT<Base>::WriteFormPosition()
{
    QWidget *frame = Frame();
    if (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    TFormPosition pos;
    pos.FormTop = frame->y();
    pos.FormLeft = frame->x();
    pos.FormWidth = frame->width();
    pos.FormHeight = frame->height();
    pos.Write(section_, resizable_);
}

template <class Base> void TVmkFormT<Base>::showEvent(QShowEvent *e)
{
    Base::showEvent(e);
    if (e->spontaneous())
        return;
    FormCreated();
    closeQueried_ = false;
    if (!shown_) {
        shown_ = true;
        if (keepsPosition_)
            ReadFormPosition();
        else if (designSize_.isValid())
            Frame()->resize(designSize_);
        FormShow();
    }
    if (ShownHook())
        ShownHook()(this);
}

template <class Base> bool TVmkFormT<Base>::RunCloseQuery()
{
    if (closeQueried_)
        return true;
    if (!FormCloseQuery())
        return false;
    closeQueried_ = true;
    if (keepsPosition_ && shown_)
        WriteFormPosition();
    FormClose();
    return true;
}

template <class Base> bool TVmkFormT<Base>::DeferCloseForWork()
{
    if (!WorkRunning())
        return false;
    // Nothing is destroyed under running work: stop it, close once it has ended.
    closePending_ = true;
    CancelWork();
    return true;
}

template <class Base> void TVmkFormT<Base>::closeEvent(QCloseEvent *e)
{
    if (DeferCloseForWork()) {
        e->ignore();
        return;
    }
    closePending_ = false;      // decided now, whichever close asked
    if (!RunCloseQuery()) {
        e->ignore();
        return;
    }
    Base::closeEvent(e);
    e->accept();
}

template <class Base> void TVmkFormT<Base>::CancelWork()
{
    const auto cancels = work_;
    for (const auto &cancel : cancels)
        if (cancel)
            cancel();
}

template <class Base> int TVmkFormT<Base>::BeginWork(std::function<void()> cancel)
{
    const int id = nextWork_++;
    work_.insert(id, std::move(cancel));
    return id;
}

template <class Base> void TVmkFormT<Base>::EndWork(int id)
{
    work_.remove(id);
    if (work_.isEmpty() && closePending_) {
        // Still pending until the close runs, so the ends handled before it see it.
        QTimer::singleShot(0, this, [this] {
            if (!closePending_)
                return;
            closePending_ = false;
            this->close();
        });
    }
}

template <class Base> void TVmkFormT<Base>::GuardJob(TWorkerJob *job, IProgressView *view)
{
    if (!job || job->Done())
        return;
    QPointer<TWorkerJob> guarded(job);
    const int id = BeginWork([guarded] {
        if (guarded)
            guarded->Cancel();
    });
    QObject::connect(job, &TWorkerJob::Finished, this, [this, id] { EndWork(id); });
    QObject::connect(job, &QObject::destroyed, this, [this, id] { EndWork(id); });
    if (view)
        job->Watch(view);
    jobs_.append(guarded);
}

template <class Base> void TVmkFormT<Base>::CloseAtProgramEnd()
{
    CancelWork();
    for (const QPointer<TWorkerJob> &job : jobs_)
        if (job)
            job->WaitForEnd();
    // The jobs stay listed: the destructor cuts their signals to this window, which a job
    // deleted with the window's children would otherwise call half destroyed.
    closePending_ = false;
    if (shown_ && !closeQueried_)
        RunCloseQuery();
}

template class TVmkFormT<QWidget>;
template class TVmkFormT<QDialog>;
template class TVmkFormT<QMainWindow>;

void TVmkDialog::done(int result)
{
    if (DeferCloseForWork())
        return;
    ClearClosePending();
    if (!RunCloseQuery())
        return;
    QDialog::done(result);
}
