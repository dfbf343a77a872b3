// Uploads of a unit's stored results and waves: the numerical ring into VMKNUME records, the
// normal and NG/alarm wave rings into VMKWAVE records. They read entries one access after the
// other (the receive thread polls in between), acknowledge nothing and move no pointer.
#include "Progress.h"
#include "ResultDecode.h"
#include "TransferHost.h"
#include "TransferSteps.h"
#include "VmkRecords.h"
#include "WinComms.h"

#include <algorithm>
#include <cstring>
#include <vector>

using TransferSteps::RefusedForCancel;
using TransferSteps::TRingPointers;

namespace {

constexpr int kPointerWords = 3;
constexpr uint32_t kRejectedFlag = 0x80000000u;

// Reads a ring's pointer block; false (Next untouched) when the read failed.
bool ReadPointers(TWinComms &comms, int unit, const TWordAddress &address, TRingPointers *out)
{
    uint16_t w[kPointerWords] = {};
    if (!comms.ReadWords(unit, 1, kPointerWords, address, w))
        return false;
    out->Next = w[0];
    out->Wrapped = w[2] != 0;
    return true;
}

float Scaled(const uint16_t *words, int32_t divisor)
{
    uint16_t w[2] = {words[0], words[1]};
    float value = 0.0f;
    TWinComms::ConvertScaled(&value, w, 0, divisor);
    return value;
}

// Text two characters per word, the first in the high byte, up to the first NUL.
void Text(const uint16_t *words, int chars, char *out)
{
    for (int i = 0; i < chars; ++i) {
        const uint16_t w = words[i / 2];
        const char c = char((i % 2 == 0) ? (w >> 8) : (w & 0xFF));
        if (c == 0)
            break;
        out[i] = c;
    }
}

// Words 0..51, alike in both layouts; false for a unit, program or last step out of range.
bool DecodeCommon(const uint16_t *w, VMKNUME &nume)
{
    nume = VMKNUME {};
    const int unit = w[0] >> 8;
    const int program = w[0] & 0xFF;
    const int lastStep = w[5];
    if (unit < 1 || unit > 32 || program < 1 || program > 31 || lastStep < 1 || lastStep > 128)
        return false;
    nume.Spindle = unit;
    nume.Program = program;
    nume.Index = w[1];
    // Date sits at offset 204 of a 4-packed record: never store through a double pointer to it.
    double date = 0;
    DecodeBcdDate(w + 2, &date);
    nume.Date = date;
    nume.LastStep = lastStep;
    nume.P_Load = Scaled(w + 6, 100);
    nume.P_Stroke = Scaled(w + 8, 100);
    nume.P_Loadrate = Scaled(w + 10, 100);
    nume.F_Load = Scaled(w + 12, 100);
    nume.F_Stroke = Scaled(w + 14, 100);
    nume.F_Loadrate = Scaled(w + 16, 100);
    nume.B_Load = Scaled(w + 18, 100);
    nume.Cycle_time = Scaled(w + 20, 1000);
    nume.R1_Speed = Scaled(w + 22, 100);
    nume.R1_Stroke = Scaled(w + 24, 100);
    nume.R1_Load = Scaled(w + 26, 100);
    nume.R1_Loadrate = Scaled(w + 28, 100);
    nume.R1_PIO = uint32_t(RawLong(w + 30));
    nume.JudgeCode = uint32_t(RawLong(w + 32));
    nume.ItemEnable = w[34];
    nume.JudgeTableNo = w[35] & 0xFF;
    nume.ZoneTableNo = w[35] >> 8;
    nume.UserHome = Scaled(w + 36, 100);
    nume.SysHome = Scaled(w + 38, 100);
    nume.Z_NGLoad = Scaled(w + 40, 100);
    nume.Z_NGStroke = Scaled(w + 42, 100);
    nume.R2_Stroke = Scaled(w + 44, 100);
    nume.R2_Load = Scaled(w + 46, 100);
    nume.Judge = int16_t(w[50] & 0xFF);
    nume.ZeroValue = float(int16_t(w[51]) / 100.0);
    return true;
}

// Words of a layout's wave entry after its numerical block (both layouts alike from there).
constexpr int kHeadOffset = 96;        // the judge table comes first
constexpr int kBoxOffset = 108;
constexpr int kLoadOffset = 116;
constexpr int kStrokeOffset = 2116;
constexpr int kExp1Offset = 4116;
constexpr int kExp2Offset = 6116;
static_assert(kNumeWords80 + kExp2Offset + 2 * WAVE_SAMPLE_MAX == kWaveEntryWords80);
static_assert(kNumeWords60 + kExp2Offset + 2 * WAVE_SAMPLE_MAX == kWaveEntryWords60);

// The part of a wave entry after its numerical block into the record.
bool DecodeWaveRest(const TWinComms &comms, const uint16_t *afterNumeric, VMKWAVE &wave)
{
    const uint16_t *head = afterNumeric + kHeadOffset;
    const int count = head[2];
    // The record holds 1,000 samples per channel: a longer wave is refused, as the live one is.
    if (count > WAVE_SAMPLE_MAX)
        return false;
    wave.HeadWord0 = int16_t(head[0]);
    wave.SamplingInterval = uint16_t(head[1]);
    wave.SampleCount = int16_t(count);
    wave.ExpChannel = head[3];
    wave.HeadWord4 = int16_t(head[4]);
    wave.HeadWord5 = int16_t(head[5]);
    const uint16_t *box = afterNumeric + kBoxOffset;
    wave.BoxLoadLower = Scaled(box, 100);
    wave.BoxLoadUpper = Scaled(box + 2, 100);
    wave.BoxStrokeLower = Scaled(box + 4, 100);
    wave.BoxStrokeUpper = Scaled(box + 6, 100);
    // An extra channel whose code (the whole byte) is not listed, or is listed without a scale
    // index 0..4, keeps zero samples.
    int scale[2] = {-1, -1};
    const int codes[2] = {head[3] >> 8, head[3] & 0xFF};
    for (int k = 0; k < 2; ++k) {
        int s = 0;
        if (comms.FindWaveChannel(codes[k], &s, nullptr) && s >= 0 && s <= 4)
            scale[k] = s;
    }
    for (int i = 0; i < count; ++i) {
        wave.Load[i] = Scaled(afterNumeric + kLoadOffset + 2 * i, 100);
        wave.Stroke[i] = Scaled(afterNumeric + kStrokeOffset + 2 * i, 100);
        if (scale[0] >= 0)
            wave.Exp1[i] = DecodeExpSample(RawLong(afterNumeric + kExp1Offset + 2 * i), scale[0]);
        if (scale[1] >= 0)
            wave.Exp2[i] = DecodeExpSample(RawLong(afterNumeric + kExp2Offset + 2 * i), scale[1]);
    }
    return true;
}

int UploadNumeric(TWinComms &comms, IProgress &progress, int unit, VMKNUME *records, int capacity, int n,
                  bool sixty)
{
    // The unit's own ring size: VMK_VMKNumeCount does not change where its ring wraps.
    const int ring = sixty ? kNumeRingSize60 : kNumeRingSize80;
    const int words = sixty ? kNumeWords60 : kNumeWords80;
    TRingPointers p;
    if (!ReadPointers(comms, unit, kNumeRingPointers, &p))
        return RefusedForCancel() ? 0 : -1;
    if (p.Next >= ring)
        return -1;
    const int stored = p.Stored(ring);
    int count = n > 0 ? std::min(n, stored) : stored;
    count = std::min(count, std::max(capacity, 0));
    // The newest count entries, oldest first: they end just before the one written next.
    int entry = (p.Next - count + ring) % ring;

    progress.StartProgress(count);
    uint16_t block[kNumeWords80] = {};
    int filled = 0;
    for (; filled < count; ++filled) {
        if (progress.Cancelled())
            break;
        if (!comms.ReadWords(unit, entry + 1, words, kNumeRing, block))
            return RefusedForCancel() ? filled : -1;
        const bool ok = sixty ? TWinComms::DecodeNumeric60(block, records[filled]) : TWinComms::DecodeNumeric80(block, records[filled]);
        if (!ok)
            return int(uint32_t(filled) | kRejectedFlag);
        progress.StepProgress();
        entry = (entry + 1) % ring;
    }
    return filled;
}

bool ReceiveRing(TWinComms &comms, IProgress &progress, int unit, VMKWAVE *records, int capacity,
                 const std::vector<uint8_t> *selection, int ring, bool sixty)
{
    if (ring != 0 && ring != 1)
        return false;
    const TWordAddress &pointers = ring == 0 ? kWaveRingPointers : kNgPointers;
    const TWordAddress &start = ring == 0 ? kWaveRing : kNgWaveRing;
    // Fixed sizes: VMK_VMKWaveCount does not change where the unit's ring wraps.
    const int size = ring == 0 ? kWaveRingSize : kNgWaveRingSize;
    const int stride = sixty ? kWaveEntryWords60 : kWaveEntryWords80;
    const int numeric = sixty ? kNumeWords60 : kNumeWords80;
    // A listing reads only the numerical block of each entry.
    const int words = selection ? stride : numeric;
    TRingPointers p;
    if (!ReadPointers(comms, unit, pointers, &p))
        return RefusedForCancel();
    if (p.Next >= size)
        return false;
    const int stored = p.Stored(size);

    progress.StartProgress(stored);
    std::vector<uint16_t> buffer(size_t(stride), 0);
    for (int i = 0; i < stored; ++i) {
        if (progress.Cancelled())
            break;
        const bool wanted = i < capacity && (!selection || (size_t(i) < selection->size() && (*selection)[size_t(i)] != 0));
        if (wanted) {
            std::fill(buffer.begin(), buffer.end(), uint16_t(0));
            const TWordAddress at(start.Device(), start.Number() + uint32_t(stride) * uint32_t(i));
            if (!comms.ReadWords(unit, 1, words, at, buffer.data()))
                return RefusedForCancel();
            // A rejected entry leaves its record all zero.
            if (sixty)
                comms.DecodeWave60(buffer.data(), records[i]);
            else
                comms.DecodeWave80(buffer.data(), records[i]);
        }
        progress.StepProgress();
    }
    return true;
}

} // namespace

bool TWinComms::DecodeNumeric80(const uint16_t *words, VMKNUME &nume)
{
    const uint16_t *w = words;
    // Post-judge numbers above 1,024 cannot be a stored result's.
    if (!DecodeCommon(w, nume) || w[77] > 1024) {
        nume = VMKNUME {};
        return false;
    }
    nume.R1_Timer = float(RawLong(w + 48));
    Text(w + 52, 16, nume.Model_Type);
    Text(w + 60, 16, nume.Serial_No);
    Text(w + 68, 8, nume.Work_Pos);
    nume.Utility1 = RawLong(w + 72);
    nume.Utility2 = w[74];
    std::memcpy(nume.Utility3, w + 75, sizeof nume.Utility3);
    nume.PJ_No = int16_t(w[77]);
    nume.PJ_Result = int16_t(w[78]);
    return true;
}

bool TWinComms::DecodeNumeric60(const uint16_t *words, VMKNUME &nume)
{
    if (!DecodeCommon(words, nume))
        return false;
    // The 60-word layout counts R1.Timer in ms.
    nume.R1_Timer = Scaled(words + 48, 1000);
    return true;
}

bool TWinComms::DecodeWave80(const uint16_t *words, VMKWAVE &wave) const
{
    std::memset(&wave, 0, sizeof wave);
    if (!DecodeNumeric80(words, wave.Nume))
        return false;
    if (DecodeWaveRest(*this, words + kNumeWords80, wave))
        return true;
    std::memset(&wave, 0, sizeof wave);
    return false;
}

bool TWinComms::DecodeWave60(const uint16_t *words, VMKWAVE &wave) const
{
    std::memset(&wave, 0, sizeof wave);
    if (!DecodeNumeric60(words, wave.Nume))
        return false;
    if (DecodeWaveRest(*this, words + kNumeWords60, wave))
        return true;
    std::memset(&wave, 0, sizeof wave);
    return false;
}

// ---- numerical history ----

int TWinComms::UploadNumericHistory(IProgress &progress, int unit, VMKNUME *records, int capacity, int n)
{
    if (Is60Word(unit))
        return UploadNumericHistory60(progress, unit, records, capacity, n);
    return UploadNumeric(*this, progress, unit, records, capacity, n, false);
}

int TWinComms::UploadNumericHistory60(IProgress &progress, int unit, VMKNUME *records, int capacity, int n)
{
    return UploadNumeric(*this, progress, unit, records, capacity, n, true);
}

// ---- stored waves ----

bool TWinComms::ReceiveWaves(IProgress &progress, int unit, VMKWAVE *records, int capacity,
                             const std::vector<uint8_t> *selection, int ring)
{
    if (Is60Word(unit))
        return ReceiveWaves60(progress, unit, records, capacity, selection, ring);
    return ReceiveRing(*this, progress, unit, records, capacity, selection, ring, false);
}

bool TWinComms::ReceiveWaves60(IProgress &progress, int unit, VMKWAVE *records, int capacity,
                               const std::vector<uint8_t> *selection, int ring)
{
    return ReceiveRing(*this, progress, unit, records, capacity, selection, ring, true);
}

int TWinComms::ReceiveRecentWaves(IProgress &progress, int unit, VMKWAVE *records, int capacity, int n)
{
    const bool sixty = Is60Word(unit);
    const bool twoChannels = Host().ReceiveRecord(unit).WaveReceive == 1;
    const int size = kWaveRingSize;
    const int stride = sixty ? kWaveEntryWords60 : kWaveEntryWords80;
    n = std::min(std::max(n, 0), std::max(capacity, 0));
    progress.StartSubProgress(n);
    struct TSubBar {
        IProgress &p;
        ~TSubBar() { p.StartSubProgress(0); }
    } closeBar {progress};

    uint16_t w[kPointerWords] = {};
    if (!ReadWords(unit, 1, kPointerWords, kWaveRingPointers, w))
        return RefusedForCancel() ? 0 : -1;
    if (w[0] == 0 && w[1] == 0 && w[2] == 0)
        return 0;
    if (w[0] >= size)
        return -1;
    std::vector<uint16_t> buffer(size_t(stride), 0);
    int received = 0;
    for (; received < n; ++received) {
        if (progress.Cancelled())
            break;
        // Back from the newest entry, from entry 0 on to the ring's last.
        const int entry = ((w[0] - 1 - received) % size + size) % size;
        if (!ReadWords(unit, entry + 1, stride, kWaveRing, buffer.data()))
            return RefusedForCancel() ? received : -1;
        VMKWAVE &wave = records[received];
        // Entries never written decode as rejected: asking for more than the unit stored ends here.
        if (!(sixty ? DecodeWave60(buffer.data(), wave) : DecodeWave80(buffer.data(), wave)))
            return -1;
        if (twoChannels) {
            std::memset(wave.Exp1, 0, sizeof wave.Exp1);
            std::memset(wave.Exp2, 0, sizeof wave.Exp2);
        }
        progress.StepSubProgress();
    }
    return received;
}
