/*
 * Turns a CSV settings record into plain control values and back, and holds the rules of the small
 * text grid between the two. The grid keeps text alone: numbers go in through QString::number and
 * come back through Number, so a blank cell becomes 0 in the record. DigitCellRange and
 * TakeKeypadAnswer both ask ClickAction again, so the three agree on which cells take a keypad.
 * Nothing here keeps state between calls.
 */
#include "CsvSettingControls.h"

#include <cstring>

namespace CsvGrid {

Texts Empty()
{
    Texts t;
    const char *const titleRow0[Cols] = {"", "Data", "Title", "", "Digit Number"};
    const char *const titleRow1[Cols] = {"", "Data", "Title", "Decimal", "Second"};
    for (int c = 0; c < Cols; ++c) {
        t.cell[0][c] = QLatin1String(titleRow0[c]);
        t.cell[1][c] = QLatin1String(titleRow1[c]);
    }
    t.cell[2][0] = QStringLiteral("Column 1");
    t.cell[3][0] = QStringLiteral("Column 2");
    return t;
}

int Number(const QString &text)
{
    bool ok = false;
    // The conversion fails on an empty text, on "2.5" and on a value beyond int; each of these
    // ends as 0 through the flag.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString DataName(int data)
{
    switch (data) {
    case 0: return QStringLiteral("Load");
    case 1: return QStringLiteral("Stroke");
    case 2: return QStringLiteral("Time");
    default: return QString::number(data);
    }
}

static bool SampleRow(int row)
{
    // Rows 2 and 3 pass. A row of -1 or 4 fails here, which keeps the cell accesses that follow
    // this test inside the array.
    return row >= FixedRows && row < Rows;
}

Click ClickAction(int col, int row)
{
    if (!SampleRow(row))
        return Click::None;
    if (col == DataCol)
        return Click::NextData;
    if (col == DecimalCol || col == SecondCol)
        return Click::Keypad;
    return Click::None;
}

QString NextData(const QString &text)
{
    const int n = Number(text);
    // The step goes by number: a blank cell counts as 0 and becomes 1, while 2 and a stray value
    // such as 7 both return to 0.
    return QString::number(n == 0 ? 1 : n == 1 ? 2 : 0);
}

bool DigitCellRange(const Texts &t, int col, int row, DigitRange *range)
{
    if (ClickAction(col, row) != Click::Keypad || !range)
        return false;
    range->min = col == DecimalCol ? 1 : 0;
    range->max = col == DecimalCol ? 5 : 3;
    // Row 1 carries a title for each digit column ("Decimal", "Second"); row 0 is blank above the
    // first of them.
    range->title = t.cell[1][col];
    return true;
}

void TakeKeypadAnswer(Texts &t, int col, int row, const QString &answer)
{
    if (ClickAction(col, row) == Click::Keypad && !answer.isEmpty())
        t.cell[row][col] = answer;
}

bool EditsInPlace(int col, int row)
{
    return col == TitleCol && SampleRow(row);
}

void ChooseTimeUnit(Texts &t, int index)
{
    if (index != 0)
        return;
    for (int row = FixedRows; row < Rows; ++row)
        if (Number(t.cell[row][DataCol]) == 2) {
            t.cell[row][DecimalCol] = QStringLiteral("4");
            t.cell[row][SecondCol] = QStringLiteral("0");
        }
}

} // namespace CsvGrid

TCsvSettingControls CsvControlsFromSetting(const STCSVSETTING &s)
{
    TCsvSettingControls c;
    c.numerical = s.Numerical != 0;
    c.wave = s.Wave != 0;
    c.judgeTable = s.JudgeTable != 0;
    c.waveFileName = FieldText(s.WaveCSVFileName);
    c.use = s.SampleCSV_Use != 0;
    c.zeroSuppress = s.SampleCSV_ZeroSuppress != 0;
    c.absoluteValue = s.SampleCSV_AbsoluteValue != 0;
    c.timeUnit = s.SampleCSV_TimeUnit;
    // The title comes as a reference to its array, not as a pointer, so its 32 bytes stay part of
    // the type that FieldText receives.
    auto row = [&c](int r, int data, const char (&title)[32], int decimal, int second) {
        c.grid.cell[r][CsvGrid::DataCol] = QString::number(data);
        c.grid.cell[r][CsvGrid::TitleCol] = FieldText(title);
        c.grid.cell[r][CsvGrid::DecimalCol] = QString::number(decimal);
        c.grid.cell[r][CsvGrid::SecondCol] = QString::number(second);
    };
    row(2, s.SampleCSV_Data1, s.SampleCSV_Title1, s.SampleCSV_Decimal1, s.SampleCSV_Second1);
    row(3, s.SampleCSV_Data2, s.SampleCSV_Title2, s.SampleCSV_Decimal2, s.SampleCSV_Second2);
    c.fileName = FieldText(s.SampleCSV_FileName);
    return c;
}

STCSVSETTING CsvSettingFromControls(const TCsvSettingControls &c)
{
    STCSVSETTING s;
    // Clearing the whole record first leaves zeros in padding and in whatever no control sets.
    std::memset(&s, 0, sizeof s);
    using CsvGrid::Number;
    s.Numerical = c.numerical ? 1 : 0;
    s.Wave = c.wave ? 1 : 0;
    s.JudgeTable = c.judgeTable ? 1 : 0;
    SetFieldText(s.WaveCSVFileName, c.waveFileName.left(CsvGrid::MaxPatternLength));
    s.SampleCSV_Use = c.use ? 1 : 0;
    s.SampleCSV_ZeroSuppress = c.zeroSuppress ? 1 : 0;
    s.SampleCSV_AbsoluteValue = c.absoluteValue ? 1 : 0;
    s.SampleCSV_TimeUnit = c.timeUnit;
    const QString(&r2)[CsvGrid::Cols] = c.grid.cell[2];
    const QString(&r3)[CsvGrid::Cols] = c.grid.cell[3];
    SetFieldText(s.SampleCSV_Title1, r2[CsvGrid::TitleCol].left(CsvGrid::MaxTitleLength));
    s.SampleCSV_Data1 = Number(r2[CsvGrid::DataCol]);
    s.SampleCSV_Decimal1 = Number(r2[CsvGrid::DecimalCol]);
    s.SampleCSV_Second1 = Number(r2[CsvGrid::SecondCol]);
    SetFieldText(s.SampleCSV_Title2, r3[CsvGrid::TitleCol].left(CsvGrid::MaxTitleLength));
    s.SampleCSV_Data2 = Number(r3[CsvGrid::DataCol]);
    s.SampleCSV_Decimal2 = Number(r3[CsvGrid::DecimalCol]);
    s.SampleCSV_Second2 = Number(r3[CsvGrid::SecondCol]);
    SetFieldText(s.SampleCSV_FileName, c.fileName.left(CsvGrid::MaxFileNameLength));
    return s;
}
