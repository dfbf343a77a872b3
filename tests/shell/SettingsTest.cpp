// TSystemData on a temporary program folder: defaults, write order, round trips, the keys it
// must leave alone, and the host routes of the communication table.
#include "SystemData.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Routes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace {

using KeyValues = QVector<QPair<QString, QString>>;

// Runs TSystemData against a temporary folder, a route backend that only records its calls, and
// two fixed adapters. No test changes the routes of the PC, and the log shows each call in order.
class SettingsTest : public ::testing::Test {
protected:
    // All of this must be in place before a TSystemData is built, because its constructor reads
    // the settings file and renews the routes.
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        RouteSetup::SetBackend(&routes_);
        RouteSetup::SetAdapters(&adapters_);
        adapters_.Add(QStringLiteral("vmk0"), 7, QStringLiteral("127.31.0.1"), 16);
        adapters_.Add(QStringLiteral("vmk1"), 9, QStringLiteral("127.31.0.2"), 16);
    }
    // RouteSetup and ProgramFolder keep their state between tests. The pointers set in SetUp lead
    // into this fixture and would dangle once it is destroyed.
    void TearDown() override
    {
        RouteSetup::SetBackend(nullptr);
        RouteSetup::SetAdapters(nullptr);
        RouteSetup::RegisterSystemBackend(nullptr);
        RouteSetup::UseSystemBackend(false);
        ProgramFolder::SetProgramBaseName(QString());
    }

    QString SettingsPath() const { return folder_.File(QStringLiteral("Varomek.din")); }
    void WriteSettings(const QByteArray &text) { ASSERT_TRUE(WriteFileAtomically(SettingsPath(), text)); }
    QString Read(const char *section, const char *key)
    {
        return TIniFile(SettingsPath()).ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }

    TempProgramFolder folder_;
    TRecordingRouteBackend routes_;
    TFixedAdapterSource adapters_;
};

KeyValues Pairs(std::initializer_list<std::pair<const char *, QString>> list)
{
    KeyValues out;
    for (const auto &p : list)
        out.push_back({QLatin1String(p.first), p.second});
    return out;
}

// With no settings file the constructor fills in every default, and the destructor then writes
// them. The exact section and key order is checked, so a new key or a changed order has to be
// entered here as well.
TEST_F(SettingsTest, EmptyFolderGivesEveryDefaultAndWritesThemInOrder)
{
    auto sd = std::make_unique<TSystemData>();
    EXPECT_EQ(sd->UserLevel_, 0);
    EXPECT_EQ(sd->UserLevelAtStart_, 0);
    EXPECT_TRUE(sd->OperationHistory_);
    EXPECT_TRUE(sd->PostjudgeUse_);
    EXPECT_EQ(sd->ShortDateFormat_, QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(sd->ListSeparator_, QStringLiteral(","));
    EXPECT_EQ(sd->Maintenance_.AtStart, 0);
    EXPECT_EQ(sd->Maintenance_.SpecifiedDays, 100);
    EXPECT_EQ(sd->Maintenance_.TotalFileSize, 10000);
    EXPECT_EQ(sd->Maintenance_.OptimizationFileType, 1);
    for (const QString *f : {&sd->SpeedFormat_, &sd->LoadFormat_, &sd->StrokeFormat_, &sd->TimeFormat_, &sd->LoadrateFormat_})
        EXPECT_EQ(*f, QStringLiteral("%1.2f"));
    const STCSVSETTING &c = sd->CsvSetting_;
    EXPECT_EQ(FieldText(c.WaveCSVFileName), QStringLiteral("WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv"));
    EXPECT_EQ(FieldText(c.SampleCSV_Title1), QStringLiteral("Load"));
    EXPECT_EQ(FieldText(c.SampleCSV_Title2), QStringLiteral("Stroke"));
    EXPECT_EQ(c.SampleCSV_Data2, 1);
    EXPECT_EQ(c.SampleCSV_Decimal1, 3);
    EXPECT_EQ(c.SampleCSV_Second1, 2);
    EXPECT_EQ(FieldText(c.SampleCSV_FileName), folder_.File(QStringLiteral("sample.csv")));
    for (int n = 0; n < kUnitCount; ++n) {
        EXPECT_EQ(sd->WorkPositionName_[n][0], '\0');
        EXPECT_EQ(sd->Communication_.Unit[n].Line, 0);
        EXPECT_EQ(sd->Communication_.Unit[n].Adapter[0], '\0');
    }
    EXPECT_EQ(sd->Communication_.GroupIndex, 0);
    EXPECT_EQ(sd->Folder_.DataSave, folder_.File(QStringLiteral("Data/")));
    EXPECT_EQ(sd->Folder_.AreaNumber, 0);
    EXPECT_EQ(sd->ScaleDivisors_[3], 1000.0f);
    EXPECT_STREQ(sd->AreaStatusAddress_[0], "D000130");
    EXPECT_STREQ(sd->AreaStatusAddress_[3], "D009278");
    EXPECT_EQ(sd->LoadUnit(1), QStringLiteral("kN"));
    EXPECT_TRUE(routes_.calls.empty()) << "no unit is configured, so no route is touched";
    // The settings are written by the destructor, so the object has to be gone before the file is
    // inspected.
    sd.reset();

    TIniFile ini(SettingsPath());
    // Neither Communication nor Unit is listed: saving at the end does not write them, and they
    // appear only after ReadWriteCommunication or LoadUnit has stored something.
    EXPECT_EQ(ini.ReadSections(), QStringList({"System", "Maintenance", "Forms", "CSV save", "WorkPositionName", "MainMenu"}));
    // UserLevel is left out on purpose; it is read from the file but not written back.
    EXPECT_EQ(ini.ReadSectionValues("System"),
              Pairs({{"OperationHistory", "1"}, {"ShortDateFormat", "yyyy/mm/dd"}, {"ListSeparator", ","}}));
    EXPECT_EQ(ini.ReadSectionValues("Maintenance"),
              Pairs({{"AtStart", "0"}, {"RegularTime", "0"}, {"Flg1", "0"}, {"Flg2", "0"}, {"SpecifiedDays", "100"},
                     {"TotalFileSize", "10000"}, {"OptimizationStarting", "0"}, {"OptimizationFileType", "1"}}));
    EXPECT_EQ(ini.ReadSectionValues("Forms"),
              Pairs({{"SpeedFormat", "%1.2f"}, {"LoadFormat", "%1.2f"}, {"StrokeFormat", "%1.2f"},
                     {"TimeFormat", "%1.2f"}, {"LoadrateFormat", "%1.2f"}}));
    EXPECT_EQ(ini.ReadSectionValues("CSV save"),
              Pairs({{"Numerical", "0"}, {"Wave", "0"}, {"JudgeTable", "0"},
                     {"WaveCSVFileName", "WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv"}, {"SampleCSV_Use", "0"},
                     {"SampleCSV_ZeroSuppress", "0"}, {"SampleCSV_AbsoluteValue", "0"}, {"SampleCSV_Title1", "Load"},
                     {"SampleCSV_Data1", "0"}, {"SampleCSV_Decimal1", "3"}, {"SampleCSV_Second1", "2"},
                     {"SampleCSV_Title2", "Stroke"}, {"SampleCSV_Data2", "1"}, {"SampleCSV_Decimal2", "2"},
                     {"SampleCSV_Second2", "1"}, {"SampleCSV_TimeUnit", "0"},
                     {"SampleCSV_FileName", folder_.File(QStringLiteral("sample.csv"))}}));
    const KeyValues positions = ini.ReadSectionValues("WorkPositionName");
    // All 32 units get a key, also those whose name is empty.
    ASSERT_EQ(positions.size(), 32);
    EXPECT_EQ(positions.front(), qMakePair(QStringLiteral("No01"), QString()));
    EXPECT_EQ(positions.back(), qMakePair(QStringLiteral("No32"), QString()));
    EXPECT_EQ(ini.ReadSectionValues("MainMenu"), Pairs({{"PostjudgeUse", "1"}}));

    // The folder settings go to a file of their own, not into the main settings file.
    EXPECT_EQ(TIniFile(folder_.File(QStringLiteral("FolderSetting.din"))).ReadSectionValues("Folder"),
              Pairs({{"DataSave", folder_.File(QStringLiteral("Data/"))}, {"WriteStepCheck", "0"},
                     {"WriteStopRemainderSize", "0"}, {"FileUpdateCheck", "0"}, {"FileUpdateTime", "0"},
                     {"AreaNumber", "0"}}));
}

// Sets values that differ from the defaults, lets the destructor save them, and reads them into a
// second object. A key that was not written, or not read, would come back as its default.
TEST_F(SettingsTest, EverySectionSurvivesAWriteAndReadRoundTrip)
{
    auto sd = std::make_unique<TSystemData>();
    sd->OperationHistory_ = false;
    sd->PostjudgeUse_ = false;
    sd->ShortDateFormat_ = QStringLiteral("dd.mm.yyyy");
    sd->ListSeparator_ = QStringLiteral(";");
    // Eight different numbers in the order of the fields; the first and the last are checked after
    // the reload.
    sd->Maintenance_ = FMAINTENANCE {1, 2, 3, 4, 5, 6, 7, 8};
    sd->SpeedFormat_ = QStringLiteral("%6.1f");
    sd->LoadFormat_ = QStringLiteral("%1.3f kN");
    sd->StrokeFormat_ = QStringLiteral("%e");
    sd->TimeFormat_ = QStringLiteral("%g");
    sd->LoadrateFormat_ = QStringLiteral("%s");     // kept as written; only the formatter refuses it
    STCSVSETTING &c = sd->CsvSetting_;
    c.Numerical = 1;
    c.Wave = 1;
    c.JudgeTable = 1;
    SetFieldText(c.WaveCSVFileName, QStringLiteral("W_[SPNO]_[SENO].csv"));
    c.SampleCSV_Use = 1;
    c.SampleCSV_ZeroSuppress = 1;
    c.SampleCSV_AbsoluteValue = 1;
    c.SampleCSV_TimeUnit = 1;
    // The comma and the blank must not end the value on reading.
    SetFieldText(c.SampleCSV_Title1, QStringLiteral("Time, ms"));
    c.SampleCSV_Data1 = 2;
    c.SampleCSV_Decimal1 = 4;
    c.SampleCSV_Second1 = 0;
    // An empty title is a valid setting and must come back empty, not as the default "Stroke".
    SetFieldText(c.SampleCSV_Title2, QString());
    c.SampleCSV_Data2 = 0;
    c.SampleCSV_Decimal2 = 5;
    c.SampleCSV_Second2 = 3;
    SetFieldText(c.SampleCSV_FileName, QStringLiteral("/tmp/my samples.csv"));
    SetFieldText(sd->WorkPositionName_[0], QStringLiteral("Front left"));
    // The blanks at both ends belong to the name and must survive the reading, which would lose
    // them if they were stored bare and trimmed.
    SetFieldText(sd->WorkPositionName_[31], QStringLiteral(" padded "));
    sd->Folder_.DataSave = QStringLiteral("/srv/press data/");
    sd->Folder_.WriteStepCheck = 1;
    sd->Folder_.WriteStopRemainderSize = 21000;
    sd->Folder_.FileUpdateCheck = 1;
    sd->Folder_.FileUpdateTime = 6;
    sd->Folder_.AreaNumber = 3;
    // A copy, because c refers into the object that the next line destroys.
    const STCSVSETTING written = c;
    sd.reset();

    auto back = std::make_unique<TSystemData>();
    EXPECT_FALSE(back->OperationHistory_);
    EXPECT_FALSE(back->PostjudgeUse_);
    EXPECT_EQ(back->ShortDateFormat_, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(back->ListSeparator_, QStringLiteral(";"));
    EXPECT_EQ(back->Maintenance_.AtStart, 1);
    EXPECT_EQ(back->Maintenance_.OptimizationFileType, 8);
    EXPECT_EQ(back->SpeedFormat_, QStringLiteral("%6.1f"));
    EXPECT_EQ(back->LoadFormat_, QStringLiteral("%1.3f kN"));
    EXPECT_EQ(back->StrokeFormat_, QStringLiteral("%e"));
    EXPECT_EQ(back->TimeFormat_, QStringLiteral("%g"));
    EXPECT_EQ(back->LoadrateFormat_, QStringLiteral("%s"));
    // Compares the whole record, including the bytes behind each text's terminator. It holds only
    // because texts are stored with the rest of their field cleared.
    EXPECT_EQ(std::memcmp(&back->CsvSetting_, &written, sizeof written), 0);
    EXPECT_EQ(FieldText(back->WorkPositionName_[0]), QStringLiteral("Front left"));
    EXPECT_EQ(FieldText(back->WorkPositionName_[31]), QStringLiteral(" padded "));
    EXPECT_EQ(back->Folder_.DataSave, QStringLiteral("/srv/press data/"));
    EXPECT_EQ(back->Folder_.WriteStepCheck, 1);
    EXPECT_EQ(back->Folder_.WriteStopRemainderSize, 21000);
    EXPECT_EQ(back->Folder_.FileUpdateCheck, 1);
    EXPECT_EQ(back->Folder_.FileUpdateTime, 6);
    EXPECT_EQ(back->Folder_.AreaNumber, 3);
}

// A level changed while the program runs holds for that run only; the file keeps the level it had.
TEST_F(SettingsTest, UserLevelChangedInMemoryIsNotWrittenBack)
{
    WriteSettings("[System]\nUserLevel=1\n");
    auto sd = std::make_unique<TSystemData>();
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_EQ(sd->UserLevelAtStart_, 1);
    sd->UserLevel_ = 0;
    sd.reset();
    EXPECT_EQ(Read("System", "UserLevel"), QStringLiteral("1"));

    // Starts again without a file, to show that the key is not added either.
    QFile::remove(SettingsPath());
    sd = std::make_unique<TSystemData>();
    sd->UserLevel_ = 1;
    sd.reset();
    EXPECT_EQ(Read("System", "UserLevel"), QStringLiteral("<none>")) << "an empty file gains no UserLevel";
}

// Some keys in the settings file are not TSystemData's to write. Both ways of writing, the
// communication table and the save at the end, must change their own keys in place and not rebuild
// the file.
TEST_F(SettingsTest, KeysOfOtherOwnersSurviveEveryRewrite)
{
    WriteSettings("; written by hand\n"
                  "[TWinComms]\nRetryCount=5\nTimeout=80\n"
                  "[PortArray]\n1=6004\n"
                  "[ReceiveThread]\nErrorReconnect=3\n"
                  "[System]\nUserLevel=1\nUserLevelPassword=5e884898\nOperationHistory=0\n"
                  "[Communication]\nLAN_IPAddress=127.31.55.*\nLAN_DefaultAddr3=55\nHostRoutes=0\n"
                  "[Unit]\nLoad=N\n"
                  "[Printer]\nFontName=Courier\n"
                  "[Forms]\nMyOwnFormat=%d\n");
    auto sd = std::make_unique<TSystemData>();
    EXPECT_FALSE(sd->OperationHistory_);
    // Index 1 is unit 2. It gets an adapter so that the table write has a real entry to store
    // beside the foreign keys of [Communication].
    sd->Communication_.Unit[1].Line = 1;
    SetFieldText(sd->Communication_.Unit[1].Adapter, QStringLiteral("vmk0"));
    ASSERT_TRUE(sd->ReadWriteCommunication(sd->Communication_, 1));
    sd.reset();

    const struct { const char *section, *key, *value; } kept[] = {
        {"TWinComms", "RetryCount", "5"}, {"TWinComms", "Timeout", "80"}, {"PortArray", "1", "6004"},
        {"ReceiveThread", "ErrorReconnect", "3"}, {"System", "UserLevel", "1"},
        {"System", "UserLevelPassword", "5e884898"}, {"Communication", "LAN_IPAddress", "127.31.55.*"},
        {"Communication", "LAN_DefaultAddr3", "55"}, {"Communication", "HostRoutes", "0"}, {"Unit", "Load", "N"},
        {"Printer", "FontName", "Courier"}, {"Forms", "MyOwnFormat", "%d"},
    };
    for (const auto &k : kept)
        EXPECT_EQ(Read(k.section, k.key), QLatin1String(k.value)) << k.section << "/" << k.key;
    QByteArray text;
    // Read as raw bytes, since a comment line is not a key that TIniFile could return.
    ASSERT_TRUE(ReadFileBytes(SettingsPath(), &text));
    EXPECT_TRUE(text.startsWith("; written by hand\n"));
}

TEST_F(SettingsTest, CommunicationTableWritesEntriesAndRenewsRoutesOfConfiguredUnitsOnly)
{
    // The last part of the address pattern is replaced by the unit number: unit 3 gets
    // 127.31.55.3.
    WriteSettings("[Communication]\nLAN_IPAddress=127.31.55.*\n");
    auto sd = std::make_unique<TSystemData>();
    ASSERT_TRUE(routes_.calls.empty());

    // Index 2 is unit 3 and key "03"; index 4 is unit 5 and key "05".
    STCOMMUNICATION table {};
    table.Unit[2].Line = 2;
    SetFieldText(table.Unit[2].Adapter, QStringLiteral("vmk0"));
    table.Unit[4].Line = 1;                           // unit 5: no adapter
    table.GroupIndex = 4;
    ASSERT_TRUE(sd->ReadWriteCommunication(table, 1));
    // An entry is the line, the unit's address and the adapter name. The address is worked out on
    // writing; a unit without an adapter gets an empty one, as key "05" shows.
    EXPECT_EQ(Read("Communication", "03"), QStringLiteral("2,\"127.31.55.3\",\"vmk0\""));
    EXPECT_EQ(Read("Communication", "05"), QStringLiteral("1,\"\",\"\""));
    EXPECT_EQ(Read("Communication", "32"), QStringLiteral("0,\"\",\"\""));
    EXPECT_EQ(Read("Communication", "GroupIndex"), QStringLiteral("4"));
    // One add and no delete: the table before this one named no unit, so there was no old route to
    // remove.
    EXPECT_EQ(routes_.Log(), QStringList({"add 127.31.55.3 metric 1 via 127.31.0.1 if 7"}));

    // At the next start the configured unit's route is deleted and added again.
    routes_.calls.clear();
    // The old object must be gone before the new one is built. Otherwise the new one would read
    // the file before the old one's save, and that save would come after it.
    sd.reset();
    sd = std::make_unique<TSystemData>();
    // The route of an earlier run may still exist, so it is deleted first to keep the add from
    // meeting it.
    EXPECT_EQ(routes_.Log(), QStringList({"delete 127.31.55.3 via 127.31.0.1 if 7",
                                          "add 127.31.55.3 metric 1 via 127.31.0.1 if 7"}));
    EXPECT_EQ(sd->Communication_.Unit[2].Line, 2);
    EXPECT_STREQ(sd->Communication_.Unit[2].Adapter, "vmk0");
    EXPECT_EQ(sd->Communication_.Unit[4].Line, 1);
    EXPECT_STREQ(sd->Communication_.Unit[4].Adapter, "");
    EXPECT_EQ(sd->Communication_.GroupIndex, 4);

    // Moving the unit to another adapter deletes the old route before adding the new one.
    routes_.calls.clear();
    STCOMMUNICATION moved = sd->Communication_;
    SetFieldText(moved.Unit[2].Adapter, QStringLiteral("vmk1"));
    // An add that is refused is tried again with the next higher metric, so with 1 and 2 refused
    // the route is made with 3.
    routes_.refusedMetrics = {1, 2};
    ASSERT_TRUE(sd->ReadWriteCommunication(moved, 1));
    // The delete names the old adapter, vmk0. It must therefore be worked out from the table as it
    // was before the new one is stored.
    EXPECT_EQ(routes_.Log(), QStringList({"delete 127.31.55.3 via 127.31.0.1 if 7",
                                          "add 127.31.55.3 metric 1 via 127.31.0.2 if 9 refused",
                                          "add 127.31.55.3 metric 2 via 127.31.0.2 if 9 refused",
                                          "add 127.31.55.3 metric 3 via 127.31.0.2 if 9"}));
}

// Entries can be edited by hand, so each part is checked by itself: a bad line number falls back
// to 0 without losing the adapter, and an entry that cannot make a route is skipped while the
// others go on.
TEST_F(SettingsTest, CommunicationValuesFromTheFileAreCheckedBeforeUse)
{
    const QByteArray longName(300, 'a');
    WriteSettings("[Communication]\nGroupIndex=99\n"
                  "01=7,\"127.31.55.1\",\"vmk0\"\n"     // line out of range
                  "02=x,\"127.31.55.2\",\"vmk0\"\n"     // line not a number
                  "03=-1,\"abc\",\"vmk0\"\n"            // address not dotted: no route
                  "04=3,\"127.31.55.4\",\"v\"\n"        // one-character adapter: no route
                  "05=1,\"127.31.55.5\",\"absent\"\n"   // adapter not present: no route
                  "06=2, 127.31.55.6 , \"vmk1\"\n"      // unquoted address with blanks around it
                  "07=1,\"\",\"" + longName + "\"\n"
                  "08=3\n");
    auto sd = std::make_unique<TSystemData>();
    const STCOMMUNICATION &t = sd->Communication_;
    // 99 is outside the accepted range and gives 0.
    EXPECT_EQ(t.GroupIndex, 0);
    // Units 1 to 3 have a line that is out of range or not a number, which gives 0; 3 is still
    // accepted, for units 4 and 8.
    const int expectLine[8] = {0, 0, 0, 3, 1, 2, 1, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.Unit[i].Line, expectLine[i]) << "unit " << i + 1;
    // The name is kept although no such adapter is present; only the route is left out.
    EXPECT_STREQ(t.Unit[4].Adapter, "absent");
    // The 300 characters are cut to 255, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(t.Unit[6].Adapter), 255u);
    EXPECT_STREQ(t.Unit[7].Adapter, "");
    // All deletes come before the first add. Units 1 and 2 have routes in spite of their bad line,
    // since a route depends on address and adapter alone. Unit 6 is found because the blanks
    // around its address are removed; unit 7 has no address and unit 8 no adapter.
    EXPECT_EQ(routes_.Log(), QStringList({"delete 127.31.55.1 via 127.31.0.1 if 7",
                                          "delete 127.31.55.2 via 127.31.0.1 if 7",
                                          "delete 127.31.55.6 via 127.31.0.2 if 9",
                                          "add 127.31.55.1 metric 1 via 127.31.0.1 if 7",
                                          "add 127.31.55.2 metric 1 via 127.31.0.1 if 7",
                                          "add 127.31.55.6 metric 1 via 127.31.0.2 if 9"}));
}

// The routes must match the stored table. If a route were added for a table that was not saved,
// the next start would not find its unit in the file and would not delete it.
TEST_F(SettingsTest, TableThatCannotBeWrittenGetsNoRoutes)
{
    // Built while the path is still free; the folder that blocks the file comes after the
    // constructor has read its defaults.
    auto sd = std::make_unique<TSystemData>();
    // A folder where the settings file should be: the table cannot be stored.
    ASSERT_TRUE(QDir(folder_.Path()).mkdir(QStringLiteral("Varomek.din")));
    STCOMMUNICATION table {};
    SetFieldText(table.Unit[2].Adapter, QStringLiteral("vmk0"));
    EXPECT_FALSE(sd->ReadWriteCommunication(table, 1));
    // The routes follow the file, which names no unit: none is added for the lost table.
    EXPECT_TRUE(routes_.Log().isEmpty()) << routes_.Log().join(QLatin1Char('\n')).toStdString();
    // Destroyed while the folder still stands in the way, so its save cannot create the file.
    // rmdir then succeeds because the folder is empty.
    sd.reset();
    ASSERT_TRUE(QDir(folder_.Path()).rmdir(QStringLiteral("Varomek.din")));
}

// The system backend is used only when HostRoutes is 1 in the file. The choice is made anew each
// time a TSystemData is built.
TEST_F(SettingsTest, HostRoutesSettingSwitchesToTheSystemBackend)
{
    TRecordingRouteBackend system;
    // The recording backend of the fixture takes routes without HostRoutes, as the tests above
    // show. It is removed here so that the setting decides.
    RouteSetup::SetBackend(nullptr);
    RouteSetup::RegisterSystemBackend(&system);
    WriteSettings("[Communication]\nHostRoutes=1\n01=0,\"127.31.55.1\",\"vmk0\"\n");
    auto sd = std::make_unique<TSystemData>();
    EXPECT_TRUE(RouteSetup::SystemBackendInUse());
    EXPECT_EQ(system.calls.size(), 2u);
    // Destroyed before the file is replaced, or its save would change the new file.
    sd.reset();

    system.calls.clear();
    // Replaces the whole file, so HostRoutes is missing and not just 0.
    WriteSettings("[Communication]\n01=0,\"127.31.55.1\",\"vmk0\"\n");
    sd = std::make_unique<TSystemData>();
    // The switch was still on from the object before; the constructor has to turn it off again.
    EXPECT_FALSE(RouteSetup::SystemBackendInUse());
    EXPECT_TRUE(system.calls.empty()) << "off by default: routes are left alone";
}

// Mode 1 returns the unit of load, or stores it when a text is given; mode 2 returns the same unit
// with "/mm" added. Other modes return an empty text.
TEST_F(SettingsTest, LoadUnitReadsWritesAndNamesTheLoadRateUnit)
{
    auto sd = std::make_unique<TSystemData>();
    EXPECT_EQ(sd->LoadUnit(1), QStringLiteral("kN"));
    EXPECT_EQ(sd->LoadUnit(2), QStringLiteral("kN/mm"));
    // A call that stores returns an empty text, so the new unit has to be read with a second call.
    EXPECT_EQ(sd->LoadUnit(1, QStringLiteral("N")), QString());
    EXPECT_EQ(Read("Unit", "Load"), QStringLiteral("N"));
    // The load rate unit follows the stored load unit and has no key of its own.
    EXPECT_EQ(sd->LoadUnit(2), QStringLiteral("N/mm"));
    EXPECT_EQ(sd->LoadUnit(0), QString());
    EXPECT_EQ(sd->LoadUnit(3, QStringLiteral("kN")), QString());
    EXPECT_EQ(Read("Unit", "Load"), QStringLiteral("N")) << "other modes write nothing";
    // 70 characters are stored but 59 come back.
    sd->LoadUnit(1, QString(70, QLatin1Char('k')));
    EXPECT_EQ(sd->LoadUnit(1).size(), 59);
}

TEST_F(SettingsTest, SettingsTextsLongerThanTheirFieldsAreCutAndPathsUseSlashes)
{
    // The first name has 20 letters. The second has eight characters of two bytes each, 16 bytes
    // in all, which is one more than a name field holds before its terminator.
    WriteSettings("[WorkPositionName]\nNo01=ABCDEFGHIJKLMNOPQRST\nNo02=\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\n"
                  "[CSV save]\nWaveCSVFileName=" + QByteArray(200, 'w') + "\n"
                  "SampleCSV_Title1=" + QByteArray(40, 't') + "\n"
                  "SampleCSV_FileName=C:\\data\\s.csv\n"
                  "SampleCSV_Data1=7\n"
                  "[System]\nListSeparator=" + QByteArray(30, ';') + "\nShortDateFormat=\n");
    auto sd = std::make_unique<TSystemData>();
    EXPECT_EQ(FieldText(sd->WorkPositionName_[0]), QStringLiteral("ABCDEFGHIJKLMNO"));
    // Seven characters take 14 bytes; byte 15 stays unused because half a character must not be
    // stored.
    EXPECT_EQ(FieldText(sd->WorkPositionName_[1]), QString(7, QChar(0xE4))) << "cut at a whole character";
    EXPECT_EQ(std::strlen(sd->CsvSetting_.WaveCSVFileName), 127u);
    EXPECT_EQ(std::strlen(sd->CsvSetting_.SampleCSV_Title1), 31u);
    // Backslashes in the path are turned into slashes on reading.
    EXPECT_EQ(FieldText(sd->CsvSetting_.SampleCSV_FileName), QStringLiteral("C:/data/s.csv"));
    EXPECT_EQ(sd->CsvSetting_.SampleCSV_Data1, 7) << "taken without a range limit; the writers check it";
    // The 30 characters are cut to 23.
    EXPECT_EQ(sd->ListSeparator_.size(), 23);
    // An empty date format is not accepted as a setting: the default replaces it.
    EXPECT_EQ(sd->ShortDateFormat_, QStringLiteral("yyyy/mm/dd"));
}

} // namespace
