// The numerical and wave blobs and the zlib wrapper: the stored bytes are a file format.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "ResultsTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct ScaleCase {
    double value;
    int factor;
    int32_t expect;
};
const ScaleCase kScales[] = {
    {12.34, 100, 1234}, {-12.34, 100, -1234}, {0.0, 100, 0}, {0.004, 100, 0},
    {-0.006, 100, 0}, {0.123, 1000, 123}, {double(2148.38f), 100, 214838},
    {double(-9876.54f), 100, -987654}, {2148.3849, 100, 214838}, {double(0.29f), 100, 29}, {double(-0.29f), 100, -29},
    {std::nan(""), 100, 0},
    {std::numeric_limits<double>::infinity(), 100, std::numeric_limits<int32_t>::max()},
    {-std::numeric_limits<double>::infinity(), 100, std::numeric_limits<int32_t>::min()},
    {3.0e8, 100, std::numeric_limits<int32_t>::max()},
    {-3.0e8, 100, std::numeric_limits<int32_t>::min()},
};

TEST(ResultBlobs, ScalingTable)
{
    for (const ScaleCase &c : kScales)
        EXPECT_EQ(ScaleToInt(c.value, c.factor), c.expect) << c.value << " x" << c.factor;
}

// The key column's text: written by every store and matched by every lookup, so it must be the
// same text the general date formatter gives, at the edges of its range too.
TEST(ResultBlobs, TimestampTextIsTheKeyColumnsText)
{
    const double kDates[] = {
        DateText::Encode(QDate(2026, 12, 17), QTime(16, 5, 9)),
        DateText::Encode(QDate(2019, 3, 4), QTime(23, 59, 59, 999)),   // rounds within the second
        DateText::Encode(QDate(2020, 2, 29), QTime(0, 0)),
        DateText::Encode(QDate(1, 1, 1), QTime(0, 0, 1)),
        DateText::Encode(QDate(9999, 12, 31), QTime(23, 59, 59)),
        46000.99999999999,    // rounds up into the next day
        -1.25,                // before the epoch
        0.0,
        std::nan(""),         // undecodable: day 0
        1e12,
    };
    for (double d : kDates)
        EXPECT_EQ(TDBModule::TimestampText(d), DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), d))
            << d;
    EXPECT_EQ(TDBModule::TimestampText(DateText::Encode(QDate(2026, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("2026/01/02 03:04:05"));
}

TEST(ResultBlobs, NumericalBlobLayoutAndRoundTrip)
{
    TDBModule db;
    auto wave = TestWave(7, 4321, 0);
    VMKNUME &n = wave->Nume;
    n.P_Load = 12.34f;
    n.F_Load = -12.34f;
    n.Cycle_time = 0.123f;
    n.R1_Timer = 2.5f;
    n.Judge = int16_t(0x8008);
    n.PJ_No = 3;
    n.PJ_Result = -2;
    n.Utility2 = 99;        // not stored
    std::memcpy(n.Model_Type, "ABCDEFGHIJKLMNOPQRSTUVW", 24);   // 23 characters, beyond the field
    uint8_t buffer[300];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(db.ConvertNumericalBlob(n, buffer, true, sizeof buffer), NUMERICAL_BLOB_SIZE);
    int32_t i32;
    std::memcpy(&i32, buffer + 20, 4);
    EXPECT_EQ(i32, 1234);
    std::memcpy(&i32, buffer + 32, 4);
    EXPECT_EQ(i32, -1234);
    std::memcpy(&i32, buffer + 48, 4);
    EXPECT_EQ(i32, 123);
    std::memcpy(&i32, buffer + 4, 4);
    EXPECT_EQ(i32, 7);
    EXPECT_EQ(buffer[124 + 17], 0) << "model type keeps its NUL inside 18 bytes";
    // The rest of the layout: codes, flags, texts, date and post-judge fields.
    n.R1_PIO = 0xA1B2C3D4U;
    n.JudgeCode = 0x00020001U;
    n.ItemEnable = 0x0003U;
    n.JudgeTableNo = 5;
    n.ZoneTableNo = 6;
    n.WaveCnt = 1000;
    n.Utility1 = 42;
    std::memcpy(n.Serial_No, "SER", 4);
    std::memcpy(n.Work_Pos, "WP", 3);
    ASSERT_EQ(db.ConvertNumericalBlob(n, buffer, true, sizeof buffer), NUMERICAL_BLOB_SIZE);
    auto u32 = [&](int offset) { uint32_t v; std::memcpy(&v, buffer + offset, 4); return v; };
    auto i16 = [&](int offset) { int16_t v; std::memcpy(&v, buffer + offset, 2); return v; };
    EXPECT_EQ(u32(0), 0u);
    EXPECT_EQ(u32(68), 0xA1B2C3D4U);
    EXPECT_EQ(u32(96), 2500u) << "R1.Timer x1000";
    EXPECT_EQ(u32(104), 0x00020001U);
    EXPECT_EQ(u32(108), 0x0003U);
    EXPECT_EQ(u32(112), 5u);
    EXPECT_EQ(u32(116), 6u);
    EXPECT_EQ(i16(120), int16_t(0x8008));
    EXPECT_EQ(i16(122), 1000);
    EXPECT_EQ(std::memcmp(buffer + 142, "SER", 4), 0);
    EXPECT_EQ(u32(160), 42u);
    EXPECT_EQ(std::memcmp(buffer + 164, "WP", 3), 0);
    double stored = 0;
    std::memcpy(&stored, buffer + 176, 8);
    const double sent = n.Date;
    EXPECT_EQ(stored, sent);
    EXPECT_EQ(i16(184), 3);
    EXPECT_EQ(i16(186), -2);
    EXPECT_EQ(buffer[250], 0) << "the whole capacity is cleared";

    VMKNUME back;
    ASSERT_EQ(db.ConvertNumericalBlob(back, buffer, false, NUMERICAL_BLOB_SIZE), NUMERICAL_BLOB_SIZE);
    EXPECT_EQ(back.P_Load, 12.34f);
    EXPECT_EQ(back.F_Load, -12.34f);
    EXPECT_EQ(back.Cycle_time, 0.123f);
    EXPECT_EQ(back.Judge, int16_t(0x8008));
    EXPECT_EQ(back.PJ_Result, -2);
    EXPECT_EQ(back.Utility2, 0);
    EXPECT_EQ(back.Index, 4321);
    const double date = n.Date;   // Date sits at a 4-byte boundary in the record
    EXPECT_EQ(double(back.Date), date);
    EXPECT_STREQ(back.Model_Type, "ABCDEFGHIJKLMNOPQ");
    EXPECT_STREQ(back.Serial_No, n.Serial_No);

    // A blob of 184 bytes has no post-judge fields; 183 is refused.
    VMKNUME shortBack;
    ASSERT_EQ(db.ConvertNumericalBlob(shortBack, buffer, false, 184), NUMERICAL_BLOB_SIZE);
    EXPECT_EQ(shortBack.PJ_No, 0);
    EXPECT_EQ(shortBack.PJ_Result, 0);
    EXPECT_EQ(db.ConvertNumericalBlob(shortBack, buffer, false, 183), -1);
}

TEST(ResultBlobs, WaveRoundTripsForEveryLength)
{
    TDBModule db;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    for (int samples : {0, 1, 2, 1000}) {
        auto wave = TestWave(3, 10, samples);
        wave->Load[0] = 12.34f;   // also for n = 0: the first samples are always written
        wave->BoxLoadUpper = 7.5f;
        ASSERT_EQ(db.ConvertWaveBlob(*wave, blob.data(), true), WAVE_BLOB_SIZE);
        auto back = std::make_unique<VMKWAVE>();
        std::memset(back->Load, 0x55, sizeof back->Load);   // leftovers must not survive
        ASSERT_EQ(db.ConvertWaveBlob(*back, blob.data(), false), int(sizeof(VMKWAVE))) << samples;
        EXPECT_EQ(back->SampleCount, samples);
        EXPECT_EQ(back->BoxLoadUpper, 7.5f);
        EXPECT_EQ(back->Load[0], 12.34f);
        const int n = std::max(samples, 1);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(back->Load[i], wave->Load[i]) << samples << " sample " << i;
            ASSERT_EQ(back->Stroke[i], wave->Stroke[i]) << samples << " sample " << i;
            ASSERT_EQ(back->Exp1[i], wave->Exp1[i]) << samples << " sample " << i;
            ASSERT_EQ(back->Exp2[i], wave->Exp2[i]) << samples << " sample " << i;
        }
        EXPECT_EQ(back->Load[n], 0.0f) << "samples beyond the count are zero";
    }
}

TEST(ResultBlobs, LargeStepsSurviveAndNothingDrifts)
{
    TDBModule db;
    auto wave = TestWave(1, 1, 1000);
    // Steps of 400.00 and -655.36 in load, a stroke that climbs by 0.01 a thousand times.
    for (int i = 0; i < 1000; ++i) {
        wave->Load[i] = (i % 2) ? 400.0f : 0.0f;
        wave->Stroke[i] = float(std::round(i * 0.01 * 100) / 100);
        wave->Exp1[i] = (i % 3) ? -655.36f : 0.0f;
        wave->Exp2[i] = float(i) * 1000.0f;
    }
    wave->SamplingInterval = 3;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    db.ConvertWaveBlob(*wave, blob.data(), true);
    auto at = [&](int offset) { int32_t v; std::memcpy(&v, blob.data() + offset, 4); return v; };
    EXPECT_EQ(at(WAVE_HEAD_SIZE + 16), 40000) << "the first load step is stored as 32 bits";
    // Head as in the record (sampling interval at 194, count at 196), first samples at 224,
    // then per sample 16 bytes: load, stroke, Exp1, Exp2 steps.
    int16_t head[2];
    std::memcpy(head, blob.data() + 194, 4);
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 1000);
    EXPECT_EQ(at(224 + 12), 0) << "Exp2 sample 0";
    EXPECT_EQ(at(240 + 4), 1) << "stroke step of sample 1";
    EXPECT_EQ(at(240 + 8), -65536) << "Exp1 step of sample 1";
    EXPECT_EQ(at(240 + 12), 100000) << "Exp2 step of sample 1";
    EXPECT_EQ(at(240 + 16), -40000) << "load step of sample 2";
    EXPECT_EQ(at(240 + 16 * 998 + 12), 100000) << "Exp2 step of the last sample";
    EXPECT_EQ(WAVE_BLOB_SIZE, 240 + 16 * 999);
    auto back = std::make_unique<VMKWAVE>();
    db.ConvertWaveBlob(*back, blob.data(), false);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(back->Load[i], wave->Load[i]) << i;
        ASSERT_EQ(back->Stroke[i], wave->Stroke[i]) << i;
        ASSERT_EQ(back->Exp1[i], wave->Exp1[i]) << i;
        ASSERT_EQ(back->Exp2[i], wave->Exp2[i]) << i;
    }
}

TEST(ResultBlobs, SampleCountsOutsideTheRecordAreRefusedOrClamped)
{
    TDBModule db;
    auto wave = TestWave(1, 1, 1000);
    wave->SampleCount = 1500;                // a damaged record
    wave->Load[999] = 5.0f;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    ASSERT_EQ(db.ConvertWaveBlob(*wave, blob.data(), true), WAVE_BLOB_SIZE);
    auto back = std::make_unique<VMKWAVE>();
    ASSERT_GT(db.ConvertWaveBlob(*back, blob.data(), false), 0);
    EXPECT_EQ(back->SampleCount, 1000) << "the stored head never claims more than it carries";
    EXPECT_EQ(back->Load[999], 5.0f);

    for (int16_t bad : {int16_t(1001), int16_t(-1)}) {
        std::memcpy(blob.data() + 196, &bad, 2);
        EXPECT_EQ(db.ConvertWaveBlob(*back, blob.data(), false), -1) << bad;
    }
}

TEST(Compress, RoundTripsAtChunkBoundariesAndReadsAnyZlibStream)
{
    TCompress zip;
    for (int size : {0, 1, 1024, 2048, WAVE_BLOB_SIZE}) {
        QByteArray source(size, '\0');
        for (int i = 0; i < size; ++i)
            source[i] = char((i * 7) % 13);
        std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
        const int n = zip.Compress(source.constData(), size, int(packed.size()), packed.data());
        ASSERT_GT(n, 0) << size;
        std::vector<uint8_t> back(size + 1);
        EXPECT_EQ(zip.Decompress(packed.data(), n, size, back.data()), size);
        EXPECT_EQ(std::memcmp(back.data(), source.constData(), size_t(size)), 0);
    }
    // A stream written at another level by another writer.
    const QByteArray text(5000, 'x');
    const QByteArray foreign = qCompress(text, 9).mid(4);
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(zip.Decompress(foreign.constData(), int(foreign.size()), 5000, out.data()), 5000);
}

// A blob that ends in zeros (a wave of few samples) packs its data at the level and its zero end
// as runs, in one stream: it reads back whole, is hardly larger than one packed in one go, and
// the next blob is packed as a fresh module packs it.
TEST(Compress, AZeroEndPacksAsRunsInTheSameStream)
{
    auto blob = [](int data) {
        QByteArray b(WAVE_BLOB_SIZE, '\0');
        for (int i = 0; i < data; ++i)
            b[i] = char((i * 37 + i / 11) % 251 + 1);
        return b;
    };
    auto packOnce = [](const QByteArray &b) {
        // One deflate call over the whole blob at the same level: what the runs are measured by.
        z_stream zs {};
        EXPECT_EQ(deflateInit(&zs, COMPRESS_LEVEL), Z_OK);
        std::vector<uint8_t> out(DB_WORK_BUFFER_SIZE);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(b.constData()));
        zs.avail_in = uInt(b.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
        const int n = int(zs.total_out);
        deflateEnd(&zs);
        return n;
    };
    TCompress zip;
    const QByteArray full = blob(WAVE_BLOB_SIZE);
    for (int data : {0, 1, 240, 2628, WAVE_BLOB_SIZE - 1024, WAVE_BLOB_SIZE - 1023}) {
        SCOPED_TRACE(data);
        const QByteArray source = blob(data);
        std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
        const int n = zip.Compress(source.constData(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
        ASSERT_GT(n, 0);
        EXPECT_LE(n, packOnce(source) + 24);
        std::vector<uint8_t> back(WAVE_BLOB_SIZE);
        ASSERT_EQ(zip.Decompress(packed.data(), n, WAVE_BLOB_SIZE, back.data()), WAVE_BLOB_SIZE);
        EXPECT_EQ(std::memcmp(back.data(), source.constData(), size_t(WAVE_BLOB_SIZE)), 0);
        // Too small a destination still fails rather than cutting the stream.
        EXPECT_EQ(zip.Compress(source.constData(), WAVE_BLOB_SIZE, n - 1, packed.data()), -1);

        const int fullPacked = zip.Compress(full.constData(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
        std::vector<uint8_t> fresh(DB_WORK_BUFFER_SIZE);
        EXPECT_EQ(fullPacked, TCompress().Compress(full.constData(), WAVE_BLOB_SIZE, int(fresh.size()), fresh.data()));
        EXPECT_EQ(std::memcmp(packed.data(), fresh.data(), size_t(std::max(fullPacked, 0))), 0);
    }
}

TEST(Compress, RefusesDamagedTruncatedAndOversizeStreams)
{
    TCompress zip;
    QByteArray source(WAVE_BLOB_SIZE, '\0');
    for (int i = 0; i < source.size(); ++i)
        source[i] = char(i * 31 % 251);
    std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
    const int n = zip.Compress(source.constData(), int(source.size()), int(packed.size()), packed.data());
    ASSERT_GT(n, 10);
    std::vector<uint8_t> out(WAVE_BLOB_SIZE + 64, 0xEE);

    EXPECT_EQ(zip.Decompress(packed.data(), n - 5, WAVE_BLOB_SIZE, out.data()), -1) << "truncated";
    std::vector<uint8_t> damaged(packed.begin(), packed.begin() + n);
    damaged[size_t(n / 2)] ^= 0x5A;
    EXPECT_EQ(zip.Decompress(damaged.data(), n, WAVE_BLOB_SIZE, out.data()), -1) << "damaged byte";
    // Content beyond the capacity is refused and nothing is written past it.
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(zip.Decompress(packed.data(), n, ZONE_BLOCK_SIZE, out.data()), -1);
    EXPECT_EQ(out[ZONE_BLOCK_SIZE], 0xEE);
    // A destination too small for the packed form.
    EXPECT_EQ(zip.Compress(source.constData(), int(source.size()), 100, packed.data()), -1);
}

} // namespace
