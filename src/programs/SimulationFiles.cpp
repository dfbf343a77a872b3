/*
 * Carries data between disk, the reference waves and the simulation engine. A wave record comes
 * from a raw file or from database rows, has its counts clamped, and is then drawn into one point
 * series per wave plus a curve averaged over those series. Programs, program tables and judge
 * tables are read for a run, and its samples become plot points and a verdict. Judge tables must
 * be loaded before the run, because that call also notes the judgement counter which the verdict
 * text compares afterwards.
 */
#include "SimulationFiles.h"

#include "AtomicFile.h"
#include "DBModule.h"
#include "JudgeTables.h"
#include "Language.h"
#include "ProgramCode.h"
#include "ProgramFiles.h"
#include "ProgramLanguage.h"
#include "ProgramFolder.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
// Expects low <= high; with 1 and 10, the values -5, 7 and 99 give 1, 7 and 10.
int32_t ClampCount(int32_t n, int32_t low, int32_t high)
{
    return n < low ? low : (n > high ? high : n);
}
}

void ClampSimulateRecord(STSIMULATE &record)
{
    // Every count indexes a fixed array: a damaged or hand-made file must not reach past it.
    record.Waves.Count = ClampCount(record.Waves.Count, 0, REFERENCE_WAVE_MAX);
    record.DataCount = ClampCount(record.DataCount, SIM_DATA_COUNT_MIN, SIM_DATA_COUNT_MAX);
    record.PointCount = ClampCount(record.PointCount, 0, SIM_CURVE_POINT_MAX);
    // Covers the whole array, slots beyond Waves.Count included, so raising the count later cannot
    // expose a bad sample count. The clamp runs before the narrowing to int16_t.
    for (STREFERENCEWAVE &entry : record.Waves.Wave)
        entry.Wave.SampleCount = int16_t(ClampCount(entry.Wave.SampleCount, 0, WAVE_SAMPLE_MAX));
}

// A wrong size is refused before the copy, so the record then keeps its old contents. The bytes
// are taken as the struct's own memory image, and the counts are clamped before the caller sees
// them.
bool SimulateRecordFromBytes(const QByteArray &bytes, STSIMULATE &record)
{
    if (bytes.size() != kSimulateFileSize)
        return false;
    std::memcpy(static_cast<void *>(&record), bytes.constData(), sizeof record);
    ClampSimulateRecord(record);
    return true;
}

bool LoadWaveFile(const QString &path, STSIMULATE &record)
{
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kSimulateFileSize))
        return false;
    return SimulateRecordFromBytes(bytes, record);
}

// Writes the record's memory as it stands, so the layout of STSIMULATE is the file format: moving
// or resizing a field makes existing files unreadable.
bool SaveWaveFile(const QString &path, const STSIMULATE &record)
{
    return WriteFileAtomically(path, QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record)));
}

QByteArray SimulationDataText(const std::vector<QPointF> &points)
{
    QByteArray text;
    // 21 is one line: two 9-character fields, the comma and CR LF. Wider numbers only make the
    // text grow past the reservation.
    text.reserve(int(points.size()) * 21);
    for (const QPointF &p : points)
        // Formatted in the C locale whatever the user's: the simulation window reads a point.
        text += QString::asprintf("%9.4f,%9.4f\r\n", p.x(), p.y()).toLatin1();
    return text;
}

bool SaveDataFile(const QString &path, const std::vector<QPointF> &points)
{
    return WriteFileAtomically(path, SimulationDataText(points));
}

// Blank text, "12.5" or a number too large for an int falls back to the default, while a whole
// number outside the range is moved to the nearer limit.
int SimulationDataCount(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return SIM_DATA_COUNT_DEFAULT;
    return int(ClampCount(n, SIM_DATA_COUNT_MIN, SIM_DATA_COUNT_MAX));
}

// Series i belongs to wave slot i even when an empty wave leaves it without points, and the curve
// has its own series. The order of the waves matters: n shrinks to the length of a shorter wave,
// and the waves after it and the generated curve use that smaller n, while series already drawn
// keep their points.
TSimSeries DrawWaves(const STSIMULATE &record, int dataCount, TSimDrawMode mode)
{
    TSimSeries series;
    int n = int(ClampCount(dataCount, SIM_DATA_COUNT_MIN, SIM_DATA_COUNT_MAX));
    const int waves = ClampedReferenceCount(record.Waves);
    for (int i = 0; i < waves; ++i) {
        const VMKWAVE &w = record.Waves.Wave[i].Wave;
        const int m = ClampedSampleCount(w);
        if (m == 0)
            continue;
        std::vector<QPointF> &s = series[size_t(i)];
        if (n < m) {
            // n - 1 evenly spread samples, then the last one; n >= 2 here (n < m and n never
            // falls below a wave's count of 1 unless m is 1).
            const double r = n > 1 ? double(m) / double(n - 1) : 0.0;
            s.reserve(size_t(n));
            for (int j = 0; j <= n - 2; ++j) {
                // With m = 10 and n = 4, r is 3.33 and j = 0, 1, 2 picks samples 0, 3 and 6;
                // sample 9 is added after the loop, so the wave's end is always kept.
                const int k = std::min(int(double(j) * r), m - 1);
                s.emplace_back(w.Stroke[k], w.Load[k]);
            }
        } else {
            // A shorter wave is drawn whole and sets the count for what follows.
            n = m;
            s.reserve(size_t(m));
            for (int k = 0; k <= m - 2; ++k)
                s.emplace_back(w.Stroke[k], w.Load[k]);
        }
        s.emplace_back(w.Stroke[m - 1], w.Load[m - 1]);
    }

    std::vector<QPointF> &curve = series[kSimCurveSeries];
    // The stored curve is copied as it is; the waves above were still drawn so that both can be
    // shown together.
    if (mode == TSimDrawMode::Stored) {
        const int points = int(ClampCount(record.PointCount, 0, SIM_CURVE_POINT_MAX));
        curve.reserve(size_t(points));
        for (int i = 0; i < points; ++i)
            curve.emplace_back(record.Stroke[i], record.Load[i]);
        return series;
    }
    bool any = false;
    double smin = 0, smax = 0;
    for (int i = 0; i < kSimWaveSeries; ++i)
        for (const QPointF &p : series[size_t(i)]) {
            // The first point seeds both limits, otherwise the initial 0 would count as a stroke.
            smin = any ? std::min(smin, p.x()) : p.x();
            smax = any ? std::max(smax, p.x()) : p.x();
            any = true;
        }
    // A curve needs two points: a one-sample wave leaves n at 1, and a step over n - 1 would
    // put NaN strokes into the curve file.
    if (!any || smax == smin || n < 2)
        return series;
    const double step = (smax - smin) / double(n - 1);
    curve.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double x = smin + double(i) * step;
        curve.emplace_back(x, AverageLoadAt(series, x));
    }
    return series;
}

// Each wave gives at most one load, interpolated in its first stretch that holds x, and the mean
// is taken over the waves that gave one. A wave that does not reach x therefore does not pull the
// mean down; when none reaches it, SIM_NO_LOAD is returned.
double AverageLoadAt(const TSimSeries &series, double x)
{
    double sum = 0;
    int counted = 0;
    for (int s = 0; s < kSimWaveSeries; ++s) {
        const std::vector<QPointF> &p = series[size_t(s)];
        const int n = int(p.size());
        if (n == 0)
            continue;
        // A wave that starts beyond the stroke is skipped, unless it runs backwards.
        if (!(p[0].x() <= x || p[size_t(n - 1)].x() <= p[0].x()))
            continue;
        bool found = false;
        double value = 0;
        for (int k = 1; k < n && !found; ++k) {
            const QPointF &a = p[size_t(k - 1)], &b = p[size_t(k)];
            if (a.x() <= x && x <= b.x()) {
                const float d = float(b.x() - a.x());
                // From (1, 10) to (3, 30), x = 1.5 gives 10 + 20 * 0.5 / 2 = 15. A stretch of zero
                // width takes the load of b instead of dividing by zero.
                value = d == 0.0f ? b.y() : a.y() + (b.y() - a.y()) * (x - a.x()) / double(d);
                // Ends the search, so a stroke passed more than once counts with its earliest
                // match only.
                found = true;
            } else if (k + 1 < n && p[size_t(k + 1)].x() <= x && x <= b.x()) {
                const QPointF &c = p[size_t(k + 1)];
                const float d = float(b.x() - c.x());
                value = d == 0.0f ? b.y() : c.y() + (b.y() - c.y()) * (x - c.x()) / double(d);
                found = true;
            }
        }
        if (found) {
            sum += value;
            ++counted;
        }
    }
    return counted ? sum / counted : SIM_NO_LOAD;
}

// On failure error is written without a null check, so it must be given; drawnCurve may be null.
// Rows beyond REFERENCE_WAVE_MAX are ignored. Waves without a usable stroke span still return
// true, with PointCount 0.
bool MakeCurveFromRows(const QString &dayFile, const std::vector<int> &recNos, int points, STSIMULATE &record,
                       QString *error, std::vector<QPointF> *drawnCurve)
{
    // The zero fill also ends each path copied below, since the copy brings no terminator and the
    // length check leaves room for one.
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    record.DataCount = int32_t(ClampCount(points, SIM_DATA_COUNT_MIN, SIM_DATA_COUNT_MAX));
    const QByteArray path = dayFile.toUtf8();
    if (path.size() >= REFERENCE_PATH_SIZE) {
        *error = QStringLiteral("the path of %1 is too long for a reference wave").arg(dayFile);
        return false;
    }
    const int n = std::min(int(recNos.size()), REFERENCE_WAVE_MAX);
    {
        TDBModule db;
        for (int i = 0; i < n; ++i) {
            STREFERENCEWAVE &entry = record.Waves.Wave[i];
            if (!db.ReadRecord(dayFile, recNos[size_t(i)], nullptr, entry.Wave)) {
                *error = QStringLiteral("row %1 of %2 could not be read").arg(recNos[size_t(i)]).arg(dayFile);
                return false;
            }
            std::memcpy(entry.Path, path.constData(), size_t(path.size()));
        }
        db.ReleaseKeptConnection();
    }
    // Set only after every row was read, so a failed read leaves a record that claims no waves.
    record.Waves.Count = n;
    ClampSimulateRecord(record);
    const TSimSeries series = DrawWaves(record, record.DataCount, TSimDrawMode::Generated);
    const std::vector<QPointF> &curve = series[kSimCurveSeries];
    record.PointCount = int32_t(curve.size());
    for (size_t i = 0; i < curve.size(); ++i) {
        record.Stroke[i] = float(curve[i].x());
        record.Load[i] = float(curve[i].y());
    }
    if (drawnCurve)
        *drawnCurve = curve;
    return true;
}

// Returns 0 on success, -1 when the file could not be loaded whole, otherwise the translator's
// error code. A tool name found in the header is passed on even with -1.
int ReadSimulationProgram(const QString &path, STPROGRAM &program)
{
    TProgramRows rows;
    TProgramFileHeader header;
    const bool whole = LoadProgramFile(path, rows, &header);
    if (!header.toolTypeName.isEmpty())
        SetProgramToolName(program, header.toolTypeName);
    if (!whole)
        return -1;
    SetProgramToolName(program, header.toolTypeName);
    TProgCode code(&rows);
    const int error = code.Encode(program, false);
    if (error != 0)
        return error;
    // The translator clears the image, its name included.
    SetProgramToolName(program, header.toolTypeName);
    return 0;
}

bool ReadSimulationTable(const QString &path, STPROGTABLE &table)
{
    static_assert(sizeof(STPROGTABLE) == 512);
    char bytes[sizeof(STPROGTABLE)];
    const qint64 n = ReadFileHead(path, bytes, qint64(sizeof bytes));
    // A short file still replaces the start of the table: 300 bytes overwrite bytes 0 to 299, the
    // rest stays, and the result is false.
    if (n > 0)
        std::memcpy(static_cast<void *>(&table), bytes, size_t(n));
    return n == qint64(sizeof bytes);
}

std::vector<QPointF> SimulationViewPoints(const STSIMRESULT &result, int view, int interval)
{
    std::vector<QPointF> points;
    if (view < 0 || view > 3)
        return points;
    // An interval below 1 would keep the loop from advancing.
    const int k = std::max(1, interval);
    const int n = std::max(0, std::min(int(result.Count), SIM_MAX_SAMPLES));
    points.reserve(size_t(n / k + 1));
    for (int i = 0; i < n; i += k) {
        const STSIMSAMPLE &s = result.Samples[i];
        // Views 0 and 2 plot against stroke, 1 and 3 against the sample index; views 0 and 1 show
        // load, 2 and 3 speed.
        const double x = view == 0 || view == 2 ? double(s.Stroke) : double(i);
        const double y = view <= 1 ? double(s.Load) : double(s.Speed);
        points.emplace_back(x, y);
    }
    return points;
}

// ---- the judge tables of a simulated run ----

std::vector<int> ProgramJudgeTables(const STPROGRAM &program)
{
    std::vector<int> tables;
    for (const STPROGSTEP &s : program.Steps) {
        // The judging step with a judge-table operand (class 0xE1 below the table number).
        const uint32_t code = uint32_t(s.Operand1.Code);
        if ((s.Tag & 0x8000) || s.Opcode != 0x131 || s.Operand1Type != OperandType::Symbolic ||
            ((code >> 16) & 0xFF) != 0xE1)
            continue;
        // Code 0x05E10000 has class 0xE1 in bits 16 to 23 and gives table 5; the top two bits are
        // masked off.
        const int n = int((code >> 24) & 0x3F);
        if (n >= 1 && n <= JUDGE_TABLE_COUNT && std::find(tables.begin(), tables.end(), n) == tables.end())
            tables.push_back(n);
    }
    return tables;
}

// A file in the tool type's own folder wins over the shared one. The shared path is returned
// without checking that it exists, so a missing table shows up when it is read.
QString SimulationJudgeTablePath(const QString &toolTypeName, int n)
{
    const QString folder = ProgramFolder::File(QStringLiteral("JudgeTable"));
    const QString name = QStringLiteral("JT%1.djt").arg(n);
    // A tool type name is a folder name only when it is a plain one.
    const QString tool = toolTypeName.trimmed();
    if (!tool.isEmpty() && !tool.contains(QLatin1Char('/')) && !tool.contains(QLatin1Char('\\')) &&
        tool != QLatin1String(".") && tool != QLatin1String("..")) {
        const QString own = folder + QLatin1Char('/') + tool + QLatin1Char('/') + name;
        if (QFileInfo(own).isFile())
            return own;
    }
    return folder + QLatin1Char('/') + name;
}

namespace {
// The engine's judgement counter (D000220), moved on by every judging step.
constexpr int kJudgementCount = 220;
constexpr int kJudgeTableUsed = 8576;
}

TSimJudgeTables LoadSimulationJudgeTables(TSimulation &sim, const STPROGRAM &program)
{
    TSimJudgeTables out;
    const QString tool = ProgramToolName(program);
    for (int n : ProgramJudgeTables(program)) {
        STJUDGETABLE table {};
        if (!ReadJudgeTableFile(SimulationJudgeTablePath(tool, n), table)) {
            // What a run before left there must not judge for this one.
            sim.SetJudgeTable(n, STJUDGETABLE {});
            out.missing.push_back(n);
            continue;
        }
        sim.SetJudgeTable(n, table);
    }
    // The D words carry over between runs, so the counter does not start at 0 and its value before
    // the run has to be kept.
    out.judgementsBefore = uint16_t(sim.D(kJudgementCount));
    return out;
}

QString SimulationJudgementText(const TSimulation &sim, const TSimJudgeTables &tables)
{
    const int cls = sim.JudgeClass();
    const int table = sim.D(kJudgeTableUsed);
    // An unchanged counter means the judge class is left from an earlier run. Both sides are
    // compared as 16-bit unsigned, so a count above 32767 still matches itself.
    const bool judged = uint16_t(sim.D(kJudgementCount)) != tables.judgementsBefore;
    const bool noTable = std::find(tables.missing.begin(), tables.missing.end(), table) != tables.missing.end();
    if (!judged || noTable || (cls != 4 && cls != 8) || table < 1 || table > JUDGE_TABLE_COUNT)
        return QStringLiteral("not judged");
    return cls == 4 ? QStringLiteral("OK") : QStringLiteral("NG");
}
