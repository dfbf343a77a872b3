// The debug windows on a line whose receive thread collects 8 units pressing every 300 ms; the
// watched unit shares the line. Prints:
//   - memory control Receive of 2,000 x 100 words beside plain ReadWords of the same rows (ratio
//     of plain time to Receive time, aim >= 0.9), rows read and failed;
//   - the memory grid scrolled through a full image offscreen: repaint median and p99 (target
//     < 16 ms per repaint);
//   - the transmission-rate run's mean per access beside plain reads of the same words (overhead
//     target < 0.1 ms per access);
//   - pressings and results lost meanwhile (0).
#include "DataManager.h"
#include "DebugTests.h"
#include "LoopbackNet.h"
#include "MemoryControl.h"
#include "MonitorPoll.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "UnitEmulator.h"
#include "VMKMasterAMemory.h"
#include "WinComms.h"
#include "WorkerJob.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
// A series of times with its quantiles, used for both medians and p99.
struct Figures {
    std::vector<double> ms;
    // Sorts the samples in place, so their order of arrival is lost after the first call. The
    // index is q times the count, cut to a whole number: 3 runs at 0.5 give index 1, the middle
    // one, and 400 repaints at 0.99 give index 396. The min keeps q = 1 on the last sample, and an
    // empty series gives 0.
    double At(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
};
double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    // Has to be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin; with "offscreen" the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    // The line settings take their addresses from the same net object the emulator was started
    // with, so the two ends meet.
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(s);
    if (!comms->OpenSockets()) {
        std::fprintf(stderr, "cannot open the line sockets\n");
        return 1;
    }
    TReceiveSettingTable receive;
    // Records count from 0 and units from 1, so unit 1 has record 0. Unit 9 is left out: it is
    // emulated and read below, but never pressed.
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &r = receive.Records[u - 1];
        r.NumeReceive = 1;
        r.ReceiveSum = 1;
        r.Version = RESULT_LAYOUT_80;
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    // The setup holds plain pointers and owns nothing. The comms, ring and receive table are
    // declared before the thread, so they are destroyed after it.
    TCollectionSetup setup;
    setup.Comms = comms.get();
    setup.Ring = &ring;
    setup.Receive = &receive;
    TReceiveThreadGroup group(*comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    // Both atomics are shared between the presser thread and this one: pressing ends its loop,
    // pressed counts what it has done.
    std::atomic<bool> pressing{true};
    std::atomic<int> pressed{0};
    // Presses all eight units in a burst, then sleeps 300 ms. The flag is looked at once per pass,
    // so a pass already begun is finished and counted, and the join further down can take a whole
    // sleep.
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // Lets the collection get going before the first timing, so no series is measured on a quiet
    // line.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    constexpr int kUnit = 9;
    constexpr int kRows = MemoryControl::kMaxRows, kColumns = MemoryControl::kMaxColumns;
    // Receive through the window's logic and plain reads of the same rows, alternating.
    Figures receiveRuns, plainRuns;
    int rowsRead = 0, plainFailed = 0;
    // Plain reads and Receive take turns, so a slow spell on the line does not fall on one side
    // only. The 3 runs are repeated in the printed total of 3 * kRows; change both together.
    for (int run = 0; run < 3; ++run) {
        std::vector<uint16_t> row(kColumns);
        QElapsedTimer t;
        t.start();
        // The rows are numbered from 1 and read one at a time into the same buffer, so each row
        // costs one ReadWords call and no storing.
        for (int i = 1; i <= kRows; ++i)
            plainFailed += comms->ReadWords(kUnit, i, kColumns, "R000000", row.data()) ? 0 : 1;
        plainRuns.ms.push_back(Ms(t));
        MemoryControl::TCommsWordAccess access(*comms);
        auto image = std::make_unique<MemoryControl::TMemoryImage>();
        // Restarted only after the access object and the image exist, so allocating the image is
        // not charged to Receive.
        t.restart();
        const MemoryControl::TReceiveOutcome o =
            MemoryControl::Receive(access, *image, kUnit, QStringLiteral("R000000"), kColumns, kRows);
        receiveRuns.ms.push_back(Ms(t));
        rowsRead += o.rowsRead;
    }

    // The window itself: a full image received, then scrolled through offscreen.
    WinComms = comms.get();
    // The window is given no line in its constructor, so the global WinComms is set just before
    // it.
    auto *window = new TAMemory(nullptr);
    window->resize(900, 600);
    window->show();
    window->SNo_->setCurrentIndex(kUnit);
    window->Adr_->setEditText(QStringLiteral("R000000"));
    window->Col_->setText(QString::number(kColumns));
    window->Row_->setText(QString::number(kRows));
    window->Dec_->setCurrentIndex(1);
    window->ReceiveClick();
    QElapsedTimer wait;
    wait.start();
    // The window needs this thread's event loop to finish its receive, so events are run here
    // instead of sleeping. After 120 s the bench goes on with whatever arrived; the printed row
    // count shows how much that was.
    while (window->Busy() && wait.elapsed() < 120000)
        app.processEvents(QEventLoop::AllEvents, 5);
    Figures repaint;
    QScrollBar *down = window->StringGrid_->verticalScrollBar();
    QScrollBar *across = window->StringGrid_->horizontalScrollBar();
    // Four sweeps from top to bottom, each further to the right: i % 100 moves down, i / 100 moves
    // across. At i = 250 the grid stands at 50/99 of its height and 2/3 of its width.
    for (int i = 0; i < 400; ++i) {
        down->setValue(down->maximum() * (i % 100) / 99);
        across->setValue(across->maximum() * (i / 100) / 3);
        QElapsedTimer t;
        t.start();
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // nothing to time. The scroll bars are moved before the clock starts.
        window->StringGrid_->viewport()->repaint();
        repaint.ms.push_back(Ms(t));
    }
    // Taken now because the window is deleted on the next line.
    const int gridRows = window->GridRowCount() - 1;
    delete window;
    WaitForAllWorkerJobs();
    // Cleared only after the window is gone and the worker jobs have ended, so none of them can
    // find the pointer null while still at work.
    WinComms = nullptr;

    // Transmission rate: the run's mean beside plain reads of the same words, in alternating
    // batches so both meet the same collection traffic.
    DebugTests::TRateRun run;
    DebugTests::MakeRateRun(kUnit, QStringLiteral("R"), QStringLiteral("0"), QStringLiteral("100"),
                            QStringLiteral("50"), false, &run);
    DebugTests::TRateResult rate;
    Figures plainAccess;
    std::vector<uint16_t> words(100);
    // The times and counts of the six batches are added up and divided once at the end, so the
    // mean weighs every access alike. run.loops also sets the number of plain reads in each batch.
    for (int batch = 0; batch < 6; ++batch) {
        const DebugTests::TRateResult r = DebugTests::RunRate(*comms, run);
        rate.totalMs += r.totalMs;
        rate.accesses += r.accesses;
        rate.ng += r.ng;
        for (int i = 0; i < run.loops; ++i) {
            // The pause comes between reads, not before the first, and lies outside the timed
            // stretch.
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(DebugTests::kRateTickMs));
            const auto start = std::chrono::steady_clock::now();
            comms->ReadWords(kUnit, 1, 100, "R000000", words.data());
            plainAccess.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    double plainSum = 0;
    for (double v : plainAccess.ms)
        plainSum += v;
    // Means are compared here, not medians, because RunRate returns a total time and a count but
    // no single samples.
    const double plainMean = plainSum / double(plainAccess.ms.size());
    const double rateMean = rate.accesses ? rate.totalMs / rate.accesses : 0.0;

    // The order matters for the lost count: end the pressing, join so that pressed is final, give
    // the last results 1.5 s to come in, and only then stop the thread. Stopping it sooner would
    // count results still on their way as lost.
    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    // Empties the ring into one reused buffer just to count. This bench takes nothing from it
    // earlier, so the count covers the whole run.
    while (ring.Take(*wave, pair))
        ++taken;

    const double receiveMedian = receiveRuns.At(0.5), plainMedian = plainRuns.At(0.5);
    std::printf("on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  memory control Receive 2,000 x 100 words (%zu runs)  median %8.1f ms  rows read %d of %d\n",
                receiveRuns.ms.size(), receiveMedian, rowsRead, 3 * kRows);
    std::printf("  plain ReadWords of the same rows (%zu runs)          median %8.1f ms  failed %d\n",
                plainRuns.ms.size(), plainMedian, plainFailed);
    std::printf("  ratio plain / Receive %.3f  (aim >= 0.9)\n", receiveMedian > 0 ? plainMedian / receiveMedian : 0.0);
    std::printf("  grid of %d rows scrolled offscreen (%zu repaints)  median %6.2f ms  p99 %6.2f ms  (target < 16 ms)\n",
                gridRows, repaint.ms.size(), repaint.At(0.5), repaint.At(0.99));
    std::printf("  transmission rate, 100 words read, %d accesses 10 ms apart: mean %.4f ms, NG %d\n", rate.accesses,
                rateMean, rate.ng);
    // The overhead is a difference of two measured means, so noise on the line can make it
    // slightly negative.
    std::printf("  plain reads of the same words, 10 ms apart (%zu): mean %.4f ms; overhead %.4f ms per access"
                "  (target < 0.1 ms)\n",
                plainAccess.ms.size(), plainMean, rateMean - plainMean);
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken, pressed.load() - taken);
    // Missed targets and lost results show only in the printout; the exit code is 1 just when the
    // emulator or the sockets fail to start.
    return 0;
}
