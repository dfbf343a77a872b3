// What a unit's polled words decode into: the raw result (both layouts) into a VMKWAVE, the
// zone table, and the status words of both layouts. Whatever the words say, nothing is read or
// written beyond the records, and a result that passes holds only values in range.
#include "FuzzCheck.h"
#include "ResultDecode.h"
#include "UnitStatus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The words of the input, in PC byte order as the line delivers them.
std::vector<uint16_t> Words(const uint8_t *data, size_t size)
{
    std::vector<uint16_t> words(size / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return words;
}

void CheckResult(const VMKWAVE &wave)
{
    const VMKNUME &n = wave.Nume;
    FUZZ_CHECK(n.Spindle >= 1 && n.Spindle <= 32);
    FUZZ_CHECK(n.Program >= 1 && n.Program <= 31);
    FUZZ_CHECK(n.LastStep >= 1 && n.LastStep <= 128);
    FUZZ_CHECK(wave.SampleCount >= 0 && wave.SampleCount <= WAVE_SAMPLE_MAX);
    FUZZ_CHECK(n.Model_Type[16] == 0 && n.Serial_No[16] == 0 && n.Work_Pos[8] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    std::vector<uint16_t> words = Words(data + 1, size - 1);

    // Scale table from the first words: codes and scales as a wave-channel list may give them.
    std::vector<TWaveChannelScale> channels;
    for (size_t i = 0; i + 1 < std::min<size_t>(words.size(), 8); i += 2)
        channels.push_back({int16_t(words[i]), int16_t(words[i + 1])});
    TScaleTable scales;
    scales.Build(channels);

    static auto raw = std::make_unique<STRAWRESULT>();
    static auto wave = std::make_unique<VMKWAVE>();
    std::memset(raw.get(), 0, sizeof *raw);
    if (flags & 1) {
        // 60-word layout: the poll buffer mapped into the raw result.
        std::vector<uint16_t> poll(kPollBufferWords, 0);
        std::copy_n(words.begin(), std::min<size_t>(words.size(), poll.size()), poll.begin());
        CopyPollBufferToRaw(poll.data(), *raw);
    } else {
        std::copy_n(words.begin(), std::min<size_t>(words.size(), size_t(STRAWRESULT::kWords)), raw->Words);
    }
    if (DecodeRawWave(*raw, scales, *wave) == DECODE_OK)
        CheckResult(*wave);

    std::vector<uint16_t> zoneWords(kZoneTableWords, 0);
    std::copy_n(words.begin(), std::min<size_t>(words.size(), zoneWords.size()), zoneWords.begin());
    STZONETABLEPC zone;
    ZoneTableFromWords(zoneWords.data(), zone);
    FUZZ_CHECK(zone.Count[0] >= 0 && zone.Count[0] <= ZONE_POINT_MAX);
    FUZZ_CHECK(zone.Count[1] >= 0 && zone.Count[1] <= ZONE_POINT_MAX);

    // Status: the block and every further read served from the input, with the read's code.
    size_t next = std::min<size_t>(words.size(), kAreaBlockWords);
    const int code = flags >> 5;            // 0 success .. 7
    UnitWordReader read = [&](const char *, int count, uint16_t *out) {
        for (int i = 0; i < count; ++i)
            out[i] = next < words.size() ? words[next++] : 0;
        return (flags & 2) ? code : 0;
    };
    uint16_t block[kAreaBlockWords] = {};
    std::copy_n(words.begin(), std::min<size_t>(words.size(), kAreaBlockWords), block);
    STUNITSTATUS status;
    if (flags & 4)
        DecodeUnitStatus60(code, read, status);
    else
        DecodeUnitStatus80(code, block, read, status);
    FUZZ_CHECK(status.State >= UNIT_STATE_NONE && status.State <= UNIT_STATE_VERSION);
    FUZZ_CHECK(UnitStateText(status.State) != nullptr);
    return 0;
}
