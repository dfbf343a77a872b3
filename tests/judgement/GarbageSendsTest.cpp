// Every command-line tool that sends a file to a unit, fed files that are not what they claim
// (empty, zeros, 0xFF, random bytes, counts out of range, the wrong size): each refuses with the
// reason, exits 1, and the unit gets no write at all.
#include "LinkCliRig.h"
#include "UnitFrame.h"
#include "ZoneData.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Each case writes one bad file into the rig's folder, runs the tool as a separate process against
// the emulated units, and judges it by exit code, a phrase in standard error and the units' frame
// log. The case table supplies program, arguments and bytes, while the helpers here build those
// bytes and count write frames. All cases share one frame log, so it is cleared before the first
// case and after each one. A closing round trip with a good file shows that a count of zero means
// something.
QByteArray Random(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes on every run, so the reason a case expects stays valid.
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// A zone file whose upper line claims count points.
QByteArray ZoneWithCount(int32_t count)
{
    // The record is about 168 KB, so it lives on the heap and not on the stack.
    auto record = std::make_unique<STZONEDATA>();
    ZoneData::SetDefaults(*record);
    // All else keeps its defaults, so a refusal points at this count: 65 is one past the limit of
    // 64, and 0x7FFFFFFF is 2147483647, the largest int32_t.
    record->UpperLine.Count = count;
    // QByteArray copies the bytes here, so the result outlives the record.
    return QByteArray(reinterpret_cast<const char *>(record.get()), int(sizeof(STZONEDATA)));
}

// The write frames the units took (reads are how every tool starts).
int Writes(const unitemu::UnitEmulator &emu)
{
    int n = 0;
    for (const auto &e : emu.FrameLog()) {
        unitemu::Request r;
        // The order matters: r.write is looked at only after the frame parsed as a request. A
        // logged frame that does not parse is not counted.
        if (!e.outgoing && unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) == unitemu::FrameStatus::Ok && r.write)
            ++n;
    }
    return n;
}

// The motor type cases have no "FILE" among their arguments: the tool finds that file through the
// tool table TYPE-R.
struct Case {
    const char *what;
    const char *program;
    QStringList args;           // "FILE" stands for the file
    const char *file;           // name in the folder
    QByteArray bytes;
    const char *reason;         // in what the tool says
};

} // namespace

TEST(GarbageSends, EveryToolRefusesAFileThatIsNotWhatItClaimsAndWritesNothing)
{
    CliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // The filled setting images and zone files have their full size, so it is the content that
    // gets refused and not the length.
    const int image = 129152, zone = int(sizeof(STZONEDATA));
    const QStringList tool = {"send", "2", "FILE"}, table = {"send", "2", "--table", "TYPE-R"};
    const QStringList restore = {"restore", "FILE", "2"}, zoneSend = {"zone-send", "2", "5", "FILE"};
    const QStringList put = {"table", "put", "2", "FILE"}, judge = {"table-send", "2", "5", "FILE"};
    const Case cases[] = {
        {"tool file, empty", VAROMEK_TOOLCTL, tool, "t.dtl", QByteArray(), "empty"},
        {"tool file, zeros", VAROMEK_TOOLCTL, tool, "t.dtl", QByteArray(4096, '\0'), "names no tool type"},
        {"tool file, 0xFF", VAROMEK_TOOLCTL, tool, "t.dtl", QByteArray(4096, '\xff'), "names no tool type"},
        {"tool file, random", VAROMEK_TOOLCTL, tool, "t.dtl", Random(4096, 1), "names no tool type"},
        {"tool file, a type and nothing else", VAROMEK_TOOLCTL, tool, "t.dtl",
         "[Tool parametor]\nTool_type_name=TYPE-R\n", "keys missing: Full_scale"},
        {"motor type file, empty", VAROMEK_TOOLCTL, table, "ToolTable/R.mot", QByteArray(), "R.mot: empty"},
        {"motor type file, zeros", VAROMEK_TOOLCTL, table, "ToolTable/R.mot", QByteArray(4096, '\0'),
         "names none of the motor fields"},
        {"motor type file, random", VAROMEK_TOOLCTL, table, "ToolTable/R.mot", Random(4096, 2),
         "names none of the motor fields"},
        {"setting image, zeros", VAROMEK_LINKCLI, restore, "u.img", QByteArray(image, '\0'), "every word is 0x0000"},
        {"setting image, 0xFF", VAROMEK_LINKCLI, restore, "u.img", QByteArray(image, '\xff'), "every word is 0xffff"},
        {"setting image, random", VAROMEK_LINKCLI, restore, "u.img", Random(image, 3), "used flag of program 1"},
        {"setting image, empty", VAROMEK_LINKCLI, restore, "u.img", QByteArray(), "empty"},
        {"zone file, empty", VAROMEK_JUDGECTL, zoneSend, "z.dzd", QByteArray(), "empty"},
        {"zone file, 0xFF", VAROMEK_JUDGECTL, zoneSend, "z.dzd", QByteArray(zone, '\xff'), "outside 0..64"},
        {"zone file, random", VAROMEK_JUDGECTL, zoneSend, "z.dzd", Random(zone, 4), "outside 0..64"},
        {"zone file, count 0x7FFFFFFF", VAROMEK_JUDGECTL, zoneSend, "z.dzd", ZoneWithCount(0x7FFFFFFF),
         "point count 2147483647 is outside 0..64"},
        {"zone file, count 65", VAROMEK_JUDGECTL, zoneSend, "z.dzd", ZoneWithCount(65), "outside 0..64"},
        {"program table, random", VAROMEK_PROGCTL, put, "t.dpt", Random(512, 5), "no value the unit can hold"},
        {"program table, 0xFF", VAROMEK_PROGCTL, put, "t.dpt", QByteArray(512, '\xff'), "no value the unit can hold"},
        {"program table, one byte long", VAROMEK_PROGCTL, put, "t.dpt", QByteArray(513, '\0'), "too large"},
        {"program table, short", VAROMEK_PROGCTL, put, "t.dpt", QByteArray(511, '\0'), "511 bytes"},
        {"program table, empty", VAROMEK_PROGCTL, put, "t.dpt", QByteArray(), "empty"},
        {"judge table, random", VAROMEK_JUDGECTL, judge, "t.djt", Random(192, 6), "no value the unit can hold"},
        {"judge table, long", VAROMEK_JUDGECTL, judge, "t.djt", QByteArray(193, '\0'), "too large"},
    };
    // The tool table of the motor cases: a good table naming the motor type file under test.
    QDir(rig.folder.path()).mkpath(QStringLiteral("ToolTable"));
    QFile t(rig.folder.filePath(QStringLiteral("ToolTable/TYPE-R.tlst")));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("Motor_type_file    , R.mot\r\nTool_type_name     , TYPE-R\r\nFull_scale         , 250\r\n");
    // Closing flushes the buffered text, so the tools started below can read it.
    t.close();

    rig.emu.ClearFrameLog();
    for (const Case &c : cases) {
        QFile f(rig.folder.filePath(QLatin1String(c.file)));
        // Cases reuse names such as t.dpt, so each must start from an empty file: after the
        // 513-byte case, the 511-byte one must not keep two old bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        QStringList args = c.args;
        // This changes the copy in args; lists without "FILE" pass through as they are.
        args.replaceInStrings(QStringLiteral("FILE"), f.fileName());
        QProcess p;
        p.start(QString::fromLocal8Bit(c.program), QStringList {"--folder", rig.folder.path()} + args);
        ASSERT_TRUE(p.waitForFinished(60000)) << c.what;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << c.what << ": " << err.toStdString();
        // Exit code 1 alone could come from some unrelated failure, so the text must also name the
        // expected cause.
        EXPECT_TRUE(err.contains(QLatin1String(c.reason))) << c.what << ": " << err.toStdString();
        EXPECT_EQ(Writes(rig.emu), 0) << c.what << ": a unit got a write";
        rig.emu.ClearFrameLog();
    }

    // The same way a good tool file does reach the unit: the count above can see a send.
    const QString good = rig.folder.filePath(QStringLiteral("good.dtl"));
    // Returns -1 when the tool does not finish within 60 seconds, which cannot be mistaken for its
    // success code 0.
    const auto toolctl = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_TOOLCTL), QStringList {"--folder", rig.folder.path()} + args);
        return p.waitForFinished(60000) ? p.exitCode() : -1;
    };
    ASSERT_EQ(toolctl({"get", "2", good}), 0);
    // The get above has left its own frames in the log, so it is emptied to let the count cover
    // the send alone.
    rig.emu.ClearFrameLog();
    EXPECT_EQ(toolctl({"send", "2", good}), 0);
    EXPECT_GT(Writes(rig.emu), 0);
}
