// The receive thread's poll of one unit: pointers and status, the new result, acknowledgements,
// and the post-judge and zone-table exchanges.
#include "WinSocket.h"

#include "ResultDecode.h"
#include "UnitAddressMap.h"
#include "UnitStatus.h"
#include "VmkRecords.h"
#include "WaveUtil.h"

#include <cstring>

TLinkCode TWinSocket::PollRead(int unit, int count, const char *address, uint16_t *words, int index)
{
    const TLinkCode code = ReadWords(unit, count, address, words, index);
    CountRead(code);
    return code;
}

TLinkCode TWinSocket::PollWrite(int unit, int count, const char *address, const uint16_t *words,
                                int index)
{
    const TLinkCode code = WriteWords(unit, count, address, words, index);
    CountWrite(code);
    return code;
}

static UnitWordReader ReaderFor(TWinSocket *line, int unit)
{
    return [line, unit](const char *address, int count, uint16_t *words) {
        const int code = line->ReadWords(unit, count, address, words, 1);
        line->CountRead(code);
        return code;
    };
}

void TWinSocket::DecodeStatus60(int unit, int pointerCode, STUNITSTATUS &status)
{
    DecodeUnitStatus60(pointerCode, ReaderFor(this, unit), status);
}

void TWinSocket::DecodeStatus80(int unit, int blockCode, STUNITSTATUS &status)
{
    DecodeUnitStatus80(blockCode, statusBlock_, ReaderFor(this, unit), status);
}

void TWinSocket::ReadErrorDetail(int unit, STUNITSTATUS &status)
{
    ReadUnitErrorDetail(ReaderFor(this, unit), status);
}

void TWinSocket::CopyPollBuffer(STRAWRESULT &raw) const
{
    CopyPollBufferToRaw(pollBuffer_, raw);
}

TWinSocket::TPollResult TWinSocket::PollUnit(int unit, const char *areaStatusAddress,
                                             bool postjudgeUse, STUNITSTATUS &status,
                                             STRAWRESULT &raw, TResultLayout layout, int kind,
                                             bool fetch)
{
    if (kind <= POLL_NONE || kind > POLL_WAVE4)
        return {};
    std::memset(raw.Words, 0, sizeof(raw.Words));
    const bool eighty = layout != RESULT_LAYOUT_60;
    TPollResult r = eighty ? Poll80(unit, areaStatusAddress, postjudgeUse, status, raw, kind, fetch)
                           : Poll60(unit, status, raw, kind, fetch);
    if (r.Kind != POLL_FAILED || r.ResultRead) {
        // The pointer words the poll began with (the acknowledgement is written from a copy).
        const int read = eighty ? statusBlock_[kAreaNumeRead] : statusBlock_[1];
        const int write = eighty ? statusBlock_[kAreaNumeWrite] : statusBlock_[0];
        const int ring = eighty ? kNumeRingSize80 : kNumeRingSize60;
        if (read < ring && write < ring) {
            r.NumeRead = read;
            r.NumeWrite = write;
        }
    }
    return r;
}

static TWinSocket::TPollResult Failed()
{
    return {TWinSocket::POLL_FAILED, 0};
}

// Result indexes run 1..65535 and wrap; 0 marks an entry never written.
static bool IndexNewer(uint16_t a, uint16_t b) { return a != 0 && b != 0 && int16_t(uint16_t(a - b)) > 0; }
static bool IndexOlder(uint16_t a, uint16_t b) { return a != 0 && b != 0 && int16_t(uint16_t(a - b)) < 0; }

TWinSocket::TWaveFetch TWinSocket::FetchWithWave(int unit, const TRingPointers &p, TResultLayout layout,
                                                 int kind, uint16_t *dest)
{
    const bool eighty = layout == RESULT_LAYOUT_80;
    const int numeRing = eighty ? kNumeRingSize80 : kNumeRingSize60;
    const int numeWords = eighty ? kNumeWords80 : kNumeWords60;
    const uint32_t stride = uint32_t(eighty ? kWaveEntryWords80 : kWaveEntryWords60);
    const int waveWords = kind == POLL_WAVE2 ? (eighty ? kWaveTwoChannelWords80 : kWaveTwoChannelWords60)
                                             : int(stride);
    const int numeBacklog = (p.NumeWrite - p.NumeRead + numeRing) % numeRing;
    const int waveBacklog = (p.WaveWrite - p.WaveRead + kWaveRingSize) % kWaveRingSize;
    auto readWave = [&](int slot) {
        return PollRead(unit, waveWords, kWaveRing.Plus(stride * uint32_t(slot)), dest, 1);
    };
    // The result index held by a wave-ring entry (word 1 of its numerical block).
    auto waveIndex = [&](int slot, uint16_t *index) {
        return PollRead(unit, 1, kWaveRing.Plus(stride * uint32_t(slot) + 1), index, 1);
    };
    TWaveFetch f;
    if (numeBacklog == 0) {
        // Only a wave is new, whose result was read before (a unit that writes the wave after
        // the numerical entry): handed on again, with its wave.
        f.Code = readWave(p.WaveRead);
        f.AckWave = true;
        return f;
    }
    if (numeBacklog == waveBacklog) {
        // Both rings hold the same results: the wave entry at the wave read pointer carries the
        // result whole. A unit that pressed past the wave ring during the read has overwritten
        // it: the numerical entry's index (a ring too large to wrap meanwhile) tells.
        f.Code = readWave(p.WaveRead);
        if (f.Code != LINK_OK)
            return f;
        uint16_t index = 0;
        f.Code = PollRead(unit, 1, kNumeRing.Plus(uint32_t(numeWords) * uint32_t(p.NumeRead) + 1), &index, 1);
        if (f.Code != LINK_OK)
            return f;
        f.AckNume = true;
        if (dest[1] == index) {
            f.AckWave = true;
            return f;
        }
        std::memset(dest, 0, sizeof(uint16_t) * size_t(waveWords));
        f.Code = PollRead(unit, numeWords, kNumeRing, dest, p.NumeRead + 1);
        f.WaveLost = true;
        return f;
    }
    // The rings disagree: results without a wave, or a wave ring the unit overran. The result
    // at the numerical read pointer is read first; its wave is taken only from an entry that
    // holds that same result.
    f.Code = PollRead(unit, numeWords, kNumeRing, dest, p.NumeRead + 1);
    if (f.Code != LINK_OK)
        return f;
    const uint16_t index = dest[1];
    int slot = -1;
    uint16_t atRead = 0;
    if (waveBacklog > 0) {
        if ((f.Code = waveIndex(p.WaveRead, &atRead)) != LINK_OK)
            return f;
        if (atRead == index) {
            slot = p.WaveRead;
            f.AckWave = true;
        } else if (IndexOlder(atRead, index)) {
            // A wave whose result was read before: passed over, the result waits for the next poll.
            std::memset(dest, 0, sizeof(uint16_t) * size_t(numeWords));
            f.AckWave = true;
            return f;
        }
    }
    if (slot < 0 && numeBacklog <= kWaveRingSize) {
        // Where the wave stands when the unit records one per result: numeBacklog entries
        // behind its wave write pointer, possibly behind the wave read pointer after an overrun.
        const int candidate = (p.WaveWrite - numeBacklog + kWaveRingSize) % kWaveRingSize;
        uint16_t there = atRead;
        if (candidate != p.WaveRead || waveBacklog == 0)
            if ((f.Code = waveIndex(candidate, &there)) != LINK_OK)
                return f;
        if (there == index)
            slot = candidate;
        else
            f.WaveLost = IndexNewer(there, index);   // overwritten by a newer result
    } else if (slot < 0) {
        // More results behind than the wave ring holds: a wave recorded with this one is gone.
        f.WaveLost = waveBacklog == 0 || IndexNewer(atRead, index);
    }
    if (slot >= 0) {
        // The unit may overwrite the entry between the probe and the read (it is the oldest
        // one): the wave counts only when it still carries the result's index.
        uint16_t numeric[kNumeWords80];
        std::memcpy(numeric, dest, sizeof(uint16_t) * size_t(numeWords));
        f.Code = readWave(slot);
        if (f.Code != LINK_OK)
            return f;
        if (dest[1] != index) {
            std::memset(dest, 0, sizeof(uint16_t) * size_t(waveWords));
            std::memcpy(dest, numeric, sizeof(uint16_t) * size_t(numeWords));
            f.AckWave = false;
            f.WaveLost = true;
        }
    }
    f.AckNume = true;
    return f;
}

TWinSocket::TPollResult TWinSocket::Poll60(int unit, STUNITSTATUS &status, STRAWRESULT &raw,
                                           int kind, bool fetch)
{
    std::memset(pollBuffer_, 0, sizeof(pollBuffer_));
    uint16_t *p = statusBlock_;
    // Words 0..2 the numerical ring's pointers, 3..5 the wave ring's.
    const TLinkCode code = PollRead(unit, kPointerWords60, kNumePointers60, p, 1);
    DecodeStatus60(unit, code, status);
    if (code != LINK_OK)
        return Failed();
    const bool numeNew = p[0] != p[1];
    const bool waveNew = p[3] != p[4];
    // The read pointers address the unit's rings: one outside them is never used.
    if ((numeNew && p[1] >= kNumeRingSize60) || (waveNew && p[4] >= kWaveRingSize)
        || (numeNew && p[0] >= kNumeRingSize60) || (waveNew && p[3] >= kWaveRingSize)) {
        badValues_.fetch_add(1);
        return {};
    }
    if (!fetch) {
        TPollResult held;
        held.Held = numeNew || waveNew;
        return held;
    }
    TPollOutcome result = POLL_NOTHING;
    bool ackNume = numeNew, ackWave = waveNew, waveLost = false;
    if (kind == POLL_NUMERIC) {
        // The wave is not wanted: skipped, only acknowledged.
        if (numeNew)
            result = PollRead(unit, kNumeWords60, kNumeRing, pollBuffer_, p[1] + 1) == LINK_OK
                         ? POLL_RESULT : POLL_FAILED;
        else if (waveNew)
            result = POLL_RESULT;
    } else if (numeNew || waveNew) {
        const TWaveFetch f = FetchWithWave(unit, {p[1], p[0], p[4], p[3]}, RESULT_LAYOUT_60, kind, pollBuffer_);
        result = f.Code == LINK_OK ? POLL_RESULT : POLL_FAILED;
        ackNume = f.AckNume;
        ackWave = f.AckWave;
        waveLost = f.WaveLost;
    }
    if (result == POLL_FAILED)
        return Failed();
    // Each acknowledgement decides the result in turn, so the last one written decides.
    uint16_t numeAfter = p[1], waveAfter = p[4];
    if (ackNume) {
        numeAfter = uint16_t(p[1] >= kNumeRingSize60 - 1 ? 0 : p[1] + 1);
        result = PollWrite(unit, 1, kNumeReadPointer60, &numeAfter, 1) == LINK_OK ? POLL_RESULT : POLL_FAILED;
    }
    if (ackWave) {
        waveAfter = uint16_t(p[4] >= kWaveRingSize - 1 ? 0 : p[4] + 1);
        result = PollWrite(unit, 1, kWaveReadPointer60, &waveAfter, 1) == LINK_OK ? POLL_RESULT : POLL_FAILED;
    }
    CopyPollBuffer(raw);
    if (result == POLL_FAILED) {
        // The numerical pointer may already be acknowledged while the wave pointer failed: the
        // unit would never offer this result again.
        TPollResult failed = Failed();
        failed.ResultRead = true;
        failed.WaveLost = waveLost;
        return failed;
    }
    TPollResult r {result, 0};
    r.WaveLost = waveLost;
    r.MorePending = numeAfter != p[0] || waveAfter != p[3];
    return r;
}

TWinSocket::TPollResult TWinSocket::Poll80(int unit, const char *area, bool postjudgeUse,
                                           STUNITSTATUS &status, STRAWRESULT &raw, int kind,
                                           bool fetch)
{
    uint16_t *b = statusBlock_;
    const TLinkCode code = PollRead(unit, kAreaBlockWords, area, b, 1);
    DecodeStatus80(unit, code, status);
    if (code != LINK_OK)
        return Failed();
    const uint16_t request = b[kAreaPostJudge];
    if (request != 0 && postjudgeUse) {
        // A number no post-judge file can be registered under is still answered (with -1), so
        // that the unit clears its request, but it is counted.
        if (request > kPostJudgeNumberMax)
            badValues_.fetch_add(1);
        return {POLL_POSTJUDGE, request};
    }
    const uint16_t numeRead = b[kAreaNumeRead], waveRead = b[kAreaWaveRead];
    const bool numeNew = numeRead != b[kAreaNumeWrite];
    const bool waveNew = waveRead != b[kAreaWaveWrite];
    if ((numeNew && (numeRead >= kNumeRingSize80 || b[kAreaNumeWrite] >= kNumeRingSize80))
        || (waveNew && (waveRead >= kWaveRingSize || b[kAreaWaveWrite] >= kWaveRingSize))) {
        badValues_.fetch_add(1);
        return {};
    }
    if (!fetch) {
        TPollResult held;
        held.Held = numeNew || waveNew;
        return held;
    }
    TPollOutcome result = POLL_NOTHING;
    bool refused = false;
    bool ackNume = numeNew, ackWave = waveNew, waveLost = false;
    if (numeNew && kind == POLL_NUMERIC) {
        result = POLL_FAILED;
        if (PollRead(unit, kNumeWords80, kNumeRing, raw.Words, numeRead + 1) == LINK_OK) {
            const int table = raw.Words[35] & 0xFF;
            if (table < 1 || table > 32) {
                // The result cannot be completed; acknowledge it so the unit is not stuck on it.
                badValues_.fetch_add(1);
                refused = true;
                result = POLL_RESULT;
            } else if (PollRead(unit, kJudgeTableWords, kJudgeTables,
                                raw.Words + STRAWRESULT::kJudgeTable, table) == LINK_OK) {
                result = POLL_RESULT;
            }
        }
    }
    if ((kind == POLL_WAVE2 || kind == POLL_WAVE4) && (numeNew || waveNew)) {
        const TWaveFetch f = FetchWithWave(unit, {numeRead, b[kAreaNumeWrite], waveRead, b[kAreaWaveWrite]},
                                           RESULT_LAYOUT_80, kind, raw.Words);
        result = f.Code == LINK_OK ? POLL_RESULT : POLL_FAILED;
        ackNume = f.AckNume;
        ackWave = f.AckWave;
        waveLost = f.WaveLost;
    }
    if (result == POLL_FAILED)
        return Failed();
    if (refused)
        std::memset(raw.Words, 0, sizeof(raw.Words));
    // Words 0..2 of the block: both read pointers and the acknowledge flag.
    uint16_t ack[kAreaAckWords] = {numeRead, waveRead, 1};
    if (ackNume || ackWave) {
        if (ackNume)
            ack[kAreaNumeRead] = uint16_t(numeRead >= kNumeRingSize80 - 1 ? 0 : numeRead + 1);
        if (ackWave)
            ack[kAreaWaveRead] = uint16_t(waveRead >= kWaveRingSize - 1 ? 0 : waveRead + 1);
        const TLinkCode rc = PollWrite(unit, kAreaAckWords, area, ack, 1);
        // An acknowledgement answered by silence still reached the unit as a rule.
        if (rc != LINK_OK && rc != LINK_TIMEOUT) {
            // A bad answer may still follow a write the unit took: hand the result on.
            TPollResult failed = Failed();
            failed.ResultRead = true;
            failed.WaveLost = waveLost;
            return failed;
        }
        result = POLL_RESULT;
    }
    TPollResult r {result, 0};
    r.WaveLost = waveLost;
    r.MorePending = ack[kAreaNumeRead] != b[kAreaNumeWrite] || ack[kAreaWaveRead] != b[kAreaWaveWrite];
    return r;
}

int TWinSocket::StoredIndex(int unit, TResultLayout layout, int entry)
{
    const bool eighty = layout == RESULT_LAYOUT_80;
    if (entry < 0 || entry >= (eighty ? kNumeRingSize80 : kNumeRingSize60))
        return -1;
    const uint32_t words = uint32_t(eighty ? kNumeWords80 : kNumeWords60);
    uint16_t index = 0;
    if (PollRead(unit, 1, kNumeRing.Plus(words * uint32_t(entry) + 1), &index, 1) != LINK_OK)
        return -1;
    return index;
}

TWinSocket::TPollResult TWinSocket::FetchStored(int unit, const char *areaStatusAddress,
                                                TResultLayout layout, int kind, int entry,
                                                STRAWRESULT &raw)
{
    std::memset(raw.Words, 0, sizeof(raw.Words));
    const bool eighty = layout == RESULT_LAYOUT_80;
    const int numeRing = eighty ? kNumeRingSize80 : kNumeRingSize60;
    if (kind <= POLL_NONE || kind > POLL_WAVE4 || entry < 0 || entry >= numeRing)
        return {};
    // The write pointers place the entry's wave, if the wave ring still holds it.
    int numeWrite = 0, waveWrite = 0;
    uint16_t *b = statusBlock_;
    if (eighty) {
        if (PollRead(unit, kAreaBlockWords, areaStatusAddress, b, 1) != LINK_OK)
            return Failed();
        numeWrite = b[kAreaNumeWrite];
        waveWrite = b[kAreaWaveWrite];
    } else {
        if (PollRead(unit, kPointerWords60, kNumePointers60, b, 1) != LINK_OK)
            return Failed();
        numeWrite = b[0];
        waveWrite = b[3];
    }
    if (numeWrite >= numeRing || waveWrite >= kWaveRingSize) {
        badValues_.fetch_add(1);
        return {};
    }
    uint16_t *dest = eighty ? raw.Words : pollBuffer_;
    if (!eighty)
        std::memset(pollBuffer_, 0, sizeof(pollBuffer_));
    const int numeWords = eighty ? kNumeWords80 : kNumeWords60;
    if (PollRead(unit, numeWords, kNumeRing, dest, entry + 1) != LINK_OK)
        return Failed();
    const uint16_t index = dest[1];
    if (kind == POLL_NUMERIC && eighty) {
        const int table = dest[35] & 0xFF;
        if (table >= 1 && table <= 32
            && PollRead(unit, kJudgeTableWords, kJudgeTables, raw.Words + STRAWRESULT::kJudgeTable, table) != LINK_OK)
            return Failed();
    }
    TPollResult r {POLL_RESULT, 0};
    const int back = (numeWrite - entry + numeRing) % numeRing;
    if (kind != POLL_NUMERIC) {
        const uint32_t stride = uint32_t(eighty ? kWaveEntryWords80 : kWaveEntryWords60);
        bool found = false;
        if (back >= 1 && back <= kWaveRingSize) {
            const int slot = (waveWrite - back + kWaveRingSize) % kWaveRingSize;
            uint16_t there = 0;
            if (PollRead(unit, 1, kWaveRing.Plus(stride * uint32_t(slot) + 1), &there, 1) != LINK_OK)
                return Failed();
            if (there == index) {
                const int words = kind == POLL_WAVE2 ? (eighty ? kWaveTwoChannelWords80 : kWaveTwoChannelWords60)
                                                     : int(stride);
                uint16_t numeric[kNumeWords80];
                std::memcpy(numeric, dest, sizeof(uint16_t) * size_t(numeWords));
                if (PollRead(unit, words, kWaveRing.Plus(stride * uint32_t(slot)), dest, 1) != LINK_OK)
                    return Failed();
                // Overwritten since the probe: the result without its wave.
                found = dest[1] == index;
                if (!found) {
                    std::memset(dest, 0, sizeof(uint16_t) * size_t(words));
                    std::memcpy(dest, numeric, sizeof(uint16_t) * size_t(numeWords));
                }
            }
        }
        r.WaveLost = !found;
    }
    if (!eighty)
        CopyPollBuffer(raw);
    return r;
}

TWinSocket::TPostJudgeWaveRead TWinSocket::ReadPostJudgeWave(int unit, VMKWAVE &wave)
{
    std::memset(&wave, 0, sizeof(wave));
    uint16_t words[2] = {};
    if (PollRead(unit, 2, kPostJudgeStroke, words, 1) != LINK_OK)
        return PJWAVE_FAILED;
    wave.Nume.P_Stroke = float(RawLong(words) * 0.01);
    uint16_t count = 0;
    if (PollRead(unit, 1, kPostJudgeSampleCount, &count, 1) != LINK_OK)
        return PJWAVE_FAILED;
    if (count == 0 || count > WAVE_SAMPLE_MAX) {
        badValues_.fetch_add(1);
        return PJWAVE_BAD_COUNT;
    }
    wave.SampleCount = int16_t(count);
    uint16_t *w = postJudgeWords_;
    uint16_t *strokeWords = w + kPostJudgeChannelWords;
    if (count < 700) {
        if (PollRead(unit, 2 * count, kPostJudgeLoadSamples, w, 1) != LINK_OK
            || PollRead(unit, 2 * count, kPostJudgeStrokeSamples, strokeWords, 1) != LINK_OK)
            return PJWAVE_FAILED;
    } else if (PollRead(unit, 2 * kPostJudgeChannelWords, kPostJudgeLoadSamples, w, 1) != LINK_OK) {
        return PJWAVE_FAILED;   // both channels in one transfer
    }
    for (int i = 0; i < count; ++i) {
        wave.Load[i] = float(RawLong(w + 2 * i) * 0.01);
        wave.Stroke[i] = float(RawLong(strokeWords + 2 * i) * 0.01);
    }
    return PJWAVE_OK;
}

bool TWinSocket::WritePostJudgeResult(int unit, int16_t result, const char *areaRequestAddress)
{
    const uint16_t word = uint16_t(result);
    if (PollWrite(unit, 1, kPostJudgeResult, &word, 1) != LINK_OK)
        return false;
    const uint16_t zero = 0;
    if (PollWrite(unit, 1, kPostJudgeClear, &zero, 1) != LINK_OK)
        return false;
    // A unit on another area block raises its request in that block's word 13: clear it too,
    // or the request stays and the unit's results are never polled again.
    if (areaRequestAddress && std::strcmp(areaRequestAddress, kPostJudgeClear) != 0)
        return PollWrite(unit, 1, areaRequestAddress, &zero, 1) == LINK_OK;
    return true;
}

bool TWinSocket::ReadZoneBlock(int unit, STZONETABLEPC &table, int number)
{
    if (number < 1 || number > 31)
        return false;
    if (PollRead(unit, kZoneTableWords, kZoneTables, zoneWords_, number) != LINK_OK)
        return false;
    ZoneTableFromWords(zoneWords_, table);
    return true;
}
