// The program's readers and writers against hostile files. Readers: a FIFO, a folder, a link to
// /dev/zero, an empty file, a sparse gigabyte and random bytes are refused at once (a FIFO would
// block, the others be read whole) with their reason, and the file stays as it was. Writers: a
// symbolic link at the path is replaced by a regular file with the new content, its target
// never changes.
#include "BackupImage.h"
#include "FileManager.h"
#include "HostileFiles.h"
#include "IniFile.h"
#include "LoadCorrectionFit.h"
#include "MemoryControl.h"
#include "ProgramFiles.h"
#include "ProgramMacro.h"
#include "ProgramRows.h"
#include "SafeOpen.h"
#include "SimulationFiles.h"
#include "SystemData.h"
#include "ToolFile.h"
#include "ToolProofread.h"
#include "ToolTable.h"
#include "VoltageWaveTool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

struct TReadOutcome {
    bool taken = false;
    QString why;            // the reader's own message, else the opener's last refusal
};

// One reader wrapped to a common signature. The two flags hold what may differ by format; for the
// remaining hostile kinds refusal is expected of every reader.
struct TReaderCase {
    const char *name;
    const char *file;
    std::function<TReadOutcome(const QString &)> read;
    bool emptyTaken;        // an empty list is a list
    bool randomTaken;       // 3001 random bytes: what the reader makes of them is its format's matter
};

// Readers without a message of their own leave the reason empty, and the opener's last fault is
// used. That fault is kept outside the reader, so it must be cleared before each read.
TReadOutcome Outcome(bool taken, const QString &why = QString())
{
    return {taken, why.isEmpty() ? LastFileFaultText() : why};
}

// Readers that return bare lines have no status, so a non-empty result counts as taken. That is
// why an empty file is not taken for the memory control items and the macro, while the memo list,
// which reports success itself, accepts one.
const TReaderCase kReaders[] = {
    {"tool MCU proofread file", "X.dtm",
     [](const QString &p) {
         STTOOLMCUDATA r {};
         QString why;
         const bool ok = ReadToolMcuFile(p, &r, &why);
         return Outcome(ok, why);
     },
     false, true},
    {"tool proofread file", "X.dti",
     [](const QString &p) {
         STTOOLPROOFREAD r {};
         QString why;
         const bool ok = ReadToolProofFile(p, &r, &why);
         return Outcome(ok, why);
     },
     false, false},
    {"correction coefficient file", "fit.csv",
     [](const QString &p) {
         TFitSheet s;
         QString why;
         // The reader fills the reason while the arguments are being evaluated. This works because
         // Outcome takes it by reference and looks at it only after the call.
         return Outcome(ReadCoefficientFile(p, s, nullptr, &why) == FIT_FILE_READ, why);
     },
     false, false},
    {"voltage wave file", "X.dvd",
     [](const QString &p) {
         // This reader gives no reason, so Outcome falls back on the opener's. The record lives on
         // the heap, not on the test's stack.
         auto w = std::make_unique<STVOLTAGEWAVE>();
         return Outcome(VoltageWaveTool::ReadWaveFile(p, *w));
     },
     false, false},
    // The settings images (VWaveSetting.ddt, ...) are set aside as .bad instead: their own test.
    {"memory control items", "MemoryControlItems.dls",
     [](const QString &p) { return Outcome(!MemoryControl::ReadListLines(p).isEmpty()); }, false, true},
    {"file manager memo list", "dpg.dls",
     [](const QString &p) {
         FileManager::TMemoList l;
         return Outcome(l.Load(p));
     },
     true, true},
    {"program file", "X.dpg",
     [](const QString &p) {
         TProgramRows rows;
         TProgramFileHeader h {};
         return Outcome(LoadProgramFile(p, rows, &h));
     },
     false, false},
    {"tool table", "X.tlst",
     [](const QString &p) {
         QStringList lines;
         return Outcome(LoadToolTextLines(p, lines));
     },
     true, true},
    {"program macro", "X.dmc", [](const QString &p) { return Outcome(!ReadMacroFile(p).isEmpty()); }, false, true},
    {"backup exceptions", "BackupException.dls",
     [](const QString &p) {
         std::vector<TBackupException> list;
         return Outcome(LoadBackupExceptions(p, &list));
     },
     true, true},
    {"I/O list (settings text)", "IOlist.dls",
     [](const QString &p) { return Outcome(TMemIniFile(p).Readable()); }, true, true},
    {"simulation data", "X.dsd",
     [](const QString &p) {
         auto r = std::make_unique<STSIMULATE>();
         return Outcome(LoadWaveFile(p, *r));
     },
     false, false},
};

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
// Opening follows links, so for a link this returns the target's bytes.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool IsRegularNotLink(const QString &path)
{
    struct stat st {};
    // lstat describes the link itself. With stat, a link to a regular file would pass as regular.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TEST(HostileFiles, EveryReaderRefusesAtOnceWithItsReason)
{
    for (const TReaderCase &r : kReaders) {
        for (const THostileCase &c : kHostileCases) {
            SCOPED_TRACE(std::string(r.name) + " / " + c.name);
            // A new folder for each pair, so no file left by one case can affect the next.
            QTemporaryDir dir;
            const QString path = dir.filePath(QLatin1String(r.file));
            ASSERT_TRUE(MakeHostileFile(c.kind, path));
            // The state is compared through HostileFileState and not through Bytes, whose plain
            // open and readAll would block on a FIFO and find no end in /dev/zero.
            const QByteArray before = HostileFileState(path);
            // Without this, the reason from the previous case could satisfy the checks below.
            ClearLastFileFault();
            const TReadOutcome out = r.read(path);
            EXPECT_EQ(HostileFileState(path), before);
            // Empty and random files are regular ones the opener may accept, so only the reader's
            // verdict is compared and no reason is asked for.
            if (c.kind == THostile::Empty) {
                EXPECT_EQ(out.taken, r.emptyTaken);
                continue;
            }
            if (c.kind == THostile::Random) {
                EXPECT_EQ(out.taken, r.randomTaken);
                continue;
            }
            EXPECT_FALSE(out.taken);
            EXPECT_TRUE(out.why.contains(QLatin1String(c.reason))) << qPrintable(out.why);
            // The message must name the file as well as the reason.
            EXPECT_TRUE(out.why.contains(path)) << qPrintable(out.why);
        }
    }
}

// Where the reader has words of its own, an empty file is named as empty.
TEST(HostileFiles, EmptyFilesAreNamedEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.dtm"));
    ASSERT_TRUE(MakeHostileFile(THostile::Empty, path));
    QString why;
    STTOOLMCUDATA r {};
    EXPECT_FALSE(ReadToolMcuFile(path, &r, &why));
    EXPECT_EQ(why, path + QStringLiteral(": empty"));
    // The same path serves both readers: emptiness is reported before the extension or format
    // matters. The result is FIT_FILE_NOT_OURS, and the reason of the first reader is overwritten.
    TFitSheet s;
    EXPECT_EQ(ReadCoefficientFile(path, s, nullptr, &why), FIT_FILE_NOT_OURS);
    EXPECT_EQ(why, path + QStringLiteral(": empty"));
}

namespace {
// One writer wrapped to a common signature. It returns the writer's own success, and the test then
// checks the disk.
struct TWriterCase {
    const char *name;
    const char *file;
    std::function<bool(const QString &)> write;
};

// Mostly default contents are written, since only the way the file gets to its path matters. The
// result must still not be empty.
const TWriterCase kWriters[] = {
    {"tool MCU proofread file", "X.dtm", [](const QString &p) { return WriteToolMcuFile(p, STTOOLMCUDATA {}); }},
    {"tool proofread file", "X.dti", [](const QString &p) { return WriteToolProofFile(p, STTOOLPROOFREAD {}); }},
    {"correction coefficient file", "fit.csv", [](const QString &p) { return WriteCoefficientFile(p, TFitSheet {}); }},
    {"voltage wave file", "X.dvd",
     [](const QString &p) {
         auto w = std::make_unique<STVOLTAGEWAVE>();
         return VoltageWaveTool::WriteWaveFile(p, *w);
     }},
    {"voltage wave settings", "VWaveSetting.ddt",
     [](const QString &p) { return VoltageWaveTool::SaveSetting(p, VoltageWaveTool::DefaultSetting()); }},
    {"file manager memo list", "dpg.dls",
     [](const QString &p) {
         FileManager::TMemoList l;
         l.Set(QStringLiteral("/a.dpg"), QStringLiteral("memo"));
         return l.Save(p);
     }},
    {"program file", "X.dpg",
     [](const QString &p) {
         TProgramRows rows;
         return SaveProgramFile(p, rows, TProgramFileHeader {});
     }},
    {"tool file", "X.dtl", [](const QString &p) { return WriteToolFile(p, STTOOLDATA {}); }},
    {"settings text", "IOlist.dls",
     [](const QString &p) {
         // WriteString gives no result to pass on, so true is returned and the checks on the disk
         // carry this case. The text must be in the file by the time the lambda returns.
         TIniFile(p).WriteString(QStringLiteral("Input"), QStringLiteral("01"), QStringLiteral("x"));
         return true;
     }},
    {"whole image", "Zone.ddt",
     [](const QString &p) {
         // The array is 8 bytes, five letters padded with zeros, and its full size is written, not
         // the length of the text.
         const char image[8] = "image";
         return TSystemData::WriteWholeFile(p, image, int(sizeof image));
     }},
};
} // namespace

TEST(HostileFiles, EveryWriterReplacesALinkAndNeverItsTarget)
{
    for (const TWriterCase &w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        {
            // The inner block closes the file, so its bytes are on disk before a writer runs.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the target's own bytes");
        }
        const QString path = dir.filePath(QLatin1String(w.file));
        // A writer that simply opened the path would follow this link and overwrite the target.
        // Replacing the directory entry leaves the target alone, and the next checks tell the two
        // apart.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        EXPECT_TRUE(w.write(path));
        EXPECT_EQ(Bytes(target), QByteArray("the target's own bytes"));
        EXPECT_TRUE(IsRegularNotLink(path));
        // A new regular file alone is not enough: the content must have arrived in it.
        EXPECT_FALSE(Bytes(path).isEmpty());
    }
}

// The CSV writers append in place: onto a link, a FIFO or a link to a device they refuse at once
// (a FIFO would hold the storing thread for good) and the target is untouched.
TEST(HostileFiles, AppendsRefuseLinksAndFifosWithoutBlocking)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep\n");
    }
    // Three paths that must not be appended to: a link to an ordinary file, a FIFO nobody reads,
    // and a link to a device.
    const QString link = dir.filePath(QStringLiteral("NUM_1.csv"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = dir.filePath(QStringLiteral("NUM_2.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::Fifo, fifo));
    const QString zero = dir.filePath(QStringLiteral("NUM_3.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::LinkToZero, zero));
    for (const QString &p : {link, fifo, zero}) {
        // Both block arguments must lead to the same refusal, so neither way into the writer skips
        // the check.
        for (int block : {-1, 0}) {
            SCOPED_TRACE(qPrintable(p + QStringLiteral(" block %1").arg(block)));
            ClearLastFileFault();
            EXPECT_FALSE(TSystemData::WriteFileBlock(p, "line\n", 5, block));
            // The link to an ordinary file gets this text as well: the path itself is judged, not
            // what it points to.
            EXPECT_EQ(LastFileFaultText(), p + QStringLiteral(": not a regular file"));
        }
    }
    EXPECT_EQ(Bytes(target), QByteArray("keep\n"));
    const QString fresh = dir.filePath(QStringLiteral("NUM_4.csv"));
    // The control case: a missing file is created, and the second call adds to it, so the refusals
    // above are not simply a writer that never works.
    EXPECT_TRUE(TSystemData::WriteFileBlock(fresh, "line\n", 5, -1));
    EXPECT_TRUE(TSystemData::WriteFileBlock(fresh, "line\n", 5, -1));
    EXPECT_EQ(Bytes(fresh), QByteArray("line\nline\n"));
}
