// varomek-collectdemo: runs the four receive threads against emulated units and reports, every
// second and at the end, how many pressings were collected. Either against a running
// varomek-unitemu (the program folder's settings say where), or with the emulator in-process.
#include "DataManager.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "SettingsRecords.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "UnitEmulatorConsole.h"
#include "WinComms.h"

#include <QCoreApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Goes to stderr with exit code 2 when ParseArgs refuses the command line, and again behind the
// emulator's own message when the flags after --emulate do not parse.
const char *const kUsage =
    "usage: varomek-collectdemo [--seconds N] [--folder DIR] [--units LIST] [--timeout MS]\n"
    "                           [--retry N] [--error-pause MS] [--clear-time MS]\n"
    "                           [--emulate [unitemu flags...]]\n"
    "  Without --emulate the units are those of a running varomek-unitemu, reached with the\n"
    "  program folder's settings (LAN_IPAddress, LocalAddress, PortArray, ReceiveSetting.ddt).\n"
    "  --emulate runs the emulator in this process with the flags varomek-unitemu takes\n"
    "  (e.g. --net 127.0.55 --units 1-32 --auto 300ms); its units go to lines by eight.\n"
    "  --drop P (one of those flags) loses each request to every emulated unit with probability\n"
    "  P, as it does in varomek-unitemu.\n"
    "  --units LIST enables these units (numerical and four-channel waves) when the receive\n"
    "  settings enable none.\n";

// What the command line asked for. The -1 fields mean "not given" and leave the value from the
// settings; main tests them with >= 0, so an explicit 0 is an override too.
struct Options {
    int seconds = 60;
    QString folder;
    bool emulate = false;
    std::vector<int> units;
    int timeout = -1, retry = -1, errorPause = -1, clearTime = -1;
    std::vector<std::string> emulatorArgs;
};

// Accepts a complete decimal number from 0 to 1000000 and leaves *out untouched otherwise. "5s"
// fails because strtol stops at the 's'; an empty text needs its own test, since strtol ends on
// the terminator there as well.
bool ParseInt(const char *text, int *out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < 0 || v > 1000000)
        return false;
    *out = int(v);
    return true;
}

// Order matters: --emulate switches the parser over, and what follows goes to the emulator. In
// "--timeout 200 --emulate --units 1-8" the timeout is taken here, while "--units" and "1-8" land
// in emulatorArgs.
bool ParseArgs(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag that lacks its value matches none of the branches below and so ends in the
        // refusing else.
        const bool hasValue = i + 1 < argc;
        // Has to be the first test, or flags that both programs know, such as --units, would be
        // taken here. Values of emulator flags pass through as separate words.
        if (o.emulate && a != "--seconds" && a != "--folder") {
            o.emulatorArgs.push_back(a);
        } else if (a == "--emulate") {
            o.emulate = true;
        } else if (a == "--seconds" && hasValue) {
            if (!ParseInt(argv[++i], &o.seconds))
                return false;
        } else if (a == "--folder" && hasValue) {
            o.folder = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--units" && hasValue) {
            if (!unitemu::ParseNumberList(argv[++i], 1, 32, o.units))
                return false;
        } else if (a == "--timeout" && hasValue) {
            if (!ParseInt(argv[++i], &o.timeout))
                return false;
        } else if (a == "--retry" && hasValue) {
            if (!ParseInt(argv[++i], &o.retry))
                return false;
        } else if (a == "--error-pause" && hasValue) {
            if (!ParseInt(argv[++i], &o.errorPause))
                return false;
        } else if (a == "--clear-time" && hasValue) {
            if (!ParseInt(argv[++i], &o.clearTime))
                return false;
        } else {
            return false;
        }
    }
    // --seconds and --folder may also follow --emulate.
    return true;
}

// Newest result index a unit holds (the entry one behind its numerical write pointer).
bool NewestIndex(TWinComms &comms, const STRECEIVESETTING &r, int unit, int areaNumber, int *index)
{
    uint16_t words[kAreaBlockWords] = {};
    int write;
    if (r.Version == RESULT_LAYOUT_60) {
        if (!comms.ReadWords(unit, 1, 1, kNumePointers60, words))
            return false;
        write = words[0] % kNumeRingSize60;
        // Adding the ring size first keeps the dividend from going negative: write pointer 0 gives
        // the last entry, kNumeRingSize60 - 1, and 5 gives 4.
        const int entry = (write + kNumeRingSize60 - 1) % kNumeRingSize60;
        uint16_t block[kNumeWords60];
        // Entries count from 0 here but are addressed from 1, hence entry + 1.
        if (!comms.ReadWords(unit, entry + 1, kNumeWords60, kNumeRing, block))
            return false;
        *index = block[1];
        return true;
    }
    if (!comms.ReadWords(unit, 1, kAreaBlockWords, AreaStatusBlock(areaNumber), words))
        return false;
    write = words[kAreaNumeWrite] % kNumeRingSize80;
    const int entry = (write + kNumeRingSize80 - 1) % kNumeRingSize80;
    uint16_t block[kNumeWords80];
    if (!comms.ReadWords(unit, entry + 1, kNumeWords80, kNumeRing, block))
        return false;
    *index = block[1];
    return true;
}

// Results a unit holds that the PC has not read: its read pointer behind its write pointer.
bool UnitBacklog(TWinComms &comms, const STRECEIVESETTING &r, int unit, int areaNumber, int *backlog)
{
    uint16_t words[kAreaBlockWords] = {};
    if (r.Version == RESULT_LAYOUT_60) {
        if (!comms.ReadWords(unit, 1, 2, kNumePointers60, words))
            return false;
        *backlog = (int(words[0]) - int(words[1]) + kNumeRingSize60) % kNumeRingSize60;
        return true;
    }
    if (!comms.ReadWords(unit, 1, kAreaBlockWords, AreaStatusBlock(areaNumber), words))
        return false;
    *backlog = (int(words[kAreaNumeWrite]) - int(words[kAreaNumeRead]) + kNumeRingSize80) % kNumeRingSize80;
    return true;
}

}  // namespace

// Exit code 2 means bad arguments, 1 a failed start or a tally that does not add up, 0 a run whose
// pressings are accounted for. Settings and overrides must be final before the sockets open, and
// the sockets be open before the receive threads start.
int main(int argc, char **argv)
{
    // A demo only ever talks to this machine.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    // Stands after the application object because Qt can adopt the user's locale on Unix when that
    // is constructed; numbers must keep the decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!opt.folder.isEmpty())
        ProgramFolder::SetPath(opt.folder);
    // The program's own settings file (varomek.din) of that folder.
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));

    // The emulator, when in-process.
    unitemu::ConsoleOptions emuOpt;
    // Declared ahead of the communication objects and threads, so it is destroyed after them.
    unitemu::UnitEmulator emu;
    if (opt.emulate) {
        std::string error;
        if (!unitemu::ParseConsoleArgs(opt.emulatorArgs, emuOpt, error)) {
            std::fprintf(stderr, "varomek-collectdemo: %s\n%s", error.c_str(), kUsage);
            return 2;
        }
        if (!emu.Start(emuOpt.config, &error)) {
            std::fprintf(stderr, "varomek-collectdemo: %s\n", error.c_str());
            return 1;
        }
        // The same loss as varomek-unitemu --drop: requests only, so a run here and one against
        // the separate emulator lose alike.
        for (int u : emu.Units())
            emu.Unit(u).EditFaults([&](unitemu::UnitFaults &f) { f.dropRequest = emuOpt.dropRequest; });
    }

    // Read in both modes: with --emulate the addresses and line assignment are replaced below, but
    // timeout, retries and thread settings still come from the folder. The reads that use
    // link.SettingsFile must come before the emulation branch clears that name.
    TLinkSettings link = ReadLinkSettings();
    TReceiveThreadSettings threadSettings = TReceiveThreadSettings::ReadWrite(link.SettingsFile);
    TReceiveSettingTable receive;
    receive.Load(TReceiveSettingTable::FileName());
    const bool postjudgeUse = TIniFile(link.SettingsFile).ReadBool("MainMenu", "PostjudgeUse", false);
    std::vector<int> units = opt.units;
    if (opt.emulate) {
        // For the net 127.0.55 this yields the unit address pattern 127.0.55.* and the local
        // address 127.0.0.1.
        int a = 127, b = 0, c = 55;
        unitemu::ParseNet(emuOpt.config.net, a, b, c);
        link.LanAddress = QString::asprintf("%d.%d.%d.*", a, b, c);
        link.LocalAddress = QString::asprintf("127.%d.0.1", b);
        for (int u = 1; u <= 32; ++u)
            link.Communication.Unit[u - 1].Line = (u - 1) / 8;
        link.Communication.GroupIndex = 0;
        link.SettingsFile.clear();      // the emulated network is not written into the folder
        units = emu.Units();
        // Starts from a default table, so that units enabled in the folder do not add themselves
        // to the emulated ones.
        receive = TReceiveSettingTable {};
    }
    // The overrides are applied here, before link is handed to TWinComms and threadSettings is
    // copied into the setup.
    if (opt.timeout >= 0)
        link.Timeout = opt.timeout;
    if (opt.retry >= 0)
        link.RetryCount = opt.retry;
    if (opt.errorPause >= 0)
        threadSettings.ReceiveErrorInterval = opt.errorPause;
    if (opt.clearTime >= 0)
        threadSettings.ErrorPacketClearTime = opt.clearTime;
    // A single unit enabled in the receive settings is enough to make the --units list go unused.
    bool anyEnabled = false;
    for (int u = 1; u <= 32; ++u)
        anyEnabled = anyEnabled || receive.IsEnabled(u);
    if (!anyEnabled) {
        for (int u : units) {
            // Units count from 1, table records from 0.
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.WaveReceive = 2;
            r.ReceiveSum = 3;
        }
    }
    // Rebuilt from the table, so that reports and the final tally cover exactly the units enabled
    // for collection, in ascending order.
    units.clear();
    for (int u = 1; u <= 32; ++u)
        if (receive.IsEnabled(u))
            units.push_back(u);

    TWinComms comms(link);
    if (!comms.OpenSockets()) {
        std::fprintf(stderr, "varomek-collectdemo: a line socket could not be opened (bind %s)\n",
                     qPrintable(link.LocalAddress.isEmpty() ? QStringLiteral("any") : link.LocalAddress));
        return 1;
    }
    // The ring needs the channel scales known to comms, which is why it is built after it.
    std::vector<TWaveChannelScale> scales;
    for (const auto &ch : comms.WaveChannels())
        scales.push_back({ch.Code, ch.Scale});
    TDataManager ring(receive, scales);

    // This and the pointer step run before the threads start. Moving the pointers past older
    // results keeps those out of the tally; a failure is noted and the run goes on.
    if (!ReadControllerKinds(comms, receive, 0))
        std::printf("note: the type word of some units could not be read\n");
    if (!SkipPendingResults(comms, receive, 0, 0))
        std::printf("note: the pointers of some units could not be set\n");

    // Holds plain pointers to comms, ring and receive, so these must outlive the threads.
    // Declaring them before the thread array ensures that.
    TCollectionSetup setup;
    setup.Comms = &comms;
    setup.Ring = &ring;
    setup.Receive = &receive;
    setup.Settings = threadSettings;
    setup.PostjudgeUse = postjudgeUse;
    TReceiveThreadGroup group(comms);
    std::unique_ptr<TReceiveThread> threads[4];
    // The array index is the line number; report relies on it when it looks up a unit's thread
    // through LineOfUnit.
    for (int k = 0; k < 4; ++k) {
        threads[k] = std::make_unique<TReceiveThread>(setup, k, &group);
        threads[k]->Start(true);
    }
    if (opt.emulate) {
        // Clears what the preparation above added to the statistics. Pressing begins after the
        // threads have been started, so that the first results already meet a reader; with a
        // period of 0 no automatic pressing is started.
        emu.ResetStats();
        if (emuOpt.autoPeriodMs > 0)
            for (int u : emu.Units()) {
                // As in varomek-unitemu: a unit in automatic production stands by between pressings.
                emu.Unit(u).SetStandby(true);
                emu.Unit(u).AutoPress(emuOpt.autoPeriodMs, emuOpt.autoJitterMs);
            }
    }
    std::printf("collecting from %zu units for %d s (timeout %d ms, %d retries, error pause %d ms)\n",
                units.size(), opt.seconds, link.Timeout, link.RetryCount, threadSettings.ReceiveErrorInterval);

    std::map<int, std::set<int>> collected;     // unit -> result indices
    std::map<int, int> first;                   // unit -> first index collected
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    uint64_t total = 0;
    // Empties the ring and returns how many entries it took. A repeated index counts again in
    // total and in the rate but once in the set, so repeats cannot hide a gap. The maps have no
    // lock because they are used from this thread alone.
    auto take = [&] {
        int n = 0;
        while (ring.Take(*wave, zone)) {
            const int u = wave->Nume.Spindle;
            if (!first.count(u))
                first[u] = wave->Nume.Index;
            collected[u].insert(wave->Nume.Index);
            ++n;
        }
        total += uint64_t(n);
        return n;
    };
    auto report = [&](int second, int perSecond) {
        uint64_t lost = 0;
        if (opt.emulate) {
            const unitemu::UnitStats s = emu.TotalStats();
            // Only the area block this PC reads: the others are never acknowledged.
            lost = s.lostNumerical[0] + s.lostWaves[0];
        }
        std::printf("%3d s  %4d results/s  total %llu  pending %d  dropped %llu  refused %llu  lost %llu",
                    second, perSecond, (unsigned long long)total, ring.PendingCount(),
                    (unsigned long long)ring.DroppedCount(), (unsigned long long)ring.RefusedCount(),
                    (unsigned long long)ring.LostCount());
        if (opt.emulate)
            std::printf("  unit overruns %llu", (unsigned long long)lost);
        std::printf("\n");
        for (int k = 0; k < 4; ++k) {
            // A line whose thread has no current unit is left out of the report.
            const TReceiveThreadFigures f = threads[k]->Figures();
            if (f.CurrentUnit < 0)
                continue;
            TWinSocket *line = comms.Line(k);
            std::printf("     line %d: polls %u results %d errors %d reconnects %d reopen-failed %d "
                        "timeouts %d revivals %d bad-values %d\n",
                        k, f.Receives, f.Numerical, f.Errors, f.Reconnects, f.ReopenFailures,
                        line->ReadCount(LINK_TIMEOUT) + line->WriteCount(LINK_TIMEOUT),
                        line->RevivalCount(), line->BadValueCount());
        }
        std::printf("     ");
        for (int u : units) {
            const STUNITSTATUS s = threads[comms.LineOfUnit(u)]->UnitStatus(u - 1);
            std::printf("%02d:%s ", u, s.Valid ? UnitStateText(s.State) : "-");
        }
        std::printf("\n");
        std::fflush(stdout);
    };

    const auto start = std::chrono::steady_clock::now();
    for (int second = 1; second <= opt.seconds; ++second) {
        int n = 0;
        // The deadline is reckoned from the common start, so time spent printing does not add up:
        // report 10 is due 10 s after the start, not 10 intervals after one another.
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(second)) {
            n += take();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        report(second, n);
    }

    // The end: pressings stop (in-process) or are counted from the units' newest results, and
    // the threads get time to fetch what the units still hold.
    std::map<int, int> newest;
    // Must precede the reading of the newest results, or the end of the tally would be overtaken
    // by further pressings.
    if (opt.emulate) {
        for (int u : emu.Units())
            emu.Unit(u).StopAutoPress();
    }
    // A unit that cannot be read stays out of newest and thus out of expected and missing; the
    // size comparison at the end turns that into exit code 1.
    for (int u : units) {
        int index = 0;
        if (NewestIndex(comms, receive.Records[u - 1], u, 0, &index))
            newest[u] = index;
    }
    // Walks from a unit's first collected index to its newest, both included, wrapping at 16 bits:
    // first 65534 and newest 1 check 65534, 65535, 0 and 1. A unit that delivered nothing starts
    // at its newest index and counts as one missing.
    auto missing = [&] {
        uint64_t m = 0;
        for (const auto &[u, last] : newest) {
            const int from = first.count(u) ? first[u] : last;
            for (int i = from; i != ((last + 1) & 0xFFFF); i = (i + 1) & 0xFFFF)
                m += collected[u].count(i) ? 0 : 1;
        }
        return m;
    };
    // Waits at most 15 s and ends early once nothing is missing. Results newer than the recorded
    // ones do not prolong it.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (missing() > 0 && std::chrono::steady_clock::now() < settle) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto &t : threads)
        t->Stop();
    // Picks up what the threads put into the ring after the previous take; without it those
    // results would count as absent.
    take();

    uint64_t expected = 0;
    for (const auto &[u, last] : newest) {
        const int from = first.count(u) ? first[u] : last;
        // Same range as in missing, computed directly: first 65534 and newest 1 give ((1 - 65534)
        // & 0xFFFF) + 1 = 3 + 1 = 4.
        expected += uint64_t(((last - from) & 0xFFFF) + 1);
    }
    const uint64_t absent = missing();
    // What is not collected is either still in a unit (its read pointer behind its write
    // pointer: nothing lost, the next run reads it) or counted lost (overwritten before it could
    // be read); anything else went missing unaccounted.
    uint64_t held = 0, lostResults = 0, lostWaves = 0;
    for (int u : units) {
        int backlog = 0;
        if (UnitBacklog(comms, receive.Records[u - 1], u, 0, &backlog))
            held += uint64_t(backlog);
        lostResults += ring.LostResults(u);
        lostWaves += ring.LostWaves(u);
    }
    // With 5 absent, 3 held and 2 lost the result is 0; with 1 lost, one pressing is unexplained.
    // Signed, because held and lost are counted independently of absent and their sum may exceed
    // it.
    const int64_t unaccounted = int64_t(absent) - int64_t(held) - int64_t(lostResults);
    // Comes before emu.Stop() because the report still queries the emulator's totals; the rate is
    // given as 0 as no interval belongs to it.
    report(opt.seconds, 0);
    if (opt.emulate) {
        const unitemu::UnitStats s = emu.TotalStats();
        std::printf("emulator: %llu pressings since start\n", (unsigned long long)s.pressings);
        emu.Stop();
    }
    if (newest.size() < units.size())
        std::printf("note: the newest result of %zu units could not be read\n", units.size() - newest.size());
    std::printf("collected %llu of %llu pressings; still held by the units %llu; lost (overwritten in "
                "the units) %llu; waves lost %llu; ring dropped %llu; missing unaccounted %lld\n",
                (unsigned long long)(expected - absent), (unsigned long long)expected,
                (unsigned long long)held, (unsigned long long)lostResults, (unsigned long long)lostWaves,
                (unsigned long long)ring.DroppedCount(), (long long)unaccounted);
    // Results still held or counted lost do not fail the run by themselves, and lost waves are
    // just printed. Unexplained gaps, entries dropped by the ring or an unreadable unit do.
    return unaccounted == 0 && ring.DroppedCount() == 0 && newest.size() == units.size() ? 0 : 1;
}
