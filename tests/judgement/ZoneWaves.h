#pragma once
// Zone records with reference waves for the zone tests and benchmark.
#include "ZoneData.h"

#include <cstring>
#include <initializer_list>
#include <memory>

inline std::unique_ptr<STZONEDATA> DefaultZone()
{
    auto r = std::make_unique<STZONEDATA>();
    ZoneData::SetDefaults(*r);
    return r;
}

// Reference wave k: samples at strokes from..to in steps, load = base + slope * stroke.
inline void PutWave(STZONEDATA &r, int k, float from, float to, float step, float base, float slope = 0.0f,
                    int spNo = 3)
{
    STREFERENCEWAVE &e = r.RefWaves.Wave[k];
    std::memset(static_cast<void *>(&e), 0, sizeof e);
    int n = 0;
    for (float s = from; s <= to + 1e-4f && n < WAVE_SAMPLE_MAX; s += step, ++n) {
        e.Wave.Stroke[n] = s;
        e.Wave.Load[n] = base + slope * s;
    }
    e.Wave.SampleCount = int16_t(n);
    e.Wave.Nume.Spindle = spNo;
    e.Wave.Nume.Program = 2;
    e.Wave.Nume.Index = 7 + k;
    std::strcpy(e.Path, "day.db");
    if (r.RefWaves.Count < k + 1)
        r.RefWaves.Count = k + 1;
}
