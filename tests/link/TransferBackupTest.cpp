// Backup image read and restore against emulated units: the blocks and frames, the words a read
// clears, the exception words a restore keeps (and what happens when they cannot be read), a
// failure or Cancel part-way, and the receive pointers of a restored unit that is collected.
#include "BackupImage.h"
#include "CollectionRig.h"
#include "PumpUntil.h"
#include "TransferHost.h"
#include "TransferJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using unitemu::Profile;

namespace {

uint32_t UnitNumber(int imageWord)
{
    return imageWord < kBackupLowWords ? uint32_t(imageWord) : uint32_t(imageWord) + kBackupZoneOffset;
}

// The unit's words the image covers, as an image (no hooks, no frames).
std::unique_ptr<STBACKUPIMAGE> MemoryImage(unitemu::EmulatedUnit &unit)
{
    auto image = std::make_unique<STBACKUPIMAGE>();
    auto low = unit.ReadWords('R', 0, kBackupLowWords);
    auto high = unit.ReadWords('R', kBackupHighFirst, STBACKUPIMAGE::kWords - kBackupLowWords);
    std::copy(low.begin(), low.end(), image->Words);
    std::copy(high.begin(), high.end(), image->Words + kBackupLowWords);
    return image;
}

// Gives every word of the image's regions a value of its own (and the unit's, by seed).
void Pattern(unitemu::EmulatedUnit &unit, uint16_t seed)
{
    std::vector<uint16_t> low(kBackupLowWords), high(STBACKUPIMAGE::kWords - kBackupLowWords);
    for (size_t i = 0; i < low.size(); ++i)
        low[i] = uint16_t(i * 7 + seed);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = uint16_t(i * 13 + seed);
    ASSERT_TRUE(unit.WriteWords('R', 0, low));
    ASSERT_TRUE(unit.WriteWords('R', kBackupHighFirst, high));
}

// Image words the backup transfer moves (the 32nd zone table slot stays out).
bool Moved(int word) { return word < kBackupLowWords + kBackupZoneTablesMoved * kZoneTableWords; }

bool Cleared(int word)
{
    for (const TWordRange &r : kBackupClearedWords)
        if (word >= r.First && word < r.First + r.Count)
            return true;
    return false;
}

int Writes(CollectionRig &rig, int unit)
{
    int n = 0;
    for (const auto &e : rig.emu.FrameLog()) {
        unitemu::Request r;
        if (!e.outgoing && e.unit == unit && unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) == unitemu::FrameStatus::Ok && r.write)
            ++n;
    }
    return n;
}

int Frames(CollectionRig &rig, int unit)
{
    int n = 0;
    for (const auto &e : rig.emu.FrameLog())
        n += !e.outgoing && e.unit == unit ? 1 : 0;
    return n;
}

bool Contains(const std::vector<std::string> &list, const std::string &what)
{
    return std::find(list.begin(), list.end(), what) != list.end();
}

// The rig's folder, made before the link that names a file in it.
struct FolderBase {
    QTemporaryDir folder;
};

// Units on a rig with a BackupException.dls of the test's own lines.
struct BackupRig : FolderBase, CollectionRig {
    BackupRig(std::vector<int> units, const QStringList &exceptionLines, Profile profile = Profile::V102)
        : CollectionRig(TRigOptions().Patient().Units(std::move(units)).Profile(profile).FrameLog(4096).Link([this, exceptionLines](TLinkSettings &s) {
              s.BackupExceptionFile = folder.filePath("BackupException.dls");
              if (exceptionLines.isEmpty())
                  return;
              QFile f(s.BackupExceptionFile);
              if (f.open(QIODevice::WriteOnly))
                  f.write((exceptionLines.join("\r\n") + "\r\n").toLatin1());
          }))
    {
        host.Receive = receive;
        comms->SetTransferHost(&host);
    }
    TTransferHostValues host;
};

} // namespace

// The exception file's line rules.
TEST(BackupExceptions, LineRules)
{
    struct Case {
        const char *line;
        bool used;
        int word, count;
    };
    const Case cases[] = {
        {"R047210,006", true, 47210, 6},
        {"R047210,6", false, 0, 0},                 // 9 characters
        {"D008563,0001", false, 0, 0},              // not an R word
        {"R600000,0001", false, 0, 0},              // outside both regions
        {"R000100,1", false, 0, 0},                 // too short
        {"R503512,002", true, 48512, 2},            // the first zone table's point counts
        {"R047990,0100", true, 47990, 10},          // cut at the end of R047999
        {"R519570,0100", true, 64570, 6},           // cut at the end of R519575
        {"R000100,0000", false, 0, 0},              // nothing to keep
        {"R000100,abc", false, 0, 0},               // a count that is not a number is 0
        {"R0001x0,0002", false, 0, 0},
        {"R000100,0002 ; calibration", true, 100, 2},
        {"r000100,0002", false, 0, 0},
    };
    for (const Case &c : cases) {
        const auto list = ParseBackupExceptions(QStringList {QString::fromLatin1(c.line)});
        ASSERT_EQ(list.size(), c.used ? 1u : 0u) << c.line;
        if (c.used) {
            EXPECT_EQ(list[0].ImageWord, c.word) << c.line;
            EXPECT_EQ(list[0].Count, c.count) << c.line;
        }
    }
}

// A read takes the whole image in 165 frames, 131 steps, and clears the pointer words.
TEST(BackupImage, ReadTakesEveryBlockAndClearsThePointers)
{
    BackupRig rig({3}, {});
    ASSERT_TRUE(rig.started);
    Pattern(rig.emu.Unit(3), 5);
    const auto memory = MemoryImage(rig.emu.Unit(3));
    rig.emu.ClearFrameLog();
    auto image = std::make_unique<STBACKUPIMAGE>();
    const int32_t none[kUnitCount] = {};
    TProgressCounter progress;
    ASSERT_EQ(rig.comms->TransferBackupImage(progress, 3, none, "Backup", 0, *image), 0);
    EXPECT_EQ(Frames(rig, 3), 165);
    EXPECT_EQ(Writes(rig, 3), 0);
    EXPECT_EQ(progress.state.mainMaximum, 131);
    EXPECT_EQ(progress.state.mainPosition, 131);
    int differing = 0;
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w) {
        const uint16_t expected = !Moved(w) || Cleared(w) ? 0 : memory->Words[w];
        if (image->Words[w] != expected && ++differing < 5)
            ADD_FAILURE() << "image word " << w << ": " << image->Words[w] << " != " << expected;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(memory->Words[47212], 0) << "the pattern set the pointer words the read clears";
}

// A restore to units 3 and 7: 32 main steps, 131 sub-steps each, two history lines; each unit
// holds the image but for the exception words it keeps; unit 5 is not touched.
TEST(BackupImage, RestoreKeepsEachUnitsExceptionWords)
{
    BackupRig rig({3, 5, 7}, {"R000100,0002", "R503512,002", "R047990,0100"});
    ASSERT_TRUE(rig.started);
    Pattern(rig.emu.Unit(3), 1);
    Pattern(rig.emu.Unit(5), 2);
    Pattern(rig.emu.Unit(7), 3);
    const auto before3 = MemoryImage(rig.emu.Unit(3));
    const auto before7 = MemoryImage(rig.emu.Unit(7));
    const auto before5 = MemoryImage(rig.emu.Unit(5));
    auto image = std::make_unique<STBACKUPIMAGE>();
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        image->Words[w] = Cleared(w) ? 0 : uint16_t(40000 + w);     // as a read leaves them
    rig.emu.ClearFrameLog();

    int32_t flags[kUnitCount] = {};
    flags[2] = flags[6] = 1;
    struct : TProgressCounter {
        int subStarts = 0, subSteps = 0;
        void StartSubProgress(int m) override { TProgressCounter::StartSubProgress(m); subStarts += m == 131 ? 1 : 0; }
        void StepSubProgress() override { TProgressCounter::StepSubProgress(); ++subSteps; }
    } progress;
    ASSERT_EQ(rig.comms->TransferBackupImage(progress, 0, flags, "Backup - Restore", 1, *image), 0);
    EXPECT_EQ(progress.state.mainMaximum, 32);
    EXPECT_EQ(progress.state.mainPosition, 32);
    EXPECT_EQ(progress.subStarts, 2);
    EXPECT_EQ(progress.subSteps, 2 * 131);
    const auto logged = rig.host.Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Unit, 3);
    EXPECT_EQ(logged[1].Unit, 7);
    EXPECT_EQ(logged[0].Caption, "Backup - Restore");
    EXPECT_EQ(logged[0].Keyword, "WOH_TRANSMIT");

    const std::set<int> kept = {100, 101, 48512, 48513, 47990, 47991, 47992, 47993, 47994, 47995, 47996, 47997, 47998, 47999};
    for (auto [u, before] : {std::pair<int, const STBACKUPIMAGE *>(3, before3.get()), {7, before7.get()}}) {
        const auto after = MemoryImage(rig.emu.Unit(u));
        int differing = 0;
        for (int w = 0; w < STBACKUPIMAGE::kWords; ++w) {
            const uint16_t expected = kept.count(w) || !Moved(w) ? before->Words[w] : image->Words[w];
            if (after->Words[w] != expected && ++differing < 5)
                ADD_FAILURE() << "unit " << u << " word R" << UnitNumber(w) << ": " << after->Words[w] << " != " << expected;
        }
        EXPECT_EQ(differing, 0) << u;
        EXPECT_EQ(rig.emu.Unit(u).ReadWord('D', 294), 0) << "the unit took its pointers";
    }
    EXPECT_EQ(Frames(rig, 5), 0);
    EXPECT_EQ(std::memcmp(MemoryImage(rig.emu.Unit(5))->Words, before5->Words, sizeof(STBACKUPIMAGE)), 0);
    // Per unit: exception reads, 165 frames of the image, exception writes, D000294.
    const auto requests = rig.Requests();
    EXPECT_TRUE(Contains(requests, "W D000294 1"));
    EXPECT_TRUE(Contains(requests, "R R000100 2"));
    EXPECT_TRUE(Contains(requests, "W R503512 2"));
}

// A NAK in step 2 on unit 3 still writes step 3, the exception words and D000294 and the
// history line, and ends with 2 without touching unit 7.
TEST(BackupImage, FailedBlockStillClosesTheUnit)
{
    BackupRig rig({3, 7}, {"R000100,0002"});
    ASSERT_TRUE(rig.started);
    Pattern(rig.emu.Unit(3), 1);
    Pattern(rig.emu.Unit(7), 3);
    const auto before3 = MemoryImage(rig.emu.Unit(3));
    const auto before7 = MemoryImage(rig.emu.Unit(7));
    rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', 200 + 469 * 10, 200 + 469 * 10}); });
    auto image = std::make_unique<STBACKUPIMAGE>();
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        image->Words[w] = uint16_t(30000 + w);
    rig.emu.ClearFrameLog();
    int32_t flags[kUnitCount] = {};
    flags[2] = flags[6] = 1;
    TNoProgress progress;
    EXPECT_EQ(rig.comms->TransferBackupImage(progress, 0, flags, "Backup", 1, *image), 2);

    const auto after3 = MemoryImage(rig.emu.Unit(3));
    EXPECT_EQ(after3->Words[200 + 469 * 9], image->Words[200 + 469 * 9]) << "blocks before the failure written";
    EXPECT_EQ(after3->Words[200 + 469 * 11], before3->Words[200 + 469 * 11]) << "no block after it";
    EXPECT_EQ(after3->Words[47100], image->Words[47100]) << "step 3 written in any case";
    EXPECT_EQ(after3->Words[48000], before3->Words[48000]) << "no zone table after a failure";
    EXPECT_EQ(after3->Words[100], before3->Words[100]) << "exception words written back";
    const auto requests = rig.Requests();
    EXPECT_TRUE(Contains(requests, "W D000294 1"));
    EXPECT_TRUE(Contains(requests, "W R000100 2"));
    ASSERT_EQ(rig.host.Logged().size(), 1u);
    EXPECT_EQ(rig.host.Logged()[0].Unit, 3);
    EXPECT_EQ(Frames(rig, 7), 0);
    EXPECT_EQ(std::memcmp(MemoryImage(rig.emu.Unit(7))->Words, before7->Words, sizeof(STBACKUPIMAGE)), 0);
}

// When the unit's exception words cannot be read, nothing of the image goes to it: result 2,
// its history line, the next units not written. The same for an exception file that is there
// but cannot be read.
TEST(BackupImage, UnreadExceptionWordsWriteNothing)
{
    for (const bool unreadableFile : {false, true}) {
        BackupRig rig({3, 7}, {"R000100,0002"});
        ASSERT_TRUE(rig.started);
        if (unreadableFile) {
            QFile::remove(rig.folder.filePath("BackupException.dls"));
            ASSERT_TRUE(QDir(rig.folder.path()).mkdir("BackupException.dls"));
        } else {
            // The first request, the exception read, gets lost in every attempt (and nothing
            // after it is sent: a short window will do).
            rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.next = 3; });
            rig.SetLineTimeout(0, 20);
        }
        Pattern(rig.emu.Unit(3), 1);
        const auto before = MemoryImage(rig.emu.Unit(3));
        auto image = std::make_unique<STBACKUPIMAGE>();
        rig.emu.ClearFrameLog();
        int32_t flags[kUnitCount] = {};
        flags[2] = flags[6] = 1;
        TNoProgress progress;
        EXPECT_EQ(rig.comms->TransferBackupImage(progress, 0, flags, "Backup", 1, *image), 2) << unreadableFile;
        EXPECT_EQ(Writes(rig, 3), 0) << unreadableFile;
        EXPECT_EQ(Frames(rig, 7), 0) << unreadableFile;
        EXPECT_EQ(std::memcmp(MemoryImage(rig.emu.Unit(3))->Words, before->Words, sizeof(STBACKUPIMAGE)), 0);
        EXPECT_EQ(rig.host.Logged().size(), 1u) << unreadableFile;
        EXPECT_EQ(rig.comms->TransferBackupExceptions(3, *image, 0), !unreadableFile) << unreadableFile;
    }
}

// Cancel during a unit's blocks: the remaining blocks stop, but step 3, the exception words and
// D000294 still reach the unit; the next unit is not written; the result is 1.
TEST(BackupImage, CancelStillClosesTheUnitBeingWritten)
{
    BackupRig rig({3, 7}, {"R000100,0002"});
    ASSERT_TRUE(rig.started);
    Pattern(rig.emu.Unit(3), 1);
    const auto before3 = MemoryImage(rig.emu.Unit(3));
    auto image = std::make_unique<STBACKUPIMAGE>();
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        image->Words[w] = uint16_t(20000 + w);
    rig.emu.ClearFrameLog();
    int32_t flags[kUnitCount] = {};
    flags[2] = flags[6] = 1;
    TTransferJob job(*rig.comms);
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        struct : IProgress {
            TTransferContext *cx;
            TTransferJob *job;
            int sub = 0;
            void StartProgress(int m) override { cx->StartProgress(m); }
            void StepProgress() override { cx->StepProgress(); }
            void StartSubProgress(int m) override { cx->StartSubProgress(m); }
            void StepSubProgress() override
            {
                cx->StepSubProgress();
                if (++sub == 10)
                    job->Cancel();
            }
            void SetMessage(const QString &t) override { cx->SetMessage(t); }
            bool Cancelled() override { return cx->Cancelled(); }
        } progress;
        progress.cx = &cx;
        progress.job = &job;
        return cx.Comms().TransferBackupImage(progress, 0, flags, "Backup", 1, *image);
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    EXPECT_EQ(job.BodyResult(), 1);
    const auto after3 = MemoryImage(rig.emu.Unit(3));
    EXPECT_EQ(after3->Words[200 + 469 * 9], image->Words[200 + 469 * 9]);
    EXPECT_EQ(after3->Words[200 + 469 * 11], before3->Words[200 + 469 * 11]);
    EXPECT_EQ(after3->Words[47100], image->Words[47100]);
    EXPECT_EQ(after3->Words[100], before3->Words[100]);
    const auto requests = rig.Requests();
    EXPECT_TRUE(Contains(requests, "W D000294 1"));
    EXPECT_TRUE(Contains(requests, "W R000100 2"));
    EXPECT_EQ(Frames(rig, 7), 0);
    EXPECT_EQ(rig.host.Logged().size(), 1u);
}

// A restored unit that is collected: its rings restart at the image's pointers, and the read
// pointers of the collection's area are set level with them, so no old entry is offered as new.
// Without collection the pointers are left to the collection start.
TEST(BackupImage, RestoreLevelsTheReadPointersOfACollectedUnit)
{
    struct Case { Profile profile; bool collecting; };
    for (const Case &c : {Case {Profile::V102, true}, Case {Profile::V102, false}, Case {Profile::V101, true}}) {
        BackupRig rig({3}, {}, c.profile);
        ASSERT_TRUE(rig.started);
        unitemu::EmulatedUnit &unit = rig.emu.Unit(3);
        unit.PressMany(unitemu::PressSpec {}, 40);
        rig.host.CollectionOn = c.collecting;
        rig.host.Area = 2;
        const TWordAddress area = AreaStatusBlock(2);
        // The collection has taken 30 of the 40 results; another PC reads area 0.
        if (c.profile == Profile::V102) {
            unit.WriteWords('D', area.Number(), {30, 15});
            unit.WriteWords('D', AreaStatusBlock(0).Number(), {30});
        } else {
            unit.WriteWords('R', 47211, {30});
        }
        auto image = std::make_unique<STBACKUPIMAGE>();
        const int32_t none[kUnitCount] = {};
        TNoProgress progress;
        ASSERT_EQ(rig.comms->TransferBackupImage(progress, 3, none, "Backup", 0, *image), 0);
        int32_t flags[kUnitCount] = {};
        flags[2] = 1;
        ASSERT_EQ(rig.comms->TransferBackupImage(progress, 0, flags, "Backup", 1, *image), 0);
        EXPECT_EQ(unit.ReadWord('R', 47210), 0);
        if (c.profile == Profile::V102) {
            const auto block = unit.ReadWords('D', area.Number(), 5);
            EXPECT_EQ(block[3], 0) << "the unit took the restored write pointer";
            EXPECT_EQ(block[0], c.collecting ? 0 : 30) << c.collecting;
            EXPECT_EQ(block[1], c.collecting ? 0 : 15) << c.collecting;
            EXPECT_EQ(unit.ReadWord('D', AreaStatusBlock(0).Number()), 30) << "other areas are not the PC's";
        } else {
            EXPECT_EQ(unit.ReadWord('R', 47211), 0) << "the image cleared both pointers of the 60-word ring";
        }
    }
}

// Only one transfer at a time runs a command or mailbox exchange on a unit: a restore holds
// them, so a mailbox transfer of another job fails at once without a frame.
TEST(BackupImage, RestoreHoldsTheUnitsMailbox)
{
    BackupRig rig({3}, {});
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 2; });
    auto image = MemoryImage(rig.emu.Unit(3));
    int32_t flags[kUnitCount] = {};
    flags[2] = 1;
    TTransferJob restore(*rig.comms);
    std::atomic<bool> started {false};
    ASSERT_TRUE(restore.Start([&](TTransferContext &cx) {
        struct : TNoProgress {
            std::atomic<bool> *started;
            void StepSubProgress() override { started->store(true); }
        } progress;
        progress.started = &started;
        return cx.Comms().TransferBackupImage(progress, 0, flags, "Backup", 1, *image);
    }));
    ASSERT_TRUE(PumpUntil([&] { return started.load() || restore.Done(); }));
    ASSERT_FALSE(restore.Done());
    rig.emu.ClearFrameLog();
    TTransferJob mailbox(*rig.comms);
    std::atomic<int> code {-1};
    ASSERT_TRUE(mailbox.Start([&](TTransferContext &cx) {
        uint16_t words[8] = {};
        const bool ok = cx.Comms().TransferMailboxItem(3, 0, 0, words);
        code = TWinComms::LastCode();
        return ok ? 0 : 1;
    }));
    ASSERT_TRUE(PumpUntil([&] { return mailbox.Done(); }));
    EXPECT_EQ(mailbox.Code(), 1);
    EXPECT_EQ(code.load(), LINK_HELD);
    for (const std::string &r : rig.Requests())
        EXPECT_EQ(r.find("C000214"), std::string::npos) << r;
    ASSERT_TRUE(PumpUntil([&] { return restore.Done(); }, 60000));
    EXPECT_EQ(restore.Code(), 0);
}
