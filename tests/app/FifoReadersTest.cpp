// A FIFO where a reader's file belongs: every reader refuses it at once instead of waiting for a
// writer that never comes (a receive thread or the GUI thread would hang there).
#include "AtomicFile.h"
#include "BackupImage.h"
#include "Files.h"
#include "IniFile.h"
#include "Mdb.h"
#include "OldDataFiles.h"
#include "PostJudge.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "ReceiveSetting.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ToolTable.h"
#include "WaveSetting.h"
#include "WinComms.h"
#include "ZoneFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {
// Drives a table of reader calls through one loop: each row names a file and wraps a reader so
// that its outcome becomes a single bool. The test makes a FIFO under that name in a temporary
// program folder, then passes the row's call and path to EndsWithinASecond, which runs it on
// another thread. A row passes only if the call returns in time and reports that nothing was read.
struct Reader {
    const char *what;
    const char *file;                        // the FIFO's name in the folder
    std::function<bool(const QString &)> read;   // true when it (wrongly) read something
};

// Runs the read on its own thread: a reader that blocks fails the test instead of hanging it.
bool EndsWithinASecond(const std::function<bool(const QString &)> &read, const QString &path, bool *readSomething)
{
    // Shared because this function can return on a timeout while the reader is still blocked: the
    // thread's own reference keeps the promise alive for a late set_value. The read and the path
    // are copied for the same reason.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    // Detached, since joining a blocked reader would hang the test too. A future taken from a
    // promise, unlike one from std::async, does not wait in its destructor.
    std::thread([read, path, result] { result->set_value(read(path)); }).detach();
    if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
        return false;
    *readSomething = done.get();
    return true;
}
}

TEST(FifoReaders, EveryReaderRefusesAFifoAtOnce)
{
    TempProgramFolder folder;
    // The old data's index beside a FIFO in place of its wave data.
    {
        uint8_t index[OLD_INDEX_SIZE] = {};
        index[0] = 10;
        ASSERT_TRUE(TSystemData::WriteWholeFile(folder.File("old.dgi"), index, OLD_INDEX_SIZE));
    }
    // A refusal shows as a false return, a file left unopened, or an empty string or list. Each
    // lambda keeps its output local, since a blocked call may outlive the test body.
    const std::vector<Reader> readers = {
        {"waveform settings", "WaveSetting.ddt",
         [](const QString &p) { STWAVESETTING s; return TWaveSettingFile::Read(p, s); }},
        {"waveform view settings", "WaveSettingView.ddt",
         [](const QString &p) { STWAVESETTING s; return TWaveSettingFile::Read(p, s); }},
        {"post-judge registration", "PostJudgeRegistration.ddt",
         [](const QString &) {
             // The path is ignored here, so this row depends on the FIFO having the name that
             // LoadSaveRegistration itself opens.
             auto list = std::make_unique<STPOSTJUDGEREGIST>();
             return TPostJudge().LoadSaveRegistration(*list, 0);
         }},
        {"post-judge file", "a.dpj",
         [](const QString &p) { auto r = std::make_unique<STPOSTJUDGEFILE>(); return TPostJudgeFiles::ReadFile(p, *r); }},
        {"zone file", "a.dzd", [](const QString &p) { STZONEPAIR z; return LoadZoneFile(p, z); }},
        {"collation definition", "def.dls",
         [](const QString &p) {
             QStringList results;
             const char image[4] = {};
             return TSystemData::CollateImages(p, image, results, image, 4);
         }},
        {"settings image", "image.ddt",
         [](const QString &p) { char b[16]; return TSystemData::ReadWholeFile(p, b, 16); }},
        {"settings block", "blocks.ddt",
         [](const QString &p) { char b[16]; return TSystemData::ReadFileBlock(p, b, 16, 1); }},
        {"backup exceptions", "BackupException.dls",
         [](const QString &p) { std::vector<TBackupException> l; return LoadBackupExceptions(p, &l); }},
        {"record file", "records.dnd",
         [](const QString &p) {
             TFiles f;
             f.ReadRecord(p, RECORD_OPEN, 8);
             return f.IsOpen();
         }},
        {"old numerical data", "old2.dnd",
         [](const QString &p) { VMKNUME n; return TOldDataFiles().ReadOldNumerical(p, 1, n); }},
        {"old wave data", "old.dgd",
         [](const QString &p) {
             // The call takes the path of the numerical file, so old.dgd is turned into old.dnd.
             // The numerical row uses old2.dnd, which keeps old.dnd from becoming a FIFO as well.
             auto w = std::make_unique<VMKWAVE>();
             return TOldDataFiles().ReadOldWave(TOldDataFiles::SiblingPath(p, QStringLiteral("dnd")), 0, *w);
         }},
        {"settings file", "varomek.din",
         [](const QString &p) { return !TIniFile(p).ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()).isEmpty(); }},
        {"wave channel list", "WaveSelect.dls", [](const QString &p) { return !LoadWaveChannels(p).empty(); }},
        {"whole file", "any.bin", [](const QString &p) { QByteArray b; return ReadFileBytes(p, &b); }},
        {"day database", "2026-12-17.mdb",
         [](const QString &p) {
             TMdb mdb;
             MDBFIND cursor;
             return mdb.OpenTable(p, cursor);
         }},
        {"tool table", "tools.tlst", [](const QString &p) { QStringList lines; return LoadToolTextLines(p, lines); }},
        {"receive settings", "ReceiveSetting.ddt",
         [](const QString &p) {
             auto table = std::make_unique<TReceiveSettingTable>();
             return table->Load(p);
         }},
    };
    for (const Reader &r : readers) {
        const QString path = folder.File(QString::fromLatin1(r.file));
        // mkfifo fails on an existing name, so no two rows may share a file name.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << r.what;
        // Starts as true because a timeout leaves it untouched: a blocked reader then fails both
        // expectations.
        bool readSomething = true;
        EXPECT_TRUE(EndsWithinASecond(r.read, path, &readSomething)) << r.what << " waits on a FIFO";
        EXPECT_FALSE(readSomething) << r.what;
    }
}
