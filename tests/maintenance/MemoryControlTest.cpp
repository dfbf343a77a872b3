// Memory control without a screen: what Receive reads and shows, the single-word write with its
// read-back, Fill, the search mark, the value dialog's texts, the CSV file, the address history
// and the view lines, on a fake word line.
#include "MemoryControl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace MemoryControl;

namespace {
// Unit memory as a map of "D001000" -> word; every access logged as "R D001000 10".
class FakeWords : public IWordAccess {
public:
    std::map<std::string, uint16_t> memory;
    std::vector<std::string> log;
    // Reads are counted from 0, so -1 matches no call and means that none fails.
    int failReadAt = -1;    // the n-th read (from 0) fails
    int failWriteAt = -1;
    // Fails every read of a single word, which is how EditWord reads back. A Receive with one
    // column would fail too while this is set.
    bool failReadBack = false;
    // Both count failed calls as well. Setting failWriteAt to the present value of writes makes
    // the very next write fail.
    int reads = 0, writes = 0;

    // Gives the address of word k in the block numbered index, where blocks count from 1 and hold
    // count words each. For "D001000", index 5, count 10 and k 9 it is 1000 + 10 * 4 + 9, so
    // "D001049".
    static std::string At(const char *address, int index, int count, int k)
    {
        const int number = std::atoi(address + 1) + count * (index - 1) + k;
        char text[16];
        std::snprintf(text, sizeof text, "%c%06d", address[0], number);
        return text;
    }
    bool Read(int, int index, int count, const char *address, uint16_t *words) override
    {
        // Logged before the failure is decided, so the log shows failed accesses too. Tests use
        // this to see what was tried.
        log.push_back("R " + At(address, index, count, 0) + " " + std::to_string(count));
        // The counter stands first in the condition, so it advances on every call, whichever of
        // the two causes applies.
        if (reads++ == failReadAt || (failReadBack && count == 1))
            return false;
        for (int k = 0; k < count; ++k) {
            // An address that was not written reads as 0. Using find keeps the read from adding an
            // entry, so memory holds only words that were really set.
            auto it = memory.find(At(address, index, count, k));
            words[k] = it == memory.end() ? 0 : it->second;
        }
        return true;
    }
    bool Write(int, int index, int count, const char *address, const uint16_t *words) override
    {
        log.push_back("W " + At(address, index, count, 0) + " " + std::to_string(count));
        // A failed write returns before anything is stored, so a test can tell it by the absent
        // entries.
        if (writes++ == failWriteAt)
            return false;
        for (int k = 0; k < count; ++k)
            memory[At(address, index, count, k)] = words[k];
        return true;
    }
};
} // namespace

TEST(MemoryControlReceive, LowerCaseAddressRowHeadersAndRange)
{
    FakeWords line;
    line.memory["D001000"] = 7;
    line.memory["D001049"] = 0xFFFF;
    TMemoryImage image;
    // Five rows of ten words: the range ends at 1000 + 10 * 5 - 1 = 1049, and the log below shows
    // one read for each row. The lower-case address comes back in upper case with six digits.
    const TReceiveOutcome out = Receive(line, image, 2, QStringLiteral("d1000"), 10, 5);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.status, QStringLiteral("D001000 - D001049"));
    EXPECT_EQ(image.rowHeaders, (QStringList{"D001000", "D001010", "D001020", "D001030", "D001040"}));
    EXPECT_EQ(image.columns, 10);
    EXPECT_EQ(image.rows, 5);
    EXPECT_EQ(image.At(0, 0), 7);
    // Cells are signed 16-bit values, so the stored 0xFFFF in the last cell reads as -1.
    EXPECT_EQ(image.At(4, 9), -1);
    EXPECT_EQ(line.log, (std::vector<std::string>{"R D001000 10", "R D001010 10", "R D001020 10", "R D001030 10",
                                                  "R D001040 10"}));
}

TEST(MemoryControlReceive, CancelKeepsTheRowsReadAndFailureShowsNothing)
{
    FakeWords line;
    TMemoryImage image;
    int done = 0;
    // The first callback asks whether to stop and the second reports a finished row. The stop
    // comes after 30 of the 2000 rows, so the range shown ends at 30 * 100 - 1 = 2999 and not at
    // the end that was asked for.
    TReceiveOutcome out = Receive(line, image, 2, QStringLiteral("R000000"), 100, 2000,
                                  [&done] { return done >= 30; }, [&done] { ++done; });
    EXPECT_EQ(out.rowsRead, 30);
    EXPECT_EQ(image.rows, 30);
    EXPECT_EQ(image.rowHeaders.size(), 30);
    EXPECT_EQ(out.status, QStringLiteral("R000000 - R002999"));

    FakeWords failing;
    failing.failReadAt = 0;
    // The image still holds the 30 rows from above. The failed receive must clear them and leave
    // -1 for both counts, the state that Fill is given in its own test.
    out = Receive(failing, image, 2, QStringLiteral("D000000"), 8, 5);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.status, QStringLiteral("Error"));
    EXPECT_EQ(image.columns, -1);
    EXPECT_EQ(image.rows, -1);
    EXPECT_TRUE(image.rowHeaders.isEmpty());
}

TEST(MemoryControlReceive, RefusedBeforeAnythingIsSent)
{
    // Each case must be turned down before the first access, which the empty log proves. The
    // fourth one starts at the last valid address, but its second row would be D1000000.
    const struct { int unit; const char *address; int columns, rows; } cases[] = {
        {0, "D000000", 8, 5},     // the list offers 00 ...
        {99, "D000000", 8, 5},    // ... and 99; the link serves 1..32
        {2, "D999990", 20, 1},    // the last word would be D1000009
        {2, "D999999", 1, 2},
        {2, "", 8, 5},
        {2, "DABC", 8, 5},
    };
    for (const auto &c : cases) {
        FakeWords line;
        TMemoryImage image;
        const TReceiveOutcome out = Receive(line, image, c.unit, QLatin1String(c.address), c.columns, c.rows);
        EXPECT_TRUE(out.refused) << c.address << " " << c.unit;
        EXPECT_EQ(out.status, QStringLiteral("Error"));
        EXPECT_TRUE(line.log.empty()) << c.address << " " << c.unit;
    }
    FakeWords line;
    TMemoryImage image;
    EXPECT_FALSE(Receive(line, image, 2, QStringLiteral("D999990"), 10, 1).refused);   // exactly to D999999
}

TEST(MemoryControlReceive, ReceiveClearsTheSearchMark)
{
    FakeWords line;
    line.memory["D000002"] = 0xFFFF;
    TMemoryImage image;
    Receive(line, image, 2, QStringLiteral("D000000"), 4, 1);
    image.searchActive = true;
    // The search value goes through the same signed conversion as the cells: FFFF becomes -1 and
    // so equals the stored 0xFFFF.
    image.searchValue = ParseWordValue(QStringLiteral("FFFF"), true);
    EXPECT_TRUE(image.Marked(0, 2));
    EXPECT_FALSE(image.Marked(0, 1));
    // The same words are read again, so the mark can only disappear because the receive ended the
    // search, not because the data changed.
    Receive(line, image, 2, QStringLiteral("D000000"), 4, 1);
    EXPECT_FALSE(image.Marked(0, 2));
}

TEST(MemoryControlCounts, FieldsBroughtIntoTheirLimits)
{
    // Text that is not a number counts as too small and becomes 1. A value within the limits is
    // returned as typed, and " 12" therefore keeps its blank.
    const struct { const char *typed; int limit; const char *shown; } cases[] = {
        {"0", kMaxColumns, "1"}, {"abc", kMaxColumns, "1"}, {"250", kMaxColumns, "100"}, {"-5", kMaxColumns, "1"},
        {" 12", kMaxColumns, " 12"}, {"5000", kMaxRows, "2000"}, {"2000", kMaxRows, "2000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LimitCountText(QLatin1String(c.typed), c.limit), QLatin1String(c.shown)) << c.typed;
}

TEST(MemoryControlEdit, WriteThenReadBackWithTheirErrors)
{
    FakeWords line;
    TMemoryImage image;
    Receive(line, image, 2, QStringLiteral("D001000"), 10, 5);
    line.log.clear();
    // Row 2, column 3 of a ten-column image is 1000 + 2 * 10 + 3, so D001023. The value -2 travels
    // as 0xFFFE and comes back as -2.
    EXPECT_EQ(EditWord(line, image, 2, 3, -2), QString());
    EXPECT_EQ(line.log, (std::vector<std::string>{"W D001023 1", "R D001023 1"}));
    EXPECT_EQ(line.memory["D001023"], 0xFFFE);
    EXPECT_EQ(image.At(2, 3), -2);

    // The next write is the one to fail. The cell must then keep its old 0, because the unit did
    // not take the new value.
    line.failWriteAt = line.writes;
    line.log.clear();
    EXPECT_EQ(EditWord(line, image, 0, 0, 5), QStringLiteral("Write error"));
    EXPECT_EQ(line.log, std::vector<std::string>{"W D001000 1"});   // nothing read back
    EXPECT_EQ(image.At(0, 0), 0);

    // Now the write succeeds and only the read-back fails. The unit has the new word, so the cell
    // keeps the typed 9 along with the error.
    line.failReadBack = true;
    EXPECT_EQ(EditWord(line, image, 0, 1, 9), QStringLiteral("Read error"));
    EXPECT_EQ(image.At(0, 1), 9);   // as typed
}

TEST(MemoryControlFill, EveryRowOfTheLastReceiveAndFailedRowsPassedOver)
{
    FakeWords line;
    TMemoryImage image;
    Receive(line, image, 2, QStringLiteral("D000100"), 3, 4);
    line.log.clear();
    // The second of the four row writes fails. Fill goes on with the rows after it and returns 3,
    // the number of rows written; D000103 stays absent while D000111, the last word, is filled.
    line.failWriteAt = 1;
    EXPECT_EQ(Fill(line, image.unit, image.columns, image.rows, QStringLiteral("D000100"), 0x1234), 3);
    EXPECT_EQ(line.log, (std::vector<std::string>{"W D000100 3", "W D000103 3", "W D000106 3", "W D000109 3"}));
    EXPECT_EQ(line.memory["D000100"], 0x1234);
    EXPECT_EQ(line.memory.count("D000103"), 0u);
    EXPECT_EQ(line.memory["D000111"], 0x1234);

    // These are the counts a failed receive leaves behind. Fill must take -1 as nothing to do and
    // send nothing.
    TMemoryImage failed;
    failed.columns = failed.rows = -1;
    line.log.clear();
    EXPECT_EQ(Fill(line, 2, failed.columns, failed.rows, QStringLiteral("D000100"), 1), 0);
    EXPECT_TRUE(line.log.empty());
}

TEST(MemoryControlTexts, ValueDialogAndCells)
{
    // A hexadecimal prefix is accepted in decimal mode as well. Values too large for 16 bits wrap:
    // 70000 - 65536 = 4464. Text that cannot be read gives 0.
    const struct { const char *typed; bool hex; int16_t value; } cases[] = {
        {"0x1F", false, 31}, {"$1F", false, 31}, {"x1F", false, 31}, {"-32000", false, -32000},
        {"70000", false, 4464}, {"  12", false, 12}, {"abc", false, 0}, {"", false, 0},
        {"FFFF", true, -1}, {"1f", true, 31}, {"-1", true, 0}, {"zz", true, 0},   // in HEX "0x" goes first, so no sign
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseWordValue(QLatin1String(c.typed), c.hex), c.value) << c.typed << (c.hex ? " HEX" : " DEC");
    EXPECT_EQ(CellText(-1, true), QStringLiteral("FFFF"));
    // Hexadecimal cells are filled up to four digits, while decimal ones are not padded here.
    EXPECT_EQ(CellText(31, true), QStringLiteral("001F"));
    EXPECT_EQ(CellText(-1, false), QStringLiteral("-1"));
}

TEST(MemoryControlSave, CsvTextByteForByte)
{
    FakeWords line;
    line.memory["C001000"] = 0xFFFF;
    line.memory["C001001"] = 42;
    line.memory["C001003"] = 0x8000;
    TMemoryImage image;
    Receive(line, image, 2, QStringLiteral("C001000"), 2, 2);
    // Each column is six characters wide after its comma, which -32768 fills completely. C001002
    // was not set and appears as 0. The line end is the caller's choice, as the second call shows.
    EXPECT_EQ(CsvText(image, 2, 2, false, QStringLiteral("\r\n")),
              QStringLiteral("Address,    00,    01\r\nC001000,    -1,    42\r\nC001002,     0,-32768\r\n"));
    EXPECT_EQ(CsvText(image, 2, 2, true, QStringLiteral("\n")),
              QStringLiteral("Address,    00,    01\nC001000,  FFFF,  002A\nC001002,  0000,  8000\n"));
}

TEST(MemoryControlFiles, HistoryAndViewLines)
{
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0'));
    // The history drops entries from the front: of twelve, the first two go, so the newest must
    // stand at the end of the list.
    const QStringList kept = TrimHistory(twelve, 10);
    EXPECT_EQ(kept.size(), 10);
    EXPECT_EQ(kept.first(), QStringLiteral("D000003"));
    EXPECT_EQ(kept.last(), QStringLiteral("D000012"));

    // The quotes around the name and the blanks around the 10 are not part of the values.
    TView v = ParseView(QStringLiteral("\"Tool record\",R000200, 10 ,14,1"));
    EXPECT_EQ(v.name, QStringLiteral("Tool record"));
    EXPECT_EQ(v.address, QStringLiteral("R000200"));
    EXPECT_EQ(v.columns, QStringLiteral("10"));
    EXPECT_EQ(v.rows, QStringLiteral("14"));
    EXPECT_TRUE(v.hasRadix);
    EXPECT_EQ(v.radix, 1);
    // A short line is valid. Fields that are not given are reported through the has flags, so a
    // caller can tell them from a field that is present with the value 0.
    v = ParseView(QStringLiteral("Status,D000001"));
    EXPECT_TRUE(v.hasAddress);
    EXPECT_FALSE(v.hasColumns);
    EXPECT_FALSE(v.hasRows);
    EXPECT_FALSE(v.hasRadix);
    v = ParseView(QStringLiteral("Odd,D000001,many,5"));
    // A count that is not a number becomes the text "0" and is not treated as absent or as an
    // error.
    EXPECT_EQ(v.columns, QStringLiteral("0"));
    // The empty line keeps its place as an empty name, so a position in the list of names still
    // matches the line it came from.
    EXPECT_EQ(ViewNames({QStringLiteral("\"A b\",D1"), QString(), QStringLiteral("C,R1")}),
              (QStringList{"A b", "", "C"}));
}
