/*
 * Turns what is ticked, focused or chosen in the stored-wave windows into search conditions, row
 * ranges and RecNos, then reads the waves behind those RecNos through TDBModule. Listing rows
 * carry only VMKNUME, so handing waves over, exporting to CSV and building a reference list each
 * read the record again by path and RecNo, and each handles a failed read in its own way: counted
 * and skipped, or ending the run. The functions keep no state of their own; positions, selections
 * and chosen rows live in structures the caller passes in.
 */
#include "WaveSelect.h"

#include "DBModule.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "WaveExports.h"
#include "ZoneFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// The shift is done in 64 bits, so bit 31 stays a plain positive mask and High(0) continues at bit
// 32.
uint64_t Low(int bit) { return uint64_t(1) << bit; }
uint64_t High(int bit) { return uint64_t(1) << (32 + bit); }

// Indexed by column in step with kWaveSelectTitles, so a column added or moved must change in
// both: column 9, "Judge", is Low(13) = 0x2000.
const uint64_t kWaveSelectMasks[WAVEF_COLUMNS] = {
    Low(31), High(0), High(1), High(2), Low(0), Low(5), Low(6), Low(7), Low(12), Low(13), Low(3), Low(27),
};

// The picker's formatted columns; Count and Record are its own.
const uint64_t kZoneFMasks[7] = {Low(0), Low(5), Low(6), Low(12), Low(13), Low(3), Low(27)};

} // namespace

const char *const kWaveSelectTitles[WAVEF_COLUMNS] = {
    "Model_Type", "Serial_No", "Utility1", "Work_Pos", "SP-Pr", "P.Load",
    "P.Stroke", "P.Loadrate", "Cycle_time", "Judge", "Index", "Hour",
};

uint64_t WaveSelectColumnMask(int column)
{
    // A column out of range gives 0, which the callers rely on: its cell text is then empty and
    // its NG test false.
    return column >= 0 && column < WAVEF_COLUMNS ? kWaveSelectMasks[column] : 0;
}

QString WaveSelectCellText(const TSystemData &system, const VMKNUME &row, int column)
{
    const uint64_t mask = WaveSelectColumnMask(column);
    return mask ? system.FormatResultText(row, mask) : QString();
}

bool WaveSelectCellIsNg(const VMKNUME &row, int column)
{
    return (TSystemData::GetNgColumnMask(row) & WaveSelectColumnMask(column)) != 0;
}

SearchCondition WaveSelectCondition(const TSearchCriteria &criteria)
{
    SearchCondition condition = BuildSearchCondition(criteria);
    // Added on top of the ticked criteria, so results stored without a wave are not listed
    // whatever is ticked.
    condition.Greater(TSearchColumn::WaveCnt, 0);
    return condition;
}

int SideSelectMaximum(bool upper, int position, int rows)
{
    if (position < 0 || position >= rows)
        return 0;
    // Both sides include the focused row: at position 4 of 10 rows the upper side offers 5 (rows
    // 0..4) and the lower side 6 (rows 4..9).
    return std::min(upper ? position + 1 : rows - position, WAVE_SELECT_MAX);
}

void SideSelectRows(bool upper, int position, int n, int &first, int &count)
{
    count = std::max(n, 0);
    // The upper block ends on the focused row: position 4 with n = 3 gives first 2, count 3.
    // Nothing is clamped to the list here, so n must not exceed SideSelectMaximum for the same
    // position.
    first = upper ? position - count + 1 : position;
}

std::vector<int> RememberedRows(const int32_t stored[WAVE_SELECT_MAX], int rows)
{
    std::vector<int> out;
    // The list may have become shorter since the rows were stored, so indices past its end are
    // skipped without ending the loop: 3, 12, 0, -1, 7 with 10 rows gives 3 and 0.
    for (int i = 0; i < WAVE_SELECT_MAX && stored[i] != -1; ++i)
        if (stored[i] >= 0 && stored[i] < rows)
            out.push_back(stored[i]);
    return out;
}

void RememberRows(const std::vector<int> &selected, int32_t stored[WAVE_SELECT_MAX])
{
    // The -1 fill marks the end for RememberedRows when fewer than 30 rows are selected, and
    // removes what an earlier, longer selection left.
    std::fill(stored, stored + WAVE_SELECT_MAX, -1);
    for (size_t i = 0; i < selected.size() && i < size_t(WAVE_SELECT_MAX); ++i)
        stored[i] = selected[i];
}

TWaveTake LoadSelectedWaves(TDBModule &db, const QString &path, const std::vector<int32_t> &recNos, VMKWAVE *waves,
                            STZONEPAIR &zone)
{
    TWaveTake take;
    std::memset(static_cast<void *>(waves), 0, sizeof(VMKWAVE) * WAVE_SELECT_MAX);
    if (recNos.empty())
        return take;
    // Taken from the selection before anything is read, so it is set even when that first row
    // turns out unreadable.
    take.firstRecNo = recNos.front();
    VMKWAVE wave;
    for (size_t i = 0; i < recNos.size() && i < size_t(WAVE_SELECT_MAX); ++i) {
        // Cleared for each row, so nothing of the previous record can remain in the next one.
        std::memset(static_cast<void *>(&wave), 0, sizeof wave);
        STZONEPAIR pair {};
        if (db.ReadRecord(path, recNos[i], &pair, wave)) {
            // taken advances only on success, so the waves stay packed without gaps: if the second
            // of three rows fails, the third lands in waves[1]. zone follows the last successful
            // read and is left as it was when none succeeds.
            std::memcpy(static_cast<void *>(&waves[take.taken++]), &wave, sizeof wave);
            zone = pair;
        } else {
            ++take.unreadable;
        }
    }
    return take;
}

bool LoadZoneFileAsWaves(const QString &path, VMKWAVE *waves)
{
    QFile file;
    // The exact size is required because the bytes are copied straight over an STZONEPAIR below.
    if (!OpenForReading(file, path, ZONE_FILE_SIZE) || file.size() != ZONE_FILE_SIZE)
        return false;
    const QByteArray bytes = file.read(ZONE_FILE_SIZE);
    if (bytes.size() != ZONE_FILE_SIZE)
        return false;
    STZONEPAIR pair;
    std::memcpy(&pair, bytes.constData(), sizeof pair);
    // Refused, not clamped: a line outside these counts is no zone line of a zone file.
    if (pair.Lower.Count < 5 || pair.Lower.Count > ZONE_POINT_MAX || pair.Upper.Count < 1
        || pair.Upper.Count > ZONE_POINT_MAX)
        return false;
    // Cleared only after every check has passed, which keeps the caller's records intact on
    // refusal. The points beyond each line's count stay zero.
    std::memset(static_cast<void *>(waves), 0, sizeof(VMKWAVE) * 2);
    const STZONELINE *lines[2] = {&pair.Lower, &pair.Upper};
    const int units[2] = {252, 251};
    for (int k = 0; k < 2; ++k) {
        VMKWAVE &w = waves[k];
        w.Nume.Spindle = units[k];
        w.SampleCount = int16_t(lines[k]->Count);
        for (int i = 0; i < lines[k]->Count; ++i) {
            w.Load[i] = lines[k]->Point[i].Load;
            w.Stroke[i] = lines[k]->Point[i].Stroke;
        }
    }
    return true;
}

QString CsvExportPrefix(const QString &folder, const QString &listedFile)
{
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/')) && !prefix.endsWith(QLatin1Char('\\')))
        prefix += QLatin1Char('/');
    // completeBaseName drops only the last extension: folder "out" and file "line.a.db" give
    // "out/line.a".
    return prefix + QFileInfo(listedFile).completeBaseName();
}

TCsvExport SaveCsvFiles(TDBModule &db, const TSystemData &system, const QString &path,
                        const std::vector<int32_t> &recNos, const QString &folder)
{
    TCsvExport out;
    const QString prefix = CsvExportPrefix(folder, path);
    QSet<QString> used;
    VMKWAVE wave;
    for (int32_t recNo : recNos) {
        std::memset(static_cast<void *>(&wave), 0, sizeof wave);
        if (!db.ReadRecord(path, recNo, nullptr, wave)) {
            ++out.unreadable;
            continue;
        }
        // Unit 3 with index 42 gives "_03_0042"; larger numbers widen the field and are not cut.
        const QString stem = prefix + QString::asprintf("_%2.2d_%4.4d", wave.Nume.Spindle, wave.Nume.Index);
        QString name = stem + QStringLiteral(".csv");
        // The index wraps or restarts within a day: a second row of the same unit and index keeps
        // its own file.
        for (int k = 2; used.contains(name.toLower()); ++k)
            name = stem + QStringLiteral("_%1.csv").arg(k);
        // The name is reserved before writing, so a file that fails still uses it up. Names are
        // compared in lower case because some file systems treat case variants as one file.
        used.insert(name.toLower());
        if (WaveExports::SaveCsvFile(system, name, wave)) {
            ++out.written;
            out.files << name;
        } else {
            ++out.failed;
        }
    }
    return out;
}

// ---- record navigator ----

TSkipPosition SkipPositionFor(TDBModule &db, const QString &path, int recNo)
{
    TSkipPosition p;
    const SearchCondition withWave = SearchCondition().Greater(TSearchColumn::WaveCnt, 0);
    // The count only sizes the buffer for ListRecNos, which is given the same condition and n as
    // its limit.
    const int n = db.CountRecords(path, withWave.WhereClause());
    if (n < 1)
        return p;
    p.recNos.assign(size_t(n), 0);
    TSqlStatement condition = withWave.WhereClause();
    // RecNo breaks ties between results with the same Dttm, so the stepping order is the same on
    // each call.
    condition.Append(TSqlStatement(QStringLiteral("order by Dttm, RecNo")));
    const int got = db.ListRecNos(path, condition, n, p.recNos.data());
    // The listing is a second query and may return another number than the count; the unused tail
    // must go or its zeros would pass for RecNos. A negative result leaves the list empty.
    p.recNos.resize(size_t(std::max(got, 0)));
    const auto it = std::find(p.recNos.begin(), p.recNos.end(), recNo);
    // A recNo that is not in the list leaves current at -1 with the list filled: SkipMove then
    // ignores Prev, while Next goes to the first record.
    p.current = it == p.recNos.end() ? -1 : int(it - p.recNos.begin());
    return p;
}

void SkipMove(TSkipPosition &p, int tag)
{
    if (p.recNos.empty())
        return;
    switch (tag) {
    case 0: p.current = 0; break;
    case 1:
        if (p.current > 0)
            --p.current;
        break;
    case 2:
        if (p.current < p.Last())
            ++p.current;
        break;
    case 3: p.current = p.Last(); break;
    default: break;
    }
}

void SkipButtonStates(const TSkipPosition &p, bool enabled[4])
{
    if (p.recNos.empty()) {
        std::fill(enabled, enabled + 4, false);
        return;
    }
    const bool atHead = p.current == 0;
    const bool atLast = p.current == p.Last();
    enabled[0] = enabled[1] = !atHead;
    enabled[2] = enabled[3] = !atLast;
    // Matters when current is -1 and there is one record: atLast is false then, yet only the two
    // buttons towards the head stay enabled, and Head selects the record.
    if (p.Last() == 0)
        enabled[2] = enabled[3] = false;
}

QString SkipInfoText(const TSkipPosition &p)
{
    return QString::asprintf("%d / %d", p.current + 1, p.Last() + 1);
}

// ---- reference-wave picker ----

const char *const kZoneFFoundTitles[ZONEF_COLUMNS] = {"SP-Pr", "P.Load", "P.Stroke", "Cycle_time", "Judge",
                                                      "Index", "Hour",  "Count",    "Record"};
// Differs from the found list only in column 7, the one column ZoneFChosenCellText handles itself.
const char *const kZoneFChosenTitles[ZONEF_COLUMNS] = {"SP-Pr", "P.Load", "P.Stroke",  "Cycle_time", "Judge",
                                                       "Index", "Hour",  "File name", "Record"};

QString ZoneFFoundCellText(const TSystemData &system, const VMKNUME &row, int column)
{
    if (column >= 0 && column < 7)
        return system.FormatResultText(row, kZoneFMasks[column]);
    if (column == 7)
        return QString::number(uint16_t(row.WaveCnt));
    if (column == 8)
        return QString::number(row.RecNo);
    return QString();
}

QString ZoneFChosenCellText(const TSystemData &system, const TChosenWave &row, int column)
{
    if (column == 7)
        return QFileInfo(row.Path).fileName();
    return ZoneFFoundCellText(system, row.Result, column);
}

SearchCondition ZoneFCondition(int unit, int program, int judgeValue)
{
    SearchCondition c;
    c.Greater(TSearchColumn::WaveCnt, 0);
    // A filter of 0 or less adds no term, so that field is not restricted.
    if (unit > 0)
        c.Equals(TSearchColumn::SpNo, unit);
    if (program > 0)
        c.Equals(TSearchColumn::PrNo, program);
    if (judgeValue > 0)
        c.Equals(TSearchColumn::TJud, judgeValue);
    return c;
}

bool ChosenPathFits(const QString &path)
{
    // Measured in UTF-8 bytes, since one character can take several: "é" counts as 2.
    return path.toUtf8().size() <= ZONEF_PATH_MAX;
}

std::vector<TChosenWave> ChosenFromList(const STREFERENCEWAVELIST &list)
{
    std::vector<TChosenWave> out;
    const int n = std::min(ClampedReferenceCount(list), ZONEF_CHOSEN_MAX);
    for (int i = 0; i < n; ++i) {
        TChosenWave c;
        c.Result = list.Wave[i].Wave.Nume;
        c.Path = ReferenceWavePath(list.Wave[i]);
        out.push_back(c);
    }
    return out;
}

int AddChosen(std::vector<TChosenWave> &chosen, const std::vector<VMKNUME> &rows, const QString &path)
{
    int added = 0;
    for (const VMKNUME &r : rows) {
        // Checked before each row, so a batch can be taken in part: with 8 chosen, 5 new rows add
        // 2. Rows already chosen are not looked for, so the same row can be added twice.
        if (int(chosen.size()) >= ZONEF_CHOSEN_MAX)
            break;      // the rest are dropped without a word
        chosen.push_back(TChosenWave {r, path});
        ++added;
    }
    return added;
}

int ReadChosenWaves(TDBModule &db, const std::vector<TChosenWave> &chosen, STREFERENCEWAVELIST &out)
{
    // The clearing also supplies the zero that ends each path, because the memcpy below copies the
    // path bytes alone.
    std::memset(static_cast<void *>(&out), 0, sizeof out);
    const int n = std::min(int(chosen.size()), ZONEF_CHOSEN_MAX);
    for (int i = 0; i < n; ++i) {
        STREFERENCEWAVE &entry = out.Wave[i];
        const QByteArray path = chosen[size_t(i)].Path.toUtf8();
        // The length test comes first, so a path that is too long returns its index without a
        // database read.
        if (path.size() > ZONEF_PATH_MAX || !db.ReadRecord(chosen[size_t(i)].Path, chosen[size_t(i)].Result.RecNo,
                                                           nullptr, entry.Wave))
            return i;
        std::memcpy(entry.Path, path.constData(), size_t(path.size()));
    }
    // Set only after the last row succeeded; on an early return Count is still 0, although earlier
    // entries are already filled.
    out.Count = n;
    return -1;
}
