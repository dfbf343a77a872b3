// The curve editor's file as anything on disk may hold it: only the exact size is taken, every
// count it carries ends up inside the record's arrays, and drawing the waves and the curve through
// their average stays inside them too, whatever counts and values the bytes hold. The first two
// bytes choose the data count of the drawing.
#include "FuzzCheck.h"
#include "SimulationFiles.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    auto held = std::make_unique<STSIMULATE>();
    std::memset(static_cast<void *>(held.get()), 0x5A, sizeof *held);
    const bool taken = SimulateRecordFromBytes(bytes, *held);
    FUZZ_CHECK(taken == (size == sizeof(STSIMULATE)));
    if (!taken)
        FUZZ_CHECK(held->DataCount == 0x5A5A5A5A);

    // Shorter inputs fill the record from its start (the counts sit near its end, so an input
    // of any size reaches them through the tail copied there as well).
    auto record = std::make_unique<STSIMULATE>();
    std::memset(static_cast<void *>(record.get()), 0, sizeof *record);
    std::memcpy(record.get(), data, std::min(size, sizeof *record));
    if (size > 0 && size < sizeof *record) {
        const size_t tail = std::min(size, sizeof *record - offsetof(STSIMULATE, Waves.Count));
        std::memcpy(reinterpret_cast<char *>(record.get()) + offsetof(STSIMULATE, Waves.Count), data, tail);
        // Wave 0's sample count as well.
        if (size >= 2)
            std::memcpy(&record->Waves.Wave[0].Wave.SampleCount, data, 2);
    }
    ClampSimulateRecord(*record);
    FUZZ_CHECK(record->Waves.Count >= 0 && record->Waves.Count <= REFERENCE_WAVE_MAX);
    FUZZ_CHECK(record->DataCount >= SIM_DATA_COUNT_MIN && record->DataCount <= SIM_DATA_COUNT_MAX);
    FUZZ_CHECK(record->PointCount >= 0 && record->PointCount <= SIM_CURVE_POINT_MAX);

    int dataCount = record->DataCount;
    if (size >= 2)
        dataCount = int(int16_t(data[0] | (data[1] << 8)));
    for (TSimDrawMode mode : {TSimDrawMode::Stored, TSimDrawMode::Generated}) {
        const TSimSeries s = DrawWaves(*record, dataCount, mode);
        for (int i = 0; i < kSimWaveSeries; ++i)
            FUZZ_CHECK(s[size_t(i)].size() <= size_t(SIM_DATA_COUNT_MAX));
        FUZZ_CHECK(s[kSimCurveSeries].size() <= size_t(SIM_CURVE_POINT_MAX));
        if (mode == TSimDrawMode::Generated)
            FUZZ_CHECK(s[kSimCurveSeries].size() != 1);     // a curve has two points or none
        // What Make File writes, the simulation window reads back point for point.
        auto curve = std::make_unique<STSIMCURVE>();
        ReadSimulationCurveText(SimulationDataText(s[kSimCurveSeries]), *curve);
        FUZZ_CHECK(curve->Count == int32_t(s[kSimCurveSeries].size()));
    }
    return 0;
}
