// The result tables' decisions without a screen: the live view's rows for every display type and
// filter, the states of a result's judge items, the result table model, the receive settings
// grid, and the order in which new receive records take effect.
#include "NumericalView.h"
#include "ReceiveSettingGrid.h"
#include "ResultTableModel.h"
#include "ResultsHost.h"
#include "SystemData.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {
// The table rows below use these short names so that a whole result fits on one line; ERROR is
// nonzero yet counts as neither OK nor unjudged, which puts it on the NG side of the judge filter.
constexpr int16_t OK = JUDGE_FLAG_OK, NG = JUDGE_FLAG_NG, ALARM = JUDGE_FLAG_ALARM, STOP = JUDGE_FLAG_STOP;
constexpr int16_t ERROR = 0x10;     // judged, but no flag the system knows
constexpr int16_t NONE = 0;

// Everything not passed in stays zero. The copy stops one byte short of the field, so the zeroed
// last byte ends the text and a longer name is cut.
VMKNUME R(int unit, int program, int16_t judge, const char *workPos, int index)
{
    VMKNUME n {};
    n.Spindle = unit;
    n.Program = program;
    n.Judge = judge;
    n.Index = index;
    std::strncpy(n.Work_Pos, workPos, sizeof n.Work_Pos - 1);
    return n;
}

// Work positions: "A", "B", "A" again, "" and then "W5".."W32".
struct Names {
    // Zeroed first, because position 4 (index 3) is never written and must stay the empty name
    // that the "" cases match.
    char names[kUnitCount][16] {};
    Names()
    {
        std::strcpy(names[0], "A");
        std::strcpy(names[1], "B");
        std::strcpy(names[2], "A");
        // Starts at index 4 to leave index 3 empty; i + 1 makes the number one-based, so index 4
        // holds "W5".
        for (int i = 4; i < kUnitCount; ++i)
            std::snprintf(names[i], sizeof names[i], "W%d", i + 1);
    }
};

// The filled rows as "row:index" pairs.
QString Filled(const VMKNUME rows[kLiveRowCount])
{
    // Row 0 with Index 9 and row 1 with Index 4 give "0:9 1:4". A row counts as filled when its
    // Spindle is nonzero, so a row left uncleared would show up in the text too.
    QStringList parts;
    for (int r = 0; r < kLiveRowCount; ++r)
        if (rows[r].Spindle != 0)
            parts << QStringLiteral("%1:%2").arg(r).arg(rows[r].Index);
    return parts.join(QLatin1Char(' '));
}

// One call of UpdateResults. The field rows is the expected return value, the number of rows to
// show, which is not the number filled: an empty history still gives 1 for newly arrived and 32
// for positions or units.
struct RowCase {
    const char *what;
    std::vector<VMKNUME> history;       // newest first
    // Edits a filter that already holds the defaults, so a case states only what it turns off.
    std::function<void(FDISPLAYFILTER &)> filter;
    int type;
    int rows;
    const char *filled;
};
}

TEST(LiveRows, HistoryTypeFilterAndJudge)
{
    const auto all = [](FDISPLAYFILTER &) {};
    // The inner lambda captures choice by value because it is called long after judge has
    // returned.
    const auto judge = [](int choice) { return [choice](FDISPLAYFILTER &f) { f.Judge = choice; }; };
    // The filter arrays are zero-based: element 4 is unit 5, and element 2 below is program 3.
    const auto noUnit5 = [](FDISPLAYFILTER &f) { f.Spindle[4] = 0; };
    const auto noProgram3 = [](FDISPLAYFILTER &f) { f.Program[2] = 0; };
    // Index runs from 1 to 6 so that the filled text tells which classes passed. Under judge NG
    // the OK result drops out and 2 to 6 close up into rows 0 to 4.
    const std::vector<VMKNUME> everyClass = {R(1, 1, OK, "A", 1), R(1, 1, NG, "A", 2), R(1, 1, ALARM, "A", 3),
                                             R(1, 1, STOP, "A", 4), R(1, 1, ERROR, "A", 5), R(1, 1, NONE, "A", 6)};
    // In the unit view the row is the unit less one, so unit 6 lands in row 5. In the position
    // view it is the first position of that name, so "A" fills row 0 and row 2 stays empty. Names
    // match by case and leading blanks, while trailing blanks are ignored. Units 1 to 32 and
    // programs 1 to 31 are in range.
    const RowCase cases[] = {
        {"empty history, newly arrived", {}, all, DISPLAY_NEWLY_ARRIVED, 1, ""},
        {"empty history, work positions", {}, all, DISPLAY_WORK_POSITION, 32, ""},
        {"empty history, units", {}, all, DISPLAY_SPINDLE, 32, ""},
        {"two positions named alike: the first fills", {R(1, 1, OK, "A", 7)}, all, DISPLAY_WORK_POSITION, 32, "0:7"},
        {"a position keeps its newest result", {R(1, 1, OK, "A", 9), R(2, 1, OK, "A", 8), R(3, 1, OK, "B", 4)}, all,
         DISPLAY_WORK_POSITION, 32, "0:9 1:4"},
        {"an empty name matches the empty position", {R(1, 1, OK, "", 5)}, all, DISPLAY_WORK_POSITION, 32, "3:5"},
        {"a name no position has", {R(1, 1, OK, "Z", 5), R(1, 1, OK, "a", 6), R(1, 1, OK, " B", 7)}, all,
         DISPLAY_WORK_POSITION, 32, ""},
        {"a unit's blank-filled name", {R(1, 1, OK, "B       ", 5), R(1, 1, OK, "        ", 6)}, all,
         DISPLAY_WORK_POSITION, 32, "1:5 3:6"},
        {"judge ALL keeps every class", everyClass, all, DISPLAY_NEWLY_ARRIVED, 6, "0:1 1:2 2:3 3:4 4:5 5:6"},
        {"judge NG keeps all but OK", everyClass, judge(DISPLAY_JUDGE_NG), DISPLAY_NEWLY_ARRIVED, 5,
         "0:2 1:3 2:4 3:5 4:6"},
        {"judge OK keeps OK only", everyClass, judge(DISPLAY_JUDGE_OK), DISPLAY_NEWLY_ARRIVED, 1, "0:1"},
        {"SP 5 off, units", {R(5, 1, OK, "A", 1), R(6, 1, OK, "A", 2)}, noUnit5, DISPLAY_SPINDLE, 32, "5:2"},
        {"SP 5 off, newly arrived", {R(5, 1, OK, "A", 1), R(6, 1, OK, "A", 2)}, noUnit5, DISPLAY_NEWLY_ARRIVED, 1,
         "0:2"},
        {"program 3 off", {R(1, 3, OK, "A", 1), R(1, 4, OK, "A", 2)}, noProgram3, DISPLAY_NEWLY_ARRIVED, 1, "0:2"},
        {"units and programs out of range never show",
         {R(33, 1, OK, "A", 1), R(1, 0, OK, "A", 2), R(1, 32, OK, "A", 3), R(-1, 1, OK, "A", 4), R(32, 31, OK, "A", 5)},
         all, DISPLAY_NEWLY_ARRIVED, 1, "0:5"},
        {"SP 0 ends the history", {R(3, 1, OK, "A", 1), R(0, 1, OK, "A", 2), R(4, 1, OK, "A", 3)}, all,
         DISPLAY_NEWLY_ARRIVED, 1, "0:1"},
        {"the newest result of a unit wins", {R(7, 1, NG, "A", 20), R(7, 1, OK, "A", 10), R(8, 2, OK, "B", 11)}, all,
         DISPLAY_SPINDLE, 32, "6:20 7:11"},
        {"an unknown type lists nothing", {R(1, 1, OK, "A", 1)}, all, 7, 1, ""},
    };
    const Names names;
    for (const RowCase &c : cases) {
        // The zeroed remainder has Spindle 0, which ends the history after the case's own results.
        VMKNUME history[RESULT_HISTORY_COUNT] {};
        for (size_t i = 0; i < c.history.size(); ++i)
            history[i] = c.history[i];
        // Made anew for each case, so one case's edit cannot reach the next.
        FDISPLAYFILTER filter = DefaultDisplayFilter();
        c.filter(filter);
        VMKNUME rows[kLiveRowCount];
        // With this pattern Spindle is nonzero in each row, so a row the rebuild forgets to clear
        // appears in Filled and fails the case.
        std::memset(static_cast<void *>(rows), 0xAB, sizeof rows);    // cleared by the rebuild
        EXPECT_EQ(UpdateResults(history, filter, c.type, names.names, rows), c.rows) << c.what;
        EXPECT_EQ(Filled(rows), QString::fromLatin1(c.filled)) << c.what;
    }
}

// No record with Spindle 0 ends this history, so the scan has to stop at the array's own end.
TEST(LiveRows, AFullHistoryOfOneHundredArrivals)
{
    VMKNUME history[RESULT_HISTORY_COUNT] {};
    // The remainders keep units within 1 to 32 and programs within 1 to 31, so the default filter
    // drops none. Index falls from 1000 to 1000 - 99 = 901, which the last row must show.
    for (int i = 0; i < RESULT_HISTORY_COUNT; ++i)
        history[i] = R(i % 32 + 1, i % 31 + 1, OK, "A", 1000 - i);
    VMKNUME rows[kLiveRowCount];
    const Names names;
    EXPECT_EQ(UpdateResults(history, DefaultDisplayFilter(), DISPLAY_NEWLY_ARRIVED, names.names, rows), 100);
    EXPECT_EQ(rows[0].Index, 1000);
    EXPECT_EQ(rows[99].Index, 901);
}

// Bit n of ItemEnable says whether item n is judged; if it is clear the text is "--" whatever the
// code holds. Bit n of JudgeCode gives "+NG", bit n + 16 gives "-NG", and both give "+-NG".
TEST(JudgeItems, StateOfEachItem)
{
    struct Case {
        uint32_t code, enable;
        int item;
        const char *text;
    };
    // In 0x40008000 bits 30 and 15 are set: 30 - 16 = 14 makes item 14 "-NG", while bit 15 makes
    // item 15 "+NG". A set bit of another item leaves an enabled item "OK", as with code 2 and
    // item 0.
    const Case cases[] = {
        {0x00000000, 0x0000, 0, "--"},   {0xFFFFFFFF, 0x0000, 1, "--"},   {0xFFFFFFFF, 0x0000, 15, "--"},
        {0x00020002, 0x0002, 1, "+-NG"}, {0x00000001, 0x0001, 0, "+NG"},  {0x00010000, 0x0001, 0, "-NG"},
        {0x00000000, 0xFFFF, 7, "OK"},   {0x00000002, 0x0001, 0, "OK"},   {0x40008000, 0xC000, 14, "-NG"},
        {0x40008000, 0xC000, 15, "+NG"}, {0x00010001, 0x0000, 0, "--"},   {0x0000FFFF, 0x7FFF, 15, "--"},
    };
    for (const Case &c : cases) {
        VMKNUME n {};
        n.JudgeCode = c.code;
        n.ItemEnable = c.enable;
        EXPECT_EQ(JudgeItemStateText(JudgeItemState(n, c.item)), QString::fromLatin1(c.text))
            << std::hex << c.code << " " << c.enable << " item " << std::dec << c.item;
    }
    // A result with no item enabled gives -1 for each item, the state whose text is "--".
    VMKNUME none {};
    for (int item = 0; item < JUDGE_ITEM_COUNT; ++item)
        EXPECT_EQ(JudgeItemState(none, item), -1) << item;
}

namespace {
// Cell texts are checked against the formatting of the global SystemData, so it must exist for the
// whole test body. The model is local to that body and is gone before TearDown deletes the global.
struct ModelTest : ::testing::Test {
    void SetUp() override { SystemData = new TSystemData; }
    void TearDown() override
    {
        delete SystemData;
        SystemData = nullptr;
    }
};
}

// The steps build on one model and one rows array, so their order matters: labels set early still
// apply later, and the signal counts add up from the first SetRows.
TEST_F(ModelTest, RowsLabelsNgCellsAndMarks)
{
    TResultTableModel model;
    // The checks below use positions in this list, counted from 0: 4 is Spindle, 6 Index, 8 P.Load
    // and 16 Judge, out of 34 columns.
    EXPECT_EQ(TResultTableModel::TitleCommaText(),
              QStringLiteral("Model_Type,Serial_No,Utility1,Work_Pos,Spindle,Program,Index,Date,P.Load,P.Stroke,"
                             "P.Loadrate,F.Load,F.Stroke,F.Loadrate,B.Load,Cycle_time,Judge,JudgeCode,R1.Speed,"
                             "R1.Stroke,R1.Load,R1.Loadrate,R1.PIO,LastStep,UserHome,SysHome,Z.NGLoad,Z.NGStroke,"
                             "R2.Stroke,R2.Load,R1.Timer,ZeroValue,PJ_No,PJ_Result"));
    // The middle record has Spindle 0, to show that a gap between two results keeps its row
    // instead of being closed up.
    VMKNUME rows[3] = {R(3, 2, NG, "A", 11), R(0, 0, NONE, "", 0), R(4, 5, OK, "B", 12)};
    rows[0].JudgeCode = 0x00000002;     // P.Load failed
    // Enables items 0 and 1. Only bit 1 is set in the code, so item 0 is judged and passes, and no
    // column but that of item 1 may turn NG with Judge.
    rows[0].ItemEnable = 0x0003;
    int inserted = 0, removed = 0, reset = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    // Three records in a table of 32 rows: the surplus rows exist but hold no result. Growing from
    // 0 to 32 must arrive as a single insertion.
    model.SetRows(rows, 3, 32);
    EXPECT_EQ(model.rowCount(), 32);
    EXPECT_EQ(model.columnCount(), 34);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(model.CellText(0, 4), QStringLiteral("03"));
    EXPECT_EQ(model.CellText(0, 6), QStringLiteral("11"));
    EXPECT_EQ(model.CellText(0, 16), QStringLiteral("NG"));
    EXPECT_TRUE(model.CellText(1, 4).isEmpty());            // SP No. 0: an empty row
    EXPECT_EQ(model.Result(1), nullptr);
    EXPECT_EQ(model.Result(5), nullptr);                    // beyond the records
    ASSERT_NE(model.Result(2), nullptr);
    EXPECT_EQ(model.Result(2)->Index, 12);
    QStringList ng;
    for (int c = 0; c < 34; ++c)
        if (model.IsNgCell(0, c))
            ng << ResultColumnTitle(c);
    // A failed item marks its own column and the Judge column.
    EXPECT_EQ(ng, (QStringList {"P.Load", "Judge"}));
    for (int c = 0; c < 34; ++c)
        EXPECT_FALSE(model.IsNgCell(2, c)) << c;

    // A label column shows its text whatever the row holds.
    model.SetLabelColumn(4, {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    // Row 1 has no result and still shows its label; row 0 shows "01" although its record is of
    // unit 3. The other cells of row 1 stay empty.
    EXPECT_EQ(model.CellText(1, 4), QStringLiteral("02"));
    EXPECT_EQ(model.CellText(0, 4), QStringLiteral("01"));
    EXPECT_TRUE(model.CellText(1, 5).isEmpty());

    // Marks go with the rows until the next rows come.
    model.SetMarked(2, true);
    EXPECT_TRUE(model.Marked(2));
    EXPECT_TRUE(model.data(model.index(2, 7), TResultTableModel::MarkRole).toBool());
    // The records are the same as before, yet the mark goes, since it is dropped by the call and
    // not by a change of data. Going from 32 rows to 3 must be one removal.
    model.SetRows(rows, 3, 3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(reset, 0);                 // no reset: a view keeps its scroll position
    EXPECT_FALSE(model.Marked(2));

    // A list read from a file draws every record it holds.
    model.SetUnitZeroEmpty(false);
    // Row 1 now counts as a result despite Spindle 0, while row 3 is still null because it lies
    // past the three records.
    EXPECT_NE(model.Result(1), nullptr);
    EXPECT_EQ(model.Result(3), nullptr);

    // Texts follow their records when new results push them down, and a changed record at the
    // same row is formatted again.
    const QString peak = model.CellText(0, 8);
    // The old row 0 moves to row 1, and the old row 2 stays in place with another load. Text
    // remembered by row alone would fail on both.
    VMKNUME pushed[3] = {R(9, 1, OK, "C", 13), rows[0], rows[2]};
    pushed[2].P_Load = 99.5f;
    model.SetRows(pushed, 3, 3);
    EXPECT_EQ(model.CellText(0, 6), QStringLiteral("13"));
    EXPECT_EQ(model.CellText(1, 8), peak);
    EXPECT_TRUE(model.IsNgCell(1, 8));
    EXPECT_FALSE(model.IsNgCell(0, 8));
    EXPECT_EQ(model.CellText(2, 8), SystemData->FormatResultText(pushed[2], ResultColumnMask(8)));
    // Proves that the new load really reads differently; without this the line above could pass on
    // stale text.
    EXPECT_NE(model.CellText(2, 8), SystemData->FormatResultText(rows[2], ResultColumnMask(8)));
}

TEST(ReceiveGrid, CellsLabelsClicksAndRecords)
{
    // Every code's label; codes the column does not list show as their number.
    struct Label {
        int col, code;
        const char *text;
    };
    // Column 3 lists the labels "2" and "4" for codes 1 and 2, so its "2" is a label, whereas the
    // "2" for code 2 in column 1 is the bare number.
    const Label labels[] = {
        {1, 0, "No"},  {1, 1, "Yes"}, {1, 2, "2"},    {2, 0, "ALL"},  {2, 1, "OK"},     {2, 2, "NG"},
        {2, 3, "3"},   {3, 0, "No"},  {3, 1, "2"},    {3, 2, "4"},    {3, -1, "-1"},    {4, 2, "NG"},
        {5, 0, "ALL"}, {5, 1, "Select"}, {5, 9, "9"}, {6, 1, "Yes"},  {7, 0, "1.02"},   {7, 1, "1.01"},
        {7, 2, "2"},
    };
    for (const Label &l : labels)
        EXPECT_EQ(ReceiveGrid::CodeLabel(l.col, l.code), QString::fromLatin1(l.text)) << l.col << "/" << l.code;
    // Text that is not a number reads as code 0, and blanks around a number are ignored.
    EXPECT_EQ(ReceiveGrid::CellCode(QStringLiteral("x")), 0);
    EXPECT_EQ(ReceiveGrid::CellCode(QStringLiteral(" 2 ")), 2);

    // Clicks: toggles on 1, 5, 6, 7; steps on 2, 3, 4; fixed cells stay.
    struct Click {
        int col;
        const char *before, *after;
    };
    // A toggle turns any nonzero code to 0, so 7 gives 0. A step goes 0, 1, 2 and back to 0; codes
    // outside that range, such as 5 or -1, also go to 0. The text "x" reads as 0 and so steps to
    // 1.
    const Click clicks[] = {
        {1, "0", "1"}, {1, "1", "0"}, {1, "7", "0"}, {5, "0", "1"}, {6, "1", "0"}, {7, "0", "1"},
        {2, "0", "1"}, {2, "1", "2"}, {2, "2", "0"}, {3, "2", "0"}, {4, "5", "0"}, {4, "-1", "0"},
        {3, "x", "1"},
    };
    for (const Click &c : clicks) {
        ReceiveGrid::Texts t;
        // Cells are indexed row first, then column, while ClickCell takes the column first and
        // then the row.
        t.cell[4][c.col] = QString::fromLatin1(c.before);
        EXPECT_TRUE(ReceiveGrid::ClickCell(t, c.col, 4));
        EXPECT_EQ(t.cell[4][c.col], QString::fromLatin1(c.after)) << c.col << " from " << c.before;
    }
    ReceiveGrid::Texts t;
    t.cell[0][1] = QStringLiteral("Receive");
    // Row 0 holds the titles and column 0 the unit numbers; a click on either returns false and
    // leaves the text alone.
    EXPECT_FALSE(ReceiveGrid::ClickCell(t, 1, 0));
    EXPECT_FALSE(ReceiveGrid::ClickCell(t, 0, 3));
    EXPECT_EQ(t.cell[0][1], QStringLiteral("Receive"));
    // The picker opens when column 5 goes from "0" to "1", not when it is switched off and not for
    // another column.
    EXPECT_TRUE(ReceiveGrid::OpensProgramPicker(5, QStringLiteral("0"), QStringLiteral("1")));
    EXPECT_FALSE(ReceiveGrid::OpensProgramPicker(5, QStringLiteral("1"), QStringLiteral("0")));
    EXPECT_FALSE(ReceiveGrid::OpensProgramPicker(6, QStringLiteral("0"), QStringLiteral("1")));

    // Records to cells and back: the codes, the receive sum, everything else as it was.
    TReceiveSettingTable table;
    // Fills the fields that the grid does not show with a known pattern, so the byte comparisons
    // at the end notice if writing the cells back touches them.
    std::memset(table.Records, 0x5A, sizeof table.Records);
    // Record 6 belongs to unit 7, which is grid row 7 because row 0 is the title row.
    STRECEIVESETTING &r = table.Records[6];
    r.NumeReceive = 1;
    r.NumeJudge = 2;
    r.WaveReceive = 2;
    r.WaveJudge = 1;
    r.PrgFilter = 1;
    r.Zone = 1;
    r.Version = 1;
    ReceiveGrid::Texts cells;
    // The last argument gives the direction: 0 writes the records into the cells, 1 writes the
    // cells into the records.
    ReceiveGrid::SyncGrid(table.Records, cells, 0);
    EXPECT_EQ(cells.cell[0][0], QStringLiteral("SP No."));
    EXPECT_EQ(cells.cell[0][7], QStringLiteral("Version"));
    EXPECT_EQ(cells.cell[7][0], QStringLiteral("07"));
    EXPECT_EQ(cells.cell[32][0], QStringLiteral("32"));
    // Cells hold codes, not labels: the third value is "2" for WaveReceive, though that code is
    // labelled "4".
    const QStringList row7 = {"1", "2", "2", "1", "1", "1", "1"};
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(cells.cell[7][c], row7[c - 1]) << c;
    TReceiveSettingTable back = table;
    cells.cell[7][ReceiveGrid::WaveReceiveCol] = QStringLiteral("0");
    // An unreadable cell is stored as code 0 and does not keep the record's earlier 1.
    cells.cell[7][ReceiveGrid::ZoneCol] = QStringLiteral("junk");
    ReceiveGrid::SyncGrid(back.Records, cells, 1);
    EXPECT_EQ(back.Records[6].WaveReceive, 0);
    EXPECT_EQ(back.Records[6].Zone, 0);
    // The sum is worked out on the way back: NumeReceive is 1 and WaveReceive now 0, so 1 replaces
    // the filler pattern.
    EXPECT_EQ(back.Records[6].ReceiveSum, 1);
    EXPECT_EQ(std::memcmp(back.Records[6].Reserved1, table.Records[6].Reserved1, sizeof r.Reserved1), 0);
    EXPECT_EQ(std::memcmp(back.Records[6].PrgFlag, table.Records[6].PrgFlag, sizeof r.PrgFlag), 0);
    EXPECT_EQ(std::memcmp(back.Records[6].Reserved2, table.Records[6].Reserved2, sizeof r.Reserved2), 0);
}

namespace {
// Records what the OK did, in order.
struct StepLog : IReceiveSettingSteps {
    QStringList log;
    // Set by the test and only reported to the code under test; threadsRunning is separate and
    // follows the stop and start calls.
    bool collecting = false;
    bool threadsRunning = false;
    // Forces a refusal even when the threads have been stopped.
    bool refuse = false;
    TReceiveSettingTable records;
    bool Collecting() override { return collecting; }
    void StopThreads() override
    {
        log << "stop";
        threadsRunning = false;
    }
    bool ReplaceRecords(const TReceiveSettingTable &r) override
    {
        // What the real records do: refused while a thread polls.
        if (refuse || threadsRunning) {
            log << "refused";
            return false;
        }
        log << "replace";
        records = r;
        return true;
    }
    // The comma expression logs the step and then returns true, so saving and skipping never fail
    // here.
    bool SaveRecords() override { return (log << "save", true); }
    bool SkipPendingResults() override { return (log << "skip", true); }
    void StartThreads() override
    {
        log << "start";
        threadsRunning = true;
    }
};
}

TEST(ApplyReceiveSettings, ThreadsStandStillWhileTheRecordsChange)
{
    TReceiveSettingTable next;
    // Element 2 is unit 3, which IsEnabled below addresses by its one-based number. The sum is set
    // by hand since no grid is written back here.
    next.Records[2].NumeReceive = 1;
    next.Records[2].ReceiveSum = 1;

    StepLog on;
    on.collecting = on.threadsRunning = true;
    EXPECT_TRUE(ApplyReceiveSettings(on, next));
    // Stopping has to come first or the replacement is refused; saving follows a successful
    // replacement, and pending results are skipped before the threads run again.
    EXPECT_EQ(on.log, (QStringList {"stop", "replace", "save", "skip", "start"}));
    EXPECT_TRUE(on.records.IsEnabled(3));

    StepLog off;
    EXPECT_TRUE(ApplyReceiveSettings(off, next));
    // Without collection there are no threads to stop or restart, and no pending results are
    // skipped.
    EXPECT_EQ(off.log, (QStringList {"replace", "save"}));

    // Records that cannot be replaced are not written, and collection goes on as before.
    StepLog refused;
    refused.collecting = refused.threadsRunning = refused.refuse = true;
    EXPECT_FALSE(ApplyReceiveSettings(refused, next));
    // After a refusal neither save nor skip runs, but start still does, so the failure does not
    // leave collection stopped.
    EXPECT_EQ(refused.log, (QStringList {"stop", "refused", "start"}));
}
