// File manager figures: listing 10,000 files of one kind with a memo each (target < 500 ms),
// beside a plain QDir listing of the same folder; loading and saving a 10,000-line memo list
// (target < 200 ms each).
#include "FileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFiles = 10000;
constexpr int kRuns = 5;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs f five times and returns the third smallest time, so one or two slow runs, such as a first
// one with cold caches, do not move the figure.
template <class F>
double MedianMs(F f)
{
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        const auto a = Clock::now();
        f();
        t.push_back(Ms(a, Clock::now()));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX"));
    const QString program = dir.path() + QStringLiteral("/Program/");
    QDir().mkpath(program);
    QDir().mkpath(MemoListFolder(dir.path()));
    FileManager::TFileManager fm(dir.path(), dir.path() + QStringLiteral("/Data/"));
    // The memo calls take this index, while List takes the file type itself; the two are not
    // interchangeable.
    const int kind = FileManager::KindIndex(FILETYPE_PROGRAM);
    for (int i = 0; i < kFiles; ++i) {
        // Padded to five digits, so 42 becomes P00042.dpg and sorting by name is also sorting by
        // number.
        const QString path = program + QStringLiteral("P%1.dpg").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        // The memo text holds quotation marks, so saving and loading have to cope with them: file
        // 10 gets memo of press program 10, line "3".
        fm.MemoListOp(3, kind, path, nullptr, QStringLiteral("memo of press program %1, line \"%2\"").arg(i).arg(i % 7));
    }

    size_t listed = 0;
    const double list = MedianMs([&] { listed = size_t(fm.List(FILETYPE_PROGRAM).size()); });
    const double plain = MedianMs([&] {
        // The product with 0 uses the size yet leaves listed at the count from List, which the
        // exit code checks.
        listed += size_t(QDir(program).entryInfoList({QStringLiteral("*.dpg")}, QDir::Files, QDir::Name).size()) * 0;
    });
    // Has to run before the load below, which reads the file written here.
    const double save = MedianMs([&] { fm.MemoList(kind).Save(fm.MemoListFile(kind)); });
    FileManager::TMemoList loaded;
    const double load = MedianMs([&] { loaded.Load(fm.MemoListFile(kind)); });

    std::printf("list %d files with memos: %.1f ms (target < 500), plain QDir listing %.1f ms, ratio %.2f\n",
                int(listed), list, plain, plain > 0 ? list / plain : 0.0);
    std::printf("memo list of %d lines: save %.1f ms, load %.1f ms (target < 200 each), %d lines read back\n",
                kFiles, save, load, loaded.Count());
    // All five loads go into the same list, so a count of exactly 10,000 also shows that a load
    // replaces the lines instead of adding to them. The times do not affect the exit code.
    return listed == size_t(kFiles) && loaded.Count() == kFiles ? 0 : 1;
}
