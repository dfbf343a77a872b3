// The tool microcontroller link on a line whose receive thread collects 8 units pressing every
// 300 ms, the tool behind a ninth unit's relay. Prints:
//   - one relay exchange (an item read): median, p99 and worst (target p99 < 5 ms);
//   - the record written with commit (16 item exchanges, the commit and command 12; the unit's
//     copies of the count and distance): median and worst (target < 100 ms);
//   - a request the tool refuses (3 attempts of 3 reads) beside a good one, and their ratio;
//   - pressings and results lost meanwhile (0).
#include "CollectingLine.h"
#include "SendPolicy.h"
#include "ToolMcuCom.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {
struct Figures {
    std::vector<double> ms;
    int failed = 0;
    double At(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
    void Measure(const std::function<bool()> &f)
    {
        QElapsedTimer t;
        t.start();
        if (!f())
            ++failed;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
};
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    TBenchLine bench({1, 2, 3, 4, 5, 6, 7, 8, 9});
    if (!bench.Started())
        return 1;
    unitemu::UnitEmulator &emu = bench.emu;
    TWinComms *comms = bench.comms.get();
    TCollectingLine collecting(emu, *comms);

    TToolMcuCommsLine line(*comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(9);
    comms->WriteToolLinkMode(9, 2);
    comms->WriteToolLinkFlag(9, 1);
    Figures exchange, record, good, refused;
    for (int i = 0; i < 20000; ++i)
        exchange.Measure([&] {
            char out[16];
            return mcu.ReadItem('G', 'C', false, out);
        });
    STTOOLMCUDATA r{};
    mcu.TransferRecord(&r, 0, false);
    for (int i = 0; i < 300; ++i)
        record.Measure([&] {
            STTOOLMCUDATA copy = r;
            copy.OperationCount = 1000 + i;   // a new value each time, as a real proofreading
            return mcu.TransferRecord(&copy, 1, true) == MCU_RECORD_DONE;
        });
    for (int i = 0; i < 30; ++i)
        good.Measure([&] {
            char version[16];
            return mcu.ReadVersion(version);
        });
    emu.Unit(9).EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = '*'; });
    for (int i = 0; i < 30; ++i)
        refused.Measure([&] {
            char version[16];
            return !mcu.ReadVersion(version);   // the refusal is the expected outcome
        });
    emu.Unit(9).EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = 0; });
    comms->WriteToolLinkMode(9, 0);
    comms->WriteToolLinkFlag(9, 0);

    collecting.Stop();

    std::printf("tool MCU through a unit's relay, on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  one relay exchange (%zu)        median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d  (target p99 < 5)\n",
                exchange.ms.size(), exchange.At(0.5), exchange.At(0.99), exchange.At(1.0), exchange.failed);
    std::printf("  record written with commit (%zu) median %6.2f ms  worst %6.2f ms  failed %d  (target < 100)\n",
                record.ms.size(), record.At(0.5), record.At(1.0), record.failed);
    std::printf("  good request (%zu)              median %6.2f ms\n", good.ms.size(), good.At(0.5));
    std::printf("  refused request (%zu)           median %6.2f ms  failed %d  ratio refused / good %.1f "
                "(3 attempts x 3 reads against 1 exchange)\n",
                refused.ms.size(), refused.At(0.5), refused.failed, good.At(0.5) > 0 ? refused.At(0.5) / good.At(0.5) : 0.0);
    collecting.PrintTally();
    return 0;
}
