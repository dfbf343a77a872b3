// varomek-collectdemo with its units in-process losing a tenth of the requests: whatever was not
// collected is still held by the units or counted lost, nothing went missing unaccounted.
#include "LoopbackNet.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LinkCliCollectDemo, TenPercentRequestLossLosesNothingTheUnitsStillHold)
{
    LoopbackNet net;
    QTemporaryDir folder;
    QProcess p;
    p.start(VAROMEK_COLLECTDEMO, {"--folder", folder.path(), "--seconds", "3", "--emulate", "--net",
                                  QString::fromStdString(net.Net()), "--units", "1-2", "--auto", "700ms",
                                  "--drop", "0.1"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString last = lines.last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("collected "))) << qPrintable(out);
    EXPECT_TRUE(last.contains(QStringLiteral("ring dropped 0;"))) << qPrintable(last);
    EXPECT_TRUE(last.endsWith(QStringLiteral("missing unaccounted 0"))) << qPrintable(last);
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(out) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
}
