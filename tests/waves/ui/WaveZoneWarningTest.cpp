// The monitor with its zone lines from a zone file that cannot be read, fed as collection feeds
// it: one warning box for the file, not one per collected result; a good read re-arms the
// warning, and a failed read leaves the drawn pair as the refill set it.
#include "FormsIni.h"
#include "IniFile.h"
#include "LiveViewHooks.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCWave.h"
#include "WaveSetting.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"
#include "WaveViewerService.h"
#include "WavesWindows.h"
#include "WindowRegistry.h"
#include "ZoneFile.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
struct CountingBox : IMessageBox {
    int shown = 0;
    int Show(const QString &, const QString &, int flags) override
    {
        ++shown;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

void WriteZoneFile(const QString &path, int size, int lowerCount)
{
    QByteArray bytes(size, '\0');
    if (size >= int(sizeof(STZONEPAIR))) {
        STZONEPAIR pair{};
        pair.Lower = MakeZoneLine(lowerCount, 1.0f);
        pair.Upper = MakeZoneLine(lowerCount, 3.0f);
        std::memcpy(bytes.data(), &pair, sizeof pair);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct WaveZoneWarning : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    CountingBox box;
    TWindowRegistry registry;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        SystemData = new TSystemData;
        Msge = new TMsge(&box);
        WaveSources::Set(TWaveSources{history.get(), [](int, QString *) { return false; }});
        RegisterWavesWindows(registry);
    }
    void TearDown() override
    {
        delete CWave[0].data();
        delete CWave[1].data();
        LiveViewHooks().WaveMonitor = nullptr;
        WaveViewerService::Set(nullptr);
        WaveSources::Clear();
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // One collection tick carrying a result of the unit, with the zone lines the unit sent: the
    // monitor refills after it.
    void Tick(int unit)
    {
        STZONEPAIR received{};
        received.Lower = MakeZoneLine(3, 7.0f);
        received.Upper = MakeZoneLine(3, 9.0f);
        history->PushWaveHistory(*NewWave(unit, 50), received);
        LiveViewHooks().UpdateWaveMonitor(unit);
        QApplication::processEvents();
    }
};

TEST_F(WaveZoneWarning, OneBoxPerBrokenFileWhileResultsKeepComing)
{
    const QString zone = folder.File(QStringLiteral("line.dzd"));
    WriteZoneFile(zone, 100, 0);
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    s.Line[0].Shown = 1;
    s.PostJudgeDisplay = 0;
    s.ZoneSource = 1;
    s.ZoneLowerShown = 1;
    ASSERT_TRUE(TWaveSettingFile::SetZoneFilePath(s, zone));
    ASSERT_TRUE(TWaveSettingFile::Write(TWaveSettingFile::Path(0), s));
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("CH1_Gra"), 1);
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), 3);
    }
    TCWave *m = TCWave::CreateWithMode(nullptr, 0);
    m->show();
    QApplication::processEvents();
    const int shownAtOpen = box.shown;      // nothing drawn yet: no zone read, no box
    EXPECT_EQ(shownAtOpen, 0);

    const int draws = m->DrawCount();
    for (int k = 0; k < 6; ++k)
        Tick(3);
    EXPECT_EQ(m->DrawCount(), draws + 6) << "every tick redrew";
    EXPECT_EQ(box.shown, 1) << "one box for the broken file, not one per result";
    EXPECT_EQ(m->Slots().Drawn.Lower.Count, 3) << "the failed read left the pair of the refill";

    // Mended: read at the next result, no box.
    WriteZoneFile(zone, ZONE_FILE_SIZE, 5);
    Tick(3);
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(m->Slots().Drawn.Lower.Count, 5);

    EXPECT_FLOAT_EQ(m->Slots().Drawn.Lower.Point[4].Load, MakeZoneLine(5, 1.0f).Point[4].Load);

    // Broken again after a good read: told once more, once.
    WriteZoneFile(zone, ZONE_FILE_SIZE - 1, 0);
    for (int k = 0; k < 4; ++k)
        Tick(3);
    EXPECT_EQ(box.shown, 2);
    EXPECT_EQ(m->Slots().Drawn.Lower.Count, 3);
    EXPECT_FLOAT_EQ(m->Slots().Drawn.Lower.Point[2].Load, 9.0f);
}
}
