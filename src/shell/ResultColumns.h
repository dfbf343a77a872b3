#pragma once
// The columns of a numerical result as every result table and CSV file shows them: the 34
// titles in their order, the formatter bit of each, and the numerical CSV column set. Grid views
// take a cell's bit from here, format the row's result with it (TSystemData::FormatResultText)
// and draw the cell in the NG colour when the result's NG column mask has that bit.
#include <QString>

#include <cstdint>

// Bit 63 of a column mask: the texts are joined by the list separator and the dates quoted.
constexpr uint64_t kResultCsvFlag = uint64_t(1) << 63;
// The line of the numerical and wave CSV files and of the CSV exports: the 34 titled columns
// with the CSV date in place of the grid date, and the CSV flag.
constexpr uint64_t kNumericalCsvMask = 0x80000077E7FFFFEEull;

constexpr int kResultColumnCount = 34;

// Column bits that are not in the title row.
constexpr int kResultBitUnitProgram = 0;     // "%02d-%02d"
constexpr int kResultBitGridDate = 4;        // "mm/dd hh:nn"
constexpr int kResultBitTime = 27;           // "hh:nn"
constexpr int kResultBitDateTime = 28;       // "ddddd hh:nn" (quoted in CSV)
constexpr int kResultBitCsvDate = 36;        // "ddddd hh:nn" (quoted in CSV)
constexpr int kResultBitJudge = 13;

struct TResultColumn {
    const char *title;
    int bit;            // the grid column's bit; the CSV line has bit 36 in place of bit 4
};

// Column i (0..33) of the title row; an empty title and bit -1 outside.
const TResultColumn &ResultColumn(int i);
QString ResultColumnTitle(int i);
// The single-bit mask of grid column i; 0 outside.
uint64_t ResultColumnMask(int i);
