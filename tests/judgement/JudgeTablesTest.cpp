// Judge tables without a screen: the grid's texts to and from the record, the .djt file, the
// keypad ranges of input.din, the transmission to ticked units and the post-judge view's rows.
#include "JudgeTables.h"
#include "Progress.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Every item with values of its own: use 1 or 0, bits 1..7, limits that differ per item.
STJUDGETABLE DistinctTable()
{
    STJUDGETABLE t;
    // The loop leaves one byte of each item unset, and the limits of items that have none.
    // Clearing them first matters because tests compare whole records with memcmp.
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        STJUDGEITEM &e = t.Item[i];
        e.Use = uint8_t(i % 2);
        // The two bits run 0..7 in opposite directions and are never equal, so swapped fields
        // would show: item 1 has 1 and 6.
        e.LowerNgBit = uint8_t(i % 8);
        e.UpperNgBit = uint8_t(7 - i % 8);
        if (JudgeItemHasLimits(i)) {
            // Both limits are multiples of 0.25, which floats hold exactly and two decimals print
            // in full, so a trip through text loses nothing.
            e.Lower = -1.25f * float(i);
            e.Upper = 10.5f + float(i);
        }
    }
    return t;
}

// True only when the file opened and took all the bytes; f closes on return, so the caller can
// read the file at once.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Records what the progress saw and cancels once a given number of steps were made.
struct TCountingProgress : IProgress {
    // With cancelAfter at -1 the progress never cancels.
    int maximum = 0, steps = 0, cancelAfter = -1;
    void StartProgress(int m) override { maximum = m; }
    void StepProgress() override { ++steps; }
    void StartSubProgress(int) override {}
    void StepSubProgress() override {}
    void SetMessage(const QString &) override {}
    // Once true it stays true, as steps only grows.
    bool Cancelled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
};

} // namespace

TEST(JudgeTableGrid, EveryItemRoundTripsAndZoneLimitsAreNeverWrittenOrRead)
{
    const STJUDGETABLE sent = DistinctTable();
    TJudgeGridCells grid = EmptyJudgeGrid();
    JudgeTableToGrid(sent, grid, TJudgeFormats());
    // ZONE_JUD's limit cells stay as they were; the other limits show in their format.
    EXPECT_EQ(grid[2][JudgeColumn::Lower], QString());
    EXPECT_EQ(grid[2][JudgeColumn::Upper], QString());
    // The first two rows are headings, so item i is on row i + 2. Row 3 is item 1, with limits
    // -1.25 * 1 and 10.5 + 1.
    EXPECT_EQ(grid[3][JudgeColumn::Lower], QStringLiteral("-1.25"));
    EXPECT_EQ(grid[3][JudgeColumn::Upper], QStringLiteral("11.50"));
    EXPECT_EQ(grid[17][JudgeColumn::Name], QStringLiteral("F_EX_STRK"));
    EXPECT_EQ(JudgeItemInfo(10).keypad, TJudgeKeypadKind::Spd);

    STJUDGETABLE back = JudgeTableFromGrid(grid);
    // A comparison of every byte also covers ZONE_JUD: its limits were 0 in the sent record, and
    // its empty cells give 0 again.
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof back), 0);

    // Text typed into ZONE_JUD's limit cells is not read: its limits stay 0.
    grid[2][JudgeColumn::Lower] = QStringLiteral("5");
    grid[2][JudgeColumn::Upper] = QStringLiteral("100");
    back = JudgeTableFromGrid(grid);
    EXPECT_EQ(back.Item[0].Lower, 0.0f);
    EXPECT_EQ(back.Item[0].Upper, 0.0f);
}

TEST(JudgeTableGrid, BadTextsGiveZeroAndLargeBitsAreKept)
{
    TJudgeGridCells grid = EmptyJudgeGrid();
    STJUDGETABLE t;
    std::memset(&t, 0, sizeof t);
    // Bits 9 and 200 are beyond the named USER bits but still fit a byte, so they must survive the
    // trip through the grid.
    t.Item[1] = {9, 1, 0, 200, 3.0f, 12.5f};
    JudgeTableToGrid(t, grid, TJudgeFormats());
    EXPECT_EQ(grid[3][JudgeColumn::LowerBit], QStringLiteral("9"));
    STJUDGETABLE back = JudgeTableFromGrid(grid);
    EXPECT_EQ(back.Item[1].LowerNgBit, 9);
    EXPECT_EQ(back.Item[1].UpperNgBit, 200);

    grid[3][JudgeColumn::Upper] = QStringLiteral("abc");
    grid[3][JudgeColumn::Use] = QStringLiteral("x");
    grid[4][JudgeColumn::LowerBit] = QStringLiteral("300");     // no byte
    grid[4][JudgeColumn::Lower] = QStringLiteral("1e40");        // no float
    // Each bad text costs only its own cell: 300 is above the byte limit of 255, and 1e40 is above
    // the largest float, about 3.4e38.
    back = JudgeTableFromGrid(grid);
    EXPECT_EQ(back.Item[1].Upper, 0.0f);
    EXPECT_EQ(back.Item[1].Use, 0);
    EXPECT_EQ(back.Item[2].LowerNgBit, 0);
    EXPECT_EQ(back.Item[2].Lower, 0.0f);

    // The user's decimal comma both ways.
    TJudgeFormats comma;
    comma.decimal = QLatin1Char(',');
    // Filling the grid again also replaces the bad texts left in rows 3 and 4.
    JudgeTableToGrid(t, grid, comma);
    EXPECT_EQ(grid[3][JudgeColumn::Upper], QStringLiteral("12,50"));
    // The reader must be given the same decimal sign the grid was written with.
    EXPECT_EQ(JudgeTableFromGrid(grid, QLatin1Char(',')).Item[1].Upper, 12.5f);
}

TEST(JudgeTableGrid, DrawnTexts)
{
    // held is the text kept in the grid, shown the text drawn for it. Bit numbers count from 1
    // while names count from 0, so 1 draws as USER0 and 7 as USER6; 0 draws as blank, and 9, which
    // has no name, stays a number. Heading rows 0 and 1 pass through unchanged.
    struct Case { int row, column; const char *held, *shown; };
    const Case cases[] = {
        {2, JudgeColumn::Use, "1", "Yes"},  {2, JudgeColumn::Use, "0", "No"},  {5, JudgeColumn::Use, "", "No"},
        {5, JudgeColumn::Use, "2", "Yes"},  {3, JudgeColumn::LowerBit, "0", ""}, {3, JudgeColumn::LowerBit, "1", "USER0"},
        {3, JudgeColumn::UpperBit, "7", "USER6"}, {3, JudgeColumn::UpperBit, "9", "9"},
        {3, JudgeColumn::Lower, "3.00", "3.00"}, {1, JudgeColumn::LowerBit, "NG out bit", "NG out bit"},
        {0, JudgeColumn::Use, "Use", "Use"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JudgeCellDisplayText(c.row, c.column, QString::fromLatin1(c.held)), QString::fromLatin1(c.shown))
            << c.row << "," << c.column << " " << c.held;
}

TEST(JudgeTableFile, OnlyAFileOf192BytesWhoseLimitsFitIsRead)
{
    TempProgramFolder dir;
    QByteArray image(200, '\0');
    // 7 and 256 share no factor, so all 200 bytes differ at first and a shifted read would not
    // compare equal.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 1);
    // Limits the unit can hold; the flag bytes keep the pattern.
    for (int item = 0; item < JUDGE_ITEM_COUNT; ++item) {
        // The limits follow the four flag bytes of an item, lower before upper; item 2 gets 1.5
        // and 20.5.
        const float limits[2] = {float(item) - 0.5f, float(item) * 10.25f};
        std::memcpy(image.data() + item * int(sizeof(STJUDGEITEM)) + 4, limits, sizeof limits);
    }
    struct Case { int size; bool read; };
    // A longer file is not a table either, whatever its first 192 bytes.
    for (const Case c : {Case {191, false}, Case {192, true}, Case {200, false}, Case {0, false}}) {
        const QString path = dir.File(QStringLiteral("t%1.djt").arg(c.size));
        ASSERT_TRUE(WriteBytes(path, image.left(c.size)));
        STJUDGETABLE t;
        // Filled with a foreign pattern, so the comparison passes only if the read replaced the
        // whole record.
        std::memset(&t, 0xAB, sizeof t);
        EXPECT_EQ(ReadJudgeTableFile(path, t), c.read) << c.size;
        if (c.read) {
            EXPECT_EQ(std::memcmp(&t, image.constData(), sizeof t), 0) << c.size;
        }
    }
    STJUDGETABLE missing;
    EXPECT_FALSE(ReadJudgeTableFile(dir.File(QStringLiteral("none.djt")), missing));
    // A limit without the unit's form: refused with its reason.
    const float huge = 3e9f;
    // Byte 5 * 12 + 8 = 68 is the upper limit of item 5. 3e9 is already above 2147483647, the
    // largest signed 32-bit number, before it is turned into hundredths.
    std::memcpy(image.data() + 5 * int(sizeof(STJUDGEITEM)) + 8, &huge, sizeof huge);
    const QString hugePath = dir.File(QStringLiteral("huge.djt"));
    // Cut to the right size, so that only the limit can be the cause of the refusal.
    ASSERT_TRUE(WriteBytes(hugePath, image.left(192)));
    STJUDGETABLE t;
    QString problem;
    EXPECT_FALSE(ReadJudgeTableFile(hugePath, t, &problem));
    EXPECT_EQ(problem, QStringLiteral("a limit is no value the unit can hold"));

    // Written and read back byte for byte, a large bit and all.
    STJUDGETABLE sent = DistinctTable();
    // DistinctTable stops at 7, so 9 adds a bit number without a USER name.
    sent.Item[4].UpperNgBit = 9;
    const QString path = dir.File(QStringLiteral("out.djt"));
    ASSERT_TRUE(WriteJudgeTableFile(path, sent));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(reinterpret_cast<const char *>(&sent), 192));
    STJUDGETABLE back;
    ASSERT_TRUE(ReadJudgeTableFile(path, back));
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof back), 0);
    // The folder does not exist, and the writer must report that by returning false.
    EXPECT_FALSE(WriteJudgeTableFile(dir.File(QStringLiteral("no/such/folder/x.djt")), sent));
}

TEST(JudgeKeypadRanges, DefaultsAndInputDin)
{
    TempProgramFolder dir;
    // input.din does not exist yet, so these ranges are the defaults.
    const TJudgeKeypadRanges none = ReadJudgeKeypadRanges(dir.File(QStringLiteral("input.din")));
    const STKEYRANGE load = JudgeItemKeyRange(1, none, QStringLiteral("kN"));
    EXPECT_DOUBLE_EQ(load.Min, -2000.0);
    EXPECT_DOUBLE_EQ(load.Max, 2200.0);
    EXPECT_EQ(load.decimals, 2);
    EXPECT_STREQ(load.title, "P_LOAD");
    EXPECT_STREQ(load.unit, "kN");
    const STKEYRANGE stroke = JudgeItemKeyRange(4, none, QStringLiteral("kN"));
    EXPECT_DOUBLE_EQ(stroke.Min, -999.99);
    EXPECT_DOUBLE_EQ(stroke.Max, 999.99);
    EXPECT_STREQ(stroke.unit, "mm");
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(10, none, QString()).Max, 500.0);
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(6, none, QString()).Min, -9999.99);

    ASSERT_TRUE(WriteBytes(dir.File(QStringLiteral("input.din")),
                           "[LOAD]\nmax=500\nmin=-100\n[SPD]\nmax=abc\n[EX_STRK]\nmin=-5\n"));
    // The ranges are a snapshot of the file, so they must be read again now that it exists.
    const TJudgeKeypadRanges read = ReadJudgeKeypadRanges(dir.File(QStringLiteral("input.din")));
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(8, read, QStringLiteral("N")).Min, -100.0);
    // The load maximum is the file's value plus a tenth, 500 to 550, while the minimum is taken as
    // written.
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(8, read, QStringLiteral("N")).Max, 550.0);
    EXPECT_STREQ(JudgeItemKeyRange(8, read, QStringLiteral("N")).unit, "N");
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(10, read, QString()).Max, 500.0) << "a bad number takes the default";
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(15, read, QString()).Min, -5.0);
    // [EX_STRK] gives only a minimum, so the maximum keeps its default.
    EXPECT_DOUBLE_EQ(JudgeItemKeyRange(15, read, QString()).Max, 999.99);
}

TEST(JudgeTableSend, OnlyTickedUnitsGetTheSameTableAndCancelStopsBetweenUnits)
{
    int32_t ticked[JUDGE_TABLE_COUNT] = {};
    // The array counts from 0 and units from 1, so unit n is entry n - 1.
    ticked[3 - 1] = ticked[7 - 1] = ticked[20 - 1] = 1;
    const STJUDGETABLE table = DistinctTable();
    std::map<int, QByteArray> got;
    // A writer that scribbles over the record it was given, as a conversion in place would.
    const TJudgeTableWriter write = [&](int unit, STJUDGETABLE &t) {
        // The bytes are copied before the record is changed, so got holds what each unit was
        // really handed.
        got[unit] = QByteArray(reinterpret_cast<const char *>(&t), sizeof t);
        // If one record were passed on from unit to unit, units 7 and 20 would get this -1 and
        // fail the comparison below.
        t.Item[1].Upper = -1.0f;
        return unit != 7;
    };
    TCountingProgress progress;
    const TJudgeSendOutcome all = SendJudgeTableToUnits(ticked, table, write, progress);
    EXPECT_EQ(all.written, (std::vector<int> {3, 20}));
    EXPECT_EQ(all.failed, (std::vector<int> {7}));
    EXPECT_FALSE(all.cancelled);
    EXPECT_EQ(progress.maximum, 32);
    EXPECT_EQ(progress.steps, 32) << "a step for every unit number";
    // Unit 7 counts here too: it was handed the table, and only its write was reported as failed.
    ASSERT_EQ(got.size(), 3u);
    for (const auto &[unit, bytes] : got)
        EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char *>(&table), sizeof table)) << unit;

    // Cancel pressed while unit 3 was written: 7 and 20 are never asked.
    got.clear();
    TCountingProgress cancelling;
    // Units 1 and 2 are not ticked but still make a step, so the third step belongs to unit 3.
    cancelling.cancelAfter = 3;
    const TJudgeSendOutcome part = SendJudgeTableToUnits(ticked, table, write, cancelling);
    EXPECT_TRUE(part.cancelled);
    EXPECT_EQ(part.written, (std::vector<int> {3}));
    EXPECT_TRUE(part.failed.empty());
    EXPECT_EQ(got.size(), 1u);
}

TEST(PostJudgeView, RowsForNumberAndResult)
{
    // A negative result is no bit pattern: -1 marks row 9 NG, -2 marks row 8, and rows 1 to 7 then
    // show "--". Otherwise set bits mark NG rows: 0x0011 marks rows 1 and 7, while 0x00F6, with
    // bit 0 clear, leaves row 7 OK. Number 0 gives "--" in all nine rows, whatever the result.
    struct Case { int16_t number, result; const char *states; };   // rows 1..9: O OK, N NG, - "--", . empty
    const Case cases[] = {
        {3, 0x0011, "NOOOOON.."},
        {3, 0x00F6, "NNNNNNO.."},
        {3, 0, "OOOOOOO.."},
        {3, -1, "-------.N"},
        {3, -2, "-------N."},
        {0, 0x0011, "---------"},
        {0, -2, "---------"},
    };
    for (const Case &c : cases) {
        const auto s = PostJudgeViewStates(c.number, c.result);
        QString shown;
        // Starts at 1, so the text's first character stands for row 1 and entry 0 is not checked.
        for (int r = 1; r < kPostJudgeViewRows; ++r)
            shown += QLatin1Char(s[size_t(r)] == 0 ? 'O' : s[size_t(r)] == 1 ? 'N' : s[size_t(r)] == 2 ? '-' : '.');
        EXPECT_EQ(shown, QString::fromLatin1(c.states)) << c.number << " " << c.result;
    }
    EXPECT_EQ(PostJudgeStateText(-1), QStringLiteral("OK"));
    EXPECT_EQ(PostJudgeStateText(2), QStringLiteral("--"));
    // Row 9 is the one that result -1 marks NG above.
    EXPECT_STREQ(PostJudgeViewRowText(9), "Postjudge number");
}
