// The engine on several threads at once, as the four receive threads use it: shared records
// judged side by side, and a registration changed while requests read it. Meant to be run
// under ThreadSanitizer too (VAROMEK_TSAN=ON).
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "PostJudgeWaves.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(PostJudgeThreads, FourThreadsJudgeSharedRecordsAtOnce)
{
    auto record = EmptyRecord();
    MakeDemoPostJudgeFile(*record);
    auto ok = std::make_unique<VMKWAVE>();
    auto ng = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*ok);
    MakeDemoPressing(*ng, 20.0);
    const STPOSTJUDGEFILE &shared = *record;
    std::atomic<int> wrong {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const TPostJudge engine;
            for (int i = 0; i < 500; ++i) {
                const bool odd = (i + t) % 2 != 0;
                float bottom = 0, rate = 0;
                const int16_t got = engine.Judge(shared, odd ? *ng : *ok, &bottom, &rate);
                if (got != (odd ? PJ_NG_FRAME1 : 0) || bottom == 0.0f || rate == 0.0f)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A writer registers number 7 again and again, alternately to two files, while four readers load
// it: every load succeeds and gives one of the two files whole.
TEST(PostJudgeThreads, ReRegisteringWhileFourThreadsLoad)
{
    TempProgramFolder folder;
    ASSERT_TRUE(TPostJudgeFiles::CreateFolder());
    auto a = EmptyRecord();
    auto b = EmptyRecord();
    MakeDemoPostJudgeFile(*a);
    MakeDemoPostJudgeFile(*b);
    a->Frame[0].LoadLower = 1.0f;
    b->Frame[0].LoadLower = 2.0f;
    const QString pathA = TPostJudgeFiles::Folder() + QStringLiteral("/a.dpj");
    const QString pathB = TPostJudgeFiles::Folder() + QStringLiteral("/b.dpj");
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(pathA, *a));
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(pathB, *b));
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    std::memset(static_cast<void *>(list.get()), 0, sizeof(STPOSTJUDGEREGIST));
    ASSERT_TRUE(TPostJudge::SetRegisteredPath(*list, 7, pathA));
    const TPostJudge writerEngine;
    ASSERT_TRUE(writerEngine.LoadSaveRegistration(*list, 1));

    std::atomic<bool> done {false};
    std::atomic<int> loads {0}, failed {0}, mixed {0}, sawA {0}, sawB {0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            const TPostJudge engine;
            auto record = EmptyRecord();
            // At least a few loads each, however fast the writer is.
            for (int i = 0; !done.load() || i < 20; ++i) {
                std::memset(static_cast<void *>(record.get()), 0, sizeof(STPOSTJUDGEFILE));
                loads.fetch_add(1);
                if (!engine.LoadRegistered(7, *record)) {
                    failed.fetch_add(1);
                    continue;
                }
                const bool isA = std::memcmp(record.get(), a.get(), sizeof(STPOSTJUDGEFILE)) == 0;
                const bool isB = std::memcmp(record.get(), b.get(), sizeof(STPOSTJUDGEFILE)) == 0;
                if (isA)
                    sawA.fetch_add(1);
                else if (isB)
                    sawB.fetch_add(1);
                else
                    mixed.fetch_add(1);
            }
        });
    }
    int writes = 0;
    for (int i = 0; i < 200; ++i) {
        if (TPostJudge::SetRegisteredPath(*list, 7, i % 2 ? pathA : pathB) && writerEngine.LoadSaveRegistration(*list, 1))
            ++writes;
    }
    done.store(true);
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(writes, 200);
    EXPECT_GE(loads.load(), 80);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(sawA.load() + sawB.load(), loads.load());
}

} // namespace
