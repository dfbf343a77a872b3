#pragma once
// One pressing's result: the numerical record VMKNUME and the waveform record VMKWAVE that
// begins with it. Both are stored byte for byte in day databases and in the reference-wave
// records of zone and post-judge files, so the layout below is a file format.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "float32 images");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "float64 images");

// Plain data: copied, cleared (memset or `{}`) and written whole. A new record is all zero,
// so declare it as `VMKNUME n{};`.
// Packed to 4 so that Date sits at 204 without padding; every other member stays aligned, so
// pointers to the float fields and sample arrays stay plain aligned pointers.
#pragma pack(push, 4)

struct VMKNUME {
    int32_t RecNo;          // row number in the day database; 0 for a record just received
    int32_t Spindle;        // unit 1..32; 251/252 mark the pseudo rows "Upper"/"Lower"
    int32_t Program;        // 1..31
    int32_t Index;          // the unit's result index 0..65535
    int32_t LastStep;       // 1..128
    float P_Load;           // peak
    float P_Stroke;
    float P_Loadrate;
    float F_Load;           // final
    float F_Stroke;
    float F_Loadrate;
    float B_Load;           // bottom
    float Cycle_time;       // the unit's value / 1000
    float R1_Speed;
    float R1_Stroke;
    float R1_Load;
    float R1_Loadrate;
    uint32_t R1_PIO;        // input/output word as sent, shown "%08X"
    float UserHome;
    float SysHome;
    float Z_NGLoad;         // zone NG load
    float Z_NGStroke;       // zone NG stroke
    float R2_Stroke;
    float R2_Load;
    float R1_Timer;         // the unit's integer value, unscaled
    float ZeroValue;
    int16_t Judge;          // judge flags JUDGE_FLAG_*
    int16_t WaveCnt;        // samples the unit recorded for this pressing
    uint32_t JudgeCode;     // bit i: item i +NG; bit 16+i: item i -NG
    uint32_t ItemEnable;    // bit i: item i is judged (filled from a 16-bit word)
    int32_t JudgeTableNo;   // 1..32
    int32_t ZoneTableNo;    // 1..31, 0 = none
    char Model_Type[24];   // at most 16 characters, NUL-terminated
    char Serial_No[24];    // at most 16 characters, NUL-terminated
    int32_t Utility1;       // station number (column StationNo)
    char Work_Pos[16];     // at most 8 characters, NUL-terminated
    int32_t Utility2;       // a further word of the unit's block, carried unchanged
    uint8_t Utility3[4];   // four further bytes of the unit's block, carried unchanged
    int16_t PJ_No;          // post-judge number, 0 = none
    int16_t PJ_Result;      // post-judge NG bits; -1 and -2 are shown "ERROR"
    double Date;            // days since 1899-12-30, time of day as fraction
};

// One item of the judge table the unit judged with. Records decoded from a live result carry
// only the limits; the four bytes stay 0.
struct STJUDGEITEM {
    uint8_t LowerNgBit;     // output bit for a minus-side NG
    uint8_t Use;
    uint8_t Spare;
    uint8_t UpperNgBit;     // output bit for a plus-side NG
    float Lower;
    float Upper;
};

constexpr int JUDGE_ITEM_COUNT = 16;
constexpr int WAVE_SAMPLE_MAX = 1000;

struct VMKWAVE {
    VMKNUME Nume;
    STJUDGEITEM JudgeItem[JUDGE_ITEM_COUNT];  // in the order of JudgeItemName
    // Wave head as the unit sends it.
    int16_t HeadWord0;      // carried unchanged
    uint16_t SamplingInterval; // ms between two samples (unsigned: up to 65,535)
    int16_t SampleCount;    // samples held here, 0..1000; 0 = no wave (see ClampedSampleCount)
    uint16_t ExpChannel;    // high byte: channel code of Exp1, low byte: of Exp2
    int16_t HeadWord4;      // carried unchanged
    int16_t HeadWord5;      // carried unchanged
    uint8_t Reserved[4];
    float BoxLoadLower;     // judge box; 0 = no box
    float BoxLoadUpper;
    float BoxStrokeLower;
    float BoxStrokeUpper;
    float Load[WAVE_SAMPLE_MAX];   // sample i taken at i * SamplingInterval ms
    float Stroke[WAVE_SAMPLE_MAX];
    float Exp1[WAVE_SAMPLE_MAX];
    float Exp2[WAVE_SAMPLE_MAX];
};

#pragma pack(pop)

static_assert(std::is_trivial_v<VMKNUME> && std::is_standard_layout_v<VMKNUME>);
static_assert(std::is_trivial_v<VMKWAVE> && std::is_standard_layout_v<VMKWAVE>);
static_assert(sizeof(VMKNUME) == 212);
static_assert(offsetof(VMKNUME, RecNo) == 0);
static_assert(offsetof(VMKNUME, Spindle) == 4);
static_assert(offsetof(VMKNUME, Program) == 8);
static_assert(offsetof(VMKNUME, Index) == 12);
static_assert(offsetof(VMKNUME, LastStep) == 16);
static_assert(offsetof(VMKNUME, P_Load) == 20);
static_assert(offsetof(VMKNUME, P_Stroke) == 24);
static_assert(offsetof(VMKNUME, P_Loadrate) == 28);
static_assert(offsetof(VMKNUME, F_Load) == 32);
static_assert(offsetof(VMKNUME, F_Stroke) == 36);
static_assert(offsetof(VMKNUME, F_Loadrate) == 40);
static_assert(offsetof(VMKNUME, B_Load) == 44);
static_assert(offsetof(VMKNUME, Cycle_time) == 48);
static_assert(offsetof(VMKNUME, R1_Speed) == 52);
static_assert(offsetof(VMKNUME, R1_Stroke) == 56);
static_assert(offsetof(VMKNUME, R1_Load) == 60);
static_assert(offsetof(VMKNUME, R1_Loadrate) == 64);
static_assert(offsetof(VMKNUME, R1_PIO) == 68);
static_assert(offsetof(VMKNUME, UserHome) == 72);
static_assert(offsetof(VMKNUME, SysHome) == 76);
static_assert(offsetof(VMKNUME, Z_NGLoad) == 80);
static_assert(offsetof(VMKNUME, Z_NGStroke) == 84);
static_assert(offsetof(VMKNUME, R2_Stroke) == 88);
static_assert(offsetof(VMKNUME, R2_Load) == 92);
static_assert(offsetof(VMKNUME, R1_Timer) == 96);
static_assert(offsetof(VMKNUME, ZeroValue) == 100);
static_assert(offsetof(VMKNUME, Judge) == 104);
static_assert(offsetof(VMKNUME, WaveCnt) == 106);
static_assert(offsetof(VMKNUME, JudgeCode) == 108);
static_assert(offsetof(VMKNUME, ItemEnable) == 112);
static_assert(offsetof(VMKNUME, JudgeTableNo) == 116);
static_assert(offsetof(VMKNUME, ZoneTableNo) == 120);
static_assert(offsetof(VMKNUME, Model_Type) == 124);
static_assert(offsetof(VMKNUME, Serial_No) == 148);
static_assert(offsetof(VMKNUME, Utility1) == 172);
static_assert(offsetof(VMKNUME, Work_Pos) == 176);
static_assert(offsetof(VMKNUME, Utility2) == 192);
static_assert(offsetof(VMKNUME, Utility3) == 196);
static_assert(offsetof(VMKNUME, PJ_No) == 200);
static_assert(offsetof(VMKNUME, PJ_Result) == 202);
static_assert(offsetof(VMKNUME, Date) == 204);

static_assert(sizeof(STJUDGEITEM) == 12);
static_assert(offsetof(STJUDGEITEM, LowerNgBit) == 0);
static_assert(offsetof(STJUDGEITEM, Use) == 1);
static_assert(offsetof(STJUDGEITEM, Spare) == 2);
static_assert(offsetof(STJUDGEITEM, UpperNgBit) == 3);
static_assert(offsetof(STJUDGEITEM, Lower) == 4);
static_assert(offsetof(STJUDGEITEM, Upper) == 8);

static_assert(sizeof(VMKWAVE) == 16436);
static_assert(offsetof(VMKWAVE, Nume) == 0);
static_assert(offsetof(VMKWAVE, JudgeItem) == 212);
static_assert(offsetof(VMKWAVE, HeadWord0) == 404);
static_assert(offsetof(VMKWAVE, SamplingInterval) == 406);
static_assert(offsetof(VMKWAVE, SampleCount) == 408);
static_assert(offsetof(VMKWAVE, ExpChannel) == 410);
static_assert(offsetof(VMKWAVE, HeadWord4) == 412);
static_assert(offsetof(VMKWAVE, HeadWord5) == 414);
static_assert(offsetof(VMKWAVE, Reserved) == 416);
static_assert(offsetof(VMKWAVE, BoxLoadLower) == 420);
static_assert(offsetof(VMKWAVE, BoxLoadUpper) == 424);
static_assert(offsetof(VMKWAVE, BoxStrokeLower) == 428);
static_assert(offsetof(VMKWAVE, BoxStrokeUpper) == 432);
static_assert(offsetof(VMKWAVE, Load) == 436);
static_assert(offsetof(VMKWAVE, Stroke) == 4436);
static_assert(offsetof(VMKWAVE, Exp1) == 8436);
static_assert(offsetof(VMKWAVE, Exp2) == 12436);

// Samples a reader may use: the count of a damaged record never reaches past the arrays.
inline int ClampedSampleCount(const VMKWAVE &wave)
{
    const int n = wave.SampleCount;
    return n < 0 ? 0 : (n > WAVE_SAMPLE_MAX ? WAVE_SAMPLE_MAX : n);
}

// Judge flags (VMKNUME::Judge, database column TJud). Results from a unit carry the low byte.
constexpr int16_t JUDGE_FLAG_ALARM = 0x01;
constexpr int16_t JUDGE_FLAG_STOP = 0x02;
constexpr int16_t JUDGE_FLAG_OK = 0x04;
constexpr int16_t JUDGE_FLAG_NG = 0x08;

// Judge classes derived from the flags (GetJudgeClass).
constexpr int JUDGE_CLASS_OK = 0;
constexpr int JUDGE_CLASS_NG = 1;
constexpr int JUDGE_CLASS_ALARM = 2;
constexpr int JUDGE_CLASS_STOP = 3;
constexpr int JUDGE_CLASS_ERROR = 4;    // judged, but no known flag
constexpr int JUDGE_CLASS_NONE = 5;     // no judgement
constexpr int JUDGE_CLASS_COUNT = 6;

// Judge items, numbered 0..15.
enum JudgeItemNo {
    JUDGE_ITEM_ZONE = 0, JUDGE_ITEM_P_LOAD, JUDGE_ITEM_F_LOAD, JUDGE_ITEM_B_LOAD,
    JUDGE_ITEM_P_STRK, JUDGE_ITEM_F_STRK, JUDGE_ITEM_P_LDRT, JUDGE_ITEM_F_LDRT,
    JUDGE_ITEM_R1_LOAD, JUDGE_ITEM_R1_STRK, JUDGE_ITEM_R1_SPD, JUDGE_ITEM_R1_LDRT,
    JUDGE_ITEM_R2_LOAD, JUDGE_ITEM_R2_STRK, JUDGE_ITEM_P_EX_STRK, JUDGE_ITEM_F_EX_STRK,
};

// "ZONE_JUD", "P_LOAD", ... for item 0..15; empty outside.
const char *JudgeItemName(int item);

// Class of a result from its flags, judge code and item enable mask.
int JudgeClassOf(const VMKNUME &nume);
// "OK", "NG", "Alarm", "STOP", "ERROR" and "" for class 0..5; "" outside.
QString JudgeClassText(int judgeClass);

inline bool JudgeItemEnabled(uint32_t itemEnable, int item)
{
    return item >= 0 && item < JUDGE_ITEM_COUNT && (itemEnable >> item) & 1u;
}
inline bool JudgeItemPlusNg(uint32_t judgeCode, int item)
{
    return item >= 0 && item < JUDGE_ITEM_COUNT && (judgeCode >> item) & 1u;
}
inline bool JudgeItemMinusNg(uint32_t judgeCode, int item)
{
    return item >= 0 && item < JUDGE_ITEM_COUNT && (judgeCode >> (16 + item)) & 1u;
}
// "+NG", "-NG", "+-NG" or "OK" for one item of a judge code.
QString JudgeItemText(uint32_t judgeCode, int item);
// The whole code as "%03X/%03X", high half (minus side) first.
QString JudgeCodeText(uint32_t judgeCode);
