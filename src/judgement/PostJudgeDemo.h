#pragma once
// The demo post-judge file, built around the emulated unit's default pressing (200 samples,
// stroke rising linearly to 45.67 mm, load with its square to 12.34 kN): every item judged, the
// default pressing OK, and a pressing to 20 kN NG on frame 1 only.
#include "PostJudgeRecords.h"

// Frame 1 "Peak" around the default peak; frames 2..4 in modes Pass, Non-Pass and 3 (judged as
// Peak, wide enough for both pressings); bottom, load rate and a 64-point zone.
void MakeDemoPostJudgeFile(STPOSTJUDGEFILE &record);

// The emulated unit's default pressing with the given peak load, as a unit reports it (values on
// the 0.01 grid): what the demo file is built around.
constexpr double DEMO_PEAK_LOAD = 12.34;
constexpr double DEMO_PEAK_STROKE = 45.67;
constexpr int DEMO_SAMPLES = 200;
void MakeDemoPressing(VMKWAVE &wave, double peakLoad = DEMO_PEAK_LOAD, int samples = DEMO_SAMPLES);
