#pragma once
// Manual program runs: a sequence of up to 8 programs repeated on one unit, and two program sets
// started on many units at once by broadcast. The engines decide; the unit reads and starts are
// made by their callers (a window's transfer jobs, or the command-line tool in a loop), so the
// engines run on any clock and the GUI thread never waits on a line.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

constexpr int kSequenceSteps = 8;

// What a poll of the sequence asks its caller to do next.
struct TSequenceStep {
    bool keepPolling = false;   // Timer1 on again
    int startProgram = -1;      // start this program now, then report with OnStartResult
    bool sound = false;         // the sound dialog, modal, before anything else
    int startErrorDetail = -1;  // the start-failure box with this detail code
    bool stopped = false;       // the sequence has stopped: Start enabled, Pause up
};

// Status texts 1..8; 0 is an empty status.
enum TSequenceStatus { SEQ_NONE = 0, SEQ_START = 1, SEQ_EXECUTION = 2, SEQ_WAITING = 3, SEQ_ALARM = 4,
                       SEQ_ERROR = 5, SEQ_PAUSE = 6, SEQ_NG_STOP = 7, SEQ_NOT_STARTED = 8 };
QString SequenceStatusDefault(int n);     // "Start" .. "It doesn't start"

class TSequenceEngine {
public:
    // Settings (section CMope).
    int NGProcessing = 0;                 // 0 disregard, 1 stop, 2 stop with sound
    QString SoundFile;
    int WaitAfterStart = 0;               // ms
    int ComErrorRetryCount = 3;
    bool StartErrorMessage = true;

    // Start: false when the sequence is already polling (nothing happens). A paused sequence goes
    // on; otherwise the sequence is prepared anew from the grid's cells and the cycle count.
    // True: poll at once.
    bool Start(const QStringList &programCells, const QStringList &intervalCells, const QString &cycles);
    // Stop: at once while paused (true), else at the next start of the first step.
    bool Stop();
    // Emergency stop: at once (the caller sends the stop request to the unit).
    void Emergency();
    // Pause pressed or released; true when a poll must run at once (released while paused).
    bool SetPause(bool down);

    // One poll's run state (TWinComms::ReadRunState's result and out value) at now.
    TSequenceStep OnRunState(int runState, int32_t runWord, int64_t now);
    // The start asked for by the poll ended with result and detail (after the wait after start).
    TSequenceStep OnStartResult(int result, int detail);

    bool Polling() const { return polling_; }
    bool Paused() const { return paused_; }
    int Status() const { return status_; }
    int AlarmCode() const { return alarm_; }
    // The status text from the texts 1..8 (index 0 unused), "%4.4X" filled for the alarm.
    QString StatusText(const QStringList &texts) const;
    QString ProgramText() const { return pno_; }     // PNo
    QString StepText() const { return stp_; }        // Stp
    QString CycleText() const { return cnt_; }       // Cnt
    int StepCount() const { return stepCount_; }
    int Program(int step) const { return step >= 0 && step < kSequenceSteps ? programs_[step] : 0; }

private:
    TSequenceStep Stopped(int status);

    int programs_[kSequenceSteps] = {};
    int intervals_[kSequenceSteps] = {};
    int stepCount_ = 0, nextStep_ = 0, cycles_ = 0, doneCycles_ = 0, lastStep_ = 0, lastState_ = -1;
    int comErrors_ = 0;
    bool stopRequest_ = false;
    bool polling_ = false;
    bool paused_ = false;       // Pause is down
    bool pausedStop_ = false;   // polling ended on Pause
    int64_t deadline_ = 0;      // when the next step may start (kept across sequences)
    int status_ = SEQ_NONE;
    int alarm_ = 0;
    QString pno_, stp_, cnt_ = QStringLiteral("");
};

// ---------------------------------------------------------------- program sets on many units

constexpr int kSetUnits = 31;       // unit 32 never takes part
enum TSetNgPolicy { SET_NG_CONTINUE = 0, SET_NG_SPINDLE_STOP = 1, SET_NG_ALL_STOP = 2 };

struct TSetStart {
    bool broadcast = false;                 // start the set's programs (programs below)
    std::array<int32_t, 32> programs {};    // for StartProgramsMulti
    int nextIntervalMs = 100;               // Timer1's interval when it is started next
};

struct TSetCheck {
    bool running = false;       // Timer2 goes on
    bool stopped = false;       // the run has stopped
    bool startNext = false;     // Timer1 starts (interval from the last set start)
};

class TSetEngine {
public:
    int NGAlarmFlg = SET_NG_CONTINUE;

    // From the table: ticked[u-1] non-zero takes part, set1/set2 the programs. False: no ticked
    // unit with a set-1 program (message 136), nothing starts.
    bool Start(const int32_t ticked[kSetUnits], const int32_t set1[kSetUnits], const int32_t set2[kSetUnits],
               const QString &frequency);
    // The set start; programInterval / sequenceInterval: the lists' texts in seconds.
    TSetStart SetStart(const QString &programInterval, const QString &sequenceInterval);
    // Units 1..32 with a program in the current set, to be polled for the end of the set.
    std::vector<int> UnitsToPoll() const;
    // The run states of UnitsToPoll (same order): low 16 bits the code, runWords D000008.
    TSetCheck OnRunStates(const std::vector<int> &units, const std::vector<int> &states,
                          const std::vector<int32_t> &runWords);
    void Stop() { stopRequest_ = true; }
    // Stops the run; the units to stop by broadcast: 1 for every unit with a program in either set.
    std::array<int32_t, 32> Emergency();

    bool Running() const { return running_; }
    int StartedCycles() const { return startedCycles_; }
    int CurrentSet() const { return currentSet_; }
    int Program(int set, int unit) const;

private:
    bool AnyProgram(int set) const;

    int32_t programs_[2][32] = {};
    int startedCycles_ = 0;
    int currentSet_ = 0;
    int frequency_ = 0;
    bool stopRequest_ = false;
    bool running_ = false;
};

// The integer a text holds, 0 when it holds none (cells, counts).
int RunTextInt(const QString &text);
