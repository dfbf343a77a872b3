// varomek-progctl curve: the curve editor's average of a day file's stored waves, without a window.
#include "SimulationFiles.h"

#include "AtomicFile.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// Runs the real program as a separate process on a temporary folder of its own. out and err hold
// the texts of the latest run that finished, so they must be read before the next Run.
struct CurveRig {
    QTemporaryDir folder;
    QString out, err;
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_PROGCTL), QStringList{"--folder", folder.path()} + args);
        // Also false when the program could not be started. -1 then differs from the exit codes 0,
        // 1 and 2 that the tests expect.
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString File(const char *name) const { return folder.filePath(QLatin1String(name)); }
};

// Rows 1..n: demo results whose wave i has 100 + 10 i samples on the line load = (i + 1) x stroke.
void StoreRows(const QString &day, int n, int oneSampleRow = 0)
{
    TDBModule db;
    for (int i = 0; i < n; ++i) {
        auto w = std::make_unique<VMKWAVE>();
        STZONEPAIR zone {};
        MakeDemoResult(i, DateText::Encode(QDate(2026, 12, 17), QTime(6, 0)), 10, w.get(), &zone);
        // Rows count from 1 and i from 0, so the default oneSampleRow of 0 matches no row.
        w->SampleCount = int16_t(i + 1 == oneSampleRow ? 1 : 100 + 10 * i);
        for (int k = 0; k < w->SampleCount; ++k) {
            w->Stroke[k] = 0.1f * float(k);
            w->Load[k] = float(i + 1) * w->Stroke[k];
        }
        ASSERT_TRUE(db.StoreResult(day, *w)) << db.LastError().toStdString();
    }
    // Lets go of the day file before the caller starts the program on it.
    db.ReleaseKeptConnection();
}
}

TEST(ProgCtlCurve, WritesTheEditorsCurveOfTheGivenRows)
{
    CurveRig rig;
    const QString day = rig.File("2026-12-17.db");
    StoreRows(day, 4);
    // Row 2 is left out on purpose: with it the average load at 5 mm would be 50 / 4 = 12.5
    // instead of 40 / 3.
    ASSERT_EQ(rig.Run({"curve", day, "1,3-4", "--points", "20", "--out", rig.File("w.dsd"), "--dsi",
                       rig.File("w.dsi")}),
              0)
        << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("waves 3\npoints 20\n"))) << rig.out.toStdString();

    // The .dsi holds rows 1, 3, 4 and the curve; the .dsd is the editor's Make File of it.
    auto record = std::make_unique<STSIMULATE>();
    ASSERT_TRUE(LoadWaveFile(rig.File("w.dsi"), *record));
    EXPECT_EQ(record->Waves.Count, 3);
    // Wave[1] is the second chosen row, row 3, stored with i = 2: 100 + 10 x 2 = 120 samples.
    EXPECT_EQ(record->Waves.Wave[1].Wave.SampleCount, 120);
    EXPECT_EQ(record->DataCount, 20);
    // Draws the curve again from the saved record, so the .dsd is compared with what the editor's
    // own functions make of the same data.
    const TSimSeries drawn = DrawWaves(*record, record->DataCount, TSimDrawMode::Generated);
    ASSERT_EQ(drawn[kSimCurveSeries].size(), 20u);
    QByteArray dsd;
    ASSERT_TRUE(ReadFileBytes(rig.File("w.dsd"), &dsd));
    EXPECT_EQ(dsd, SimulationDataText(drawn[kSimCurveSeries]));
    // One CR LF for each of the 20 points, the last one included.
    EXPECT_EQ(dsd.count("\r\n"), 20);
    // At 5 mm all three waves count: loads 5, 15 and 20.
    EXPECT_NEAR(AverageLoadAt(drawn, 5.0), 40.0 / 3.0, 1e-3);
}

TEST(ProgCtlCurve, RefusesWhatGivesNoCurve)
{
    CurveRig rig;
    const QString day = rig.File("2026-12-17.db");
    // Row 1 gets a single sample and row 2 the usual 110, so row 2 is the one that can give a
    // curve.
    StoreRows(day, 2, 1);
    struct Case {
        QStringList args;
        int exit;
    };
    // Exit code 1 means that the data gave no curve, 2 that the arguments were refused. 1-11 gives
    // 2 although the file has only two rows, and the last case may not write its output over the
    // day file it reads.
    const Case cases[] = {
        {{"curve", day, "1", "--out", rig.File("a.dsd")}, 1},             // one sample: no curve
        {{"curve", day, "2,9", "--out", rig.File("a.dsd")}, 1},           // row 9 is not there
        {{"curve", rig.File("none.db"), "1", "--out", rig.File("a.dsd")}, 1},
        {{"curve", day, "1-11", "--out", rig.File("a.dsd")}, 2},          // more than ten
        {{"curve", day, "2", "--points", "9", "--out", rig.File("a.dsd")}, 2},
        {{"curve", day, "2", "--points", "1001", "--out", rig.File("a.dsd")}, 2},
        {{"curve", day, "0", "--out", rig.File("a.dsd")}, 2},
        {{"curve", day, "2"}, 2},
        {{"curve", day, "2", "--out", day}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rig.Run(c.args), c.exit) << c.args.join(' ').toStdString() << "\n" << rig.err.toStdString();
    // No refused run may leave an output file behind.
    EXPECT_FALSE(QFile::exists(rig.File("a.dsd")));
    // 10 points are accepted where 9 were refused. The run also shows that the day file is still
    // readable after being named as the output.
    EXPECT_EQ(rig.Run({"curve", day, "2", "--points", "10", "--out", rig.File("b.dsd")}), 0) << rig.err.toStdString();
}
