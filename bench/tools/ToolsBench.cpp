// The tool parameters' figures, printed:
//   - FindToolTableFile over 2,000 tables in 100 folders, the table in the last folder (target
//     < 20 ms warm);
//   - reading 1,000 tool tables with their motor type files (target < 1 ms each);
//   - a transmission to 32 emulated units as one transfer job (compare and send per unit, as the
//     tool window does) beside the same calls made plainly, and their ratio (target >= 0.9); the
//     plain transmission alone is printed too.
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "SendPolicy.h"
#include "ToolTable.h"
#include "ToolTransfer.h"
#include "TransferHost.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {
// True only if the file opened and every byte was accepted; an existing file is truncated first.
// The QFile closes at the end of the scope, so the contents are on hand for the reads that follow.
bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The index picks both names: the tool is T plus i, the motor i modulo 10, so the 2,000 tables
// share ten motor files. Table 1999, for example, names tool T1999 and motor file M9.mot.
QByteArray TableText(int i)
{
    return "Motor_type_file    , M" + QByteArray::number(i % 10) + ".mot\r\n"
           "Tool_type_name     , T" + QByteArray::number(i) + "\r\n"
           "Motor_type_name    , M" + QByteArray::number(i % 10) + "\r\n"
           "Full_scale         , 500.00\r\nGear_rate          , 1.000\r\nCAL_voltage        , 4.50\r\n"
           "Lead               , 5.00\r\nMaxmum_stroke      , 150.00\r\nacc_time           , 300\r\n"
           "acc_time_pls       , 300\r\nTrqInpMax          , 480.00\r\nLoadCorrectionA    , 0.0123\r\n"
           "orgn_spd_Q16       , 12\r\ncreep_spd_Q16      , 3\r\nkp_id_Q16          , 0.25\r\n"
           "ki_id_Q16          , 0.125\r\nkp_omega_Q16       , 1.5\r\nin_position        , 7000\r\n"
           "E_thrmal_snstv     , 120\r\n; a comment line that is skipped\r\n";
}

void SearchAndReadFigures(const QString &root)
{
    const QString tables = root + QStringLiteral("/ToolTable");
    for (int d = 0; d < 100; ++d) {
        const QString folder = tables + QStringLiteral("/F%1").arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int k = 0; k < 20; ++k) {
            // Table i lies in folder i / 20. The last pass, d = 99 and k = 19, gives T1999 in
            // F099, the table searched for below.
            const int i = d * 20 + k;
            Write(folder + QStringLiteral("/T%1.tlst").arg(i), TableText(i));
        }
    }
    // The ten motor files lie beside the folders, not in them. Their 2048 times 4 is the 8192 the
    // read loop checks in Encoder_Pulse, which ties a table's count to its motor file having been
    // read as well.
    for (int m = 0; m < 10; ++m)
        Write(tables + QStringLiteral("/M%1.mot").arg(m),
              "Encoder_type     , 2\r\nmag_pole_N       , 4\r\nratd_crnt_Q16    , 3.5\r\n"
              "enc_base_reso    , 2048\r\nenc_magnify      , 4\r\nEEPROM_position  , 7\r\n");
    QString name;
    FindToolTableFile(tables, QStringLiteral("T1999"), name);   // warm
    // The huge start value lets the first round set the minimum.
    double best = 1e18, sum = 0;
    constexpr int kRounds = 20;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        // A miss is reported, yet its time still goes into best and mean, so the figures count
        // only when stderr stays empty.
        if (!FindToolTableFile(tables, QStringLiteral("T1999"), name))
            std::fprintf(stderr, "not found\n");
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        sum += ms;
    }
    std::printf("FindToolTableFile, 2,000 tables in 100 folders, the last one (%s):\n", qPrintable(name));
    std::printf("  %9.2f ms best, %.2f ms mean (target < 20 ms)\n", best, sum / kRounds);

    QElapsedTimer t;
    t.start();
    int read = 0;
    for (int i = 0; i < 1000; ++i) {
        STTOOLDATA tool;
        // The same i / 20 rule as when writing: T999 is in F049, so this loop covers the first 50
        // folders.
        const QString path = tables + QStringLiteral("/F%1/T%2.tlst").arg(i / 20, 3, 10, QLatin1Char('0')).arg(i);
        // Adds 1 or 0; the pulse count is looked at only after a successful read. The printed
        // count should therefore be 1,000.
        read += ReadToolTableFile(path, tool) && tool.Encoder_Pulse == 8192;
    }
    const double each = t.nsecsElapsed() / 1e6 / 1000;
    std::printf("ReadToolTableFile with the motor type file, 1,000 tables (%d read):\n", read);
    std::printf("  %9.3f ms each (target < 1 ms)\n", each);
}

// Runs three passes over the same 32 units and the same record: one transfer job, plain receive
// and transmit calls, then transmit calls alone. If the emulator does not start, it prints the
// error and returns without figures.
void BatchFigures()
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
    s.Timeout = 100;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    for (int u = 1; u <= 32; ++u)
        s.Communication.Unit[u - 1].Line = (u - 1) % 4;
    TWinComms comms(s);
    comms.OpenSockets();
    TTransferHostValues host;
    comms.SetTransferHost(&host);
    STTOOLDATA tool{};
    // Receives unit 1's record (third argument 0; 1 transmits) and uses it as the tool sent to all
    // the units.
    comms.TransferToolParameters(1, 1, 0, &tool);
    int32_t flags[32];
    std::fill(std::begin(flags), std::end(flags), 1);

    double job = 1e18, plain = 1e18, sendOnly = 1e18;
    int sent = 0;
    // One round each: every take-over waits for the unit's command, about a second a unit.
    for (int round = 0; round < 1; ++round) {
        QElapsedTimer t;
        t.start();
        TTransferJob j(comms);
        std::vector<TToolSendResult> results;
        // The lambda works on results, flags and tool by reference, so WaitForEnd must return
        // before results is counted or any of them goes out of scope.
        j.Start([&](TTransferContext &cx) {
            results = SendToolToUnits(cx.Comms(), flags, tool, cx);
            return 0;
        });
        j.WaitForEnd();
        job = std::min(job, t.nsecsElapsed() / 1e9);
        sent = int(std::count_if(results.begin(), results.end(), [](const TToolSendResult &r) { return r.result == 0; }));

        t.restart();
        for (int u = 1; u <= 32; ++u) {
            // Both calls take a pointer to a writable record. The copy keeps tool unchanged from
            // unit to unit, and held is received only for the cost of the read.
            STTOOLDATA held{}, copy = tool;
            comms.TransferToolParameters(u, 1, 0, &held);
            comms.TransferToolParameters(u, 1, 1, &copy);
        }
        plain = std::min(plain, t.nsecsElapsed() / 1e9);

        t.restart();
        for (int u = 1; u <= 32; ++u) {
            STTOOLDATA copy = tool;
            comms.TransferToolParameters(u, 1, 1, &copy);
        }
        sendOnly = std::min(sendOnly, t.nsecsElapsed() / 1e9);
    }
    std::printf("transmission to 32 emulated units (%d sent with result 0):\n", sent);
    std::printf("  %9.1f ms as one job (compare + send per unit)\n", job * 1000);
    std::printf("  %9.1f ms plain receive + transmit calls\n", plain * 1000);
    // Above 1 the job is the faster way. A ratio of 0.9 means the job took about 1.11 times as
    // long as the plain calls.
    std::printf("  %9.2f ratio plain / job (target >= 0.9)\n", plain / job);
    std::printf("  %9.1f ms plain transmit calls alone (the compare reads the unit's record first)\n",
                sendOnly * 1000);
    emu.Stop();
}
}

int main(int argc, char **argv)
{
    // Set before any link object exists, so the loopback restriction covers every send of the run.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Deletes the folder and all the tables in it when main returns.
    QTemporaryDir dir;
    // Motor type files are found beside the program: the folder is the program folder here.
    ProgramFolder::SetPath(dir.path());
    SearchAndReadFigures(dir.path());
    BatchFigures();
    return 0;
}
