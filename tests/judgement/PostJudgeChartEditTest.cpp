// The post-judge editor's chart editing without a screen: modes, frames, margins and strokes,
// markers, zone points, the hint and the monitor track bar.
#include "PostJudgeChartEdit.h"
#include "PostJudgeFiles.h"
#include "PostJudgeWaves.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A plot area of 600 x 300 pixels at (50, 20) showing stroke 0..60 and load 0..30: 10 pixels a
// mm, 10 pixels a kN.
TPjAxisMap Map()
{
    TPjAxisMap m;
    m.XMin = 0;
    m.XMax = 60;
    m.YMin = 0;
    m.YMax = 30;
    m.Left = 50;
    m.Top = 20;
    m.Width = 600;
    m.Height = 300;
    return m;
}
double XAt(double px) { return (px - 50) / 10.0; }
double YAt(double py) { return 30 - (py - 20) / 10.0; }

struct Fixture {
    std::unique_ptr<STPOSTJUDGEFILE> record = EmptyRecord();
    std::unique_ptr<TPjChartEdit> edit;
    Fixture()
    {
        TPostJudgeFiles::SetDefaults(*record);
        // One reference wave: load = 0.5 x stroke up to 40 mm.
        record->Reference.Wave[0].Wave = *Ramp(41, 1.0f, 0.5f);
        record->Reference.Count = 1;
        edit = std::make_unique<TPjChartEdit>(*record);
    }
};

} // namespace

TEST(PostJudgeChartEdit, NewFrameOpensOnlyTowardsTheLowerRight)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    e.FrameDialogOpen = true;
    e.SetEditMode(PjMode::NewFrame, 1);
    EXPECT_EQ(e.Cursor, TPjCursor::HandPoint);
    EXPECT_FALSE(e.ScaleDown);
    EXPECT_TRUE(e.Dotted[1]);
    e.MouseDown(1, 10, 20, Map());
    // Left or up: nothing opens.
    e.MouseMove(true, 5, 15, Map());
    e.MouseMove(true, 15, 25, Map());
    EXPECT_FALSE(e.Rect[1].Visible);
    EXPECT_EQ(f.record->Frame[1].Defined, 0);
    // Right and down: the rectangle opens, visible and defined, in the record.
    const TPjEditEvents moved = e.MouseMove(true, 18, 12, Map());
    EXPECT_TRUE(e.Rect[1].Visible);
    EXPECT_EQ(e.Rect[1].X0, 10.0);
    EXPECT_EQ(e.Rect[1].X1, 18.0);
    EXPECT_EQ(e.Rect[1].Y0, 12.0);
    EXPECT_EQ(e.Rect[1].Y1, 20.0);
    EXPECT_TRUE(moved.FrameRecordChanged);
    EXPECT_EQ(f.record->Frame[1].Defined, 1);
    EXPECT_EQ(f.record->Display.Pair[PJD_FRAME1 + 1].Show, 1);
    EXPECT_EQ(f.record->Frame[1].StrokeUpper, 18.0f);
    EXPECT_EQ(f.record->Frame[1].LoadLower, 12.0f);
    // The release ends the mode: New frame up, solid pen, zoom allowed again.
    const TPjEditEvents up = e.MouseUp(1, 18, 12);
    EXPECT_TRUE(up.ReleaseNewFrame);
    EXPECT_EQ(e.Mode, 0);
    EXPECT_FALSE(e.Dotted[1]);
    EXPECT_TRUE(e.ScaleDown);
}

TEST(PostJudgeChartEdit, EdgeTestWithTwoPixelsTolerance)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    // A frame of 100 x 50 pixels: stroke 10..20, load 20..25 -> pixels x 150..250, y 70..120.
    e.Rect[0] = {true, 10, 20, 20, 25, 0};
    struct Case { double px, py; int part; const char *name; };
    const Case cases[] = {
        {149, 95, PJ_PART_LEFT, "1 pixel outside the left edge"},
        {147, 95, PJ_PART_NONE, "3 pixels outside"},
        {153, 95, PJ_PART_INSIDE, "3 pixels inside"},
        {252, 95, PJ_PART_RIGHT, "2 pixels right of the right edge"},
        {200, 121, PJ_PART_BOTTOM, "1 pixel below"},
        {200, 69, PJ_PART_TOP, "1 pixel above"},
        {150, 70, PJ_PART_LEFT, "the top-left corner is the left edge first"},
        {200, 140, PJ_PART_NONE, "far below"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(e.FramePartAt(0, c.px, c.py, Map()), c.part) << c.name;
}

TEST(PostJudgeChartEdit, FrameMovesAndEdgesNeverPass)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    f.record->Frame[0] = {0, 1, 0, 0, 20, 25, 10, 20};
    e.Reset();
    e.FrameDialogOpen = true;
    e.SetEditMode(PjMode::Frame, 0);
    const TPjAxisMap m = Map();

    // Inside: all four edges by the difference.
    e.MouseMove(false, XAt(200), YAt(95), m);
    EXPECT_EQ(e.Part, PJ_PART_INSIDE);
    EXPECT_EQ(e.Cursor, TPjCursor::HandPoint);
    e.MouseDown(1, XAt(200), YAt(95), m);
    e.MouseMove(true, XAt(230), YAt(75), m);   // +3 mm, +2 kN
    e.MouseUp(1, 0, 0);
    EXPECT_DOUBLE_EQ(e.Rect[0].X0, 13);
    EXPECT_DOUBLE_EQ(e.Rect[0].X1, 23);
    EXPECT_DOUBLE_EQ(e.Rect[0].Y0, 22);
    EXPECT_DOUBLE_EQ(e.Rect[0].Y1, 27);
    EXPECT_EQ(f.record->Frame[0].StrokeLower, 13.0f) << "the record follows while the dialog is open";

    // Left edge: follows the mouse, never past the right edge.
    e.MouseMove(false, XAt(180), YAt(70), m);   // x 13 mm = 180 px; load 25 mid-height
    ASSERT_EQ(e.Part, PJ_PART_LEFT);
    EXPECT_EQ(e.Cursor, TPjCursor::SizeLeftRight);
    e.MouseDown(1, XAt(180), YAt(70), m);
    e.MouseMove(true, 15, 24, m);
    EXPECT_DOUBLE_EQ(e.Rect[0].X0, 15);
    e.MouseMove(true, 30, 24, m);
    EXPECT_DOUBLE_EQ(e.Rect[0].X0, 15) << "not past the right edge";
    e.MouseUp(1, 0, 0);

    // Bottom edge: never above the top.
    e.MouseMove(false, 18, 22, m);
    ASSERT_EQ(e.Part, PJ_PART_BOTTOM);
    EXPECT_EQ(e.Cursor, TPjCursor::SizeUpDown);
    e.MouseDown(1, 18, 22, m);
    e.MouseMove(true, 18, 28, m);
    EXPECT_DOUBLE_EQ(e.Rect[0].Y0, 22) << "not above the top edge";
    e.MouseMove(true, 18, 21, m);
    EXPECT_DOUBLE_EQ(e.Rect[0].Y0, 21);
    e.MouseUp(1, 0, 0);

    // Without the dialog the record is left alone.
    e.FrameDialogOpen = false;
    e.MouseMove(false, 18, 21, m);
    e.MouseDown(1, 18, 21, m);
    e.MouseMove(true, 18, 20, m);
    EXPECT_EQ(f.record->Frame[0].LoadLower, 21.0f);

    // Leaving mode 3 restores the solid pen.
    EXPECT_TRUE(e.Dotted[0]);
    e.SetEditMode(PjMode::None, 0);
    EXPECT_FALSE(e.Dotted[0]);
    EXPECT_EQ(e.CurrentFrame, -1);
}

TEST(PostJudgeChartEdit, ClicksOnFramesChooseThemAndRightClicksCancel)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    f.record->Frame[2] = {0, 1, 0, 0, 5, 10, 30, 40};
    e.Reset();
    e.FrameDialogOpen = true;
    // Mode 0: a click in frame 3 chooses it in the dialog, mode 3.
    TPjEditEvents ev = e.MouseDown(1, 35, 7, Map());
    EXPECT_EQ(ev.ChooseFrame, 2);
    EXPECT_EQ(e.Mode, PjMode::Frame);
    EXPECT_TRUE(e.Dotted[2]);
    // Right button in a frame mode, any other button in modes 4..15: cancel.
    EXPECT_TRUE(e.MouseDown(2, 35, 7, Map()).CancelModes);
    for (int mode = PjMode::UpperMargin; mode <= PjMode::Monitor; ++mode) {
        if (mode == PjMode::Peak)
            continue;   // one-shot: back in mode 0 at once
        e.SetEditMode(mode, 0);
        EXPECT_TRUE(e.MouseDown(2, 1, 1, Map()).CancelModes) << mode;
        EXPECT_TRUE(e.MouseDown(3, 1, 1, Map()).CancelModes) << mode;
    }
    // Without the dialog a click in mode 0 does nothing.
    e.SetEditMode(PjMode::None, 0);
    e.FrameDialogOpen = false;
    EXPECT_EQ(e.MouseDown(1, 35, 7, Map()).ChooseFrame, -1);
    EXPECT_EQ(e.Mode, 0);
}

TEST(PostJudgeChartEdit, MarginsStrokesAndMarkersFromTheHint)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    STPOSTJUDGEZONE &z = f.record->Zone;
    z.Dots = 11;
    z.StrokeLower = 0;
    z.StrokeUpper = 40;
    const TPjAxisMap m = Map();

    // Mode 4 below the waves: "ERROR", and the click changes nothing.
    e.SetEditMode(PjMode::UpperMargin, 0);
    EXPECT_EQ(e.Cursor, TPjCursor::Cross);
    e.MouseMove(false, 20, 5, m);   // the wave has 10 at 20 mm
    EXPECT_EQ(e.Hint.Text, QStringLiteral("ERROR"));
    EXPECT_EQ(e.Hint.Load, PJ_NO_VALUE);
    EXPECT_TRUE(e.MouseDown(1, 20, 5, m).ZoneChanged == false);
    EXPECT_EQ(z.UpperMargin, 0.0f);
    // Beyond the waves' strokes: "ERROR" too.
    e.MouseMove(false, 50, 25, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("ERROR"));
    // Above: the margin, then generated and stored.
    e.MouseMove(false, 20, 12.5, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("2.50"));
    EXPECT_DOUBLE_EQ(e.Hint.CentreX, m.XPixel(20));
    EXPECT_DOUBLE_EQ(e.Hint.Bottom, m.YPixel(12.5) - 8);
    EXPECT_TRUE(e.MouseDown(1, 20, 12.5, m).ZoneChanged);
    EXPECT_EQ(z.UpperMargin, 2.5f);
    EXPECT_EQ(z.Upper.Count, 11);
    EXPECT_FLOAT_EQ(z.Upper.Point[10].Load, 22.5f);

    // Mode 5 is the lower margin below the waves.
    e.SetEditMode(PjMode::LowerMargin, 0);
    e.MouseMove(false, 20, 9, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("1.00"));

    // Stroke lower above upper moves upper to lower + 1, and the reverse.
    e.SetEditMode(PjMode::StrokeLower, 0);
    e.MouseMove(false, 45, 3, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("45.00"));
    e.MouseDown(1, 45, 3, m);
    EXPECT_EQ(z.StrokeLower, 45.0f);
    EXPECT_EQ(z.StrokeUpper, 46.0f);
    e.SetEditMode(PjMode::StrokeUpper, 0);
    e.MouseMove(false, 30, 3, m);
    e.MouseDown(1, 30, 3, m);
    EXPECT_EQ(z.StrokeUpper, 30.0f);
    EXPECT_EQ(z.StrokeLower, 29.0f);

    // Mode 11 right of P: "ERROR" and nothing; left of P: the distance.
    f.record->BlockingPoint.PeakStroke = 40;
    e.SetEditMode(PjMode::BottomRange, 0);
    EXPECT_EQ(e.CurrentMarker, 1);
    e.MouseMove(false, 45, 3, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("ERROR"));
    EXPECT_FALSE(e.MouseDown(1, 45, 3, m).BlockingChanged);
    EXPECT_EQ(f.record->BlockingPoint.BottomRange, 0.0f);
    e.MouseMove(false, 37, 3, m);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("3.00"));
    EXPECT_TRUE(e.MouseDown(1, 37, 3, m).BlockingChanged);
    EXPECT_EQ(f.record->BlockingPoint.BottomRange, 3.0f);
    // Mode 13: the load under the mouse.
    e.SetEditMode(PjMode::BottomLower, 0);
    e.MouseMove(false, 10, 7.25, m);
    e.MouseDown(1, 10, 7.25, m);
    EXPECT_EQ(f.record->BlockingPoint.BottomLower, 7.25f);
    // Leaving a marker mode hides the hint.
    e.SetEditMode(PjMode::None, 0);
    EXPECT_FALSE(e.Hint.Visible);

    // Both values on two lines.
    const float l = 1.5f, s = 2.25f;
    e.ShowHint(&l, &s, 100, 100);
    EXPECT_EQ(e.Hint.Text, QStringLiteral("1.50\n2.25"));
}

TEST(PostJudgeChartEdit, ZonePointDraggedAndStoredOnRelease)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    f.record->Zone.Dots = 5;
    f.record->Zone.StrokeUpper = 40;
    f.record->Display.Pair[PJD_ZONE].Show = 0;
    UpdateZone(*f.record, true);
    f.record->Display.Pair[PJD_ZONE].Show = 0;
    e.Reset();
    const TPjAxisMap m = Map();
    e.SetEditMode(PjMode::DotUpper, 0);
    EXPECT_EQ(f.record->Display.Pair[PJD_ZONE].Show, 1) << "hidden lines are shown first";
    EXPECT_EQ(e.SelectedLine, 1);
    // Point 2 of the upper line stands at 20 mm, 10 kN: 4 pixels off still takes it.
    e.MouseDown(1, 20.4, 10, m);
    ASSERT_TRUE(e.PointDragging);
    EXPECT_EQ(e.DragPoint, 2);
    e.MouseMove(true, 21.4, 12, m);
    EXPECT_DOUBLE_EQ(e.Zone.Upper[2].x(), 21.0);
    EXPECT_DOUBLE_EQ(e.Zone.Upper[2].y(), 12.0);
    EXPECT_EQ(f.record->Zone.Upper.Point[2].Load, 10.0f) << "stored on release only";
    EXPECT_TRUE(e.MouseUp(1, 21.4, 12).ZoneChanged);
    EXPECT_EQ(f.record->Zone.Upper.Point[2].Load, 12.0f);
    EXPECT_EQ(f.record->Zone.Upper.Point[2].Stroke, 21.0f);
    // Farther than the mark size: nothing taken.
    e.MouseDown(1, 31, 15, m);
    EXPECT_FALSE(e.PointDragging);
    // Leaving the dot mode deselects the line.
    e.SetEditMode(PjMode::None, 0);
    EXPECT_EQ(e.SelectedLine, -1);
}

TEST(PostJudgeChartEdit, OneShotModesTrackBarAndScale)
{
    Fixture f;
    TPjChartEdit &e = *f.edit;
    // 10, 17, 18, 22 act and return to 0, "Scale" down.
    for (int mode : {PjMode::Peak, PjMode::OnlyBasic, PjMode::AllWaves, PjMode::Reset}) {
        e.SetEditMode(PjMode::UpperMargin, 0);
        EXPECT_FALSE(e.ScaleDown);
        e.SetEditMode(mode, 0);
        EXPECT_EQ(e.Mode, 0) << mode;
        EXPECT_EQ(e.PreviousMode, 0) << mode;
        EXPECT_TRUE(e.ScaleDown) << mode;
    }
    EXPECT_EQ(f.record->BlockingPoint.PeakStroke, 40.0f);
    e.SetEditMode(PjMode::OnlyBasic, 3);
    EXPECT_TRUE(e.ReferenceVisible[3]);
    EXPECT_FALSE(e.ReferenceVisible[0]);
    e.SimulationOpen = true;
    e.SetEditMode(PjMode::AllWaves, 0);
    EXPECT_FALSE(e.ReferenceVisible[0]) << "not while the simulation is open";
    e.SimulationOpen = false;
    e.SetEditMode(PjMode::AllWaves, 0);
    EXPECT_TRUE(e.ReferenceVisible[0]);

    // Track bar 300 on an axis of 0..60: 30 mm; beyond the basic wave's 40 mm it is pulled back.
    EXPECT_DOUBLE_EQ(TPjChartEdit::TrackStroke(300, 0, 60), 30.0);
    EXPECT_EQ(TPjChartEdit::TrackPosition(30, 0, 60), 300);
    EXPECT_DOUBLE_EQ(TPjChartEdit::TrackStroke(700, 0, 60), 60.0) << "clamped to 0..600";
    e.MoveMonitorCursor(true, 300, 0, 60);
    EXPECT_DOUBLE_EQ(e.MonitorStroke, 30.0);
    EXPECT_EQ(e.MonitorTrack, 300);
    e.MoveMonitorCursor(true, 500, 0, 60);
    EXPECT_DOUBLE_EQ(e.MonitorStroke, 40.0);
    EXPECT_EQ(e.MonitorTrack, 400);
    // Mode 15: the track bar on, a click moves it; leaving turns it off.
    e.BlockingDialogOpen = true;
    e.SetEditMode(PjMode::Monitor, 0);
    EXPECT_TRUE(e.TrackBarEnabled);
    EXPECT_TRUE(e.MonitorShown);
    EXPECT_EQ(e.MouseDown(1, 15, 3, Map()).TrackBar, 150);
    e.SetEditMode(PjMode::None, 0);
    EXPECT_FALSE(e.TrackBarEnabled);
}
