// Reading and writing a 200-section settings file: one pass per key (TIniFile) against one
// load and one write for all keys (TMemIniFile). The ratio shows what batching saves.
#include "IniFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// The caller keeps dir alive while it uses the path, because QTemporaryDir deletes the folder when
// it is destroyed. The file gets 200 * 10 = 2000 keys.
QString MakeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.din"));
    TMemIniFile ini(path);
    for (int s = 0; s < 200; ++s)
        for (int k = 0; k < 10; ++k)
            ini.WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k),
                            QStringLiteral("value %1.%2").arg(s).arg(k));
    ini.UpdateFile();
    return path;
}

void BM_IniReadPerPass(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    TIniFile ini(path);
    int i = 0;
    for (auto _ : state) {
        // The section moves on with each read and starts again at Section0 after 200, so the
        // figure averages near and far sections. DoNotOptimize keeps the unused result from being
        // dropped.
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Section%1").arg(i % 200), QStringLiteral("Key3"), QString()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IniReadPerPass);

void BM_IniLoadWhole(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    for (auto _ : state) {
        // Built inside the loop so that each iteration pays for the load; one key is then read
        // from the last section.
        TMemIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Section199"), QStringLiteral("Key9"), QString()));
    }
}
BENCHMARK(BM_IniLoadWhole);

void BM_IniWriteAllKeysBatched(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    for (auto _ : state) {
        TMemIniFile ini(path);
        // One iteration writes 200 keys, so divide its time by 200 before setting it beside
        // BM_IniWriteOneKeyPerPass.
        for (int s = 0; s < 200; ++s)
            ini.WriteInteger(QStringLiteral("Section%1").arg(s), QStringLiteral("Key0"), s);
        ini.UpdateFile();
    }
}
BENCHMARK(BM_IniWriteAllKeysBatched);

void BM_IniWriteOneKeyPerPass(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    TIniFile ini(path);
    int i = 0;
    for (auto _ : state) {
        // Writing i itself gives a key a new value at each visit: Section5 gets 5, then 205.
        ini.WriteInteger(QStringLiteral("Section%1").arg(i % 200), QStringLiteral("Key0"), i);
        ++i;
    }
}
BENCHMARK(BM_IniWriteOneKeyPerPass);

} // namespace
