#pragma once
// One polling thread per line: visits the enabled units of its line in turn, keeps each unit's
// status, hands new results to the ring, answers post-judge requests, and pauses, drains and
// reconnects after failed polls.
#include "Clock.h"
#include "DataManager.h"
#include "ReceiveSetting.h"
#include "ResultDecode.h"
#include "UnitStatus.h"
#include "VmkRecords.h"
#include "WaveUtil.h"
#include "WinSocket.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TWinComms;
class TReceiveThreadGroup;

// Section "ReceiveThread" of the main settings file.
struct TReceiveThreadSettings {
    int SpindleWaitingInterval = 0;     // ms per pass; 0 = from the number of units
    // ms a unit whose status read went unanswered rests (its late datagrams are discarded by
    // the other units' polls meanwhile); 0 = none. The other units of the line go on.
    int ErrorPacketClearTime = 2000;
    // Error pause of every line: screens' transfers wait it after a failed attempt; the polls
    // retry at once, and it is the least rest of a silent unit.
    int ReceiveErrorInterval = 500;
    int ErrorReconnect = 0;             // failed polls in a row before all lines reconnect; 0 = never

    // Reads the section and writes it back at once, so the keys always appear in the file.
    static TReceiveThreadSettings ReadWrite(const QString &settingsFile);
};

// The post-judge engine as a receive thread sees it.
class IPostJudgeEngine {
public:
    virtual ~IPostJudgeEngine() = default;
    // The 16-bit answer for post-judge number n; -1 when its file cannot be loaded.
    virtual int16_t Judge(int number, const VMKWAVE &wave) = 0;
};

// Stands in until a post-judge engine exists: no file can be loaded, so every request gets -1.
class TNoPostJudge : public IPostJudgeEngine {
public:
    int16_t Judge(int, const VMKWAVE &) override { return -1; }
};

// Everything the four threads work with. The owner changes it only while the threads are stopped.
struct TCollectionSetup {
    TWinComms *Comms = nullptr;
    TDataManager *Ring = nullptr;
    const TReceiveSettingTable *Receive = nullptr;   // the 32 receive records
    TReceiveThreadSettings Settings;
    bool PostjudgeUse = false;          // MainMenu/PostjudgeUse
    int AreaNumber = 0;                 // area status block 0..3 (folder settings) at creation
    IClock *Clock = nullptr;            // pacing and reconnect waits; nullptr = the system clock
    std::function<std::unique_ptr<IPostJudgeEngine>()> MakePostJudge;   // empty = TNoPostJudge
    // Called on the receive thread when a collection start read a unit's result layout (the
    // owner puts it into the unit's receive record on its own thread).
    std::function<void(int unit, TResultLayout layout)> LayoutRead;
};

// What a collection start does for one unit, at its thread's first visit of it (so no unit
// that does not answer ever holds up the window); a unit that does not answer is tried again
// at its next visit, and is not polled for results before.
struct TUnitStart {
    bool Armed = false;
    bool ReadKind = false;      // the result layout from the unit's type word
    bool Skip = false;          // read pointers one behind the write pointers
    // With Skip: index of the newest result stored from the unit (-1: none stored, so of what
    // the unit holds only its newest result is collected). The results after it that the unit's
    // ring still holds are fetched from the ring first (acknowledged before but never stored, or
    // held back by the unit), as far as HeldUpTo; the skip passes over only the rest.
    int LastStored = -1;
    // With LastStored: the unit's newest index when collection was last switched off on purpose;
    // what it pressed after that is skipped (its newest result still collected) and counted.
    // -1: collection ended without being switched off (a crash, a kill, a power loss), so
    // everything after LastStored is collected.
    int HeldUpTo = -1;
};

// Text of the area status block of area 0..3 (area 0 for any other value), kAreaStatusBlocks.
const char *AreaStatusAddress(int areaNumber);

// Figures of one thread for the debug window.
struct TReceiveThreadFigures {
    uint16_t Loops = 0;
    uint16_t Receives = 0;
    int32_t Paused = 0;
    int32_t Errors = 0;             // failed polls in a row
    int32_t Numerical = 0;          // results handed to the ring
    int32_t Reconnects = 0;         // reconnects this thread started
    int32_t ReopenFailures = 0;     // reconnects after which this thread's line stayed closed
    int32_t PostJudges = 0;         // post-judge requests answered
    int32_t Interval = 0;
    int32_t CurrentUnit = -1;
};

class TReceiveThread {
public:
    // run false: no thread is started; tests drive single passes through Pass().
    TReceiveThread(const TCollectionSetup &setup, int line, TReceiveThreadGroup *group = nullptr,
                   bool run = true);
    ~TReceiveThread();
    TReceiveThread(const TReceiveThread &) = delete;
    TReceiveThread &operator=(const TReceiveThread &) = delete;

    // Prepares polling of the line (statuses cleared, line address set, first unit chosen);
    // false when no enabled unit is on the line. activate: polling on.
    bool Start(bool activate);
    // Polling off; returns once the current pass (poll, drain, reconnect) has ended.
    bool Stop();
    bool IsActive() const { return active_.load(); }

    int PollKindOf(int unitIndex) const;
    int NextUnit(int unitIndex) const;
    void UpdateInterval();
    int Interval() const { return interval_.load(); }
    int16_t JudgePostJudgeWave(int number, const VMKWAVE &wave);

    // The unit's status record, always whole (unitIndex 0..31).
    STUNITSTATUS UnitStatus(int unitIndex) const { return board_.Read(unitIndex); }
    TReceiveThreadFigures Figures() const;
    // Zeroes the counters, the error counter too: ErrorReconnect then needs as many failed polls
    // in a row again.
    void ResetFigures();
    int Line() const { return line_; }
    // Arms the collection start of each unit index 0..31 (units[i]); only while the thread does
    // not poll (before Start). Units whose entry is not armed keep what they had.
    void ArmUnitStarts(const TUnitStart *units);
    // The unit's collection start has not yet been done (it did not answer so far).
    bool UnitStartPending(int unitIndex) const;
    // Results fetched from the units' rings at a collection start, since the thread was made.
    int32_t Refetched() const { return refetched_.load(); }
    // The unit's newest result index as this thread last saw it (-1: not known). Read while the
    // thread does not poll (after Stop): what a collection switched off leaves in the unit.
    int NewestIndex(int unitIndex);

    // One pass of the loop without its sleep (what the thread runs; tests call it directly).
    void Pass();
    void SetPaused(bool paused) { paused_.store(paused); }
    // The Post judge switch of the main menu: takes effect from the next poll.
    void SetPostjudgeUse(bool on) { postjudgeUse_.store(on); }
    bool PostjudgeUse() const { return postjudgeUse_.load(); }
    // AreaNumber of the folder settings: the next poll reads and acknowledges that area's block.
    void SetAreaNumber(int area) { areaNumber_.store(area); }
    int AreaNumber() const { return areaNumber_.load(); }

private:
    friend class TReceiveThreadGroup;   // counts a line left closed by a reconnect
    void Execute();
    void PassLocked();
    void AnswerPostJudge(int unit, int number, int areaNumber);
    // The unit at index or the next one after it that is not resting; -1 when all rest.
    int NextAwakeUnit(int unitIndex);
    bool StartUnit(int unitIndex, int area);
    void CountIndex(int unitIndex, const STRAWRESULT &raw, bool waveLost);
    void HandOn(int unitIndex, const STRECEIVESETTING &record);

    // A unit's collection as this thread keeps it; touched only with the pass mutex held.
    struct TUnitCollect {
        TUnitStart start;
        int layout = -1;            // from the collection start; -1: the receive record's
        int lastIndex = -1;         // index of the last result read, -1: none yet
        int refetchNext = 0;        // numerical ring entry fetched again next
        int refetchIndex = 0;       // the result index that entry must still hold
        int refetchLeft = 0;
        // A result index known at a numerical ring entry: with the write pointer of each poll it
        // gives the unit's newest index, also while its results wait in it.
        int anchorIndex = -1;
        int anchorEntry = -1;
        int newest = -1;
        int64_t restUntil = 0;      // clock time before which a silent unit is not polled
    };
    void NoteNewest(int unitIndex, const TWinSocket::TPollResult &r, TResultLayout layout);
    TUnitCollect units_[32];
    std::atomic<bool> startPending_[32] {};
    std::atomic<int32_t> refetched_{0};
    bool sweepStarts_ = false;          // the next pass does every armed unit's start first

    TCollectionSetup setup_;
    const int line_;
    TReceiveThreadGroup *group_;
    IClock &clock_;
    std::unique_ptr<IPostJudgeEngine> postJudge_;
    TUnitStatusBoard board_;
    STUNITSTATUS work_[32] {};          // the thread's own copies; published after every poll
    std::unique_ptr<STRAWRESULT> raw_;
    std::unique_ptr<VMKWAVE> postJudgeWave_;
    STZONETABLEPC zone_ {};

    std::mutex passMutex_;              // held for each whole pass; Stop and Start wait on it
    std::atomic<bool> terminate_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> postjudgeUse_{false};
    std::atomic<int> areaNumber_{0};
    std::atomic<bool> catchUp_{false};      // the last poll left results behind: no pacing sleep
    std::atomic<int> current_{-1};
    std::atomic<int> interval_{10};
    std::atomic<uint16_t> loops_{0};
    std::atomic<uint16_t> receives_{0};
    std::atomic<int32_t> errors_{0};
    std::atomic<int32_t> numerical_{0};
    std::atomic<int32_t> reconnects_{0};
    std::atomic<int32_t> reopenFailures_{0};
    std::atomic<int32_t> postJudges_{0};
    std::thread thread_;
};

// The four threads of the four lines: the reconnect that holds them all.
class TReceiveThreadGroup {
public:
    explicit TReceiveThreadGroup(TWinComms &comms, IClock &clock = SystemClock())
        : comms_(comms), clock_(clock) {}
    void Add(TReceiveThread *thread);
    void Remove(TReceiveThread *thread);
    // Pauses every thread, waits 1,000 ms, closes every socket (each line taken from its user
    // first), waits 200 ms, reopens them and resumes the threads. Returns OpenSockets' result;
    // a thread whose line stays closed counts it.
    bool Reconnect();
    int32_t Reconnects() const { return reconnects_.load(); }

private:
    TWinComms &comms_;
    IClock &clock_;
    std::mutex mutex_;                  // one reconnect at a time
    TReceiveThread *threads_[4] {};
    std::atomic<int32_t> reconnects_{0};
};

// A unit's words through whoever holds its line (the screen transfers' hand-off, or the receive
// thread's own poll).
struct TUnitWords {
    std::function<bool(const char *address, int count, uint16_t *words)> Read;
    std::function<bool(const char *address, int count, const uint16_t *words)> Write;
};
// The result layout a unit's type word names.
TResultLayout LayoutOfTypeWord(int value);
// One unit's skip of the results it stored before collection started.
bool SkipUnitResults(const TUnitWords &io, TResultLayout layout, int areaNumber);
// A unit's ring pointers, each checked against its ring.
struct TUnitPointers {
    int NumeRead = 0, NumeWrite = 0, WaveRead = 0, WaveWrite = 0;
};
bool ReadUnitPointers(const TUnitWords &io, TResultLayout layout, int areaNumber, TUnitPointers *p);
// The skip from pointers read before: read pointers one behind these write pointers (a result
// the unit wrote since lies after them and is collected).
bool SkipBehind(const TUnitWords &io, TResultLayout layout, int areaNumber, const TUnitPointers &p);
// Result indexes count 1..65535 and wrap past 0: the number of pressings from a to b, and the
// index n pressings after a.
int IndexStep(int a, int b);
int IndexAfter(int a, int n);

// Collection start, for all enabled units (unit 0) or one. Failed reads leave a unit as it was
// and make the result false; the other units are still handled.
// Result layout from the unit's type word (kTypeWord): (value % 10000) / 100 == 2 -> 80-word.
bool ReadControllerKinds(TWinComms &comms, TReceiveSettingTable &receive, int unit);
// Sets each unit's read pointers one behind its write pointers, so only the newest result
// stored before collection started is still collected. The units' fixed ring sizes are used.
bool SkipPendingResults(TWinComms &comms, const TReceiveSettingTable &receive, int unit,
                        int areaNumber);

// The receive settings window's OK: the 32 records the threads read are replaced only while
// none of the given threads polls. False, and nothing replaced, while one is active.
bool ReplaceReceiveRecords(TReceiveSettingTable &table, const TReceiveSettingTable &records,
                           TReceiveThread *const *threads, int count);
