// The command line and line commands of varomek-unitemu, in-process and as a program.
#include "FakeClock.h"
#include "RawClient.h"
#include "UnitEmulatorConsole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>

using namespace unitemu;

// Parses one long argument list and compares the typed fields with the texts, then the defaults of
// an empty list, then lists that must be refused with a reason.
TEST(EmulatorConsole, ReadsTheFlags)
{
    ConsoleOptions o;
    std::string error;
    // Ranges are inclusive on both ends, both time suffixes end up as milliseconds (300ms gives
    // 300, 2s gives 2000), and a unit profile overrides the common one for its own units.
    ASSERT_TRUE(ParseConsoleArgs({"--net", "127.0.55", "--units", "1-4", "--profile", "v101", "--ports", "5004-5007",
                                  "--auto", "300ms", "--seed", "42", "--unit-profile", "3-4=v102-old",
                                  "--command-delay", "2s", "--drop", "0.05", "--voltage-samples", "4000"},
                                 o, error))
        << error;
    EXPECT_EQ(o.config.units, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(o.config.profile, Profile::V101);
    // at() throws if the range 3-4 left no entry for unit 3, so a missing override fails the test
    // instead of reading as a default profile.
    EXPECT_EQ(o.config.unitProfiles.at(3), Profile::V102Old);
    EXPECT_EQ(o.config.ports, (std::vector<uint16_t>{5004, 5005, 5006, 5007}));
    EXPECT_EQ(o.autoPeriodMs, 300);
    EXPECT_EQ(o.config.seed, 42u);
    EXPECT_EQ(o.config.behaviour.commandDelayMs, 2000);
    EXPECT_DOUBLE_EQ(o.dropRequest.probability, 0.05);
    EXPECT_EQ(o.config.behaviour.voltageWaveSamples, 4000);

    // A fresh object, so nothing from the first parse can pass for a default.
    ConsoleOptions d;
    ASSERT_TRUE(ParseConsoleArgs({}, d, error));
    EXPECT_EQ(d.config.units.size(), 32u);
    EXPECT_EQ(d.config.net, "127.0.55");

    // Most entries sit just past a limit: unit 0 and 33 around 1 to 32, port 5008 after 5007, 0
    // and 4001 samples. As 4000 was accepted above, the upper sample limit is inclusive. The
    // second --auto has no value at all.
    const std::vector<std::vector<std::string>> bad = {
        {"--net", "192.168.55"}, {"--net", "127.0.0"}, {"--units", "0-3"}, {"--units", "5-33"},
        {"--ports", "5004-5008"}, {"--profile", "v103"}, {"--auto", "fast"}, {"--auto"}, {"--bogus"},
        {"--unit-profile", "3"}, {"--drop", "lots"}, {"--voltage-samples", "0"}, {"--voltage-samples", "4001"},
    };
    for (const auto &args : bad) {
        ConsoleOptions x;
        // New for every case: a reason left over from an earlier one would satisfy the check that
        // a refusal is explained.
        std::string why;
        EXPECT_FALSE(ParseConsoleArgs(args, x, why)) << args[0];
        EXPECT_FALSE(why.empty()) << args[0];
    }
}

// Checks that flags= reaches the result entry as given and that judge= alone supplies its own
// value.
TEST(EmulatorConsole, PressTakesRawJudgeFlags)
{
    LoopbackNet net;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {5};
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    // Word 50 of the entry; combined flags too, whatever judge= said before.
    struct Case { const char *line; int entry; uint16_t flags; };
    // The cases share one unit, so each press lands in the next ring entry and the entry column
    // must follow the order of the list. In the first, 9 wins over whatever judge=OK would store;
    // in the last, judge=STOP alone gives 2.
    const Case cases[] = {{"press 5 judge=OK flags=9", 0, 9}, {"press 5 flags=5", 1, 5}, {"press 5 judge=STOP", 2, 2}};
    for (const Case &c : cases) {
        ExecuteConsoleLine(emu, c.line, quit);
        // Entries are 80 words apart, so the second case reads R050000 + 80 + 50 = R050130.
        EXPECT_EQ(emu.Unit(5).ReadWords('R', 50000 + 80 * c.entry + 50, 1), (std::vector<uint16_t>{c.flags})) << c.line;
    }
    // 256 is the first value that needs more than eight bits; it is refused, not cut down to 0.
    EXPECT_NE(ExecuteConsoleLine(emu, "press 5 flags=256", quit).find("bad press option"), std::string::npos);
}

// One long session on two units. The checks build on each other: ring entries, indexes and
// counters depend on how many pressings came before, so a press added in the middle shifts the
// numbers after it.
TEST(EmulatorConsole, LineCommandsActOnTheUnits)
{
    LoopbackNet net;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {5, 6};
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    EXPECT_NE(ExecuteConsoleLine(emu, "press 5 prog=3 judge=NG", quit).find("index 1"), std::string::npos);
    // The tool microcontroller's items, set at once, and its refusal fault.
    EXPECT_NE(ExecuteConsoleLine(emu, "mcu 5 F=991231 I=__AB__", quit).find("F=\"991231\" G="), std::string::npos);
    // The underscores of the line come back as spaces, which lets a value start or end with blanks
    // although blanks separate the options.
    EXPECT_EQ(emu.Unit(5).McuItem('I'), "  AB  ");
    EXPECT_NE(ExecuteConsoleLine(emu, "mcu 5 Q=1", quit).find("bad item"), std::string::npos);
    EXPECT_NE(ExecuteConsoleLine(emu, "mcu 5 A=1234567", quit).find("bad item"), std::string::npos);
    ExecuteConsoleLine(emu, "fault 5 mcu-refuse=F", quit);
    // The fault holds the letter of the refused item, '*' for all of them and 0 for none.
    EXPECT_EQ(emu.Unit(5).Faults().mcuRefuse, 'F');
    ExecuteConsoleLine(emu, "fault 5 mcu-refuse=all", quit);
    EXPECT_EQ(emu.Unit(5).Faults().mcuRefuse, '*');
    EXPECT_NE(ExecuteConsoleLine(emu, "fault 5 mcu-refuse=Z", quit).find("bad fault option"), std::string::npos);
    ExecuteConsoleLine(emu, "fault 5 mcu-refuse=off", quit);
    EXPECT_EQ(emu.Unit(5).Faults().mcuRefuse, 0);
    EXPECT_EQ(emu.Unit(5).ReadWords('R', 47210, 1)[0], 1);
    EXPECT_EQ(emu.Unit(5).ReadWord('R', 47193), 1);              // NG ring
    // The program number is in the high byte; the shift drops the low byte, which this test leaves
    // open.
    EXPECT_EQ(emu.Unit(5).ReadWord('D', 140) >> 8, 3);           // program in area word 10
    ExecuteConsoleLine(emu, "alarm 5 38 sub=12", quit);
    EXPECT_EQ(emu.Unit(5).ReadWord('D', 137), 38);
    EXPECT_EQ(emu.Unit(5).ReadWord('C', 760), 12);
    ExecuteConsoleLine(emu, "state all battery", quit);
    // Read from unit 6, which no command has named so far, to show that "all" reaches past unit 5.
    EXPECT_EQ(emu.Unit(6).ReadWord('D', 12), 99);
    EXPECT_EQ(ExecuteConsoleLine(emu, "dump 5 R047210 6", quit), "05 R047210:     1     0     0     1     0     0\n");
    // Several faults armed by one line. They take different forms: a probability (0.05), a count
    // of coming answers (next2), an address range whose last word belongs to it (199), and a
    // command number.
    ExecuteConsoleLine(emu, "fault 5 drop=0.05 late=next2 nak=R000100-R000199 cmd-refuse=12 pj-number=32768", quit);
    const UnitFaults f = emu.Unit(5).Faults();
    EXPECT_DOUBLE_EQ(f.dropRequest.probability, 0.05);
    EXPECT_EQ(f.lateAnswer.next, 2);
    ASSERT_EQ(f.nakRanges.size(), 1u);
    EXPECT_EQ(f.nakRanges[0].last, 199u);
    EXPECT_EQ(f.refuseCommands.count(12), 1u);
    // 32768 is one more than a signed 16-bit value can hold, so the number must be kept in
    // something wider or unsigned.
    EXPECT_EQ(f.postJudgeNumber, 32768);
    ExecuteConsoleLine(emu, "fault 5 clear", quit);
    // The drop probability set above stands in for the whole set here: after "clear" it is no
    // longer armed.
    EXPECT_FALSE(emu.Unit(5).Faults().dropRequest.Armed());
    // Many pressings at once fill and wrap the rings.
    EXPECT_NE(ExecuteConsoleLine(emu, "press 6 count=30", quit).find("30 pressings, last index 30"), std::string::npos);
    // The same six words as in the dump above, which showed 1 0 0 1 0 0 after a single pressing.
    // The first still counts all 30, while the fourth has started again and stands at 5, with the
    // sixth now 1.
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 47210, 6), (std::vector<uint16_t>{30, 0, 0, 5, 0, 1}));
    ExecuteConsoleLine(emu, "fault 6 mute=R047192-R047192", quit);
    ASSERT_EQ(emu.Unit(6).Faults().muteRanges.size(), 1u);
    // A range may begin and end at the same address and then covers that one word.
    EXPECT_EQ(emu.Unit(6).Faults().muteRanges[0].first, 47192u);
    ExecuteConsoleLine(emu, "write 5 C000324 3", quit);
    EXPECT_EQ(emu.Unit(5).Stats().commands, 1u);                 // hooks ran
    EXPECT_NE(ExecuteConsoleLine(emu, "stats 5", quit).find("pressings 1"), std::string::npos);
    // The result's texts: model at word 52, serial at 60, work position at 68 of the entry (the
    // 31st pressing of unit 6 lies in entry 30, 80 words each from R050000).
    EXPECT_NE(ExecuteConsoleLine(emu, "press 6 serial=A/7 model=M-2 wp=P9", quit).find("index 31"), std::string::npos);
    // Texts are packed two characters to a word, first one high, and padded with blanks: "M-2"
    // becomes 4D 2D, 32 20. The address is 50000 + 80 x 30 + 52 = 52452.
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 52452, 2), (std::vector<uint16_t>{0x4D2D, 0x3220}));
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 52460, 2), (std::vector<uint16_t>{0x412F, 0x3720}));
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 52468, 2), (std::vector<uint16_t>{0x5039, 0x2020}));
    // Judge code (minus half at word 32, plus half at 33) and the items judged (34), whatever
    // code judge=NG would give and in either order (entries 31 and 32).
    ExecuteConsoleLine(emu, "press 6 code=0x00030001 judge=NG enable=0xC003", quit);
    // The 32-bit code is split high half first, 0x00030001 into 3 and 1. The judge=NG that follows
    // it on the line does not overwrite it.
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 50000 + 80 * 31 + 32, 3), (std::vector<uint16_t>{0x0003, 0x0001, 0xC003}));
    ExecuteConsoleLine(emu, "press 6 judge=NG enable=7 code=65536", quit);
    // Decimal works as well as hexadecimal: 65536 is 0x00010000, so the halves are 1 and 0. Here
    // judge= comes first, and the explicit code still wins.
    EXPECT_EQ(emu.Unit(6).ReadWords('R', 50000 + 80 * 32 + 32, 3), (std::vector<uint16_t>{0x0001, 0x0000, 0x0007}));
    // Mistakes are told, never acted on.
    for (const char *line : {"press 7", "press 5 prog=40", "press 5 count=0", "dump 5 X000001 2", "fault 5 mute=R1-D2",
                             "fault 5 drop=2", "state 5 asleep", "alarm 5", "frobnicate", "auto 5 never",
                             "press 5 serial=ABCDEFGHIJKLMNOPQ", "press 5 wp=123456789", "press 5 code=0x100000000",
                             "press 5 code=-1", "press 5 code=0xZZ", "press 5 enable=0x10000", "press 5 enable="}) {
        // Several values are one step too large for their field: 17 characters for the serial's
        // eight words (60 to 67, two characters each), 9 for a work position of four words, a
        // 33-bit code and a 17-bit enable mask. An answer of some kind is all this loop asks for.
        const std::string out = ExecuteConsoleLine(emu, line, quit);
        EXPECT_FALSE(out.empty()) << line;
    }
    // The proof that nothing was acted on: unit 5 was pressed once at the start, and the refused
    // press lines above have not added to it.
    EXPECT_EQ(emu.Unit(5).Stats().pressings, 1u);
    // The judge box of the wave head: unit 5's second wave (entry 1 of 8,196 words at R266000),
    // four 32-bit values x 100 at word 188 of the entry.
    for (const char *line : {"press 5 box=1,2,3", "press 5 box=1,2,3,4,5", "press 5 box=a,2,3,4"})
        EXPECT_NE(ExecuteConsoleLine(emu, line, quit).find("bad press option"), std::string::npos) << line;
    // Index 2 also shows that the three refused box lines created no entry. The values land as
    // hundredths, high word first: 1.5 becomes 0, 150 and 42.25 becomes 0, 4225.
    EXPECT_NE(ExecuteConsoleLine(emu, "press 5 box=1.5,11,2,42.25", quit).find("index 2"), std::string::npos);
    EXPECT_EQ(emu.Unit(5).ReadWords('R', 266000 + 8196 + 188, 8),
              (std::vector<uint16_t>{0, 150, 0, 1100, 0, 200, 0, 4225}));
    // No line so far, good or bad, may have raised the flag; "quit" is what sets it.
    EXPECT_FALSE(quit);
    ExecuteConsoleLine(emu, "quit", quit);
    EXPECT_TRUE(quit);
}

// The program itself: prints its sockets, serves frames, and "stats" shows them.
TEST(EmulatorConsole, ProgramServesAndReports)
{
    LoopbackNet net;
    // Built before the fork, so the child has the finished text at hand and allocates nothing
    // between fork and exec.
    const std::string netArg = net.Net();
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child puts its ends of the pipes in place of standard input and output and closes the
    // parent's ends. _exit is reached if the program cannot be started; it ends the child without
    // running the test binary's exit handlers or the remaining tests a second time.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(UNITEMU_PROGRAM, UNITEMU_PROGRAM, "--net", netArg.c_str(), "--units", "1-4", "--profile", "v102",
                "--auto", "500ms", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string text;
    // Collects output until the marker is there. It searches everything received so far, since a
    // marker may be split over two reads. A marker that was already printed is found at once, so
    // each wait needs a text that has not appeared before.
    auto readUntil = [&](const std::string &marker) {
        while (text.find(marker) == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            // The five seconds apply to each wait for more output, not to the whole call. A
            // timeout or an error ends the search.
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            // 0 means the program has closed its output. It can be seen because the parent closed
            // its own copy of the write end after the fork.
            if (n <= 0)
                return false;
            text.append(buf, size_t(n));
        }
        return true;
    };
    // The program has to print its "bound" lines before this summary: the checks that follow look
    // at the text as it stands and do not wait for more.
    ASSERT_TRUE(readUntil("units, profile")) << text;
    EXPECT_NE(text.find("bound " + net.Unit(1) + ":5004 unit 1"), std::string::npos);
    EXPECT_NE(text.find("bound " + net.Unit(4) + ":5007 unit 4"), std::string::npos);
    EXPECT_NE(text.find("bound " + net.All() + ":5004"), std::string::npos);
    {
        RawClient pc(net);
        // The one frame this test sends. The "reads 1," and "answers 1," below count it, so
        // another request here would change both.
        EXPECT_EQ(pc.Word(2, 'R', 10), 10260);
    }
    // Three commands in one write: the program has to find the line ends itself, whatever amount a
    // single read hands it.
    const std::string commands = "press 3\nstats\nquit\n";
    ASSERT_EQ(::write(in[1], commands.data(), commands.size()), ssize_t(commands.size()));
    ASSERT_TRUE(readUntil("bye")) << text;
    // The comma is part of the pattern, so 10 or more reads would not match.
    EXPECT_NE(text.find("reads 1,"), std::string::npos) << text;
    EXPECT_NE(text.find("answers 1,"), std::string::npos) << text;
    // No number is asked for, since --auto 500ms adds pressings while the test runs and their
    // count depends on timing.
    EXPECT_NE(text.find("pressings "), std::string::npos) << text;
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(in[1]);
    ::close(out[0]);

    // Off loopback it refuses to start.
    const pid_t bad = ::fork();
    ASSERT_GE(bad, 0);
    if (bad == 0) {
        // Keeps the refusal's output out of the test log.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(UNITEMU_PROGRAM, UNITEMU_PROGRAM, "--net", "10.241.55", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::waitpid(bad, &status, 0);
    // 2 is the program's own refusal. The child would return 127 if the program could not be
    // started, so the two cannot be confused.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

// Nine lines go in and four channels come out, in file order. Fields may be separated by commas or
// blanks, the name may lack quotes, and a carriage return at the line end is tolerated.
TEST(EmulatorConsole, ReadsTheWaveChannelList)
{
    const auto list = ParseExpChannels("; comment line that is long enough\n"
                                       "0, 3, \"Loadrate\"\r\n"
                                       "1, 0, Speed\n"
                                       "short\n"
                                       "-4, 1, \"Negative code\"\n"
                                       "x, 1, \"Not a number\"\n"
                                       "12 2 \"Two words\" extra\n"
                                       "200, 1, \"Code too big\"\n"
                                       "7,  ,  \"No scale here\"\n");
    // Kept are the codes 0, 1, 12 and 7. The comment, the short line, the negative code, the one
    // that is no number and code 200 are dropped without stopping the lines after them.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].code, 0);
    EXPECT_EQ(list[0].scaleIndex, 3);
    EXPECT_EQ(list[0].name, "Loadrate");
    EXPECT_EQ(list[1].name, "Speed");
    EXPECT_EQ(list[2].code, 12);
    EXPECT_EQ(list[2].scaleIndex, 2);
    // The quoted name ends at its closing quote; the word behind it is ignored.
    EXPECT_EQ(list[2].name, "Two words");
    EXPECT_EQ(list[3].code, 7);
    // An empty scale field counts as 0 and keeps its place, so the name is not taken for the
    // scale.
    EXPECT_EQ(list[3].scaleIndex, 0);
    EXPECT_EQ(list[3].name, "No scale here");
}

// The two units differ in profile because the amplifier's DAC value lives in different words on
// them: a single word at D8619 on unit 1, a 32-bit value at D8542 on unit 2.
TEST(EmulatorConsole, AmplifierLineCommandAndItsOptions)
{
    LoopbackNet net;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    cfg.unitProfiles[2] = Profile::V101;   // type word 10105: an older amplifier unit
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    EXPECT_EQ(ExecuteConsoleLine(emu, "amp all alarms=00A1,0032 volt=12.34", quit), "amplifier set\n");
    // The voltage is held in hundredths: 12.34 becomes 1234.
    EXPECT_EQ(emu.Unit(1).AmpVoltage(), 1234);
    ExecuteConsoleLine(emu, "amp 1 dac=700 gain=50 offset=-3", quit);
    // The order in memory is gain, offset, DAC, unlike the order on the line. The offset is a
    // signed 16-bit word: -3 is 65536 - 3 = 0xFFFD.
    EXPECT_EQ(emu.Unit(1).ReadWords('D', 8617, 3), (std::vector<uint16_t>{50, 0xFFFD, 700}));
    ExecuteConsoleLine(emu, "amp 2 dac=70000", quit);
    EXPECT_EQ(emu.Unit(2).ReadLong('D', 8542), 70000);
    // Command 18 takes the DAC over: 700 x 50 / 100 - 3 on the newer unit, the value on the older.
    ExecuteConsoleLine(emu, "write all C000324 18", quit);
    EXPECT_EQ(emu.Unit(1).AmpVoltage(), 347);
    EXPECT_EQ(emu.Unit(2).AmpVoltage(), 70000);
    // Seven alarm codes are too many, and a gain of 70000 does not fit its single word, although
    // the same number was a valid DAC value for unit 2. Naming no option at all is refused too.
    for (const char *bad : {"amp 1 alarms=XYZ", "amp 1 alarms=1,2,3,4,5,6,7", "amp 1 volt=high", "amp 1 colour=red",
                             "amp 1 gain=70000", "amp 1"})
        EXPECT_NE(ExecuteConsoleLine(emu, bad, quit), "amplifier set\n") << bad;

    ExecuteConsoleLine(emu, "fault 1 amp-fail-from=3", quit);
    EXPECT_EQ(emu.Unit(1).Faults().ampFailFrom, 3);
    ExecuteConsoleLine(emu, "fault 1 amp-fail-from=off", quit);
    // "off" is stored as 0, the same value as when the fault was never set.
    EXPECT_EQ(emu.Unit(1).Faults().ampFailFrom, 0);
    const std::string stats = ExecuteConsoleLine(emu, "stats 1", quit);
    // The write to all units gave each of them command 18 once, so unit 1 counts a single
    // take-over.
    EXPECT_NE(stats.find("DAC take-overs 1"), std::string::npos) << stats;

    ConsoleOptions o;
    std::string error;
    // A flag without a value: the list may end right after it.
    ASSERT_TRUE(ParseConsoleArgs({"--items-need-access"}, o, error)) << error;
    EXPECT_TRUE(o.config.behaviour.maintenanceItemsNeedAccess);
    ConsoleOptions d;
    ASSERT_TRUE(ParseConsoleArgs({}, d, error));
    EXPECT_FALSE(d.config.behaviour.maintenanceItemsNeedAccess);
}

// Follows a sensor count to the displayed load through changes of the full scale, and checks when
// changed tool words come into use.
TEST(EmulatorConsole, SensorCommandAndTheToolInUse)
{
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    cfg.clock = &clock;
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    // Full scale 500.00 at start: a quarter of the sensor range is a load of 250.00.
    EXPECT_EQ(ExecuteConsoleLine(emu, "sensor all 1024", quit), "sensor count 1024\n");
    EXPECT_EQ(emu.Unit(2).ReadWord('C', 462), 1024);
    // Load in hundredths: 50000 x 1024 / 2048 = 25000.
    EXPECT_EQ(emu.Unit(2).ReadLong('C', 336), 25000);
    // 2048 and -2049 lie just outside a signed 12-bit count, -2048 to 2047. Unit 9 is not part of
    // this rig. The test asks that the answer does not begin with the success text.
    for (const char *bad : {"sensor 1 2048", "sensor 1 -2049", "sensor 1", "sensor 9 0"})
        EXPECT_EQ(ExecuteConsoleLine(emu, bad, quit).rfind("sensor count", 0), std::string::npos) << bad;

    // New words are only used once taken over: by command 3, or by a tool type change at once.
    ExecuteConsoleLine(emu, "write 1 R000200 0 20000", quit);
    // Still the load for the old full scale, although the new one is already in R000200.
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 336), 25000);
    ExecuteConsoleLine(emu, "write 1 C000324 3", quit);
    // The fake clock moves only when told to, so the take-over needs both steps: time passing and
    // a tick that notices it. After it the load is 20000 x 1024 / 2048 = 10000.
    clock.Advance(200);
    emu.Tick();
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 336), 10000);
    ExecuteConsoleLine(emu, "write 2 R000200 0 40000", quit);
    ExecuteConsoleLine(emu, "write 2 C001400 1", quit);
    // The request word is back at 0 and the new scale already applies, with no time passed and no
    // tick: 40000 x 1024 / 2048 = 20000.
    EXPECT_EQ(emu.Unit(2).ReadWord('C', 1400), 0);
    EXPECT_EQ(emu.Unit(2).ReadLong('C', 336), 20000);

    // Proofread mode: the sensor shows the CAL voltage (5.00 V of 10.00 V: count 0).
    ExecuteConsoleLine(emu, "write 1 R000204 500", quit);
    // Command 3 comes first so that the CAL voltage just written is in use before command 10
    // switches the mode. Each command gets its own 200 ms and tick.
    ExecuteConsoleLine(emu, "write 1 C000324 3", quit);
    clock.Advance(200);
    emu.Tick();
    ExecuteConsoleLine(emu, "write 1 C000324 10", quit);
    clock.Advance(200);
    emu.Tick();
    EXPECT_TRUE(emu.Unit(1).ProofreadOn());
    // The count is no longer the 1024 set by the sensor command; half of the voltage range
    // corresponds to the middle of the count's range.
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 462), 0);
    const std::string stats = ExecuteConsoleLine(emu, "stats 1", quit);
    // Two take-overs for the two times command 3 was written to unit 1. The type change belongs to
    // unit 2 and is counted there.
    EXPECT_NE(stats.find("tool take-overs 2 (command 12 after them 0), tool type changes 0, proofread switches 1"),
              std::string::npos)
        << stats;
    EXPECT_NE(ExecuteConsoleLine(emu, "stats 2", quit).find("tool type changes 1"), std::string::npos);
}

TEST(EmulatorConsole, SerialAndIoCommandsFillTheRingsAndTheRemoteWords)
{
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1};
    cfg.clock = &clock;
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    EXPECT_EQ(ExecuteConsoleLine(emu, "serial 1 in=02,41,0A out=06 traffic=off", quit), "serial done\n");
    // Three bytes were received, so the position counts bytes and not words.
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 1001), 3);       // IN write position
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 1002), 1);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 1003), 0x0241);  // first byte of a word high
    // The third byte begins a new word in its high half. The shift leaves the unused low half out
    // of the comparison.
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 1004) >> 8, 0x0A);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 1131) >> 8, 0x06);
    // Bytes are hexadecimal: 100 would be 256 and does not fit. An empty place between commas is
    // an error, not a zero byte.
    for (const char *bad : {"serial 1 in=02,,0A", "serial 1 in=100", "serial 1 traffic=some", "serial 1"})
        EXPECT_NE(ExecuteConsoleLine(emu, bad, quit), "serial done\n") << bad;

    EXPECT_EQ(ExecuteConsoleLine(emu, "io 1 in=00010001 out=80000000", quit), "io done\n");
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 118), 0x00010001);
    // With the top bit set the signed read is negative, hence the cast before comparing.
    EXPECT_EQ(uint32_t(emu.Unit(1).ReadLong('C', 166)), 0x80000000u);
    EXPECT_NE(ExecuteConsoleLine(emu, "io 1 in=xyz", quit), "io done\n");
}

// "unit": what the automatic pressings carry from now on, on one unit or all at once.
TEST(EmulatorConsole, UnitCommandSetsTheStandingWorkOfAutomaticPressings)
{
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    cfg.clock = &clock;
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    // Entry e of unit u's 80-word numerical ring from R050000: serial at word 60, work position at 68.
    const auto text = [&emu](int unit, int entry, int word, int words) {
        // Undoes the packing of two characters per word, high byte first, and cuts the padding off
        // the end.
        std::string s;
        for (uint16_t w : emu.Unit(unit).ReadWords('R', 50000 + 80 * entry + word, words)) {
            s += char(w >> 8);
            s += char(w & 0xFF);
        }
        // The length 2 is needed because the set begins with a NUL, at which a plain C string
        // would end. For a field of padding only, find_last_not_of gives npos, and npos + 1 is 0,
        // so the result is an empty text.
        return s.substr(0, s.find_last_not_of(std::string("\0 ", 2)) + 1);
    };
    // One period of the 100 ms automatic pressing, thus one new entry on each unit. The entry
    // numbers below count these calls.
    const auto pressOnce = [&] {
        clock.Advance(100);
        emu.Tick();
    };
    ExecuteConsoleLine(emu, "auto all 100ms", quit);
    pressOnce();
    EXPECT_EQ(text(1, 0, 68, 4), "POS1");
    EXPECT_EQ(text(2, 0, 68, 4), "POS2");
    EXPECT_EQ(text(2, 0, 60, 8), "SN1");
    pressOnce();
    EXPECT_EQ(text(2, 1, 60, 8), "SN2");       // a new serial with every pressing

    EXPECT_EQ(ExecuteConsoleLine(emu, "unit all serial=W0002 prog=4", quit), "unit done\n");
    // Adds to what "unit all" has set: unit 2 keeps the serial and program and changes just its
    // work position.
    EXPECT_EQ(ExecuteConsoleLine(emu, "unit 2 wp=ST9", quit), "unit done\n");
    pressOnce();
    for (int u : {1, 2}) {
        EXPECT_EQ(text(u, 2, 60, 8), "W0002") << u;
        // The program is the low byte of the entry's first word; the mask drops the rest.
        EXPECT_EQ(emu.Unit(u).ReadWords('R', 50000 + 80 * 2, 1)[0] & 0xFF, 4) << u;   // the program
    }
    EXPECT_EQ(text(1, 2, 68, 4), "POS1");
    EXPECT_EQ(text(2, 2, 68, 4), "ST9");
    // Empty values return to the defaults.
    ExecuteConsoleLine(emu, "unit all serial= wp=", quit);
    pressOnce();
    // The default serial follows the number of the pressing: this is the fourth, so SN4, although
    // the third carried W0002 and no SN3 was ever used.
    EXPECT_EQ(text(2, 3, 60, 8), "SN4");
    EXPECT_EQ(text(2, 3, 68, 4), "POS2");
    for (const char *line : {"unit", "unit 3 wp=A", "unit 1 wp=123456789", "unit 1 prog=0", "unit 1 colour=red",
                             "unit 1 serial=ABCDEFGHIJKLMNOPQ"})
        EXPECT_NE(ExecuteConsoleLine(emu, line, quit), "unit done\n") << line;

    // A press carries the standing workpiece too, unless it names its own.
    ExecuteConsoleLine(emu, "auto all off", quit);
    // With the automatic pressings off, entries now come from press lines alone. Unit 2 goes to
    // entry 4 here while unit 1 stays behind, which is why the next shared press is entry 5 on one
    // and entry 4 on the other.
    ExecuteConsoleLine(emu, "press 2", quit);
    EXPECT_EQ(text(2, 4, 60, 8), "SN5");
    EXPECT_EQ(text(2, 4, 68, 4), "POS2");           // its own position, not another unit's
    ExecuteConsoleLine(emu, "unit 2 serial=W0003 wp=ST7", quit);
    ExecuteConsoleLine(emu, "press 1-2 flags=9", quit);
    EXPECT_EQ(text(2, 5, 60, 8), "W0003");
    EXPECT_EQ(text(2, 5, 68, 4), "ST7");
    EXPECT_EQ(text(1, 4, 68, 4), "POS1");
    ExecuteConsoleLine(emu, "press 2 serial=X1 wp=Y1", quit);
    EXPECT_EQ(text(2, 6, 60, 8), "X1");
    EXPECT_EQ(text(2, 6, 68, 4), "Y1");
}

// The voltage line command picks the next recorded wave's shape; the recording's time step
// follows the unit's interval word R536005, a 0 included.
TEST(EmulatorConsole, VoltageShapeAndTheRecordingsTimeStep)
{
    LoopbackNet net;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {3};
    // With no delay the wave can be read right after it is triggered, so this test needs neither a
    // fake clock nor ticks.
    cfg.behaviour.voltageWaveDelayMs = 0;
    cfg.behaviour.voltageWaveSamples = 4000;
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    EmulatedUnit &unit = emu.Unit(3);
    // Each sample takes two words from R536008 and is a 16.16 fixed-point number, hence the
    // division by 65536.
    auto sample = [&unit](int i) { return unit.ReadLong('R', 536008 + 2 * uint32_t(i)) / 65536.0; };

    EXPECT_EQ(ExecuteConsoleLine(emu, "voltage 3 shape=discharge v0=100 tau=500ms", quit).rfind("voltage discharge", 0), 0u);
    // The interval has to be in place before the trigger in D008594, because the recording takes
    // its time step from it.
    unit.WriteWords('R', 536005, {2});
    ASSERT_TRUE(unit.WriteWords('D', 8594, {1}, true));
    // The trigger word is back at 0 once the request has been handled.
    EXPECT_EQ(unit.ReadWord('D', 8594), 0);
    EXPECT_EQ(unit.ReadWord('R', 536000), 2);
    // 100 samples of lead-in at v0, then e^(−t/τ) with t in steps of 2 ms.
    EXPECT_NEAR(sample(0), 100.0, 1e-4);
    EXPECT_NEAR(sample(100), 100.0, 1e-4);
    // 250 samples after the lead-in at 2 ms each make 500 ms, exactly one τ, so the value is 100 /
    // e, about 36.79. The tolerance is wider than the 1/65536 step of the stored format.
    EXPECT_NEAR(sample(350), 100.0 * std::exp(-250 * 2 / 500.0), 1e-4);

    unit.WriteWords('R', 536005, {0});
    ExecuteConsoleLine(emu, "voltage 3 shape=sine", quit);
    ASSERT_TRUE(unit.WriteWords('D', 8594, {1}, true));
    EXPECT_EQ(unit.ReadWord('R', 536000), 0);
    EXPECT_NEAR(sample(25), 49.5, 1e-4);

    // A time constant of 0 would divide by zero in the exponent. Options without a shape are
    // refused as well.
    for (const char *bad : {"voltage 3", "voltage 3 shape=square", "voltage 3 shape=discharge tau=0",
                             "voltage 3 shape=discharge v0=lots", "voltage 3 v0=10", "voltage 40 shape=sine"})
        EXPECT_EQ(ExecuteConsoleLine(emu, bad, quit).rfind("voltage ", 0), std::string::npos) << bad;
}

// The motor block: a positioning capped at the restriction speed that reports its arrival, a
// JOG backwards, commands ignored while the unit runs, the error reset of command 4; runs that
// end NG, in alarm, or with the unit's stop request; the offset and alarm words of the monitor.
TEST(EmulatorConsole, MotorCommandsAndRunOutcomes)
{
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    cfg.clock = &clock;
    ASSERT_TRUE(emu.Start(cfg));
    bool quit = false;
    // Time first, then the tick, so that the motor moves by the whole span.
    const auto tick = [&](int ms) {
        clock.Advance(ms);
        emu.Tick();
    };
    // 600 rpm asked, 120 rpm allowed (20,000 pulses a second), to 10,000 pulses.
    ExecuteConsoleLine(emu, "write 1 C000310 600 0 0 10000 0 0 120 0 0 0 0 0 5 3 1", quit);
    tick(250);
    // 20,000 pulses a second for a quarter of a second. At the 600 rpm asked it would have reached
    // the target already, so 5000 shows the cap at work.
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 332), 5000);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 326), 3);
    EXPECT_NE(emu.Unit(1).ReadWord('C', 329), 0);
    tick(1000);
    // Another second would carry it 20,000 pulses further; it stops at the target.
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 332), 10000);
    // 11 is mode 3 with bit 3 (value 8) added to report the arrival.
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 326), 11);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 329), 0);
    // JOG at -60 rpm (16.16, high word first), then servo off.
    ExecuteConsoleLine(emu, "write 1 C000310 65476 0 0 0 0 0 120 0 0 0 0 0 5 4 1", quit);
    // 65476 is 65536 - 60, so the speed is -60 rpm or 10,000 pulses a second backwards: half a
    // second takes the position from 10000 to 5000.
    tick(500);
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 332), 5000);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 326), 4);
    ExecuteConsoleLine(emu, "write 1 C000310 0 0 0 0 0 0 0 0 0 0 0 0 5 0 1", quit);
    tick(500);
    // The position has not changed after another 500 ms with the servo off.
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 332), 5000);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 326), 0);

    // While the unit runs, the JOG below must not start. It is counted as ignored and not as a
    // speed command, as the statistics show afterwards.
    emu.Unit(1).SetRunning(true);
    ExecuteConsoleLine(emu, "write 1 C000310 60 0 0 0 0 0 120 0 0 0 0 0 5 4 1", quit);
    tick(500);
    EXPECT_EQ(emu.Unit(1).MotorMode(), 0);
    emu.Unit(1).SetRunning(false);
    EXPECT_NE(ExecuteConsoleLine(emu, "stats 1", quit).find("motor commands: servo off 1, positioning 1, speed 1, ignored 1"),
              std::string::npos)
        << ExecuteConsoleLine(emu, "stats 1", quit);
    emu.Unit(1).SetAlarm(14);
    ExecuteConsoleLine(emu, "write 1 C000324 4", quit);
    EXPECT_EQ(emu.Unit(1).Error(), 0);

    // Runs of unit 2 only: 500 ms each, ending NG; the next start clears the bit.
    EXPECT_EQ(ExecuteConsoleLine(emu, "run 2 ms=500 ng=1", quit), "run set\n");
    // Starts a run through the unit's words: the input at C000118 is written while D000000 is 1,
    // which then goes back to 0. The order of the three writes matters to the sequence tested.
    const auto start = [&](int unit) {
        ExecuteConsoleLine(emu, "write " + std::to_string(unit) + " D000000 1", quit);
        ExecuteConsoleLine(emu, "write " + std::to_string(unit) + " C000118 0 264", quit);
        ExecuteConsoleLine(emu, "write " + std::to_string(unit) + " D000000 0", quit);
    };
    start(2);
    tick(300);
    // In the mask 0x50, bit 0x10 is set while the run lasts and 0x40 once it has ended NG: at 300
    // of 500 ms the first, at 600 ms the second.
    EXPECT_EQ(emu.Unit(2).ReadWord('D', 8) & 0x50, 0x10);
    tick(300);
    EXPECT_EQ(emu.Unit(2).ReadWord('D', 8) & 0x50, 0x40);
    start(1);                                       // unit 1 keeps the common length, no NG
    tick(400);
    // After 400 ms, when a run of unit 2 would still be under way, this one is over and has left
    // no NG bit.
    EXPECT_EQ(emu.Unit(1).ReadWord('D', 8) & 0x50, 0);
    tick(1000);
    start(2);
    tick(100);
    EXPECT_EQ(emu.Unit(2).ReadWord('D', 8) & 0x40, 0);
    // Given 100 ms into the run of 500 ms, and still decides how that run ends: in alarm 31 and no
    // longer NG.
    ExecuteConsoleLine(emu, "run 2 ng=0 alarm=31", quit);
    tick(1000);
    EXPECT_EQ(emu.Unit(2).ReadWord('D', 8) & 0x08, 0x08);
    EXPECT_EQ(emu.Unit(2).Error(), 31);
    ExecuteConsoleLine(emu, "run 2 stop=1", quit);
    // The stop request shows in its word at once, without a tick.
    EXPECT_EQ(emu.Unit(2).ReadWord('D', 9), 1);
    EXPECT_NE(ExecuteConsoleLine(emu, "run 2 ms=x", quit).find("bad run option"), std::string::npos);

    ExecuteConsoleLine(emu, "monitor 1 offset=-77 alarm=37", quit);
    tick(10);
    // Read as a signed 32-bit value over two words, so a negative offset keeps its sign.
    EXPECT_EQ(emu.Unit(1).ReadLong('C', 340), -77);
    EXPECT_EQ(emu.Unit(1).ReadWord('C', 339), 37);
}
