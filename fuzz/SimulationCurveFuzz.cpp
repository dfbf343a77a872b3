// A curve file (.dsd) as anything on disk may hold it, read as the simulation window reads it:
// at most 1000 points, the count inside the record, and a second read of the same text gives the
// same curve (nothing of an earlier curve shows through).
#include "FuzzCheck.h"
#include "Simulation.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    auto first = std::make_unique<STSIMCURVE>();
    std::memset(static_cast<void *>(first.get()), 0x5A, sizeof *first);
    ReadSimulationCurveText(text, *first);
    FUZZ_CHECK(first->Count >= 0 && first->Count <= SIM_CURVE_POINTS);
    FUZZ_CHECK(size > 0 || first->Count == 0);

    auto second = std::make_unique<STSIMCURVE>();
    std::memset(static_cast<void *>(second.get()), 0, sizeof *second);
    ReadSimulationCurveText(text, *second);
    FUZZ_CHECK(second->Count == first->Count);
    FUZZ_CHECK(std::memcmp(first->Points, second->Points, sizeof(STSIMPOINT) * size_t(first->Count)) == 0);
    return 0;
}
