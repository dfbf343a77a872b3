/*
 * Carries the four value lists of a program table between its float arrays, the text grids, table
 * files, the units and the printed page. ProgramTableValues turns a list index into its array and
 * ProgramTableCellOf an entry number into its grid cell, and the conversions loop over these two.
 * Entry numbers start at 1, array indexes at 0. A file reaches the caller's table only after its
 * size and values have been checked. Tables are compared by the integers a unit would hold, not by
 * their floats.
 */
#include "ProgramTables.h"

#include "DisplayFormat.h"
#include "PrintLayout.h"
#include "ProgramLanguage.h"
#include "AtomicFile.h"
#include "Progress.h"
#include "SafeOpen.h"
#include "SystemData.h"

#include <cmath>
#include <cstring>

namespace {

// name identifies a list in messages and in the differences, keypadTitle heads its keypad. The two
// differ for the first list, "Position" against "Stroke".
struct TListInfo {
    const char *name;
    const char *keypadTitle;
    const char *section;        // of input.din
    const char *unit;           // null: the load unit of the settings
};
// Indexed by the ProgramTableList constants, so the order must follow them. Position and Home both
// name the section STRK and share its limits.
const TListInfo kLists[kProgramTableLists] = {
    {"Position", "Stroke", "STRK", "mm"},
    {"Speed", "Speed", "SPD", "mm/s"},
    {"Load", "Load", "LOAD", nullptr},
    {"Home", "Home", "STRK", "mm"},
};

const QString &FormatOf(int list, const TProgramTableFormats &f)
{
    switch (list) {
    case ProgramTableList::Speed: return f.speed;
    case ProgramTableList::Load: return f.load;
    // Position and Home are both strokes and use the same format.
    default: return f.stroke;
    }
}

void CopyText(char *to, size_t size, const QByteArray &text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.constData(), std::min(size - 1, size_t(text.size())));
}

} // namespace

// An index outside the four lists gives nullptr. The loops in this code run over valid lists only
// and use the pointer unchecked.
float *ProgramTableValues(STPROGTABLE &table, int list)
{
    switch (list) {
    case ProgramTableList::Position: return table.Position;
    case ProgramTableList::Speed: return table.Speed;
    case ProgramTableList::Load: return table.Load;
    case ProgramTableList::Home: return table.Home;
    default: return nullptr;
    }
}

const float *ProgramTableValues(const STPROGTABLE &table, int list)
{
    // The cast only serves to reuse the switch: the other overload writes nothing, and the result
    // is const again.
    return ProgramTableValues(const_cast<STPROGTABLE &>(table), list);
}

QString ProgramTableListName(int list)
{
    return list >= 0 && list < kProgramTableLists ? QLatin1String(kLists[list].name) : QString();
}

// Entries run down the rows and then on to the next pair of columns, label on the left and value
// on the right. Entry kProgramTableGridRows + 1 is thus in row 0, with its label in column 2 and
// its value in column 3. An entry out of range gives a default cell.
TProgramTableCell ProgramTableCellOf(int entry)
{
    TProgramTableCell c;
    if (entry < 1 || entry > PROGRAM_TABLE_ENTRIES)
        return c;
    c.row = (entry - 1) % kProgramTableGridRows;
    c.labelColumn = 2 * ((entry - 1) / kProgramTableGridRows);
    c.valueColumn = c.labelColumn + 1;
    return c;
}

int ProgramTableEntryAt(int row, int column)
{
    if (row < 0 || row >= kProgramTableGridRows || !ProgramTableValueColumn(column))
        return 0;
    // The inverse of ProgramTableCellOf: the integer division finds the column pair, so row 0,
    // column 3 gives kProgramTableGridRows + 1. The 0 returned above is free to mean "no entry"
    // because entries start at 1.
    return (column / 2) * kProgramTableGridRows + row + 1;
}

TProgramTableGrids EmptyProgramTableGrids()
{
    TProgramTableGrids grids;
    for (auto &grid : grids)
        for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n) {
            const TProgramTableCell c = ProgramTableCellOf(n);
            // Only the labels are set, "01", "02" and so on; the value cells stay empty until
            // ProgramTableToGrids fills them.
            grid[size_t(c.row)][size_t(c.labelColumn)] = QString::asprintf("%2.2d", n);
        }
    return grids;
}

void ProgramTableToGrids(const STPROGTABLE &table, TProgramTableGrids &grids, const TProgramTableFormats &formats)
{
    for (int list = 0; list < kProgramTableLists; ++list) {
        const TDisplayFormat format(FormatOf(list, formats), formats.decimal);
        const float *values = ProgramTableValues(table, list);
        for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n) {
            const TProgramTableCell c = ProgramTableCellOf(n);
            grids[size_t(list)][size_t(c.row)][size_t(c.valueColumn)] = format.Format(double(values[n - 1]));
        }
    }
}

float ProgramTableCellValue(const QString &text, QChar decimal)
{
    QString t = text.trimmed();
    if (decimal != QLatin1Char('.'))
        t.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A number no single-precision value holds is no number either.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return 0.0f;
    return float(v);
}

STPROGTABLE ProgramTableFromGrids(const TProgramTableGrids &grids, QChar decimal)
{
    STPROGTABLE t;
    std::memset(&t, 0, sizeof t);
    for (int list = 0; list < kProgramTableLists; ++list) {
        float *values = ProgramTableValues(t, list);
        for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n) {
            const TProgramTableCell c = ProgramTableCellOf(n);
            values[n - 1] = ProgramTableCellValue(grids[size_t(list)][size_t(c.row)][size_t(c.valueColumn)], decimal);
        }
    }
    return t;
}

// Gives an empty text for an acceptable table, else the first offending entry in list order. The
// limit is 21474836.469. Single-precision values of that size lie 2 apart, so 21474836 passes and
// 21474838 is refused. NaN needs the separate finite test, since it compares as not greater than
// the limit.
QString ProgramTableProblem(const STPROGTABLE &table)
{
    // The unit holds value x 100 as a 32-bit integer (with the rounding nudge of the link).
    constexpr double kLargest = 2147483647.0 / 100.0 - 0.001;
    for (int list = 0; list < kProgramTableLists; ++list) {
        const float *values = ProgramTableValues(table, list);
        for (int n = 0; n < PROGRAM_TABLE_ENTRIES; ++n)
            if (!std::isfinite(values[n]) || std::fabs(double(values[n])) > kLargest)
                return QStringLiteral("%1 %2 is no value the unit can hold").arg(ProgramTableListName(list)).arg(n + 1);
    }
    return QString();
}

bool ReadProgramTableFile(const QString &path, STPROGTABLE &table, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        // problem may be null when the caller wants only the result.
        if (problem)
            *problem = why;
        return false;
    };
    const QString file = ReadableFileProblem(path, kProgramTableFileSize);
    if (!file.isEmpty())
        return fail(QStringLiteral("%1; a program table is %2 bytes").arg(file).arg(kProgramTableFileSize));
    // Read into a copy: a failed read never leaves the caller's table half written.
    STPROGTABLE read;
    // One byte more than a table, so a file that is too long shows up as a count of
    // kProgramTableFileSize + 1 and is refused below, even if it grew after the first check.
    QByteArray head(kProgramTableFileSize + 1, '\0');
    const qint64 n = ReadFileHead(path, head.data(), head.size());
    if (n < 0)
        return fail(QStringLiteral("cannot be read"));
    if (n != kProgramTableFileSize)
        return fail(QStringLiteral("%1 bytes; a program table is %2").arg(n).arg(kProgramTableFileSize));
    // The file is the raw memory image of the structure, as WriteProgramTableFile writes it. Any
    // change to the layout of STPROGTABLE changes the file format.
    std::memcpy(&read, head.constData(), sizeof read);
    const QString values = ProgramTableProblem(read);
    if (!values.isEmpty())
        return fail(values);
    table = read;
    return true;
}

bool WriteProgramTableFile(const QString &path, const STPROGTABLE &table)
{
    return TSystemData::WriteWholeFile(path, &table, int(sizeof table));
}

TProgramTableLimits ReadProgramTableLimits()
{
    return ReadProgramTableLimitsFrom(VocabularyFiles::Path(VocabularyFiles::Input));
}

TProgramTableLimits ReadProgramTableLimitsFrom(const QString &inputDinPath)
{
    TProgramTableLimits limits;
    const TVocabularyFile input = TVocabularyFile::FromPath(inputDinPath);
    // Home is left out of this loop, which relies on Position, Speed and Load having consecutive
    // indexes.
    for (int list = ProgramTableList::Position; list <= ProgramTableList::Load; ++list) {
        const QString section = QLatin1String(kLists[list].section);
        // The present limit is passed as the default, so a missing file, section or key leaves it
        // as it is.
        const double min = input.ReadFloat(section, QStringLiteral("min"), double(limits.Min[list]));
        const double max = input.ReadFloat(section, QStringLiteral("max"), double(limits.Max[list]));
        // Minimum and maximum are judged separately: an unusable one keeps its default while the
        // other is still taken.
        if (std::isfinite(min) && std::fabs(min) < 3.0e38)
            limits.Min[list] = float(min);
        if (std::isfinite(max) && std::fabs(max) < 3.0e38)
            limits.Max[list] = float(max);
    }
    // Copied after the loop, so that Home gets the limits read from the file and not the defaults.
    limits.Min[ProgramTableList::Home] = limits.Min[ProgramTableList::Position];
    limits.Max[ProgramTableList::Home] = limits.Max[ProgramTableList::Position];
    return limits;
}

STKEYRANGE ProgramTableKeyRange(int list, const TProgramTableLimits &limits, const QString &loadUnit)
{
    STKEYRANGE k;
    std::memset(&k, 0, sizeof k);
    if (list < 0 || list >= kProgramTableLists)
        return k;
    k.Min = double(limits.Min[list]);
    k.Max = double(limits.Max[list]);
    k.decimals = 2;
    CopyText(k.title, sizeof k.title, QByteArray(kLists[list].keypadTitle));
    // A null unit marks the load list, whose unit comes from the settings.
    CopyText(k.unit, sizeof k.unit, kLists[list].unit ? QByteArray(kLists[list].unit) : loadUnit.toUtf8());
    return k;
}

// Tries the ticked units in ascending order. A failed write is recorded and the next unit is still
// tried, so the outcome lists every unit attempted under either written or failed.
TProgramTableSendOutcome SendProgramTableToUnits(const int32_t ticked[PROGRAM_TABLE_ENTRIES], const STPROGTABLE &table,
                                                 const TProgramTableWriter &write, IProgress &progress)
{
    TProgramTableSendOutcome out;
    progress.StartProgress(PROGRAM_TABLE_ENTRIES);
    for (int unit = 1; unit <= PROGRAM_TABLE_ENTRIES; ++unit) {
        // Asked only between units: a write under way is finished and recorded, and the outcome
        // keeps what was done before the cancel.
        if (progress.Cancelled()) {
            out.cancelled = true;
            break;
        }
        if (ticked[unit - 1] != 0) {
            // Every unit gets the grids' table, whatever a writer did to the last copy.
            STPROGTABLE copy = table;
            (write(unit, copy) ? out.written : out.failed).push_back(unit);
        }
        // Unticked units count as a step too, because StartProgress was given the full number of
        // units.
        progress.StepProgress();
    }
    return out;
}

int64_t ProgramTableUnitValue(float value)
{
    // The same allowance as in ImmediateText: 1.15 is stored as 1.14999998, which times 100 would
    // truncate to 114; with the allowance it gives 115.
    const double biased = value >= 0.0f ? double(value) + 0.0001 : double(value) - 0.0001;
    const double scaled = std::trunc(biased * 100.0);
    // Must come before the conversion, since clamp lets NaN through and converting NaN to an
    // integer is undefined. Infinities give 0 as well.
    if (!std::isfinite(scaled))
        return 0;
    // The bounds lie just inside the 64-bit range, so the conversion cannot overflow.
    return int64_t(std::clamp(scaled, -9.0e18, 9.0e18));
}

// Names the entries that differ, such as "Speed 3". Values that a unit stores alike count as
// equal: 1.15 and 1.151 both become 115.
QStringList ProgramTableDifferences(const STPROGTABLE &a, const STPROGTABLE &b)
{
    QStringList names;
    for (int list = 0; list < kProgramTableLists; ++list) {
        const float *x = ProgramTableValues(a, list);
        const float *y = ProgramTableValues(b, list);
        for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n)
            if (ProgramTableUnitValue(x[n - 1]) != ProgramTableUnitValue(y[n - 1]))
                names << QStringLiteral("%1 %2").arg(ProgramTableListName(list)).arg(n);
    }
    return names;
}

void PrintProgramTable(TPrintLayout &print, const TProgramTablePrint &page, const TProgramTableGrids &grids)
{
    print.PrintHeading(page.caption, 14, 1, true);
    print.AdvanceLines(1);
    print.PrintLine(page.dateLine);
    print.AdvanceLines(2);
    // Each list takes two of three columns, 3 * list and 3 * list + 1. Four lists end at column
    // 10, with columns 2, 5 and 8 left as gaps.
    print.SetColumns(11);
    print.PrintColumn(0, page.unitLabel, 0);
    print.PrintColumn(1, page.unitText, 0);
    print.PrintColumn(0, QString(), 3);
    print.AdvanceLines(1);
    for (int list = 0; list < kProgramTableLists; ++list) {
        print.PrintColumn(3 * list, QStringLiteral("Number"), 0);
        print.PrintColumn(3 * list + 1, page.groupCaptions[list], 0);
    }
    print.PrintColumn(0, QString(), 3);
    // The page has one line per entry with the four lists side by side, unlike the grid with its
    // column pairs. The values are the grids' texts as they stand, not formatted anew from a
    // table.
    for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n) {
        const TProgramTableCell c = ProgramTableCellOf(n);
        for (int list = 0; list < kProgramTableLists; ++list) {
            print.PrintColumn(3 * list, QString::asprintf("%2.2d", n), 0);
            print.PrintColumn(3 * list + 1, grids[size_t(list)][size_t(c.row)][size_t(c.valueColumn)], 0);
        }
        print.PrintColumn(0, QString(), 3);
    }
}
