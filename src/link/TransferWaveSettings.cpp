// The small transfers around waveforms: the unit's voltage wave (its recording and upload), the
// choice of the two extra wave channels, the wave detail setting and the judge channels.
#include "Progress.h"
#include "TransferSteps.h"
#include "VoltageWave.h"
#include "WinComms.h"

#include <cstring>
#include <vector>

using TransferSteps::RefusedForCancel;

namespace {
constexpr int64_t kVoltageRecordLimitMs = 61000;
constexpr int kVoltagePollMs = 100;

bool IsByte(int32_t code) { return code >= 0 && code <= 255; }
}

int TWinComms::ReadVoltageWave(int unit, STVOLTAGEWAVE &wave)
{
    std::memset(&wave, 0, sizeof wave);
    uint16_t head[kVoltageWaveHeadWords] = {};
    if (!ReadWords(unit, 1, kVoltageWaveHeadWords, kVoltageWave, head))
        return 1;
    const int count = head[1];
    if (count == 0)
        return 3;
    if (count > STVOLTAGEWAVE::kSampleMax)
        return 2;
    std::vector<uint16_t> words(size_t(kVoltageWaveHeadWords + 2 * count), 0);
    if (!ReadWords(unit, 1, int(words.size()), kVoltageWave, words.data()))
        return 1;
    std::memcpy(wave.Head, words.data(), sizeof wave.Head);
    // The record holds the samples of the count read first, whatever the unit shows now.
    wave.Head[1] = uint16_t(count);
    if (wave.Head[0] == 0)
        wave.Head[0] = 1;
    for (int i = 0; i < count; ++i)
        ConvertQ16(&wave.Samples[i], &words[size_t(kVoltageWaveHeadWords + 2 * i)], 0);
    // The unit has always been read here once after an upload; what it answers is not used, so a
    // failure of this read does not undo the complete upload.
    uint16_t followUp = 0;
    ReadWords(unit, 1, 1, kVoltageWaveFollowUp, &followUp);
    return 0;
}

int TWinComms::RequestVoltageWave(IProgress &progress, int unit)
{
    const int64_t start = clock_.NowMs();
    const uint16_t one = 1;
    if (!WriteWords(unit, 1, 1, kVoltageWaveRequest, &one))
        return RefusedForCancel() ? 2 : 1;
    progress.StartProgress(int(kVoltageRecordLimitMs / 1000));
    int secondsShown = 0;
    while (clock_.NowMs() - start < kVoltageRecordLimitMs) {
        if (progress.Cancelled())
            return 2;
        uint16_t word = 1;
        if (!ReadWords(unit, 1, 1, kVoltageWaveRequest, &word))
            return RefusedForCancel() ? 2 : 1;
        if (word == 0)
            return 0;
        if (!Wait(kVoltagePollMs))
            return 2;
        const int seconds = int((clock_.NowMs() - start) / 1000);
        for (; secondsShown < seconds; ++secondsShown)
            progress.StepProgress();
    }
    return 2;
}

bool TWinComms::TransferVoltageWaveSetting(int unit, int32_t &value, int mode)
{
    uint16_t word = 0;
    if (mode == 0) {
        if (!ReadWords(unit, 1, 1, kVoltageWaveSetting, &word))
            return false;
        value = word == 0 ? 1 : word;
        return true;
    }
    if (mode == 1) {
        word = uint16_t(value & 0xFFFF);
        return WriteWords(unit, 1, 1, kVoltageWaveSetting, &word);
    }
    return true;
}

// A byte pair of two channel codes: read splits it, write joins two codes of 0..255.
static bool TransferCodePair(TWinComms &comms, int unit, const TWordAddress &address, int32_t &first,
                             int32_t &second, int mode)
{
    uint16_t word = 0;
    if (mode == 0) {
        if (!comms.ReadWords(unit, 1, 1, address, &word))
            return false;
        first = word >> 8;
        second = word & 0xFF;
        return true;
    }
    if (mode == 1) {
        // A code outside a byte would land in the other code's byte.
        if (!IsByte(first) || !IsByte(second))
            return false;
        word = uint16_t((first << 8) | second);
        return comms.WriteWords(unit, 1, 1, address, &word);
    }
    return true;
}

bool TWinComms::TransferExpWaveSelect(int unit, int32_t &exp1, int mode, int32_t &exp2)
{
    return TransferCodePair(*this, unit, kWaveChannelChoice, exp1, exp2, mode);
}

bool TWinComms::TransferJudgeChannels(int unit, int32_t &first, int32_t &second, int mode)
{
    return TransferCodePair(*this, unit, kJudgeChannels, first, second, mode);
}

bool TWinComms::TransferWaveDetail(int unit, uint16_t words[4], int mode)
{
    if (mode == 0)
        return ReadWords(unit, 1, kWaveDetailWords, kWaveDetail, words);
    if (mode == 1)
        return WriteWords(unit, 1, kWaveDetailWords, kWaveDetail, words);
    return true;
}
