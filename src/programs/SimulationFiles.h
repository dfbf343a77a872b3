#pragma once
// The simulation's workpiece curve and its files: the curve editor's record (the .dsi file: up to
// ten reference waves and the stored curve), the .dsd text the simulation window reads, and the
// editor's drawing of reference waves and of a curve through their average, without a window.
#include "ProgramRecords.h"
#include "Simulation.h"
#include "ZoneRecords.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SIM_CURVE_POINT_MAX = 1000;
constexpr int SIM_DATA_COUNT_MIN = 10;
constexpr int SIM_DATA_COUNT_MAX = 1000;
constexpr int SIM_DATA_COUNT_DEFAULT = 1000;
// The load of a stroke that no reference wave covers.
constexpr double SIM_NO_LOAD = 99999.0;

#pragma pack(push, 4)
// The curve editor's record, byte for byte the content of a .dsi file.
struct STSIMULATE {
    STREFERENCEWAVELIST Waves;          // ten reference waves and the count in use (0..10)
    int32_t DataCount;                  // points of a generated curve and of each drawn wave, 10..1000
    int32_t PointCount;                 // points of the stored curve, 0..1000
    float Stroke[SIM_CURVE_POINT_MAX];  // mm
    float Load[SIM_CURVE_POINT_MAX];
};
#pragma pack(pop)

static_assert(std::is_trivial_v<STSIMULATE> && std::is_standard_layout_v<STSIMULATE>);
static_assert(sizeof(STSIMULATE) == 174972);
static_assert(offsetof(STSIMULATE, Waves) == 0);
static_assert(offsetof(STSIMULATE, Waves) + offsetof(STREFERENCEWAVELIST, Count) == 166960);
static_assert(offsetof(STSIMULATE, DataCount) == 166964);
static_assert(offsetof(STSIMULATE, PointCount) == 166968);
static_assert(offsetof(STSIMULATE, Stroke) == 166972);
static_assert(offsetof(STSIMULATE, Load) == 170972);

constexpr int kSimulateFileSize = int(sizeof(STSIMULATE));

// Brings every count a file may carry into the range the arrays allow: wave count 0..10,
// DataCount 10..1000, point count 0..1000 and each wave's sample count 0..1000.
void ClampSimulateRecord(STSIMULATE &record);

// The record from bytes of exactly the record's size (clamped); false leaves it unchanged.
bool SimulateRecordFromBytes(const QByteArray &bytes, STSIMULATE &record);
// A .dsi file into the record; false (record unchanged) for a missing or unreadable file and for
// any size but the record's.
bool LoadWaveFile(const QString &path, STSIMULATE &record);
// The whole record to the file, created or replaced in one go.
bool SaveWaveFile(const QString &path, const STSIMULATE &record);

// The .dsd text of a curve: one "%9.4f,%9.4f" line of stroke and load per point, CR LF ended.
QByteArray SimulationDataText(const std::vector<QPointF> &points);
// Writes that text whole (all lines first, then one write).
bool SaveDataFile(const QString &path, const std::vector<QPointF> &points);
// (The simulation window reads a .dsd text with ReadSimulationCurveText.)

// The editor's Data count as typed: 1000 when not a number, else the nearest value in 10..1000.
int SimulationDataCount(const QString &text);

// The eleven series of the curve editor: 0..9 the reference waves as drawn, 10 the curve.
constexpr int kSimWaveSeries = 10;
constexpr int kSimCurveSeries = 10;
using TSimSeries = std::array<std::vector<QPointF>, kSimWaveSeries + 1>;

enum class TSimDrawMode { Stored, Generated };

// What the editor draws for a data count: each reference wave with n points (n falls to a
// shorter wave's sample count and stays there), then the stored curve or one generated through
// the waves' average load. A generated curve needs at least two points and a stroke range.
TSimSeries DrawWaves(const STSIMULATE &record, int dataCount, TSimDrawMode mode);

// The mean load of the drawn reference waves (series 0..9) at a stroke: each series that holds
// the stroke in a stretch gives the value on it; SIM_NO_LOAD when none does.
double AverageLoadAt(const TSimSeries &series, double stroke);

// "Make Wave" without a window: the stored waves of a day file's rows as reference waves (in the
// order given, at most ten) and a curve through their average with points points. False with a
// message when the file or a row cannot be read; a record whose waves give no curve has point
// count 0. curve, when given, gets the points as drawn (what Make File writes).
bool MakeCurveFromRows(const QString &dayFile, const std::vector<int> &recNos, int points,
                       STSIMULATE &record, QString *error, std::vector<QPointF> *curve = nullptr);

// ---- the simulation window's program and table files ----

// A program file read into the hidden grid and translated for its tool type, as the simulation
// window opens one: 0 done (the image holds the program and its tool type name); -1 the file could
// not be read, its first line is not the program header or a line is missing (the image may hold
// the name read so far); else the translator's error number (its message shown, the image as the
// translator left it).
int ReadSimulationProgram(const QString &path, STPROGRAM &program);
// The first 512 bytes of a program table file into the table; false when fewer could be read
// (the table then holds the bytes read followed by its old bytes).
bool ReadSimulationTable(const QString &path, STPROGTABLE &table);

// ---- the judge tables of a simulated run ----

// The judge tables the program's active judge steps name (1..32, each once, in step order).
std::vector<int> ProgramJudgeTables(const STPROGRAM &program);
// The judge-table file the simulation takes table n from: "JT<n>.djt" in the folder JudgeTable
// beside the program, in its subfolder of the program's tool type when that holds one.
QString SimulationJudgeTablePath(const QString &toolTypeName, int n);
// Every table the program names, from its file into the engine, just before a run: the numbers
// that have no readable file (a judgement with one of them is no judgement) and the engine's
// judgement count, which the run's own judgement moves on.
struct TSimJudgeTables {
    std::vector<int> missing;
    int judgementsBefore = 0;
};
TSimJudgeTables LoadSimulationJudgeTables(TSimulation &sim, const STPROGRAM &program);
// The run's judgement as shown: "OK", "NG", or "not judged" when the run judged nothing or its
// table had no file (the engine judges an empty table NG, which says nothing of the pressing).
QString SimulationJudgementText(const TSimulation &sim, const TSimJudgeTables &tables);

// The simulation window's views of a run: 0 load over stroke, 1 load over time, 2 speed over
// stroke, 3 speed over time (time: the sample index, one per millisecond). Samples 0, k, 2k ...
// below the result's count, k the interval (below 1 counts as 1); another view draws nothing.
std::vector<QPointF> SimulationViewPoints(const STSIMRESULT &result, int view, int interval);
