#pragma once
// Synthetic results with 4-channel waves and zone lines, for the command-line tool, the
// benchmarks and the crash test: the same pressing for the same number every time.
#include "VmkRecords.h"
#include "ZoneRecords.h"

// Result number i of a demo day (starting at dayStart, a date-time value): unit 1 + i % 32,
// index i, ten results a second, a wave of `samples` samples on the 0.01 grid.
void MakeDemoResult(int i, double dayStart, int samples, VMKWAVE *wave, STZONEPAIR *zone);
