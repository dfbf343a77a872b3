#include "ReceiveThread.h"

#include "IniFile.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <cstring>

TReceiveThreadSettings TReceiveThreadSettings::ReadWrite(const QString &settingsFile)
{
    TReceiveThreadSettings s;
    if (settingsFile.isEmpty())
        return s;
    TIniFile ini(settingsFile);
    const QString section = QStringLiteral("ReceiveThread");
    // Intervals and pauses up to a minute; none below 0.
    s.SpindleWaitingInterval = ini.ReadIntegerIn(section, "SpindleWaitingInterval", s.SpindleWaitingInterval, 0, 60000);
    s.ErrorPacketClearTime = ini.ReadIntegerIn(section, "ErrorPacketClearTime", s.ErrorPacketClearTime, 0, 60000);
    s.ReceiveErrorInterval = ini.ReadIntegerIn(section, "ReceiveErrorInterval", s.ReceiveErrorInterval, 0, 60000);
    s.ErrorReconnect = ini.ReadIntegerIn(section, "ErrorReconnect", s.ErrorReconnect, 0, 1000000);
    ini.WriteInteger(section, "SpindleWaitingInterval", s.SpindleWaitingInterval);
    ini.WriteInteger(section, "ErrorPacketClearTime", s.ErrorPacketClearTime);
    ini.WriteInteger(section, "ReceiveErrorInterval", s.ReceiveErrorInterval);
    ini.WriteInteger(section, "ErrorReconnect", s.ErrorReconnect);
    return s;
}

// How long a poll refused for a screen transfer waits for its turn before the pass is skipped.
static const int kPollTurnMs = 100;


const char *AreaStatusAddress(int areaNumber)
{
    return AreaStatusBlock(areaNumber).Text();
}

TReceiveThread::TReceiveThread(const TCollectionSetup &setup, int line, TReceiveThreadGroup *group,
                               bool run)
    : setup_(setup),
      line_(line),
      group_(group),
      clock_(setup.Clock ? *setup.Clock : SystemClock()),
      raw_(new STRAWRESULT),
      postJudgeWave_(new VMKWAVE)
{
    postjudgeUse_.store(setup_.PostjudgeUse);
    areaNumber_.store(setup_.AreaNumber);
    postJudge_ = setup_.MakePostJudge ? setup_.MakePostJudge() : nullptr;
    if (!postJudge_)
        postJudge_ = std::make_unique<TNoPostJudge>();
    std::memset(raw_.get(), 0, sizeof(STRAWRESULT));
    for (int k = 0; k < TWinComms::LineCount; ++k)
        if (TWinSocket *socket = setup_.Comms->Line(k))
            socket->SetErrorPause(setup_.Settings.ReceiveErrorInterval);
    if (group_)
        group_->Add(this);
    if (run)
        thread_ = std::thread([this] { Execute(); });
}

TReceiveThread::~TReceiveThread()
{
    terminate_.store(true);
    active_.store(false);
    if (thread_.joinable())
        thread_.join();
    if (group_)
        group_->Remove(this);
}

void TReceiveThread::Execute()
{
    paused_.store(false);
    while (!terminate_.load()) {
        if (!active_.load()) {
            // Idle: nothing to pace, so the real clock does.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            loops_.fetch_add(1);
            continue;
        }
        Pass();
        // A unit that is behind is caught up without the pacing sleep, so that a slow pass
        // (retries after a lost frame) never lets its ring overrun.
        if (catchUp_.exchange(false))
            std::this_thread::yield();
        else
            clock_.SleepMs(interval_.load());
        loops_.fetch_add(1);
    }
}

bool TReceiveThread::Start(bool activate)
{
    std::lock_guard<std::mutex> pass(passMutex_);
    board_.Clear();
    for (auto &w : work_)
        w = STUNITSTATUS {};
    TWinComms &comms = *setup_.Comms;
    int a = 0, b = 0, c = 0, d = 0, group = 0;
    if (comms.ReadLanAddress(&a, &b, &d, &c)) {
        comms.LineOfUnit(1, &group);
        comms.Line(line_)->SetAddress(group, a, b, c);
    }
    const int first = NextUnit(-1);
    current_.store(first);
    if (first < 0)
        return false;
    UpdateInterval();
    errors_.store(0);
    if (activate)
        active_.store(true);
    return true;
}

bool TReceiveThread::Stop()
{
    active_.store(false);
    // The pass mutex is held for each whole pass: taking it waits for the current one.
    std::lock_guard<std::mutex> pass(passMutex_);
    return true;
}

int TReceiveThread::PollKindOf(int unitIndex) const
{
    if (unitIndex < 0 || unitIndex >= kReceiveUnitCount)
        return POLL_NONE;
    return ReceivePollKind(setup_.Receive->Records[unitIndex]);
}

int TReceiveThread::NextUnit(int unitIndex) const
{
    int u = unitIndex < 0 || unitIndex >= kReceiveUnitCount ? -1 : unitIndex;
    for (int n = 0; n < kReceiveUnitCount; ++n) {
        u = (u + 1) % kReceiveUnitCount;
        if (setup_.Comms->LineOfUnit(u + 1) == line_ && IsReceiveEnabled(setup_.Receive->Records[u]))
            return u;
    }
    return -1;
}

void TReceiveThread::UpdateInterval()
{
    if (setup_.Settings.SpindleWaitingInterval > 0) {
        interval_.store(setup_.Settings.SpindleWaitingInterval);
        return;
    }
    int n = 0;
    for (int u = 0; u < kReceiveUnitCount; ++u)
        if (setup_.Comms->LineOfUnit(u + 1) == line_ && IsReceiveEnabled(setup_.Receive->Records[u]))
            ++n;
    interval_.store(n >= 1 && n <= 9 ? 300 / n : 10);
}

int16_t TReceiveThread::JudgePostJudgeWave(int number, const VMKWAVE &wave)
{
    return postJudge_->Judge(number, wave);
}

void TReceiveThread::Pass()
{
    std::lock_guard<std::mutex> pass(passMutex_);
    if (paused_.load() || !active_.load() || current_.load() < 0)
        return;
    PassLocked();
}

void TReceiveThread::PassLocked()
{
    TWinComms &comms = *setup_.Comms;
    // Behind a transfer that takes the line access after access, the poll waits for its turn.
    if (!comms.BeginPollWaiting(line_, kPollTurnMs))
        return;
    TWinSocket *socket = comms.Line(line_);
    if (!socket->IsOpen()) {
        // Skipped until the next reconnect or restart (counted there).
        comms.EndPoll(line_);
        return;
    }
    const int unit = current_.load();
    // A unit whose setting memory a restore rewrites is passed over; looked at while the line is
    // ours, so a restore that marked it before its first access never meets this poll.
    if (comms.IsUnitHeld(unit + 1)) {
        current_.store(NextUnit(unit));
        comms.EndPoll(line_);
        return;
    }
    const STRECEIVESETTING &record = setup_.Receive->Records[unit];
    const TResultLayout layout = record.Version == RESULT_LAYOUT_60 ? RESULT_LAYOUT_60 : RESULT_LAYOUT_80;
    // One area for the whole pass: the request a poll found is cleared in the same block.
    const int area = areaNumber_.load();
    const TWinSocket::TPollResult r =
        socket->PollUnit(unit + 1, AreaStatusAddress(area), postjudgeUse_.load(), work_[unit],
                         *raw_, layout, PollKindOf(unit));
    board_.Publish(unit, work_[unit]);
    if (r.Kind == TWinSocket::POLL_POSTJUDGE) {
        AnswerPostJudge(unit + 1, r.PostJudgeNumber, area);
    } else if (r.Kind == TWinSocket::POLL_RESULT || r.ResultRead) {
        std::memset(&zone_, 0, sizeof(zone_));
        if (record.Zone != 0 && !socket->ReadZoneBlock(unit + 1, zone_, raw_->Words[35] >> 8))
            std::memset(&zone_, 0, sizeof(zone_));
        setup_.Ring->Put(*raw_, zone_);
        numerical_.fetch_add(1);
    }
    catchUp_.store(r.MorePending);
    current_.store(NextUnit(unit));
    comms.EndPoll(line_);
    receives_.fetch_add(1);

    if (r.Kind != TWinSocket::POLL_FAILED) {
        errors_.store(0);
        return;
    }
    const int errors = errors_.fetch_add(1) + 1;
    DrainAfterError();
    const int limit = setup_.Settings.ErrorReconnect;
    if (limit > 0 && errors >= limit) {
        reconnects_.fetch_add(1);
        if (group_)
            group_->Reconnect();
        errors_.store(0);
    }
}

void TReceiveThread::AnswerPostJudge(int unit, int number, int areaNumber)
{
    TWinSocket *socket = setup_.Comms->Line(line_);
    const TWinSocket::TPostJudgeWaveRead rc = socket->ReadPostJudgeWave(unit, *postJudgeWave_);
    if (rc == TWinSocket::PJWAVE_FAILED)
        return;     // the unit asks again at the next poll
    int16_t result = -1;
    if (rc == TWinSocket::PJWAVE_OK && number >= 1 && number <= kPostJudgeNumberMax)
        result = JudgePostJudgeWave(number, *postJudgeWave_);
    socket->WritePostJudgeResult(unit, result, PostJudgeRequestWord(areaNumber));
    postJudges_.fetch_add(1);
}

void TReceiveThread::DrainAfterError()
{
    // Outside the line's busy mark: a screen may take the line between slices, and a slice is
    // only drained while nobody else uses the socket.
    const int total = setup_.Settings.ErrorPacketClearTime;
    if (total <= 0)
        return;
    TWinComms &comms = *setup_.Comms;
    TWinSocket *socket = comms.Line(line_);
    IClock &clock = socket->Clock();
    const int64_t start = clock.NowMs();
    for (;;) {
        const int64_t left = total - (clock.NowMs() - start);
        if (left <= 0 || terminate_.load() || !active_.load())
            return;
        const int slice = int(left < 10 ? left : 10);
        if (comms.BeginPoll(line_)) {
            const bool open = socket->IsOpen();
            if (open)
                socket->Drain(slice);
            comms.EndPoll(line_);
            if (open)
                continue;
        }
        clock.SleepMs(slice);
    }
}

TReceiveThreadFigures TReceiveThread::Figures() const
{
    TReceiveThreadFigures f;
    f.Loops = loops_.load();
    f.Receives = receives_.load();
    f.Paused = paused_.load() ? 1 : 0;
    f.Errors = errors_.load();
    f.Numerical = numerical_.load();
    f.Reconnects = reconnects_.load();
    f.ReopenFailures = reopenFailures_.load();
    f.PostJudges = postJudges_.load();
    f.Interval = interval_.load();
    f.CurrentUnit = current_.load();
    return f;
}

void TReceiveThread::ResetFigures()
{
    loops_.store(0);
    receives_.store(0);
    numerical_.store(0);
    // The count toward ErrorReconnect begins again.
    errors_.store(0);
    reconnects_.store(0);
    reopenFailures_.store(0);
    postJudges_.store(0);
}

void TReceiveThreadGroup::Add(TReceiveThread *thread)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int line = thread->Line();
    if (line >= 0 && line < 4)
        threads_[line] = thread;
}

void TReceiveThreadGroup::Remove(TReceiveThread *thread)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &t : threads_)
        if (t == thread)
            t = nullptr;
}

bool TReceiveThreadGroup::Reconnect()
{
    std::lock_guard<std::mutex> lock(mutex_);
    reconnects_.fetch_add(1);
    for (TReceiveThread *t : threads_)
        if (t)
            t->SetPaused(true);
    clock_.SleepMs(1000);
    // CloseSockets and OpenSockets take each line from its poll or screen request first.
    comms_.CloseSockets();
    clock_.SleepMs(200);
    const bool opened = comms_.OpenSockets();
    for (TReceiveThread *t : threads_) {
        if (!t)
            continue;
        if (t->IsActive() && !comms_.IsLineOpen(t->Line()))
            t->reopenFailures_.fetch_add(1);
        t->SetPaused(false);
    }
    return opened;
}

// ---- collection start ----

bool ReadControllerKinds(TWinComms &comms, TReceiveSettingTable &receive, int unit)
{
    bool all = true;
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if ((unit != 0 && u != unit) || !receive.IsEnabled(u))
            continue;
        uint16_t word = 0;
        if (!comms.ReadWords(u, 1, 1, kTypeWord, &word)) {
            all = false;
            continue;
        }
        const int value = int16_t(word);
        receive.Records[u - 1].Version = (value % 10000) / 100 == 2 ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
    }
    return all;
}

// One behind the write pointer, within the unit's ring; -1 for a pointer outside it.
static int OneBehind(int write, int ringSize)
{
    if (write >= ringSize)
        return -1;
    return write <= 0 ? ringSize - 1 : write - 1;
}

static bool Skip60(TWinComms &comms, int u)
{
    static const struct { const TWordAddress &pointers, &read; int ring; } kRings[2] = {
        {kNumePointers60, kNumeReadPointer60, kNumeRingSize60},
        {kWavePointers60, kWaveReadPointer60, kWaveRingSize}};
    bool ok = true;
    for (const auto &ring : kRings) {
        uint16_t w[3] = {};     // write pointer, read pointer, wrapped flag
        if (!comms.ReadWords(u, 1, 3, ring.pointers, w)) {
            ok = false;
            continue;
        }
        if (w[0] == w[1])
            continue;
        const int behind = OneBehind(w[0], ring.ring);
        if (behind < 0) {
            ok = false;
            continue;
        }
        const uint16_t value = uint16_t(behind);
        if (!comms.WriteWords(u, 1, 1, ring.read, &value))
            ok = false;
    }
    return ok;
}

static bool Skip80(TWinComms &comms, int u, int areaNumber)
{
    const TWordAddress &area = AreaStatusBlock(areaNumber);
    uint16_t w[kAreaWaveWrite + 1] = {};
    if (!comms.ReadWords(u, 1, kAreaWaveWrite + 1, area, w))
        return false;
    bool changed = false;
    if (w[kAreaNumeWrite] != w[kAreaNumeRead]) {
        const int behind = OneBehind(w[kAreaNumeWrite], kNumeRingSize80);
        if (behind < 0)
            return false;
        w[kAreaNumeRead] = uint16_t(behind);
        changed = true;
    }
    if (w[kAreaWaveWrite] != w[kAreaWaveRead]) {
        const int behind = OneBehind(w[kAreaWaveWrite], kWaveRingSize);
        if (behind < 0)
            return false;
        w[kAreaWaveRead] = uint16_t(behind);
        changed = true;
    }
    if (!changed)
        return true;
    w[kAreaAck] = 1;
    return comms.WriteWords(u, 1, kAreaAckWords, area, w);
}

bool SkipPendingResults(TWinComms &comms, const TReceiveSettingTable &receive, int unit,
                        int areaNumber)
{
    bool all = true;
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if ((unit != 0 && u != unit) || !receive.IsEnabled(u))
            continue;
        const bool ok = receive.Records[u - 1].Version == RESULT_LAYOUT_60 ? Skip60(comms, u)
                                                                           : Skip80(comms, u, areaNumber);
        all = all && ok;
    }
    return all;
}

bool ReplaceReceiveRecords(TReceiveSettingTable &table, const TReceiveSettingTable &records,
                           TReceiveThread *const *threads, int count)
{
    for (int k = 0; k < count; ++k)
        if (threads[k] && threads[k]->IsActive())
            return false;
    std::memcpy(table.Records, records.Records, sizeof(table.Records));
    return true;
}
