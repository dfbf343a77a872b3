// The simulation engine: one run of 10,000 ticks (target < 5 ms, no allocation) on a program that
// keeps the ram moving through a 1,000-point curve while collecting, so every tick interpolates
// the curve, feeds the load-rate ring and updates peaks. Beside it, a plain loop that only moves
// the ram and interpolates the same curve into the same samples. Prints the median milliseconds
// of each, the allocations of one run and the ratio, and what indexing the worst 1,000-point curve
// costs (once per curve, before a run).
#include "ProgramLanguage.h"
#include "Simulation.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long> gAllocations {0};
}

void *operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {
constexpr int kRounds = 60;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

STSIMCURVE Curve()
{
    STSIMCURVE c {};
    for (int i = 0; i < SIM_CURVE_POINTS; ++i)
        c.Points[i] = {0.25F * float(i), 2.0F * float(i) + 0.001F * float(i * i)};
    c.Count = SIM_CURVE_POINTS;
    return c;
}

// clct begin; then forever: spd_run 25 mm/s down, move the load into a register, jump back.
STPROGRAM Program()
{
    STPROGRAM p {};
    p.Steps[0].Opcode = 0x120;
    p.Steps[0].Operand1.Code = 0xF000;
    p.Steps[1].Tag = 1;
    p.Steps[1].Opcode = 0x201;
    p.Steps[1].Operand1Type = OperandType::Speed;
    p.Steps[1].Operand1.Value = 25.0F;
    p.Steps[1].Operand2.Code = 0xF400;
    p.Steps[2].Opcode = 0x500;
    p.Steps[2].Operand1.Code = 0x1012;
    p.Steps[2].Operand2.Code = 0x1020;
    p.Steps[3].Opcode = 0x400;
    p.Steps[3].JumpTag = 1;
    return p;
}

// The same samples without an interpreter: a steady ramp to 25 mm/s through the same curve.
float PlainLoad(const STSIMCURVE &c, float x)
{
    for (int i = 1; i < c.Count; ++i)
        if (c.Points[i - 1].Stroke <= x && x <= c.Points[i].Stroke) {
            const float d = c.Points[i].Stroke - c.Points[i - 1].Stroke;
            return d == 0 ? c.Points[i].Load
                          : c.Points[i - 1].Load + (c.Points[i].Load - c.Points[i - 1].Load) * (x - c.Points[i - 1].Stroke) / d;
        }
    return 0;
}
void PlainRun(const STSIMCURVE &curve, STSIMRESULT &r)
{
    float speed = 0, stroke = 0;
    r.Count = 0;
    for (int k = 0; k < SIM_MAX_SAMPLES; ++k) {
        stroke += speed * 0.001F;
        speed = std::min(25.0F, speed + 2.5F);
        r.Samples[k] = {speed, stroke, PlainLoad(curve, stroke)};
        ++r.Count;
    }
}
}

int main()
{
    auto sim = std::make_unique<TSimulation>();
    const STSIMCURVE curve = Curve();
    STTOOLDATA tool {};
    tool.Gear_rate = 1.0F;
    tool.Lead = 1000;
    tool.Encoder_Pulse = 10000;
    sim->SetProgram(Program());
    sim->SetProgramTable(STPROGTABLE {});
    sim->SetToolData(tool);
    sim->SetWorkpieceCurve(curve);
    sim->Run();     // warm up
    if (sim->LastEnd() != TSimEnd::SampleLimit || sim->GetResult().Count != SIM_MAX_SAMPLES) {
        std::fprintf(stderr, "the bench program did not run to the sample limit\n");
        return 1;
    }

    std::vector<double> engine, plain;
    long allocations = 0;
    auto result = std::make_unique<STSIMRESULT>();
    volatile float sink = 0;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        const long before = gAllocations.load();
        t.start();
        sim->Run();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        allocations = std::max(allocations, gAllocations.load() - before);
        engine.push_back(ms);
        t.start();
        PlainRun(curve, *result);
        plain.push_back(double(t.nsecsElapsed()) / 1e6);
        sink = sink + result->Samples[SIM_MAX_SAMPLES - 1].Load;
    }
    // Indexing a curve whose every stretch spans the whole stroke range (the most work it can be).
    STSIMCURVE zigzag {};
    for (int i = 0; i < SIM_CURVE_POINTS; ++i)
        zigzag.Points[i] = {i % 2 ? 250.0F - 0.01F * float(i) : 0.01F * float(i), float(i)};
    zigzag.Count = SIM_CURVE_POINTS;
    std::vector<double> index;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        sim->SetWorkpieceCurve(zigzag);
        index.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double e = Median(engine), p = Median(plain);
    std::printf("simulation run of 10,000 ticks: %.3f ms (target < 5 ms), %ld allocations per run (target 0)\n", e,
                allocations);
    std::printf("plain loop over the same curve: %.3f ms; ratio %.2f\n", p, p > 0 ? e / p : 0.0);
    std::printf("indexing a 1,000-point zig-zag curve: %.3f ms\n", Median(index));
    std::printf("last stroke %.2f mm, last load %.2f\n", double(sim->GetResult().Samples[SIM_MAX_SAMPLES - 1].Stroke),
                double(sim->GetResult().Samples[SIM_MAX_SAMPLES - 1].Load));
    return e < 5.0 && allocations == 0 ? 0 : 1;
}
