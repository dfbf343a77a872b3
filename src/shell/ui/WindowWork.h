#pragma once
// Work of a window's own on the GUI thread that lets events run between its steps (a load that
// fills a list row by row, a loop under the wait dialog). From construction to destruction it
// counts as the window's running work: a close of the window or of the main window meanwhile
// calls cancel and is carried out only once the handler that ran the work has returned to the
// event loop, so nothing is destroyed under it and the caller may use its window to the end.
#include <QPointer>
#include <QWidget>

#include <functional>

class TWindowWork {
public:
    // window: a form (IVmkForm); any other widget, or null, counts no work.
    TWindowWork(QWidget *window, std::function<void()> cancel);
    ~TWindowWork();
    TWindowWork(const TWindowWork &) = delete;
    TWindowWork &operator=(const TWindowWork &) = delete;

    // The window was destroyed meanwhile (deleted directly): the caller must not use it.
    bool WindowGone() const { return hadWindow_ && !window_; }

private:
    QPointer<QWidget> window_;
    bool hadWindow_ = false;
    int id_ = 0;
};
