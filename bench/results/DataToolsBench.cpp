// The data-file tools' figures, printed:
//   - a join of 2 x 100,000 rows (results with 200-sample waves and zone lines), in rows/s, beside
//     one ATTACH + INSERT ... SELECT per file into an equal new file in the same run, their ratio
//     (target >= 0.7) and the peak resident memory of each (target < 64 MB);
//   - the conversion of an old set of 10,000 records with their waves, in records/s, beside a
//     plain copy of the rows it made, best of three each (target <= 3 x), and the converted
//     file's size;
//   - a re-collection check over 32 emulated units x 25 stored results on loopback, half of them
//     already in the day file (target < 5 s).
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "JoinFiles.h"
#include "LoopbackNet.h"
#include "OldDataConversion.h"
#include "Progress.h"
#include "Recollection.h"
#include "SendPolicy.h"
#include "TransferHost.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <memory>

namespace {

// A figure of /proc/self/status in MB: VmHWM (peak resident memory since the last ResetPeak)
// or VmRSS (resident now).
double StatusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double PeakMb()
{
    return StatusMb("VmHWM:");
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

int kJoinRows = 100000;
constexpr int kDistinctRows = 1000;

bool Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

// A day file of kJoinRows rows: 1,000 real results (waves and zones), then copies of them.
bool MakeDayFile(const QString &path)
{
    TDBModule db;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    const double day = DateText::Encode(QDate(2024, 5, 1), QTime(6, 0));
    MDBFIND table;
    db.OpenOrCreate(path);
    if (!db.OpenTable(path, table) || !db.ExecuteOn(table, TSqlStatement(QStringLiteral("begin"))))
        return false;
    for (int i = 0; i < kDistinctRows; ++i) {
        MakeDemoResult(i, day, 200, wave.get(), &zone);
        if (!db.ExecuteOn(table, db.BuildInsertSql(*wave)))
            return false;
    }
    db.ExecuteOn(table, TSqlStatement(QStringLiteral("commit")));
    db.CloseTable(table);
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    bool ok = Exec(raw, "update Data set ZoneData = zeroblob(300)");
    const QByteArray grow = QByteArray("insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                                       "WorkPosName, Dttm, WaveCnt, Numerical, Wave, ZoneData) select SpNo, PrNo, "
                                       "Indx + ")
                            + QByteArray::number(kDistinctRows)
                            + " * (select count(*) from Data) / 1000, TJud, ModelType, SerialNo, StationNo, "
                              "WorkPosName, Dttm, WaveCnt, Numerical, Wave, ZoneData from Data limit ?";
    int rows = kDistinctRows;
    while (ok && rows < kJoinRows) {
        const int add = std::min(rows, kJoinRows - rows);
        QByteArray sql = grow;
        sql.replace("?", QByteArray::number(add));
        ok = Exec(raw, sql.constData());
        rows += add;
    }
    sqlite3_close(raw);
    return ok;
}

void JoinFigures(const QString &dir)
{
    const QString a = dir + QStringLiteral("/a.db");
    const QString b = dir + QStringLiteral("/b.db");
    if (!MakeDayFile(a) || !QFile::copy(a, b)) {
        std::fprintf(stderr, "join: the sources could not be made\n");
        return;
    }
    double ours = 1e18, plain = 1e18;
    double oursPeak = 0, plainPeak = 0;
    const double before = StatusMb("VmRSS:");
    int copied = 0;
    for (int round = 0; round < 3; ++round) {           // best of three each, interleaved
        const QString target = dir + QStringLiteral("/joined%1.db").arg(round);
        TJoinFiles join;
        TNoProgress none;
        ResetPeak();
        QElapsedTimer t;
        t.start();
        // As the window's worker joins: no pump.
        const TJoinSummary s = join.Join(target, {TJoinSource {a, kJoinRows}, TJoinSource {b, kJoinRows}}, none);
        ours = std::min(ours, t.nsecsElapsed() / 1e9);
        oursPeak = std::max(oursPeak, PeakMb());
        copied = s.RowsCopied;

        // The same target made as ours is, then one statement per file.
        const QString baseline = dir + QStringLiteral("/plain%1.db").arg(round);
        TDBModule maker;
        maker.OpenOrCreate(baseline);
        maker.ReleaseKeptConnection();
        ResetPeak();
        t.restart();
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(baseline).constData(), &raw);
        Exec(raw, "pragma synchronous = normal");
        for (const QString &source : {a, b}) {
            const QByteArray attach = "attach '" + QFile::encodeName(source) + "' as src";
            Exec(raw, attach.constData());
            Exec(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, Dttm, "
                      "WaveCnt, Numerical, Wave, ZoneData) select SpNo, PrNo, Indx, TJud, ModelType, SerialNo, "
                      "StationNo, WorkPosName, Dttm, WaveCnt, Numerical, Wave, ZoneData from src.Data");
            Exec(raw, "detach src");
        }
        sqlite3_close(raw);
        plain = std::min(plain, t.nsecsElapsed() / 1e9);
        plainPeak = std::max(plainPeak, PeakMb());
        TMdb::DeleteDatabaseFile(target);
        TMdb::DeleteDatabaseFile(baseline);
    }
    const double rows = 2.0 * kJoinRows;
    std::printf("join of 2 x %d rows: %d copied\n", kJoinRows, copied);
    std::printf("  join (batched, on a worker)    %9.0f rows/s  (%.2f s)\n", rows / ours, ours);
    std::printf("  ATTACH + INSERT ... SELECT     %9.0f rows/s  (%.2f s)\n", rows / plain, plain);
    std::printf("  ratio join/plain               %9.2f  (target >= 0.7)\n", plain / ours);
    std::printf("  peak resident memory: join %.1f MB (target < 64 MB), ATTACH %.1f MB; %.1f MB before both\n",
                oursPeak, plainPeak, before);
}

double ProcessCpuSeconds()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void ConversionFigures(const QString &dir)
{
    TOldSetSpec spec;
    spec.Records = 10000;
    spec.Waves = 10000;
    spec.Samples = 200;
    const QString old = dir + QStringLiteral("/old.dnd");
    if (!WriteOldDataSet(old, spec)) {
        std::fprintf(stderr, "conversion: the old set could not be written\n");
        return;
    }
    double seconds = 1e18, plain = 1e18, cpu = 0;
    TConversionSummary s;
    for (int round = 0; round < 3; ++round) {           // best of three each, interleaved
        const QString converted = dir + QStringLiteral("/converted%1.db").arg(round);
        TDBModule db;
        TNoProgress none;
        QElapsedTimer t;
        t.start();
        const double cpuBefore = ProcessCpuSeconds();
        s = ConvertOldDataSet(db, old, converted, none);
        const double roundSeconds = t.nsecsElapsed() / 1e9;
        if (roundSeconds < seconds)
            cpu = ProcessCpuSeconds() - cpuBefore;
        seconds = std::min(seconds, roundSeconds);
        db.ReleaseKeptConnection();

        // The baseline: the rows the conversion made, copied by one plain statement into a new
        // file.
        const QString copy = dir + QStringLiteral("/copied%1.db").arg(round);
        TDBModule maker;
        maker.OpenOrCreate(copy);
        maker.ReleaseKeptConnection();
        t.restart();
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(copy).constData(), &raw);
        Exec(raw, "pragma synchronous = normal");
        const QByteArray attach = "attach '" + QFile::encodeName(converted) + "' as src";
        Exec(raw, attach.constData());
        Exec(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, Dttm, "
                  "WaveCnt, Numerical, Wave, ZoneData) select SpNo, PrNo, Indx, TJud, ModelType, SerialNo, "
                  "StationNo, WorkPosName, Dttm, WaveCnt, Numerical, Wave, ZoneData from src.Data");
        Exec(raw, "detach src");
        sqlite3_close(raw);
        plain = std::min(plain, t.nsecsElapsed() / 1e9);
        if (round == 0)
            std::printf("  converted file %.1f MB\n", QFileInfo(converted).size() / 1048576.0);
        TMdb::DeleteDatabaseFile(converted);
        TMdb::DeleteDatabaseFile(copy);
    }
    std::printf("conversion of %d records with %d waves of 200 samples: %d + %d stored (best of 3)\n", spec.Records, spec.Waves,
                s.RecordsStored, s.WavesStored);
    std::printf("  conversion (batched)           %9.0f records/s  (%.3f s)\n", spec.Records / seconds, seconds);
    std::printf("  plain copy of the rows         %9.0f records/s  (%.3f s)\n", spec.Records / plain, plain);
    std::printf("  ratio conversion/plain         %9.2f  (target <= 3)\n", seconds / plain);
    // Packing the waves is most of the work and runs on every core: on a busy machine the ratio
    // follows the processor time the conversion gets.
    std::printf("  processor time of that round   %9.3f s on all threads; load average %.1f\n", cpu, LoadAverage());
}

void RecollectionFigures(const QString &dir)
{
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return;
    }
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    for (int u = 1; u <= 32; ++u)
        s.Communication.Unit[u - 1].Line = (u - 1) % 4;
    TWinComms comms(s);
    comms.OpenSockets();
    TTransferHostValues host;
    for (int u = 1; u <= 32; ++u) {
        STRECEIVESETTING &r = host.Receive.Records[u - 1];
        r.NumeReceive = 1;
        r.WaveReceive = 2;
        r.ReceiveSum = 3;
        emu.Unit(u).PressMany(unitemu::PressSpec {}, 25);
    }
    comms.SetTransferHost(&host);
    TDBModule db;
    db.SetDayFiles(dir + QStringLiteral("/day/"), QStringLiteral("yyyy-mm-dd"));
    TLinkRecentResults units(comms);
    TDayFileStore store(db);
    TNoProgress none;
    // Half of every unit's results in the day file already.
    TRecollectCheck first = TRecollection::CheckUnits(units, store, none, 25);
    for (size_t i = 0; i < first.Records.size(); i += 2)
        db.StoreWave(QString(), first.Records[i]);
    double best = 1e18;
    size_t listed = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        const TRecollectCheck check = TRecollection::CheckUnits(units, store, none, 25);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        listed = check.Records.size();
    }
    std::printf("re-collection check, 32 units x 25 results, half of them stored: %zu listed\n", listed);
    std::printf("  %9.2f s  (target < 5 s)\n", best);
    emu.Stop();
}

} // namespace

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // An optional first argument gives a smaller join for a quick run; a second one names the
    // only part to run (join, conversion or recollection), for a profile of that part.
    if (argc > 1 && std::atoi(argv[1]) > 0)
        kJoinRows = std::atoi(argv[1]);
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir dir;
    if (only.isEmpty() || only == "join")
        JoinFigures(dir.path());
    if (only.isEmpty() || only == "conversion")
        ConversionFigures(dir.path());
    if (only.isEmpty() || only == "recollection")
        RecollectionFigures(dir.path());
    return 0;
}
