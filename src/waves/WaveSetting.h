#pragma once
// The waveform window's display settings: the 904-byte record of WaveSetting.ddt (monitor) and
// WaveSettingView.ddt (viewer) in the program folder, carried byte for byte by the display-setting
// bundle, so the layout is a file format. Colours are 0x00BBGGRR.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int WAVE_SLOT_COUNT = 32;     // 0..29 waves, 30 and 31 the references
constexpr int WAVE_SHOWN_SLOTS = 30;
constexpr int WAVE_SLOT_REF1 = 30;
constexpr int WAVE_SLOT_REF2 = 31;
constexpr int WAVE_CHART_COUNT = 7;
constexpr int WAVE_ZONE_PATH_SIZE = 256;

// Post-judge items of the display settings, in their order.
enum {
    PJI_ZONE_UPPER = 0, PJI_ZONE_LOWER, PJI_FRAME1, PJI_FRAME2, PJI_FRAME3, PJI_FRAME4,
    PJI_PEAK_STROKE, PJI_BOTTOM_RANGE, PJI_BOTTOM_UPPER, PJI_BOTTOM_LOWER, PJI_ANALYSIS_POINT,
    PJI_COUNT
};

// X scale modes of FCHARTSCALE (stored and shown again by the Manual dialog only).
enum { WAVE_XSCALE_MANUAL = 0, WAVE_XSCALE_AUTO = 1, WAVE_XSCALE_DATA = 2 };

#pragma pack(push, 4)
struct FWAVELINE {
    int32_t Width;          // pixels; 0 draws the thinnest line
    int32_t Colour;
    int32_t Shown;          // 0/1
};

struct FCHARTSCALE {
    float YMin;
    float YMax;
    float XMin;
    float XMax;
    int16_t XScaleMode;     // WAVE_XSCALE_*
    int16_t XAllCh;         // 0/1: the Manual dialog copies the X limits to every chart
};

struct STWAVESETTING {
    FWAVELINE Line[WAVE_SLOT_COUNT];
    FCHARTSCALE Scale[WAVE_CHART_COUNT];    // chart c at c - 1
    int16_t ZoneLowerShown;
    int16_t ZoneUpperShown;
    int16_t ZoneSource;                     // 0 the lines received with the waves, 1 the zone file
    uint8_t ZoneLowerWidth;
    uint8_t ZoneUpperWidth;
    int32_t ZoneTableNo;                    // 1..31
    char ZoneFile[WAVE_ZONE_PATH_SIZE];     // UTF-8, zero-terminated, at most 255 bytes
    int32_t ZoneLowerColour;
    int32_t ZoneUpperColour;
    int32_t JudgeRange;                     // 0/1
    int32_t PostJudgeDisplay;               // 0/1
    int32_t PostJudgeColour[PJI_COUNT];
    int32_t PostJudgeShown[PJI_COUNT];
    int32_t BackColour;
    uint8_t Spare[4];
};
#pragma pack(pop)

static_assert(std::is_trivial_v<STWAVESETTING> && std::is_standard_layout_v<STWAVESETTING>);
static_assert(sizeof(FWAVELINE) == 12);
static_assert(sizeof(FCHARTSCALE) == 20);
static_assert(offsetof(FCHARTSCALE, XMin) == 8);
static_assert(offsetof(FCHARTSCALE, XScaleMode) == 16);
static_assert(offsetof(FCHARTSCALE, XAllCh) == 18);
static_assert(sizeof(STWAVESETTING) == 904);
static_assert(offsetof(STWAVESETTING, Scale) == 384);
static_assert(offsetof(STWAVESETTING, ZoneLowerShown) == 524);
static_assert(offsetof(STWAVESETTING, ZoneUpperShown) == 526);
static_assert(offsetof(STWAVESETTING, ZoneSource) == 528);
static_assert(offsetof(STWAVESETTING, ZoneLowerWidth) == 530);
static_assert(offsetof(STWAVESETTING, ZoneUpperWidth) == 531);
static_assert(offsetof(STWAVESETTING, ZoneTableNo) == 532);
static_assert(offsetof(STWAVESETTING, ZoneFile) == 536);
static_assert(offsetof(STWAVESETTING, ZoneLowerColour) == 792);
static_assert(offsetof(STWAVESETTING, ZoneUpperColour) == 796);
static_assert(offsetof(STWAVESETTING, JudgeRange) == 800);
static_assert(offsetof(STWAVESETTING, PostJudgeDisplay) == 804);
static_assert(offsetof(STWAVESETTING, PostJudgeColour) == 808);
static_assert(offsetof(STWAVESETTING, PostJudgeShown) == 852);
static_assert(offsetof(STWAVESETTING, BackColour) == 896);
static_assert(offsetof(STWAVESETTING, Spare) == 900);

// The 23 values a caller may hand the viewer for offsets 804..895 (display switch, 11 colours,
// 11 shown flags).
constexpr int WAVE_PJ_DISPLAY_VALUES = 23;

// 0x00BBGGRR from its components.
constexpr int32_t WaveColour(int red, int green, int blue)
{
    return int32_t((uint32_t(blue & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(red & 0xFF));
}

class TWaveSettingFile {
public:
    // The record every missing or short file gives.
    static void SetDefaults(STWAVESETTING &s);
    // WaveSetting.ddt (mode 0) or WaveSettingView.ddt (mode 1) beside the program.
    static QString Path(int mode);
    // The first 904 bytes; a missing file or a shorter one gives the defaults (false then).
    static bool Read(const QString &path, STWAVESETTING &s);
    // Replaces the file whole (a reader never meets half a record); false when it could not.
    static bool Write(const QString &path, const STWAVESETTING &s);
    // The zone file path of the record (up to its first zero byte).
    static QString ZoneFilePath(const STWAVESETTING &s);
    // Sets it; false (record unchanged) for a path of more than 255 bytes in UTF-8.
    static bool SetZoneFilePath(STWAVESETTING &s, const QString &path);
};
