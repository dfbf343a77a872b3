/*
 * Checks the table of receive settings for units 1 to 32, first as a file and then as rules
 * applied to one record. The file is a plain image of the records in memory, 9,216 bytes, and is
 * taken whole or not at all. A load refused for its size leaves zeros, which the rules read as
 * receiving switched off. The classification rule answers with a sum: 1 to keep the numeric
 * result, 2 to keep the wave.
 */
#include "ReceiveSetting.h"
#include "SafeOpen.h"
#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

QByteArray Bytes(int size, char fill)
{
    return QByteArray(size, fill);
}

void WriteRaw(const QString &path, const QByteArray &bytes)
{
    // Opening for writing alone empties an existing file, so no bytes of an earlier image remain.
    // The file is closed when the helper returns, which puts the bytes on disk before a test loads
    // them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ReceiveSettingFile, OnlyTheExactSizeIsTaken)
{
    TempProgramFolder folder;
    const QString path = TReceiveSettingTable::FileName();
    EXPECT_EQ(path, folder.File("ReceiveSetting.ddt"));
    // One byte short, one byte too many, and empty.
    for (int size : {9215, 9217, 0}) {
        WriteRaw(path, Bytes(size, 1));
        TReceiveSettingTable table;
        // Filled with a value other than zero, so the zeros found later prove that Load cleared
        // the table itself.
        std::memset(table.Records, 0x55, sizeof(table.Records));
        EXPECT_FALSE(table.Load(path)) << size;
        for (int u = 1; u <= 32; ++u)
            EXPECT_FALSE(table.IsEnabled(u)) << size;
        const auto *bytes = reinterpret_cast<const unsigned char *>(table.Records);
        EXPECT_TRUE(std::all_of(bytes, bytes + 9216, [](unsigned char b) { return b == 0; }))
            << size;
        // The file is kept beside as .bad (the defaults written at exit do not replace it) and
        // named once.
        EXPECT_FALSE(QFile::exists(path)) << size;
        QFile kept(path + QStringLiteral(".bad"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << size;
        EXPECT_EQ(kept.size(), size);
        // Removed so that the next size finds the name free and its own length is the one
        // measured.
        kept.remove();
        // Reading the list also empties it, as the next call shows.
        EXPECT_EQ(TakeSetAsideFiles().size(), 1) << size;
        EXPECT_TRUE(TakeSetAsideFiles().isEmpty());
    }
    TReceiveSettingTable missing;
    EXPECT_FALSE(missing.Load(folder.File("none.ddt")));
}

TEST(ReceiveSettingFile, WholeFileRoundTripKeepsReservedBytes)
{
    TempProgramFolder folder;
    // The step of 7 runs through all 256 byte values, so the records hold values that no field
    // would normally have. Load and Save must pass them on without correcting any.
    QByteArray image(9216, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    const QString path = TReceiveSettingTable::FileName();
    WriteRaw(path, image);
    TReceiveSettingTable table;
    ASSERT_TRUE(table.Load(path));
    EXPECT_EQ(0, std::memcmp(table.Records, image.constData(), 9216));
    ASSERT_TRUE(table.Save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), image);
}

TEST(ReceiveSetting, EnabledAndPollKind)
{
    struct Case { int nume, wave, sum; bool enabled; int kind; };
    // A wave code of 1 or 2 decides the poll, even when numeric results are wanted too. With
    // another code, the numeric setting decides. The last row shows that a unit can be enabled and
    // still have nothing to poll.
    const Case cases[] = {
        {0, 0, 0, false, POLL_NONE}, {1, 0, 1, true, POLL_NUMERIC}, {0, 1, 1, true, POLL_WAVE2},
        {1, 2, 3, true, POLL_WAVE4}, {1, 1, 2, true, POLL_WAVE2},
        {1, 7, 8, true, POLL_NUMERIC},  // a foreign wave code never asks for a wave
        {0, 9, 9, true, POLL_NONE},
    };
    for (const auto &c : cases) {
        STRECEIVESETTING r {};
        r.NumeReceive = c.nume;
        r.WaveReceive = c.wave;
        r.ReceiveSum = c.sum;
        EXPECT_EQ(IsReceiveEnabled(r), c.enabled) << c.nume << "/" << c.wave;
        EXPECT_EQ(ReceivePollKind(r), c.kind) << c.nume << "/" << c.wave;
    }
    TReceiveSettingTable table;
    // Units count from 1 and records from 0, so index 4 is unit 5. The sum alone enables it; the
    // two receive codes are still zero.
    table.Records[4].ReceiveSum = 1;
    EXPECT_TRUE(table.IsEnabled(5));
    // Units outside 1 to 32 count as disabled instead of reading beyond the array.
    EXPECT_FALSE(table.IsEnabled(0));
    EXPECT_FALSE(table.IsEnabled(33));
    EXPECT_EQ(table.OfUnit(33), nullptr);
}

TEST(ReceiveSetting, ClassificationRule)
{
    // Judge classes: 0 OK, 1 NG, 2 alarm, 3 stop, 4 error, 5 blank.
    STRECEIVESETTING ng {};
    ng.NumeReceive = 1;
    // Judge code 2 keeps everything except OK, and code 1 below keeps OK alone. Alarm, stop, error
    // and blank therefore go with NG.
    ng.NumeJudge = 2;
    EXPECT_EQ(ClassifyByReceiveSetting(ng, 1, 0), 0);
    for (int jc = 1; jc <= 5; ++jc)
        EXPECT_EQ(ClassifyByReceiveSetting(ng, 1, jc), 1) << jc;
    STRECEIVESETTING ok {};
    ok.NumeReceive = 1;
    ok.NumeJudge = 1;
    EXPECT_EQ(ClassifyByReceiveSetting(ok, 1, 0), 1);
    for (int jc = 1; jc <= 5; ++jc)
        EXPECT_EQ(ClassifyByReceiveSetting(ok, 1, jc), 0) << jc;

    // Program filter "Select" with only program 3 flagged.
    STRECEIVESETTING sel {};
    sel.WaveReceive = 2;
    sel.PrgFilter = 1;
    // Flags count from 0, so index 2 is program 3.
    sel.PrgFlag[2] = 1;
    EXPECT_EQ(ClassifyByReceiveSetting(sel, 3, 0), 2);
    EXPECT_EQ(ClassifyByReceiveSetting(sel, 5, 0), 0);
    sel.NumeReceive = 1;
    // The program filter holds back only the wave: program 5 still keeps its numeric result.
    // Program 3 passes the filter and gives 1 + 2 = 3.
    EXPECT_EQ(ClassifyByReceiveSetting(sel, 5, 0), 1);
    EXPECT_EQ(ClassifyByReceiveSetting(sel, 3, 1), 3);

    // Codes from a foreign file keep nothing.
    STRECEIVESETTING odd {};
    odd.NumeReceive = 3;
    odd.WaveReceive = 5;
    EXPECT_EQ(ClassifyByReceiveSetting(odd, 1, 0), 0);
    // With a valid receive code the unknown judge code is now the only reason to refuse, so the
    // two checks are proved separately.
    odd.NumeReceive = 1;
    odd.NumeJudge = 9;
    EXPECT_EQ(ClassifyByReceiveSetting(odd, 1, 0), 0);
}
