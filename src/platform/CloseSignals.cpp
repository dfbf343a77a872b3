/*
 * Turns termination signals into an ordinary callback in the Qt event loop. The handler only
 * writes the signal number to a pipe; a socket notifier sees the pipe become readable, and Read()
 * calls the close function outside signal context. The pipe is process-wide, so one object at a
 * time owns it.
 */
#include "CloseSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1};
struct sigaction previous[3];

extern "C" void OnCloseSignal(int signal)
{
    // Only async-signal-safe calls here; a full pipe means a close is on its way already.
    const int saved = errno;
    const unsigned char n = static_cast<unsigned char>(signal);
    if (pipeFds[1] >= 0)
        (void)!::write(pipeFds[1], &n, 1);
    errno = saved;
}
}

TCloseSignals::TCloseSignals(std::function<void(int signal)> close, QObject *parent)
    : QObject(parent), close_(std::move(close))
{
    if (pipeFds[0] >= 0)
        return;     // another object has them
    // Non-blocking at both ends: the handler can never stall on a full pipe, and the loop in
    // Read() ends once the pipe is empty.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
    installed_ = true;
}

TCloseSignals::~TCloseSignals()
{
    if (!installed_)
        return;
    // The old handlers return before the pipe closes, so a late signal cannot write to a closed or
    // reused descriptor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TCloseSignals::Read()
{
    unsigned char n = 0;
    int last = 0;
    // Draining everything merges signals that arrived together into one close call, with the last
    // number read.
    while (::read(pipeFds[0], &n, 1) == 1)
        last = n;
    if (last != 0 && close_)
        close_(last);
}
