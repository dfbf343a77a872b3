// varomek-linkcli save and collate against an emulated unit, with the demo definition.
#include "LoopbackNet.h"
#include "UnitEmulator.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Saves 140 words of emulated unit 3 to an image, then collates the unit against that image before
// and after two words change. The exit codes tell the outcomes apart: 0 agreement or success, 3
// differences, 2 refused input, 1 a unit that failed to answer.
TEST(LinkCliImage, SavesAndCollatesAUnitsWords)
{
    LoopbackNet net;
    unitemu::UnitEmulator emu;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {3};
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    ASSERT_TRUE(emu.Unit(3).WriteWords('R', 200, {0, 500, 0, 77, 0xFF00}));

    QTemporaryDir folder;
    QFile settings(folder.filePath("varomek.din"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                       .arg(net.LanAddress(), net.LocalAddress())
                       .toLatin1());
    // Closed before the tool runs, since buffered text would not be visible to the other process.
    settings.close();
    const QString image = folder.filePath("tool.img");
    const QString demo = QStringLiteral(VAROMEK_SOURCE_DIR "/tests/shell/data/collation/demo.dls");
    // Gives the exit code, or -1 after 30 seconds without an end; in that case out keeps the text
    // of the previous run.
    auto run = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.start(VAROMEK_LINKCLI, QStringList{"--folder", folder.path()} + args);
        if (!p.waitForFinished(30000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    ASSERT_EQ(run({"save", "3", "R000200", "140", image}, &out), 0) << qPrintable(out);
    QFile saved(image);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(bytes.size(), 280);
    // The image holds each word low byte first: 500 is 0x01F4 and is stored as F4 01, and 0xFF00
    // as 00 FF. The explicit length 10 is needed because the literal contains zero bytes.
    EXPECT_EQ(bytes.left(10), QByteArray("\x00\x00\xF4\x01\x00\x00\x4D\x00\x00\xFF", 10));

    EXPECT_EQ(run({"collate", "3", "R000200", "140", demo, image}, &out), 0);
    EXPECT_EQ(out, "All items agree.\n");
    ASSERT_TRUE(emu.Unit(3).WriteWords('R', 203, {1234}));
    ASSERT_TRUE(emu.Unit(3).WriteWords('R', 204, {0x00FF}));
    EXPECT_EQ(run({"collate", "3", "R000200", "140", demo, image}, &out), 3);
    // Display is the value from the saved image, SRAM the one now in the unit. R000204 is compared
    // as a signed word: 0xFF00 shows as -256, 0x00FF as 255.
    EXPECT_EQ(out, "Scale 1/1000, low word: Display 77, SRAM 1234\nR000204: Display -256, SRAM 255\n");

    // Bad arguments are refused before anything is sent; a unit that does not answer fails.
    EXPECT_EQ(run({"collate", "3", "R000200", "141", demo, image}, &out), 2);
    EXPECT_EQ(run({"collate", "3", "R000200", "140", folder.filePath("none.dls"), image}, &out), 2);
    // A definition that compares nothing is no agreement.
    for (const char *text : {"", "; nothing\n", "junk junk junk\n"}) {
        QFile empty(folder.filePath("empty.dls"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.write(text);
        empty.close();
        EXPECT_EQ(run({"collate", "3", "R000200", "140", folder.filePath("empty.dls"), image}, &out), 2) << text;
        EXPECT_FALSE(out.contains(QStringLiteral("agree"))) << text;
    }
    EXPECT_EQ(run({"save", "3", "R000200", "0", image}, &out), 2);
    EXPECT_EQ(run({"save", "3", "R000200", "140"}, &out), 2);
    // Only unit 3 was started, so unit 4 stays silent; the failed save must leave no image file
    // behind.
    EXPECT_EQ(run({"save", "4", "R000200", "140", folder.filePath("four.img")}, &out), 1);
    EXPECT_FALSE(QFile::exists(folder.filePath("four.img")));
    emu.Stop();
}
