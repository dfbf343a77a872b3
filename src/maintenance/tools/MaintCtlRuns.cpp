/*
 * Runs programs on units from the command line, either a sequence on one unit or two alternating
 * sets on several. The text arguments are checked and split first, then the sockets are opened,
 * and then a polling loop runs until its engine says stop. The engines decide what happens next;
 * the loops read the run states, send the starts and stops, wait and print. Ctrl-C only raises a
 * shared counter, which both loops look at between their accesses.
 */
#include "MaintCtlRuns.h"

#include "ProgramRuns.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
// The waits between two polls. They also bound how soon a Ctrl-C can be noticed, because the
// counter is read only once per poll.
constexpr int kSequencePollMs = 100;
constexpr int kSetPollMs = 200;

// Ctrl-C once: stop at the end of the cycle (or set 2); twice: emergency stop.
std::atomic<int> gInterrupts {0};
// Runs in signal context, where printing or talking to a unit isn't allowed; a lock-free atomic
// add is. The loops do the actual stopping.
void OnInterrupt(int) { gInterrupts.fetch_add(1); }
void CatchInterrupts()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // Lets restartable system calls carry on after the signal instead of failing with EINTR, so a
    // Ctrl-C isn't mistaken for a communication error there.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

// Prints the seconds since the start, 12345 ms as 12.345. The flush keeps the lines current when
// stdout is a pipe or a file, where it would otherwise be buffered in blocks.
void Say(const QElapsedTimer &t, const QString &text)
{
    std::printf("%8.3f  %s\n", t.elapsed() / 1000.0, qPrintable(text));
    std::fflush(stdout);
}

bool ParseUnit(const QString &text, int *unit)
{
    bool ok = false;
    *unit = text.toInt(&ok);
    return ok && *unit >= 1 && *unit <= 32;
}

// Each pass looks at Ctrl-C, reads the run state, lets the engine judge it, starts a program if
// the engine asks for one, prints a changed status and sleeps. The sockets must be open already.
int Execute(TWinComms &comms, int unit, const QStringList &programs, const QStringList &intervals,
            const QString &cycles, int ng)
{
    TSequenceEngine e;
    e.NGProcessing = ng;
    QStringList texts;
    for (int n = 0; n <= 8; ++n)
        texts << SequenceStatusDefault(n);
    QElapsedTimer t;
    t.start();
    CatchInterrupts();
    e.Start(programs, intervals, cycles);
    // Holds the status text printed last, so that a line appears on a change and not on every
    // poll.
    QString shown = QStringLiteral("-");
    int seen = 0;
    int code = kDone;
    while (e.Polling()) {
        // Read once per pass so that both tests see the same count. Two presses within one pass go
        // straight to the emergency stop.
        const int interrupts = gInterrupts.load();
        if (interrupts >= 2) {
            e.Emergency();
            comms.SendStopRequest(unit);
            Say(t, QStringLiteral("emergency stop"));
            break;
        }
        // The counter stays at 1 after the first press; seen makes sure that Stop is called once
        // and not on every later pass. A true result means there is nothing to wait for.
        if (interrupts == 1 && seen == 0) {
            seen = 1;
            if (e.Stop())
                break;
            Say(t, QStringLiteral("stop at the end of the cycle"));
        }
        int32_t word = 0;
        const int r = comms.ReadRunState(unit, &word);
        // The read result is passed on with the word, so a failed read is judged by the engine and
        // not here.
        TSequenceStep s = e.OnRunState(r, word, t.elapsed());
        if (s.startProgram >= 0) {
            // Printed before the start, since the start and the wait after it can take a while and
            // the status may have changed again by then.
            const QString text = e.StatusText(texts);
            if (text != shown)
                Say(t, (shown = text) + QStringLiteral("\tP") + e.ProgramText());
            int detail = 0;
            const int result = comms.StartProgram(unit, s.startProgram, &detail);
            if (result == START_STARTED && e.WaitAfterStart > 0)
                QThread::msleep(e.WaitAfterStart);
            // Replaces the step from OnRunState: the sound, the error detail and keepPolling
            // tested below are then those of the start.
            s = e.OnStartResult(result, detail);
        }
        const QString text = e.StatusText(texts);
        if (text != shown) {
            shown = text;
            Say(t, text + QStringLiteral("\tP%1\tstep %2\tcycle %3").arg(e.ProgramText(), e.StepText(), e.CycleText()));
        }
        if (s.sound)
            Say(t, QStringLiteral("(sound)"));
        if (s.startErrorDetail >= 0) {
            Say(t, QStringLiteral("start failed (%1)").arg(s.startErrorDetail));
            code = kFailed;
        }
        if (!s.keepPolling)
            break;
        QThread::msleep(kSequencePollMs);
    }
    if (e.Status() != SEQ_NONE && e.Status() != SEQ_START)
        code = kFailed;
    if (e.Status() == SEQ_START && code == kDone)
        code = kFailed;
    if (shown != QString())
        Say(t, QString());
    return code;
}

// The outer loop handles one set per pass: start it by broadcast, poll until it has finished, wait
// the interval. ticked, s1 and s2 are indexed by unit - 1, and program 0 means none.
int ExecuteMulti(TWinComms &comms, const int32_t ticked[kSetUnits], const int32_t s1[kSetUnits],
                 const int32_t s2[kSetUnits], const QString &times, const QString &pi, const QString &si, int ng)
{
    TSetEngine e;
    e.NGAlarmFlg = ng;
    if (!e.Start(ticked, s1, s2, times)) {
        std::fprintf(stderr, "no unit with a program of set 1\n");
        return kBadUse;
    }
    QElapsedTimer t;
    t.start();
    CatchInterrupts();
    int stopSeen = 0;
    while (e.Running()) {
        const TSetStart start = e.SetStart(pi, si);
        if (start.broadcast) {
            QString units;
            for (int u = 1; u <= 32; ++u)
                if (start.programs[u - 1])
                    units += QStringLiteral(" %1=P%2").arg(u).arg(start.programs[u - 1]);
            Say(t, QStringLiteral("set %1 start:%2").arg(e.CurrentSet() + 1).arg(units));
            comms.StartProgramsMulti(start.programs.data(), false);
        }
        Say(t, QStringLiteral("ErCnt %1").arg(e.StartedCycles()));
        TSetCheck c;
        // Sleeps before the first poll, so the units have at least 200 ms after the broadcast
        // before their state is read.
        do {
            QThread::msleep(kSetPollMs);
            if (gInterrupts.load() >= 2) {
                // The engine is told first because it returns the units that the stop has to
                // address.
                const auto chosen = e.Emergency();
                comms.StopProgramsMulti(chosen.data());
                Say(t, QStringLiteral("emergency"));
                return kFailed;
            }
            // stopSeen is declared outside both loops, so one press calls Stop once in the whole
            // run although the counter keeps its 1.
            if (gInterrupts.load() == 1 && !stopSeen) {
                stopSeen = 1;
                e.Stop();
                Say(t, QStringLiteral("stop after set 2"));
            }
            const std::vector<int> units = e.UnitsToPoll();
            // states[i] and words[i] belong to units[i]. A failed read still adds an entry to
            // both, otherwise the later units would be matched with the wrong state.
            std::vector<int> states;
            std::vector<int32_t> words;
            for (int u : units) {
                int32_t w = 0;
                states.push_back(comms.ReadRunState(u, &w));
                words.push_back(w);
            }
            c = e.OnRunStates(units, states, words);
        } while (c.running);
        if (!c.startNext)
            break;
        QThread::msleep(start.nextIntervalMs);
    }
    Say(t, QStringLiteral("stopped"));
    return kDone;
}
}

const char *RunVerbsUsage()
{
    return "  execute UNIT P:S[,P:S...] [--cycles N] [--ng disregard|stop]\n"
           "                                 run programs P one after the other, S seconds after each\n"
           "                                 run, for N cycles (10); each status change with its time.\n"
           "                                 Ctrl-C stops at the end of the cycle, twice at once\n"
           "  execute-multi U=P1/P2[,...] --times N --intervals A,B [--ng continue|spindle|all]\n"
           "                                 start set 1 then set 2 on the units by broadcast, A s after\n"
           "                                 set 1 and B s after set 2, N times; prints set starts and\n"
           "                                 ErCnt. Ctrl-C stops after set 2, twice sends the emergency\n";
}

// args is a copy, since the options are taken out of it before the positional arguments are
// counted.
int RunVerb(TWinComms &comms, const QString &command, QStringList args)
{
    // Leaves value alone when the option is absent, so a default set before the call stays. An
    // option without a value stays in args and fails the count later.
    const auto option = [&args](const char *name, QString *value) {
        const int i = args.indexOf(QLatin1String(name));
        if (i < 0 || i + 1 >= args.size())
            return false;
        *value = args[i + 1];
        // The value goes first; removing the name first would shift the value to index i.
        args.removeAt(i + 1);
        args.removeAt(i);
        return true;
    };
    if (command == QLatin1String("execute")) {
        QString cycles = QStringLiteral("10"), ng = QStringLiteral("disregard");
        option("--cycles", &cycles);
        option("--ng", &ng);
        int unit = 0;
        if (args.size() != 2 || !ParseUnit(args[0], &unit) || (ng != QLatin1String("disregard") && ng != QLatin1String("stop")))
            return kBadUse;
        QStringList programs, intervals;
        // "3:5,7" gives programs 3,7 and intervals 5,0, since a step without a colon waits 0
        // seconds. The size is tested before the append, so kSequenceSteps steps fit and one more
        // is bad use.
        for (const QString &step : args[1].split(QLatin1Char(','))) {
            const QStringList ps = step.split(QLatin1Char(':'));
            bool ok1 = false, ok2 = false;
            const int p = ps[0].toInt(&ok1);
            const int s = ps.size() == 2 ? ps[1].toInt(&ok2) : 0;
            if (!ok1 || (ps.size() == 2 && !ok2) || ps.size() > 2 || p < 1 || p > 31 || s < 0 || s > 999
                || programs.size() == kSequenceSteps)
                return kBadUse;
            programs << QString::number(p);
            intervals << QString::number(s);
        }
        if (!comms.OpenSockets()) {
            std::fprintf(stderr, "cannot open the line sockets\n");
            return kFailed;
        }
        return Execute(comms, unit, programs, intervals, cycles, ng == QLatin1String("stop") ? 1 : 0);
    }
    if (command == QLatin1String("execute-multi")) {
        QString times, intervals, ng = QStringLiteral("continue");
        // Both options are required here; only --ng has a default.
        if (!option("--times", &times) || !option("--intervals", &intervals))
            return kBadUse;
        option("--ng", &ng);
        const QStringList ab = intervals.split(QLatin1Char(','));
        // An unknown policy becomes -1 and is refused by the next test. times.toInt() gives 0 for
        // text that is no number, which the same test refuses.
        const int policy = ng == QLatin1String("continue") ? 0 : ng == QLatin1String("spindle") ? 1 : ng == QLatin1String("all") ? 2 : -1;
        if (args.size() != 1 || ab.size() != 2 || policy < 0 || times.toInt() < 1)
            return kBadUse;
        int32_t ticked[kSetUnits] = {}, s1[kSetUnits] = {}, s2[kSetUnits] = {};
        for (const QString &item : args[0].split(QLatin1Char(','))) {
            const QStringList up = item.split(QLatin1Char('='));
            const QStringList p = up.size() == 2 ? up[1].split(QLatin1Char('/')) : QStringList();
            // ok2 starts as true because the second program is optional: 5=3/4 gives programs 3
            // and 4, while 5=3 leaves p2 at 0 without parsing anything.
            bool ok = false, ok1 = false, ok2 = true;
            const int unit = up[0].toInt(&ok);
            if (!ok || unit < 1 || unit > kSetUnits || p.isEmpty() || p.size() > 2)
                return kBadUse;
            const int p1 = p[0].toInt(&ok1);
            const int p2 = p.size() == 2 ? p[1].toInt(&ok2) : 0;
            if (!ok1 || !ok2 || p1 < 0 || p1 > 31 || p2 < 0 || p2 > 31)
                return kBadUse;
            // A unit named twice keeps its last entry: 5=3/4,5=6 ends with s1[4] = 6 and s2[4] =
            // 0.
            ticked[unit - 1] = 1;
            s1[unit - 1] = p1;
            s2[unit - 1] = p2;
        }
        if (!comms.OpenSockets()) {
            std::fprintf(stderr, "cannot open the line sockets\n");
            return kFailed;
        }
        return ExecuteMulti(comms, ticked, s1, s2, times, ab[0], ab[1], policy);
    }
    return -1;
}
