#include "ReceiveThread.h"

#include "IniFile.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <algorithm>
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
    for (auto &u : units_)
        u.restUntil = 0;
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
    sweepStarts_ = true;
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
    // A failed attempt of a poll is retried at once; a unit that stays silent rests on its own.
    TPromptRetries prompt;
    if (paused_.load() || !active_.load() || current_.load() < 0)
        return;
    PassLocked();
}

void TReceiveThread::ArmUnitStarts(const TUnitStart *units)
{
    std::lock_guard<std::mutex> pass(passMutex_);
    for (int u = 0; u < kReceiveUnitCount; ++u) {
        if (!units[u].Armed)
            continue;
        TUnitStart &start = units_[u].start;
        if (startPending_[u].load()) {
            // A start still to be done keeps what it was armed with.
            start.ReadKind = start.ReadKind || units[u].ReadKind;
            start.Skip = start.Skip || units[u].Skip;
            if (units[u].LastStored > 0) {
                start.LastStored = units[u].LastStored;
                start.HeldUpTo = units[u].HeldUpTo;
            }
        } else {
            start = units[u];
            if (units[u].Skip)
                units_[u].refetchLeft = 0;
        }
        startPending_[u].store(true);
    }
}

bool TReceiveThread::UnitStartPending(int unitIndex) const
{
    return unitIndex >= 0 && unitIndex < kReceiveUnitCount && startPending_[unitIndex].load();
}

static int UnitLayout(const STRECEIVESETTING &record, int known)
{
    if (known == RESULT_LAYOUT_60 || known == RESULT_LAYOUT_80)
        return known;
    return record.Version == RESULT_LAYOUT_60 ? RESULT_LAYOUT_60 : RESULT_LAYOUT_80;
}

int IndexStep(int a, int b)
{
    int step = (b - a + 65536) % 65536;
    if (b < a && step > 0)
        --step;     // the unit leaves 0 out
    return step;
}

int IndexAfter(int a, int n)
{
    if (a <= 0)
        return n;
    return (a - 1 + n) % 65535 + 1;
}

bool TReceiveThread::StartUnit(int unitIndex, int area)
{
    TWinSocket *socket = setup_.Comms->Line(line_);
    TUnitCollect &c = units_[unitIndex];
    const int unit = unitIndex + 1;
    auto read = [&](const char *address, int count, uint16_t *words) {
        const TLinkCode code = socket->ReadWords(unit, count, address, words, 1);
        socket->CountRead(code);
        return code == LINK_OK;
    };
    auto write = [&](const char *address, int count, const uint16_t *words) {
        const TLinkCode code = socket->WriteWords(unit, count, address, words, 1);
        socket->CountWrite(code);
        return code == LINK_OK;
    };
    if (c.start.ReadKind) {
        uint16_t word = 0;
        if (!read(kTypeWord, 1, &word))
            return false;
        c.layout = LayoutOfTypeWord(int16_t(word));
        c.start.ReadKind = false;
        if (setup_.LayoutRead)
            setup_.LayoutRead(unit, TResultLayout(c.layout));
    }
    const TResultLayout layout = TResultLayout(UnitLayout(setup_.Receive->Records[unitIndex], c.layout));
    if (c.start.Skip) {
        // Worked out from one reading of the pointers, which the skip then writes behind: a
        // result the unit writes meanwhile lies after them and is collected.
        TUnitWords words {read, write};
        TUnitPointers p;
        if (!ReadUnitPointers(words, layout, area, &p))
            return false;
        const int ring = layout == RESULT_LAYOUT_60 ? kNumeRingSize60 : kNumeRingSize80;
        const int newestEntry = (p.NumeWrite - 1 + ring) % ring;
        const int newest = socket->StoredIndex(unit, layout, newestEntry);
        if (newest < 0)
            return false;
        // Unread results: after the skip only the newest of them is read by the polls.
        const bool unread = p.NumeRead != p.NumeWrite;
        int refetch = 0, first = 0;
        int skipped = unread && p.NumeRead < ring ? (p.NumeWrite - 1 - p.NumeRead + ring) % ring : 0;
        const int lastStored = c.start.LastStored;
        const int stepNew = lastStored > 0 && newest > 0 ? IndexStep(lastStored, newest) : -1;
        if (stepNew == 0) {
            skipped = 0;    // everything is stored already
        } else if (stepNew > 0 && stepNew < ring) {
            // The unit's ring still holds the result after the last stored one, if that entry
            // carries its index (a unit that counted anew does not).
            first = (p.NumeWrite - stepNew + ring) % ring;
            const int oldest = socket->StoredIndex(unit, layout, first);
            if (oldest < 0)
                return false;
            if (oldest == IndexAfter(lastStored, 1)) {
                int held = stepNew;
                if (c.start.HeldUpTo >= 0) {
                    held = IndexStep(lastStored, c.start.HeldUpTo);
                    if (held > stepNew)
                        held = 0;   // a note that does not fit the unit's indexes holds nothing
                }
                const int beforePolled = unread ? stepNew - 1 : stepNew;
                refetch = std::min(held, beforePolled);
                skipped = beforePolled - refetch;
            }
        }
        if (!SkipBehind(words, layout, area, p))
            return false;
        c.refetchLeft = refetch;
        c.refetchNext = first;
        c.refetchIndex = IndexAfter(lastStored, 1);
        c.start.LastStored = -1;
        c.start.HeldUpTo = -1;
        c.start.Skip = false;
        c.anchorIndex = newest;
        c.anchorEntry = newestEntry;
        c.newest = newest;
        if (skipped > 0)
            setup_.Ring->CountSkipped(unit, uint64_t(skipped));
    }
    c.lastIndex = -1;   // the skip leaves a gap on purpose: counting begins at the next result
    startPending_[unitIndex].store(false);
    return true;
}

void TReceiveThread::NoteNewest(int unitIndex, const TWinSocket::TPollResult &r, TResultLayout layout)
{
    if (r.NumeWrite < 0)
        return;
    TUnitCollect &c = units_[unitIndex];
    const int ring = layout == RESULT_LAYOUT_60 ? kNumeRingSize60 : kNumeRingSize80;
    // A result read at the read pointer anchors its index there.
    if (r.NumeRead != r.NumeWrite && (r.Kind == TWinSocket::POLL_RESULT || r.ResultRead)
        && (raw_->Words[0] >> 8) == unitIndex + 1 && raw_->Words[1] != 0) {
        c.anchorIndex = raw_->Words[1];
        c.anchorEntry = r.NumeRead;
    }
    if (c.anchorEntry < 0 || c.anchorEntry >= ring)
        return;
    c.newest = IndexAfter(c.anchorIndex, (r.NumeWrite - 1 - c.anchorEntry + 2 * ring) % ring);
}

int TReceiveThread::NewestIndex(int unitIndex)
{
    if (unitIndex < 0 || unitIndex >= kReceiveUnitCount)
        return -1;
    std::lock_guard<std::mutex> pass(passMutex_);
    const TUnitCollect &c = units_[unitIndex];
    if (c.newest >= 0)
        return c.newest;
    // Not reached since its start was armed: what that start was to collect up to still holds.
    return startPending_[unitIndex].load() ? c.start.HeldUpTo : -1;
}

void TReceiveThread::CountIndex(int unitIndex, const STRAWRESULT &raw, bool waveLost)
{
    if ((raw.Words[0] >> 8) != unitIndex + 1)
        return;     // nothing read, or not this unit's block
    TUnitCollect &c = units_[unitIndex];
    const int index = raw.Words[1];
    uint64_t lost = 0;
    if (c.lastIndex >= 0) {
        const int step = IndexStep(c.lastIndex, index);
        // A result read again (its acknowledgement failed, or a late wave of a result read
        // without it) lies at or a little behind the last one and changes nothing; a far step
        // backwards means the unit started counting anew. Neither is a loss.
        const int back = IndexStep(index, c.lastIndex);
        if (step > 0 && step < 32768) {
            lost = uint64_t(step - 1);
            c.lastIndex = index;
        } else if (step != 0 && back > kNumeRingSize60) {
            c.lastIndex = index;
        }
    } else {
        c.lastIndex = index;
    }
    if (lost || waveLost)
        setup_.Ring->CountLost(unitIndex + 1, lost, waveLost ? 1 : 0);
}

void TReceiveThread::HandOn(int unitIndex, const STRECEIVESETTING &record)
{
    TWinSocket *socket = setup_.Comms->Line(line_);
    std::memset(&zone_, 0, sizeof(zone_));
    if (record.Zone != 0 && !socket->ReadZoneBlock(unitIndex + 1, zone_, raw_->Words[35] >> 8))
        std::memset(&zone_, 0, sizeof(zone_));
    setup_.Ring->Put(*raw_, zone_);
    numerical_.fetch_add(1);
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
    // A resting unit is passed over: its silence costs the others nothing.
    const int unit = NextAwakeUnit(current_.load());
    if (unit < 0) {
        comms.EndPoll(line_);
        return;
    }
    // A unit whose setting memory a restore rewrites is passed over; looked at while the line is
    // ours, so a restore that marked it before its first access never meets this poll.
    if (comms.IsUnitHeld(unit + 1)) {
        current_.store(NextUnit(unit));
        comms.EndPoll(line_);
        return;
    }
    const STRECEIVESETTING &record = setup_.Receive->Records[unit];
    // One area for the whole pass: the request a poll found is cleared in the same block.
    const int area = areaNumber_.load();
    TUnitCollect &c = units_[unit];
    if (sweepStarts_) {
        // Right after Start every unit of the line has its start done at once, so that the
        // window in which a new pressing could be skipped as an old one stays short. A unit that
        // does not answer is tried again at its own visits.
        sweepStarts_ = false;
        for (int u = 0; u < kReceiveUnitCount && active_.load(); ++u) {
            if (u == unit || !startPending_[u].load() || setup_.Comms->LineOfUnit(u + 1) != line_
                || !IsReceiveEnabled(setup_.Receive->Records[u]) || comms.IsUnitHeld(u + 1))
                continue;
            if (!StartUnit(u, area)) {
                // One silent unit is waited for once: the rest have theirs at their own visits,
                // so the line is not held for every silent unit in a row.
                work_[u].Valid = 1;
                work_[u].State = UNIT_STATE_ERROR;
                board_.Publish(u, work_[u]);
                break;
            }
        }
    }
    TWinSocket::TPollResult r;
    if (startPending_[unit].load() && !StartUnit(unit, area)) {
        // Not answering: no result of it is read before its start is done.
        r.Kind = TWinSocket::POLL_FAILED;
        work_[unit].Valid = 1;
        work_[unit].State = UNIT_STATE_ERROR;
        board_.Publish(unit, work_[unit]);
    } else {
        const TResultLayout layout = TResultLayout(UnitLayout(record, c.layout));
        // Room in the ring and a store that works: otherwise the results wait in the unit.
        const bool room = setup_.Ring->AcceptsResults();
        const int kind = PollKindOf(unit);
        if (c.refetchLeft > 0 && room && kind != POLL_NONE) {
            r = socket->FetchStored(unit + 1, AreaStatusAddress(area), layout, kind, c.refetchNext, *raw_);
            if (r.Kind == TWinSocket::POLL_RESULT && raw_->Words[1] != c.refetchIndex) {
                // The unit has written a new result over it (the skip gave it the room): the
                // rest of what it held is lost.
                setup_.Ring->CountLost(unit + 1, uint64_t(c.refetchLeft), 0);
                c.refetchLeft = 0;
            } else if (r.Kind == TWinSocket::POLL_RESULT) {
                const int ring = layout == RESULT_LAYOUT_60 ? kNumeRingSize60 : kNumeRingSize80;
                c.refetchIndex = IndexAfter(c.refetchIndex, 1);
                c.refetchNext = (c.refetchNext + 1) % ring;
                --c.refetchLeft;
                if (r.WaveLost)
                    setup_.Ring->CountLost(unit + 1, 0, 1);
                HandOn(unit, record);
                refetched_.fetch_add(1);
                r.MorePending = true;
            }
        } else {
            r = socket->PollUnit(unit + 1, AreaStatusAddress(area), postjudgeUse_.load(), work_[unit],
                                 *raw_, layout, kind, room);
            board_.Publish(unit, work_[unit]);
            NoteNewest(unit, r, layout);
            if (r.Kind == TWinSocket::POLL_POSTJUDGE) {
                AnswerPostJudge(unit + 1, r.PostJudgeNumber, area);
            } else if (r.Kind == TWinSocket::POLL_RESULT || r.ResultRead) {
                CountIndex(unit, *raw_, r.WaveLost);
                HandOn(unit, record);
            }
        }
    }
    // A unit whose results wait for room is not caught up: the pacing sleep lets the store run.
    catchUp_.store(r.MorePending && !r.Held);
    current_.store(NextUnit(unit));
    comms.EndPoll(line_);
    receives_.fetch_add(1);

    if (r.Kind != TWinSocket::POLL_FAILED) {
        errors_.store(0);
        return;
    }
    const int errors = errors_.fetch_add(1) + 1;
    // A unit that did not answer its status read (shown "Error") rests; the others of the line
    // are polled meanwhile. One that answered and lost a later frame is simply polled again at
    // its next turn: on a lossy line resting would only let its rings run over.
    if (work_[unit].State == UNIT_STATE_ERROR) {
        const int rest = std::max(setup_.Settings.ErrorPacketClearTime, setup_.Settings.ReceiveErrorInterval);
        if (rest > 0)
            c.restUntil = clock_.NowMs() + rest;
    }
    const int limit = setup_.Settings.ErrorReconnect;
    if (limit > 0 && errors >= limit) {
        reconnects_.fetch_add(1);
        if (group_)
            group_->Reconnect();
        errors_.store(0);
    }
}

int TReceiveThread::NextAwakeUnit(int unitIndex)
{
    const int64_t now = clock_.NowMs();
    int u = unitIndex;
    for (int i = 0; i < kReceiveUnitCount && u >= 0; ++i) {
        if (units_[u].restUntil <= now)
            return u;
        u = NextUnit(u);
        if (u == unitIndex)
            break;
    }
    return -1;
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

TResultLayout LayoutOfTypeWord(int value)
{
    return (value % 10000) / 100 == 2 ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
}

static TUnitWords CommsWords(TWinComms &comms, int u)
{
    return {[&comms, u](const char *address, int count, uint16_t *words) {
                return comms.ReadWords(u, 1, count, address, words);
            },
            [&comms, u](const char *address, int count, const uint16_t *words) {
                return comms.WriteWords(u, 1, count, address, words);
            }};
}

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
        receive.Records[u - 1].Version = LayoutOfTypeWord(int16_t(word));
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

bool SkipUnitResults(const TUnitWords &io, TResultLayout layout, int areaNumber)
{
    TUnitPointers p;
    return ReadUnitPointers(io, layout, areaNumber, &p) && SkipBehind(io, layout, areaNumber, p);
}

bool ReadUnitPointers(const TUnitWords &io, TResultLayout layout, int areaNumber, TUnitPointers *p)
{
    if (layout == RESULT_LAYOUT_60) {
        uint16_t n[3] = {}, w[3] = {};     // write pointer, read pointer, wrapped flag
        if (!io.Read(kNumePointers60, 3, n) || !io.Read(kWavePointers60, 3, w))
            return false;
        *p = {n[1], n[0], w[1], w[0]};
    } else {
        uint16_t b[kAreaWaveWrite + 1] = {};
        if (!io.Read(AreaStatusBlock(areaNumber), kAreaWaveWrite + 1, b))
            return false;
        *p = {b[kAreaNumeRead], b[kAreaNumeWrite], b[kAreaWaveRead], b[kAreaWaveWrite]};
    }
    // A read pointer outside its ring is the PC's to set right; a write pointer is not.
    const int ring = layout == RESULT_LAYOUT_60 ? kNumeRingSize60 : kNumeRingSize80;
    return p->NumeWrite < ring && p->WaveWrite < kWaveRingSize;
}

bool SkipBehind(const TUnitWords &io, TResultLayout layout, int areaNumber, const TUnitPointers &p)
{
    const int ring = layout == RESULT_LAYOUT_60 ? kNumeRingSize60 : kNumeRingSize80;
    const bool nume = p.NumeWrite != p.NumeRead, wave = p.WaveWrite != p.WaveRead;
    const uint16_t numeRead = uint16_t(nume ? OneBehind(p.NumeWrite, ring) : p.NumeRead);
    const uint16_t waveRead = uint16_t(wave ? OneBehind(p.WaveWrite, kWaveRingSize) : p.WaveRead);
    if (layout == RESULT_LAYOUT_60) {
        bool ok = true;
        if (nume && !io.Write(kNumeReadPointer60, 1, &numeRead))
            ok = false;
        if (wave && !io.Write(kWaveReadPointer60, 1, &waveRead))
            ok = false;
        return ok;
    }
    if (!nume && !wave)
        return true;
    uint16_t w[kAreaAckWords] = {};
    w[kAreaNumeRead] = numeRead;
    w[kAreaWaveRead] = waveRead;
    w[kAreaAck] = 1;
    return io.Write(AreaStatusBlock(areaNumber), kAreaAckWords, w);
}

bool SkipPendingResults(TWinComms &comms, const TReceiveSettingTable &receive, int unit,
                        int areaNumber)
{
    bool all = true;
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if ((unit != 0 && u != unit) || !receive.IsEnabled(u))
            continue;
        const TResultLayout layout = receive.Records[u - 1].Version == RESULT_LAYOUT_60 ? RESULT_LAYOUT_60
                                                                                       : RESULT_LAYOUT_80;
        const bool ok = SkipUnitResults(CommsWords(comms, u), layout, areaNumber);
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
