// Uploads of a unit's stored results and waves against the emulated unit: which ring entries are
// read in which order, what a pointer or entry from the unit that cannot be right does, Cancel,
// and the decoding of stored blocks beside the live one.
#include "CollectionRig.h"
#include "PumpUntil.h"
#include "TransferHost.h"
#include "TransferJob.h"
#include "VmkRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using unitemu::Profile;

namespace {

// A numerical block as a unit stores it: unit, program 1, the index, 15 March 2024 10:30:00,
// last step 3, P.Load 12.34, Cycle_time 1.234 s, R1.Timer 1,500.
std::vector<uint16_t> Block(int words, int unit, int index, uint16_t pjNo = 0)
{
    std::vector<uint16_t> w(size_t(words), 0);
    w[0] = uint16_t((unit << 8) | 1);
    w[1] = uint16_t(index);
    w[2] = 0x2403;
    w[3] = 0x1510;
    w[4] = 0x3000;
    w[5] = 3;
    w[7] = 1234;
    w[21] = 1234;
    w[49] = 1500;
    w[52] = 0x4142;     // "AB" in the model text
    if (words > 77)
        w[77] = pjNo;
    return w;
}

// Entries of a unit's numerical ring, each holding index 10,000 + entry.
void FillNumeric(unitemu::EmulatedUnit &u, int words, const std::vector<int> &entries)
{
    for (int e : entries)
        ASSERT_TRUE(u.WriteWords('R', kNumeRing.Number() + uint32_t(words * e), Block(words, u.Number(), 10000 + e)));
}

void SetPointers(unitemu::EmulatedUnit &u, const TWordAddress &at, int next, int wrapped)
{
    ASSERT_TRUE(u.WriteWords(at.Device(), at.Number(), {uint16_t(next), 0, uint16_t(wrapped)}));
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// A link whose transfers see the rig's receive records.
struct UploadRig : CollectionRig {
    explicit UploadRig(const TRigOptions &o) : CollectionRig(o)
    {
        host.Receive = receive;
        comms->SetTransferHost(&host);
    }
    TTransferHostValues host;
};

struct RecordingView : IProgressView {
    void ShowProgress(const TProgressState &) override {}
    void CloseProgress() override { closed = true; }
    void SetCancelHandler(std::function<void()>) override {}
    QObject *ViewObject() override { return &object; }
    QObject object;
    bool closed = false;
};

// The request that reads entry e of a ring of entries of stride words (words of it: all).
std::string EntryRead(const TWordAddress &ring, int stride, int entry, int words = 0)
{
    return CollectionRig::Text('R', ring.Device(), ring.Number() + uint32_t(stride * entry), words ? words : stride);
}

// A wave-channel list in a folder of the test's own: codes 0 and 5 divided by 100, 1 and 6 as
// 16.16, 9 listed with a scale index that has no divisor.
struct ChannelList {
    ChannelList()
    {
        QFile f(File());
        if (f.open(QIODevice::WriteOnly))
            f.write("  0, 3, Force\n  1, 0, Position\n  5, 3, Temperature\n  6, 0, Angle\n  9, 7, Broken scale\n");
    }
    QString File() const { return folder.filePath("WaveSelect_s.dls"); }
    // The unit encodes by the same list (9 by a scale it has).
    static void Emulator(unitemu::EmulatorConfig &c)
    {
        c.expChannels = {{0, 3, "Force"}, {1, 0, "Position"}, {5, 3, "Temperature"}, {6, 0, "Angle"}, {9, 3, "Broken"}};
    }
    QTemporaryDir folder;
};

} // namespace

// Which entries the upload reads, oldest first: the newest n of those stored, the ring wrapping
// at the unit's own size whatever VMK_VMKNumeCount says.
TEST(UploadNumericHistory, ReadsTheNewestEntriesOldestFirst)
{
    struct Case {
        const char *name;
        Profile profile;
        int next, wrapped, n, capacity, numeCount;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {"w0 5, n 0", Profile::V102, 5, 0, 0, 3600, 2700, Range(0, 4)},
        {"wrapped, n 10", Profile::V102, 5, 1, 10, 3600, 2700, [] { auto v = Range(2695, 2699); for (int i : Range(0, 4)) v.push_back(i); return v; }()},
        {"n above the stored count", Profile::V102, 5, 0, 10, 3600, 2700, Range(0, 4)},
        {"capacity keeps the newest", Profile::V102, 5, 0, 0, 3, 2700, Range(2, 4)},
        {"VMK_VMKNumeCount 3,000", Profile::V102, 2, 1, 4, 3600, 3000, {2698, 2699, 0, 1}},
        {"60-word ring of 3,600", Profile::V101, 2, 1, 4, 3600, 2700, {3598, 3599, 0, 1}},
    };
    for (const Case &c : cases) {
        UploadRig rig(TRigOptions().Patient().Units({3}).Profile(c.profile).Link([&](TLinkSettings &s) { s.NumeCount = c.numeCount; }));
        ASSERT_TRUE(rig.started);
        const int words = c.profile == Profile::V101 ? kNumeWords60 : kNumeWords80;
        const int ringSize = c.profile == Profile::V101 ? kNumeRingSize60 : kNumeRingSize80;
        FillNumeric(rig.emu.Unit(3), words, Range(0, 5));
        FillNumeric(rig.emu.Unit(3), words, Range(ringSize - 6, ringSize - 1));
        SetPointers(rig.emu.Unit(3), kNumeRingPointers, c.next, c.wrapped);
        rig.emu.ClearFrameLog();

        std::vector<VMKNUME> records(size_t(c.capacity));
        TProgressCounter progress;
        const int got = rig.comms->UploadNumericHistory(progress, 3, records.data(), c.capacity, c.n);
        ASSERT_EQ(got, int(c.entries.size())) << c.name;
        std::vector<std::string> expected {"R R047210 3"};
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(records[i].Index, 10000 + c.entries[i]) << c.name << " record " << i;
            expected.push_back(EntryRead(kNumeRing, words, c.entries[i]));
        }
        // Only reads: the upload moves no pointer.
        EXPECT_EQ(rig.Requests(), expected) << c.name;
        EXPECT_EQ(progress.state.mainMaximum, got) << c.name;
        EXPECT_EQ(progress.state.mainPosition, got) << c.name;
    }
}

// A pointer word outside the unit's ring ends the upload before any entry is read; an entry that
// was never written ends it with the records before it, bit 31 set.
TEST(UploadNumericHistory, BadPointerAndUnwrittenEntry)
{
    UploadRig rig(TRigOptions().Patient().Units({3}));
    ASSERT_TRUE(rig.started);
    std::vector<VMKNUME> records(kNumeRingSize80);
    TNoProgress progress;

    SetPointers(rig.emu.Unit(3), kNumeRingPointers, 3000, 0);
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->UploadNumericHistory(progress, 3, records.data(), kNumeRingSize80, 0), -1);
    EXPECT_EQ(rig.Requests(), std::vector<std::string> {"R R047210 3"});

    FillNumeric(rig.emu.Unit(3), kNumeWords80, {0, 1, 2, 4});     // entry 3 never written
    SetPointers(rig.emu.Unit(3), kNumeRingPointers, 5, 0);
    const int got = rig.comms->UploadNumericHistory(progress, 3, records.data(), kNumeRingSize80, 0);
    EXPECT_EQ(uint32_t(got), 0x80000000u | 3u);
    EXPECT_EQ(records[2].Index, 10002);

    // A unit that does not answer: -1.
    rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);
    EXPECT_EQ(rig.comms->UploadNumericHistory(progress, 3, records.data(), kNumeRingSize80, 0), -1);
}

// Cancel after 7 of 20 entries: 7 records, no further entry read, the progress display closed.
TEST(UploadNumericHistory, CancelAfterSevenOfTwenty)
{
    UploadRig rig(TRigOptions().Patient().Units({3}));
    ASSERT_TRUE(rig.started);
    FillNumeric(rig.emu.Unit(3), kNumeWords80, Range(0, 19));
    SetPointers(rig.emu.Unit(3), kNumeRingPointers, 20, 0);
    rig.emu.ClearFrameLog();

    TTransferJob job(*rig.comms);
    RecordingView view;
    job.Watch(&view);
    std::vector<VMKNUME> records(kNumeRingSize80);
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        // The display's Cancel, pressed while the seventh step is shown.
        struct : IProgress {
            IProgress *inner;
            TTransferJob *job;
            int steps = 0;
            void StartProgress(int m) override { inner->StartProgress(m); }
            void StepProgress() override
            {
                inner->StepProgress();
                if (++steps == 7)
                    job->Cancel();
            }
            void StartSubProgress(int m) override { inner->StartSubProgress(m); }
            void StepSubProgress() override { inner->StepSubProgress(); }
            void SetMessage(const QString &t) override { inner->SetMessage(t); }
            bool Cancelled() override { return inner->Cancelled(); }
        } progress;
        progress.inner = &cx;
        progress.job = &job;
        return cx.Comms().UploadNumericHistory(progress, 3, records.data(), kNumeRingSize80, 0);
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    EXPECT_EQ(job.BodyResult(), 7);
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(rig.Requests().size(), 1u + 7u);
    EXPECT_EQ(records[6].Index, 10006);
}

// The stored blocks' decoding beside the live one: the same checks and fields, a post-judge
// number above 1,024 refused, the 60-word R1.Timer in ms.
TEST(DecodeStoredNumeric, ChecksAndFields)
{
    VMKNUME n {};
    auto block80 = Block(80, 7, 42, 1025);
    EXPECT_FALSE(TWinComms::DecodeNumeric80(block80.data(), n));
    EXPECT_EQ(n.Spindle, 0) << "a rejected block leaves an empty record";
    // The live decoding takes the same block.
    auto raw = std::make_unique<STRAWRESULT>();
    std::memset(raw.get(), 0, sizeof(STRAWRESULT));
    std::copy(block80.begin(), block80.end(), raw->Words);
    VMKNUME live {};
    EXPECT_EQ(DecodeRawNumeric(*raw, live), DECODE_OK);
    EXPECT_EQ(live.PJ_No, 1025);

    block80[77] = 1024;
    ASSERT_TRUE(TWinComms::DecodeNumeric80(block80.data(), n));
    EXPECT_EQ(n.Spindle, 7);
    EXPECT_EQ(n.Index, 42);
    EXPECT_FLOAT_EQ(n.P_Load, 12.34f);
    EXPECT_FLOAT_EQ(n.Cycle_time, 1.234f);
    EXPECT_FLOAT_EQ(n.R1_Timer, 1500.0f);
    EXPECT_STREQ(n.Model_Type, "AB");
    EXPECT_EQ(n.PJ_No, 1024);

    auto block60 = Block(60, 7, 42);
    ASSERT_TRUE(TWinComms::DecodeNumeric60(block60.data(), n));
    EXPECT_FLOAT_EQ(n.R1_Timer, 1.5f);
    EXPECT_STREQ(n.Model_Type, "") << "the 60-word layout's texts stay empty";

    struct Bad { const char *name; int word; uint16_t value; };
    const Bad bad[] = {{"unit 0", 0, 0x0001}, {"unit 33", 0, 0x2101}, {"program 0", 0, 0x0700},
                       {"program 32", 0, 0x0720}, {"last step 0", 5, 0}, {"last step 129", 5, 129}};
    for (const Bad &b : bad) {
        auto w = Block(80, 7, 1);
        w[size_t(b.word)] = b.value;
        EXPECT_FALSE(TWinComms::DecodeNumeric80(w.data(), n)) << b.name;
        EXPECT_FALSE(TWinComms::DecodeNumeric60(w.data(), n)) << b.name;
    }
}

// Recent waves count back from the newest entry, wrap from entry 0 to entry 24, and end with -1
// after the stored ones; a two-channel unit gets its extra channels cleared.
TEST(ReceiveRecentWaves, CountsBackFromTheNewest)
{
    ChannelList channels;
    UploadRig rig(TRigOptions().Patient().Units({3}).Link([&](TLinkSettings &s) { s.WaveChannelFile = channels.File(); }).Emulator(ChannelList::Emulator));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &unit = rig.emu.Unit(3);
    // 30 pressings: the wave ring wrapped, its next entry is 5; entry e holds pressing 26 + e (e < 5)
    // or 1 + e (e >= 5).
    unit.PressMany(unitemu::PressSpec {}, 30);
    SetPointers(unit, kWaveRingPointers, 3, 1);
    rig.emu.ClearFrameLog();
    auto records = std::make_unique<VMKWAVE[]>(5);
    TProgressCounter progress;
    ASSERT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 5, 5), 5);
    const int entries[] = {2, 1, 0, 24, 23};
    std::vector<std::string> expected {"R R047213 3"};
    for (int i = 0; i < 5; ++i) {
        const int e = entries[i];
        EXPECT_EQ(records[size_t(i)].Nume.Index, e < 5 ? 26 + e : 1 + e) << i;
        EXPECT_EQ(records[size_t(i)].SampleCount, 200);
        EXPECT_NE(records[size_t(i)].Exp2[100], 0.0f);
        expected.push_back(EntryRead(kWaveRing, kWaveEntryWords80, e));
    }
    EXPECT_EQ(rig.Requests(), expected);
    EXPECT_EQ(progress.state.subPosition, 0);
    EXPECT_EQ(progress.state.subMaximum, 0) << "the second bar is given back";

    rig.host.Receive.Records[2].WaveReceive = 1;
    ASSERT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 5, 2), 2);
    EXPECT_EQ(records[0].Exp2[100], 0.0f);
    EXPECT_NE(records[0].Load[100], 0.0f);

    // Only three stored: the fourth, never written, ends the receive with -1.
    unit.WithMemory([](unitemu::UnitMemory &m) { m.Fill('R', kWaveRing.Number(), 0, kWaveEntryWords80 * 25); });
    SetPointers(unit, kWaveRingPointers, 0, 0);
    unit.PressMany(unitemu::PressSpec {}, 3);
    SetPointers(unit, kWaveRingPointers, 3, 0);
    EXPECT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 5, 5), -1);
    EXPECT_EQ(records[2].Nume.Index, 31);

    // A pointer outside the ring: -1 before any entry is read; a ring never written: 0.
    SetPointers(unit, kWaveRingPointers, 30, 1);
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 5, 5), -1);
    EXPECT_EQ(rig.Requests(), std::vector<std::string> {"R R047213 3"});
    SetPointers(unit, kWaveRingPointers, 0, 0);
    EXPECT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 5, 5), 0);
}

// Listing reads the numerical block of every stored entry; receiving reads the wanted entries
// whole. A pointer outside the ring reads nothing; an entry whose samples exceed 1,000 is cleared.
TEST(ReceiveWaves, ListsAndReceivesTheRings)
{
    UploadRig rig(TRigOptions().Patient().Units({3}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &unit = rig.emu.Unit(3);
    unitemu::PressSpec ng;
    ng.judgeFlags = unitemu::kJudgeNg;
    unit.PressMany(ng, 17);     // the NG/alarm ring of 15 wrapped
    rig.emu.ClearFrameLog();
    auto records = std::make_unique<VMKWAVE[]>(kWaveRingSize);
    TProgressCounter progress;
    ASSERT_TRUE(rig.comms->ReceiveWaves(progress, 3, records.get(), kWaveRingSize, nullptr, 1));
    const auto requests = rig.Requests();
    ASSERT_EQ(requests.size(), 16u);
    EXPECT_EQ(requests[0], "R R047193 3");
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(requests[size_t(i) + 1], EntryRead(kNgWaveRing, kWaveEntryWords80, i, kNumeWords80)) << i;
        EXPECT_EQ(records[size_t(i)].Nume.Index, i < 2 ? 16 + i : 1 + i) << i;
        EXPECT_EQ(records[size_t(i)].SampleCount, 0) << "a listing carries no wave";
    }
    EXPECT_EQ(progress.state.mainMaximum, 15);

    // Receive entries 1 and 3 of the normal ring (17 stored) whole, one a wave of 1,001 samples.
    unit.WriteWords('R', kWaveRing.Number() + kWaveEntryWords80 * 3 + 176 + 2, {1001});
    std::vector<uint8_t> selection(kWaveRingSize, 0);
    selection[1] = selection[3] = 1;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->ReceiveWaves(progress, 3, records.get(), kWaveRingSize, &selection, 0));
    EXPECT_EQ(rig.Requests(), (std::vector<std::string> {"R R047213 3", EntryRead(kWaveRing, kWaveEntryWords80, 1),
                                                          EntryRead(kWaveRing, kWaveEntryWords80, 3)}));
    EXPECT_EQ(records[1].Nume.Index, 2);
    EXPECT_EQ(records[1].SampleCount, 200);
    EXPECT_FLOAT_EQ(records[1].Load[199], 12.34f);
    EXPECT_EQ(records[3].Nume.Spindle, 0) << "more samples than a record holds: the entry is cleared";
    EXPECT_EQ(progress.state.mainPosition, 17) << "skipped entries advance the bar too";

    SetPointers(unit, kWaveRingPointers, 30, 1);
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->ReceiveWaves(progress, 3, records.get(), kWaveRingSize, nullptr, 0));
    EXPECT_EQ(rig.Requests(), std::vector<std::string> {"R R047213 3"});
    EXPECT_FALSE(rig.comms->ReceiveWaves(progress, 3, records.get(), kWaveRingSize, nullptr, 2));
}

// Extra channels by the wave-channel list: a listed code by its scale, an unlisted one (or one
// listed without a usable scale) gives zero samples rather than 16.16 values.
TEST(ReceiveWaves, ExtraChannelsByTheChannelList)
{
    ChannelList channels;
    UploadRig rig(TRigOptions().Patient().Units({3}).Link([&](TLinkSettings &s) { s.WaveChannelFile = channels.File(); }).Emulator(ChannelList::Emulator));
    ASSERT_TRUE(rig.started);
    struct Case { int exp1, exp2; bool exp1Zero, exp2Zero; };
    const Case cases[] = {{5, 6, false, false}, {5, 99, false, true}, {9, 6, true, false}};
    for (const Case &c : cases) {
        unitemu::PressSpec s;
        s.exp1 = c.exp1;
        s.exp2 = c.exp2;
        rig.emu.Unit(3).Press(s);
        auto records = std::make_unique<VMKWAVE[]>(1);
        TNoProgress progress;
        ASSERT_EQ(rig.comms->ReceiveRecentWaves(progress, 3, records.get(), 1, 1), 1);
        const VMKWAVE &w = records[0];
        // Exp1 is 5 sin(2 pi t), Exp2 is 2.5 t over the 200 samples.
        const double t = 50.0 / 199.0;
        EXPECT_EQ(w.Exp1[50] == 0.0f, c.exp1Zero) << c.exp1;
        EXPECT_EQ(w.Exp2[50] == 0.0f, c.exp2Zero) << c.exp2;
        if (!c.exp1Zero) {
            EXPECT_NEAR(w.Exp1[50], 5.0 * std::sin(6.283185307 * t), 0.01);
        }
        if (!c.exp2Zero) {
            EXPECT_NEAR(w.Exp2[50], 2.5 * t, 0.01);
        }
        EXPECT_EQ(w.Nume.WaveCnt, 0) << "a stored wave leaves WaveCnt 0";
    }
}
