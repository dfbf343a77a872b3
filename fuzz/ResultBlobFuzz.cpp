// The result blobs of the day database as a damaged or foreign file may hold them: numerical
// blobs of any length, wave blobs, and the compressed wave and zone values, decoded into records
// that never overrun; a decoded record stores and reads back as itself.
#include "DBModule.h"
#include "FuzzCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TDBModule &Module()
{
    static TDBModule module;
    return module;
}

void CheckTexts(const VMKNUME &n)
{
    FUZZ_CHECK(std::memchr(n.Model_Type, 0, sizeof n.Model_Type) != nullptr);
    FUZZ_CHECK(std::memchr(n.Serial_No, 0, sizeof n.Serial_No) != nullptr);
    FUZZ_CHECK(std::memchr(n.Work_Pos, 0, sizeof n.Work_Pos) != nullptr);
}

void Numerical(const uint8_t *data, int size)
{
    // The blob as FieldBlob hands it over: exactly its own length.
    std::vector<uint8_t> blob(data, data + size);
    VMKNUME first {};
    if (Module().ConvertNumericalBlob(first, blob.data(), false, size) < 0) {
        FUZZ_CHECK(size < NUMERICAL_BLOB_MINIMUM);
        return;
    }
    CheckTexts(first);
    // Stored and read again, then once more: the second store changes nothing.
    uint8_t buffer[NUMERICAL_BLOB_SIZE];
    VMKNUME second {}, third {};
    FUZZ_CHECK(Module().ConvertNumericalBlob(first, buffer, true, NUMERICAL_BLOB_SIZE) == NUMERICAL_BLOB_SIZE);
    FUZZ_CHECK(Module().ConvertNumericalBlob(second, buffer, false, NUMERICAL_BLOB_SIZE) == NUMERICAL_BLOB_SIZE);
    // Texts may lose an 18th character a foreign blob held without its NUL: the stored field
    // keeps room for the NUL. Everything settles after one store.
    FUZZ_CHECK(second.Spindle == first.Spindle && second.Index == first.Index
               && second.JudgeCode == first.JudgeCode && second.Judge == first.Judge
               && std::strncmp(second.Serial_No, first.Serial_No, 17) == 0);
    FUZZ_CHECK(Module().ConvertNumericalBlob(second, buffer, true, NUMERICAL_BLOB_SIZE) == NUMERICAL_BLOB_SIZE);
    FUZZ_CHECK(Module().ConvertNumericalBlob(third, buffer, false, NUMERICAL_BLOB_SIZE) == NUMERICAL_BLOB_SIZE);
    FUZZ_CHECK(std::memcmp(&second, &third, sizeof second) == 0);
}

void Wave(uint8_t *blob)
{
    static auto wave = std::make_unique<VMKWAVE>();
    if (Module().ConvertWaveBlob(*wave, blob, false) < 0)
        return;
    FUZZ_CHECK(wave->SampleCount >= 0 && wave->SampleCount <= WAVE_SAMPLE_MAX);
    // What was read can be stored again.
    static std::vector<uint8_t> again(WAVE_BLOB_SIZE);
    FUZZ_CHECK(Module().ConvertWaveBlob(*wave, again.data(), true) == WAVE_BLOB_SIZE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 40000)
        return 0;
    const int kind = data[0] % 4;
    const uint8_t *body = data + 1;
    const int length = int(size - 1);
    static std::vector<uint8_t> unpacked(WAVE_BLOB_SIZE + 64);
    switch (kind) {
    case 0:
        Numerical(body, length);
        break;
    case 1: {
        std::vector<uint8_t> blob(WAVE_BLOB_SIZE, 0);
        std::memcpy(blob.data(), body, size_t(std::min(length, WAVE_BLOB_SIZE)));
        Wave(blob.data());
        break;
    }
    case 2: {
        TCompress zip;
        const int n = zip.Decompress(body, length, WAVE_BLOB_SIZE, unpacked.data());
        FUZZ_CHECK(n <= WAVE_BLOB_SIZE);
        if (n == WAVE_BLOB_SIZE)
            Wave(unpacked.data());
        break;
    }
    case 3: {
        STZONEPAIR zone;
        const int n = TCompress().Decompress(body, length, ZONE_BLOCK_SIZE, &zone);
        FUZZ_CHECK(n <= ZONE_BLOCK_SIZE);
        break;
    }
    }
    return 0;
}
