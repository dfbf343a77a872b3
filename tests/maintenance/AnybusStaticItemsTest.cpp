// The fieldbus static item tables without a screen: list-file lines, item texts, item files,
// the unit's word image and the backup image.
#include "AnybusStaticItems.h"

#include "AtomicFile.h"
#include "BackupImage.h"
#include "UnitSettingRecords.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {
// ASSERT_TRUE returns from the function it stands in and so needs one that returns void, which is
// why this helper reports no result. The QFile closes in its destructor, so the bytes are on disk
// before a test reads the file.
void WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The keys are picked for their edge cases. Key 300 is outside the low byte and gives no item, x
// reads as item 0, and 2 occurs in two groups with the same item value. That leaves 3 + 3 + 2 + 0
// = 8 items in four groups.
const QByteArray kInputList = "[Load]\r\n"
                              "1=0,\"Peak load\",load\r\n"
                              "2=0,Rate(%s),LOADRATE\r\n"
                              "300=0,Never\r\n"
                              "x=0,Zero\r\n"
                              "[Stroke]\r\n"
                              "12=0,Stroke\r\n"
                              "13=1,Stroke(%s),mm\r\n"
                              "2=0,Rate twice\r\n"
                              "[Judge]\r\n"
                              "150=0,Judge(%s),load\r\n"
                              "151=0,Count\r\n"
                              "[Empty]\r\n";
// Both lines have a blank in the name, one unquoted and one quoted, so the lookups below can tell
// how each field ends.
const QByteArray kOutputList = "[Out]\r\n12=0,Output twelve\r\n13=0,\"Output thirteen\"\r\n";
} // namespace

TEST(AnybusStaticItems, ParsesListLines)
{
    // An item value joins the line's code and its key as code * 256 + key: key 3 with code 1 gives
    // 0x0103. Only the low byte of the code stays, so 0x1FF with key 6 gives 0xFF06, and a code
    // that is not a number counts as 0. A key outside 0..255 is refused with -1.
    struct Case {
        int key;
        const char *line;
        int value;
        const char *text;
    };
    const Case cases[] = {
        {300, "0,Never", -1, ""},
        {-1, "0,Never", -1, ""},
        {12, "0,Stroke", 0x000C, "Stroke"},
        {3, "1,Item(%s),load", 0x0103, "Item(kN)"},
        {4, "2,Rate(%s),LoadRate", 0x0204, "Rate(kN/mm)"},
        {5, "0,\"Peak load (%s)\",mm", 0x0005, "Peak load (mm)"},
        {6, "0x1FF,Masked", 0xFF06, "Masked"},
        {7, "abc,NoCode", 0x0007, "NoCode"},
        {8, "0,Width(%s)", 0x0008, "Width(%s)"},           // no unit: the format as written
        {9, "0,\"%d %s\",load", 0x0009, "%d kN"},         // only the first %s is filled
        {10, "0,\"%s and %s %n\",load", 0x000A, "kN and %s %n"},
        {11, "", 0x000B, ""},
        {255, "0,Last", 0x00FF, "Last"},
    };
    // The folder need not exist, because ParseAnybusItem works on the line it is handed. The load
    // unit must be set first, since the parser puts it into the text it returns.
    TAnybusStaticItems items(QStringLiteral("/nonexistent"));
    items.SetLoadUnit(QStringLiteral("kN"));
    for (const Case &c : cases) {
        // The preset text shows that an accepted line overwrites it even when the result is empty,
        // as for key 11. For a refused key the text is not compared.
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(items.ParseAnybusItem(c.key, QString::fromUtf8(c.line), &text), c.value) << c.line;
        if (c.value >= 0) {
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.line;
        }
    }
}

// Four limits apply one after another on the way from the line to the finished text. Each input
// here is long enough to pass one limit while the part that would show a failure lies just beyond
// it.
TEST(AnybusStaticItems, CutsTextsToTheirLimits)
{
    TAnybusStaticItems items(QStringLiteral("/nonexistent"));
    items.SetLoadUnit(QStringLiteral("kN"));
    QString text;
    // A unit text of 20 characters keeps 15.
    items.ParseAnybusItem(1, QStringLiteral("0,U(%s),") + QString(20, QLatin1Char('u')), &text);
    EXPECT_EQ(text, QStringLiteral("U(") + QString(15, QLatin1Char('u')) + QStringLiteral(")"));
    // The finished text keeps 127.
    items.ParseAnybusItem(1, QStringLiteral("0,") + QString(150, QLatin1Char('f')), &text);
    EXPECT_EQ(text.size(), kAnybusTextMax);
    // The format keeps 163 before its %s is filled: a %s beyond that is never filled.
    items.ParseAnybusItem(1, QStringLiteral("0,") + QString(163, QLatin1Char('f')) + QStringLiteral("%s,load"), &text);
    // The format is 163 + 2 = 165 characters, so the cut takes exactly the %s. The whole line has
    // 172 characters and stays below the line limit, so the format limit alone is at work.
    EXPECT_FALSE(text.contains(QLatin1String("kN")));
    // The line keeps 255: a unit field beyond that is gone, so the format is shown as written.
    items.ParseAnybusItem(1, QStringLiteral("0,A%s,") + QString(250, QLatin1Char(' ')) + QStringLiteral("load"), &text);
    // "0,A%s," is 6 characters and the blanks bring it to 256, so the cut at 255 falls before
    // "load". An empty unit field leaves the %s standing.
    EXPECT_EQ(text, QStringLiteral("A%s"));
}

TEST(AnybusStaticItems, LoadsListsAndFindsItemTexts)
{
    TempProgramFolder folder;
    WriteText(folder.File(QStringLiteral("AnybusMonitorList_Inp.din")), kInputList);
    WriteText(folder.File(QStringLiteral("AnybusMonitorList_Out.din")), kOutputList);
    TAnybusStaticItems items;
    // The object was made without a folder, so this shows that it looks in the temporary program
    // folder and that the lists written above are the ones loaded below.
    EXPECT_EQ(items.ListPath(0), folder.File(QStringLiteral("AnybusMonitorList_Inp.din")));
    items.SetLoadUnit(QStringLiteral("kN"));
    QStringList inGroups, outGroups;
    items.LoadItemLists(&inGroups, &outGroups);
    EXPECT_EQ(inGroups, (QStringList {"Load", "Stroke", "Judge", "Empty"}));
    EXPECT_EQ(outGroups, QStringList {"Out"});

    const auto &groups = items.Groups(0);
    ASSERT_EQ(groups.size(), 4u);
    // The three items are 0x0001, 0x0002 and 0x0000, in file order, so the unreadable key x comes
    // last.
    ASSERT_EQ(groups[0].Items.size(), 3u) << "key 300 skipped, key x read as item 0";
    EXPECT_EQ(groups[0].Items[2].Value, 0);
    EXPECT_EQ(groups[2].FirstKey, 150);
    // A group without items keeps its name in the group list and has -1 as its first key.
    EXPECT_EQ(groups[3].FirstKey, -1);
    EXPECT_TRUE(groups[3].Items.empty());
    EXPECT_EQ(items.Items(0).size(), 8u);

    // With table 0, a judge item carries its table number in the high byte: 0x0596 is table 5 and
    // item 0x96 = 150, shown as "[05] " and the item text. With a table number given, the value is
    // looked up as it stands and the number goes only into the prefix, so 0x0596 with table 5
    // finds nothing.
    struct Case {
        int direction;
        int32_t value;
        int table;
        bool found;
        const char *text;
    };
    const Case cases[] = {
        {0, 0x000C, 0, true, "Stroke"},
        {0, 0x010D, 0, true, "Stroke(mm)"},
        {0, 0x000D, 0, false, ""},                  // code 0 is another item value
        {0, 0x0002, 0, true, "Rate(kN/mm)"},       // the first of two equal values
        {0, 0x0596, 0, true, "[05] Judge(kN)"},    // placed with judge table 5
        {0, 0x0096, 5, true, "[05] Judge(kN)"},    // the item list with table 5 chosen
        {0, 0x2097, 0, true, "[32] Count"},
        {0, 0x0596, 5, false, ""},                 // a table number looks the whole value up
        {0, 0x00FE, 0, false, ""},
        {1, 0x000C, 0, true, "Output"},            // a blank ends an unquoted field
        {1, 0x000D, 0, true, "Output thirteen"},
        {1, 0x0001, 0, false, ""},
        {2, 0x000C, 0, false, ""},
    };
    for (const Case &c : cases) {
        QString text;
        EXPECT_EQ(items.GetItemText(c.direction, c.value, c.table, &text), c.found) << c.value;
        if (c.found) {
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.value;
        }
    }

    // A missing list file leaves no items and no groups behind.
    QFile::remove(folder.File(QStringLiteral("AnybusMonitorList_Inp.din")));
    // Either group list may be null when the caller does not want it. The output items are loaded
    // again all the same, as the last check shows.
    items.LoadItemLists(&inGroups, nullptr);
    EXPECT_TRUE(inGroups.isEmpty());
    EXPECT_TRUE(items.Items(0).empty());
    // A null text pointer asks only whether the item exists.
    EXPECT_FALSE(items.GetItemText(0, 0x000C, 0, nullptr));
    EXPECT_TRUE(items.GetItemText(1, 0x000C, 0, nullptr));
}

// Mode 0 is Static normal and mode 1 Static quadruple. The two Profi kinds have 3 and 14 words,
// the other kinds tried here 2 and 8. Mode -1, no choice made, counts as quadruple.
TEST(AnybusStaticItems, DataWordsPerBank)
{
    struct Case {
        int kind, mode, words;
    };
    const Case cases[] = {{FIELDBUS_PROFIBUS_DP, 0, 3}, {FIELDBUS_PROFIBUS_DP, 1, 14}, {FIELDBUS_PROFINET_IO, 0, 3},
                          {FIELDBUS_PROFINET_IO, 1, 14}, {FIELDBUS_CC_LINK, 0, 2},      {FIELDBUS_CC_LINK, 1, 8},
                          {FIELDBUS_NONE, 0, 2},         {FIELDBUS_ETHERNET_IP, 1, 8},  {FIELDBUS_PROFIBUS_DP, -1, 14}};
    for (const Case &c : cases)
        EXPECT_EQ(AnybusDataWords(c.kind, c.mode), c.words) << c.kind << "/" << c.mode;
}

TEST(AnybusStaticItems, BankRowsAndAddedValues)
{
    // Profibus DP, Static quadruple: the 14 rows of the chosen bank; CC-Link, Static normal:
    // 8 banks of 2 rows.
    const auto quad = AnybusBankRows(FIELDBUS_PROFIBUS_DP, 1, 5);
    ASSERT_EQ(quad.size(), 14u);
    EXPECT_EQ(quad.front().Bank, 5);
    EXPECT_EQ(quad.back().Data, 13);
    // In normal mode the bank argument 5 has no effect, because the rows run through all 8 banks.
    // Row 3 is therefore bank 3 / 2 = 1 and data 3 % 2 = 1.
    const auto normal = AnybusBankRows(FIELDBUS_CC_LINK, 0, 5);
    ASSERT_EQ(normal.size(), 16u);
    EXPECT_EQ(normal[3].Bank, 1);
    EXPECT_EQ(normal[3].Data, 1);
    EXPECT_EQ(AnybusBankRows(FIELDBUS_CC_LINK, -1, 2).size(), 8u) << "no choice: one bank as quadruple";

    // For a judge item the table goes into the high byte: 5 * 256 + 150 = 1430 = 0x0596. For
    // another item the table number is left out, and an empty key gives the empty slot value even
    // when a table is chosen.
    EXPECT_EQ(AnybusAddValue(QStringLiteral("150"), true, 5), 0x0596);
    EXPECT_EQ(AnybusAddValue(QStringLiteral("150"), false, 5), 150);
    EXPECT_EQ(AnybusAddValue(QString(), true, 5), kAnybusEmptySlot);
    EXPECT_EQ(AnybusCodeText(0x0596), QStringLiteral("0596"));
    EXPECT_EQ(AnybusCodeText(kAnybusEmptySlot), QString());
}

TEST(AnybusStaticItems, ItemFileRoundTripAndBadFields)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("items.dai"));
    TAnybusStaticItems items;
    // The formula gives all 256 slots different values, so a swapped direction, bank or slot
    // cannot pass unnoticed. The largest is 997 + 917 + 255 = 2169, so the remainder changes
    // nothing.
    for (int d = 0; d < kAnybusDirections; ++d)
        for (int b = 0; b < kAnybusBanks; ++b)
            for (int s = 0; s < kAnybusSlots; ++s)
                items.SetSlot(d, b, s, (d * 997 + b * 131 + s * 17) % 0x10000);
    items.SetSlot(1, 7, 15, 0xFFFF);   // a hidden slot at the far end
    ASSERT_TRUE(items.WriteItemFile(path, {3, -1}));

    TAnybusStaticItems back;
    TAnybusItemFileHead head;
    ASSERT_TRUE(back.ReadItemFile(path, &head));
    EXPECT_EQ(head.DeviceType, 3);
    EXPECT_EQ(head.Extension, -1);
    for (int d = 0; d < kAnybusDirections; ++d)
        for (int b = 0; b < kAnybusBanks; ++b)
            for (int s = 0; s < kAnybusSlots; ++s)
                ASSERT_EQ(back.Slot(d, b, s), items.Slot(d, b, s)) << d << "/" << b << "/" << s;

    // Every field that is not a number 0..65535 reads 254, and so do missing fields and keys.
    WriteText(path, "[Device]\nType=9\nExtension=2\n[Input]\n0=1,abc,65536,-1,,0x10,7\n[Output]\n3=5\n");
    // Type 9 and Extension 2 are not accepted and read as 0, while the rest of the file is still
    // used. A bad field costs its own slot only: the fields after it keep their places.
    ASSERT_TRUE(back.ReadItemFile(path, &head));
    EXPECT_EQ(head.DeviceType, 0);
    EXPECT_EQ(head.Extension, 0);
    const int32_t bank0[8] = {1, 254, 254, 254, 254, 16, 7, 254};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(back.Slot(0, 0, s), bank0[s]) << s;
    EXPECT_EQ(back.Slot(1, 3, 0), 5);
    EXPECT_EQ(back.Slot(1, 3, 1), 254);
    EXPECT_EQ(back.Slot(1, 7, 15), 254) << "a missing key reads all slots empty";

    // A missing file gives the defaults.
    back.SetSlot(0, 0, 0, 1);
    // A missing file counts as a successful read, so the caller gets an empty table and not an
    // error. The slot set just before shows that old values do not survive it.
    ASSERT_TRUE(back.ReadItemFile(folder.File(QStringLiteral("none.dai")), &head));
    EXPECT_EQ(head.DeviceType, 0);
    EXPECT_EQ(head.Extension, 0);
    EXPECT_EQ(back.Slot(0, 0, 0), 254);
}

TEST(AnybusStaticItems, ItemFileIsWrittenWholeInItsFormat)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("items.dai"));
    // The old file has a foreign section and no Extension key, so merging into it would give other
    // bytes than writing it anew.
    WriteText(path, "[Device]\r\nType=1\r\n[Other]\r\nKeep=1\r\n");
    TAnybusStaticItems items;
    items.SetSlot(0, 2, 0, 0x0596);
    ASSERT_TRUE(items.WriteItemFile(path, {1, 0}));
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(path, &bytes));
    EXPECT_FALSE(bytes.contains("[Other]")) << "the file is replaced whole";
    EXPECT_TRUE(bytes.startsWith("[Device]\r\nType=1\r\nExtension=0\r\n[Input]\r\n"));
    // Each bank is one line under its number, with all 16 slots in decimal: 0x0596 is 1430 and an
    // empty slot is written out as 254.
    EXPECT_TRUE(bytes.contains("\r\n2=1430,254,254,254,254,254,254,254,254,254,254,254,254,254,254,254\r\n"));
    EXPECT_TRUE(bytes.contains("[Output]\r\n0=254,"));
}

TEST(AnybusStaticItems, UnitAndBackupImages)
{
    TAnybusStaticItems items;
    for (int b = 0; b < kAnybusBanks; ++b)
        for (int s = 0; s < kAnybusSlots; ++s)
            EXPECT_EQ(items.Slot(0, b, s), kAnybusEmptySlot) << "empty after construction";
    // Reading outside the tables gives the empty slot value, just as writing outside them is
    // ignored.
    EXPECT_EQ(items.Slot(0, 8, 0), kAnybusEmptySlot);
    items.SetSlot(2, 0, 0, 1);   // outside: ignored
    items.SetSlot(0, 1, 2, 0x0596);
    items.SetSlot(1, 0, 0, 0x1FFFF);   // only the low 16 bits travel
    items.SetSlot(1, 7, 15, 0xFFFF);
    STANYBUSSTATICITEM image {};
    items.ToImage(image);
    // A slot's word is direction * 128 + bank * 16 + slot, so the last one is 128 + 112 + 15 =
    // 255. The casts keep values from 0x8000 up from being compared as negative numbers.
    EXPECT_EQ(uint16_t(image.Words[0 * 128 + 1 * 16 + 2]), 0x0596);
    EXPECT_EQ(uint16_t(image.Words[128]), 0xFFFF);
    EXPECT_EQ(uint16_t(image.Words[255]), 0xFFFF);
    EXPECT_EQ(uint16_t(image.Words[3]), 254);

    TAnybusStaticItems back;
    back.FromImage(image);
    EXPECT_EQ(back.Slot(1, 7, 15), 65535) << "a word reads 0..65535";
    EXPECT_EQ(back.Slot(1, 0, 0), 65535);
    EXPECT_EQ(back.Slot(0, 1, 2), 0x0596);

    // The image is 64,576 words, about 129 KB, and is kept on the heap.
    auto backup = std::make_unique<STBACKUPIMAGE>();
    *backup = STBACKUPIMAGE {};
    backup->Words[kAnybusBackupInputWord + 16 * 3 + 13] = 0x010C;
    backup->Words[kAnybusBackupOutputWord + 16 * 7 + 15] = 0xFFFE;
    backup->Words[kAnybusBackupInputWord - 1] = 0x1111;   // outside the tables
    back.FromBackupImage(*backup);
    EXPECT_EQ(back.Slot(0, 3, 13), 0x010C);
    EXPECT_EQ(back.Slot(1, 7, 15), 0xFFFE);
    // A zero word is item value 0 and not an empty slot, which is 254. The result also shows that
    // the word 0x1111 just before the table is not read.
    EXPECT_EQ(back.Slot(0, 0, 0), 0);
    // This slot held 65535 from the unit image, so the backup image replaces the table instead of
    // adding to it.
    EXPECT_EQ(back.Slot(1, 0, 0), 0);
}

TEST(AnybusStaticItems, ShippedListsAndBitNamesRead)
{
    // This test reads the lists in the source tree's data folder, so editing those files can make
    // it fail.
    TAnybusStaticItems items(QStringLiteral(VAROMEK_SOURCE_DIR "/data"));
    items.SetLoadUnit(QStringLiteral("kN"));
    QStringList in, out;
    items.LoadItemLists(&in, &out);
    ASSERT_FALSE(in.isEmpty());
    ASSERT_FALSE(out.isEmpty());
    QString text;
    EXPECT_TRUE(items.GetItemText(0, 0x0000, 0, &text));
    EXPECT_EQ(text, QStringLiteral("Peak load (kN)"));
    EXPECT_TRUE(items.GetItemText(0, 0x0004, 0, &text));
    EXPECT_EQ(text, QStringLiteral("Load rate 1 (kN/mm)"));
    bool judgeGroup = false;
    // At least one input group has to begin exactly at the first judge item.
    for (const auto &g : items.Groups(0))
        judgeGroup = judgeGroup || g.FirstKey == kAnybusJudgeItemFirst;
    EXPECT_TRUE(judgeGroup);
    // 0x0592 is judge table 5 with item 0x92 = 146.
    EXPECT_TRUE(items.GetItemText(0, 0x0592, 0, &text));
    EXPECT_EQ(text, QStringLiteral("[05] Peak load upper (kN)"));
    for (int d = 0; d < 2; ++d)
        for (const auto &item : items.Items(d))
            EXPECT_FALSE(item.Text.isEmpty()) << d << "/" << item.Value;
}
