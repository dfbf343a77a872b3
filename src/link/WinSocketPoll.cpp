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
                                             STRAWRESULT &raw, TResultLayout layout, int kind)
{
    if (kind <= POLL_NONE || kind > POLL_WAVE4)
        return {};
    std::memset(raw.Words, 0, sizeof(raw.Words));
    if (layout == RESULT_LAYOUT_60)
        return Poll60(unit, status, raw, kind);
    return Poll80(unit, areaStatusAddress, postjudgeUse, status, raw, kind);
}

static TWinSocket::TPollResult Failed()
{
    return {TWinSocket::POLL_FAILED, 0};
}

TWinSocket::TPollResult TWinSocket::Poll60(int unit, STUNITSTATUS &status, STRAWRESULT &raw,
                                           int kind)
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
    if ((numeNew && p[1] >= kNumeRingSize60) || (waveNew && p[4] >= kWaveRingSize)) {
        badValues_.fetch_add(1);
        return {};
    }
    TPollOutcome result = POLL_NOTHING;
    if (numeNew && kind == POLL_NUMERIC)
        result = PollRead(unit, kNumeWords60, kNumeRing, pollBuffer_, p[1] + 1) == LINK_OK
                     ? POLL_RESULT : POLL_FAILED;
    if (waveNew && result != POLL_FAILED) {
        TLinkCode rc;
        if (kind == POLL_WAVE2) {
            const TWordAddress entry = kWaveRing.Plus(uint32_t(kWaveEntryWords60) * p[4]);
            rc = PollRead(unit, kWaveTwoChannelWords60, entry, pollBuffer_, 1);
        } else if (kind == POLL_WAVE4) {
            rc = PollRead(unit, kWaveEntryWords60, kWaveRing, pollBuffer_, p[4] + 1);
        } else {
            rc = LINK_OK;   // numerical only: the wave is skipped, only acknowledged
        }
        result = rc == LINK_OK ? POLL_RESULT : POLL_FAILED;
    }
    if (result == POLL_FAILED)
        return Failed();
    // Each acknowledgement decides the result in turn, so the last one written decides.
    if (numeNew) {
        const uint16_t next = uint16_t(p[1] >= kNumeRingSize60 - 1 ? 0 : p[1] + 1);
        result = PollWrite(unit, 1, kNumeReadPointer60, &next, 1) == LINK_OK ? POLL_RESULT : POLL_FAILED;
    }
    if (waveNew) {
        const uint16_t next = uint16_t(p[4] >= kWaveRingSize - 1 ? 0 : p[4] + 1);
        result = PollWrite(unit, 1, kWaveReadPointer60, &next, 1) == LINK_OK ? POLL_RESULT : POLL_FAILED;
    }
    CopyPollBuffer(raw);
    if (result == POLL_FAILED) {
        // The numerical pointer may already be acknowledged while the wave pointer failed: the
        // unit would never offer this result again.
        TPollResult failed = Failed();
        failed.ResultRead = true;
        return failed;
    }
    TPollResult r {result, 0};
    r.MorePending = (numeNew && (p[1] + 1) % kNumeRingSize60 != p[0])
                    || (waveNew && (p[4] + 1) % kWaveRingSize != p[3]);
    return r;
}

TWinSocket::TPollResult TWinSocket::Poll80(int unit, const char *area, bool postjudgeUse,
                                           STUNITSTATUS &status, STRAWRESULT &raw, int kind)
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
    if ((numeNew && numeRead >= kNumeRingSize80) || (waveNew && waveRead >= kWaveRingSize)) {
        badValues_.fetch_add(1);
        return {};
    }
    TPollOutcome result = POLL_NOTHING;
    bool refused = false;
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
    if (kind == POLL_WAVE2 || kind == POLL_WAVE4) {
        TLinkCode rc = LINK_OK;
        if (waveNew) {
            if (kind == POLL_WAVE2) {
                const TWordAddress entry = kWaveRing.Plus(uint32_t(kWaveEntryWords80) * waveRead);
                rc = PollRead(unit, kWaveTwoChannelWords80, entry, raw.Words, 1);
            } else {
                rc = PollRead(unit, kWaveEntryWords80, kWaveRing, raw.Words, waveRead + 1);
            }
            result = rc == LINK_OK ? POLL_RESULT : POLL_FAILED;
        } else if (numeNew) {
            rc = PollRead(unit, kNumeWords80, kNumeRing, raw.Words, numeRead + 1);
            result = rc == LINK_OK ? POLL_RESULT : POLL_FAILED;
        }
    }
    if (result == POLL_FAILED)
        return Failed();
    if (refused)
        std::memset(raw.Words, 0, sizeof(raw.Words));
    // Words 0..2 of the block: both read pointers and the acknowledge flag.
    uint16_t ack[kAreaAckWords] = {numeRead, waveRead, 1};
    if (numeNew || waveNew) {
        if (numeNew)
            ack[kAreaNumeRead] = uint16_t(numeRead >= kNumeRingSize80 - 1 ? 0 : numeRead + 1);
        if (waveNew)
            ack[kAreaWaveRead] = uint16_t(waveRead >= kWaveRingSize - 1 ? 0 : waveRead + 1);
        const TLinkCode rc = PollWrite(unit, kAreaAckWords, area, ack, 1);
        // An acknowledgement answered by silence still reached the unit as a rule.
        if (rc != LINK_OK && rc != LINK_TIMEOUT) {
            // A bad answer may still follow a write the unit took: hand the result on.
            TPollResult failed = Failed();
            failed.ResultRead = true;
            return failed;
        }
        result = POLL_RESULT;
    }
    TPollResult r {result, 0};
    r.MorePending = (numeNew && ack[kAreaNumeRead] != b[kAreaNumeWrite])
                    || (waveNew && ack[kAreaWaveRead] != b[kAreaWaveWrite]);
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
