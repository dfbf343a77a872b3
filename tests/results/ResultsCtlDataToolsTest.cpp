// varomek-resultsctl's data-file tools as a user runs them: a synthetic old set converted, day
// files joined, and missing results fetched back from emulated units through a program folder's
// settings; each run prints its summary.
#include "FolderSetting.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ReceiveSetting.h"
#include "UnitEmulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the results tool as a separate process and checks its exit code and printed summary against
// files that the tests build in temporary folders. Ctl keeps the text of the last finished run, so
// each check of it belongs to the Run just before. The first test chains commands, with later ones
// working on files that earlier ones wrote. The second starts emulated units, writes a settings
// folder for the tool to read and runs it repeatedly, so later counts depend on what earlier runs
// stored.
struct Ctl {
    QString out;
    // Returns the tool's own exit code, or -1 for a crash or a run of over 60 seconds. After such
    // a timeout `out` still holds the text of the run before.
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_RESULTSCTL), args);
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    bool Says(const char *line) const { return out.contains(QLatin1String(line)); }
};

TEST(ResultsCtlDataTools, ConvertsAndJoinsWithTheirSummaries)
{
    QTemporaryDir dir;
    Ctl ctl;
    ASSERT_EQ(ctl.Run({"make-old-files", "--dir", dir.path(), "--records", "40", "--waves", "12"}), 0)
        << ctl.out.toStdString();
    const QString old = dir.filePath(QStringLiteral("old.dnd"));
    // Forty records of 120 bytes and 37 bytes besides make 4837.
    EXPECT_EQ(QFileInfo(old).size(), 40 * 120 + 37);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("old.dgi"))).size(), 12 * 136);

    const QString target = dir.filePath(QStringLiteral("new.db"));
    ASSERT_EQ(ctl.Run({"convert", old, target}), 0) << ctl.out.toStdString();
    EXPECT_TRUE(ctl.Says("records: 40 stored, 0 failed (of 40)")) << ctl.out.toStdString();
    EXPECT_TRUE(ctl.Says("waves: 12 stored, 0 failed, 0 skipped over 1,000 samples (of 12)")) << ctl.out.toStdString();
    // An existing target is refused and left alone.
    const qint64 size = QFileInfo(target).size();
    EXPECT_EQ(ctl.Run({"convert", old, target}), 1);
    EXPECT_TRUE(ctl.Says("exists")) << ctl.out.toStdString();
    EXPECT_EQ(QFileInfo(target).size(), size);

    ASSERT_EQ(ctl.Run({"make-old-files", "--dir", dir.path(), "--name", "bad", "--records", "3", "--waves", "3",
                       "--oversize", "1"}), 0);
    // One wave of the three is over the limit. The other two are stored, yet the skip is enough to
    // turn the exit code to 1.
    EXPECT_EQ(ctl.Run({"convert", dir.filePath(QStringLiteral("bad.dgi")), dir.filePath(QStringLiteral("bad.db"))}), 1);
    EXPECT_TRUE(ctl.Says("waves: 2 stored, 0 failed, 1 skipped")) << ctl.out.toStdString();

    const QString joined = dir.filePath(QStringLiteral("joined.db"));
    // The 40-row file is named twice and its rows are not merged, which gives 80. The file that
    // does not exist makes the exit code 1 but leaves the joined rows in place for the count
    // below.
    EXPECT_EQ(ctl.Run({"join", joined, target, target, dir.filePath(QStringLiteral("none.db"))}), 1);
    for (const char *line : {"rows copied: 80", "rows failed: 0", "files not opened: 1"})
        EXPECT_TRUE(ctl.Says(line)) << line << "\n" << ctl.out.toStdString();
    EXPECT_EQ(ctl.Run({"count", joined}), 0);
    EXPECT_EQ(ctl.out.trimmed(), QStringLiteral("80"));
    EXPECT_EQ(ctl.Run({"join", joined, target}), 1) << "the tools never replace a file";
    // Exit code 2 marks a bad argument, as against 1 for work refused or incomplete.
    EXPECT_EQ(ctl.Run({"make-old-files", "--dir", dir.path(), "--records", "x"}), 2);
}

TEST(ResultsCtlDataTools, RecollectsFromTheUnits)
{
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    for (int u : {1, 2, 3})
        emu.Unit(u).PressMany(unitemu::PressSpec {}, 25);

    // The program folder: the network, units 1 and 2 enabled, the data folder.
    QTemporaryDir folder;
    QFile settings(folder.filePath(QStringLiteral("varomek.din")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n[TWinComms]\nTimeout=500\n"
                                  "RetryCount=2\n")
                       .arg(net.LanAddress(), net.LocalAddress())
                       .toLatin1());
    settings.close();
    // The path has to be set before the two saves below, which are given no folder. The tool runs
    // in its own process and gets the folder by --folder, so only what is on disk reaches it.
    ProgramFolder::SetPath(folder.path());
    FFOLDER f;
    f.DataSave = folder.filePath(QStringLiteral("Data")) + QLatin1Char('/');
    ASSERT_TRUE(ReadWriteFolderFile(f, 1));
    TReceiveSettingTable receive;
    for (int u : {1, 2}) {
        // Records counts from 0, so unit 1 is entry 0. Unit 3 is left out, and its 25 presses must
        // not appear in the totals.
        receive.Records[u - 1].NumeReceive = 1;
        receive.Records[u - 1].WaveReceive = 2;
        receive.Records[u - 1].ReceiveSum = 3;
    }
    ASSERT_TRUE(receive.Save(TReceiveSettingTable::FileName()));
    ProgramFolder::SetPath(QString());

    Ctl ctl;
    ASSERT_EQ(ctl.Run({"recollect", "--folder", folder.path(), "--corrections", "20", "--check"}), 0)
        << ctl.out.toStdString();
    // Two enabled units at 20 results each give 40.
    EXPECT_TRUE(ctl.Says("units read: 2, not answering: 0, results missing: 40")) << ctl.out.toStdString();
    EXPECT_EQ(ctl.out.count(QStringLiteral("missing SP01")), 20);
    EXPECT_FALSE(ctl.Says("stored:"));
    EXPECT_TRUE(QDir(f.DataSave).entryList(QDir::Files).isEmpty()) << "a check writes nothing";
    // More than the ring holds: each result once, not once per turn round the ring.
    ASSERT_EQ(ctl.Run({"recollect", "--folder", folder.path(), "--corrections", "100", "--check"}), 0)
        << ctl.out.toStdString();
    EXPECT_TRUE(ctl.Says("results missing: 50")) << ctl.out.toStdString();
    EXPECT_EQ(ctl.out.count(QStringLiteral("missing SP01")), 25);

    ASSERT_EQ(ctl.Run({"recollect", "--folder", folder.path(), "--corrections", "25"}), 0) << ctl.out.toStdString();
    EXPECT_TRUE(ctl.Says("results missing: 50"));
    EXPECT_TRUE(ctl.Says("stored: 50"));
    EXPECT_TRUE(ctl.Says("failed: 0"));
    // The same request again finds all 50 in the data folder, so nothing is stored twice.
    ASSERT_EQ(ctl.Run({"recollect", "--folder", folder.path(), "--corrections", "25"}), 0);
    EXPECT_TRUE(ctl.Says("results missing: 0")) << ctl.out.toStdString();
    EXPECT_TRUE(ctl.Says("stored: 0"));

    // A unit that does not answer is counted.
    emu.Unit(2).EditFaults([](unitemu::UnitFaults &faults) { faults.offline = true; });
    // "units read" includes the silent unit: 2 read and 1 not answering, with 2 enabled.
    EXPECT_EQ(ctl.Run({"recollect", "--folder", folder.path(), "--check"}), 1);
    EXPECT_TRUE(ctl.Says("units read: 2, not answering: 1")) << ctl.out.toStdString();
    emu.Stop();
}

} // namespace
