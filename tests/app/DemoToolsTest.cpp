// The demo and picture tools as programs: the demo folder's addresses follow its network, and the
// picture tool opens windows by menu item and ends on time even under a box.
#include "DBModule.h"
#include "DemoFolder.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "OperationHistory.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "ProgramFolder.h"
#include "WaveSetting.h"
#include "WinComms.h"

#include <QDir>
#include <memory>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// What one tool run left behind. Look at finished before code: after a kill, the exit code is not
// one the tool chose. The tests search err for the tool's messages, since most misses are reported
// there while the code stays 0.
struct ToolRun {
    bool finished = false;
    int code = -1;
    QString err;
};

// The bound only ends a hang; the tools finish long before it.
ToolRun RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a Qt program with windows run where there is no display. It goes
    // into a copy of the environment, so the test process keeps its own.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    r.finished = p.waitForFinished(60000);
    // The second wait lets the killed process really end, so that no child outlives the test and
    // the exit code and error text below are final.
    if (!r.finished)
        p.kill(), p.waitForFinished();
    r.code = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Reads one key of the Communication section. A missing key comes back as an empty string, which
// then fails the comparison with a real address.
QString Setting(const QString &folder, const char *key)
{
    return TIniFile(folder + QStringLiteral("/varomek.din")).ReadString(QStringLiteral("Communication"), key, "");
}
}

TEST(DemoFolderTool, ThePcAddressFollowsTheNetwork)
{
    LoopbackNet first, second;
    QTemporaryDir dirs;
    const QString a = dirs.filePath("a"), b = dirs.filePath("b"), c = dirs.filePath("c");
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {a, "--net", QString::fromStdString(first.Net())}).code, 0);
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {b, "--net", QString::fromStdString(second.Net())}).code, 0);
    EXPECT_EQ(Setting(a, "LAN_IPAddress"), first.LanAddress());
    EXPECT_EQ(Setting(a, "LocalAddress"), first.LocalAddress());
    EXPECT_EQ(Setting(b, "LocalAddress"), second.LocalAddress());
    // An address given by hand is kept.
    const QString local = QStringLiteral("127.%1.0.7").arg(first.T());
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {c, "--net", QString::fromStdString(first.Net()), "--local", local}).code, 0);
    EXPECT_EQ(Setting(c, "LocalAddress"), local);
    // In turn: too few numbers, too many, one that is not a number, one above 255, and a network
    // outside 127. Each must end with exit code 2, which these tests expect for bad arguments.
    for (const char *net : {"127.5", "127.5.55.1", "127.x.55", "127.300.55", "10.0.55"})
        EXPECT_EQ(RunTool(VAROMEK_DEMOFOLDER, {dirs.filePath("bad"), "--net", net}).code, 2) << net;

    // Both demos open their lines side by side.
    TLinkSettings sa, sb;
    sa.LanAddress = Setting(a, "LAN_IPAddress");
    sa.LocalAddress = Setting(a, "LocalAddress");
    sb.LanAddress = Setting(b, "LAN_IPAddress");
    sb.LocalAddress = Setting(b, "LocalAddress");
    // The two settings differ only in their addresses, and ca still holds its sockets when cb
    // opens. If both folders had been given the same addresses, the second OpenSockets would
    // collide with the first.
    TWinComms ca(sa), cb(sb);
    EXPECT_TRUE(ca.OpenSockets());
    EXPECT_TRUE(cb.OpenSockets());
}

TEST(DemoFolderTool, WrittenInCodeTheAddressFollowsTooUnlessGiven)
{
    // The second number of the network is carried over and the host becomes 0.1. A network without
    // its third number gives an empty string instead of a half-built address.
    EXPECT_EQ(DemoLocalAddress(QStringLiteral("127.42.55")), QStringLiteral("127.42.0.1"));
    EXPECT_EQ(DemoLocalAddress(QStringLiteral("127.42")), QString());
    LoopbackNet net;
    QTemporaryDir dir;
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    // The options carry a network but no local address, so WriteDemoFolder has to derive it just
    // as the command line tool does.
    ASSERT_TRUE(WriteDemoFolder(dir.path(), o));
    EXPECT_EQ(Setting(dir.path(), "LocalAddress"), net.LocalAddress());
}

TEST(DemoFolderTool, CopiesTheProgramLanguageAndTheDemoProgram)
{
    LoopbackNet net;
    QTemporaryDir dir;
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.tablesFrom = QStringLiteral(VAROMEK_SOURCE_DIR "/data");
    ASSERT_TRUE(WriteDemoFolder(dir.path(), o));
    // The list mixes files of the folder itself with files in subfolders, so the copy has to
    // create those too. EXPECT lets one run report every file that is absent.
    for (const char *file : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din", "ProgramErrorMessage.din",
                             "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg",
                             "Program/TOOL-A/Demo.dpc", "Macro/Approach.dmc", "Message.dls",
                             "AnybusMonitorList_Inp.din", "AnybusMonitorList_Out.din", "Language.dls",
                             "JudgeTable/JT1.djt"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromUtf8(file)))) << file;
    // The copy is selective: a build file lying beside the tables must not end up in a program
    // folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("CMakeLists.txt"))));

    // The operation history of the demo folder names what was done, not the keyword.
    const QString before = ProgramFolder::Path();
    // OperationText takes no folder, so the program folder of the whole process is switched for
    // the lookup. It is put back afterwards, because later tests in this process share it.
    ProgramFolder::SetPath(dir.path());
    for (const char *keyword : {"WOH_TRANSMIT", "WOH_REGIST", "WOH_CLEAR"}) {
        const QString text = OperationHistory::OperationText(QLatin1String(keyword));
        EXPECT_FALSE(text.isEmpty() || text.startsWith(QStringLiteral("WOH_"))) << keyword << ": " << text.toStdString();
    }
    EXPECT_EQ(OperationHistory::OperationText(QStringLiteral("WOH_TRANSMIT")), QStringLiteral("Transmission"));
    ProgramFolder::SetPath(before);
}

TEST(DemoFolderTool, CsvSwitchesEveryCsvFileOn)
{
    LoopbackNet net;
    QTemporaryDir dirs;
    const QString with = dirs.filePath("with"), without = dirs.filePath("without");
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {with, "--net", QString::fromStdString(net.Net()), "--csv"}).code, 0);
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {without, "--net", QString::fromStdString(net.Net())}).code, 0);
    for (const char *key : {"Numerical", "Wave", "JudgeTable", "SampleCSV_Use"}) {
        // The default of 0 means that a key the tool did not write fails here, while in the folder
        // without the option an absent key counts as off.
        EXPECT_EQ(TIniFile(with + "/varomek.din").ReadInteger("CSV save", key, 0), 1) << key;
        EXPECT_EQ(TIniFile(without + "/varomek.din").ReadInteger("CSV save", key, 0), 0) << key;
    }
    // The sample file's name is stored as an absolute path, so it does not depend on the directory
    // the program is started from.
    EXPECT_EQ(TIniFile(with + "/varomek.din").ReadString("CSV save", "SampleCSV_FileName", ""),
              QDir(with).absoluteFilePath("Data/sample.csv"));
}

// The demo script keeps its folder between runs: a second run without an option takes back what
// the first switched on.
TEST(DemoFolderTool, ARunWithoutAnOptionSwitchesOffWhatAnEarlierRunSwitchedOn)
{
    LoopbackNet net;
    QTemporaryDir dirs;
    const QString folder = dirs.filePath("kept"), din = folder + "/varomek.din";
    const QString netArg = QString::fromStdString(net.Net());
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {folder, "--net", netArg, "--csv", "--all-operations"}).code, 0);
    // These two checks prove that the first run switched something on; without them the zeros
    // after the second run would show nothing.
    ASSERT_EQ(TIniFile(din).ReadInteger("System", "UserLevel", 0), 1);
    ASSERT_EQ(TIniFile(din).ReadInteger("CSV save", "Numerical", 0), 1);
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {folder, "--net", netArg}).code, 0);
    // The default is the opposite of the expected value, so only a 0 really stored in the file
    // passes. Dropping the key would not be enough, and the same holds for the CSV switches below.
    EXPECT_EQ(TIniFile(din).ReadInteger("System", "UserLevel", 1), 0);
    for (const char *key : {"Numerical", "Wave", "JudgeTable", "SampleCSV_Use"})
        EXPECT_EQ(TIniFile(din).ReadInteger("CSV save", key, 1), 0) << key;
}

TEST(DemoFolderTool, NumericalOpensTheLiveViewAndNamesTheWorkPositions)
{
    LoopbackNet net;
    QTemporaryDir dirs;
    const QString with = dirs.filePath("with"), without = dirs.filePath("without");
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {with, "--net", QString::fromStdString(net.Net()), "--units", "2-3",
                                           "--numerical"}).code, 0);
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {without, "--net", QString::fromStdString(net.Net())}).code, 0);
    // Both reads use the opposite of the expected value as default, so the key must be written in
    // either case, as 1 with the option and as 0 without it.
    EXPECT_EQ(TIniFile(with + "/Forms.din").ReadInteger("StartDisplay", "Numerical", 0), 1);
    EXPECT_EQ(TIniFile(without + "/Forms.din").ReadInteger("StartDisplay", "Numerical", 1), 0);
    const TIniFile names(with + "/varomek.din");
    // The range 2-3 names units 2 and 3 only. Unit 1 was not asked for, so its key is absent and
    // the default "-" comes back.
    EXPECT_EQ(names.ReadString("WorkPositionName", "No01", "-"), QStringLiteral("-"));
    EXPECT_EQ(names.ReadString("WorkPositionName", "No02", ""), QStringLiteral("POS2"));
    EXPECT_EQ(names.ReadString("WorkPositionName", "No03", ""), QStringLiteral("POS3"));
    EXPECT_FALSE(TIniFile(without + "/varomek.din").ValueExists("WorkPositionName", "No02"));
}

TEST(DemoFolderTool, PostjudgeRegistersTheDemoFileAndSwitchesPostJudgementOn)
{
    QTemporaryDir dirs;
    const QString folder = dirs.filePath("pj");
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {folder, "--postjudge", "7"}).code, 0);
    const QString demo = folder + QStringLiteral("/PostJudge/Demo.dpj");
    EXPECT_EQ(QFileInfo(demo).size(), 168504);
    EXPECT_TRUE(TIniFile(folder + QStringLiteral("/varomek.din")).ReadBool(QStringLiteral("MainMenu"),
                                                                           QStringLiteral("PostjudgeUse"), false));
    // The registration is looked up in the current program folder, so that has to point to the new
    // demo folder before the list is loaded.
    ProgramFolder::SetPath(folder);
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    EXPECT_TRUE(TPostJudge().LoadSaveRegistration(*list, 0));
    ProgramFolder::SetPath(QString());
    // The program folder has already been reset here, so the path registered under number 7 must
    // lead to the demo file on its own.
    EXPECT_EQ(TPostJudge::RegisteredPath(*list, 7), QFileInfo(demo).absoluteFilePath());
    for (const char *n : {"0", "256", "x"})
        EXPECT_EQ(RunTool(VAROMEK_DEMOFOLDER, {dirs.filePath("bad"), "--postjudge", n}).code, 2) << n;
}

TEST(DemoFolderTool, TheWaveformMonitorShowsTheDemoPressings)
{
    QTemporaryDir dir;
    TDemoFolderOptions o;
    // Unit 9 is listed first, yet SpindleIndex is expected to be 3 below, so the value is not
    // simply the first entry of this list.
    o.units = {9, 3};
    ASSERT_TRUE(WriteDemoFolder(dir.path(), o));
    STWAVESETTING s;
    ASSERT_TRUE(TWaveSettingFile::Read(dir.filePath("WaveSetting.ddt"), s));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(s.Line[i].Shown, 1) << i;
    EXPECT_EQ(s.Line[30].Shown, 0);
    EXPECT_EQ(uint32_t(s.Line[0].Colour), 0x008080FFu);
    EXPECT_EQ(s.JudgeRange, 1);
    EXPECT_EQ(s.PostJudgeDisplay, 1);
    const TIniFile forms(dir.filePath("Forms.din"));
    EXPECT_EQ(forms.ReadInteger("Wave_Monitor", "CH1_Gra", 0), 1);      // "Load/Stroke"
    EXPECT_EQ(forms.ReadInteger("Wave_Monitor", "SpindleIndex", 0), 3);
}

// Runs the picture tool on a demo folder of its own network; without units the lines still open.
struct ShotRig {
    LoopbackNet net;
    // Must stay declared before folder and picture: members are initialised in the order of
    // declaration, and both paths are built from it. The directory and everything in it go away
    // with the rig.
    QTemporaryDir dir;
    QString folder = dir.filePath("demo");
    QString picture = dir.filePath("main.png");
    explicit ShotRig(bool allOperations = false)
    {
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        // No emulator runs beside the picture tool, so there are no units to collect from.
        o.collectAtStart = false;
        o.allOperations = allOperations;
        o.tablesFrom = QFileInfo(QStringLiteral(VAROMEK_SHOT)).path();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and does not
        // compile in a constructor.
        EXPECT_TRUE(WriteDemoFolder(folder, o));
    }
    ToolRun Shot(const QStringList &more)
    {
        // Each run of a rig writes to the same picture path, so check that the picture exists
        // before starting a second run; afterwards it may be the earlier one.
        return RunTool(VAROMEK_SHOT, QStringList{"--folder", folder, "--out", picture, "--after", "300"} + more);
    }
};

TEST(ShotTool, OpensWindowsByMenuItemAndSavesThePicture)
{
    ShotRig rig;
    const ToolRun r = rig.Shot({"--open", "7060,9999"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(QFileInfo::exists(rig.picture));
    EXPECT_FALSE(r.err.contains("menu item 7060")) << qPrintable(r.err);   // the start display opened
    EXPECT_TRUE(r.err.contains("menu item 9999 cannot be opened")) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains("closed")) << qPrintable(r.err);             // no box was in the way
    // An unknown number such as 9999 is only reported and the run goes on, but an entry that is
    // not a number makes the arguments invalid and gives code 2.
    EXPECT_EQ(rig.Shot({"--open", "7060,x"}).code, 2);
}

// Clicks run after the windows opened, in order, and a miss is said without ending the run.
TEST(ShotTool, ClicksInAnOpenWindowAndSaysWhatItCannotFind)
{
    ShotRig rig;
    const ToolRun r = rig.Shot({"--open", "7060", "--step-ms", "50", "--click", "CNoSuch.BitBtn1"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("CNoSuch.BitBtn1: no open window CNoSuch")) << qPrintable(r.err);
    EXPECT_TRUE(QFileInfo::exists(rig.picture));
    // A click target needs its window as well as the control, as in CNoSuch.BitBtn1. A malformed
    // target is an argument error, unlike a well-formed one whose window is not open.
    EXPECT_EQ(rig.Shot({"--click", "BitBtn1"}).code, 2);
    EXPECT_EQ(rig.Shot({"--choose", "CMoto.Sp"}).code, 2);
}

// The viewer on a stored row, through the service the result windows use.
TEST(ShotTool, ShowsAStoredRowInTheViewer)
{
    ShotRig rig;
    const QString file = rig.dir.filePath("day-SP.db");
    {
        // The inner scope ends the database object before the tool, a separate process, opens the
        // same file.
        TDBModule db;
        auto wave = std::make_unique<VMKWAVE>();
        MakeDemoPressing(*wave, 12.0, 200);
        // Set after MakeDemoPressing, so that its demo values cannot replace these.
        wave->Nume.Spindle = 4;
        wave->Nume.Date = 45000.5;
        ASSERT_TRUE(db.StoreWave(file, *wave));
    }
    const ToolRun r = rig.Shot({"--view-wave", file, "1"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains("cannot be read")) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains("no waveform viewer")) << qPrintable(r.err);
    EXPECT_TRUE(QFileInfo::exists(rig.picture));
    // Only one pressing was stored, so row 1 exists and row 2 does not. The message has to name
    // the row that was asked for.
    const ToolRun missing = rig.Shot({"--view-wave", file, "2"});
    EXPECT_TRUE(missing.err.contains("row 2")) << qPrintable(missing.err);
    EXPECT_EQ(rig.Shot({"--view-wave", file}).code, 2);
}

// The lines cannot be opened (someone holds the PC's port): the box that says so stays open, and
// the run still ends on time with its picture.
TEST(ShotTool, EndsOnTimeUnderABoxShownAtStart)
{
    ShotRig rig;
    // The close-on-exec flag keeps the tool started below from inheriting this socket, so the port
    // is held by the test process alone.
    const int thief = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(LoopbackNet::kUnitPort);
    a.sin_addr.s_addr = htonl(rig.net.Address(0, 1));
    // Fatal on failure: if the port were not taken, the tool could open its lines and no box would
    // appear.
    ASSERT_EQ(::bind(thief, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // The socket has to stay bound for the whole run. It is closed before the assertions, so a
    // failing one does not leave the port taken for later tests.
    const ToolRun r = rig.Shot({});
    ::close(thief);
    ASSERT_TRUE(r.finished) << "still running under the box";
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("varomek: closed")) << qPrintable(r.err);
    EXPECT_TRUE(QFileInfo::exists(rig.picture));
}

// A demo that should write to its units starts in "All operations": the Others window's Transmit
// then acts (refused here with its no-choice warning, as nothing was received), while in the
// default level it stays hidden and a click on it does nothing.
TEST(ShotTool, TransmitActsOnlyInADemoFolderStartedInAllOperations)
{
    // Both rigs get exactly the same clicks, so the user level is the only thing that can make the
    // outcome differ.
    const QStringList clickTransmit {"--open", "6100", "--step-ms", "50", "--click", "COthe.BitBtn1"};
    ShotRig monitorOnly;
    EXPECT_EQ(TIniFile(monitorOnly.folder + "/varomek.din").ReadInteger("System", "UserLevel", -1), 0);
    ToolRun r = monitorOnly.Shot(clickTransmit);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    // The tool reports a box it had to close with "closed", so its absence shows that the click on
    // the hidden button raised no warning.
    EXPECT_FALSE(r.err.contains("closed")) << qPrintable(r.err);

    ShotRig all(true);
    EXPECT_EQ(TIniFile(all.folder + "/varomek.din").ReadInteger("System", "UserLevel", -1), 1);
    r = all.Shot(clickTransmit);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("has no choice")) << qPrintable(r.err);

    LoopbackNet net;
    QTemporaryDir dir;
    // The command line option must store the same level as allOperations does when the folder is
    // written in code.
    ASSERT_EQ(RunTool(VAROMEK_DEMOFOLDER, {dir.path(), "--net", QString::fromStdString(net.Net()), "--all-operations"}).code, 0);
    EXPECT_EQ(TIniFile(dir.filePath("varomek.din")).ReadInteger("System", "UserLevel", -1), 1);
}
