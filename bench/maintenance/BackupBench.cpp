// Backup figures: the check's comparison of 64,576 words with 1 % differing and a 20-line
// definition, beside a plain word loop (target < 20 ms); the comparison as a worker job with its
// progress relayed, whole (target < 1 s) and cancelled part-way (Cancel seen within 100 ms); a
// .dbk save and open (target < 20 ms each).
#include "BackupCheck.h"
#include "BackupFile.h"
#include "WorkerJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Needs at least one sample, since an empty series has no element to return; the loops below give
// 30, 10 and 20. For 30 samples it returns index 15, the upper of the two middle ones.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Twenty lines, each with a start address, a word count, a flag and a name. The counts can be
// checked against the neighbours: R503000 with 8,000 words ends where R511000 begins, and its
// 8,058 words end at R519058. The first two lines lie inside the 100 words of R047200, and R000000
// appears twice, the last time with a count of 0.
const char kDefinition[] = "R047236,2,1,\"Operation count\"\nR047248,2,1,\"Moved distance\"\n"
                           "R000000,200,0,\"General settings\"\nR000200,140,0,\"Tool record\"\n"
                           "R000660,20,0,\"Tool record (motor)\"\nR000400,128,0,\"Anybus static input\"\n"
                           "R000530,128,0,\"Anybus static output\"\nR000700,32736,0,\"Programs\"\n"
                           "R034492,3072,0,\"Judge tables\"\nR046420,274,0,\"Program tables\"\n"
                           "R047000,62,0,\"Program dates\"\nR047068,31,0,\"Program used flags\"\n"
                           "R047100,100,0,\"System 1\"\nR047200,100,0,\"System 2\"\nR047300,200,0,\"System 3\"\n"
                           "R047500,500,0,\"System 4\"\nR503000,8000,0,\"Zone tables 1\"\n"
                           "R511000,8058,0,\"Zone tables 2\"\nR519058,518,1,\"Not moved\"\n"
                           "R000000,0,0,\"Other words\"\n";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt replaces the X's with a unique ending and deletes the folder with its content when dir
    // goes out of scope, so the definition, address file and .dbk leave nothing behind.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX"));
    const QString def = dir.filePath(QStringLiteral("BackupCheck.dls"));
    const QString address = dir.filePath(QStringLiteral("BackupErrorAddress.txt"));
    QFile f(def);
    f.open(QIODevice::WriteOnly);
    f.write(kDefinition);
    // QFile buffers its writes, so the definition has to be closed before the comparison opens it
    // by name.
    f.close();

    // The images are held on the heap: 64,576 words of 2 bytes are about 129 KB each.
    auto image = std::make_unique<STBACKUPIMAGE>();
    auto unit = std::make_unique<STBACKUPIMAGE>();
    // Both images start equal. The pattern wraps at 16 bits: word 9,362 would be 65,537 and is
    // stored as 1.
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        image->Words[w] = unit->Words[w] = uint16_t(w * 7 + 3);
    int differing = 0;
    // Alters every 100th word from word 0. XOR with a non-zero value changes a word whatever it
    // held, so each one touched really differs: with 64,576 words the last is 64,500, which makes
    // 646 differing words.
    for (int w = 0; w < STBACKUPIMAGE::kWords; w += 100, ++differing)
        unit->Words[w] ^= 0x5A5A;

    // The comparison beside a plain loop over the same words.
    std::vector<double> check, plain;
    // Volatile, so the results feeding it count as used; otherwise the compiler could drop the
    // plain loop and its time would mean nothing.
    volatile int sink = 0;
    for (int run = 0; run < 30; ++run) {
        TNoProgress none;
        const auto a = Clock::now();
        const Backup::TCheckOutcome out = Backup::CompareImages(none, def, *unit, *image, address);
        const auto b = Clock::now();
        int n = 0;
        for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
            n += image->Words[w] != unit->Words[w];
        const auto c = Clock::now();
        sink = sink + n + out.addresses.size();
        check.push_back(Ms(a, b));
        plain.push_back(Ms(b, c));
    }
    std::printf("compare 64,576 words, %d differing, 20 ranges, address file written: %.2f ms (target < 20 ms)\n",
                differing, Median(check));
    // The floor of 1e-6 ms keeps the ratio finite should the plain loop be too short for the
    // clock.
    std::printf("plain word loop: %.3f ms; ratio compare / plain: %.0f\n", Median(plain),
                Median(check) / std::max(Median(plain), 1e-6));

    // As the window runs it: a worker job relaying every step to the wait dialog.
    std::vector<double> whole, cancel;
    for (int run = 0; run < 10; ++run) {
        TWorkerJob job;
        // The clock starts before Start, so the figure includes getting the job going as well as
        // the comparison and its progress steps.
        const auto a = Clock::now();
        // The function captures by reference; the images, the definition path and the address path
        // are declared outside the loop and outlive the job.
        job.Start([&](IProgress &p) { return Backup::CompareImages(p, def, *unit, *image, address).agree ? 0 : 1; });
        job.WaitForEnd();
        whole.push_back(Ms(a, Clock::now()));

        TWorkerJob second;
        second.Start([&](IProgress &p) { return Backup::CompareImages(p, def, *unit, *image, address).compared; });
        // Gives the comparison 0.5 ms to get under way, so that Cancel meets it part-way. If a
        // comparison ended sooner than that, the sample would only show the wait for a finished
        // job.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const auto c = Clock::now();
        second.Cancel();
        second.WaitForEnd();
        cancel.push_back(Ms(c, Clock::now()));
    }
    std::printf("check as a worker job with progress: %.2f ms (target < 1,000 ms); Cancel to end: %.3f ms "
                "(target < 100 ms)\n",
                Median(whole), Median(cancel));

    // The file.
    std::vector<double> save, open;
    const QString path = dir.filePath(QStringLiteral("a.dbk"));
    // Every run uses the same path, so from the second on the save replaces an existing file. The
    // open reads into unit, which costs it the differing words set above, so this part has to stay
    // after the comparisons.
    for (int run = 0; run < 20; ++run) {
        const auto a = Clock::now();
        Backup::WriteFile(path, *image);
        // One reading of the clock ends the save and begins the open, so nothing falls between the
        // two figures.
        const auto b = Clock::now();
        Backup::ReadFile(path, *unit);
        save.push_back(Ms(a, b));
        open.push_back(Ms(b, Clock::now()));
    }
    std::printf(".dbk save (synced, renamed over): %.2f ms, open: %.3f ms (target < 20 ms each)\n", Median(save),
                Median(open));
    return 0;
}
