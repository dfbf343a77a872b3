// The display-setting bundle on a temporary program folder, with the names and receive records
// held by a stand-in for the program host.
#include "SettingBundle.h"
#include "SystemData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Holds names and records in memory in place of the program host. The count of replacements and
// the refusal switch let a test tell how far an import got.
struct FakeBundleData : ISettingBundleData {
    char names[kUnitCount][16] {};
    STRECEIVESETTING records[kReceiveUnitCount] {};
    int replaced = 0;
    // Makes ReplaceReceiveRecords return false before it counts or copies anything.
    bool refuse = false;

    // The size is taken from the member array: a parameter written as an array is a pointer, and
    // its sizeof would copy only a few bytes.
    void ReadWorkPositionNames(char out[kUnitCount][16]) override { std::memcpy(out, names, sizeof names); }
    void WriteWorkPositionNames(const char in[kUnitCount][16]) override { std::memcpy(names, in, sizeof names); }
    void ReadReceiveRecords(STRECEIVESETTING out[kReceiveUnitCount]) override { std::memcpy(out, records, sizeof records); }
    bool ReplaceReceiveRecords(const STRECEIVESETTING in[kReceiveUnitCount]) override
    {
        if (refuse)
            return false;
        ++replaced;
        std::memcpy(records, in, sizeof records);
        return true;
    }
};

// Bytes that differ from file to file and from place to place, none of them zero.
QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    // The remainder is 0..250, so a byte is 1..251 and never zero: zeros found in a file were put
    // there by the code under test. With seed 1 the first byte is 1 + 31 = 32, with seed 2 it is
    // 63.
    for (int i = 0; i < size; ++i)
        b[i] = char(1 + (i * 7 + seed * 31) % 251);
    return b;
}

// In the order of TSettingBundle::FileNames; one index picks both the name and the size.
const int kSizes[4] = {kWaveSettingSize, kWaveSettingSize, kWaveMultiSettingSize, kZoneSettingSize};

// The bundle lies beside the program folder, not in it, so exported and imported files cannot be
// confused with it.
struct BundleFixture : ::testing::Test {
    QTemporaryDir dir;
    QString folder;
    QString bundle;
    FakeBundleData data;

    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(folder));
        bundle = dir.filePath(QStringLiteral("carried.dss"));
    }
    QString SettingFile(int i) const { return folder + QLatin1Char('/') + QLatin1String(TSettingBundle::FileNames[i]); }
    // File i gets the pattern of seed + i, so two files of equal size still differ and a swap
    // shows. After seed 1 the zone file, index 3, holds pattern 4.
    void WriteSettingFiles(int seed)
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(TSystemData::WriteWholeFile(SettingFile(i), Pattern(kSizes[i], seed + i).constData(), kSizes[i]));
    }
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected bytes.
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Seeds 1 and 2 give each unit opposite NumeReceive values: unit index 0 gets 1 with seed 1
    // and 0 with seed 2. Names and flags carry the seed as well, so old and new data cannot look
    // alike.
    void FillData(int seed)
    {
        for (int n = 0; n < kUnitCount; ++n)
            SetFieldText(data.names[n], QStringLiteral("Pos %1-%2").arg(seed).arg(n + 1));
        for (int u = 0; u < kReceiveUnitCount; ++u) {
            data.records[u] = STRECEIVESETTING {};
            data.records[u].NumeReceive = (u + seed) % 2;
            data.records[u].ReceiveSum = data.records[u].NumeReceive;
            data.records[u].PrgFlag[u % 31] = seed;
        }
    }
};

} // namespace

TEST_F(BundleFixture, ExportThenImportKeepsAllButTheZoneLinesAndReferenceWaves)
{
    WriteSettingFiles(1);
    FillData(1);
    const FakeBundleData exported = data;
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeExport, folder, data));
    EXPECT_EQ(QFileInfo(bundle).size(), 181484);

    // Everything changes meanwhile; the import brings the exported state back.
    WriteSettingFiles(50);
    FillData(2);
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Read(SettingFile(i)), Pattern(kSizes[i], 1 + i)) << TSettingBundle::FileNames[i];
    const QByteArray zone = Read(SettingFile(3));
    ASSERT_EQ(zone.size(), kZoneSettingSize);
    // The exported pattern has no zero byte, so these 168,004 zeros show that the zone lines and
    // reference waves are blanked on the way. The last 96 bytes travel unchanged.
    EXPECT_EQ(zone.left(168004), QByteArray(168004, '\0'));
    EXPECT_EQ(zone.right(96), Pattern(kZoneSettingSize, 4).right(96));
    EXPECT_EQ(std::memcmp(data.names, exported.names, sizeof data.names), 0);
    EXPECT_EQ(std::memcmp(data.records, exported.records, sizeof data.records), 0);
    EXPECT_EQ(data.replaced, 1);
}

TEST_F(BundleFixture, ImportReadsExactlyTheRecord)
{
    WriteSettingFiles(1);
    FillData(1);
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeExport, folder, data));
    const QByteArray whole = Read(bundle);
    WriteSettingFiles(9);
    FillData(9);
    const FakeBundleData before = data;

    // One byte short: refused, nothing changed.
    QFile shortFile(bundle);
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The full record is 181,484 bytes. The size has to be checked before the first write, or the
    // program folder would be left half replaced.
    shortFile.write(whole.left(181483));
    shortFile.close();
    EXPECT_FALSE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Read(SettingFile(i)), Pattern(kSizes[i], 9 + i));
    EXPECT_EQ(std::memcmp(data.names, before.names, sizeof data.names), 0);
    EXPECT_EQ(data.replaced, 0);
    EXPECT_FALSE(TSettingBundle::ReadWrite(dir.filePath(QStringLiteral("none.dss")), TSettingBundle::ModeImport,
                                           folder, data));
    EXPECT_EQ(data.replaced, 0);

    // One byte more: the first 181,484 are the bundle.
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shortFile.write(whole + QByteArray(1, '\x55'));
    shortFile.close();
    EXPECT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
    // The file content is from the export with seed 1, not the seed 9 written since, so the longer
    // bundle was really imported.
    EXPECT_EQ(Read(SettingFile(0)), Pattern(kWaveSettingSize, 1));
    EXPECT_EQ(data.replaced, 1);
}

TEST_F(BundleFixture, AMissingSettingsFileTravelsAsZeros)
{
    WriteSettingFiles(1);
    // Index 2 is the multi-wave file. Its 1,848 bytes start at 2,320 in the bundle, right behind
    // the second file's 904 bytes from 1,416.
    ASSERT_TRUE(QFile::remove(SettingFile(2)));
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeExport, folder, data));
    EXPECT_EQ(Read(bundle).mid(2320, 1848), QByteArray(1848, '\0'));
    EXPECT_EQ(Read(bundle).mid(1416, 904), Pattern(904, 2));

    // Imported on another PC: a zero multi-wave settings file of its full size.
    QTemporaryDir other;
    // The target folder has no settings files yet; the import creates them.
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, other.path(), data));
    EXPECT_EQ(Read(other.filePath(QStringLiteral("WaveMultiSetting.ddt"))), QByteArray(1848, '\0'));
}

TEST_F(BundleFixture, NamesStayWithinTheirField)
{
    // Built by hand and not exported, so that the name fields can hold bytes the program itself
    // would not store. make_unique zeroes the rest, which leaves the fourth name empty.
    auto b = std::make_unique<STDISPLATSETTING>();
    std::memcpy(b->WorkPositionName[0], "ABCDEFGHIJKLMNOP", 16);                 // 16 characters, no zero
    // Only 15 bytes fit before the terminator. Cutting there would keep the first half of the
    // two-byte character, so both its bytes go and 14 letters remain.
    std::memcpy(b->WorkPositionName[1], "ABCDEFGHIJKLMN\xC3\xA9", 16);           // the 16th byte ends an "é"
    std::memcpy(b->WorkPositionName[2], "Line 2\0garbage", 14);
    ASSERT_TRUE(TSystemData::WriteWholeFile(bundle, b.get(), int(sizeof *b)));
    // A non-zero fill shows that the import writes all 16 bytes of a name, including those behind
    // its end.
    std::memset(data.names, 'x', sizeof data.names);
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
    EXPECT_EQ(QByteArray(data.names[0], 16), QByteArray("ABCDEFGHIJKLMNO\0", 16));
    EXPECT_EQ(QByteArray(data.names[1], 16), QByteArray("ABCDEFGHIJKLMN\0\0", 16));
    EXPECT_EQ(QByteArray(data.names[2], 16), QByteArray("Line 2\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(QByteArray(data.names[3], 16), QByteArray(16, '\0'));
}

TEST_F(BundleFixture, AnUnwritableSettingsFileEndsTheImport)
{
    WriteSettingFiles(1);
    FillData(1);
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeExport, folder, data));
    WriteSettingFiles(9);
    FillData(9);
    const FakeBundleData before = data;
    // A folder under the file's name makes the write of the fourth file fail after the first three
    // have succeeded.
    ASSERT_TRUE(QFile::remove(SettingFile(3)));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("ZoneSetting.ddt")));

    EXPECT_FALSE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
    // The steps before it took effect; the receive records did not.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Read(SettingFile(i)), Pattern(kSizes[i], 1 + i));
    // There is no rollback: the names are already handed over when the zone file fails, while the
    // receive records come after it.
    EXPECT_NE(std::memcmp(data.names, before.names, sizeof data.names), 0);
    EXPECT_EQ(data.replaced, 0);
    EXPECT_EQ(std::memcmp(data.records, before.records, sizeof data.records), 0);
    EXPECT_TRUE(QFileInfo(SettingFile(3)).isDir());
}

TEST_F(BundleFixture, ReportsWhatFails)
{
    FillData(1);
    // A bundle that cannot be written; a mode that is neither direction; records the host refuses.
    EXPECT_FALSE(TSettingBundle::ReadWrite(dir.filePath(QStringLiteral("no/such/folder/x.dss")),
                                           TSettingBundle::ModeExport, folder, data));
    EXPECT_FALSE(TSettingBundle::ReadWrite(bundle, 2, folder, data));
    // The bad mode must be turned down before the bundle file is created.
    EXPECT_FALSE(QFileInfo::exists(bundle));
    // No settings files were written in this test; the export still succeeds, with zeros in their
    // place.
    ASSERT_TRUE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeExport, folder, data));
    data.refuse = true;
    EXPECT_FALSE(TSettingBundle::ReadWrite(bundle, TSettingBundle::ModeImport, folder, data));
}
