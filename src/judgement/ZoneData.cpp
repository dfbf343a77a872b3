/*
 * Keeps zone records on disk, builds zones from reference waves and exchanges them with a unit. A
 * record read as a zone file is checked before the caller gets it, and checked again before it is
 * sent. Generation takes the span of loads the reference waves show at evenly spaced strokes and
 * widens it by the margins. For transfer the two lines are packed into a table of two halves, and
 * a received table is unpacked back into the record's lines and stroke range.
 */
#include "ZoneData.h"

#include "PostJudge.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace ZoneData {

QString FileFilter()
{
    return QString::asprintf(kFilterFormat, kExtension, kExtension);
}

QString Folder()
{
    return ProgramFolder::File(QStringLiteral("ZoneTable"));
}

bool CreateFolder()
{
    return QDir().mkpath(Folder());
}

QString SettingPath()
{
    return ProgramFolder::File(QStringLiteral("ZoneSetting.ddt"));
}

void SetDefaults(STZONEDATA &record)
{
    std::memset(static_cast<void *>(&record), 0, sizeof(STZONEDATA));
    // Wave colours start white, because a cleared colour would be black.
    for (int32_t &c : record.WaveColor)
        c = 0xFFFFFF;
    record.UpperColor = 0x00FF00;
    record.LowerColor = 0xFFFF00;
    record.ZoneOp.LowerMargin = 0.5f;
    record.ZoneOp.UpperMargin = 0.5f;
    record.ZoneOp.DotCount = 6;
}

// Gives an empty string for a usable record, otherwise the first problem found. Only points below
// the line's count are examined; what lies behind them doesn't matter.
QString RecordProblem(const STZONEDATA &record)
{
    const struct { const STZONELINE *line; const char *name; } lines[] = {
        {&record.LowerLine, "lower"}, {&record.UpperLine, "upper"}};
    for (const auto &l : lines) {
        const int32_t n = l.line->Count;
        // The count must be checked before the loop below uses it as an index limit.
        if (n < 0 || n > ZONE_POINT_MAX)
            return QStringLiteral("the %1 line's point count %2 is outside 0..%3").arg(QLatin1String(l.name)).arg(n).arg(ZONE_POINT_MAX);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(l.line->Point[i].Load) || !std::isfinite(l.line->Point[i].Stroke))
                return QStringLiteral("point %1 of the %2 line is no number").arg(i + 1).arg(QLatin1String(l.name));
    }
    const int32_t waves = record.RefWaves.Count;
    if (waves < 0 || waves > REFERENCE_WAVE_MAX)
        return QStringLiteral("the reference wave count %1 is outside 0..%2").arg(waves).arg(REFERENCE_WAVE_MAX);
    return QString();
}

// On failure the record is overwritten with defaults, not left as it was, so a caller that wants
// to keep its present zone must read into another record. The problem text is set only on failure
// and may be null.
bool ReadFile(const QString &path, STZONEDATA &record, QString *problem)
{
    QFile file;
    auto buffer = std::make_unique<STZONEDATA>();
    const QString slashed = TSystemData::SlashPath(path);
    // Asked before opening so that a specific reason can be reported. If the open fails without
    // one, the general text further down is used.
    QString why = ReadableFileProblem(slashed, qint64(sizeof(STZONEDATA)));
    bool ok = why.isEmpty() && OpenForReading(file, slashed, qint64(sizeof(STZONEDATA)));
    if (ok && file.size() != qint64(sizeof(STZONEDATA))) {
        why = QStringLiteral("%1 bytes, a zone file is %2").arg(file.size()).arg(sizeof(STZONEDATA));
        ok = false;
    }
    if (ok) {
        char *bytes = reinterpret_cast<char *>(buffer.get());
        qint64 got = 0;
        // A read may return less than asked for, so it is repeated until the image is full or
        // nothing more comes.
        while (got < qint64(sizeof(STZONEDATA))) {
            const qint64 r = file.read(bytes + got, qint64(sizeof(STZONEDATA)) - got);
            if (r <= 0)
                break;
            got += r;
        }
        ok = got == qint64(sizeof(STZONEDATA));
        if (!ok)
            why = QStringLiteral("cannot be read");
    }
    if (ok) {
        // The right size doesn't prove the content usable, so counts and points are checked while
        // still in the buffer.
        why = RecordProblem(*buffer);
        ok = why.isEmpty();
    }
    if (!ok) {
        if (why.isEmpty())
            why = QStringLiteral("cannot be read");
        if (problem)
            *problem = why;
        SetDefaults(record);
        return false;
    }
    std::memcpy(static_cast<void *>(&record), buffer.get(), sizeof(STZONEDATA));
    return true;
}

bool WriteFile(const QString &path, const STZONEDATA &record)
{
    return TSystemData::WriteWholeFile(path, &record, int(sizeof(STZONEDATA)));
}

void ReadSetting(const QString &path, STZONEDATA &record)
{
    // Rewritten when the window closes: anything but the image is kept as .bad, not replaced.
    auto read = std::make_unique<STZONEDATA>();
    if (ReadSettingsImage(TSystemData::SlashPath(path), read.get(), qint64(sizeof(STZONEDATA))) == TImageRead::Read)
        std::memcpy(static_cast<void *>(&record), read.get(), sizeof(STZONEDATA));
    else
        SetDefaults(record);
    // Done on both paths: the bytes before this offset start at zero in each session, whatever the
    // file or the defaults put there.
    std::memset(static_cast<void *>(&record), 0, kZoneDataKeptFrom);
}

// Returns how many reference waves have a load at the stroke. When that is 0, the outputs are not
// written, so callers must test the result or preset them.
int LoadRangeAt(const STREFERENCEWAVELIST &waves, float stroke, float *lowest, float *highest)
{
    const int count = ClampedReferenceCount(waves);
    if (count == 0)
        return 0;
    const TPostJudge judge;
    int found = 0;
    float low = 0, high = 0;
    for (int i = 0; i < count; ++i) {
        const float load = judge.LoadAtStroke(waves.Wave[i].Wave, stroke);
        // The marker is a large ordinary number; if it were let through, it would become the
        // highest load.
        if (load == PJ_NO_VALUE)
            continue;
        // The first load found sets both ends. Starting from the initial 0 instead would turn
        // loads of 4 and 5.5 into a range of 0 to 5.5.
        low = found ? std::min(low, load) : load;
        high = found ? std::max(high, load) : load;
        ++found;
    }
    if (found) {
        if (lowest)
            *lowest = low;
        if (highest)
            *highest = high;
    }
    return found;
}

bool GenerateZone(const STZONEOPERATION &op, const STREFERENCEWAVELIST &waves, STZONELINE &lower,
                  STZONELINE &upper)
{
    const int n = op.DotCount;
    // Cleared before the checks, so a refused generation leaves two empty lines and not the
    // previous zone.
    std::memset(static_cast<void *>(&lower), 0, sizeof lower);
    std::memset(static_cast<void *>(&upper), 0, sizeof upper);
    // Written as a negated "less than" so that a stroke that is not a number is refused along with
    // an empty or reversed range.
    if (n < 6 || n > ZONE_POINT_MAX || !(op.StrokeStart < op.StrokeEnd) || ClampedReferenceCount(waves) == 0)
        return false;
    // n points have n - 1 gaps: strokes 10 to 20 with 6 points give a step of 2, hence 10, 12, 14,
    // 16, 18 and 20.
    const float step = (op.StrokeEnd - op.StrokeStart) / float(n - 1);
    lower.Count = upper.Count = n;
    for (int i = 0; i < n; ++i) {
        // Computed from the index, not by repeated adding, so rounding errors don't pile up along
        // the line.
        const float stroke = float(i) * step + op.StrokeStart;
        lower.Point[i].Stroke = upper.Point[i].Stroke = stroke;
        float low = 0, high = 0;
        // A stroke no wave reaches keeps load 0 on both lines.
        if (LoadRangeAt(waves, stroke, &low, &high) > 0) {
            // With loads from 4 to 5.5 and both margins 0.5, the lines get 3.5 and 6.
            lower.Point[i].Load = low - op.LowerMargin;
            upper.Point[i].Load = high + op.UpperMargin;
        }
    }
    return true;
}

void ToTable(const STZONEDATA &record, STZONETABLEPC &table)
{
    std::memset(static_cast<void *>(&table), 0, sizeof table);
    // The upper line goes into half 0 and the lower into half 1; swapping them would exchange the
    // limits.
    const STZONELINE *lines[2] = {&record.UpperLine, &record.LowerLine};
    for (int h = 0; h < 2; ++h) {
        const int n = ClampedPointCount(*lines[h]);
        table.Count[h] = int16_t(n);
        for (int i = 0; i < n; ++i)
            table.Half[h][i] = {lines[h]->Point[i].Stroke, lines[h]->Point[i].Load};
    }
    table.RangeStart = record.ZoneOp.StrokeStart;
    table.RangeEnd = record.ZoneOp.StrokeEnd;
}

namespace {
// The lines of a table into the record; false (lines cleared) when the table is empty.
bool TakeLines(const STZONETABLEPC &table, STZONEDATA &record)
{
    STZONEPAIR pair;
    const bool taken = TWaveUtil().ZoneTableToLines(table, pair);
    record.LowerLine = pair.Lower;
    record.UpperLine = pair.Upper;
    return taken;
}
} // namespace

// Returns 0 when the lines were taken and 1 for an empty table. In the latter case the record's
// lines are already cleared, but its zone settings keep their values.
int FromTable(const STZONETABLEPC &table, STZONEDATA &record)
{
    if (!TakeLines(table, record))
        return 1;
    // The point count comes from the lower line alone.
    record.ZoneOp.DotCount = ClampedPointCount(record.LowerLine);
    record.ZoneOp.StrokeStart = table.RangeStart;
    record.ZoneOp.StrokeEnd = table.RangeEnd;
    return 0;
}

// Unlike FromTable, this takes the stroke range even from an empty table and leaves the dot count
// as it was.
void ShowTable(const STZONETABLEPC &table, STZONEDATA &record)
{
    TakeLines(table, record);
    record.ZoneOp.StrokeStart = table.RangeStart;
    record.ZoneOp.StrokeEnd = table.RangeEnd;
}

// Returns 0 when sent, 2 when the transfer failed and 3 when the record has a problem, in which
// case nothing is sent.
int TransmitZone(TWinComms &comms, int unit, int zoneNo, const STZONEDATA &record)
{
    if (!RecordProblem(record).isEmpty())
        return 3;
    STZONETABLEPC table;
    ToTable(record, table);
    return comms.TransferZoneTable(unit, zoneNo, 1, &table) ? 0 : 2;
}

// Returns 2 when the transfer failed, with the record untouched; otherwise the result is
// FromTable's 0 or 1.
int ReceiveZone(TWinComms &comms, int unit, int zoneNo, STZONEDATA &record)
{
    STZONETABLEPC table;
    std::memset(static_cast<void *>(&table), 0, sizeof table);
    // Direction 0 fetches the table from the unit, where TransmitZone passes 1 to send it.
    if (!comms.TransferZoneTable(unit, zoneNo, 0, &table))
        return 2;
    return FromTable(table, record);
}

} // namespace ZoneData
