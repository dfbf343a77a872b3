// Old data files: the record reader's modes, the record conversion, and the conversion of whole
// synthetic sets into a day database with its edge cases.
#include "DBModule.h"
#include "DateText.h"
#include "Files.h"
#include "OldDataConversion.h"
#include "OldDataFiles.h"
#include "Progress.h"
#include "ResultsTestSupport.h"
#include "SystemData.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The first byte of the record read, or -1 for none.
int First(const uint8_t *record)
{
    return record ? record[0] : -1;
}

// Mode sequences on a file of four 4-byte records ('a'..'d') and a 2-byte tail.
TEST(RecordFile, ModesPositionAndRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.bin"));
    ASSERT_TRUE(WriteBytes(path, QByteArray("aaaabbbbccccddddee")));
    struct Step {
        int mode;
        int n;
        int expect;     // first byte of the record read, -1 none
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
    } kCases[] = {
        {"previous right after first reads nothing", {{1, 0, 'a'}, {3, 0, -1}}},
        // The last record counts back from the end, over the tail.
        {"back right after opening reads the last", {{5, 0, 'd'}}},
        {"back after reads walks back", {{6, 2, 'c'}, {5, 0, 'b'}, {5, 0, 'a'}, {5, 0, -1}}},
        {"next goes on to the tail, cut short", {{1, 0, 'a'}, {4, 0, 'b'}, {6, 3, 'd'}, {4, 0, -1}}},
        {"index past the end", {{6, 9, -1}, {6, -1, -1}}},
        {"previous after next", {{4, 0, 'a'}, {4, 0, 'b'}, {3, 0, 'a'}}},
        {"unknown modes read nothing", {{8, 0, -1}, {-1, 0, -1}, {1, 0, 'a'}}},
    };
    for (const auto &c : kCases) {
        TFiles files;
        EXPECT_EQ(files.ReadRecord(path, RECORD_OPEN, 4), nullptr) << c.name;
        ASSERT_TRUE(files.IsOpen()) << c.name;
        for (const Step &s : c.steps)
            EXPECT_EQ(First(files.ReadRecord(QString(), s.mode, s.n)), s.expect) << c.name << " mode " << s.mode;
        EXPECT_EQ(files.ReadRecord(QString(), RECORD_CLOSE, 0), nullptr);
        EXPECT_FALSE(files.IsOpen());
        EXPECT_EQ(files.ReadRecord(QString(), RECORD_FIRST, 0), nullptr) << "closed";
    }
    // "Last" of a file shorter than one record, a second open, and a missing file.
    TFiles files;
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("short.bin")), QByteArray("ab")));
    files.ReadRecord(dir.filePath(QStringLiteral("short.bin")), RECORD_OPEN, 4);
    EXPECT_EQ(files.ReadRecord(QString(), RECORD_LAST, 0), nullptr);
    files.ReadRecord(path, RECORD_OPEN, 2);
    EXPECT_EQ(files.RecordLength(), 4) << "mode 0 with a file open does nothing";
    EXPECT_EQ(files.ReadRecord(QString(), RECORD_FIRST, 0), nullptr) << "still the short file";
    files.ReadRecord(QString(), RECORD_CLOSE, 0);
    files.ReadRecord(dir.filePath(QStringLiteral("missing.bin")), RECORD_OPEN, 4);
    EXPECT_FALSE(files.IsOpen());
}

TEST(OldNumerical, ConvertsEveryField)
{
    uint8_t record[OLD_NUMERICAL_SIZE] = {};
    record[0] = 7;                                  // program
    record[1] = 12;                                 // unit
    const uint16_t index = 54321;
    std::memcpy(record + 2, &index, 2);
    const uint16_t date[3] = {0x1903, 0x0421, 0x3059};   // 2019/03/04 13:30:59
    std::memcpy(record + 4, date, 6);
    const uint16_t lastStep = 9;
    std::memcpy(record + 10, &lastStep, 2);
    for (int k = 0; k < 12; ++k) {
        const float v = 1.5f + k;
        std::memcpy(record + 12 + 4 * k, &v, 4);
    }
    const uint32_t pio = 0xA5A50F0F, code = 0x00020001;
    std::memcpy(record + 60, &pio, 4);
    std::memcpy(record + 64, &code, 4);
    const uint16_t items = 0x8003;
    std::memcpy(record + 68, &items, 2);
    record[70] = 31;
    record[71] = 30;
    for (int k = 0; k < 7; ++k) {
        const float v = 100.25f + k;
        std::memcpy(record + 72 + 4 * k, &v, 4);
    }
    record[100] = 0x88;
    record[101] = 205;
    const int16_t zero = -1234;
    std::memcpy(record + 102, &zero, 2);
    std::memset(record + 104, 0xEE, 16);            // not read

    VMKNUME n;
    std::memset(&n, 0x5A, sizeof n);                // cleared first
    ASSERT_TRUE(TOldDataFiles::ConvertOldNumerical(n, record));
    EXPECT_EQ(n.RecNo, 0);
    EXPECT_EQ(n.Program, 7);
    EXPECT_EQ(n.Spindle, 12);
    EXPECT_EQ(n.Index, 54321);
    EXPECT_EQ(DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), n.Date), QStringLiteral("2019/03/04 13:30:59"));
    EXPECT_EQ(n.LastStep, 9);
    EXPECT_EQ(n.P_Load, 1.5f);
    EXPECT_EQ(n.R1_Loadrate, 12.5f);
    EXPECT_EQ(n.R1_PIO, pio);
    EXPECT_EQ(n.JudgeCode, code);
    EXPECT_EQ(n.ItemEnable, 0x8003u);
    EXPECT_EQ(n.JudgeTableNo, 31);
    EXPECT_EQ(n.ZoneTableNo, 30);
    EXPECT_EQ(n.UserHome, 100.25f);
    EXPECT_EQ(n.R1_Timer, 106.25f);
    EXPECT_EQ(n.Judge, 0x88) << "widened without sign";
    EXPECT_STREQ(n.Work_Pos, "205");
    EXPECT_FLOAT_EQ(n.ZeroValue, -12.34f);
    EXPECT_EQ(n.WaveCnt, 0);
    EXPECT_EQ(n.Model_Type[0], 0);
    EXPECT_EQ(n.Utility2, 0);
    EXPECT_EQ(n.PJ_No, 0);

    // A date the words do not hold: the default date.
    const uint16_t bad[3] = {0x1913, 0x0421, 0x3059};
    std::memcpy(record + 4, bad, 6);
    TOldDataFiles::ConvertOldNumerical(n, record);
    EXPECT_EQ(DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), n.Date), QStringLiteral("2000/01/01 00:00:00"));
}

class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        old_ = dir_.filePath(QStringLiteral("set.dnd"));
        target_ = dir_.filePath(QStringLiteral("new.db"));
    }
    TConversionSummary Convert(IProgress *progress = nullptr)
    {
        TNoProgress none;
        return ConvertOldDataSet(db_, old_, target_, progress ? *progress : none);
    }
    int Rows(const QString &condition = QString())
    {
        return db_.CountRecords(target_, TSqlStatement(condition));
    }
    // Ends the conversion once `steps` records and waves are done.
    struct TCancelAfter : TProgressCounter {
        explicit TCancelAfter(int after) : steps(after) {}
        int steps = 0;
        bool Cancelled() override { return state.mainPosition >= steps; }
    };
    // The key the set's record i gives its row.
    static VMKNUME RecordKey(int i)
    {
        uint8_t record[OLD_NUMERICAL_SIZE];
        MakeOldRecord(i, record);
        VMKNUME key;
        TOldDataFiles::ConvertOldNumerical(key, record);
        return key;
    }
    // The target as an empty day file of ours with the test's trigger added.
    void TargetWithTrigger(const QByteArray &trigger)
    {
        ASSERT_TRUE(db_.StoreResult(target_, *TestWave(9, 999, 0)));
        ASSERT_TRUE(RawSql(target_, "delete from Data"));
        ASSERT_TRUE(RawSql(target_, trigger.constData()));
    }
    // Row RecNo with its wave.
    std::unique_ptr<VMKWAVE> Row(int recNo)
    {
        auto wave = std::make_unique<VMKWAVE>();
        EXPECT_TRUE(db_.ReadRecord(target_, recNo, nullptr, *wave)) << recNo;
        return wave;
    }

    // The rows of a day file, RecNo order, blobs as they are stored.
    static QStringList StoredRows(const QString &path)
    {
        QStringList out;
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "select RecNo, SpNo, Indx, Dttm, WaveCnt, hex(Numerical), hex(Wave) from Data order by RecNo",
                           -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < 7; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            out << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // What storing the set's first `records` records and then its first `waves` waves one by one
    // leaves in a new file.
    QStringList OneByOne(int records, int waves)
    {
        const QString reference = dir_.filePath(QStringLiteral("reference%1-%2.db").arg(records).arg(waves));
        TDBModule one;
        TOldDataFiles files;
        auto wave = std::make_unique<VMKWAVE>();
        files.ReadOldNumerical(old_, RECORD_OPEN, wave->Nume);
        for (int r = 0; r < records && files.ReadOldNumerical(QString(), RECORD_NEXT, wave->Nume); ++r) {
            if (files.LastRecordValid()) {
                EXPECT_TRUE(one.StoreNumerical(reference, wave->Nume)) << r;
            }
        }
        files.ReadOldNumerical(QString(), RECORD_CLOSE, wave->Nume);
        for (int i = 0; i < waves; ++i) {
            if (files.ReadOldWave(old_, i, *wave)) {
                EXPECT_TRUE(one.StoreWave(reference, *wave)) << i;
            }
        }
        one.ReleaseKeptConnection();
        return StoredRows(reference);
    }

    QTemporaryDir dir_;
    QString old_;
    QString target_;
    TDBModule db_;
};

// 120 k + 37 bytes give k records; wave i lands in the row of record i with its samples; a wave
// beyond the records gets a row of its own; two-channel waves keep Exp1 and Exp2 at 0.
TEST_F(Conversion, StoresRecordsThenWavesIntoTheirRows)
{
    TOldSetSpec spec;
    spec.Records = 6;
    spec.TailBytes = 37;
    spec.Waves = 8;
    spec.Samples = 120;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    EXPECT_EQ(QFile(old_).size(), 6 * 120 + 37);

    const TConversionSummary s = Convert();
    EXPECT_EQ(s.Records, 6);
    EXPECT_EQ(s.Waves, 8);
    EXPECT_EQ(s.RecordsStored, 6);
    EXPECT_EQ(s.WavesStored, 8);
    EXPECT_TRUE(s.AllDone());
    EXPECT_EQ(Rows(), 8) << "six records, and two waves without a record";
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt = 120")), 8);

    uint8_t record[OLD_NUMERICAL_SIZE];
    for (int i = 0; i < 8; ++i) {
        auto row = Row(i + 1);
        MakeOldRecord(i, record);
        VMKNUME expected;
        TOldDataFiles::ConvertOldNumerical(expected, record);
        EXPECT_EQ(row->Nume.Index, expected.Index) << i;
        EXPECT_EQ(row->Nume.Spindle, expected.Spindle) << i;
        EXPECT_EQ(double(row->Nume.Date), double(expected.Date)) << i;      // packed: copied out
        EXPECT_EQ(row->SampleCount, 120);
        EXPECT_EQ(row->SamplingInterval, 2);
        EXPECT_EQ(row->ExpChannel, 0x0102);
        EXPECT_EQ(row->JudgeItem[3].Lower, 3.0f);
        EXPECT_EQ(row->JudgeItem[3].Upper, 13.0f);
        EXPECT_EQ(row->BoxStrokeUpper, 4.0f);
        EXPECT_EQ(row->Load[119], 119 * 0.25f + float(i % 10)) << i;
        EXPECT_EQ(row->Stroke[40], 20.0f) << i;
        EXPECT_EQ(row->Load[120], 0.0f);
        if (i % 2 == 1) {
            EXPECT_EQ(row->Exp1[40], 0.0f) << "two channels: " << i;
            EXPECT_EQ(row->Exp2[40], 0.0f) << "two channels: " << i;
        } else {
            EXPECT_EQ(row->Exp1[40], 30.0f) << i;
            EXPECT_EQ(row->Exp2[40], -10.0f) << i;
        }
    }
}

// Two records with the same unit, index and date-time give one row.
TEST_F(Conversion, SameKeyTwiceGivesOneRow)
{
    TOldSetSpec spec;
    spec.Records = 3;
    spec.TailBytes = 0;
    spec.Waves = 0;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    uint8_t record[OLD_NUMERICAL_SIZE];
    MakeOldRecord(1, record);
    QFile f(old_);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(reinterpret_cast<const char *>(record), OLD_NUMERICAL_SIZE);
    f.close();

    const TConversionSummary s = Convert();
    EXPECT_EQ(s.Records, 4);
    EXPECT_EQ(s.RecordsStored, 4);
    EXPECT_EQ(Rows(), 3);
}

// A wave index of 5,000 samples is skipped and counted, and the waves after it are converted;
// a missing wave data file gives no waves and counts them as failed.
TEST_F(Conversion, OversizeWaveIsSkippedAndMissingWaveDataCounted)
{
    TOldSetSpec spec;
    spec.Records = 4;
    spec.Waves = 4;
    spec.OversizeWave = 1;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    TConversionSummary s = Convert();
    EXPECT_EQ(s.WavesSkipped, 1);
    EXPECT_EQ(s.WavesStored, 3);
    EXPECT_FALSE(s.AllDone());
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), 3);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0 and Indx = 1001")), 0);

    // A block claiming more samples than its index: refused too.
    auto wave = std::make_unique<VMKWAVE>();
    TOldDataFiles files;
    TOldWaveRead why = OLDWAVE_READ;
    EXPECT_TRUE(files.ReadOldWave(old_, 2, *wave, &why));
    QFile data(TOldDataFiles::SiblingPath(old_, QStringLiteral("dgd")));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    // Wave 0's block starts at 0; its sample count word at 316.
    ASSERT_TRUE(data.seek(316));
    const uint16_t big = 1001;
    data.write(reinterpret_cast<const char *>(&big), 2);
    data.close();
    EXPECT_FALSE(files.ReadOldWave(old_, 0, *wave, &why));
    EXPECT_EQ(why, OLDWAVE_REFUSED);
    EXPECT_FALSE(files.ReadOldWave(old_, 4, *wave, &why));
    EXPECT_EQ(why, OLDWAVE_NO_INDEX);

    ASSERT_TRUE(QFile::remove(target_));
    spec.OversizeWave = -1;
    spec.WaveData = false;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    s = Convert();
    EXPECT_EQ(s.RecordsStored, 4);
    EXPECT_EQ(s.WavesStored, 0);
    EXPECT_EQ(s.WavesFailed, 4);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), 0);
    EXPECT_FALSE(files.ReadOldWave(old_, 0, *wave, &why));
    EXPECT_EQ(why, OLDWAVE_NO_DATA);
}

// The waves are packed ahead on several threads and stored one by one: the target gets the same
// rows, in the same order and byte for byte, as storing each record and then each wave in turn,
// across read-ahead batches and with a skipped wave and waves without a record among them.
TEST_F(Conversion, PackingAheadStoresWhatOneByOneStoresWould)
{
    TOldSetSpec spec;
    spec.Records = 250;
    spec.TailBytes = 0;
    spec.Waves = 300;
    spec.Samples = 90;
    spec.OversizeWave = 130;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    const TConversionSummary s = Convert();
    EXPECT_EQ(s.RecordsStored, 250);
    EXPECT_EQ(s.WavesStored, 299);
    EXPECT_EQ(s.WavesSkipped, 1);

    db_.ReleaseKeptConnection();
    const QStringList converted = StoredRows(target_);
    EXPECT_EQ(converted.size(), 300);
    EXPECT_TRUE(converted == OneByOne(spec.Records, spec.Waves));
}

// A set whose waves do not all follow its records: a record refused while its wave is not, a
// later record and wave with that key and other samples, a wave refused, two waves in each
// other's place, waves without a record. Converting it leaves the rows that storing its records,
// then its waves, one by one leaves, wherever a Cancel ends it: in the numerical pass, where the
// waves are still in the order of the records, after it and in the wave pass.
TEST_F(Conversion, ASetOutOfOrderLeavesWhatRecordsThenWavesLeaveAtEveryCancel)
{
    TOldSetSpec spec;
    spec.Records = 60;
    spec.TailBytes = 0;
    spec.Waves = 70;
    spec.Samples = 50;
    spec.OversizeWave = 20;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    const QString indexPath = TOldDataFiles::SiblingPath(old_, QStringLiteral("dgi"));
    uint8_t record[OLD_NUMERICAL_SIZE];
    MakeOldRecord(2, record);
    QFile numerical(TOldDataFiles::SiblingPath(old_, QStringLiteral("dnd")));
    ASSERT_TRUE(numerical.open(QIODevice::ReadWrite));
    ASSERT_TRUE(numerical.seek(7 * OLD_NUMERICAL_SIZE));
    numerical.write(reinterpret_cast<const char *>(record), OLD_NUMERICAL_SIZE);
    ASSERT_TRUE(numerical.seek(2 * OLD_NUMERICAL_SIZE));
    numerical.write("\0", 1);        // program 0: record 2 is refused, wave 2 is not
    numerical.close();
    // Wave 7 keeps its samples and takes record 2's key.
    uint8_t entry[OLD_INDEX_SIZE];
    ASSERT_TRUE(TSystemData::ReadFileBlock(indexPath, entry, OLD_INDEX_SIZE, 7));
    int32_t offset = 0;
    std::memcpy(&offset, entry + OldIndex::Offset, 4);
    QFile data(TOldDataFiles::SiblingPath(old_, QStringLiteral("dgd")));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.seek(offset));
    data.write(reinterpret_cast<const char *>(record), OLD_NUMERICAL_SIZE);
    data.close();
    // Waves 40 and 41 change places.
    uint8_t other[OLD_INDEX_SIZE];
    ASSERT_TRUE(TSystemData::ReadFileBlock(indexPath, entry, OLD_INDEX_SIZE, 40));
    ASSERT_TRUE(TSystemData::ReadFileBlock(indexPath, other, OLD_INDEX_SIZE, 41));
    QFile index(indexPath);
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    ASSERT_TRUE(index.seek(40 * OLD_INDEX_SIZE));
    index.write(reinterpret_cast<const char *>(other), OLD_INDEX_SIZE);
    index.write(reinterpret_cast<const char *>(entry), OLD_INDEX_SIZE);
    index.close();

    const int all = spec.Records + spec.Waves;
    for (int steps : {5, 30, spec.Records, spec.Records + 1, spec.Records + 8, spec.Records + 45, all}) {
        SCOPED_TRACE(steps);
        target_ = dir_.filePath(QStringLiteral("steps%1.db").arg(steps));
        TCancelAfter progress(steps);
        const TConversionSummary s = Convert(&progress);
        const int waves = std::max(0, steps - spec.Records);
        EXPECT_EQ(s.RecordsStored + s.RecordsFailed, std::min(steps, spec.Records));
        EXPECT_EQ(s.WavesStored + s.WavesSkipped, std::min(waves, spec.Waves));
        db_.ReleaseKeptConnection();
        const QStringList converted = StoredRows(target_);
        const QStringList expected = OneByOne(std::min(steps, spec.Records), waves);
        EXPECT_EQ(converted.size(), expected.size());
        EXPECT_TRUE(converted == expected);
    }
    // The row of key 2 (record 7's) holds wave 7's samples: the last wave of a key is kept.
    auto row = Row(7);
    EXPECT_EQ(row->Nume.Index, 1002);
    EXPECT_EQ(row->Load[49], 49 * 0.25f + 7.0f);
}

// Records no pressing can have (a foreign or damaged file) are counted as failed and never
// stored, records and waves alike; the good ones around them are stored.
TEST_F(Conversion, RecordsWithAnImpossibleUnitProgramOrDateAreRefused)
{
    TOldSetSpec spec;
    spec.Records = 8;
    spec.TailBytes = 0;
    spec.Waves = 8;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    struct Spoil { int record; int offset; std::vector<uint8_t> bytes; };
    const Spoil spoils[] = {
        {0, 1, {0}},                       // unit 0
        {1, 1, {33}},                      // unit 33
        {2, 1, {190}},                     // unit 190
        {3, 0, {0}},                       // program 0
        {4, 0, {149}},                     // program 149
        {5, 4, {0x13, 0x19, 0x21, 0x04}},  // 2019/13/04: no such month
    };
    QFile numerical(TOldDataFiles::SiblingPath(old_, QStringLiteral("dnd")));
    QFile data(TOldDataFiles::SiblingPath(old_, QStringLiteral("dgd")));
    ASSERT_TRUE(numerical.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    for (const Spoil &sp : spoils) {
        ASSERT_TRUE(numerical.seek(qint64(sp.record) * OLD_NUMERICAL_SIZE + sp.offset));
        numerical.write(reinterpret_cast<const char *>(sp.bytes.data()), qint64(sp.bytes.size()));
        // The same in the wave's own copy of the record at the start of its block.
        uint8_t index[OLD_INDEX_SIZE];
        ASSERT_TRUE(TSystemData::ReadFileBlock(TOldDataFiles::SiblingPath(old_, QStringLiteral("dgi")), index,
                                               OLD_INDEX_SIZE, sp.record));
        int32_t offset = 0;
        std::memcpy(&offset, index + OldIndex::Offset, 4);
        ASSERT_TRUE(data.seek(offset + sp.offset));
        data.write(reinterpret_cast<const char *>(sp.bytes.data()), qint64(sp.bytes.size()));
    }
    numerical.close();
    data.close();
    const TConversionSummary s = Convert();
    EXPECT_EQ(s.RecordsFailed, 6);
    EXPECT_EQ(s.RecordsStored, 2);
    EXPECT_EQ(s.WavesFailed, 6);
    EXPECT_EQ(s.WavesStored, 2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Rows(QStringLiteral("where SpNo < 1 or SpNo > 32 or PrNo < 1 or PrNo > 31")), 0);
}

// An empty wave data file holds none of the waves: they are missing, not refused as too long.
TEST_F(Conversion, AnEmptyWaveDataFileCountsItsWavesAsMissing)
{
    TOldSetSpec spec;
    spec.Records = 3;
    spec.Waves = 3;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    QFile data(TOldDataFiles::SiblingPath(old_, QStringLiteral("dgd")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.close();
    auto wave = std::make_unique<VMKWAVE>();
    TOldWaveRead why = OLDWAVE_READ;
    EXPECT_FALSE(TOldDataFiles().ReadOldWave(old_, 1, *wave, &why));
    EXPECT_EQ(why, OLDWAVE_NO_DATA);
    const TConversionSummary s = Convert();
    EXPECT_EQ(s.RecordsStored, 3);
    EXPECT_EQ(s.WavesSkipped, 0);
    EXPECT_EQ(s.WavesFailed, 3);
}

// A row the target refuses: its record and its wave are counted as failed, and every other
// record and wave is still converted.
TEST_F(Conversion, StoresTheTargetRefusesAreCountedAndTheRestGoOn)
{
    TOldSetSpec spec;
    spec.Records = 5;
    spec.Waves = 5;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    const VMKNUME refused = RecordKey(2);
    TargetWithTrigger("create trigger refuse before insert on Data when new.Indx = "
                      + QByteArray::number(refused.Index) + " begin select raise(abort, 'refused'); end");

    const TConversionSummary s = Convert();
    EXPECT_EQ(s.RecordsStored, 4);
    EXPECT_EQ(s.RecordsFailed, 1);
    EXPECT_EQ(s.WavesStored, 4);
    EXPECT_EQ(s.WavesFailed, 1);
    EXPECT_FALSE(s.AllDone());
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), 4);
    EXPECT_EQ(Rows(QStringLiteral("where Indx = ") + QString::number(refused.Index)), 0);
}

// Cancel during the numerical pass: no wave is converted and nothing counts as failed.
TEST_F(Conversion, CancelInTheNumericalPassSkipsTheWaves)
{
    TOldSetSpec spec;
    spec.Records = 10;
    spec.Waves = 10;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    TCancelAfter progress(3);
    const TConversionSummary s = Convert(&progress);
    EXPECT_TRUE(s.Cancelled);
    EXPECT_EQ(s.RecordsStored, 3);
    EXPECT_EQ(s.WavesStored, 0);
    EXPECT_EQ(s.RecordsFailed, 0);
    EXPECT_EQ(s.WavesFailed, 0);
    EXPECT_EQ(progress.state.mainMaximum, 20);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), 0);
}

// A Cancel takes the waves stored with their records out again; one the target will not give up
// stays in its row and is counted as stored, so the counts still say what the file holds.
TEST_F(Conversion, AWaveACancelCannotTakeOutAgainCountsAsStored)
{
    TOldSetSpec spec;
    spec.Records = 10;
    spec.Waves = 10;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    const VMKNUME kept = RecordKey(1);
    TargetWithTrigger("create trigger keep before update on Data when old.WaveCnt > 0 and new.WaveCnt = 0 "
                      "and old.Indx = " + QByteArray::number(kept.Index) + " begin select raise(abort, 'kept'); end");
    TCancelAfter progress(3);
    const TConversionSummary s = Convert(&progress);
    EXPECT_TRUE(s.Cancelled);
    EXPECT_EQ(s.RecordsStored, 3);
    EXPECT_EQ(s.WavesFailed, 0);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(s.WavesStored, 1);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), 1);
    EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0 and Indx = %1").arg(kept.Index)), 1);
}

// Waves are read and packed ahead of their stores: a Cancel in the wave pass, also one while the
// packers wait with a full read-ahead, ends the conversion at once with exactly the waves handed
// over so far stored, each in its own record's row.
TEST_F(Conversion, CancelInTheWavePassKeepsTheWavesStoredSoFar)
{
    TOldSetSpec spec;
    spec.Records = 600;
    spec.TailBytes = 0;
    spec.Waves = 600;
    spec.Samples = 20;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    for (int waves : {0, 1, 300}) {
        SCOPED_TRACE(waves);
        target_ = dir_.filePath(QStringLiteral("cancel%1.db").arg(waves));
        TCancelAfter progress(spec.Records + waves);
        const TConversionSummary s = Convert(&progress);
        EXPECT_TRUE(s.Cancelled);
        EXPECT_EQ(s.RecordsStored, spec.Records);
        EXPECT_EQ(s.WavesStored, waves);
        EXPECT_EQ(s.WavesFailed, 0);
        EXPECT_EQ(Rows(), spec.Records);
        EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0")), waves);
        EXPECT_EQ(Rows(QStringLiteral("where WaveCnt > 0 and RecNo > %1").arg(waves)), 0);
    }
}

// Without a numerical file the waves still come, each in a row of its own; a missing set gives
// nothing and no file.
TEST_F(Conversion, MissingFilesOfTheSet)
{
    TOldSetSpec spec;
    spec.Records = 0;
    spec.TailBytes = 0;
    spec.Waves = 3;
    ASSERT_TRUE(WriteOldDataSet(old_, spec));
    ASSERT_TRUE(QFile::remove(old_));
    TConversionSummary s = Convert();
    EXPECT_EQ(s.Records, 0);
    EXPECT_EQ(s.WavesStored, 3);
    EXPECT_EQ(Rows(), 3);

    old_ = dir_.filePath(QStringLiteral("none.dnd"));
    target_ = dir_.filePath(QStringLiteral("none.db"));
    s = Convert();
    EXPECT_EQ(s.Records + s.Waves, 0);
    EXPECT_TRUE(s.AllDone());
    EXPECT_FALSE(QFile::exists(target_));
}

} // namespace
