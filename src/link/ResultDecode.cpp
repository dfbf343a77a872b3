/*
 * Turns the 16-bit words read from a unit into result, waveform and zone table records. A poll
 * buffer with a 60-word numerical block is first spread into the 80-word raw form, so one set of
 * word offsets serves both layouts. The waveform decoder runs the numerical decoder first and goes
 * on only if that accepts the record; it takes the scale of its two extra channels from a table
 * built beforehand. Results go into the caller's records, and a rejected one leaves its target
 * cleared.
 */
#include "ResultDecode.h"

#include "WinComms.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

void CopyPollBufferToRaw(const uint16_t poll[kPollBufferWords], STRAWRESULT &raw)
{
    std::memcpy(raw.Words, poll, 60 * sizeof(uint16_t));
    // Serial number, work position, utility and PJ fields lie from word 60 on; zeroing them makes
    // them decode as empty instead of showing an earlier result's.
    std::memset(raw.Words + 60, 0, 20 * sizeof(uint16_t));
    // With this word zero, only the numerical block is replaced: raw words from 80 on keep their
    // earlier content.
    if (poll[158] == 0)
        return;
    // Judge table, wave header, judge box and samples follow the numerical block in both
    // layouts; only their start differs (60 against 80).
    std::memcpy(raw.Words + 80, poll + 60, (kPollBufferWords - 60) * sizeof(uint16_t));
}

// Entries with a code outside 0..127 or a scale outside 0..4 are skipped, so their channel stays
// at 0, the fixed-point case of DecodeExpSample. If a code occurs twice, the last entry wins.
void TScaleTable::Build(const std::vector<TWaveChannelScale> &channels)
{
    for (auto &s : scale_)
        s = 0;
    for (const auto &c : channels) {
        if (c.Code < 0 || c.Code > 127 || c.Scale < 0 || c.Scale > 4)
            continue;
        scale_[c.Code] = c.Scale;
    }
}

// High word first, two's complement: 0xFFFF, 0xFF9C gives -100, which Hundredths turns into -1.00.
int32_t RawLong(const uint16_t *words)
{
    return int32_t((uint32_t(words[0]) << 16) | words[1]);
}

static float Hundredths(const uint16_t *words)
{
    return float(RawLong(words) * 0.01);
}

// Days since the base date plus the fraction of the day: noon on 1 January 1900 gives 2.5. The
// date is written even when the return is false.
bool DecodeBcdDate(const uint16_t words[3], double *date)
{
    static const QDate kBase(1899, 12, 30);
    QDate day;
    QTime time;
    const bool valid = DecodeBcdDateParts(words, &day, &time) == 1;
    *date = double(kBase.daysTo(day)) + time.msecsSinceStartOfDay() / 86400000.0;
    return valid;
}

// Text two characters per word, the first in the high byte, up to the first NUL.
static void DecodeText(const uint16_t *words, int chars, char *out)
{
    // No terminator is written, so out must be zeroed beforehand; a text that fills all its
    // characters ends without a NUL here.
    for (int i = 0; i < chars; ++i) {
        const uint16_t w = words[i / 2];
        const char c = char((i % 2 == 0) ? (w >> 8) : (w & 0xFF));
        if (c == 0)
            break;
        out[i] = c;
    }
}

int DecodeRawNumeric(const STRAWRESULT &raw, VMKNUME &nume)
{
    nume = VMKNUME {};
    const uint16_t *w = raw.Words;
    // Unit in the high byte, program in the low one: 0x0503 is unit 5, program 3. Only both zero
    // counts as empty; 0x0003 is a bad number.
    const int unit = w[0] >> 8;
    const int program = w[0] & 0xFF;
    const int lastStep = w[5];
    if (unit == 0 && program == 0)
        return DECODE_EMPTY;
    if (unit < 1 || unit > 32 || program < 1 || program > 31 || lastStep < 1 || lastStep > 128)
        return DECODE_BAD_NUMBER;
    nume.Spindle = unit;
    nume.Program = program;
    nume.Index = w[1];
    // Date sits at offset 204 of a 4-packed record: never store through a double pointer to it.
    double date = 0;
    // The validity result is ignored, so a bad date does not reject the result.
    DecodeBcdDate(w + 2, &date);
    nume.Date = date;
    nume.LastStep = lastStep;
    nume.P_Load = Hundredths(w + 6);
    nume.P_Stroke = Hundredths(w + 8);
    nume.P_Loadrate = Hundredths(w + 10);
    nume.F_Load = Hundredths(w + 12);
    nume.F_Stroke = Hundredths(w + 14);
    nume.F_Loadrate = Hundredths(w + 16);
    nume.B_Load = Hundredths(w + 18);
    nume.Cycle_time = float(RawLong(w + 20) * 0.001);
    nume.R1_Speed = Hundredths(w + 22);
    nume.R1_Stroke = Hundredths(w + 24);
    nume.R1_Load = Hundredths(w + 26);
    nume.R1_Loadrate = Hundredths(w + 28);
    nume.R1_PIO = uint32_t(RawLong(w + 30));
    nume.JudgeCode = uint32_t(RawLong(w + 32));
    nume.ItemEnable = w[34];
    nume.JudgeTableNo = w[35] & 0xFF;
    nume.ZoneTableNo = w[35] >> 8;
    nume.UserHome = Hundredths(w + 36);
    nume.SysHome = Hundredths(w + 38);
    nume.Z_NGLoad = Hundredths(w + 40);
    nume.Z_NGStroke = Hundredths(w + 42);
    nume.R2_Stroke = Hundredths(w + 44);
    nume.R2_Load = Hundredths(w + 46);
    nume.R1_Timer = float(RawLong(w + 48));
    nume.Judge = int16_t(w[50] & 0xFF);
    // A single signed word, unlike the two-word values around it: 0xFF9C gives -1.00.
    nume.ZeroValue = float(int16_t(w[51]) * 0.01);
    DecodeText(w + 52, 16, nume.Model_Type);
    DecodeText(w + 60, 16, nume.Serial_No);
    DecodeText(w + 68, 8, nume.Work_Pos);
    nume.Utility1 = RawLong(w + 72);
    nume.Utility2 = w[74];
    // Copied as bytes in memory order, without the high-byte-first unpacking of DecodeText.
    std::memcpy(nume.Utility3, w + 75, 4);
    nume.PJ_No = int16_t(w[77]);
    nume.PJ_Result = int16_t(w[78]);
    return DECODE_OK;
}

float DecodeExpSample(int32_t value, int scale)
{
    switch (scale) {
    case 1: return float(value);
    case 2: return float(value / 10.0);
    case 3: return float(value / 100.0);
    case 4: return float(value / 1000.0);
    default: {
        // 16.16 fixed point, then rounded to two decimals away from zero.
        const float v = float(value / 65536.0);
        // The cast below truncates toward zero, so the half must carry the value's sign: 80896 is
        // 1.234375, becomes 123.9375 and ends as 1.23.
        double p = double(v) * 100.0;
        p += p < 0 ? -0.5 : 0.5;
        return float(double(int64_t(p)) * 0.01);
    }
    }
}

int DecodeRawWave(const STRAWRESULT &raw, const TScaleTable &scales, VMKWAVE &wave)
{
    const int rc = DecodeRawNumeric(raw, wave.Nume);
    // Clear everything after the numerical record (the slot may hold an older result).
    std::memset(reinterpret_cast<char *>(&wave) + sizeof(VMKNUME), 0,
                sizeof(VMKWAVE) - sizeof(VMKNUME));
    if (rc != DECODE_OK)
        return rc;
    const uint16_t *w = raw.Words;
    const uint16_t *head = w + STRAWRESULT::kWaveHeader;
    const int count = head[2];
    // Checked before any sample is stored, since count bounds the writes into the sample arrays.
    // The rest of the record is already zero, so clearing Nume empties it entirely.
    if (count > WAVE_SAMPLE_MAX) {
        wave.Nume = VMKNUME {};
        return DECODE_BAD_SAMPLES;
    }
    wave.Nume.WaveCnt = int16_t(count);
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        const uint16_t *item = w + STRAWRESULT::kJudgeTable + 6 * i;
        wave.JudgeItem[i].Lower = Hundredths(item + 2);
        wave.JudgeItem[i].Upper = Hundredths(item + 4);
    }
    wave.HeadWord0 = int16_t(head[0]);
    wave.SamplingInterval = uint16_t(head[1]);
    wave.SampleCount = int16_t(count);
    wave.ExpChannel = head[3];
    wave.HeadWord4 = int16_t(head[4]);
    wave.HeadWord5 = int16_t(head[5]);
    const uint16_t *box = w + STRAWRESULT::kJudgeBox;
    wave.BoxLoadLower = Hundredths(box);
    wave.BoxLoadUpper = Hundredths(box + 2);
    wave.BoxStrokeLower = Hundredths(box + 4);
    wave.BoxStrokeUpper = Hundredths(box + 6);
    // Modulo 128 drops the top bit of the channel byte and keeps the code within the table: 0x85
    // looks up code 5.
    const int scale1 = scales.ScaleOf((head[3] >> 8) % 128);
    const int scale2 = scales.ScaleOf((head[3] & 0xFF) % 128);
    for (int i = 0; i < count; ++i) {
        wave.Load[i] = Hundredths(w + STRAWRESULT::kLoad + 2 * i);
        wave.Stroke[i] = Hundredths(w + STRAWRESULT::kStroke + 2 * i);
        wave.Exp1[i] = DecodeExpSample(RawLong(w + STRAWRESULT::kExp1 + 2 * i), scale1);
        wave.Exp2[i] = DecodeExpSample(RawLong(w + STRAWRESULT::kExp2 + 2 * i), scale2);
    }
    return DECODE_OK;
}

void ZoneTableFromWords(const uint16_t words[kZoneTableWords], STZONETABLEPC &table)
{
    std::memset(&table, 0, sizeof(table));
    for (int h = 0; h < 2; ++h) {
        int n = int16_t(words[512 + h]);
        // A count read as negative, such as 0xFFFF, becomes 0, and a large one is cut to the array
        // size; points past the count stay zero.
        n = n < 0 ? 0 : (n > ZONE_POINT_MAX ? ZONE_POINT_MAX : n);
        table.Count[h] = int16_t(n);
        for (int p = 0; p < n; ++p) {
            // Each half takes 256 words and each point four, stroke then load: point 2 of the
            // second half starts at word 264.
            const uint16_t *pt = words + 256 * h + 4 * p;
            table.Half[h][p].Stroke = Hundredths(pt);
            table.Half[h][p].Load = Hundredths(pt + 2);
        }
    }
    table.RangeStart = Hundredths(words + 514);
    table.RangeEnd = Hundredths(words + 516);
}
