// What the waveform window's Save writes, timed: the envelope of 30 waves of 1,000 samples beside
// a plain loop making the same 9,000 interpolations (target: under 20 ms, ratio at most 1.2), one
// wave's CSV text (target: under 5 ms), and 30 waves stored into a new day file (target: under
// 100 ms). Prints the median milliseconds of each.
#include "DBModule.h"
#include "PostJudge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WaveExports.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// An odd count, so the median is the true middle value, index 15 of the sorted times.
constexpr int kRounds = 31;
constexpr int kWaves = 30;

// Builds the same wave for the same k. Stroke rises linearly to its top and load follows the
// square of t: k = 0 ends at stroke 40 and load 10, k = 29 at 45.8 and 18.7.
void MakeWave(VMKWAVE &w, int k)
{
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.Nume.Spindle = k % 30 + 1;
    w.Nume.Index = k + 1;
    w.SampleCount = WAVE_SAMPLE_MAX;
    w.SamplingInterval = 1;
    const float peak = 10.0f + float(k) * 0.3f;
    const float top = 40.0f + float(k) * 0.2f;
    for (int i = 0; i < WAVE_SAMPLE_MAX; ++i) {
        // Dividing by the count less one makes t run from 0 to exactly 1, so the last sample
        // reaches both peak and top.
        const float t = float(i) / float(WAVE_SAMPLE_MAX - 1);
        w.Stroke[i] = top * t;
        w.Load[i] = peak * t * t;
        w.Exp1[i] = std::sin(6.283f * t);
        w.Exp2[i] = t;
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Calls the passed lambda directly as its own type, so no std::function call is added to the
// measured time.
template <typename F> double TimeMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    // The array is never resized, so the pointers collected in waves stay valid throughout.
    auto store = std::make_unique<VMKWAVE[]>(kWaves);
    std::vector<const VMKWAVE *> waves;
    for (int k = 0; k < kWaves; ++k) {
        MakeWave(store[k], k);
        waves.push_back(&store[k]);
    }
    const TPostJudge engine;
    // Holds engine by reference, so engine must outlive every use of loadAt.
    const TLoadAtStroke loadAt = [&engine](const VMKWAVE &w, float x) { return engine.LoadAtStroke(w, x); };
    auto upper = std::make_unique<VMKWAVE>();
    auto lower = std::make_unique<VMKWAVE>();

    std::vector<double> envelope, plain, csv, save;
    // Writes to a volatile cannot be dropped, which stops the compiler from removing the timed
    // work as unused.
    volatile float sink = 0;
    // Both loops are timed in each round, so a slow spell of the machine affects them alike.
    for (int r = 0; r < kRounds; ++r) {
        envelope.push_back(TimeMs([&] { WaveExports::BuildEnvelope(waves.data(), kWaves, loadAt, *upper, *lower); }));
        // The baseline: the same points and interpolations, nothing kept.
        plain.push_back(TimeMs([&] {
            // The stroke grid comes from the envelope just built, so BuildEnvelope has to run
            // first in the round.
            const float step = upper->Stroke[1] - upper->Stroke[0];
            float acc = 0;
            for (int i = 0; i < upper->SampleCount; ++i) {
                const float x = float(i) * step + upper->Stroke[0];
                for (const VMKWAVE *w : waves)
                    acc += engine.LoadAtStroke(*w, x);
            }
            sink = acc;
        }));
    }
    TSystemData system;
    system.DecimalSeparator_ = QLatin1Char('.');
    for (int r = 0; r < kRounds; ++r)
        csv.push_back(TimeMs([&] { sink = float(WaveExports::WaveCsvText(system, store[0]).size()); }));
    // Each round gets its own module and file name, created outside the timed part, so no save
    // adds to an earlier file.
    for (int r = 0; r < 11; ++r) {
        TDBModule db;
        const QString path = folder.File(QStringLiteral("save%1.db").arg(r));
        save.push_back(TimeMs([&] {
            // A result of zero or more is reported as a failed store; a negative one means that
            // none failed.
            if (WaveExports::SaveWaveFile(db, path, waves.data(), kWaves) >= 0)
                std::fprintf(stderr, "a store failed\n");
        }));
    }
    const double e = Median(envelope), p = Median(plain);
    std::printf("envelope of %d x %d samples (%d points): %.2f ms, plain loop %.2f ms, ratio %.2f (target < 20 ms, <= 1.2)\n",
                kWaves, WAVE_SAMPLE_MAX, int(upper->SampleCount), e, p, p > 0 ? e / p : 0.0);
    std::printf("CSV text of one %d-sample wave: %.3f ms (target < 5 ms)\n", WAVE_SAMPLE_MAX, Median(csv));
    std::printf("save of %d waves into a new day file: %.1f ms (target < 100 ms)\n", kWaves, Median(save));
    return 0;
}
