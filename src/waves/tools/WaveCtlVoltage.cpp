// varomek-wavectl voltage: what the voltage wave window shows of a .dvd file, as text: count, time
// step, recording date, the labels of both axes, the discharge and, with a resistance, the
// capacity. Exit 1 for a file the window refuses, 2 for a usage error.
#include "DateText.h"
#include "VoltageWaveTool.h"

#include <QStringList>

#include <cstdio>
#include <memory>

// Arguments after the path are read as pairs of option and value, and args[0] is not looked at. A
// usage error returns 2 before the file is opened, so nothing is printed for it. A repeated option
// is accepted and its last value counts.
int VoltageVerb(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    QString ohms;
    int scale = VWAVE_SCALE_AUTO;
    for (int i = 2; i < args.size(); i += 2) {
        // An option without its value ends here; the test must precede the reads of args[i + 1]
        // below, which would run past the list.
        if (i + 1 >= args.size())
            return 2;
        if (args[i] == QLatin1String("--r"))
            ohms = args[i + 1];
        else if (args[i] == QLatin1String("--scale") && args[i + 1] == QLatin1String("auto"))
            scale = VWAVE_SCALE_AUTO;
        else if (args[i] == QLatin1String("--scale") && args[i + 1] == QLatin1String("data"))
            scale = VWAVE_SCALE_DATA;
        else
            return 2;
    }
    auto wave = std::make_unique<STVOLTAGEWAVE>();
    if (!VoltageWaveTool::ReadWaveFile(args[1], *wave)) {
        std::fprintf(stderr, "%s: not a voltage wave file (16,016 bytes, at most 4,000 samples)\n",
                     qPrintable(args[1]));
        return 1;
    }
    std::printf("samples: %d\nstep: %d ms\ndate: %s\n", int(wave->Head[1]), int(wave->Head[0]),
                qPrintable(VoltageWaveTool::DateText(*wave, DateTextFormat())));
    TVoltageScale s;
    // A failed scale is reported as a line of text and does not change the exit code.
    if (VoltageWaveTool::ComputeScale(*wave, scale, VoltageWaveTool::DefaultSetting(), s)) {
        QStringList volts, times;
        for (int i = 0; i < 5; ++i) {
            volts << VoltageWaveTool::LabelText(s.VoltLabel[i]);
            times << VoltageWaveTool::LabelText(s.TimeLabel[i]);
        }
        std::printf("voltage labels: %s\ntime labels: %s\n", qPrintable(volts.join(QLatin1Char(' '))),
                    qPrintable(times.join(QLatin1Char(' '))));
    } else {
        std::printf("scale: none (a zero range)\n");
    }
    STDISCHARGE d;
    if (!VoltageWaveTool::FindDischarge(*wave, d)) {
        std::printf("discharge: none\n");
        // When a resistance was given, the capacity line is still printed, with an empty value, so
        // a reader of the output finds it in both cases. An empty --r value counts as no
        // resistance.
        if (!ohms.isEmpty())
            std::printf("capacity: \n");
        return 0;
    }
    std::printf("discharge start: %d %.4f V\ndischarge end: %d %.4f V\n", d.StartIndex, double(d.StartValue),
                d.EndIndex, double(d.EndValue));
    if (!ohms.isEmpty())
        std::printf("capacity: %s uF\n", qPrintable(VoltageWaveTool::CapacityText(d, ohms)));
    return 0;
}
