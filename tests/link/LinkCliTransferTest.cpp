// varomek-linkcli's transfer verbs against varomek-unitemu running as a program with 8 units
// pressing every 300 ms: an upload oldest first, a backup restored into another unit and backed
// up again, and Ctrl-C during a restore.
#include "BackupImage.h"
#include "LoopbackNet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool WaitForText(QProcess &p, bool errorChannel, const QString &text, int ms, QString *seen)
{
    QElapsedTimer t;
    t.start();
    while (!seen->contains(text)) {
        if (t.elapsed() > ms || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(50);
        *seen += QString::fromUtf8(errorChannel ? p.readAllStandardError() : p.readAllStandardOutput());
    }
    return true;
}

struct CliRun {
    int code = -1;
    QString out, err;
};

std::vector<uint16_t> ReadImage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<uint16_t> words(size_t(bytes.size()) / 2);
    std::memcpy(words.data(), bytes.constData(), words.size() * 2);
    return words;
}

} // namespace

TEST(LinkCliTransfers, AgainstTheEmulatorProgram)
{
    LoopbackNet net;
    QTemporaryDir folder;
    {
        QFile settings(folder.filePath("varomek.din"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                           .arg(net.LanAddress(), net.LocalAddress())
                           .toLatin1());
        QFile exceptions(folder.filePath("BackupException.dls"));
        ASSERT_TRUE(exceptions.open(QIODevice::WriteOnly));
        exceptions.write("R000100,0002\r\n");
    }

    QProcess emu;
    emu.start(UNITEMU_PROGRAM, {"--net", QString::fromStdString(net.Net()), "--units", "1-8", "--auto", "300ms"});
    QString emuOut;
    ASSERT_TRUE(WaitForText(emu, false, "automatic pressing", 10000, &emuOut)) << emuOut.toStdString();
    // Unit 3 with settings of its own; unit 7 with words of its own that it keeps.
    emu.write("write 3 R001000 11 22 33\nwrite 7 R000100 4660 86\n");
    ASSERT_TRUE(WaitForText(emu, false, "written\nwritten", 5000, &emuOut));
    QThread::msleep(1200);      // a few pressings on every unit

    auto run = [&](const QStringList &args) {
        CliRun r;
        QProcess p;
        p.start(VAROMEK_LINKCLI, QStringList {"--folder", folder.path()} + args);
        if (p.waitForFinished(60000))
            r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };

    // Upload: one line per record, oldest first.
    CliRun up = run({"upload", "5"});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    const QStringList lines = up.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << up.out.toStdString();
    int last = 0;
    for (const QString &line : lines) {
        const auto m = QRegularExpression("index +(\\d+)").match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int index = m.captured(1).toInt();
        EXPECT_GT(index, last) << line.toStdString();
        last = index;
    }

    // Backup of 3, restored into 7, backed up again: equal but for 7's kept words.
    const QString a = folder.filePath("a.img"), b = folder.filePath("b.img");
    CliRun r1 = run({"backup", "3", a});
    ASSERT_EQ(r1.code, 0) << r1.err.toStdString();
    CliRun r2 = run({"restore", a, "7"});
    ASSERT_EQ(r2.code, 0) << r2.err.toStdString();
    CliRun r3 = run({"backup", "7", b});
    ASSERT_EQ(r3.code, 0) << r3.err.toStdString();
    const auto imageA = ReadImage(a), imageB = ReadImage(b);
    ASSERT_EQ(imageA.size() * 2, sizeof(STBACKUPIMAGE));
    ASSERT_EQ(imageB.size(), imageA.size());
    EXPECT_EQ(imageA[1000], 11);
    EXPECT_EQ(imageB[100], 4660);
    EXPECT_EQ(imageB[101], 86);
    int differing = 0;
    for (size_t w = 0; w < imageA.size(); ++w)
        if (w != 100 && w != 101 && imageA[w] != imageB[w])
            ++differing;
    EXPECT_EQ(differing, 0);
    QFile history(folder.filePath("OperationHistory.txt"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QString historyText = QString::fromUtf8(history.readAll());
    EXPECT_TRUE(historyText.contains("\"varomek-linkcli\",\"07\"")) << historyText.toStdString();

    // An image that does not look like a unit's settings (all zeros) is refused with its reason
    // and nothing is sent; --force sends it all the same.
    const QString zeros = folder.filePath("zeros.img");
    {
        QFile z(zeros);
        ASSERT_TRUE(z.open(QIODevice::WriteOnly));
        ASSERT_EQ(z.write(QByteArray(int(sizeof(STBACKUPIMAGE)), '\0')), qint64(sizeof(STBACKUPIMAGE)));
    }
    CliRun refused = run({"restore", zeros, "8"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("every word is 0x0000: no unit's settings; nothing sent")) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains("restore ")) << "no transfer started";
    CliRun forced = run({"restore", zeros, "8", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err.toStdString();

    // Ctrl-C during a slow restore: reported as cancelled.
    emu.write("fault 7 delay=20ms\n");
    ASSERT_TRUE(WaitForText(emu, false, "faults set", 5000, &emuOut));
    QProcess restore;
    restore.start(VAROMEK_LINKCLI, {"--folder", folder.path(), "restore", a, "7"});
    QString err;
    ASSERT_TRUE(WaitForText(restore, true, "restore", 10000, &err)) << err.toStdString();
    QThread::msleep(300);
    ::kill(pid_t(restore.processId()), SIGINT);
    ASSERT_TRUE(restore.waitForFinished(30000));
    err += QString::fromUtf8(restore.readAllStandardError());
    EXPECT_EQ(restore.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains("restore cancelled")) << err.toStdString();

    emu.write("quit\n");
    emu.closeWriteChannel();
    if (!emu.waitForFinished(5000))
        emu.kill();
}
