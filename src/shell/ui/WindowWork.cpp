#include "WindowWork.h"

#include "VmkForm.h"

TWindowWork::TWindowWork(QWidget *window, std::function<void()> cancel) : window_(window), hadWindow_(window)
{
    if (IVmkForm *form = IVmkForm::Of(window))
        id_ = form->BeginWork(std::move(cancel));
}

TWindowWork::~TWindowWork()
{
    if (!id_)
        return;
    // The work ends once control is back in the event loop that ran the handler: a deferred
    // delete is carried out only there (not in a message box's loop the caller opens next), so a
    // close that waited for the work cannot free the window under the caller.
    auto *token = new QObject;
    QObject::connect(token, &QObject::destroyed, [window = window_, id = id_] {
        if (window)
            if (IVmkForm *form = IVmkForm::Of(window.data()))
                form->EndWork(id);
    });
    token->deleteLater();
}
