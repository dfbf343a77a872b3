// The receive thread's poll of one unit: pointers and status, the new result, acknowledgements,
// and the post-judge and zone-table exchanges.
#include "WinSocket.h"

#include "ResultDecode.h"
#include "UnitStatus.h"
#include "VmkRecords.h"
#include "WaveUtil.h"

#include <cstdio>
#include <cstring>

int TWinSocket::PollRead(int unit, int count, const char *address, uint16_t *words, int index)
{
    const int code = ReadWords(unit, count, address, words, index);
    CountRead(code);
    return code;
}

int TWinSocket::PollWrite(int unit, int count, const char *address, const uint16_t *words,
                          int index)
{
    const int code = WriteWords(unit, count, address, words, index);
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
                                             STRAWRESULT &raw, int layout, int kind)
{
    if (kind <= 0 || kind > 3)
        return {};
    std::memset(raw.Words, 0, sizeof(raw.Words));
    if (layout == 1)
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
    const int code = PollRead(unit, 6, "R047210", p, 1);
    DecodeStatus60(unit, code, status);
    if (code != 0)
        return Failed();
    const bool numeNew = p[0] != p[1];
    const bool waveNew = p[3] != p[4];
    // The read pointers address the unit's rings: one outside them is never used.
    if ((numeNew && p[1] >= NumeRing60) || (waveNew && p[4] >= WaveRing)) {
        badValues_.fetch_add(1);
        return {};
    }
    int result = POLL_NOTHING;
    if (numeNew && kind == 1)
        result = PollRead(unit, 60, "R050000", pollBuffer_, p[1] + 1) == 0 ? POLL_RESULT : -1;
    if (waveNew && result != -1) {
        int rc;
        if (kind == 2) {
            char address[16];
            std::snprintf(address, sizeof(address), "R%06d", 266000 + 8176 * int(p[4]));
            rc = PollRead(unit, 4176, address, pollBuffer_, 1);
        } else if (kind == 3) {
            rc = PollRead(unit, 8176, "R266000", pollBuffer_, p[4] + 1);
        } else {
            rc = 0;     // numerical only: the wave is skipped, only acknowledged
        }
        result = rc == 0 ? POLL_RESULT : -1;
    }
    if (result == -1)
        return Failed();
    // Each acknowledgement decides the result in turn, so the last one written decides.
    if (numeNew) {
        const uint16_t next = uint16_t(p[1] >= NumeRing60 - 1 ? 0 : p[1] + 1);
        result = PollWrite(unit, 1, "R047211", &next, 1) == 0 ? POLL_RESULT : -1;
    }
    if (waveNew) {
        const uint16_t next = uint16_t(p[4] >= WaveRing - 1 ? 0 : p[4] + 1);
        result = PollWrite(unit, 1, "R047214", &next, 1) == 0 ? POLL_RESULT : -1;
    }
    CopyPollBuffer(raw);
    if (result == -1) {
        // The numerical pointer may already be acknowledged while the wave pointer failed: the
        // unit would never offer this result again.
        TPollResult failed = Failed();
        failed.ResultRead = true;
        return failed;
    }
    TPollResult r {result, 0};
    r.MorePending = (numeNew && (p[1] + 1) % NumeRing60 != p[0]) || (waveNew && (p[4] + 1) % WaveRing != p[3]);
    return r;
}

TWinSocket::TPollResult TWinSocket::Poll80(int unit, const char *area, bool postjudgeUse,
                                           STUNITSTATUS &status, STRAWRESULT &raw, int kind)
{
    uint16_t *b = statusBlock_;
    const int code = PollRead(unit, 14, area, b, 1);
    DecodeStatus80(unit, code, status);
    if (code != 0)
        return Failed();
    if (b[13] != 0 && postjudgeUse) {
        // A number no post-judge file can be registered under is still answered (with -1), so
        // that the unit clears its request, but it is counted.
        if (b[13] > kPostJudgeNumberMax)
            badValues_.fetch_add(1);
        return {POLL_POSTJUDGE, b[13]};
    }
    const bool numeNew = b[0] != b[3];
    const bool waveNew = b[1] != b[4];
    if ((numeNew && b[0] >= NumeRing80) || (waveNew && b[1] >= WaveRing)) {
        badValues_.fetch_add(1);
        return {};
    }
    int result = POLL_NOTHING;
    bool refused = false;
    if (numeNew && kind == 1) {
        result = -1;
        if (PollRead(unit, 80, "R050000", raw.Words, b[0] + 1) == 0) {
            const int table = raw.Words[35] & 0xFF;
            if (table < 1 || table > 32) {
                // The result cannot be completed; acknowledge it so the unit is not stuck on it.
                badValues_.fetch_add(1);
                refused = true;
                result = POLL_RESULT;
            } else if (PollRead(unit, 96, "R034492", raw.Words + STRAWRESULT::kJudgeTable,
                                table) == 0) {
                result = POLL_RESULT;
            }
        }
    }
    if (kind == 2 || kind == 3) {
        int rc = 0;
        if (waveNew) {
            if (kind == 2) {
                char address[16];
                std::snprintf(address, sizeof(address), "R%06d", 266000 + 8196 * int(b[1]));
                rc = PollRead(unit, 4196, address, raw.Words, 1);
            } else {
                rc = PollRead(unit, 8196, "R266000", raw.Words, b[1] + 1);
            }
            result = rc == 0 ? POLL_RESULT : -1;
        } else if (numeNew) {
            rc = PollRead(unit, 80, "R050000", raw.Words, b[0] + 1);
            result = rc == 0 ? POLL_RESULT : -1;
        }
    }
    if (result == -1)
        return Failed();
    if (refused)
        std::memset(raw.Words, 0, sizeof(raw.Words));
    uint16_t ack[3] = {b[0], b[1], 1};
    if (numeNew || waveNew) {
        if (numeNew)
            ack[0] = uint16_t(b[0] >= NumeRing80 - 1 ? 0 : b[0] + 1);
        if (waveNew)
            ack[1] = uint16_t(b[1] >= WaveRing - 1 ? 0 : b[1] + 1);
        const int rc = PollWrite(unit, 3, area, ack, 1);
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
    r.MorePending = (numeNew && ack[0] != b[3]) || (waveNew && ack[1] != b[4]);
    return r;
}

int TWinSocket::ReadPostJudgeWave(int unit, VMKWAVE &wave)
{
    std::memset(&wave, 0, sizeof(wave));
    uint16_t words[2] = {};
    if (PollRead(unit, 2, "D008308", words, 1) != 0)
        return PJWAVE_FAILED;
    wave.Nume.P_Stroke = float(RawLong(words) * 0.01);
    uint16_t count = 0;
    if (PollRead(unit, 1, "D000279", &count, 1) != 0)
        return PJWAVE_FAILED;
    if (count == 0 || count > WAVE_SAMPLE_MAX) {
        badValues_.fetch_add(1);
        return PJWAVE_BAD_COUNT;
    }
    wave.SampleCount = int16_t(count);
    uint16_t *w = postJudgeWords_;
    if (count < 700) {
        if (PollRead(unit, 2 * count, "D000300", w, 1) != 0
            || PollRead(unit, 2 * count, "D002300", w + 2000, 1) != 0)
            return PJWAVE_FAILED;
    } else if (PollRead(unit, 4000, "D000300", w, 1) != 0) {
        return PJWAVE_FAILED;
    }
    for (int i = 0; i < count; ++i) {
        wave.Load[i] = float(RawLong(w + 2 * i) * 0.01);
        wave.Stroke[i] = float(RawLong(w + 2000 + 2 * i) * 0.01);
    }
    return PJWAVE_OK;
}

bool TWinSocket::WritePostJudgeResult(int unit, int16_t result, const char *areaRequestAddress)
{
    const uint16_t word = uint16_t(result);
    if (PollWrite(unit, 1, "D008890", &word, 1) != 0)
        return false;
    const uint16_t zero = 0;
    if (PollWrite(unit, 1, "D000143", &zero, 1) != 0)
        return false;
    // A unit on another area block raises its request in that block's word 13: clear it too,
    // or the request stays and the unit's results are never polled again.
    if (areaRequestAddress && std::strcmp(areaRequestAddress, "D000143") != 0)
        return PollWrite(unit, 1, areaRequestAddress, &zero, 1) == 0;
    return true;
}

bool TWinSocket::ReadZoneBlock(int unit, STZONETABLEPC &table, int number)
{
    if (number < 1 || number > 31)
        return false;
    if (PollRead(unit, 518, "R503000", zoneWords_, number) != 0)
        return false;
    ZoneTableFromWords(zoneWords_, table);
    return true;
}
