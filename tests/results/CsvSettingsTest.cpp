// What the CSV settings window decides: the grid's cells and clicks, the time unit, and the
// mapping of the controls to the settings record and back.
#include "CsvSettingControls.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace {
// Baseline record for the tests below: two sample columns, Load with digits 3 and 2 and Stroke
// with digits 2 and 1. Tests that need other values change a copy.
STCSVSETTING Defaults()
{
    STCSVSETTING s;
    // Clears the bytes after each text's end and any padding as well, because the round-trip test
    // compares whole records with memcmp.
    std::memset(&s, 0, sizeof s);
    SetFieldText(s.WaveCSVFileName, QStringLiteral("WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv"));
    SetFieldText(s.SampleCSV_Title1, QStringLiteral("Load"));
    s.SampleCSV_Data1 = 0, s.SampleCSV_Decimal1 = 3, s.SampleCSV_Second1 = 2;
    SetFieldText(s.SampleCSV_Title2, QStringLiteral("Stroke"));
    s.SampleCSV_Data2 = 1, s.SampleCSV_Decimal2 = 2, s.SampleCSV_Second2 = 1;
    SetFieldText(s.SampleCSV_FileName, QStringLiteral("/data/sample.csv"));
    return s;
}
}

TEST(CsvGrid, TitleRowsAndRowNames)
{
    const CsvGrid::Texts t = CsvGrid::Empty();
    const QStringList row0 = {"", "Data", "Title", "", "Digit Number"};
    const QStringList row1 = {"", "Data", "Title", "Decimal", "Second"};
    for (int c = 0; c < CsvGrid::Cols; ++c) {
        EXPECT_EQ(t.cell[0][c], row0[c]);
        EXPECT_EQ(t.cell[1][c], row1[c]);
    }
    EXPECT_EQ(t.cell[2][0], QStringLiteral("Column 1"));
    EXPECT_EQ(t.cell[3][0], QStringLiteral("Column 2"));
    EXPECT_EQ(t.cell[2][1], QString());
}

TEST(CsvGrid, ClicksByCell)
{
    using CsvGrid::Click;
    for (int row = 0; row < CsvGrid::Rows; ++row)
        for (int col = 0; col < CsvGrid::Cols; ++col) {
            // Rows 0 and 1 hold the titles, so only rows 2 and 3 react to clicks.
            const bool sample = row >= 2;
            // Column 2, the title text, expects no click action because it is edited in place
            // instead, as the second check in the loop confirms.
            const Click expect = !sample ? Click::None
                : col == 1               ? Click::NextData
                : col >= 3               ? Click::Keypad
                                         : Click::None;
            EXPECT_EQ(CsvGrid::ClickAction(col, row), expect) << col << "," << row;
            EXPECT_EQ(CsvGrid::EditsInPlace(col, row), sample && col == 2) << col << "," << row;
        }
    // One row past the end and one column before the start: positions outside the grid must give
    // no action.
    EXPECT_EQ(CsvGrid::ClickAction(1, 4), Click::None);
    EXPECT_EQ(CsvGrid::ClickAction(-1, 2), Click::None);

    // Load, Stroke, Time, Load; a text that is no number counts as Load.
    const char *const cycle[][2] = {{"0", "1"}, {"1", "2"}, {"2", "0"}, {"x", "1"}, {"", "1"}, {"7", "0"}, {"-1", "0"}};
    // Text that does not parse counts as 0 and so moves on to 1, while a number outside the cycle,
    // such as 7 or -1, restarts at 0.
    for (const auto &c : cycle)
        EXPECT_EQ(CsvGrid::NextData(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];
    EXPECT_EQ(CsvGrid::DataName(0), QStringLiteral("Load"));
    EXPECT_EQ(CsvGrid::DataName(1), QStringLiteral("Stroke"));
    EXPECT_EQ(CsvGrid::DataName(2), QStringLiteral("Time"));
    EXPECT_EQ(CsvGrid::DataName(7), QStringLiteral("7"));
}

TEST(CsvGrid, DigitCellsOpenTheKeypadWithTheirRange)
{
    CsvGrid::Texts t = CsvGrid::Empty();
    CsvGrid::DigitRange r;
    // The arguments are column first, then row, the reverse of t.cell[row][col]: (3, 2) is the
    // cell t.cell[2][3].
    ASSERT_TRUE(CsvGrid::DigitCellRange(t, 3, 2, &r));
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 5);
    EXPECT_EQ(r.title, QStringLiteral("Decimal"));
    ASSERT_TRUE(CsvGrid::DigitCellRange(t, 4, 3, &r));
    EXPECT_EQ(r.min, 0);
    EXPECT_EQ(r.max, 3);
    EXPECT_EQ(r.title, QStringLiteral("Second"));
    EXPECT_FALSE(CsvGrid::DigitCellRange(t, 2, 2, &r));
    EXPECT_FALSE(CsvGrid::DigitCellRange(t, 3, 1, &r));

    t.cell[2][3] = QStringLiteral("3");
    // A null string stands for a cancelled keypad, so the 3 already in the cell must stay.
    CsvGrid::TakeKeypadAnswer(t, 3, 2, QString());          // cancelled
    EXPECT_EQ(t.cell[2][3], QStringLiteral("3"));
    CsvGrid::TakeKeypadAnswer(t, 3, 2, QStringLiteral("5"));
    EXPECT_EQ(t.cell[2][3], QStringLiteral("5"));
    CsvGrid::TakeKeypadAnswer(t, 2, 2, QStringLiteral("5"));  // not a digit cell
    EXPECT_EQ(t.cell[2][2], QString());
}

TEST(CsvGrid, MillisecondsGiveTimeColumnsFourAndZeroDigits)
{
    CsvGrid::Texts t = CsvControlsFromSetting(Defaults()).grid;
    // Turns the second column from Stroke into Time; its digits start as 2 and 1 from Defaults().
    t.cell[3][1] = QStringLiteral("2");
    CsvGrid::ChooseTimeUnit(t, 1);                           // "s" changes nothing
    EXPECT_EQ(t.cell[3][3], QStringLiteral("2"));
    CsvGrid::ChooseTimeUnit(t, 0);
    EXPECT_EQ(t.cell[3][3], QStringLiteral("4"));
    EXPECT_EQ(t.cell[3][4], QStringLiteral("0"));
    EXPECT_EQ(t.cell[2][3], QStringLiteral("3"));            // the Load column keeps its digits
    EXPECT_EQ(t.cell[2][4], QStringLiteral("2"));
    // Going back to seconds neither restores the old 2 nor overwrites a digit entered since.
    t.cell[3][3] = QStringLiteral("5");
    CsvGrid::ChooseTimeUnit(t, 1);
    EXPECT_EQ(t.cell[3][3], QStringLiteral("5"));
}

TEST(CsvControls, FilledFromTheSettingsAndTakenBackByApply)
{
    STCSVSETTING s = Defaults();
    s.Numerical = 1;
    s.JudgeTable = 5;                                        // any non-zero value ticks the box
    // Non-zero on purpose: a mapping that forgot this field would leave 0 and fail.
    s.SampleCSV_TimeUnit = 1;
    const TCsvSettingControls c = CsvControlsFromSetting(s);
    EXPECT_TRUE(c.numerical);
    EXPECT_FALSE(c.wave);
    EXPECT_TRUE(c.judgeTable);
    EXPECT_EQ(c.waveFileName, QStringLiteral("WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv"));
    EXPECT_EQ(c.timeUnit, 1);
    const QStringList row2 = {"Column 1", "0", "Load", "3", "2"};
    const QStringList row3 = {"Column 2", "1", "Stroke", "2", "1"};
    for (int col = 0; col < CsvGrid::Cols; ++col) {
        EXPECT_EQ(c.grid.cell[2][col], row2[col]);
        EXPECT_EQ(c.grid.cell[3][col], row3[col]);
    }
    EXPECT_EQ(c.fileName, QStringLiteral("/data/sample.csv"));

    const STCSVSETTING back = CsvSettingFromControls(c);
    // The 5 became a ticked box, which can only come back as 1, so the expected record is adjusted
    // before the comparison.
    s.JudgeTable = 1;                                        // check boxes are stored as 0 or 1
    // Covers every byte, so CsvSettingFromControls must also leave the unused ends of the text
    // fields zero.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(CsvControls, ApplyClearsTheRecordAndLimitsTheTexts)
{
    TCsvSettingControls c;
    // Longer than the field: 127 characters are expected back, with room kept for the closing NUL.
    c.waveFileName = QString(200, QLatin1Char('p'));
    c.grid.cell[2][1] = QStringLiteral("Time");              // not a number: 0
    c.grid.cell[2][2] = QString(40, QLatin1Char('t'));
    c.grid.cell[2][3] = QStringLiteral("4");
    c.grid.cell[2][4] = QString();
    // With 31 bytes usable before the NUL, 15 characters take 30 bytes and a sixteenth would need
    // 32, so the text stops at 15 instead of splitting a character.
    c.grid.cell[3][2] = QString(40, QChar(0x00FC));          // two bytes each in the field
    c.fileName = QString(300, QLatin1Char('f'));
    c.use = c.zeroSuppress = c.absoluteValue = true;
    const STCSVSETTING s = CsvSettingFromControls(c);
    EXPECT_EQ(FieldText(s.WaveCSVFileName), QString(127, QLatin1Char('p')));
    EXPECT_EQ(s.SampleCSV_Data1, 0);
    EXPECT_EQ(s.SampleCSV_Decimal1, 4);
    EXPECT_EQ(s.SampleCSV_Second1, 0);
    EXPECT_EQ(FieldText(s.SampleCSV_Title1), QString(31, QLatin1Char('t')));
    EXPECT_EQ(FieldText(s.SampleCSV_Title2), QString(15, QChar(0x00FC)));   // whole characters only
    EXPECT_EQ(s.SampleCSV_Title2[31], '\0');
    EXPECT_EQ(FieldText(s.SampleCSV_FileName), QString(255, QLatin1Char('f')));
    EXPECT_EQ(s.SampleCSV_Use, 1);
    EXPECT_EQ(s.SampleCSV_ZeroSuppress, 1);
    EXPECT_EQ(s.SampleCSV_AbsoluteValue, 1);
    // Never set on the controls, so it shows that an untouched box is stored as 0.
    EXPECT_EQ(s.Numerical, 0);
}
