// The voltage wave tool. Prints its figures:
//   - a redraw of the window (scale, discharge, 4,000 points into the 602 x 320 image, labels):
//     median milliseconds (target < 5 ms), and the logic part alone;
//   - Receive of a 4,000-sample wave as a job beside the same ReadWords made plainly, alone and
//     while the line's receive thread collects 8 units pressing every 300 ms (ratio = plain / job,
//     aim >= 0.9; target < 500 ms);
//   - a 3 s Start (the unit recording) beside that collection: the longest wait of a collected unit
//     for its next poll (target < 1 s) and the results lost (0).
#include "CollectingLine.h"
#include "LoopbackNet.h"
#include "SendPolicy.h"
#include "TempFolder.h"
#include "TransferJob.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "VMKMasterCWaveV.h"
#include "VoltageWaveTool.h"
#include "WinComms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {
// Unit 9 lies outside the 1 to 8 range that main filters the frame log by, so the wave traffic
// never counts as a collected unit's poll.
constexpr int kUnit = 9;
constexpr int kSamples = 4000;

// Takes a copy, so the caller's samples keep their order. With an even count it returns the upper
// of the two middle values: 300 rounds give index 150 of the sorted list. Empty input gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A failed emulator start is only printed, and the constructor still goes on to open the sockets.
// The members are declared in the order they depend on each other, net first.
struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, kUnit};
        cfg.frameLogCapacity = 400000;
        cfg.behaviour.voltageWaveSamples = kSamples;
        // No recording delay while the Receive figures are taken; main raises it to 3000 just
        // before timing Start.
        cfg.behaviour.voltageWaveDelayMs = 0;
        std::string error;
        if (!emu.Start(cfg, &error))
            std::fprintf(stderr, "emulator: %s\n", error.c_str());
        TLinkSettings s;
        s.RetryCount = 3;
        s.Timeout = 50;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s);
        comms->OpenSockets();
        emu.Unit(kUnit).SetVoltageShape(true, 100.0, 1000);
        emu.Unit(kUnit).WriteWords('D', 8594, {1}, true);
    }
    ~Rig()
    {
        // Members are destroyed only after this body, so without the explicit reset the emulator
        // would stop while the comms object was still alive.
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;
};

// The reads ReadVoltageWave makes, directly: header, header and samples, the follow-up word.
int Plain(TWinComms &c)
{
    // Two 16-bit words per sample, so 4,000 samples need 8,000 words after the head. Being static,
    // the buffer is allocated in the first call only, and the minimum taken over the rounds hides
    // that cost.
    static std::vector<uint16_t> words(size_t(kVoltageWaveHeadWords + 2 * kSamples));
    uint16_t head[kVoltageWaveHeadWords];
    if (!c.ReadWords(kUnit, 1, kVoltageWaveHeadWords, kVoltageWave, head))
        return 1;
    // Starts at the same address as the read above, so the head words cross the line twice.
    if (!c.ReadWords(kUnit, 1, int(words.size()), kVoltageWave, words.data()))
        return 1;
    uint16_t w = 0;
    c.ReadWords(kUnit, 1, 1, kVoltageWaveFollowUp, &w);
    return 0;
}

double PlainMs(TWinComms &c, int *code)
{
    QElapsedTimer t;
    t.start();
    *code = Plain(c);
    return t.nsecsElapsed() / 1e6;
}

// The time covers starting the job, the transfer and the delivery of Finished to the event loop,
// so the ratio to PlainMs shows what the job adds.
double JobMs(TWinComms &c, int *code)
{
    static auto wave = std::make_unique<STVOLTAGEWAVE>();
    TTransferJob job(c);
    QEventLoop idle;
    // Connected before Start, so that even a very short job cannot finish unnoticed and leave the
    // loop waiting.
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    job.Start([](TTransferContext &cx) { return cx.Comms().ReadVoltageWave(kUnit, *wave); });
    idle.exec();
    *code = job.Code();
    return t.nsecsElapsed() / 1e6;
}

// Plain and job reads alternate, and the ratio compares the fastest of nine rounds of each, which
// keeps chance delays out: 90 ms plain against 100 ms as a job gives 0.9.
void CompareReceive(Rig &rig, const char *when, bool collected)
{
    // The fixed seed repeats the same pauses in each run. They range from 0 to 300 ms, one
    // pressing period, so the rounds begin at different points of it.
    std::mt19937 random(7);
    double plain = 1e18, job = 1e18;
    std::vector<double> jobs;
    int plainCode = 0, jobCode = 0;
    for (int round = 0; round < 9; ++round) {
        if (collected)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        plain = std::min(plain, PlainMs(*rig.comms, &plainCode));
        const double j = JobMs(*rig.comms, &jobCode);
        jobs.push_back(j);
        job = std::min(job, j);
    }
    std::printf("  Receive, 4,000 samples, %s: plain %6.1f ms | as a job %6.1f ms (median %6.1f, target < 500),"
                " ratio %.3f (aim >= 0.9)%s\n",
                when, plain, job, Median(jobs), plain / job, plainCode || jobCode ? "  FAILED" : "");
}

void Redraw()
{
    TempProgramFolder folder;
    auto wave = std::make_unique<STVOLTAGEWAVE>();
    std::memset(wave.get(), 0, sizeof *wave);
    wave->Head[0] = 1;
    wave->Head[1] = kSamples;
    // Flat at 100 up to index 100, then an exponential decay with a constant of 1,000 samples:
    // about 36.8 at index 1100 and about 2 at the last sample.
    for (int i = 0; i < kSamples; ++i)
        wave->Samples[i] = i <= 100 ? 100.0f : float(100.0 * std::exp(-(i - 100) / 1000.0));
    const QString file = folder.File(QStringLiteral("bench.dvd"));
    VoltageWaveTool::WriteWaveFile(file, *wave);
    // Answers the file dialog with the bench file, so nobody has to pick one. It must be set
    // before the Open click and is cleared at the end of the function.
    VoltageFileDialogSeam() = [file](QWidget *, bool, const QString &) { return file; };
    auto *w = new TCWaveV(nullptr);
    w->show();
    w->BitBtnClick(CWAVEV_OPEN);
    std::vector<double> window, logic;
    for (int round = 0; round < 300; ++round) {
        QElapsedTimer t;
        t.start();
        w->ComboBoxChange();
        window.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        TVoltageScale s;
        STDISCHARGE d;
        VoltageWaveTool::ComputeScale(*wave, VWAVE_SCALE_AUTO, VoltageWaveTool::DefaultSetting(), s);
        VoltageWaveTool::FindDischarge(*wave, d);
        const auto points = VoltageWaveTool::WavePoints(*wave, s, TPlotRect {0, 0, 602, 320});
        // An empty result adds a whole millisecond to the figure below, which makes a failure
        // visible and also keeps the points in use.
        logic.push_back(t.nsecsElapsed() / 1e6 + (points.empty() ? 1.0 : 0.0));
    }
    std::printf("  redraw of the window, 4,000 samples into 602 x 320: median %.3f ms (target < 5);"
                " scale + discharge + points alone %.3f ms; capacity %s\n",
                Median(window), Median(logic), w->Button(CWAVEV_CAPACITY)->isEnabled() ? "enabled" : "NOT FOUND");
    delete w;
    VoltageFileDialogSeam() = nullptr;
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication may adopt the user's locale on Unix; setting this afterwards keeps the decimal
    // point in the printed figures.
    std::setlocale(LC_NUMERIC, "C");

    std::printf("voltage wave tool\n");
    Redraw();

    Rig rig;
    CompareReceive(rig, "alone on the line", false);

    // Declared after rig, whose emulator and comms it is given, so it is destroyed before them.
    TCollectingLine collecting(rig.emu, *rig.comms);
    CompareReceive(rig, "8 units collected", true);

    // Start: the unit records for 3 s while the PC polls D008594 every 100 ms.
    unitemu::UnitBehaviour slow = rig.emu.Unit(kUnit).Behaviour();
    slow.voltageWaveDelayMs = 3000;
    rig.emu.Unit(kUnit).SetBehaviour(slow);
    // Drops the frames of the Receive rounds, so that the gaps measured below belong to Start
    // alone.
    rig.emu.ClearFrameLog();
    {
        TTransferJob job(*rig.comms);
        QEventLoop idle;
        QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        job.Start([](TTransferContext &cx) { return cx.Comms().RequestVoltageWave(cx, kUnit); });
        idle.exec();
        std::printf("  Start beside the collection: recorded in %.0f ms, result %d\n", t.nsecsElapsed() / 1e6,
                    job.Code());
    }
    // Taken as soon as the job ends and before the collection stops, so the shutdown does not
    // stretch a gap.
    const auto log = rig.emu.FrameLog();
    collecting.Stop();
    std::map<int, int64_t> last, longest;
    for (const auto &e : log) {
        if (e.outgoing || e.unit < 1 || e.unit > 8)
            continue;
        // A unit's first frame only sets its starting time. Frames at 100, 450 and 700 ms give
        // gaps of 350 and 250, so 350 is kept.
        if (last.count(e.unit))
            longest[e.unit] = std::max(longest[e.unit], e.timeMs - last[e.unit]);
        last[e.unit] = e.timeMs;
    }
    int64_t worst = 0;
    for (auto &l : longest)
        worst = std::max(worst, l.second);
    std::printf("  longest wait of a collected unit for its next poll during Start  %lld ms  (target < 1000)\n",
                static_cast<long long>(worst));
    collecting.PrintTally(true);
    return 0;
}
