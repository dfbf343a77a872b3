// What the waveform window writes of its waves: the envelope's points and cut, its file beside a
// running collection, the data file, one wave's CSV text against the collection's wave file, and
// Clear.
#include "WaveExports.h"
#include "WaveTestSupport.h"

#include "CollectionDayFiles.h"
#include "DBModule.h"
#include "DateText.h"
#include "PostJudge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WaveSlots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The post-judge engine's interpolation, as the program registers it.
const TLoadAtStroke kLoadAt = [](const VMKWAVE &w, float x) { return TPostJudge().LoadAtStroke(w, x); };

// n samples with strokes from s0 to s1 and load = a * stroke + b.
std::unique_ptr<VMKWAVE> Ramp(int unit, int n, float s0, float s1, float a, float b = 0.0f)
{
    auto w = NewWave(unit, n);
    for (int i = 0; i < n; ++i) {
        // The divisor n - 1 puts sample 0 on s0 and the last sample on s1, so n must be at least
        // 2. With n = 400 from 0 to 2 mm the strokes lie about 0.005 mm apart.
        w->Stroke[i] = s0 + (s1 - s0) * float(i) / float(n - 1);
        w->Load[i] = a * w->Stroke[i] + b;
    }
    return w;
}

struct Envelope {
    std::unique_ptr<VMKWAVE> upper = std::make_unique<VMKWAVE>();
    std::unique_ptr<VMKWAVE> lower = std::make_unique<VMKWAVE>();
    bool Build(std::vector<const VMKWAVE *> waves)
    {
        // The vector holds plain pointers, so the caller's unique_ptrs must stay alive during the
        // call. An empty vector passes a count of 0.
        return WaveExports::BuildEnvelope(waves.data(), int(waves.size()), kLoadAt, *upper, *lower);
    }
};
}

TEST(WaveEnvelopeTest, StepGrowsUntilThePointsCoverTheRangeAndCutsAtTheFirstUncoveredPoint)
{
    // The step is the smallest multiple of 0.01 mm whose 300 points reach the end of the range.
    // For 5 mm, 299 * 0.01 = 2.99 falls short and 299 * 0.02 = 5.98 is enough, so the points run
    // from 0 to about 5.00, which makes 251. The counts allow one less because float rounding may
    // put the last point just past the wave's end.
    struct Case {
        float top;          // a single wave from 0 to top mm
        float step;
        int minCount, maxCount;
    } cases[] = {
        {2.0f, 0.01f, 200, 201},    // 300 points would reach 2.99 mm: cut where the wave ends
        {5.0f, 0.02f, 250, 251},    // 500 points of 0.01 are too many
        {2.99f, 0.01f, 299, 300},
    };
    for (const Case &c : cases) {
        // A straight line through the origin makes the expected load 10 * stroke at any point,
        // wherever it falls between two samples.
        auto w = Ramp(1, 400, 0.0f, c.top, 10.0f);
        Envelope e;
        ASSERT_TRUE(e.Build({w.get()})) << c.top;
        EXPECT_NEAR(e.upper->Stroke[1] - e.upper->Stroke[0], c.step, 1e-5) << c.top;
        EXPECT_EQ(e.upper->SampleCount, e.lower->SampleCount);
        EXPECT_GE(e.upper->SampleCount, c.minCount) << c.top;
        EXPECT_LE(e.upper->SampleCount, c.maxCount) << c.top;
        EXPECT_EQ(e.upper->Nume.Spindle, WAVE_ENVELOPE_UPPER_UNIT);
        EXPECT_EQ(e.lower->Nume.Spindle, WAVE_ENVELOPE_LOWER_UNIT);
        EXPECT_EQ(double(e.upper->Nume.Date), 0.0);   // packed: copied out
        EXPECT_EQ(e.upper->SamplingInterval, 0);
        const int n = e.upper->SampleCount;
        // The last point kept must still lie on the wave, as there is no load to interpolate
        // beyond its end.
        EXPECT_LE(e.upper->Stroke[n - 1], c.top);
        for (int i = 0; i < n; i += 37) {
            EXPECT_EQ(e.lower->Stroke[i], e.upper->Stroke[i]);
            EXPECT_NEAR(e.upper->Load[i], 10.0f * e.upper->Stroke[i], 1e-3) << i;
            // With a single wave the highest and the lowest load are the same interpolated value,
            // so the two curves must agree exactly and not just within a tolerance.
            EXPECT_EQ(e.lower->Load[i], e.upper->Load[i]) << i;
        }
    }
}

TEST(WaveEnvelopeTest, TakesTheExtremesOfTheWavesCoveringEachPoint)
{
    // A over 0..10 mm with load 2s; B over 5..10 mm with load s + 3 (below A there).
    auto a = Ramp(1, 500, 0.0f, 10.0f, 2.0f);
    auto b = Ramp(2, 500, 5.0f, 10.0f, 1.0f, 3.0f);
    Envelope e;
    ASSERT_TRUE(e.Build({a.get(), b.get()}));
    EXPECT_NEAR(e.upper->Stroke[1] - e.upper->Stroke[0], 0.04f, 1e-5);   // 0.03 would need 334 points
    const int n = e.upper->SampleCount;
    EXPECT_GE(n, 250);
    for (int i = 0; i < n; ++i) {
        const float s = e.upper->Stroke[i];
        // The points within 0.01 mm of 5 are left out for the lower curve. B starts there and
        // pulls the minimum from 10 down to 8, and rounding decides whether such a point is
        // already covered by B.
        if (s < 4.99f) {
            EXPECT_NEAR(e.lower->Load[i], 2 * s, 1e-3) << s;
        } else if (s > 5.01f) {
            EXPECT_NEAR(e.lower->Load[i], s + 3, 1e-3) << s;
        }
        // The upper curve needs no such gap: A covers the whole range and 2s is above s + 3
        // wherever s is above 3, so B's start does not show in it.
        EXPECT_NEAR(e.upper->Load[i], 2 * s, 1e-3) << s;
    }

    // A wave that turns back gives the load of its first pair bracketing a stroke.
    auto back = NewWave(3, 7);
    // Stroke 2.5 is bracketed twice. The way out, from 2 to 3, gives load 2.5; the way back, from
    // 3 to 2 with loads 10 and 20, would give 15.
    const float strokes[] = {0, 1, 2, 3, 4, 3, 2};
    const float loads[] = {0, 1, 2, 3, 4, 10, 20};
    for (int i = 0; i < 7; ++i) {
        back->Stroke[i] = strokes[i];
        back->Load[i] = loads[i];
    }
    Envelope t;
    ASSERT_TRUE(t.Build({back.get()}));
    // 300 points of 0.01 stop at 2.99 mm, so a 4 mm range takes step 0.02 and point 125 sits at
    // 125 * 0.02 = 2.5.
    EXPECT_NEAR(t.upper->Stroke[125], 2.5f, 1e-4);     // step 0.02 over 4 mm
    EXPECT_NEAR(t.upper->Load[125], 2.5f, 1e-3);
    // The lower curve gives the same load, so the wave counts once per stroke and its return path
    // does not spread the envelope.
    EXPECT_NEAR(t.lower->Load[125], 2.5f, 1e-3);
}

TEST(WaveEnvelopeTest, NoStrokeRangeGivesNothingAndNoFile)
{
    TempProgramFolder folder;
    TDBModule db;
    auto flat = Ramp(1, 10, 3.0f, 3.0f, 1.0f);
    auto empty = NewWave(1, 0);
    const QString path = folder.File(QStringLiteral("env.db"));
    // In turn: no waves at all, a wave whose strokes are all 3.0, a wave without samples, and the
    // last two together. None of them spans a range to put points on.
    const std::vector<std::vector<const VMKWAVE *>> cases = {{}, {flat.get()}, {empty.get()}, {flat.get(), empty.get()}};
    for (const auto &c : cases) {
        EXPECT_EQ(WaveExports::SaveEnvelopeFile(db, path, c.data(), int(c.size()), kLoadAt),
                  WaveExports::TEnvelopeSave::Nothing) << c.size();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Without the post-judge engine there is no interpolation to envelope with.
    auto w = Ramp(1, 10, 0.0f, 1.0f, 1.0f);
    // This wave has a proper range from 0 to 1 mm, so the absent interpolation is the one thing
    // left that can lead to Nothing.
    const VMKWAVE *one[] = {w.get()};
    EXPECT_EQ(WaveExports::SaveEnvelopeFile(db, path, one, 1, TLoadAtStroke()), WaveExports::TEnvelopeSave::Nothing);
}

TEST(WaveEnvelopeTest, FileReplacesAnotherFileWithItsSidecarsButNeverTheCollectionsDayFile)
{
    TempProgramFolder folder;
    TDBModule db;
    // Both waves cover the same strokes with loads 5s and 6s, so the upper row must follow b and
    // the lower row must follow a.
    auto a = Ramp(1, 100, 0.0f, 2.0f, 5.0f);
    auto b = Ramp(2, 100, 0.0f, 2.0f, 6.0f);
    const VMKWAVE *waves[] = {a.get(), b.get()};

    // An older file with three results and a write-ahead log beside it.
    const QString path = folder.File(QStringLiteral("old.db"));
    ASSERT_EQ(WaveExports::SaveWaveFile(db, path, waves, 2), -1);
    auto c = Ramp(3, 50, 0.0f, 1.0f, 1.0f);
    // The third row makes the old file differ in length from an envelope file, so the count of 2
    // further down shows that the old rows are gone.
    ASSERT_TRUE(db.StoreWave(path, *c));
    db.ReleaseKeptConnection();
    {
        // The inner block closes the QFile, and with it writes out the bytes, before the envelope
        // is saved over the same path.
        QFile wal(path + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("stale");
    }
    EXPECT_EQ(WaveExports::SaveEnvelopeFile(db, path, waves, 2, kLoadAt), WaveExports::TEnvelopeSave::Saved);
    EXPECT_EQ(db.CountRecords(path, TSqlStatement()), 2);
    auto row = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db.ReadRecord(path, 1, nullptr, *row));
    EXPECT_EQ(row->Nume.Spindle, WAVE_ENVELOPE_UPPER_UNIT);
    // 2 mm in steps of 0.01 gives about 200 points, so index 100 exists in both rows. It lies near
    // stroke 1.00, where the loads are about 6 and 5.
    EXPECT_GT(row->SampleCount, 190);
    EXPECT_NEAR(row->Load[100], 6.0f * row->Stroke[100], 1e-2);
    ASSERT_TRUE(db.ReadRecord(path, 2, nullptr, *row));
    EXPECT_EQ(row->Nume.Spindle, WAVE_ENVELOPE_LOWER_UNIT);
    EXPECT_NEAR(row->Load[100], 5.0f * row->Stroke[100], 1e-2);
    db.ReleaseKeptConnection();

    // The file the collection writes keeps its rows.
    struct TSource : ICollectionDayFiles {
        QStringList files;
        QStringList CollectionDayFiles() override { return files; }
    } source;
    const QString day = folder.File(QStringLiteral("day.db"));
    ASSERT_EQ(WaveExports::SaveWaveFile(db, day, waves, 2), -1);
    source.files = {day};
    // The registered pointer refers to a local object, so it has to be taken back before source
    // goes out of scope. Between the two Set calls stands an EXPECT, which carries on after a
    // failure; a failed ASSERT would return and leave the pointer behind.
    CollectionDayFiles::Set(&source);
    EXPECT_EQ(WaveExports::SaveEnvelopeFile(db, day, waves, 2, kLoadAt), WaveExports::TEnvelopeSave::Refused);
    CollectionDayFiles::Set(nullptr);
    EXPECT_EQ(db.CountRecords(day, TSqlStatement()), 2);
    ASSERT_TRUE(db.ReadRecord(day, 2, nullptr, *row));
    // The count of 2 proves little here, as an envelope file has two rows as well. Unit 2 in the
    // second row shows that the collected wave is still there.
    EXPECT_EQ(row->Nume.Spindle, 2);
}

TEST(WaveDataFileTest, StoresTheWavesInOrderAndStopsAtTheFirstFailure)
{
    TempProgramFolder folder;
    TDBModule db;
    // Units and sample counts differ between the two waves, so rows stored in the wrong order
    // would show.
    auto a = Ramp(4, 300, 0.0f, 3.0f, 1.0f);
    auto b = Ramp(9, 1000, 0.0f, 8.0f, 2.0f);
    a->Nume.Index = 1;
    b->Nume.Index = 2;
    const VMKWAVE *waves[] = {a.get(), b.get()};
    const QString path = folder.File(QStringLiteral("w.db"));
    ASSERT_EQ(WaveExports::SaveWaveFile(db, path, waves, 2), -1);
    auto row = std::make_unique<VMKWAVE>();
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(db.ReadRecord(path, r + 1, nullptr, *row));
        EXPECT_EQ(row->Nume.Spindle, waves[r]->Nume.Spindle);
        EXPECT_EQ(row->SampleCount, waves[r]->SampleCount);
        // Sample 299 is the last one of the 300-sample wave and still lies inside the longer one,
        // so one index serves both rows.
        EXPECT_NEAR(row->Load[299], waves[r]->Load[299], 0.01);     // stored to hundredths
    }
    db.ReleaseKeptConnection();
    // A folder named like the file: nothing can be stored.
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("taken.db"))));
    // The result is the index of the wave that could not be stored, here the first, while -1 means
    // that all were stored.
    EXPECT_EQ(WaveExports::SaveWaveFile(db, folder.File(QStringLiteral("taken.db")), waves, 2), 0);
}

namespace {
struct CsvText : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TSystemData> sd;
    void SetUp() override
    {
        // The base name is set before TSystemData is built and cleared after it is destroyed in
        // TearDown, so the object lives entirely under this name and later tests do not inherit
        // it.
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        sd = std::make_unique<TSystemData>();
        sd->DecimalSeparator_ = QLatin1Char('.');
        sd->ShortDateFormat_ = QStringLiteral("yyyy/mm/dd");
        sd->Folder_.DataSave = folder.File(QStringLiteral("Data/"));
        ASSERT_TRUE(QDir().mkpath(sd->Folder_.DataSave));
        // Just the codes 7 and 9 have a name. For any other code the function returns false and
        // leaves *name as it was.
        sd->FindWaveChannel_ = [](int code, QString *name) {
            if (code != 7 && code != 9)
                return false;
            *name = code == 7 ? QStringLiteral("Torque") : QStringLiteral("Speed");
            return true;
        };
    }
    void TearDown() override
    {
        sd.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        // The marker text keeps a file that cannot be opened from looking like an empty one in the
        // comparisons.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
};
}

TEST_F(CsvText, EqualsTheCollectionsWaveFileOfTheResult)
{
    const double day = DateText::Encode(QDate(2026, 3, 4), QTime(9, 30));
    for (const char *sep : {",", ";"}) {
        sd->ListSeparator_ = QString::fromLatin1(sep);
        auto w = Ramp(3, 5, 0.0f, 1.0f, 2.0f);
        w->Nume.Index = 17;
        w->Nume.Date = day;
        // The two channel codes share one 16-bit field, and the high byte gives the first extra
        // column: 7 << 8 | 9 is 1801 and yields Torque, then Speed.
        w->ExpChannel = uint16_t((7 << 8) | 9);
        ASSERT_TRUE(sd->WriteWaveCsv(*w, day));
        const QString collected = sd->WaveCsvDayFolder(day) + QLatin1Char('/') + sd->MakeWaveCsvName(w->Nume, day);
        const QByteArray expected = ReadAll(collected);
        // Neither the wave's numbers nor the day change between the rounds, so the file is removed
        // to keep the second round from reading the first one's text.
        ASSERT_TRUE(QFile::remove(collected));
        const QByteArray text = WaveExports::WaveCsvText(*sd, *w);
        EXPECT_EQ(text, expected) << sep;
        // Three heading lines and one line for each of the 5 samples, each closed by a carriage
        // return and a line feed.
        EXPECT_EQ(text.count("\r\n"), 3 + 5);
        EXPECT_TRUE(text.contains(QByteArray("Time") + sep + "Load" + sep + "Stroke" + sep + "Torque" + sep + "Speed\r\n"));

        const QString out = folder.File(QStringLiteral("one.csv"));
        ASSERT_TRUE(WaveExports::SaveCsvFile(*sd, out, *w));
        EXPECT_EQ(ReadAll(out), text);
    }
    // A folder that does not exist makes the save fail.
    EXPECT_FALSE(WaveExports::SaveCsvFile(*sd, folder.File(QStringLiteral("missing/one.csv")), *NewWave(1, 3)));
}

TEST_F(CsvText, EmptyWaveUnknownChannelAndEnvelopeRow)
{
    sd->ListSeparator_ = QStringLiteral(",");
    auto w = NewWave(WAVE_ENVELOPE_UPPER_UNIT, 0);
    // Code 200 has no name. Its column title stays empty but keeps its separator, so Torque
    // remains in the fifth column.
    w->ExpChannel = uint16_t((200 << 8) | 7);
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected texts end in one.
    const QList<QByteArray> lines = WaveExports::WaveCsvText(*sd, *w).split('\n');
    ASSERT_EQ(lines.size(), 4);     // three lines and what follows the last line end
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[2], QByteArray("Time,Load,Stroke,,Torque\r"));
    EXPECT_TRUE(lines[1].endsWith(",Upper\r")) << lines[1].constData();
}

TEST(WaveCsvNameTest, ANameWithoutExtensionGetsCsv)
{
    // The extension is looked for in the file name alone: the dot in the folder "/d.x" does not
    // count, an extension already chosen is kept, and an empty name stays empty.
    const struct {
        const char *chosen, *saved;
    } cases[] = {{"/d/w", "/d/w.csv"}, {"/d/w.csv", "/d/w.csv"}, {"/d/w.txt", "/d/w.txt"},
                 {"/d.x/w", "/d.x/w.csv"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(WaveExports::CsvFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved)) << c.chosen;
}

TEST(WaveClearTest, ZeroesHistoryWavesSlotsAndDrawnZoneButKeepsHistoryZones)
{
    auto history = std::make_unique<TResultHistory>();
    history->PushWaveHistory(*NewWave(5, 20), STZONEPAIR {});
    history->ZoneHistory[31][29].Lower = MakeZoneLine(4, 1.0f);
    // The last unit and last position of the arrays are filled, so a clearing loop that ends one
    // short in either direction is noticed.
    history->WaveHistory[31][29] = *NewWave(32, 10);
    TWaveSlots held(0);
    held.Slot[0] = *NewWave(5, 20);
    held.Slot[WAVE_SLOT_REF2] = *NewWave(6, 20);
    held.Drawn.Upper = MakeZoneLine(3, 2.0f);
    WaveExports::ClearWaves(held, history.get());
    for (int u = 0; u < 32; ++u)
        for (int s = 0; s < 30; ++s) {
            EXPECT_EQ(history->WaveHistory[u][s].Nume.Spindle, 0);
            EXPECT_EQ(history->WaveHistory[u][s].SampleCount, 0);
        }
    // The zone line set at the same corner as the cleared wave must keep its 4 points.
    EXPECT_EQ(history->ZoneHistory[31][29].Lower.Count, 4);
    for (const VMKWAVE &w : held.Slot)
        EXPECT_TRUE(TWaveSlots::IsEmpty(w) && w.SampleCount == 0);
    EXPECT_EQ(held.Drawn.Upper.Count, 0);
}
