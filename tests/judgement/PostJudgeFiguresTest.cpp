// What the waveform windows draw of a registered post-judge file: the figures taken from the
// record, loaded by number, and the stroke offset of a wave.
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiguresLoader.h"
#include "PostJudgeFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The record is 168,504 bytes, so the tests hold it on the heap and pass it on by reference. Each
// call makes a new one that a test may change freely.
std::unique_ptr<STPOSTJUDGEFILE> DemoRecord()
{
    auto r = std::make_unique<STPOSTJUDGEFILE>();
    MakeDemoPostJudgeFile(*r);
    return r;
}
}

TEST(PostJudgeFigures, TakenFromTheRecord)
{
    auto r = DemoRecord();
    // FrameUse counts from zero, so this turns the third frame off while the first stays on. Both
    // states are checked below.
    r->Use.FrameUse[2] = 0;
    r->Use.Zone = 1;
    r->Zone.Dots = 12;
    const TPostJudgeFigures f = TPostJudgeFiguresLoader::FiguresOf(*r);
    EXPECT_TRUE(f.ZoneJudged);
    EXPECT_EQ(f.ZoneDots, 12);
    EXPECT_EQ(f.ZoneLower.Count, r->Zone.Lower.Count);
    EXPECT_FLOAT_EQ(f.ZoneUpper.Point[3].Load, r->Zone.Upper.Point[3].Load);
    EXPECT_TRUE(f.Frames[0].Used);
    EXPECT_FALSE(f.Frames[2].Used);
    // The demo's first frame spans load 11 to 14 and stroke 44 to 47, so these two lines take
    // opposite corners of it.
    EXPECT_FLOAT_EQ(f.Frames[0].LoadLower, 11.0f);
    EXPECT_FLOAT_EQ(f.Frames[0].StrokeUpper, 47.0f);
    EXPECT_FLOAT_EQ(f.PeakStroke, r->BlockingPoint.PeakStroke);
    EXPECT_FLOAT_EQ(f.BottomRange, 1.0f);
    EXPECT_FLOAT_EQ(f.BottomUpper, 25.0f);
    EXPECT_FLOAT_EQ(f.BottomLower, 5.0f);
    EXPECT_FLOAT_EQ(f.AnalysisPoint, 10.0f);
    EXPECT_TRUE(f.BottomUsed);
    EXPECT_TRUE(f.LoadRateUsed);
    // The two flags must follow their own Use fields, so the figures are taken anew after both are
    // cleared.
    r->Use.Zone = 0;
    r->Use.BottomRange = 0;
    EXPECT_FALSE(TPostJudgeFiguresLoader::FiguresOf(*r).ZoneJudged);
    EXPECT_FALSE(TPostJudgeFiguresLoader::FiguresOf(*r).BottomUsed);
}

TEST(PostJudgeFigures, LoadedByNumberWithTheStrokeOffsetOfAWave)
{
    TempProgramFolder folder;
    ASSERT_TRUE(TPostJudgeFiles::CreateFolder());
    auto r = DemoRecord();
    r->Use.StrokeOffset = 1;
    r->Reference.Count = 1;
    r->Reference.Wave[0].Wave.Nume.P_Stroke = 40.0f;
    const QString path = TPostJudgeFiles::Folder() + QStringLiteral("/a.dpj");
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(path, *r));
    const TPostJudge engine;
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    engine.LoadSaveRegistration(*list, 0);
    ASSERT_TRUE(TPostJudge::SetRegisteredPath(*list, 9, path));
    ASSERT_TRUE(engine.LoadSaveRegistration(*list, 1));

    TPostJudgeFiguresLoader loader;
    VMKWAVE wave{};
    // The offset is this stroke less that of the one reference wave in the file: 43.5 - 40.0 =
    // 3.5.
    wave.Nume.P_Stroke = 43.5f;
    EXPECT_FLOAT_EQ(loader.StrokeOffset(wave), 0.0f);      // nothing loaded
    ASSERT_TRUE(loader.LoadRegistered(9));
    EXPECT_TRUE(loader.Figures().Frames[1].Used);
    EXPECT_FLOAT_EQ(loader.StrokeOffset(wave), 3.5f);
    // A load that fails drops what number 9 left behind: the frame reads unused again and the
    // offset goes back to 0.
    EXPECT_FALSE(loader.LoadRegistered(10));                // nothing registered there
    EXPECT_FALSE(loader.Figures().Frames[1].Used);
    EXPECT_FLOAT_EQ(loader.StrokeOffset(wave), 0.0f);

    // Installed, the waveform windows' overlays are this loader.
    TPostJudgeFiguresLoader::Install();
    auto overlay = PostJudgeOverlays::Make();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->LoadRegistered(9));
    // The factory outlives this test's objects, so it is taken out again at the end. Without one,
    // Make gives null.
    PostJudgeOverlays::SetFactory(nullptr);
    EXPECT_EQ(PostJudgeOverlays::Make(), nullptr);
}
