/*
 * Two engines decide manual program runs and leave every unit access to their caller. For a
 * sequence, the caller feeds each run state to OnRunState, carries out the step it returns and
 * reports a start through OnStartResult, until Stopped ends the polling. For program sets,
 * SetStart hands out the current set, UnitsToPoll names its units, and OnRunStates waits for their
 * end before it turns to the other set. Both keep their whole state in members, so calls must come
 * in that order, and results that arrive after a stop are ignored.
 */
#include "ProgramRuns.h"

#include "UnitStateRecords.h"

#include <algorithm>

// Text with anything after the digits ("5s") or a number too large for int also gives 0, which
// callers treat like an empty cell.
int RunTextInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString SequenceStatusDefault(int n)
{
    // The order must follow TSequenceStatus, because the status is used directly as the index.
    static const char *const texts[] = {"",      "Start", "Execution", "Execution waiting", "Alarm (%4.4X)",
                                        "Error", "Pause", "NG stop",   "It doesn't start"};
    return n >= 0 && n <= 8 ? QString::fromLatin1(texts[n]) : QString();
}

// ---------------------------------------------------------------- sequence on one unit

bool TSequenceEngine::Start(const QStringList &programCells, const QStringList &intervalCells, const QString &cycles)
{
    if (polling_)
        return false;
    // Resuming keeps step, cycle, deadline and a pending stop request. pausedStop_ is required:
    // with Pause down but nothing interrupted, a new sequence is prepared and the pause is
    // dropped.
    if (paused_ && pausedStop_) {
        paused_ = false;
        pausedStop_ = false;
        polling_ = true;
        return true;
    }
    paused_ = false;
    pausedStop_ = false;
    stopRequest_ = false;
    std::fill(std::begin(programs_), std::end(programs_), 0);
    std::fill(std::begin(intervals_), std::end(intervals_), 0);
    stepCount_ = nextStep_ = cycles_ = doneCycles_ = lastStep_ = 0;
    for (int c = 0; c < kSequenceSteps; ++c) {
        const int program = c < programCells.size() ? RunTextInt(programCells[c]) : 0;
        // The first empty, zero or unreadable cell ends the list: 12, blank, 7 gives one step, not
        // two.
        if (program == 0)
            break;
        programs_[stepCount_] = program;
        intervals_[stepCount_] = c < intervalCells.size() ? RunTextInt(intervalCells[c]) : 0;
        ++stepCount_;
    }
    cycles_ = RunTextInt(cycles);
    cnt_ = QStringLiteral("0");
    // -1 means no state seen yet, so the first standby poll starts step one without waiting for an
    // interval.
    lastState_ = -1;
    comErrors_ = 0;
    polling_ = true;
    return true;
}

// Common exit of every stop. Program, step and cycle texts stay readable afterwards; Start resets
// the counters.
TSequenceStep TSequenceEngine::Stopped(int status)
{
    TSequenceStep s;
    s.stopped = true;
    polling_ = false;
    paused_ = false;
    pausedStop_ = false;
    status_ = status;
    return s;
}

// While polling this only leaves a request. OnRunState honours it when the next step is the first,
// so the remaining steps of the cycle still run.
bool TSequenceEngine::Stop()
{
    if (paused_ || !polling_) {
        Stopped(SEQ_NONE);
        return true;
    }
    stopRequest_ = true;
    return false;
}

void TSequenceEngine::Emergency()
{
    Stopped(SEQ_NONE);
}

// Pressing does not end polling: OnRunState does that at the next standby poll, so a running
// program finishes. A release before that poll just cancels the pause and needs no extra poll.
bool TSequenceEngine::SetPause(bool down)
{
    if (down) {
        paused_ = true;
        return false;
    }
    paused_ = false;
    if (!pausedStop_)
        return false;
    pausedStop_ = false;
    polling_ = true;
    return true;
}

TSequenceStep TSequenceEngine::OnRunState(int runState, int32_t runWord, int64_t now)
{
    TSequenceStep s;
    if (!polling_)
        return s;
    // The unit asks to stop: as Stop, and no poll follows. A sequence left waiting for a poll that
    // never comes would show a status nobody updates, so it is stopped.
    if ((uint32_t(runWord) >> 16) & 0x1) {
        Stop();
        return Stopped(SEQ_NONE);
    }
    const int code = runState & 0xFFFF;
    // Any answer clears the count, so only failures in a row add up: with a retry count of 3, the
    // fourth one stops the sequence.
    if (runState != UNIT_CODE_NO_ANSWER)
        comErrors_ = 0;
    if (runState == UNIT_CODE_RUNNING) {
        status_ = SEQ_EXECUTION;
        lastState_ = runState;
        s.keepPolling = true;
        return s;
    }
    if (code == UNIT_CODE_ALARM) {
        // The upper 16 bits carry the alarm's number; 0x0012 there is shown as "0012".
        alarm_ = (uint32_t(runState) >> 16) & 0xFFFF;
        lastState_ = runState;
        TSequenceStep a = Stopped(SEQ_ALARM);
        a.sound = true;
        return a;
    }
    if (runState != UNIT_CODE_STANDBY) {
        // No answer (or a state this window does not know): the last state stays.
        if (++comErrors_ > ComErrorRetryCount)
            return Stopped(SEQ_ERROR);
        s.keepPolling = true;
        return s;
    }

    bool startDue = false;
    if (lastState_ == -1) {
        startDue = true;
    } else if (lastState_ == UNIT_CODE_RUNNING) {
        // Looked at only on the change from running to standby, once per finished run, and before
        // the pause check, so it stops a paused sequence too.
        if (NGProcessing != 0 && (runWord & 0x40)) {
            TSequenceStep n = Stopped(SEQ_NG_STOP);
            n.sound = NGProcessing == 2 && !SoundFile.isEmpty();
            lastState_ = runState;
            return n;
        }
        status_ = SEQ_WAITING;
        // The interval belongs to the step that just ran, and now must be in milliseconds: 5 s at
        // now 20000 gives 25000. The cast comes before the multiplication to keep it in 64 bits.
        deadline_ = now + int64_t(intervals_[std::clamp(lastStep_, 0, kSequenceSteps - 1)]) * 1000;
    } else if (doneCycles_ < cycles_) {
        startDue = now >= deadline_;
    } else {
        lastState_ = runState;
        return Stopped(SEQ_NONE);
    }
    if (paused_) {
        // The run that just ended is looked at again after the release.
        status_ = SEQ_PAUSE;
        // lastState_ is deliberately left alone here. After a release the change from running is
        // seen again, and the full interval counts from then.
        polling_ = false;
        pausedStop_ = true;
        return s;
    }
    lastState_ = runState;
    if (startDue) {
        if (stopRequest_ && nextStep_ == 0)
            return Stopped(SEQ_NONE);
        status_ = SEQ_START;
        pno_ = QString::asprintf("%2.2d", programs_[nextStep_]);
        s.startProgram = programs_[nextStep_];
        return s;
    }
    s.keepPolling = true;
    return s;
}

TSequenceStep TSequenceEngine::OnStartResult(int result, int detail)
{
    TSequenceStep s;
    if (!polling_)
        return s;
    // Step and cycle advance only on a confirmed start. With 3 steps, the third start returns to
    // step 0 and raises doneCycles_, so the sequence ends only after that run is over.
    if (result == START_STARTED) {
        stp_ = QString::number(nextStep_ + 1);
        cnt_ = QString::number(doneCycles_ + 1);
        lastStep_ = nextStep_;
        if (nextStep_ + 1 < stepCount_) {
            ++nextStep_;
        } else {
            nextStep_ = 0;
            ++doneCycles_;
        }
        s.keepPolling = true;
        return s;
    }
    if (result == START_NOT_SEEN)
        return Stopped(SEQ_NOT_STARTED);
    TSequenceStep f = Stopped(SEQ_START);
    if (StartErrorMessage)
        f.startErrorDetail = detail;
    return f;
}

QString TSequenceEngine::StatusText(const QStringList &texts) const
{
    if (status_ <= 0 || status_ >= texts.size())
        return QString();
    QString t = texts[status_];
    if (status_ == SEQ_ALARM) {
        // The language file's text is outside input: only the one "%4.4X" is filled.
        t.replace(QStringLiteral("%4.4X"), QString::asprintf("%4.4X", alarm_));
    }
    return t;
}

// ---------------------------------------------------------------- program sets

int TSetEngine::Program(int set, int unit) const
{
    return set >= 0 && set < 2 && unit >= 1 && unit <= 32 ? programs_[set][unit - 1] : 0;
}

bool TSetEngine::AnyProgram(int set) const
{
    return std::any_of(std::begin(programs_[set]), std::end(programs_[set]), [](int32_t p) { return p != 0; });
}

bool TSetEngine::Start(const int32_t ticked[kSetUnits], const int32_t set1[kSetUnits], const int32_t set2[kSetUnits],
                       const QString &frequency)
{
    std::fill(&programs_[0][0], &programs_[0][0] + 64, 0);
    startedCycles_ = 0;
    currentSet_ = 0;
    // Only 31 of the 32 columns are filled; the last stays 0 from the clearing above.
    for (int u = 0; u < kSetUnits; ++u)
        if (ticked[u]) {
            programs_[0][u] = set1[u];
            programs_[1][u] = set2[u];
        }
    if (!AnyProgram(0)) {
        running_ = false;
        return false;
    }
    frequency_ = RunTextInt(frequency);
    stopRequest_ = false;
    running_ = true;
    return true;
}

TSetStart TSetEngine::SetStart(const QString &programInterval, const QString &sequenceInterval)
{
    TSetStart s;
    bool ok = false;
    const int seconds = (currentSet_ == 0 ? programInterval : sequenceInterval).trimmed().toInt(&ok);
    // "2" gives 2000 ms, unreadable text 1000 ms, and zero or less 100 ms. The pause applies after
    // this set has ended.
    s.nextIntervalMs = ok ? seconds * 1000 : 1000;
    if (s.nextIntervalMs <= 0)
        s.nextIntervalMs = 100;
    if (AnyProgram(currentSet_)) {
        s.broadcast = true;
        std::copy(std::begin(programs_[currentSet_]), std::end(programs_[currentSet_]), s.programs.begin());
    }
    // A cycle counts when its second set is due, even if that set is empty and nothing is
    // broadcast.
    if (currentSet_ == 1)
        ++startedCycles_;
    return s;
}

std::vector<int> TSetEngine::UnitsToPoll() const
{
    std::vector<int> units;
    for (int u = 1; u <= 32; ++u)
        if (programs_[currentSet_][u - 1])
            units.push_back(u);
    return units;
}

TSetCheck TSetEngine::OnRunStates(const std::vector<int> &units, const std::vector<int> &states,
                                  const std::vector<int32_t> &runWords)
{
    TSetCheck c;
    if (!running_)
        return c;
    for (size_t i = 0; i < units.size() && i < states.size(); ++i) {
        const int unit = units[i];
        if (unit < 1 || unit > 32)
            continue;
        const int r = states[i] & 0xFFFF;
        const int32_t w = i < runWords.size() ? runWords[i] : 0;
        if (r == UNIT_CODE_RUNNING) {
            c.running = true;
            continue;
        }
        // A unit in standby with either bit of 0x18 set is handled like one in alarm.
        const bool ng = (r == UNIT_CODE_STANDBY && (w & 0x18)) || r == UNIT_CODE_ALARM;
        if (!ng)
            continue;
        if (NGAlarmFlg == SET_NG_SPINDLE_STOP) {
            // Clearing both sets takes the unit out of later starts and polls, while the others go
            // on.
            programs_[0][unit - 1] = 0;
            programs_[1][unit - 1] = 0;
        } else if (NGAlarmFlg == SET_NG_ALL_STOP) {
            running_ = false;
            // Drops a running flag that an earlier unit in the list may have set.
            c = TSetCheck();
            c.stopped = true;
            return c;
        }
    }
    if (c.running)
        return c;
    // A stop request waits for the second set, so a cycle is completed. With a frequency of 2 the
    // sets run 0, 1, 0, 1 and the run ends here.
    if ((!AnyProgram(0) && !AnyProgram(1)) || (stopRequest_ && currentSet_ == 1) || startedCycles_ >= frequency_) {
        running_ = false;
        c.stopped = true;
        return c;
    }
    c.startNext = true;
    currentSet_ ^= 1;
    return c;
}

std::array<int32_t, 32> TSetEngine::Emergency()
{
    std::array<int32_t, 32> chosen {};
    for (int u = 0; u < 32; ++u)
        chosen[u] = programs_[0][u] || programs_[1][u] ? 1 : 0;
    running_ = false;
    return chosen;
}
