// Result decoding, the result ring and the status decoding, on word arrays.
#include "DataManager.h"
#include "ResultDecode.h"
#include "UnitStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

// Stores a 32-bit value as two words, high word first. Going through uint32_t keeps the bit
// pattern of a negative value: -250 is 0xFFFFFF06 and becomes 0xFFFF, 0xFF06.
void PutLong(uint16_t *w, int32_t v)
{
    w[0] = uint16_t(uint32_t(v) >> 16);
    w[1] = uint16_t(uint32_t(v) & 0xFFFF);
}

// Packs two characters per word, the first in the high byte: "SN1" gives 0x534E, 0x3100. A text
// that fills its field gets no terminator, and words behind a shorter text keep what they held,
// which is zero after Raw.
void PutText(uint16_t *w, const char *text, int chars)
{
    for (int i = 0; i < chars && text[i]; ++i) {
        if (i % 2 == 0)
            w[i / 2] = uint16_t(uint8_t(text[i]) << 8);
        else
            w[i / 2] |= uint8_t(text[i]);
    }
}

// A raw result of unit/program with a given sample count and the extra channel codes.
std::unique_ptr<STRAWRESULT> Raw(int unit, int program, int samples = 0, int index = 1,
                                 int judgeFlags = 4, uint16_t expCodes = 0)
{
    auto raw = std::make_unique<STRAWRESULT>();
    std::memset(raw.get(), 0, sizeof(STRAWRESULT));
    uint16_t *w = raw->Words;
    w[0] = uint16_t((unit << 8) | program);
    w[1] = uint16_t(index);
    w[2] = 0x2403;      // 2024-03
    // BCD day and hour on a 12-hour clock: the hour code 0x21 is the PM mark 0x20 plus 1, so
    // 13:00.
    w[3] = 0x1521;      // day 15, 1 pm
    w[4] = 0x3059;      // 30:59
    w[5] = 7;
    w[50] = uint16_t(0x5500 | judgeFlags);   // the high byte is not used
    // The wave header holds the sampling interval at +1, the sample count at +2 and the two extra
    // channel codes at +3, Exp1 in the high byte and Exp2 in the low.
    uint16_t *head = w + STRAWRESULT::kWaveHeader;
    head[1] = 2;
    head[2] = uint16_t(samples);
    head[3] = expCodes;
    return raw;
}

TReceiveSettingTable AllWanted()
{
    TReceiveSettingTable t;
    for (auto &r : t.Records) {
        r.NumeReceive = 1;
        r.WaveReceive = 2;
        r.ReceiveSum = 3;
    }
    return t;
}

// Count[0] and Half[0] belong to the upper line, Count[1] and Half[1] to the lower. One point per
// half is filled, stroke then load; further counted points are zeros.
STZONETABLEPC ZoneOf(int upper, int lower)
{
    STZONETABLEPC z;
    std::memset(&z, 0, sizeof(z));
    z.Count[0] = int16_t(upper);
    z.Count[1] = int16_t(lower);
    z.Half[0][0] = {1.0f, 2.0f};
    z.Half[1][0] = {3.0f, 4.0f};
    return z;
}

} // namespace

TEST(ResultDecode, NumericalBlockFields)
{
    auto raw = Raw(5, 3);
    uint16_t *w = raw->Words;
    PutLong(w + 6, 12345);          // P.Load 123.45
    PutLong(w + 8, -250);           // P.Stroke -2.5
    PutLong(w + 20, 1500);          // Cycle_time 1.5
    PutLong(w + 30, int32_t(0xDEADBEEF));
    PutLong(w + 32, 0x00020001);
    w[34] = 0xFFFF;
    w[35] = uint16_t((9 << 8) | 4);
    PutLong(w + 48, 777);           // R1.Timer unscaled
    // A single signed word with two decimals: -150 is stored as 0xFF6A and must be sign-extended
    // before scaling to -1.5.
    w[51] = uint16_t(int16_t(-150));
    // All 16 characters are used, filling words 52 to 59, so no terminator arrives and the decoder
    // has to supply one for the string comparison below.
    PutText(w + 52, "MODEL-ABCDEFGHIJ", 16);
    PutText(w + 60, "SN1", 16);
    PutText(w + 68, "POS12345", 8);
    PutLong(w + 72, 42);
    w[74] = 0xBEEF;
    w[75] = 0x0201;
    w[76] = 0x0403;
    w[77] = 12;
    w[78] = uint16_t(int16_t(-1));
    VMKNUME n;
    ASSERT_EQ(DecodeRawNumeric(*raw, n), DECODE_OK);
    EXPECT_EQ(n.Spindle, 5);
    EXPECT_EQ(n.Program, 3);
    EXPECT_EQ(n.LastStep, 7);
    EXPECT_EQ(n.RecNo, 0);
    EXPECT_FLOAT_EQ(n.P_Load, 123.45f);
    EXPECT_FLOAT_EQ(n.P_Stroke, -2.5f);
    EXPECT_FLOAT_EQ(n.Cycle_time, 1.5f);
    EXPECT_EQ(n.R1_PIO, 0xDEADBEEFu);
    EXPECT_EQ(n.JudgeCode, 0x00020001u);
    EXPECT_EQ(n.ItemEnable, 0xFFFFu);
    EXPECT_EQ(n.JudgeTableNo, 4);
    EXPECT_EQ(n.ZoneTableNo, 9);
    EXPECT_FLOAT_EQ(n.R1_Timer, 777.0f);
    EXPECT_EQ(n.Judge, 4);
    EXPECT_FLOAT_EQ(n.ZeroValue, -1.5f);
    EXPECT_STREQ(n.Model_Type, "MODEL-ABCDEFGHIJ");
    EXPECT_STREQ(n.Serial_No, "SN1");
    EXPECT_STREQ(n.Work_Pos, "POS12345");
    EXPECT_EQ(n.Utility1, 42);
    EXPECT_EQ(n.Utility2, 0xBEEF);
    EXPECT_EQ(0, std::memcmp(n.Utility3, w + 75, 4));
    EXPECT_EQ(n.PJ_No, 12);
    EXPECT_EQ(n.PJ_Result, -1);
    // 2024-03-15 13:30:59
    const double expected = 45366.0 + (13 * 3600 + 30 * 60 + 59) / 86400.0;
    // Date counts days from 30 December 1899 with the time as the fraction: 45366 is 15 March
    // 2024, and 48,659 of 86,400 seconds is about 0.5632.
    EXPECT_NEAR(n.Date, expected, 1e-9);
}

// Date lies at offset 204 of a 4-packed record: in a record on an 8-byte boundary (every ring
// slot, every record made with new) it is not aligned for a double, so the decoder must never
// store through a double pointer to it (UndefinedBehaviorSanitizer's build catches that).
TEST(ResultDecode, DateOfARecordOnAnEightByteBoundary)
{
    // The spare 8 bytes leave room for the largest shift. Date then starts 204, 208 and 212 bytes
    // from a 16-byte boundary, so the shifts 0 and 8 misalign it for a double while 4 aligns it.
    alignas(16) unsigned char storage[sizeof(VMKNUME) + 8];
    for (int shift : {0, 4, 8}) {
        auto *n = new (storage + shift) VMKNUME;
        ASSERT_EQ(DecodeRawNumeric(*Raw(5, 3), *n), DECODE_OK);
        double date = 0;
        std::memcpy(&date, reinterpret_cast<const unsigned char *>(n) + offsetof(VMKNUME, Date), sizeof date);
        EXPECT_NEAR(date, 45366.0 + (13 * 3600 + 30 * 60 + 59) / 86400.0, 1e-9) << shift;
    }
}

// DecodeBcdDate reports failure by its return value and still stores a date, 36526 or 1 January
// 2000; the starting value -1 proves that the store took place.
TEST(ResultDecode, InvalidDateGivesFirstOfJanuary2000)
{
    const uint16_t bad[3] = {0x2413, 0x0101, 0x0000};   // month 13
    double date = -1;
    EXPECT_FALSE(DecodeBcdDate(bad, &date));
    EXPECT_DOUBLE_EQ(date, 36526.0);
    const uint16_t noon[3] = {0x2401, 0x0132, 0x0000};  // hour code 32 = 12:00
    ASSERT_TRUE(DecodeBcdDate(noon, &date));
    // Subtracting the floor leaves the day fraction. Hour code 0x32 is the PM mark plus 12 and
    // stays 12, while 0x12 without the mark means hour 0, hence 0.5 here and 0.0 for midnight.
    EXPECT_NEAR(date - std::floor(date), 0.5, 1e-9);
    const uint16_t midnight[3] = {0x2401, 0x0112, 0x0000};  // hour code 12 = 0:00
    ASSERT_TRUE(DecodeBcdDate(midnight, &date));
    EXPECT_NEAR(date - std::floor(date), 0.0, 1e-9);
}

// Walks the edges of the accepted ranges: unit 1 to 32, program 1 to 31, step 1 to 128. Unit,
// program and step all zero mean an empty block rather than a bad one, although Raw still fills in
// the date.
TEST(ResultDecode, OutOfRangeNumbersAreRefused)
{
    struct Case { int unit, program, step, expect; };
    const Case cases[] = {
        {0, 0, 0, DECODE_EMPTY}, {0, 3, 7, DECODE_BAD_NUMBER}, {33, 3, 7, DECODE_BAD_NUMBER},
        {5, 32, 7, DECODE_BAD_NUMBER}, {5, 0, 7, DECODE_BAD_NUMBER}, {5, 3, 129, DECODE_BAD_NUMBER},
        {5, 3, 0, DECODE_BAD_NUMBER}, {32, 31, 128, DECODE_OK}, {1, 1, 1, DECODE_OK},
    };
    for (const auto &c : cases) {
        auto raw = Raw(c.unit, c.program);
        raw->Words[5] = uint16_t(c.step);
        VMKNUME n;
        EXPECT_EQ(DecodeRawNumeric(*raw, n), c.expect) << c.unit << "/" << c.program << "/" << c.step;
    }
}

// Scale 0 reads the value as 16.16 fixed point rounded to two decimals, with the same rounding for
// negative values: 65864 / 65536 is about 1.005005 and becomes 1.01. Scale k from 1 to 4 divides
// by 10 to the power k - 1, so 12345 at scale 3 is 123.45.
TEST(ResultDecode, ExtraChannelScales)
{
    struct Case { int32_t value; int scale; float expect; };
    const Case cases[] = {
        {65864, 0, 1.01f}, {-65864, 0, -1.01f}, {65536, 0, 1.0f}, {-32768, 0, -0.5f},
        {12345, 3, 123.45f}, {12345, 1, 12345.0f}, {12345, 2, 1234.5f}, {12345, 4, 12.345f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(DecodeExpSample(c.value, c.scale), c.expect) << c.value << " k" << c.scale;
}

TEST(ResultDecode, WaveSamplesChannelsAndLimits)
{
    TScaleTable scales;
    // Code 5 scale 3; code 200 and scale 9 take no part (their channels stay 16.16).
    scales.Build({{5, 3}, {200, 2}, {6, 9}});
    EXPECT_EQ(scales.ScaleOf(5), 3);
    EXPECT_EQ(scales.ScaleOf(6), 0);
    // Code 200 modulo 128 would be 72. That entry must stay 0, which shows that Build drops such a
    // code instead of folding it as the wave header's codes are.
    EXPECT_EQ(scales.ScaleOf(72), 0);
    // Exp1 code 133 is taken modulo 128 (= 5), Exp2 code 6.
    auto raw = Raw(2, 1, 3, 1, 4, uint16_t((133 << 8) | 6));
    uint16_t *w = raw->Words;
    PutLong(w + STRAWRESULT::kJudgeTable + 6 * 1 + 2, -100);    // item 1 lower -1.00
    PutLong(w + STRAWRESULT::kJudgeTable + 6 * 1 + 4, 250);     // item 1 upper 2.50
    PutLong(w + STRAWRESULT::kJudgeBox + 2, 1000);              // load upper 10.00
    for (int i = 0; i < 3; ++i) {
        PutLong(w + STRAWRESULT::kLoad + 2 * i, 100 * (i + 1));
        PutLong(w + STRAWRESULT::kStroke + 2 * i, -50 * (i + 1));
        // The two channels go through different conversions: Exp1 uses code 5 and its scale 3,
        // giving 123.45, and Exp2 uses code 6, whose scale 9 was dropped, giving 1.01 as 16.16.
        PutLong(w + STRAWRESULT::kExp1 + 2 * i, 12345);
        PutLong(w + STRAWRESULT::kExp2 + 2 * i, 65864);
    }
    PutLong(w + STRAWRESULT::kLoad + 2 * 3, 999999);    // beyond the count: not taken
    auto wave = std::make_unique<VMKWAVE>();
    std::memset(wave.get(), 0x5A, sizeof(VMKWAVE));     // a slot holding an older result
    ASSERT_EQ(DecodeRawWave(*raw, scales, *wave), DECODE_OK);
    EXPECT_EQ(wave->SampleCount, 3);
    EXPECT_EQ(wave->Nume.WaveCnt, 3);
    EXPECT_EQ(wave->SamplingInterval, 2);
    EXPECT_EQ(wave->ExpChannel, (133 << 8) | 6);
    EXPECT_FLOAT_EQ(wave->JudgeItem[1].Lower, -1.0f);
    EXPECT_FLOAT_EQ(wave->JudgeItem[1].Upper, 2.5f);
    EXPECT_EQ(wave->JudgeItem[1].Use, 0);
    EXPECT_FLOAT_EQ(wave->BoxLoadUpper, 10.0f);
    EXPECT_FLOAT_EQ(wave->Load[2], 3.0f);
    EXPECT_FLOAT_EQ(wave->Stroke[1], -1.0f);
    EXPECT_FLOAT_EQ(wave->Exp1[0], 123.45f);
    EXPECT_FLOAT_EQ(wave->Exp2[0], 1.01f);
    // This sample and Reserved below were filled with 0x5A and must be 0 now. Without that
    // clearing, a short result would show the tail of a longer one taken earlier.
    EXPECT_FLOAT_EQ(wave->Load[3], 0.0f);
    EXPECT_EQ(wave->Reserved[0], 0);

    // More samples than the record holds: refused, nothing written past the arrays.
    raw->Words[STRAWRESULT::kWaveHeader + 2] = 1001;
    EXPECT_EQ(DecodeRawWave(*raw, scales, *wave), DECODE_BAD_SAMPLES);
    raw->Words[STRAWRESULT::kWaveHeader + 2] = 1000;
    EXPECT_EQ(DecodeRawWave(*raw, scales, *wave), DECODE_OK);
}

// The poll buffer has no words for raw positions 60 to 79, so the copy zeroes that gap and moves
// the later words up by 20. Poll word i holds i + 1, which makes the source of a raw word
// readable: raw 80 holds 61, from poll word 60.
TEST(ResultDecode, PollBufferMapping)
{
    std::unique_ptr<uint16_t[]> poll(new uint16_t[kPollBufferWords]);
    for (int i = 0; i < kPollBufferWords; ++i)
        poll[i] = uint16_t(i + 1);
    auto raw = std::make_unique<STRAWRESULT>();
    std::memset(raw.get(), 0xFF, sizeof(STRAWRESULT));
    CopyPollBufferToRaw(poll.get(), *raw);
    EXPECT_EQ(raw->Words[59], 60);
    EXPECT_EQ(raw->Words[60], 0);
    EXPECT_EQ(raw->Words[79], 0);
    EXPECT_EQ(raw->Words[80], 61);          // judge table
    EXPECT_EQ(raw->Words[176], 157);        // wave header
    EXPECT_EQ(raw->Words[188], 169);        // judge box
    EXPECT_EQ(raw->Words[196], 177);        // load
    EXPECT_EQ(raw->Words[4196], 4177);      // Exp1
    EXPECT_EQ(raw->Words[8195], 8176);

    poll[158] = 0;                          // no samples: numerical words only
    std::memset(raw.get(), 0xFF, sizeof(STRAWRESULT));
    CopyPollBufferToRaw(poll.get(), *raw);
    EXPECT_EQ(raw->Words[59], 60);
    EXPECT_EQ(raw->Words[79], 0);
    EXPECT_EQ(raw->Words[80], 0xFFFF);      // untouched (PollUnit clears the raw result first)
}

// The 518 words are two halves of 64 points with four words each, the two counts at 512 and 513,
// and the range start and end as longs. Counts are signed and limited to 0 to 64; a larger one
// would run past the point array.
TEST(ResultDecode, ZoneTableCountsAreClamped)
{
    uint16_t words[518] = {};
    words[512] = 70;
    words[513] = uint16_t(int16_t(-3));
    PutLong(words + 4 * 63, 1234);          // half 0, point 63 stroke
    PutLong(words + 514, 100);
    PutLong(words + 516, 200);
    STZONETABLEPC t;
    ZoneTableFromWords(words, t);
    EXPECT_EQ(t.Count[0], 64);
    EXPECT_EQ(t.Count[1], 0);
    EXPECT_FLOAT_EQ(t.Half[0][63].Stroke, 12.34f);
    EXPECT_FLOAT_EQ(t.RangeStart, 1.0f);
    EXPECT_FLOAT_EQ(t.RangeEnd, 2.0f);
}

// A put into a full ring succeeds and gives up the oldest result, so after 400 puts the entries 2
// to 400 remain and the drop counter stands at 1.
TEST(ResultRing, FourHundredPutsKeepThreeHundredNinetyNine)
{
    const TReceiveSettingTable receive = AllWanted();
    TDataManager ring(receive, {});
    const STZONETABLEPC zone = ZoneOf(0, 0);
    for (int i = 1; i <= 400; ++i)
        ASSERT_TRUE(ring.Put(*Raw(1, 1, 0, i), zone));
    EXPECT_EQ(ring.PendingCount(), 399);
    EXPECT_EQ(ring.DroppedCount(), 1u);
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    ASSERT_TRUE(ring.Take(*wave, pair));
    EXPECT_EQ(wave->Nume.Index, 2);          // the first was lost
    // The Take above already delivered index 2, so the count starts at 1. Each further index must
    // be exactly one higher, which rules out gaps and repeats.
    int taken = 1;
    int last = 2;
    while (ring.Take(*wave, pair)) {
        EXPECT_EQ(wave->Nume.Index, last + 1);
        last = wave->Nume.Index;
        ++taken;
    }
    EXPECT_EQ(taken, 399);
    EXPECT_EQ(ring.PendingCount(), 0);
    // The indices wrapped: the ring goes on working.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(ring.Put(*Raw(1, 1, 0, 1000 + i), zone));
    EXPECT_EQ(ring.PendingCount(), 7);
    EXPECT_EQ(ring.DroppedCount(), 1u);
}

// The settings of the result's unit, Records[unit - 1], decide whether the numerical part, the
// wave or nothing is wanted. Records not touched here stay at wanting nothing, which the check on
// unit 3 relies on.
TEST(ResultRing, ClassificationDecidesWhatEnters)
{
    TReceiveSettingTable receive;
    STRECEIVESETTING &numeOnly = receive.Records[0];     // unit 1
    numeOnly.NumeReceive = 1;
    numeOnly.ReceiveSum = 1;
    STRECEIVESETTING &ngWaves = receive.Records[1];      // unit 2
    ngWaves.WaveReceive = 1;
    ngWaves.WaveJudge = 2;
    ngWaves.ReceiveSum = 1;
    TDataManager ring(receive, {});
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;

    // Numerical only: no samples, empty zone lines, the unit's count kept in WaveCnt.
    auto numeRaw = Raw(1, 1, 5);
    PutLong(numeRaw->Words + STRAWRESULT::kLoad, 500);
    ASSERT_TRUE(ring.Put(*numeRaw, ZoneOf(3, 3)));
    ASSERT_TRUE(ring.Take(*wave, pair));
    EXPECT_EQ(wave->SampleCount, 0);
    EXPECT_FLOAT_EQ(wave->Load[0], 0.0f);
    EXPECT_EQ(wave->Nume.WaveCnt, 5);
    EXPECT_EQ(pair.Lower.Count, 0);
    EXPECT_EQ(pair.Upper.Count, 0);

    // NG waves only: an OK result of unit 2 does not enter; an NG one enters with its zone.
    EXPECT_FALSE(ring.Put(*Raw(2, 1, 5, 1, 4), ZoneOf(3, 2)));
    ASSERT_TRUE(ring.Put(*Raw(2, 1, 5, 2, 8), ZoneOf(3, 2)));
    ASSERT_TRUE(ring.Take(*wave, pair));
    EXPECT_EQ(wave->SampleCount, 5);
    EXPECT_EQ(pair.Upper.Count, 3);
    EXPECT_EQ(pair.Lower.Count, 2);
    EXPECT_FLOAT_EQ(pair.Upper.Point[0].Load, 2.0f);

    // A zone half with no points gives empty lines for a result with its wave.
    ASSERT_TRUE(ring.Put(*Raw(2, 1, 5, 3, 8), ZoneOf(3, 0)));
    ASSERT_TRUE(ring.Take(*wave, pair));
    EXPECT_EQ(pair.Upper.Count, 0);

    // A unit that wants nothing, an acknowledgement-only poll and a bad block leave the ring alone.
    EXPECT_FALSE(ring.Put(*Raw(3, 1), ZoneOf(0, 0)));
    EXPECT_FALSE(ring.Put(*Raw(0, 0), ZoneOf(0, 0)));
    EXPECT_FALSE(ring.Put(*Raw(1, 32), ZoneOf(0, 0)));
    EXPECT_EQ(ring.PendingCount(), 0);
    // Of the three refused puts, the one with program 32 is counted as a bad block; an unwanted
    // unit and an empty block are ordinary outcomes.
    EXPECT_EQ(ring.RefusedCount(), 1u);
    EXPECT_FALSE(ring.Take(*wave, pair));
}

// ---- status decoding ----

namespace {

// Unit memory as the decoder reads it: address -> words, or a failing code.
struct FakeUnit {
    std::map<std::string, std::vector<uint16_t>> words;
    std::map<std::string, int> failing;
    std::vector<std::string> reads;
    UnitWordReader Reader()
    {
        // The reader keeps a pointer to this object, so the FakeUnit must outlive it. An address
        // is logged before the failure check, so a failed read counts as a read too.
        return [this](const char *address, int count, uint16_t *out) {
            reads.push_back(address);
            auto f = failing.find(address);
            if (f != failing.end())
                return f->second;
            auto it = words.find(address);
            for (int i = 0; i < count; ++i)
                out[i] = it != words.end() && i < int(it->second.size()) ? it->second[i] : 0;
            return 0;
        };
    }
};

} // namespace

// Errors are looked at before the bits: code 5 gives an alarm although 0x8000 (running) is set.
// Running, origin and battery win over standby, and with neither error nor bits the version word
// decides between version difference and initial. Error 17 is reported but leaves the state at
// standby.
TEST(UnitStatusDecode, EightyWordStates)
{
    struct Case {
        const char *name;
        uint16_t error, sub, bits, battProg;
        int version;
        int state, expectError, expectSub, program;
    };
    // In battProg the high byte is the program and the low byte the battery value: 0x0163 is
    // program 1 with 0x63, or 99, which raises the battery state.
    const Case cases[] = {
        {"version 10100", 0, 0, 0, 0x0300, 10100, UNIT_STATE_VERSION, 0, 0, 3},
        {"version 10200", 0, 0, 0, 0x0300, 10200, UNIT_STATE_INITIAL, 0, 0, 3},
        {"running", 0, 0, 0x8000 | 0x4000, 0x0100, 10200, UNIT_STATE_ACTION, 0, 0, 1},
        {"origin", 0, 0, 0x0200 | 0x4000, 0x0100, 10200, UNIT_STATE_ORIGIN, 0, 0, 1},
        {"battery", 0, 0, 0x4000, 0x0163, 10200, UNIT_STATE_BATTERY, 0, 0, 1},
        {"standby", 0, 0, 0x4000, 0x0100, 10200, UNIT_STATE_STANDBY, 0, 0, 1},
        {"alarm", 5, 9, 0x8000, 0x0100, 10200, UNIT_STATE_ALARM, 5, 9, 1},
        {"error 17", 17, 0, 0, 0x0100, 10200, UNIT_STATE_STANDBY, 17, 0, 1},
        {"error 38", 38, 1, 0, 0x0100, 10200, UNIT_STATE_ALARM, 38, 0xA1, 1},
    };
    for (const auto &c : cases) {
        FakeUnit unit;
        unit.words["D000010"] = {uint16_t(c.version)};
        // Available in every case, but error 38 alone takes its sub code from here: 0xA1 replaces
        // the block's 1.
        unit.words["C000760"] = {0xA1};
        uint16_t block[14] = {};
        block[7] = c.error;
        block[8] = c.sub;
        block[9] = c.bits;
        block[10] = c.battProg;
        STUNITSTATUS st;
        DecodeUnitStatus80(0, block, unit.Reader(), st);
        EXPECT_EQ(st.Valid, 1) << c.name;
        EXPECT_EQ(st.State, c.state) << c.name;
        EXPECT_EQ(st.Error, c.expectError) << c.name;
        EXPECT_EQ(st.SubCode, c.expectSub) << c.name;
        EXPECT_EQ(st.Program, c.program) << c.name;
    }
}

// The step of error 14 is read from the unit and stored one higher, 4 becoming 5. Reads made
// during decoding can fail just as the block read can, and these failures also set the error
// state.
TEST(UnitStatusDecode, ErrorFourteenStepAndFailedReads)
{
    FakeUnit unit;
    unit.words["D008550"] = {4};
    uint16_t block[14] = {};
    block[7] = 14;
    STUNITSTATUS st;
    DecodeUnitStatus80(0, block, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ALARM);
    EXPECT_EQ(st.Step, 5);

    // A failed block read gives "Error"; the next good poll clears it, keeping the step.
    DecodeUnitStatus80(2, block, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ERROR);
    block[7] = 0;
    block[9] = 0x4000;
    DecodeUnitStatus80(0, block, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_STANDBY);
    EXPECT_EQ(st.Step, 5);

    // The step read failing marks the unit "Error" too.
    FakeUnit broken;
    broken.failing["D008550"] = 2;
    block[7] = 14;
    DecodeUnitStatus80(0, block, broken.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ERROR);
    // So does the version read.
    broken.failing["D000010"] = 2;
    block[7] = 0;
    block[9] = 0;
    DecodeUnitStatus80(0, block, broken.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ERROR);
}

// The decoder reads this layout itself, 12 words from D000001: bits in word 0, error in 1, program
// in 9, battery value in 11. Error 16 takes its sub code from C000339.
TEST(UnitStatusDecode, SixtyWordLayout)
{
    FakeUnit unit;
    std::vector<uint16_t> status(12, 0);
    status[1] = 16;
    status[9] = 6;
    unit.words["D000001"] = status;
    unit.words["C000339"] = {33};
    STUNITSTATUS st;
    DecodeUnitStatus60(0, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ALARM);
    EXPECT_EQ(st.Error, 16);
    EXPECT_EQ(st.SubCode, 33);
    EXPECT_EQ(st.Program, 6);

    status[1] = 0;
    status[0] = 0x0200;
    status[11] = 99;
    // The map holds a copy of the vector, so a change to status must be stored again before the
    // next decode.
    unit.words["D000001"] = status;
    DecodeUnitStatus60(0, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ORIGIN);
    EXPECT_EQ(st.SubCode, 0);
    status[0] = 0x4000;
    unit.words["D000001"] = status;
    DecodeUnitStatus60(0, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_BATTERY);   // battery before standby

    // A failed pointer read: "Error" without further reads.
    unit.reads.clear();
    DecodeUnitStatus60(2, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ERROR);
    EXPECT_TRUE(unit.reads.empty());
    unit.failing["D000001"] = 2;
    st = STUNITSTATUS {};
    DecodeUnitStatus60(0, unit.Reader(), st);
    EXPECT_EQ(st.State, UNIT_STATE_ERROR);
    EXPECT_EQ(st.Valid, 1);
    EXPECT_STREQ(UnitStateText(UNIT_STATE_VERSION), "Version difference");
    EXPECT_STREQ(UnitStateText(9), "");
}
