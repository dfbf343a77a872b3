// The program run as its own process, collecting from emulated units, ended by SIGTERM as a
// logout or a system shutdown ends it: every result it acknowledged is in the day file and the
// settings are written as at File > Exit.
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "TempFolder.h"
#include "ProgramFolder.h"
#include "UnitAddresses.h"
#include "UnitEmulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

namespace {
int Rows(const QString &dataFolder)
{
    int rows = 0;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "select count(*) from Data", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                rows += sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return rows;
}

template <class F> bool WaitFor(F condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}
}

TEST(ShutdownEndToEnd, SigtermStoresWhatWasAcknowledgedAndWritesTheSettings)
{
    LoopbackNet net;
    TempProgramFolder folder;
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2, 3, 4};
    o.spindleWaitingInterval = 1;
    o.csv = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    // Values the program replaces when it writes its settings at the end.
    {
        TIniFile forms(folder.File("Forms.din"));
        forms.WriteInteger(QStringLiteral("Main"), QStringLiteral("Timer2Interval"), 5);
        TIniFile main(folder.File("varomek.din"));
        main.WriteString(QStringLiteral("System"), QStringLiteral("ShortDateFormat"), QStringLiteral(" "));
    }
    // The program finds its settings beside its file.
    const QString program = folder.File("varomek");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_PROGRAM), program));

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, QStringList());
    ASSERT_TRUE(p.waitForStarted(30000));

    // The numerical ring's pointers in the block of management area 0 (the demo's area).
    auto readPointer = [&](int unit) {
        const unitemu::UnitWord w = unitemu::addr::kAreaBlocks[0].Plus(unitemu::addr::kAreaNumeRead);
        return emu.Unit(unit).ReadWord(w.device, w.number);
    };
    auto writePointer = [&](int unit) {
        const unitemu::UnitWord w = unitemu::addr::kAreaBlocks[0].Plus(unitemu::addr::kAreaNumeWrite);
        return emu.Unit(unit).ReadWord(w.device, w.number);
    };
    auto allRead = [&] {
        for (int u = 1; u <= 4; ++u)
            if (readPointer(u) != writePointer(u))
                return false;
        return true;
    };
    // Collecting once a first pressing of every unit has been read.
    unitemu::PressSpec press;
    press.samples = 200;
    for (int u = 1; u <= 4; ++u)
        emu.Unit(u).Press(press);
    ASSERT_TRUE(WaitFor(allRead, 20000)) << qPrintable(QString::fromLocal8Bit(p.readAllStandardError()))
        << " rows " << Rows(folder.File("Data/")) << " r " << readPointer(1) << " w " << writePointer(1)
        << " state " << int(p.state());
    // A burst: the signal comes as soon as the units have been told everything arrived.
    for (int u = 1; u <= 4; ++u)
        emu.Unit(u).PressMany(press, 20);
    ASSERT_TRUE(WaitFor(allRead, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("closing on signal 15")));
    emu.Stop();

    EXPECT_EQ(Rows(folder.File("Data/")), 4 * 21);
    TIniFile forms(folder.File("Forms.din"));
    EXPECT_NE(forms.ReadInteger(QStringLiteral("Main"), QStringLiteral("Timer2Interval"), 5), 5);
    TIniFile main(folder.File("varomek.din"));
    EXPECT_EQ(main.ReadString(QStringLiteral("System"), QStringLiteral("ShortDateFormat"), QString()),
              QStringLiteral("yyyy/mm/dd"));
}
