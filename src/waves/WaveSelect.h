#pragma once
// What the stored-wave dialogs decide: the data-select dialog's filter, columns, selection and
// hand-back, the zone file read as two pseudo results and the CSV export of selected rows; the
// record navigator's positions; the reference-wave picker's chosen rows. Plain rules over the day
// database, so tests and varomek-wavectl run them without a window.
#include "ResultSearch.h"
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TDBModule;
class TSystemData;

constexpr int WAVE_SELECT_MAX = 30;             // waves handed to the waveform window
constexpr int WAVEF_COLUMNS = 12;
constexpr int ZONEF_COLUMNS = 9;
constexpr int ZONEF_CHOSEN_MAX = REFERENCE_WAVE_MAX;
// The reference list's path field holds this many bytes and its terminating zero.
constexpr int ZONEF_PATH_MAX = REFERENCE_PATH_SIZE - 1;

// ---- data select ----

extern const char *const kWaveSelectTitles[WAVEF_COLUMNS];
// The one bit of the result formatter's mask that a column shows.
uint64_t WaveSelectColumnMask(int column);
QString WaveSelectCellText(const TSystemData &system, const VMKNUME &row, int column);
// Red when the result's NG columns hold the column's bit.
bool WaveSelectCellIsNg(const VMKNUME &row, int column);

// The ticked criteria and only rows with a wave.
SearchCondition WaveSelectCondition(const TSearchCriteria &criteria);

// "Upper side" / "Lower side" on the focused row at position (from 0) of rows: the largest count
// the keypad offers, and the rows a count n selects (first row and how many).
int SideSelectMaximum(bool upper, int position, int rows);
void SideSelectRows(bool upper, int position, int n, int &first, int &count);

// The remembered selection: indices in order until the first -1, at most 30, those naming a row.
std::vector<int> RememberedRows(const int32_t stored[WAVE_SELECT_MAX], int rows);
// All 30 as -1, then the first 30 selected rows from entry 0.
void RememberRows(const std::vector<int> &selected, int32_t stored[WAVE_SELECT_MAX]);

// OK: the waves of the first 30 selected rows (their RecNos in list order) read into waves (30
// records, cleared first), the zone pair of the last one read.
struct TWaveTake {
    int taken = 0;              // waves in waves[0..taken-1]
    int unreadable = 0;         // selected rows (among the first 30) whose wave could not be read
    int firstRecNo = 0;         // RecNo of the first selected row
};
TWaveTake LoadSelectedWaves(TDBModule &db, const QString &path, const std::vector<int32_t> &recNos,
                            VMKWAVE *waves, STZONEPAIR &zone);

// A zone file's two lines as pseudo results: waves[0] the lower line (unit 252, 5..64 points),
// waves[1] the upper line (unit 251, 1..64 points). A file of another size or with counts out of
// range is refused (false, both records untouched).
bool LoadZoneFileAsWaves(const QString &path, VMKWAVE *waves);

// CSV export of the rows' waves, one file each, named prefix_UU_IIII.csv; a name this export
// already wrote gets _2, _3 ... before ".csv", so rows with the same unit and index keep their files.
struct TCsvExport {
    int written = 0;
    int unreadable = 0;         // rows whose wave could not be read: no file
    int failed = 0;             // files that could not be written
    QStringList files;
};
// folder ends in a separator or not; base: the listed file's name without folder and extension.
TCsvExport SaveCsvFiles(TDBModule &db, const TSystemData &system, const QString &path,
                        const std::vector<int32_t> &recNos, const QString &folder);
QString CsvExportPrefix(const QString &folder, const QString &listedFile);

// ---- record navigator ----

struct TSkipPosition {
    std::vector<int32_t> recNos;        // the file's results with a wave, by Dttm
    int current = -1;
    int Last() const { return recNos.empty() ? 0 : int(recNos.size()) - 1; }
};
TSkipPosition SkipPositionFor(TDBModule &db, const QString &path, int recNo);
// Tags 0 "|<Head", 1 "<Prev", 2 "Next>", 3 "Last>|"; an empty list does not move.
void SkipMove(TSkipPosition &position, int tag);
// Enabled states of the four buttons.
void SkipButtonStates(const TSkipPosition &position, bool enabled[4]);
QString SkipInfoText(const TSkipPosition &position);

// ---- reference-wave picker ----

extern const char *const kZoneFFoundTitles[ZONEF_COLUMNS];
extern const char *const kZoneFChosenTitles[ZONEF_COLUMNS];

struct TChosenWave {
    VMKNUME Result {};
    QString Path;           // the day database the row came from
};
QString ZoneFFoundCellText(const TSystemData &system, const VMKNUME &row, int column);
QString ZoneFChosenCellText(const TSystemData &system, const TChosenWave &row, int column);

// unit and program 0 = "ALL", judge value 0 = "ALL".
SearchCondition ZoneFCondition(int unit, int program, int judgeValue);

// Whether a path fits the reference list's path field (UTF-8 bytes).
bool ChosenPathFits(const QString &path);
// The entries in use of a caller's list (at most 10).
std::vector<TChosenWave> ChosenFromList(const STREFERENCEWAVELIST &list);
// Appends rows of path while fewer than 10 are chosen; the number appended.
int AddChosen(std::vector<TChosenWave> &chosen, const std::vector<VMKNUME> &rows, const QString &path);
// Reads every chosen wave again into out (cleared first). The index of the first row whose wave
// could not be read, -1 when all were; out is complete only for -1.
int ReadChosenWaves(TDBModule &db, const std::vector<TChosenWave> &chosen, STREFERENCEWAVELIST &out);
