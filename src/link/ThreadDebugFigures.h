#pragma once
// What the thread debug window shows once a second: per line the receive thread's passes,
// polls, results and consecutive errors, the line's revivals and its poll reads and writes by
// failure code; below them what the ring lost or refused and the lines a reconnect left closed.
#include <QString>

#include <cstdint>

class TDataManager;
class TReceiveThread;
class TWinComms;

struct TThreadDebugFigures {
    static constexpr int Lines = 4;
    static constexpr int ActionRows = 5;    // "Loop", "Receive", "Numerical", "Revival", "Error"
    static constexpr int CodeRows = 7;      // codes 1..7: "Write" .. "Other"

    int64_t Action[ActionRows][Lines] = {};
    int64_t Reads[CodeRows][Lines] = {};    // row k: code k + 1
    int64_t Writes[CodeRows][Lines] = {};
    // Kept by the ring since start (the status bar's "Lost" shows the first).
    uint64_t Lost = 0;                      // results and waves lost in the units, and ring drops
    uint64_t RingRefused = 0;               // results with values the ring refused
    // Kept by the lines and threads since start or "Reset".
    int64_t PollRefused = 0;                // unit values the polls refused (pointers, counts)
    int64_t LeftClosed = 0;                 // lines a reconnect could not open again
    // Local address the open lines are bound to (host order; 0 = any); -1 with no line open.
    int64_t BoundTo = -1;

    static QString ActionTitle(int row);    // row 0..4
    static QString CodeTitle(int row);      // row 0..6
    static QString ColumnTitle(int col);    // "Area", "1" .. "4"
    QString Note() const;                   // the label below the grids, three lines

    // threads[line] and the lines of comms (either may be missing: its cells stay 0).
    static TThreadDebugFigures Read(TReceiveThread *const threads[Lines], TWinComms *comms,
                                    const TDataManager *ring);
    // "Reset": every thread's counters (the error counter too, so the count toward
    // ErrorReconnect begins again) and every line's counters. The ring's figures stay: the
    // status bar's "Lost" shows them since start.
    static void Reset(TReceiveThread *const threads[Lines], TWinComms *comms);
};
