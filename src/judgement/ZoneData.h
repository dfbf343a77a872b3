#pragma once
// The zone editor's record: the zone being edited, up to ten reference waves, the generation
// and scale parameters and the editor's colours. The same bytes are a zone file (.dzd) and the
// editor's ZoneSetting.ddt, so the layout is a file format. Here too: generating a zone from the
// reference waves, and the zone as a unit's zone table and back.
#include "WaveUtil.h"
#include "ZoneRecords.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

class TWinComms;

// Generation and scale parameters.
struct STZONEOPERATION {
    int32_t Reserved0;      // 0
    int32_t ScaleMode;      // the editor's chart scale: 0 Auto, 1 Manual
    int32_t DotCount;       // points of a generated line, 6..64
    int32_t Reserved1;      // 0
    float LowerMargin;      // subtracted from the lowest reference load (may be negative)
    float UpperMargin;      // added to the highest reference load
    float StrokeStart;      // stroke of the first generated point, mm; sent with the zone
    float StrokeEnd;        // stroke of the last one
    float LoadMin;          // the Manual scale's axis ends
    float LoadMax;
    float StrokeMin;
    float StrokeMax;
};

struct STZONEDATA {
    STZONELINE LowerLine;
    STZONELINE UpperLine;
    STREFERENCEWAVELIST RefWaves;
    STZONEOPERATION ZoneOp;
    int32_t WaveColor[REFERENCE_WAVE_MAX];      // 0x00BBGGRR
    int32_t UpperColor;
    int32_t LowerColor;
};

static_assert(std::is_trivial_v<STZONEOPERATION> && std::is_standard_layout_v<STZONEOPERATION>);
static_assert(std::is_trivial_v<STZONEDATA> && std::is_standard_layout_v<STZONEDATA>);
static_assert(sizeof(STZONEOPERATION) == 48);
static_assert(offsetof(STZONEOPERATION, ScaleMode) == 4);
static_assert(offsetof(STZONEOPERATION, DotCount) == 8);
static_assert(offsetof(STZONEOPERATION, LowerMargin) == 16);
static_assert(offsetof(STZONEOPERATION, UpperMargin) == 20);
static_assert(offsetof(STZONEOPERATION, StrokeStart) == 24);
static_assert(offsetof(STZONEOPERATION, StrokeEnd) == 28);
static_assert(offsetof(STZONEOPERATION, LoadMin) == 32);
static_assert(offsetof(STZONEOPERATION, LoadMax) == 36);
static_assert(offsetof(STZONEOPERATION, StrokeMin) == 40);
static_assert(offsetof(STZONEOPERATION, StrokeMax) == 44);
static_assert(sizeof(STZONEDATA) == 168100);
static_assert(offsetof(STZONEDATA, LowerLine) == 0);
static_assert(offsetof(STZONEDATA, UpperLine) == 520);
static_assert(offsetof(STZONEDATA, RefWaves) == 1040);
static_assert(offsetof(STZONEDATA, RefWaves) + offsetof(STREFERENCEWAVELIST, Count) == 168000);
static_assert(offsetof(STZONEDATA, ZoneOp) == 168004);
static_assert(offsetof(STZONEDATA, WaveColor) == 168052);
static_assert(offsetof(STZONEDATA, UpperColor) == 168092);
static_assert(offsetof(STZONEDATA, LowerColor) == 168096);

// Lines and reference waves: what ZoneSetting.ddt never carries from one opening to the next.
constexpr size_t kZoneDataKeptFrom = offsetof(STZONEDATA, ZoneOp);

// The reference load of a stroke no wave reaches.
constexpr float kZoneNoLoad = 99999.0f;

namespace ZoneData {

// The open and save dialogs' filter, with the extension twice.
constexpr const char *kFilterFormat = "Zone file(*.%s)|*.%s";
constexpr const char *kExtension = "dzd";
QString FileFilter();
// "ZoneTable" beside the program, and the same made with every missing parent.
QString Folder();
bool CreateFolder();
// ZoneSetting.ddt beside the program.
QString SettingPath();

// Every byte zero but white waves, a green upper and a cyan lower line, margins 0.5, 6 dots.
void SetDefaults(STZONEDATA &record);

// Why a record is not a zone, in words for the user; empty when it is one. A line count outside
// 0..64, a reference wave count outside 0..10 or a line point that is no finite number: such a
// count is refused, never clamped, since a file holding it is not what it claims.
QString RecordProblem(const STZONEDATA &record);
// The whole record from a file of exactly 168,100 bytes that RecordProblem accepts. Anything else
// (missing, another size, a failed read, a count out of range) gives the default record and
// false, never a partial one; problem (optional) says why.
bool ReadFile(const QString &path, STZONEDATA &record, QString *problem = nullptr);
// The whole record, through a temporary file and a rename.
bool WriteFile(const QString &path, const STZONEDATA &record);
// As the editor takes ZoneSetting.ddt when shown: read (defaults when it cannot be), then the
// lines and reference waves cleared.
void ReadSetting(const QString &path, STZONEDATA &record);

// How many reference waves have a load at stroke, with the lowest and highest of those loads.
// With no waves the out-values are untouched.
int LoadRangeAt(const STREFERENCEWAVELIST &waves, float stroke, float *lowest, float *highest);

// Both lines from the reference waves. The lines are cleared first, so a refused generation
// (dots outside 6..64, start not below end, no waves) leaves them empty.
bool GenerateZone(const STZONEOPERATION &op, const STREFERENCEWAVELIST &waves, STZONELINE &lower,
                  STZONELINE &upper);
inline bool GenerateZone(STZONEDATA &record)
{
    return GenerateZone(record.ZoneOp, record.RefWaves, record.LowerLine, record.UpperLine);
}

// The PC form of a unit's zone table: upper line first as {stroke, load}, counts clamped to
// 0..64, the stroke range at the end.
void ToTable(const STZONEDATA &record, STZONETABLEPC &table);
// A unit's table into the record: 0 taken (DotCount := the lower count, stroke range taken),
// 1 empty (either count 0: lines cleared). Reference waves are not touched.
int FromTable(const STZONETABLEPC &table, STZONEDATA &record);
// A table as the backup view shows it: lines and stroke range only, DotCount kept; an empty
// table gives empty lines.
void ShowTable(const STZONETABLEPC &table, STZONEDATA &record);

// Unit transfers (worker thread): 0 done, 2 communication failure, 3 refused by RecordProblem
// (nothing sent).
int TransmitZone(TWinComms &comms, int unit, int zoneNo, const STZONEDATA &record);
// 0 done, 1 table empty, 2 communication failure (record unchanged).
int ReceiveZone(TWinComms &comms, int unit, int zoneNo, STZONEDATA &record);

// 0x00BBGGRR as the colour values are stored.
inline uint32_t Rgb(int32_t colour)
{
    const uint32_t c = uint32_t(colour);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

} // namespace ZoneData
