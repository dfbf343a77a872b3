#pragma once
// One line of unit commands for a manual-run window: each command is a transfer job that starts
// only when the one before has ended, so a JOG release or a servo off is never overtaken by the
// command it ends. The line outlives its window: a command that must reach the unit (a stop, a
// servo off, a release) still goes after the window has closed, in its place in the line.
#include "TransferJob.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TUnitCommandQueue : public QObject {
    Q_OBJECT
public:
    // A line of no parent: Release hands it over to itself.
    TUnitCommandQueue() = default;
    ~TUnitCommandQueue() override;

    // done(code) follows on the GUI thread while context exists (never for a dropped command).
    // mustReach: the body runs however the job is cancelled, and Release does not drop it.
    // A command goes ahead of the polls still waiting, and a poll on the line ends before its
    // next access (its done gets TWorkerJob::CancelledCode): an operator's command never waits
    // for a display refresh.
    void Push(TTransferJob::TransferBody body, QObject *context, std::function<void(int code)> done,
              bool mustReach);
    // A poll: reads for the display, optional, behind every command.
    void PushPoll(TTransferJob::TransferBody body, QObject *context, std::function<void(int code)> done);
    // Forgets the commands not started yet that need not reach the unit (a poll, a JOG start).
    void DropOptional();
    // The window goes: optional commands are dropped, the rest run; the line then deletes itself.
    void Release();
    bool Idle() const { return !running_ && items_.isEmpty(); }
    int Waiting() const { return items_.size(); }

private:
    struct Item {
        TTransferJob::TransferBody body;
        QPointer<QObject> context;
        std::function<void(int)> done;
        bool mustReach = false;
        bool poll = false;
    };
    void Next();

    QList<Item> items_;
    QPointer<TTransferJob> running_;
    bool runningPoll_ = false;
    bool released_ = false;
};
