// The dialogs' rules: the Manual scale stopping at a bad field, the Parametor grid texts to and
// from the settings with their defaults and exclusions, the print items and their limit, and a
// unit's stored-wave list (All check, sort, ticked positions).
#include "WaveDialogRules.h"
#include "WaveTestSupport.h"

#include "DateText.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

TEST(WaveManualScaleTest, StoresInOrderUntilAFieldIsNoNumber)
{
    const FCHARTSCALE old {1, 2, 3, 4, WAVE_XSCALE_AUTO, 0};
    // Fields are taken in the order Y max, Y min, X max, X min, and the mode and the last flag
    // follow only after all four. In the last row the empty X min stops the run: Y max 50, Y min
    // -5 and X max 30 are in, while X min keeps 3 and the mode stays Auto.
    const struct {
        const char *yMax, *yMin, *xMax, *xMin;
        FCHARTSCALE expected;       // YMin, YMax, XMin, XMax, mode, all
    } cases[] = {
        {"50", "-5.25", "30", "-1", {-5.25f, 50, -1, 30, WAVE_XSCALE_DATA, 1}},
        {"50", "abc", "30", "-1", {1, 50, 3, 4, WAVE_XSCALE_AUTO, 0}},    // only the new Y max
        {"x", "1", "1", "1", old},
        {"50", "-5", "30", "", {-5, 50, 3, 30, WAVE_XSCALE_AUTO, 0}},
    };
    for (const auto &c : cases) {
        FCHARTSCALE s = old;
        StoreManualScale(QString::fromLatin1(c.yMax), QString::fromLatin1(c.yMin), QString::fromLatin1(c.xMax),
                         QString::fromLatin1(c.xMin), WAVE_XSCALE_DATA, true, s);
        EXPECT_EQ(std::memcmp(&s, &c.expected, sizeof s), 0) << c.yMin << " " << c.xMin << ": " << s.YMax << " "
                                                             << s.YMin << " " << s.XMax << " " << s.XMin;
    }
    STWAVESETTING w;
    TWaveSettingFile::SetDefaults(w);
    w.Scale[2] = {7, 8, -9, 99, WAVE_XSCALE_MANUAL, 1};
    w.Scale[5].YMax = 123;
    // Only the X limits and the mode of chart index 2 spread; a chart's own Y limits stay, as the
    // 123 below shows.
    CopyXScaleToAll(w, 2);
    for (const FCHARTSCALE &s : w.Scale) {
        EXPECT_EQ(s.XMin, -9);
        EXPECT_EQ(s.XMax, 99);
        EXPECT_EQ(s.XScaleMode, WAVE_XSCALE_MANUAL);
    }
    EXPECT_EQ(w.Scale[5].YMax, 123);
}

TEST(WaveParametorCellsTest, RoundTripDefaultsAndTheZoneTableNumber)
{
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    for (int k = 0; k < WAVE_SLOT_COUNT; ++k)
        s.Line[k] = {k % 5 + 1, WaveColour(k, 2 * k, 3 * k), k % 2};
    s.ZoneLowerWidth = 200;     // stored as an unsigned byte
    s.ZoneTableNo = 7;
    s.PostJudgeColour[3] = 0x123456;
    ASSERT_TRUE(TWaveSettingFile::SetZoneFilePath(s, QStringLiteral("/z/a.dzd")));
    s.ZoneSource = 1;
    TWavePCells c;
    SettingToCells(s, c);
    // The grid's index counts from 0, the stored table number from 1.
    EXPECT_EQ(c.ZoneTableIndex, 6);
    STWAVESETTING back = s;
    ASSERT_TRUE(CellsToSetting(c, back));
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);

    // Cells that are not numbers take their column's default; the zone table number stays.
    c.Line[4][WAVEP_COLOUR] = QStringLiteral("red");
    c.Line[4][WAVEP_SHOWN] = QStringLiteral("?");
    c.Line[4][WAVEP_WIDTH] = QString();
    c.PostJudge[3][0] = QStringLiteral("x");
    c.PostJudge[3][1] = QStringLiteral("x");
    c.Zone[1][WAVEP_COLOUR] = QStringLiteral("x");
    c.Zone[1][WAVEP_WIDTH] = QStringLiteral("x");
    c.ZoneTableIndex = 20;
    c.ZoneFromFile = false;
    STWAVESETTING t = s;
    ASSERT_TRUE(CellsToSetting(c, t));
    // t began as a copy of s, and a bad colour text ends with the slot's stored colour. Shown and
    // width fall to 0.
    EXPECT_EQ(t.Line[4].Colour, s.Line[4].Colour);
    EXPECT_EQ(t.Line[4].Shown, 0);
    EXPECT_EQ(t.Line[4].Width, 0);
    EXPECT_EQ(t.PostJudgeColour[3], WaveColour(255, 255, 255));
    EXPECT_EQ(t.PostJudgeShown[3], 0);
    EXPECT_EQ(t.ZoneUpperColour, s.Line[1].Colour);
    EXPECT_EQ(t.ZoneUpperWidth, uint8_t(s.Line[1].Colour));
    EXPECT_EQ(t.ZoneTableNo, 7);
    EXPECT_EQ(t.ZoneSource, 0);

    // A zone file path over 255 bytes is refused whole.
    c.ZoneFile = QString(256, QLatin1Char('a'));
    STWAVESETTING u = s;
    EXPECT_FALSE(CellsToSetting(c, u));
    EXPECT_EQ(std::memcmp(&u, &s, sizeof s), 0);
}

TEST(WaveParametorCellsTest, JudgeRangeAndPostJudgeDisplayExcludeEachOther)
{
    TWavePCells c;
    c.Zone[0][WAVEP_SHOWN] = c.Zone[1][WAVEP_SHOWN] = QStringLiteral("1");
    TickJudgeUse(c, true);
    TickPostJudgeUse(c, true);
    EXPECT_FALSE(c.JudgeUse);
    EXPECT_TRUE(c.PostJudgeUse);
    EXPECT_EQ(c.Zone[0][WAVEP_SHOWN], QStringLiteral("0"));
    EXPECT_EQ(c.Zone[1][WAVEP_SHOWN], QStringLiteral("0"));
    ToggleZoneShown(c, 1);      // a zone line on ends the post-judge display
    EXPECT_EQ(c.Zone[1][WAVEP_SHOWN], QStringLiteral("1"));
    EXPECT_FALSE(c.PostJudgeUse);
    TickPostJudgeUse(c, true);
    TickJudgeUse(c, true);
    EXPECT_FALSE(c.PostJudgeUse);
    TickJudgeUse(c, false);     // unticking changes nothing else
    EXPECT_FALSE(c.PostJudgeUse);
    ToggleZoneShown(c, 0);
    ToggleZoneShown(c, 0);      // off again: the switch stays as it is
    EXPECT_EQ(c.Zone[0][WAVEP_SHOWN], QStringLiteral("0"));
}

TEST(WavePrintItemsTest, ChoiceColumnsAndTheLimitOf13)
{
    // Items are numbered from 1 and flags from 0, so item i sits at flags[i - 1]. The column count
    // does not go below 8: no item or seven items still give 8, thirteen give 13.
    int32_t flags[40] = {};
    EXPECT_TRUE(ChosenPrintItems(flags).empty());
    EXPECT_EQ(PrintTableColumns(0), 8);
    for (int i : {2, 3, 4, 5, 6, 7, 9})
        flags[i - 1] = 1;
    EXPECT_EQ(ChosenPrintItems(flags).size(), 7u);
    EXPECT_EQ(PrintTableColumns(7), 8);     // eighths
    int32_t defaults[40] = {};
    for (int i : {1, 6, 7, 8, 9, 10, 11, 16, 17, 34, 35, 36, 37})
        defaults[i - 1] = 1;
    const std::vector<int> chosen = ChosenPrintItems(defaults);
    ASSERT_EQ(chosen.size(), 13u);
    EXPECT_EQ(PrintTableColumns(13), 13);
    QStringList names;
    for (int i : chosen)
        names << QString::fromLatin1(PrintItems()[i - 1].Name);
    EXPECT_EQ(names.join(','), QStringLiteral("Color,SP-Prg,Index,Date,P.Load,P.Stroke,P.Loadrate,Cycle_time,Judge,"
                                              "Smp.Time,S.Step,E.Step,Count"));
    // A 14th item cannot be switched on; one off makes room.
    EXPECT_FALSE(TogglePrintItem(defaults, 2));
    EXPECT_EQ(defaults[1], 0);
    // Item 9 off makes 12, so item 2 fits; that fills the 13 again, and item 38 is turned away.
    EXPECT_TRUE(TogglePrintItem(defaults, 9));
    EXPECT_TRUE(TogglePrintItem(defaults, 2));
    EXPECT_EQ(defaults[1], 1);
    EXPECT_FALSE(TogglePrintItem(defaults, 38));
    EXPECT_EQ(PrintItems()[8].Align, 2);
    EXPECT_EQ(PrintItems()[5].Align, 1);
}

TEST(WavePrintItemsTest, ItemTexts)
{
    TempProgramFolder folder;
    TSystemData sd;
    sd.DecimalSeparator_ = QLatin1Char('.');
    auto w = NewWave(7, 321);
    w->Nume.Program = 3;
    w->Nume.Index = 45;
    w->Nume.P_Load = 12.5f;
    w->Nume.Date = DateText::Encode(QDate(2026, 5, 6), QTime(7, 8));
    w->HeadWord4 = 2;
    w->HeadWord5 = 9;
    // Unit and program are padded to two digits, and the date goes month first without the year.
    // Item 35 comes from HeadWord4, 36 from HeadWord5 and 37 from the sample count; item 1 has no
    // text.
    const struct {
        int item;
        const char *text;
    } cases[] = {{1, ""}, {6, "07-03"}, {7, "45"}, {8, "05/06 07:08"}, {34, "2"}, {35, "2"}, {36, "9"}, {37, "321"}};
    for (const auto &c : cases)
        EXPECT_EQ(PrintItemText(sd, c.item, *w), QString::fromLatin1(c.text)) << c.item;
    EXPECT_FALSE(PrintItemText(sd, 9, *w).isEmpty());
}

namespace {
std::vector<TWaveRRow> Rows(int n)
{
    // Gives a list of n rows in ring order; the tests rely on the rows starting unticked.
    std::vector<TWaveRRow> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[size_t(i)].Position = i;
    return rows;
}
}

TEST(WaveRingListTest, AllCheckTicksBelowHalfElseUnticks)
{
    // Half is the row count divided by two, rounded down. Of 5 rows the limit is 2: no tick or one
    // is below it and ticks all, two ticks clear all. A single row has the limit 0, which no count
    // is below, so it stays unticked.
    const struct {
        int rows, ticked;
        bool after;
    } cases[] = {{5, 2, false}, {5, 1, true}, {5, 0, true}, {4, 2, false}, {1, 0, false}, {0, 0, false}};
    for (const auto &c : cases) {
        auto rows = Rows(c.rows);
        for (int i = 0; i < c.ticked; ++i)
            rows[size_t(i)].Ticked = true;
        AllCheck(rows);
        for (const auto &r : rows)
            EXPECT_EQ(r.Ticked, c.after) << c.rows << "/" << c.ticked;
    }
}

TEST(WaveRingListTest, SortAndTickedWavesInRingOrder)
{
    auto rows = Rows(3);
    rows[0].Text[1] = QStringLiteral("12.50");
    rows[1].Text[1] = QStringLiteral("-3.00");
    rows[2].Text[1] = QStringLiteral("abc");
    // Column 1 goes by number, giving -3, 0 and 12.5; column 0 further down goes by text.
    SortWaveRingRows(rows, 1);
    EXPECT_EQ(rows[0].Position, 1);
    EXPECT_EQ(rows[1].Position, 2);     // abc counts as 0
    EXPECT_EQ(rows[2].Position, 0);
    rows[0].Text[0] = QStringLiteral("b");
    rows[1].Text[0] = QStringLiteral("a");
    rows[2].Text[0] = QStringLiteral("c");
    SortWaveRingRows(rows, 0);
    EXPECT_EQ(rows[0].Text[0], QStringLiteral("a"));

    // 25 waves, all ticked, sorted: Show reads all 25 and hands them back in position order.
    auto work = std::make_unique<VMKWAVE[]>(40);
    // Position p gets the peak load 1 + p, reached at the last of its ten samples, so Load[9]
    // tells later which ring entry a copy came from.
    for (int p = 0; p < 40; ++p)
        MakeWave(work[p], 1, 10, 1.0f + float(p));
    auto ring = Rows(25);
    for (int i = 0; i < 25; ++i) {
        ring[size_t(i)].Ticked = true;
        ring[size_t(i)].Text[1] = QString::number(100 - i);
    }
    SortWaveRingRows(ring, 1);
    auto out = std::make_unique<VMKWAVE[]>(30);
    // TickedPositions turns the rows, whatever their order, into one flag per ring position, with
    // at most 30 rows and 25 positions here. CopyTickedWaves then goes by those flags, so the
    // copies come out in ring order although the sort had turned the rows round.
    EXPECT_EQ(CopyTickedWaves(work.get(), TickedPositions(ring, 30, 25), out.get(), 30), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(out[i].Load[9], 1.0f + float(i)) << i;
    EXPECT_EQ(out[25].Nume.Spindle, 0);

    // Ring of 40, all ticked, rows in reverse: only the first 30 rows count (positions 10..39).
    auto big = Rows(40);
    for (auto &r : big)
        r.Ticked = true;
    std::reverse(big.begin(), big.end());
    // Reversed, the first 30 rows are positions 39 down to 10; position 9 is the 31st row and
    // falls off.
    const std::vector<uint8_t> flags = TickedPositions(big, 30, 40);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 30);
    EXPECT_EQ(flags[9], 0);
    EXPECT_EQ(flags[10], 1);
    EXPECT_EQ(CopyTickedWaves(work.get(), flags, out.get(), 30), 30);
    EXPECT_EQ(out[0].Load[9], 11.0f);
    // A position beyond the ring is never flagged.
    auto odd = Rows(1);
    odd[0].Position = 50;
    odd[0].Ticked = true;
    // The ring has 25 positions, so a flag for 50 would have no place; such a row is passed over.
    const auto none = TickedPositions(odd, 30, 25);
    EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
}

TEST(WaveRingListTest, RowsOfEntriesWithAUnit)
{
    TempProgramFolder folder;
    TSystemData sd;
    sd.DecimalSeparator_ = QLatin1Char('.');
    auto entries = std::make_unique<VMKWAVE[]>(4);
    // A unit number alone makes an entry count, even with no samples; entries 0 and 2 have no unit
    // and are left out.
    MakeWave(entries[1], 3, 0);
    entries[1].Nume.Program = 2;
    entries[1].Nume.Index = 77;
    MakeWave(entries[3], 3, 0);
    const auto rows = WaveRingRows(sd, entries.get(), 4);
    ASSERT_EQ(rows.size(), 2u);
    // Position is the place in the ring, not the row number, because ticks are carried back to the
    // ring by it.
    EXPECT_EQ(rows[0].Position, 1);
    EXPECT_EQ(rows[1].Position, 3);
    EXPECT_EQ(rows[0].Text[0], QStringLiteral("03-02"));
    EXPECT_EQ(rows[0].Text[6], QStringLiteral("77"));
}
