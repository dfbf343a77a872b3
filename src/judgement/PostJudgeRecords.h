#pragma once
// The post-judge settings record: four judge frames, the bottom and load-rate settings, a zone,
// which items are judged, how the editor draws them, and up to ten reference waves. It is the
// content of a post-judge file (.dpj) and of PostJudgeSetting.ddt, so the layout is a file format.
#include "ZoneRecords.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// NG bits of a post-judgement (0 = OK). The answer -1 is the caller's: no file could be loaded.
constexpr int16_t PJ_NG_LOAD_RATE = 0x0001;
constexpr int16_t PJ_NG_BOTTOM = 0x0002;
constexpr int16_t PJ_NG_ZONE = 0x0004;
constexpr int16_t PJ_NG_FRAME1 = 0x0010;   // frame k: PJ_NG_FRAME1 << (k - 1)
constexpr int PJ_FRAME_COUNT = 4;

// Frame modes of STPOSTJUDGEUSE::FrameMode; any other value judges as Peak.
constexpr int PJ_FRAME_PASS = 0;
constexpr int PJ_FRAME_NON_PASS = 1;
constexpr int PJ_FRAME_PEAK = 2;

// Measures that find nothing give this value; callers compare with it exactly.
constexpr float PJ_NO_VALUE = 99999.0f;

// Post-judge numbers a unit may ask for.
constexpr int PJ_NUMBER_MIN = 1;
constexpr int PJ_NUMBER_MAX = 255;
constexpr int PJ_ENTRY_SIZE = 264;         // one path of the registration list, zero byte included

#pragma pack(push, 4)

struct STJUDGEFRAME {
    int32_t Reserved0;
    int32_t Defined;        // 1 once drawn or entered; a frame in use that is not defined is NG
    int32_t Reserved8;
    int32_t Reserved12;
    float LoadLower;
    float LoadUpper;
    float StrokeLower;
    float StrokeUpper;
};

// A marker or item of the editor: shown or not, and its colour (0x00BBGGRR).
struct STSHOWCOLOUR {
    int32_t Show;
    int32_t Colour;
};

// Bottom and load-rate judgement and their markers.
struct STBLOCKINGPOINT {
    int32_t BasicWave;      // reference wave 0..9 whose largest stroke the editor takes as peak
    int32_t SampleCount;    // samples of the load-rate fit, entered 2..32
    float PeakStroke;       // positions the markers only; the judgement uses the wave's own
    float BottomRange;      // below the peak stroke, 0..600
    float BottomUpper;
    float BottomLower;
    float AnalysisPoint;    // below the peak stroke, where the load rate is taken, 0..600
    uint8_t Reserved28[4];
    float LoadRateLower;
    float LoadRateUpper;
    uint8_t Reserved40[8];
    STSHOWCOLOUR MarkerP;   // vertical line at the peak stroke
    STSHOWCOLOUR MarkerBr;  // vertical line at peak stroke - bottom range
    STSHOWCOLOUR MarkerBu;  // horizontal line at bottom upper
    STSHOWCOLOUR MarkerBl;  // horizontal line at bottom lower
    STSHOWCOLOUR MarkerA;   // vertical line at peak stroke - analysis point
    uint8_t Reserved88[4];
    int32_t CursorColour;   // the editor's monitor cursor line
};

// Zone generation settings and the zone itself.
struct STPOSTJUDGEZONE {
    int32_t Dots;           // points of a generated line, 2..64
    uint8_t Reserved4[4];
    float LowerMargin;
    float UpperMargin;
    float StrokeLower;      // stroke of the first generated point
    float StrokeUpper;      // stroke of the last generated point
    STZONELINE Lower;
    STZONELINE Upper;
};

// Pairs of the display block.
constexpr int PJD_REFERENCE = 0;           // Show: reference-wave lines visible
constexpr int PJD_REFERENCE_COLOUR1 = 1;   // 1..10: colour of reference wave 1..10
constexpr int PJD_JUDGED_WAVE = 11;        // colour of the judged wave
constexpr int PJD_FRAME1 = 12;             // 12..15: frame 1..4
constexpr int PJD_ZONE = 16;               // zone lines
constexpr int PJD_ZONE_STROKE_LOWER = 17;  // colour of the line at the zone's first stroke
constexpr int PJD_ZONE_STROKE_UPPER = 18;  // colour of the line at the zone's last stroke
constexpr int PJD_PAIR_COUNT = 25;

struct STPOSTJUDGEDISPLAY {
    STSHOWCOLOUR Pair[PJD_PAIR_COUNT];
};

// Which items are judged and how.
struct STPOSTJUDGEUSE {
    int32_t FrameUse[PJ_FRAME_COUNT];   // non-zero: frame k is judged
    int32_t FrameMode[PJ_FRAME_COUNT];  // PJ_FRAME_*
    uint8_t Zone;                       // non-zero: the zone is judged
    uint8_t StrokeOffset;               // non-zero: frames and zone shift by the stroke offset
    uint8_t Reserved34[2];
    int32_t BottomRange;                // non-zero: the bottom load is judged
    int32_t LoadRatio;                  // non-zero: the load rate is judged
};

struct STPOSTJUDGEFILE {
    uint8_t Reserved[8];                // carried through unchanged
    STJUDGEFRAME Frame[PJ_FRAME_COUNT];
    STBLOCKINGPOINT BlockingPoint;
    STPOSTJUDGEZONE Zone;
    STPOSTJUDGEDISPLAY Display;
    STPOSTJUDGEUSE Use;
    STREFERENCEWAVELIST Reference;
};

// PostJudgeRegistration.ddt: entry n-1 holds the path registered under post-judge number n.
struct STPOSTJUDGEREGIST {
    char Entry[PJ_NUMBER_MAX][PJ_ENTRY_SIZE];   // UTF-8, zero-terminated; empty = none
    uint8_t Reserved[8];
};

#pragma pack(pop)

static_assert(std::is_trivial_v<STPOSTJUDGEFILE> && std::is_standard_layout_v<STPOSTJUDGEFILE>);
static_assert(std::is_trivial_v<STPOSTJUDGEREGIST> && std::is_standard_layout_v<STPOSTJUDGEREGIST>);

static_assert(sizeof(STJUDGEFRAME) == 32);
static_assert(offsetof(STJUDGEFRAME, Defined) == 4);
static_assert(offsetof(STJUDGEFRAME, LoadLower) == 16);
static_assert(offsetof(STJUDGEFRAME, LoadUpper) == 20);
static_assert(offsetof(STJUDGEFRAME, StrokeLower) == 24);
static_assert(offsetof(STJUDGEFRAME, StrokeUpper) == 28);

static_assert(sizeof(STBLOCKINGPOINT) == 96);
static_assert(offsetof(STBLOCKINGPOINT, BasicWave) == 0);
static_assert(offsetof(STBLOCKINGPOINT, SampleCount) == 4);
static_assert(offsetof(STBLOCKINGPOINT, PeakStroke) == 8);
static_assert(offsetof(STBLOCKINGPOINT, BottomRange) == 12);
static_assert(offsetof(STBLOCKINGPOINT, BottomUpper) == 16);
static_assert(offsetof(STBLOCKINGPOINT, BottomLower) == 20);
static_assert(offsetof(STBLOCKINGPOINT, AnalysisPoint) == 24);
static_assert(offsetof(STBLOCKINGPOINT, LoadRateLower) == 32);
static_assert(offsetof(STBLOCKINGPOINT, LoadRateUpper) == 36);
static_assert(offsetof(STBLOCKINGPOINT, MarkerP) == 48);
static_assert(offsetof(STBLOCKINGPOINT, MarkerBr) == 56);
static_assert(offsetof(STBLOCKINGPOINT, MarkerBu) == 64);
static_assert(offsetof(STBLOCKINGPOINT, MarkerBl) == 72);
static_assert(offsetof(STBLOCKINGPOINT, MarkerA) == 80);
static_assert(offsetof(STBLOCKINGPOINT, CursorColour) == 92);

static_assert(sizeof(STPOSTJUDGEZONE) == 1064);
static_assert(offsetof(STPOSTJUDGEZONE, Dots) == 0);
static_assert(offsetof(STPOSTJUDGEZONE, LowerMargin) == 8);
static_assert(offsetof(STPOSTJUDGEZONE, UpperMargin) == 12);
static_assert(offsetof(STPOSTJUDGEZONE, StrokeLower) == 16);
static_assert(offsetof(STPOSTJUDGEZONE, StrokeUpper) == 20);
static_assert(offsetof(STPOSTJUDGEZONE, Lower) == 24);
static_assert(offsetof(STPOSTJUDGEZONE, Upper) == 544);

static_assert(sizeof(STPOSTJUDGEDISPLAY) == 200);
static_assert(sizeof(STPOSTJUDGEUSE) == 44);
static_assert(offsetof(STPOSTJUDGEUSE, FrameUse) == 0);
static_assert(offsetof(STPOSTJUDGEUSE, FrameMode) == 16);
static_assert(offsetof(STPOSTJUDGEUSE, Zone) == 32);
static_assert(offsetof(STPOSTJUDGEUSE, StrokeOffset) == 33);
static_assert(offsetof(STPOSTJUDGEUSE, BottomRange) == 36);
static_assert(offsetof(STPOSTJUDGEUSE, LoadRatio) == 40);

static_assert(sizeof(STPOSTJUDGEFILE) == 168504);
static_assert(offsetof(STPOSTJUDGEFILE, Frame) == 8);
static_assert(offsetof(STPOSTJUDGEFILE, BlockingPoint) == 136);
static_assert(offsetof(STPOSTJUDGEFILE, Zone) == 232);
static_assert(offsetof(STPOSTJUDGEFILE, Display) == 1296);
static_assert(offsetof(STPOSTJUDGEFILE, Use) == 1496);
static_assert(offsetof(STPOSTJUDGEFILE, Use) + offsetof(STPOSTJUDGEUSE, Zone) == 1528);
static_assert(offsetof(STPOSTJUDGEFILE, Use) + offsetof(STPOSTJUDGEUSE, StrokeOffset) == 1529);
static_assert(offsetof(STPOSTJUDGEFILE, Reference) == 1540);
static_assert(offsetof(STPOSTJUDGEFILE, Reference) + offsetof(STREFERENCEWAVELIST, Count) == 168500);

static_assert(sizeof(STPOSTJUDGEREGIST) == 67328);
static_assert(offsetof(STPOSTJUDGEREGIST, Reserved) == 67320);
