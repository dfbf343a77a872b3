#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a system shutdown, Ctrl+C, a closed terminal) end the
// program the way File > Exit does. The handler only writes the signal's number into a pipe; the
// event loop reads it and calls the owner's close on the GUI thread, where storing what is held
// and writing the settings is safe.
#include <QObject>

#include <functional>

class QSocketNotifier;

class TCloseSignals : public QObject {
public:
    // One object at a time; the previous handlers come back when it goes.
    explicit TCloseSignals(std::function<void(int signal)> close, QObject *parent = nullptr);
    ~TCloseSignals() override;
    bool Installed() const { return installed_; }

private:
    void Read();

    std::function<void(int)> close_;
    QSocketNotifier *notifier_ = nullptr;
    bool installed_ = false;
};
