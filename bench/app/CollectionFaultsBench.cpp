// The program (main window, threads, store) collecting through faults:
//  1. 32 units pressing every 300 ms, a network outage of all of them, then the drain: pressed,
//     stored, lost (results the units overwrote; waves their wave rings overwrote), the drain
//     time, and the longest stall of the window's event loop (a 10 ms timer's longest gap).
//  2. 8 units pressing every 300 ms under each emulator fault at 10 %, then the drain: stored/s
//     against pressed/s during the fault (target >= 95 %) and the waves lost (target 0).
//  3. One unit pressing every 100 ms under 30 % request loss (target: no result lost).
// The baseline is the plain figure that should hold: pressed = stored + lost (results).
//   bench_collection_faults [--outage-seconds N (60)] [--fault-seconds N (60)]
//                           [--loss-seconds N (300)] [--only outage|faults|loss] [--fault NAME]
// Every run is bounded: the drain gives up after 180 s.
#include "DataManager.h"
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "SettingsRecords.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int StoredRows(const QString &dataFolder)
{
    int rows = 0;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "select count(distinct SpNo || '/' || Indx) from Data", -1, &st, nullptr)
                    == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                rows += sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return rows;
}

// The longest gap between two ticks of a 10 ms timer on the window's thread.
struct StallMeter {
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;
    StallMeter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        since.start();
        timer.start(10);
    }
    // Time the bench itself spends on the thread (counting rows) is not the program's.
    void Skip() { since.restart(); }
};

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

struct Figures {
    uint64_t pressed = 0, lostResults = 0, lostWaves = 0, dropped = 0;
    int stored = 0;
    // During the fault only: pressings and rows stored per second, and waves lost.
    double faultPressedPerS = 0, faultStoredPerS = 0;
    uint64_t faultLostWaves = 0, faultLostResults = 0;
    double drainS = 0;
    qint64 longestStallMs = 0;
    bool drained = false;
};

// units 1..n pressing every periodMs; outageS: all offline for that long; fault: set on every
// unit for faultS seconds.
Figures Run(int n, int periodMs, int outageS, const std::function<void(unitemu::UnitFaults &)> &fault,
            int faultS)
{
    Figures fig;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= n; ++u)
        o.units << u;
    o.spindleWaitingInterval = 0;   // from the number of units on a line
    WriteDemoFolder(folder.Path(), o);
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units.clear();
    for (int u = 1; u <= n; ++u)
        cfg.units.push_back(u);
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    if (!emu.Start(cfg)) {
        std::fprintf(stderr, "emulator did not start\n");
        return fig;
    }
    const QString data = folder.File("Data/");
    WindowRegistry().Clear();
    {
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        Pump(500);
        for (int u = 1; u <= n; ++u) {
            emu.Unit(u).SetStandby(true);
            emu.Unit(u).AutoPress(periodMs, periodMs / 10);
        }
        StallMeter stall;
        Pump(5000);
        if (outageS > 0) {
            for (int u = 1; u <= n; ++u)
                emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
            Pump(outageS * 1000);
            for (int u = 1; u <= n; ++u)
                emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
        }
        if (fault) {
            auto pressings = [&] {
                uint64_t p = 0;
                for (int u = 1; u <= n; ++u)
                    p += emu.Unit(u).Stats().pressings;
                return p;
            };
            auto lost = [&](bool waves) {
                uint64_t l = 0;
                for (int u = 1; u <= n; ++u)
                    l += waves ? DataManager->LostWaves(u) : DataManager->LostResults(u);
                return l;
            };
            const uint64_t pressedBefore = pressings(), wavesBefore = lost(true), resultsBefore = lost(false);
            const int storedBefore = StoredRows(data);
            stall.Skip();
            QElapsedTimer during;
            during.start();
            for (int u = 1; u <= n; ++u)
                emu.Unit(u).EditFaults(fault);
            Pump(faultS * 1000);
            for (int u = 1; u <= n; ++u)
                emu.Unit(u).SetFaults(unitemu::UnitFaults {});
            const double seconds = during.elapsed() / 1000.0;
            fig.faultPressedPerS = double(pressings() - pressedBefore) / seconds;
            fig.faultStoredPerS = double(StoredRows(data) - storedBefore) / seconds;
            fig.faultLostWaves = lost(true) - wavesBefore;
            fig.faultLostResults = lost(false) - resultsBefore;
            stall.Skip();
        }
        for (int u = 1; u <= n; ++u)
            emu.Unit(u).StopAutoPress();
        for (int u = 1; u <= n; ++u)
            fig.pressed += emu.Unit(u).Stats().pressings;
        QElapsedTimer drain;
        drain.start();
        while (drain.elapsed() < 180000) {
            Pump(1000);
            fig.stored = StoredRows(data);
            uint64_t lost = 0;
            for (int u = 1; u <= n; ++u)
                lost += DataManager->LostResults(u);
            // Done when nothing is missing, the ring is empty and no unit holds a result unread.
            bool held = DataManager->PendingCount() > 0;
            for (int u = 1; u <= n && !held; ++u) {
                auto &unit = emu.Unit(u);
                const std::vector<uint16_t> w = unit.Is80Word() ? unit.ReadWords('D', 130, 4)
                                                                : unit.ReadWords('R', 47210, 2);
                held = unit.Is80Word() ? w[0] != w[3] : w[0] != w[1];
            }
            stall.Skip();
            if (!held && uint64_t(fig.stored) + lost >= fig.pressed) {
                fig.drained = true;
                break;
            }
        }
        fig.drainS = drain.elapsed() / 1000.0;
        fig.longestStallMs = stall.longest;
        for (int u = 1; u <= n; ++u) {
            fig.lostResults += DataManager->LostResults(u);
            fig.lostWaves += DataManager->LostWaves(u);
        }
        fig.dropped = DataManager->DroppedCount();
        main.close();
    }
    emu.Stop();
    fig.stored = StoredRows(data);
    WindowRegistry().Clear();
    ProgramFolder::SetProgramBaseName(QString());
    return fig;
}

void Print(const char *name, const Figures &f)
{
    const long long unaccounted = (long long)f.pressed - f.stored - (long long)f.lostResults;
    std::printf("  %-18s pressed %6llu  stored %6d  lost %5llu (waves %5llu)  ring dropped %llu  "
                "unaccounted %lld  drain %6.1f s%s  longest stall %lld ms\n",
                name, (unsigned long long)f.pressed, f.stored, (unsigned long long)f.lostResults,
                (unsigned long long)f.lostWaves, (unsigned long long)f.dropped, unaccounted, f.drainS,
                f.drained ? "" : " (gave up)", (long long)f.longestStallMs);
    std::fflush(stdout);
}

void PrintFault(const char *name, const Figures &f)
{
    const double share = f.faultPressedPerS > 0 ? 100.0 * f.faultStoredPerS / f.faultPressedPerS : 0;
    std::printf("  %-18s during the fault: pressed %6.2f/s  stored %6.2f/s = %5.1f %% (target >= 95 %%)  "
                "waves lost %llu (target 0)  results lost %llu\n",
                name, f.faultPressedPerS, f.faultStoredPerS, share, (unsigned long long)f.faultLostWaves,
                (unsigned long long)f.faultLostResults);
    Print("", f);
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int outageS = 60, faultS = 60, lossS = 300;
    std::string only, faultName;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--outage-seconds"))
            outageS = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--fault-seconds"))
            faultS = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--loss-seconds"))
            lossS = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--fault"))
            faultName = argv[i + 1];
    }
    std::printf("baseline: pressed = stored + lost (unaccounted 0); target: lost 0, longest stall < 50 ms\n");
    if (only.empty() || only == "outage") {
        std::printf("32 units every 300 ms, %d s outage, then drain\n", outageS);
        Print("outage", Run(32, 300, outageS, nullptr, 0));
    }
    if (only.empty() || only == "faults") {
        std::printf("8 units every 300 ms, %d s under each fault at 10 %%, then drain\n", faultS);
        using F = unitemu::UnitFaults;
        const struct { const char *name; void (*set)(F &); } faults[] = {
            {"drop request", [](F &f) { f.dropRequest.probability = 0.1; }},
            {"drop answer", [](F &f) { f.dropAnswer.probability = 0.1; }},
            {"late answer", [](F &f) { f.lateAnswer.probability = 0.1; }},
            {"duplicate answer", [](F &f) { f.duplicateAnswer.probability = 0.1; }},
            {"bad checksum", [](F &f) { f.badChecksum.probability = 0.1; }},
            {"wrong station", [](F &f) { f.wrongStation.probability = 0.1; }},
            {"wrong sequence", [](F &f) { f.wrongSequence.probability = 0.1; }},
            {"bad length", [](F &f) { f.badLength.probability = 0.1; }},
            {"other address", [](F &f) { f.otherAddress.probability = 0.1; }},
        };
        for (const auto &f : faults)
            if (faultName.empty() || faultName == f.name)
                PrintFault(f.name, Run(8, 300, 0, f.set, faultS));
    }
    if (only.empty() || only == "loss") {
        std::printf("1 unit every 100 ms, %d s under 30 %% request loss, then drain (target: results lost 0)\n", lossS);
        PrintFault("30 % drop request",
                   Run(1, 100, 0, [](unitemu::UnitFaults &f) { f.dropRequest.probability = 0.3; }, lossS));
    }
    return 0;
}
