// The password of operation authority: one check against a stored digest at the chosen cost
// (what a user waits after OK, and what one guess costs), the digest of a new password, and a
// plain comparison as the baseline.
#include "OperationAuthority.h"

#include <benchmark/benchmark.h>

namespace {
void BM_PasswordCheck(benchmark::State &state)
{
    const QString stored = Password::Digest(QStringLiteral("Line-3 press"));
    bool ok = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(ok = Password::Matches(QStringLiteral("Line-3 press"), stored));
    state.counters["cost"] = double(Password::kCost);
    state.counters["matched"] = ok ? 1 : 0;
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PasswordDigest(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Password::Digest(QStringLiteral("Line-3 press")));
}
BENCHMARK(BM_PasswordDigest)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainCompareBaseline(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Password::Matches(QStringLiteral("Line-3 press"), QStringLiteral("Line-3 press")));
}
BENCHMARK(BM_PlainCompareBaseline);
}
