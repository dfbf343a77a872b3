// The waveform window's files: the 904-byte display settings, its Forms.din keys and the zone
// file it draws from.
#include "FormsIni.h"
#include "IniFile.h"
#include "SafeOpen.h"
#include "TempFolder.h"
#include "WaveFormSettings.h"
#include "WaveSetting.h"
#include "ZoneFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Checks how the waveform window's state survives on disk: the fixed-size settings record, the
// keys kept per section, and the zone pair. The tests write byte images with WriteBytes, read them
// through the classes under test, and compare whole records as raw bytes through Bytes. Each test
// that touches files creates its own TempProgramFolder before asking for a path or reading a
// section. The list behind TakeSetAsideFiles is emptied by taking it, so a test that counts its
// entries has to drain it beforehand.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper only, which is why it must return void; the calling
    // test is marked failed but carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Copies the record, so later changes to s do not reach the result. A comparison of two such
// copies covers every byte, including any after a path's terminating zero.
QByteArray Bytes(const STWAVESETTING &s)
{
    return QByteArray(reinterpret_cast<const char *>(&s), int(sizeof s));
}
}

TEST(WaveSetting, DefaultsAsTheFileKeepsThem)
{
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    // Colours are 0x00BBGGRR: slot 1 is (255, 128, 128), slot 32 (128, 0, 255).
    EXPECT_EQ(uint32_t(s.Line[0].Colour), 0x008080FFu);
    EXPECT_EQ(uint32_t(s.Line[31].Colour), 0x00FF0080u);
    // In the same byte order this is pure green (0, 255, 0), and the last post-judge colour is (0,
    // 128, 255).
    EXPECT_EQ(uint32_t(s.PostJudgeColour[0]), 0x0000FF00u);
    EXPECT_EQ(uint32_t(s.PostJudgeColour[10]), 0x00FF8000u);
    EXPECT_EQ(s.ZoneTableNo, 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.Line[i].Shown, 0);
        EXPECT_EQ(s.Line[i].Width, 0);
    }
    for (int k = 0; k < PJI_COUNT; ++k)
        EXPECT_EQ(s.PostJudgeShown[k], 1);
    EXPECT_EQ(s.JudgeRange, 0);
    EXPECT_EQ(s.PostJudgeDisplay, 0);
    EXPECT_EQ(s.BackColour, 0);
    EXPECT_EQ(s.ZoneSource, 0);
    // The byte at offset 0..3 of the file is slot 1's width, 4..7 its colour.
    const QByteArray b = Bytes(s);
    // 0x008080FF is stored low byte first, giving FF 80 80 00, so these checks hold on a
    // little-endian machine.
    EXPECT_EQ(uint8_t(b[4]), 0xFF);
    EXPECT_EQ(uint8_t(b[5]), 0x80);
    EXPECT_EQ(uint8_t(b[6]), 0x80);
    EXPECT_EQ(uint8_t(b[7]), 0x00);
}

TEST(WaveSetting, FileSizesAndRoundTrip)
{
    TempProgramFolder folder;
    const QString path = TWaveSettingFile::Path(0);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/WaveSetting.ddt")));
    EXPECT_TRUE(TWaveSettingFile::Path(1).endsWith(QStringLiteral("/WaveSettingView.ddt")));
    STWAVESETTING defaults;
    TWaveSettingFile::SetDefaults(defaults);

    STWAVESETTING s;
    // The 0x5A fill shows up a Read that reports failure but leaves part of the record unwritten.
    std::memset(&s, 0x5A, sizeof s);
    EXPECT_FALSE(TWaveSettingFile::Read(path, s));      // missing
    EXPECT_EQ(Bytes(s), Bytes(defaults));

    // A record of its own, every byte meaningful.
    STWAVESETTING own;
    // The factor 7 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes
    // differ: offsets 0, 1 and 37 hold 3, 10 and 6 (262 - 256). A shifted copy would not compare
    // equal.
    for (size_t i = 0; i < sizeof own; ++i)
        reinterpret_cast<uint8_t *>(&own)[i] = uint8_t(i * 7 + 3);
    // One byte short of the record is enough to refuse the file.
    WriteBytes(path, Bytes(own).left(903));
    std::memset(&s, 0x5A, sizeof s);
    // Drains the list, so that the single entry expected below can only come from the next Read.
    TakeSetAsideFiles();
    EXPECT_FALSE(TWaveSettingFile::Read(path, s));
    EXPECT_EQ(Bytes(s), Bytes(defaults));
    // The file that could not be read is kept beside, named once; the defaults go to a new one.
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(path + QStringLiteral(".bad"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), Bytes(own).left(903));
    const QStringList named = TakeSetAsideFiles();
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named[0].startsWith(path)) << named[0].toStdString();
    EXPECT_TRUE(TakeSetAsideFiles().isEmpty());
    // A second short one does not replace the first.
    WriteBytes(path, QByteArray(10, 'x'));
    EXPECT_FALSE(TWaveSettingFile::Read(path, s));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad2")));
    TakeSetAsideFiles();

    // Extra length is no error, unlike a short file: the first 904 bytes are taken and the 96
    // after them ignored.
    WriteBytes(path, Bytes(own) + QByteArray(96, '\x11'));     // 1,000 bytes
    EXPECT_TRUE(TWaveSettingFile::Read(path, s));
    EXPECT_EQ(Bytes(s), Bytes(own));

    // The file still holds 1,000 bytes here, so writing over it without truncating would leave the
    // 0x11 tail behind.
    ASSERT_TRUE(TWaveSettingFile::Write(path, own));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Bytes(own));       // replaced whole: exactly 904 bytes
}

TEST(WaveSetting, ZoneFilePathField)
{
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    EXPECT_TRUE(TWaveSettingFile::SetZoneFilePath(s, QStringLiteral("/data/zone \u00e4.dzd")));
    EXPECT_EQ(TWaveSettingFile::ZoneFilePath(s), QStringLiteral("/data/zone \u00e4.dzd"));
    // 255 characters and the zero byte just fill the 256-byte field. One more is refused, and the
    // path stored before stays.
    EXPECT_TRUE(TWaveSettingFile::SetZoneFilePath(s, QString(255, QLatin1Char('a'))));
    EXPECT_FALSE(TWaveSettingFile::SetZoneFilePath(s, QString(256, QLatin1Char('b'))));
    EXPECT_EQ(TWaveSettingFile::ZoneFilePath(s), QString(255, QLatin1Char('a')));
    // A field without its zero byte (a damaged file) is read to its end.
    std::memset(s.ZoneFile, 'c', sizeof s.ZoneFile);
    EXPECT_EQ(TWaveSettingFile::ZoneFilePath(s).size(), 256);
}

TEST(WaveFormSettings, DefaultsOfAnEmptySection)
{
    TempProgramFolder folder;
    TWaveFormSettings f;
    // The second argument is the save folder to use when the section has none.
    f.Read(TWaveFormSettings::Section(0), QStringLiteral("/data/"));
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        EXPECT_EQ(f.Sca[c], 0);
        EXPECT_EQ(f.Gra[c], 0);
    }
    EXPECT_EQ(f.SpindleIndex, 0);
    EXPECT_EQ(f.PageControlPageIndex, 0);
    EXPECT_FALSE(f.CH2_Synchronize);
    EXPECT_EQ(f.FileSaveFolder, QStringLiteral("/data/"));
    EXPECT_TRUE(f.OpenFileName.isEmpty());
    for (int u = 0; u < 32; ++u)
        EXPECT_EQ(f.SelectSpindle[u], 0);
    const int on[] = {1, 6, 7, 8, 9, 10, 11, 16, 17, 34, 35, 36, 37};
    for (int item = 1; item <= WAVE_PRINT_ITEMS; ++item) {
        // Items are numbered from 1 but stored from 0: item 34 is PrintItems[33].
        const bool expected = std::find(std::begin(on), std::end(on), item) != std::end(on);
        EXPECT_EQ(f.PrintItems[item - 1], expected ? 1 : 0) << "item " << item;
    }
    EXPECT_EQ(TWaveFormSettings::Section(1), QStringLiteral("Wave_Viewer"));
}

TEST(WaveFormSettings, WrittenAndReadBack)
{
    TempProgramFolder folder;
    TWaveFormSettings f;
    f.Read(TWaveFormSettings::Section(1), QString());
    f.Sca[6] = 2;
    f.Gra[0] = 1;
    f.SpindleIndex = 17;
    f.SelectSpindle[1] = 1;
    f.SelectSpindle[31] = 1;
    f.PageControlPageIndex = 2;
    f.CH3_Synchronize = true;
    f.FileSaveFolder = QStringLiteral("/saved");
    f.OpenFileName = QStringLiteral("/data/2024-05-01-SP.db");
    // Both values are the opposite of their defaults (item 1 on, item 40 off), so a key that was
    // not stored would show.
    f.PrintItems[0] = 0;
    f.PrintItems[39] = 1;
    f.Write(TWaveFormSettings::Section(1));

    TWaveFormSettings g;
    // The stored "/saved" must win over the fallback folder given here.
    g.Read(TWaveFormSettings::Section(1), QStringLiteral("/ignored"));
    EXPECT_EQ(g.Sca[6], 2);
    EXPECT_EQ(g.Gra[0], 1);
    EXPECT_EQ(g.SpindleIndex, 17);
    EXPECT_EQ(g.SelectSpindle[1], 1);
    EXPECT_EQ(g.SelectSpindle[31], 1);
    EXPECT_EQ(g.SelectSpindle[2], 0);
    EXPECT_TRUE(g.CH3_Synchronize);
    EXPECT_EQ(g.FileSaveFolder, QStringLiteral("/saved"));
    EXPECT_EQ(g.OpenFileName, QStringLiteral("/data/2024-05-01-SP.db"));
    EXPECT_EQ(g.PrintItems[0], 0);
    EXPECT_EQ(g.PrintItems[39], 1);
    EXPECT_EQ(g.PageToShow(0), 2);
    // The monitor's section is another.
    TWaveFormSettings m;
    m.Read(TWaveFormSettings::Section(0), QString());
    EXPECT_EQ(m.SpindleIndex, 0);
}

TEST(WaveFormSettings, OnlyAKnownPageIsShown)
{
    TWaveFormSettings f;
    // Pages 0 to 2 come back as stored; any other value, negative ones included, gives the page
    // passed as argument.
    for (const auto &c : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 1}, {5, 1}, {-1, 1}}) {
        f.PageControlPageIndex = c.first;
        EXPECT_EQ(f.PageToShow(1), c.second) << c.first;
    }
}

namespace {
// A zone file image: the pair first, the rest of STZONEDATA after it.
QByteArray ZoneFileBytes(int size, int lowerCount, int upperCount)
{
    // size must be at least sizeof(STZONEPAIR), since the memcpy below does not check it.
    QByteArray bytes(size, '\0');
    STZONEPAIR pair{};
    pair.Lower.Count = lowerCount;
    pair.Upper.Count = upperCount;
    for (int i = 0; i < ZONE_POINT_MAX; ++i) {
        // The first member is the load, so lower point 63 carries 63 and upper point 1 carries 1 +
        // 2 = 3. All points are filled whatever the counts say, which lets a test pass counts out
        // of range.
        pair.Lower.Point[i] = STZONEPOINT{float(i), float(i) * 0.5f};
        pair.Upper.Point[i] = STZONEPOINT{float(i) + 2, float(i) * 0.5f};
    }
    std::memcpy(bytes.data(), &pair, sizeof pair);
    return bytes;
}
}

TEST(ZoneFile, ExactSizeOnlyAndCountsClamped)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("z.dzd"));
    STZONEPAIR pair{};
    pair.Lower.Count = 3;   // what the window drew before

    // One byte too few or too many is refused, and the caller's pair keeps its count of 3.
    WriteBytes(path, ZoneFileBytes(ZONE_FILE_SIZE - 1, 10, 10));
    EXPECT_FALSE(LoadZoneFile(path, pair));
    EXPECT_EQ(pair.Lower.Count, 3);
    WriteBytes(path, ZoneFileBytes(ZONE_FILE_SIZE + 1, 10, 10));
    EXPECT_FALSE(LoadZoneFile(path, pair));
    EXPECT_FALSE(LoadZoneFile(folder.File(QStringLiteral("missing.dzd")), pair));
    EXPECT_EQ(pair.Lower.Count, 3);

    // 70 is cut to the 64 points a line can hold and -4 is raised to 0. The points are loaded
    // regardless of the count, as the upper line shows.
    WriteBytes(path, ZoneFileBytes(ZONE_FILE_SIZE, 70, -4));
    ASSERT_TRUE(LoadZoneFile(path, pair));
    EXPECT_EQ(pair.Lower.Count, 64);
    EXPECT_EQ(pair.Upper.Count, 0);
    EXPECT_FLOAT_EQ(pair.Lower.Point[63].Load, 63.0f);
    EXPECT_FLOAT_EQ(pair.Upper.Point[1].Load, 3.0f);
}

TEST(ZoneFile, AFileThatCannotBeReadIsReportedOncePerPath)
{
    TempProgramFolder folder;
    const QString bad = folder.File(QStringLiteral("bad.dzd"));
    const QString other = folder.File(QStringLiteral("other.dzd"));
    WriteBytes(bad, QByteArray(100, '\0'));
    int warnings = 0;
    // The callback holds a reference to warnings, so the counter is declared before the reader and
    // outlives it.
    TZoneFileReader reader([&warnings] { ++warnings; });
    STZONEPAIR pair{};
    for (int redraw = 0; redraw < 5; ++redraw)
        EXPECT_FALSE(reader.Read(bad, pair));
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(reader.Read(other, pair));     // another path: reported again
    EXPECT_EQ(warnings, 2);
    // Only the latest failed path is remembered: bad was reported before, but other came in
    // between, so it counts as new.
    EXPECT_FALSE(reader.Read(bad, pair));
    EXPECT_EQ(warnings, 3);
    // Mended, read, broken again: a new report.
    WriteBytes(bad, ZoneFileBytes(ZONE_FILE_SIZE, 5, 5));
    // A successful read forgets the failure; without that, the next break of the same path would
    // go unreported.
    EXPECT_TRUE(reader.Read(bad, pair));
    EXPECT_EQ(pair.Lower.Count, 5);
    WriteBytes(bad, QByteArray(10, '\0'));
    EXPECT_FALSE(reader.Read(bad, pair));
    EXPECT_FALSE(reader.Read(bad, pair));
    EXPECT_EQ(warnings, 4);
    EXPECT_EQ(pair.Lower.Count, 5);     // the drawn pair keeps its content
}
