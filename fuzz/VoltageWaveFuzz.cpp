// A voltage wave file and the display settings as anything on disk may hold them: the reader takes
// a file only whole with at most 4,000 samples (else the held wave stays), and the scale, the
// discharge search and the plot of whatever it took stay inside the record and inside the range a
// painter takes. The input's first 20 bytes are the settings, the rest the file.
#include "FuzzCheck.h"
#include "ProgramFolder.h"
#include "VoltageWaveTool.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
struct Bounds : IVoltageCanvas {
    TPlotRect rect;
    void Check(int x, int y) const
    {
        FUZZ_CHECK(std::abs(x) <= 1000000 && std::abs(y) <= 1000000);
    }
    void Line(uint32_t, bool, int x1, int y1, int x2, int y2) override
    {
        Check(x1, y1);
        Check(x2, y2);
    }
    void Polyline(uint32_t, const std::vector<TPlotPoint> &points) override
    {
        FUZZ_CHECK(points.size() <= size_t(STVOLTAGEWAVE::kSampleMax));
        for (const TPlotPoint &p : points)
            Check(p.X, p.Y);
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/varomek-fuzz-voltage-%1").arg(::getpid());
        QDir().mkpath(f);
        ProgramFolder::SetPath(f);
        return f;
    }();
    FVWAVESETTING setting = VoltageWaveTool::DefaultSetting();
    if (size >= sizeof setting)
        std::memcpy(&setting, data, sizeof setting);
    const uint8_t *file = size >= sizeof setting ? data + sizeof setting : data;
    const size_t fileSize = size >= sizeof setting ? size - sizeof setting : size;

    // The file as written: read whole or refused with the held wave untouched.
    const QString path = folder + QStringLiteral("/w.dvd");
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(reinterpret_cast<const char *>(file), qint64(fileSize)) == qint64(fileSize));
    }
    auto held = std::make_unique<STVOLTAGEWAVE>();
    std::memset(held.get(), 0x5A, sizeof *held);
    uint16_t count = 0;
    if (fileSize >= 4)
        std::memcpy(&count, file + 2, 2);
    const bool read = VoltageWaveTool::ReadWaveFile(path, *held);
    FUZZ_CHECK(read == (fileSize >= sizeof(STVOLTAGEWAVE) && count <= STVOLTAGEWAVE::kSampleMax));
    if (read)
        FUZZ_CHECK(std::memcmp(held.get(), file, sizeof *held) == 0);
    else
        FUZZ_CHECK(held->Head[0] == 0x5A5A);

    // Whatever a record holds (a count beyond 4,000 included), drawn under every scale.
    auto wave = std::make_unique<STVOLTAGEWAVE>();
    std::memset(wave.get(), 0, sizeof *wave);
    std::memcpy(wave.get(), file, std::min(fileSize, sizeof *wave));
    for (int scale : {VWAVE_SCALE_AUTO, VWAVE_SCALE_DATA, VWAVE_SCALE_MANUAL}) {
        TVoltageScale s;
        if (!VoltageWaveTool::ComputeScale(*wave, scale, setting, s))
            continue;
        FUZZ_CHECK(s.TimeRange != 0 && s.VoltRange != 0 && std::isfinite(s.TimeRange) && std::isfinite(s.VoltRange));
        Bounds canvas;
        STDISCHARGE d;
        const TPlotRect r {0, 0, VoltageWaveTool::kImageWidth, VoltageWaveTool::kImageHeight};
        VoltageWaveTool::DrawGrid(canvas, 0, r);
        if (VoltageWaveTool::DrawWave(canvas, *wave, s, r, 0, 0, d)) {
            FUZZ_CHECK(d.StartIndex >= 0 && d.StartIndex <= d.EndIndex && d.EndIndex < STVOLTAGEWAVE::kSampleMax);
            VoltageWaveTool::CapacityText(d, QStringLiteral("1000"));
        }
    }
    return 0;
}
