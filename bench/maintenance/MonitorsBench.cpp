// The unit monitors' figures, printed:
//   - a scan of units 1..31 with 4 answering (answer time 100 ms, no retries): the total, and the
//     time per answering unit (target < 10 ms) beside a plain read of one word of that unit;
//   - one serial poll of 255 new bytes in both rings against an emulated unit, extracted and made
//     into lines (target < 2 ms), beside the two ring reads alone;
//   - one tick of the index window with 32 units selected, on a line collecting units 1..8 (a
//     transfer job reading the 32 indexes, handed back and made into the grid's texts; target
//     < 300 ms), beside the 32 reads made directly.
#include "CollectingLine.h"
#include "LoopbackNet.h"
#include "SensorMonitors.h"
#include "TransferJob.h"
#include "SendPolicy.h"
#include "SerialMonitor.h"
#include "StatusMonitor.h"
#include "TransferHost.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QEventLoop>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        started = emu.Start(cfg, &error);
        TLinkSettings s;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        s.Timeout = 100;
        s.RetryCount = 0;
        comms = std::make_unique<TWinComms>(s);
        comms->SetTransferHost(&host);
        opened = comms->OpenSockets();
    }
    ~Rig()
    {
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    TTransferHostValues host;
    std::unique_ptr<TWinComms> comms;
    std::string error;
    bool started = false, opened = false;
};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The index window's tick: one transfer job reads every selected unit's index, the GUI thread
// makes the texts from what it hands back. False when a unit did not answer.
bool IndexTick(TWinComms &comms, QStringList *texts)
{
    struct TRead {
        bool ok[32] {};
        int32_t value[32] {};
    };
    auto read = std::make_shared<TRead>();
    TTransferJob job(comms);
    QEventLoop idle;
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    job.Start([read](TTransferContext &cx) {
        for (int unit = 1; unit <= 32; ++unit)
            read->ok[unit - 1] = cx.Comms().TransferIndexNumber(unit, &read->value[unit - 1], 0);
        return 0;
    });
    idle.exec();
    texts->clear();
    bool all = true;
    for (int unit = 1; unit <= 32; ++unit) {
        *texts << SensorMonitors::IndexText(read->ok[unit - 1], read->value[unit - 1]);
        all = all && read->ok[unit - 1];
    }
    return all;
}

int IndexFigures()
{
    TBenchLine line(TBenchLine::Range(1, 32));
    if (!line.Started())
        return 1;
    TCollectingLine collecting(line.emu, *line.comms);
    std::vector<double> ticks, plain;
    int failed = 0;
    QStringList texts;
    // Ticks for 3 s at least, so that they meet the receive thread's polls in every phase.
    QElapsedTimer span;
    span.start();
    for (int round = 0; round < 100 || span.elapsed() < 3000; ++round) {
        QElapsedTimer t;
        t.start();
        failed += IndexTick(*line.comms, &texts) ? 0 : 1;
        ticks.push_back(Ms(t));
        t.restart();
        for (int unit = 1; unit <= 32; ++unit) {
            int32_t v = 0;
            failed += line.comms->TransferIndexNumber(unit, &v, 0) ? 0 : 1;
        }
        plain.push_back(Ms(t));
    }
    collecting.Stop();
    std::printf("index window tick, 32 units selected, on a line collecting units 1..8 (pressing every 300 ms):\n");
    std::printf("  one tick (%zu)                    median %.2f ms  p99 %.2f ms  worst %.2f ms  (target < 300 ms)\n",
                ticks.size(), Percentile(ticks, 0.5), Percentile(ticks, 0.99), Percentile(ticks, 1.0));
    std::printf("  the 32 reads made directly       median %.2f ms  (ratio tick / plain %.2f)  failed %d\n",
                Percentile(plain, 0.5), Percentile(ticks, 0.5) / std::max(1e-9, Percentile(plain, 0.5)), failed);
    collecting.PrintTally();
    return failed == 0 ? 0 : 1;
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Rig rig;
    if (!rig.started || !rig.opened) {
        std::fprintf(stderr, "the emulated units or the link did not start: %s\n", rig.error.c_str());
        return 1;
    }
    TWinComms &c = *rig.comms;

    // ---- scan
    QElapsedTimer t;
    t.start();
    int answered = 0;
    for (int unit = 1; unit <= StatusMonitor::ScanUnits; ++unit)
        answered += StatusMonitor::ScanUnit(c, unit).ok ? 1 : 0;
    const double total = Ms(t);
    constexpr int kRounds = 200;
    t.restart();
    for (int i = 0; i < kRounds; ++i)
        StatusMonitor::ScanUnit(c, 1 + i % 4);
    const double perUnit = Ms(t) / kRounds;
    uint16_t word = 0;
    t.restart();
    for (int i = 0; i < kRounds; ++i)
        c.ReadWords(1 + i % 4, 1, 1, "R000010", &word);
    const double plainWord = Ms(t) / kRounds;
    std::printf("scan of 31 units, %d answering:      %.1f ms in all\n", answered, total);
    std::printf("  per answering unit:               %.3f ms (target < 10 ms)\n", perUnit);
    std::printf("  plain one-word read:              %.3f ms (ratio %.2f)\n", plainWord, perUnit / plainWord);

    // ---- serial poll of 255 new bytes in both rings
    auto &u = rig.emu.Unit(2);
    u.SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Off);
    const SerialMonitor::STSERIALCODES codes = [] {
        SerialMonitor::STSERIALCODES k{};
        k.Header[0] = 0x02;
        k.HeaderCount = 1;
        k.Terminal[0] = 0x0A;
        k.TerminalCount = 1;
        return k;
    }();
    std::vector<uint8_t> bytes(255);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i == 0 ? 0x02 : uint8_t(0x20 + i % 90);
    double withWork = 0, readsOnly = 0;
    int last[2] = {0, 0};
    constexpr int kPolls = 50;
    for (int n = 0; n < kPolls; ++n) {
        u.AppendSerial(0, bytes);
        u.AppendSerial(1, bytes);
        uint8_t buffer[2][257];
        int positions[2] = {};
        int counts[2] = {};
        t.restart();
        for (int ring = 0; ring < 2; ++ring)
            counts[ring] = c.ReadSerialMonitor(2, ring + 1, buffer[ring], &positions[ring], last[ring]);
        const double reads = Ms(t);
        SerialMonitor::TFrameHistory history;
        QStringList lines;
        for (int ring = 0; ring < 2; ++ring) {
            if (counts[ring] <= 0)
                continue;
            last[ring] = positions[ring];
            const QByteArray frame = SerialMonitor::ExtractFrame(buffer[ring], counts[ring], codes);
            history.StoreFrame(frame, ring);
            lines << SerialMonitor::Prefix(ring) + SerialMonitor::FrameText(frame, n % 2 == 1);
        }
        withWork += Ms(t);
        readsOnly += reads;
    }
    std::printf("serial poll, 255 new bytes per ring: %.3f ms (target < 2 ms)\n", withWork / kPolls);
    std::printf("  the two ring reads alone:         %.3f ms (ratio %.2f)\n", readsOnly / kPolls,
                withWork / readsOnly);

    return IndexFigures();
}
