/*
 * Gathers the counters of the receive threads, the line sockets and the ring into one plain
 * struct, and turns its rows, columns and totals into display text. Read starts from a fresh
 * struct on each call, so nothing accumulates here between refreshes. Reset clears the counts at
 * their sources, which the next Read then picks up.
 */
#include "ThreadDebugFigures.h"

#include "DataManager.h"
#include "ReceiveThread.h"
#include "WinComms.h"

QString TThreadDebugFigures::ActionTitle(int row)
{
    static const char *const kTitles[ActionRows] = {"Loop", "Receive", "Numerical", "Revival", "Error"};
    return row >= 0 && row < ActionRows ? QString::fromLatin1(kTitles[row]) : QString();
}

QString TThreadDebugFigures::CodeTitle(int row)
{
    static const char *const kTitles[CodeRows] = {"Write", "Timeout", "Checksum", "Frame", "Spindle", "NAK", "Other"};
    return row >= 0 && row < CodeRows ? QString::fromLatin1(kTitles[row]) : QString();
}

// Column 0 holds the row titles, so column 1 stands for line index 0 of the arrays.
QString TThreadDebugFigures::ColumnTitle(int col)
{
    if (col == 0)
        return QStringLiteral("Area");
    return col >= 1 && col <= Lines ? QString::number(col) : QString();
}

namespace {
// The highest byte comes first: 0x01020304 gives 1, 2, 3, 4.
QString QHostAddressText(uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}
}

QString TThreadDebugFigures::Note() const
{
    // The second literal is a string of its own, so its %1 starts again and takes the bound
    // address, not Lost.
    return QStringLiteral("Since start: lost (ring full) %1, refused by the ring %2\n"
                          "Since reset: refused by the polls %3, lines left closed %4")
        .arg(Lost).arg(RingRefused).arg(PollRefused).arg(LeftClosed)
        + QStringLiteral("\nLines bound to %1").arg(BoundTo < 0 ? QStringLiteral("(closed)")
                                                     : BoundTo == 0 ? QStringLiteral("any address")
                                                                    : QHostAddressText(uint32_t(BoundTo)));
}

TThreadDebugFigures TThreadDebugFigures::Read(TReceiveThread *const threads[Lines], TWinComms *comms,
                                              const TDataManager *ring)
{
    TThreadDebugFigures f;
    for (int line = 0; line < Lines; ++line) {
        if (TReceiveThread *t = threads ? threads[line] : nullptr) {
            // One call supplies all the thread's values for this pass; row 3 is filled from the
            // socket below.
            const TReceiveThreadFigures tf = t->Figures();
            f.Action[0][line] = tf.Loops;
            f.Action[1][line] = tf.Receives;
            f.Action[2][line] = tf.Numerical;
            f.Action[4][line] = tf.Errors;
            f.LeftClosed += tf.ReopenFailures;
        }
        if (TWinSocket *s = comms ? comms->Line(line) : nullptr) {
            f.Action[3][line] = s->RevivalCount();
            for (int k = 0; k < CodeRows; ++k) {
                // Codes start at 1, so row 0 asks for code 1 and row 6 for code 7.
                f.Reads[k][line] = s->ReadCount(k + 1);
                f.Writes[k][line] = s->WriteCount(k + 1);
            }
            f.PollRefused += s->BadValueCount();
            // The first open line with an address of 0 or above decides; later lines are not
            // compared with it.
            if (s->IsOpen() && f.BoundTo < 0)
                f.BoundTo = s->BoundAddress();
        }
    }
    if (ring) {
        f.Lost = ring->LostCount();
        f.RingRefused = ring->RefusedCount();
    }
    return f;
}

void TThreadDebugFigures::Reset(TReceiveThread *const threads[Lines], TWinComms *comms)
{
    for (int line = 0; line < Lines; ++line) {
        if (TReceiveThread *t = threads ? threads[line] : nullptr)
            t->ResetFigures();
        // Threads and sockets are tested separately, so a missing thread does not keep its line's
        // counters from being reset.
        if (TWinSocket *s = comms ? comms->Line(line) : nullptr) {
            s->ResetCounters();
            s->ResetBadValueCount();
        }
    }
}
