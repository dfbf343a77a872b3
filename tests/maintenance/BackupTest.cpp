// Backup images without a unit: the .dbk file (what is refused, what a failed save leaves), the
// image word <-> unit word map, the views' parts, the check against a unit's image and the others
// view's values and print-out.
#include "BackupCheck.h"
#include "BackupFile.h"
#include "BackupOthers.h"
#include "PrintLayout.h"
#include "TempFolder.h"
#include "WinComms.h"
#include "WorkerJob.h"

#include "../shell/FakePrintSurface.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

// Seed 0 gives an all-zero image. With another seed no two words are equal: 31 is odd and there
// are fewer than 65,536 words, so w * 31 does not repeat in 16 bits. A word read from the wrong
// place therefore shows up.
std::unique_ptr<STBACKUPIMAGE> Image(uint16_t seed = 0)
{
    auto image = std::make_unique<STBACKUPIMAGE>();
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        image->Words[w] = seed ? uint16_t(w * 31 + seed) : 0;
    return image;
}

// A 32-bit value takes two words with the high half first: -250 becomes 0xFFFF, 0xFF06. The order
// holds for the words only; within the file each word is little-endian.
void PutLong(STBACKUPIMAGE &image, int w, int32_t v)
{
    image.Words[w] = uint16_t(uint32_t(v) >> 16);
    image.Words[w + 1] = uint16_t(uint32_t(v) & 0xFFFF);
}

// The bytes start as a valid file of Image(7), so whatever the reader then refuses is due to the
// one change made here.
QByteArray FileWith(const std::function<void(QByteArray &)> &change)
{
    auto image = Image(7);
    QByteArray bytes = Backup::FileBytes(*image);
    change(bytes);
    return bytes;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Counts progress steps and cancels after a given number of them.
struct CancelAfter : TNoProgress {
    // A negative limit never cancels and only counts. With a limit n, Cancelled() turns true once
    // n steps are done, and 0 cancels before the first.
    explicit CancelAfter(int n) : limit(n) {}
    void StepProgress() override { ++steps; }
    bool Cancelled() override { return limit >= 0 && steps >= limit; }
    int limit;
    int steps = 0;
};

// A missing file comes back as a marker line, so the caller's comparison fails with a readable
// text. The check inside is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
QStringList AddressLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray all = f.readAll();
    EXPECT_TRUE(all.endsWith("\r\n")) << "lines end in CR LF";
    QStringList lines = QString::fromLatin1(all).split(QStringLiteral("\r\n"));
    // The split leaves an empty string after the last CR LF, which is not a line.
    lines.removeLast();
    return lines;
}

} // namespace

TEST(BackupFile, SaveThenOpenGivesTheSameImage)
{
    TempProgramFolder folder;
    auto saved = Image(3);
    const QString path = folder.File(QStringLiteral("a.dbk"));
    ASSERT_EQ(Backup::WriteFile(path, *saved), Backup::FileOk);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 28 header bytes and 64,576 words of 2 bytes make 129,180.
    ASSERT_EQ(bytes.size(), 129180);
    EXPECT_EQ(bytes.left(13), QByteArray("VMK_SP_BACKUP"));
    EXPECT_EQ(bytes.mid(13, 11), QByteArray(11, '\0')) << "header bytes 13..23";
    // The length is given because the text holds NUL bytes, where a plain C string would end after
    // the first byte.
    EXPECT_EQ(bytes.mid(24, 4), QByteArray("\x78\0\0\0", 4)) << "version 120, little-endian";
    // Word 5 of Image(3) is 5 * 31 + 3 = 158, and its low byte comes first, at byte 38.
    EXPECT_EQ(uint8_t(bytes[28 + 2 * 5]), uint8_t(saved->Words[5] & 0xFF)) << "words little-endian";

    auto opened = Image();
    ASSERT_EQ(Backup::ReadFile(path, *opened), Backup::FileOk);
    EXPECT_EQ(std::memcmp(opened.get(), saved.get(), sizeof(STBACKUPIMAGE)), 0);
}

// Size, text and version are each spoiled alone. The text is compared up to its NUL at byte 13, so
// the bytes behind it may hold anything, while a change at byte 13 itself is refused. A wrong
// version has its own result, so it can be told from a file of another kind.
TEST(BackupFile, RefusedFilesLeaveTheImageAsItWas)
{
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> change;
        Backup::TFileResult expect;
    };
    const Case cases[] = {
        {"one byte more", [](QByteArray &b) { b.append('\0'); }, Backup::FileRefused},
        {"one byte less", [](QByteArray &b) { b.chop(1); }, Backup::FileRefused},
        {"a character after the text", [](QByteArray &b) { b[13] = 'X'; }, Backup::FileRefused},
        {"another letter case", [](QByteArray &b) { b[0] = 'v'; }, Backup::FileRefused},
        {"the text shorter", [](QByteArray &b) { b[12] = '\0'; }, Backup::FileRefused},
        {"version 119", [](QByteArray &b) { b[24] = 119; }, Backup::FileVersionRefused},
        {"version 120 in the high byte", [](QByteArray &b) { b[24] = 0, b[27] = 120; }, Backup::FileVersionRefused},
        {"other bytes after the text's NUL", [](QByteArray &b) { b[14] = 'Z', b[23] = 1; }, Backup::FileOk},
    };
    TempProgramFolder folder;
    for (const Case &c : cases) {
        const QString path = folder.File(QStringLiteral("x.dbk"));
        ASSERT_TRUE(WriteBytes(path, FileWith(c.change)));
        // The target starts with contents of its own, so a reader that had filled part of it
        // before refusing would be noticed.
        auto image = Image(99);
        EXPECT_EQ(Backup::ReadFile(path, *image), c.expect) << c.what;
        const auto expected = c.expect == Backup::FileOk ? Image(7) : Image(99);
        EXPECT_EQ(std::memcmp(image.get(), expected.get(), sizeof(STBACKUPIMAGE)), 0) << c.what;
    }
    auto image = Image(99);
    // A file that cannot be opened gives FileWriteFailed, the same result as a failed save, and
    // not FileRefused.
    EXPECT_EQ(Backup::ReadFile(folder.File(QStringLiteral("none.dbk")), *image), Backup::FileWriteFailed);
}

TEST(BackupFile, AFailedSaveKeepsTheOldFile)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("old.dbk"));
    ASSERT_TRUE(WriteBytes(path, QByteArray("old content")));
    // A file size limit below the image makes the write fail part way, as a full disk does.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that WriteFile can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Backup::TFileResult result = Backup::WriteFile(path, *Image(5));
    // Limit and signal handling are put back before the result is checked, so a failing check
    // cannot leave the following tests with a 4096-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, Backup::FileWriteFailed);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old content"));
}

TEST(BackupFile, ImageWordsAndUnitWordsMapBothWays)
{
    // Words below 48,000 have their own index as unit number. From there on 455,000 is added, so
    // 64,575 becomes 519,575. An index outside the image gives -1.
    const std::pair<int, int64_t> cases[] = {{0, 0}, {47999, 47999}, {48000, 503000}, {64575, 519575}, {-1, -1}, {64576, -1}};
    for (const auto &[word, number] : cases)
        EXPECT_EQ(Backup::ImageWordNumber(word), number) << word;
    // Each image word must come back to itself through the inverse map. ASSERT stops at the first
    // mismatch instead of reporting thousands.
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w)
        ASSERT_EQ(BackupImageWord(uint32_t(Backup::ImageWordNumber(w))), w) << w;
}

TEST(BackupParts, ZoneCountsAreClampedAndValuesScaled)
{
    auto image = Image();
    // A zone table takes 518 words: 64 points of 4 words for each half, the two counts at 512 and
    // 513, then the range start and end as 32-bit values at 514 and 516. This is the second table.
    const int table2 = 48000 + 518;
    image->Words[table2 + 512] = 100;               // half 0: 100 points claimed
    image->Words[table2 + 513] = uint16_t(-1);      // half 1: none
    // The 65th point does not fit into half 0: at p = 64 it lands on offset 256, the first point
    // of half 1. The next PutLong overwrites it with 555, so the order of the two matters.
    for (int p = 0; p < 65; ++p)
        PutLong(*image, table2 + 4 * p, 100 * (p + 1));
    PutLong(*image, table2 + 256 + 0, 555);
    PutLong(*image, table2 + 514, -250);
    PutLong(*image, table2 + 516, 12345);
    std::vector<STZONETABLEPC> zones(Backup::kZoneTables);
    Backup::ZoneTablesPart(*image, zones.data());
    const STZONETABLEPC &z = zones[1];
    // The claimed 100 points are cut to the 64 a half can hold, which keeps the conversion from
    // running into the other half.
    EXPECT_EQ(z.Count[0], 64);
    EXPECT_EQ(z.Count[1], 0);
    // Values are stored in hundredths, so 100 reads as 1.0 and the 64th point, 6400, as 64.0.
    EXPECT_FLOAT_EQ(z.Half[0][0].Stroke, 1.0f);
    EXPECT_FLOAT_EQ(z.Half[0][63].Stroke, 64.0f);
    EXPECT_FLOAT_EQ(z.Half[1][0].Stroke, 0.0f) << "count -1 converts no point";
    EXPECT_FLOAT_EQ(z.RangeStart, -2.5f);
    EXPECT_FLOAT_EQ(z.RangeEnd, 123.45f);
    EXPECT_EQ(zones[0].Count[0], 0);
}

// The four sections start 70 words apart in the order Position, Load, Speed, Home. Entries are two
// words each, so entry 32 lies at offset 2 * 31 = 62. Values are in hundredths: -303 reads as
// -3.03.
TEST(BackupParts, ProgramTableSectionsComeInRecordOrder)
{
    auto image = Image();
    PutLong(*image, 46420, 101);        // Position 1
    PutLong(*image, 46560 + 2, 202);    // Speed 2
    PutLong(*image, 46490 + 62, -303);  // Load 32
    PutLong(*image, 46630, 40400);      // Home 1
    const STPROGTABLE t = Backup::ProgramTablePart(*image);
    EXPECT_FLOAT_EQ(t.Position[0], 1.01f);
    EXPECT_FLOAT_EQ(t.Speed[1], 2.02f);
    EXPECT_FLOAT_EQ(t.Load[31], -3.03f);
    EXPECT_FLOAT_EQ(t.Home[0], 404.0f);
    EXPECT_FLOAT_EQ(t.Speed[0], 0.0f);
}

TEST(BackupParts, ToolRecordJoinsBothBlocksAndJudgeTablesTheirSlots)
{
    // A record in unit form, laid into the image's two tool blocks, comes back whole.
    STTOOLDATA tool {};
    tool.Encoder_Pulse = 131072;
    tool.max_spd_Q16 = 3000.0f;
    tool.Lead = 500;
    std::memcpy(tool.Tool_type_name, "PRESS-TOOL-A", 12);
    STTOOLDATA unitForm = tool;
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&unitForm, &unitForm, TOOL_GROUP_ALL, 1));
    // The filled background makes a byte taken from outside the two blocks differ from the record.
    auto image = Image(11);
    // The record is split after byte 280: the first part fills words 200 to 339, the remaining 40
    // bytes words 660 to 679. ToolPart has to join them before it converts the record back.
    std::memcpy(image->Words + 200, &unitForm, 280);
    std::memcpy(image->Words + 660, reinterpret_cast<const char *>(&unitForm) + 280, 40);
    const STTOOLDATA back = Backup::ToolPart(*image);
    EXPECT_EQ(back.Encoder_Pulse, 131072);
    EXPECT_FLOAT_EQ(back.max_spd_Q16, 3000.0f);
    EXPECT_EQ(back.Lead, 500);
    EXPECT_EQ(QByteArray(back.Tool_type_name, 12), QByteArray("PRESS-TOOL-A"));

    STJUDGETABLE table {};
    // The whole structure is compared with memcmp below, so padding bytes have to be zero too.
    std::memset(&table, 0, sizeof table);
    reinterpret_cast<uint16_t *>(&table)[0] = 0x0101;
    STJUDGETABLE unitTable = table;
    TWinComms::ConvertJudgeTable(&unitTable, 1);
    auto judge = Image();
    // A judge table takes 96 words, so the last of the 32 starts at word 34,492 + 2,976 = 37,468.
    std::memcpy(judge->Words + 34492 + 96 * 31, &unitTable, sizeof unitTable);
    std::vector<STJUDGETABLE> tables(JUDGE_TABLE_COUNT);
    Backup::JudgeTablesPart(*judge, tables.data());
    EXPECT_EQ(std::memcmp(&tables[31], &table, sizeof table), 0) << "table 32 from word 34,492 + 96 x 31";

    // Unit number, month and day are filled up to two digits.
    EXPECT_EQ(Backup::ProposedFileName(5, 2017, 4, 13), QStringLiteral("VMK_05_config_2017_04_13"));
    EXPECT_EQ(Backup::ProposedFileName(0, 2026, 12, 1), QStringLiteral("VMK_00_config_2026_12_01"));
}

// ---- the check ----

struct CheckCase {
    const char *what;
    const char *definition;         // nullptr: no file
    std::vector<std::pair<int, uint16_t>> unitChanges;   // image word, the unit's value
    bool agree;
    QStringList results;
    QStringList addresses;          // after the header line
};

// Each differing word goes to the first definition line whose range holds it, so the order of the
// lines decides where ranges overlap. Ranges are in unit numbers, not image words: 60,000 is
// reported as R515000. The address file lists each difference whatever the definition says about
// it.
TEST(BackupCheck, CountsDifferencesPerRange)
{
    const CheckCase cases[] = {
        {"identical images", "R000000,100,0,General\n", {}, true, {}, {}},
        {"the zone area's first and the low area's last word",
         "R000000,48000,0,Low\nR503000,16576,0,\"Zone tables\"\n",
         {{47999, 1}, {48000, 0xABCD}},
         false,
         {"\"Low\",1", "\"Zone tables\",1"},
         {"R047999,0000,0001", "R503000,0000,ABCD"}},
        {"the first containing line decides",
         "R000200,160,0,Tool\nR000200,10,1,Ignored\nR000000,1,0,Last\n",
         {{205, 9}},
         false,
         {"\"Tool\",1"},
         {"R000205,0000,0009"}},
        {"swapped, the ignoring line decides", "R000200,10,1,Ignored\nR000200,160,0,Tool\nR000000,1,0,Last\n",
         {{205, 9}}, true, {}, {"R000205,0000,0009"}},
        {"what no range holds goes to the last line and decides nothing",
         "R000000,10,0,First\nR000100,10,0,\"Catch all\"\n",
         {{50, 1}, {60000, 2}},
         true,
         {"\"Catch all\",2"},
         {"R000050,0000,0001", "R515000,0000,0002"}},
        {"a quoted name with blanks whole, an unquoted one to its first blank",
         "R000000,10,0,\"Tool record A\"\nR000010,10,0,Tool record B\n",
         {{1, 1}, {11, 1}},
         false,
         {"\"Tool record A\",1", "\"Tool\",1"},
         {"R000001,0000,0001", "R000011,0000,0001"}},
        {"malformed lines hold nothing", "X,10,0,Bad\nRxxxxxx,10,0,Bad2\nR000000,abc,0,Bad3\nR000000,5,0,Good\n",
         {{2, 1}}, false, {"\"Good\",1"}, {"R000002,0000,0001"}},
        {"a readable empty definition counts nothing", "", {{2, 1}}, true, {}, {"R000002,0000,0001"}},
        {"a missing definition counts everything under its name", nullptr, {{2, 1}, {64575, 3}}, false,
         {"\"BackupCheck.dls could not be read\",2"}, {"R000002,0000,0001", "R519575,0000,0003"}},
    };
    for (const CheckCase &c : cases) {
        // A new folder for each case keeps an earlier definition from being found in the case that
        // needs it missing.
        TempProgramFolder folder;
        const QString def = folder.File(QStringLiteral("BackupCheck.dls"));
        if (c.definition) {
            ASSERT_TRUE(WriteBytes(def, QByteArray(c.definition)));
        }
        auto mine = Image();
        auto unit = Image();
        for (const auto &[w, value] : c.unitChanges)
            unit->Words[w] = value;
        const QString addressFile = folder.File(QStringLiteral("BackupErrorAddress.txt"));
        CancelAfter progress(-1);
        // The old entry has to vanish, as the list is replaced and not appended to.
        QStringList results {QStringLiteral("stale")};
        EXPECT_EQ(Backup::CompareBackupImage(progress, def, *unit, *mine, results, addressFile), c.agree) << c.what;
        EXPECT_EQ(results, c.results) << c.what;
        // The FILE column is the image passed as mine and FROM is the unit's, both as four hex
        // digits. Mine is all zero here, so the first value is 0000 throughout.
        EXPECT_EQ(AddressLines(addressFile), QStringList {QStringLiteral("ADDRESS,FILE,FROM")} + c.addresses) << c.what;
        // Progress goes one step per word whether or not it differs, and also when the definition
        // could not be read.
        EXPECT_EQ(progress.steps, STBACKUPIMAGE::kWords) << c.what;
    }
    // The list's two columns from a result line.
    EXPECT_EQ(Backup::ResultName(QStringLiteral("\"Tool record A\",17")), QStringLiteral("Tool record A"));
    EXPECT_EQ(Backup::ResultCount(QStringLiteral("\"Tool record A\",17")), 17);
}

TEST(BackupCheck, CancelEndsAtTheCurrentWord)
{
    TempProgramFolder folder;
    const QString def = folder.File(QStringLiteral("BackupCheck.dls"));
    ASSERT_TRUE(WriteBytes(def, "R000000,48000,0,Low\n"));
    auto mine = Image();
    auto unit = Image();
    unit->Words[999] = 1;
    unit->Words[1000] = 2;      // the first word not compared
    unit->Words[40000] = 3;
    // After 1000 steps words 0 to 999 are done and the cancel is seen before word 1000. The
    // difference at 999 therefore counts, and those at 1000 and 40,000 do not.
    CancelAfter progress(1000);
    const QString addressFile = folder.File(QStringLiteral("BackupErrorAddress.txt"));
    const Backup::TCheckOutcome out = Backup::CompareImages(progress, def, *unit, *mine, addressFile);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.compared, 1000);
    EXPECT_FALSE(out.agree);
    EXPECT_EQ(out.results, QStringList {QStringLiteral("\"Low\",1")});
    // A cancelled check still leaves a complete address file for the words it did compare.
    EXPECT_EQ(AddressLines(addressFile), (QStringList {QStringLiteral("ADDRESS,FILE,FROM"), QStringLiteral("R000999,0000,0001")}));
}

TEST(BackupCheck, RunsOnAWorkerAndStopsAtItsCancel)
{
    TempProgramFolder folder;
    const QString def = folder.File(QStringLiteral("BackupCheck.dls"));
    ASSERT_TRUE(WriteBytes(def, "R000000,48000,0,Low\nR503000,16576,0,High\n"));
    auto mine = Image(3);
    auto unit = Image(4);                   // every word differs
    const QString addressFile = folder.File(QStringLiteral("BackupErrorAddress.txt"));

    // Whole, its progress relayed to the job's state.
    Backup::TCheckOutcome whole;
    TWorkerJob job;
    // The lambda writes to locals of this test by reference, so they are read only after
    // WaitForEnd has succeeded.
    ASSERT_TRUE(job.Start([&](IProgress &p) {
        whole = Backup::CompareImages(p, def, *unit, *mine, addressFile);
        return 0;
    }));
    ASSERT_TRUE(job.WaitForEnd(60000));
    EXPECT_EQ(job.State().mainPosition, STBACKUPIMAGE::kWords);
    // The two ranges cover the image without a gap: 48,000 + 16,576 = 64,576 differences, one for
    // each word.
    EXPECT_EQ(whole.results, (QStringList {QStringLiteral("\"Low\",48000"), QStringLiteral("\"High\",16576")}));

    // Cancelled at once: it ends at the word it was at, and its files say so.
    Backup::TCheckOutcome part;
    TWorkerJob second;
    // A cancel given before Start still holds for the job started afterwards.
    second.Cancel();
    ASSERT_TRUE(second.Start([&](IProgress &p) {
        part = Backup::CompareImages(p, def, *unit, *mine, addressFile);
        return 0;
    }));
    ASSERT_TRUE(second.WaitForEnd(60000));
    EXPECT_TRUE(part.cancelled);
    EXPECT_EQ(part.compared, 0);
    // Agreement means that no difference was found up to the cancel. With nothing compared it is
    // true, so a caller has to look at the cancelled flag as well.
    EXPECT_TRUE(part.agree);
    // The first run left 64,576 address lines in this file. The cancelled run replaces them with
    // the header alone.
    EXPECT_EQ(AddressLines(addressFile), QStringList {QStringLiteral("ADDRESS,FILE,FROM")});
}

// ---- the others view ----

TEST(BackupOthers, ZeroImageShowsTheDefaults)
{
    auto image = Image();
    const Backup::TOthersValues v = Backup::OthersValues(*image);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(v.device[c], QStringLiteral("PC App")) << c;
        EXPECT_EQ(v.baud[c], QStringLiteral("0")) << c;
    }
    EXPECT_EQ(v.deviceType, QStringLiteral("None"));
    EXPECT_EQ(v.ip[0] + v.ip[3] + v.mask[1] + v.gateway[2], 0);
    // Zero does not mean "No" for each setting: this one and the zero calibration show "Yes" for
    // it, the history and PC items below show "No".
    EXPECT_EQ(v.comCheck, QStringLiteral("Yes"));
    EXPECT_EQ(v.zeroCal, QStringLiteral("Yes"));
    EXPECT_EQ(v.operationHistory, QStringLiteral("No"));
    EXPECT_EQ(v.pcNumerical, QStringLiteral("No"));
    EXPECT_EQ(v.pcWave, QStringLiteral("No"));
    EXPECT_EQ(v.judgingMethod, QStringLiteral("Default"));
    EXPECT_EQ(v.printerTrigger, -1) << "item R000685 - 1: nothing chosen";
    EXPECT_EQ(v.jog[0], QStringLiteral("0.00"));
    EXPECT_EQ(v.sysHome, QStringLiteral("0.00"));
    for (int d = 0; d < 2; ++d)
        for (int r = 1; r <= Backup::kStaticRows; ++r)
            ASSERT_EQ(Backup::StaticCodeText(Backup::StaticCode(*image, d, r)), QStringLiteral("0000")) << d << " " << r;
}

TEST(BackupOthers, WordsBecomeTheShownTexts)
{
    auto image = Image();
    // The wait is divided by 1000 and cut toward zero: 2999 shows as 2, and -1500 further down as
    // -1.
    image->Words[691] = 2999;
    image->Words[13] = 4;
    PutLong(*image, 100, 38400);
    PutLong(*image, 102, 0x00020005);       // CH1: "Printer"
    PutLong(*image, 106, 0x00020006);       // RS-485: a code without a name
    // Each address word holds two octets with the high one first: 0x7F2A is 127 and 42.
    image->Words[16] = 0x7F2A;              // 127.42.
    image->Words[17] = 0x0102;              // 1.2
    const char sixteen[] = "ABCDEFGHIJKLMNOP";
    // The name is packed two characters to a word, the first in the high byte. Sixteen characters
    // fill the 8 words and leave no room for a NUL, so the reader has to stop at the end of the
    // field by itself.
    for (int i = 0; i < 8; ++i)
        image->Words[30 + i] = uint16_t(uint8_t(sixteen[2 * i]) << 8 | uint8_t(sixteen[2 * i + 1]));
    image->Words[47128] = uint16_t(-150);   // JOG 0: -1.50
    PutLong(*image, 47216 + 4, 1234567);    // area 2 upper
    image->Words[692] = 4 | 2;
    image->Words[190] = 2;
    // The image keeps 16 codes per bank but the view shows 14, so the row is 14 * bank + data + 1:
    // 14 + 3 + 1 = 18 here, and 98 + 13 + 1 = 112 for the last one.
    image->Words[400 + 16 + 3] = 0x1A2B;    // input bank 1 data 3: row 18
    image->Words[530 + 16 * 7 + 13] = 254;  // output bank 7 data 13: row 112
    Backup::TOthersFormats formats;
    formats.speed = QStringLiteral("%1.1f");
    const Backup::TOthersValues v = Backup::OthersValues(*image, formats);
    EXPECT_EQ(v.pjWait, QStringLiteral("2"));
    EXPECT_EQ(v.deviceType, QString());
    EXPECT_EQ(v.baud[0], QStringLiteral("38400"));
    EXPECT_EQ(v.device[0], QStringLiteral("Printer"));
    // The unknown code must give an empty text and not repeat the name found for the port before
    // it.
    EXPECT_EQ(v.device[1], QString()) << "a code without a name, after a named one";
    EXPECT_EQ(v.ip[0], 127);
    EXPECT_EQ(v.ip[1], 42);
    EXPECT_EQ(v.ip[2], 1);
    EXPECT_EQ(v.ip[3], 2);
    EXPECT_EQ(v.stationName, QStringLiteral("ABCDEFGHIJKLMNOP"));
    // Only the speed format was changed, so the jog speed has one decimal while the area limit
    // below keeps the default two.
    EXPECT_EQ(v.jog[0], QStringLiteral("-1.5"));
    EXPECT_EQ(v.areaUpper[1], QStringLiteral("12345.67"));
    EXPECT_EQ(v.useFLdrt, 2);
    EXPECT_EQ(v.usePLdrt, 1);
    EXPECT_EQ(v.pcNumerical, QStringLiteral("No"));
    EXPECT_EQ(v.pcWave, QStringLiteral("Yes"));
    EXPECT_EQ(Backup::StaticCodeText(Backup::StaticCode(*image, 0, 18)), QStringLiteral("1A2B"));
    EXPECT_EQ(Backup::StaticCodeText(Backup::StaticCode(*image, 1, 112)), QString());
    // A row past the last one gives -1, which cannot be mistaken for a code from a 16-bit word.
    EXPECT_EQ(Backup::StaticCode(*image, 0, 113), -1);

    image->Words[691] = uint16_t(-1500);
    image->Words[30] = 0x4142;
    image->Words[31] = 0x4300;
    image->Words[32] = 0x4445;              // after the NUL: not shown
    const Backup::TOthersValues w = Backup::OthersValues(*image);
    EXPECT_EQ(w.pjWait, QStringLiteral("-1"));
    EXPECT_EQ(w.stationName, QStringLiteral("ABC"));
}

namespace {
// A print surface that also remembers the page of each text. textPages runs parallel to the base's
// texts, so DrawText has to add one entry to it for each text the base stores. PageOf gives the
// page of the first equal text, or -1 if it was not drawn.
struct PagedSurface : FakePrintSurface {
    QList<int> textPages;
    void DrawText(int x, int y, const QString &text) override
    {
        FakePrintSurface::DrawText(x, y, text);
        textPages << page;
    }
    int PageOf(const QString &text) const
    {
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].text == text)
                return textPages[i];
        return -1;
    }
};
} // namespace

TEST(BackupOthers, PrintPutsEachDirectionOfCodesOnItsOwnPage)
{
    TempProgramFolder folder;
    auto image = Image();
    for (int w = 530; w < 658; ++w)
        image->Words[w] = 254;              // every output code not set
    // These are the first two input codes, 49 and 50. The second is given the long item text by
    // the lookup below.
    image->Words[400] = 0x0031;
    image->Words[401] = 0x0032;
    const QString longItem = QStringLiteral("Judge result of the load at the end of pressing");
    PagedSurface surface;
    {
        // The layout lives in its own block, so it is gone before the surface is examined.
        TPrintLayout print(surface);
        const Backup::TStaticItemText items = [&longItem](int d, int code) {
            return code == 0x32 ? longItem : QStringLiteral("item %1 %2").arg(d).arg(code);
        };
        ASSERT_TRUE(Backup::PrintOthers(print, Backup::OthersValues(*image), *image, items, QStringLiteral("2026/12/17")));
    }
    EXPECT_TRUE(surface.ended);
    EXPECT_EQ(surface.title, QStringLiteral("Backup others"));
    const int settings = surface.PageOf(QStringLiteral("Port setting"));
    const int input = surface.PageOf(QStringLiteral("Input"));
    const int output = surface.PageOf(QStringLiteral("Output"));
    EXPECT_GT(input, settings);
    // All input codes have to fit on one page for this to hold.
    EXPECT_EQ(output, input + 1) << "the Output codes start a new page, all 254 as they are";
    EXPECT_EQ(surface.PageOf(QStringLiteral("item 0 49")), input);
    // An item text wider than its column runs on over the empty columns up to the rule's end.
    EXPECT_EQ(surface.PageOf(longItem), input);
    EXPECT_EQ(surface.PageOf(QStringLiteral("0031")), input);
    EXPECT_EQ(surface.PageOf(QStringLiteral("00FE")), -1) << "254 prints neither code nor text";
    EXPECT_EQ(surface.PageOf(QStringLiteral("item 1 254")), -1);
    EXPECT_EQ(surface.PageOf(QStringLiteral("The printing date : 2026/12/17")), settings);
    // Each code page's caption lies between its two rules across the page.
    for (const int page : {input, output}) {
        int captionY = -1;
        // The caption is on both code pages, so it is searched by page and not by text alone.
        for (int i = 0; i < surface.texts.size(); ++i)
            if (surface.textPages[i] == page && surface.texts[i].text == QLatin1String("Anybus static"))
                captionY = surface.texts[i].y;
        int widest = 0;
        for (const auto &l : surface.lines)
            if (l.page == page)
                widest = std::max(widest, l.x2 - l.x1);
        // The rules across the page are recognised as the widest lines on it, which leaves out
        // vertical lines and shorter rules. They are kept in the order drawn, so the first two are
        // the pair around the caption.
        QList<int> rules;
        for (const auto &l : surface.lines)
            if (l.page == page && l.x2 - l.x1 == widest)
                rules << l.y1;
        // This is an ASSERT because the next two lines index the list.
        ASSERT_GE(rules.size(), 2) << page;
        EXPECT_LT(rules[0], captionY) << page;
        EXPECT_GT(rules[1], captionY) << page;
    }

    PagedSurface cancelled;
    cancelled.answer = false;
    TPrintLayout print(cancelled);
    // With the surface answering no, PrintOthers returns false before it draws any text. That is
    // why an empty item lookup can be passed here.
    EXPECT_FALSE(Backup::PrintOthers(print, Backup::OthersValues(*image), *image, {}, QString()));
    EXPECT_TRUE(cancelled.texts.isEmpty());
}
