// Macro files, their placeholders and their insertion into an editor's rows.
#include "ProgramMacro.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "ProgramEditor.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {
// Keypad data of one placeholder field. decimals is either a count of decimals or the marker
// KEYRANGE_HEX.
struct TFieldRange {
    const char *name;
    double min, max;
    int decimals;
    const char *title;
    const char *unit;
};
// Indexed by the MacroField constants, so the order must follow them. The names are also the text
// looked for after the "@", and the unit of "Loa" is empty because MacroKeyRange puts the caller's
// load unit there.
const TFieldRange kFields[MacroField::Count] = {
    {"Spd", -500, 500, 2, "Speed", "mm/s"},
    {"Str", -999.99, 999.99, 2, "Stroke", "mm"},
    {"Loa", -999.99, 999.99, 2, "Load", ""},
    {"Tim", 0, 9999, 0, "Time", "ms"},
    {"Pio", 0, 65535, KEYRANGE_HEX, "PIO", ""},
    {"Sta", 0, 1023, 0, "tag", ""},
    {"Err", 0, 1023, 0, "tag", ""},
};

// Copies at most size - 1 bytes over a cleared buffer, so the text is cut to fit and always ends
// with a NUL. size must be at least 1.
void CopyText(char *to, size_t size, const QByteArray &text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.constData(), std::min(size - 1, size_t(text.size())));
}
}

QString MacroFieldName(int field)
{
    return field >= 0 && field < MacroField::Count ? QString::fromLatin1(kFields[field].name) : QString();
}

STKEYRANGE MacroKeyRange(int field, const QString &loadUnit)
{
    STKEYRANGE r {};
    // An unknown field gets the zeroed range, with empty title and unit.
    if (field < 0 || field >= MacroField::Count)
        return r;
    const TFieldRange &f = kFields[field];
    r.Min = f.min;
    r.Max = f.max;
    r.decimals = f.decimals;
    CopyText(r.title, sizeof r.title, f.title);
    CopyText(r.unit, sizeof r.unit, field == MacroField::Loa ? loadUnit.toUtf8() : QByteArray(f.unit));
    return r;
}

QStringList MacroFiles(const QString &folder)
{
    QStringList files;
    // The name filter ignores case, as QDir::CaseSensitive is not set, so a file ending in ".DMC"
    // is listed too.
    const QDir dir(folder);
    // Sorted by name, so the menu reads the same on every file system.
    const QStringList names = dir.entryList({QStringLiteral("*.dmc")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}

TMacroRows ReadMacroFile(const QString &path)
{
    TMacroRows rows;
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit))
        return rows;
    // As the program files: UTF-8 when valid, else Latin-1.
    QString text = QString::fromUtf8(bytes);
    // fromUtf8 puts the replacement character where bytes are invalid, so its presence serves as
    // the sign that the file is not UTF-8.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    for (const QString &line : ProgramTextLines(text)) {
        QStringList cells = CommaTextSplit(line);
        // Short lines are padded and long ones cut: three fields gain four empty cells, nine lose
        // the last two.
        while (cells.size() < ProgramGrid::Columns)
            cells << QString();
        rows << cells.mid(0, ProgramGrid::Columns);
    }
    return rows;
}

bool MacroCellHasField(const QString &cell, int field)
{
    const QString name = MacroFieldName(field);
    // The name is compared with regard to case and only as a beginning, which lets an offset
    // follow: "@Str+1.50" matches "Str".
    return !name.isEmpty() && cell.contains(QLatin1Char('@')) && cell.mid(1, name.size()) == name;
}

std::array<bool, MacroField::Count> UsedMacroFields(const TMacroRows &rows)
{
    std::array<bool, MacroField::Count> used {};
    for (const QStringList &row : rows)
        for (int c = 1; c < ProgramGrid::Columns && c < row.size(); ++c)
            for (int f = 0; f < MacroField::Count; ++f)
                used[size_t(f)] = used[size_t(f)] || MacroCellHasField(row[c], f);
    return used;
}

// With typed "10", the cell "@Str-1.50" has two characters after its point and an offset of 1.5,
// so the result is "8.50". A cell with neither sign passes the typed text through unchanged.
QString ApplyMacroValue(const QString &cell, const QString &typed)
{
    const int minus = int(cell.indexOf(QLatin1Char('-')));
    const int plus = int(cell.indexOf(QLatin1Char('+')));
    if (minus < 0 && plus < 0)
        return typed;
    const int point = int(cell.indexOf(QLatin1Char('.')));
    const int decimals = point < 0 ? 0 : int(cell.size()) - point - 1;
    // A minus sign takes precedence wherever it stands; a plus counts only in a cell without one.
    const int op = minus >= 0 ? minus : plus;
    bool ok = false;
    // Accepts a comma as decimal sign. Text that is no number counts as 0, so "@Tim+5" with an
    // empty text gives "5".
    double value = QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok)
        value = 0;
    double offset = cell.mid(op + 1).remove(QLatin1Char(' ')).toDouble(&ok);
    if (!ok)
        offset = 0;
    const double result = minus >= 0 ? value - offset : value + offset;
    if (decimals == 1)
        return QString::asprintf("%1.1f", result);
    if (decimals == 2)
        return QString::asprintf("%1.2f", result);
    return QString::asprintf("%1.0f", result);
}

void FillMacroRows(TMacroRows &rows, const std::array<QString, MacroField::Count> &values)
{
    for (QStringList &row : rows)
        for (int c = 1; c < ProgramGrid::Columns && c < row.size(); ++c)
            for (int f = 0; f < MacroField::Count; ++f) {
                if (!MacroCellHasField(row[c], f))
                    continue;
                const QString value = ApplyMacroValue(row[c], ProgramNumberText(values[size_t(f)]));
                // Tag columns hold bare numbers; elsewhere the "#" marks an immediate, as in
                // ImmediateText.
                row[c] = (c == ProgramGrid::Tag || c == ProgramGrid::JumpTag) ? value : QLatin1Char('#') + value;
                // One cell takes one value. Without the break, the filled text would be tested
                // against the remaining fields.
                break;
            }
}

void InsertMacroRows(TProgramEditorModel &model, int row, const TMacroRows &rows)
{
    if (row < ProgramGrid::FirstDataRow || row > ProgramGrid::LastDataRow)
        return;
    // All rows are opened before any is filled, since each insert at the same row pushes down what
    // stands there and would move macro rows already written.
    for (int i = 0; i < rows.size(); ++i)
        model.InsertRow(row);
    for (int i = 0; i < rows.size() && row + i <= ProgramGrid::LastDataRow; ++i) {
        // value(c) gives an empty text past the end of a short row, so such cells are emptied and
        // not left as they were.
        for (int c = 0; c < ProgramGrid::Columns; ++c)
            model.SetCell(row + i, c, rows[i].value(c));
        model.SetMark(row + i, EditorRowMark::Macro);
    }
    model.SetModified(true);
}
