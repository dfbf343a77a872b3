#pragma once
// What the CSV settings window decides, without a screen: the controls as plain values filled
// from the settings and taken back by Apply, and the rules of its grid of sample columns.
#include "SettingsRecords.h"

#include <QString>

// The grid of the sample columns: 5 columns x 4 rows, rows 0 and 1 the two title rows, row 2
// sample column 1 and row 3 sample column 2; per row: name, data, title, integer digits,
// decimal digits.
namespace CsvGrid {
constexpr int Cols = 5;
constexpr int Rows = 4;
constexpr int FixedRows = 2;
constexpr int DataCol = 1, TitleCol = 2, DecimalCol = 3, SecondCol = 4;

// Longest texts the window takes: pattern, titles, sample file name (the fields' room).
constexpr int MaxPatternLength = 127;
constexpr int MaxTitleLength = 31;
constexpr int MaxFileNameLength = 255;

struct Texts {
    QString cell[Rows][Cols];       // [row][col]
};

// The two title rows and "Column 1", "Column 2"; every other cell empty.
Texts Empty();
// A cell's number; a text that is not a number counts as 0.
int Number(const QString &text);
// "Load", "Stroke" or "Time" for 0, 1, 2; the number itself for anything else.
QString DataName(int data);

enum class Click { None, NextData, Keypad };
// What a left-button click on the cell does.
Click ClickAction(int col, int row);
// The Data cell's next quantity: 0 (Load), 1 (Stroke), 2 (Time), back to 0.
QString NextData(const QString &text);

// The keypad of a digit cell: its range and its title (taken from the title row above it).
struct DigitRange {
    int min = 0;
    int max = 0;
    QString title;
};
bool DigitCellRange(const Texts &t, int col, int row, DigitRange *range);
// The keypad's answer: a non-empty answer replaces the cell, an empty one (Cancel) leaves it.
void TakeKeypadAnswer(Texts &t, int col, int row, const QString &answer);

// Only the title cells of the two sample rows are edited in place.
bool EditsInPlace(int col, int row);

// Choosing a time unit: "ms" (0) gives every Time column 4 integer and 0 decimal digits; "s"
// changes no digits.
void ChooseTimeUnit(Texts &t, int index);
}

// The window's controls as values.
struct TCsvSettingControls {
    bool numerical = false;
    bool wave = false;
    bool judgeTable = false;
    QString waveFileName;
    bool use = false;
    bool zeroSuppress = false;
    bool absoluteValue = false;
    int timeUnit = 0;                 // combo box index: 0 "ms", 1 "s"
    CsvGrid::Texts grid = CsvGrid::Empty();
    QString fileName;
};

// The controls as the settings fill them when the window is shown.
TCsvSettingControls CsvControlsFromSetting(const STCSVSETTING &setting);
// Apply: a cleared record, then every control (check boxes 0 or 1, digit and data cells as
// numbers, texts cut to their fields at a whole character).
STCSVSETTING CsvSettingFromControls(const TCsvSettingControls &controls);
