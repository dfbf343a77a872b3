// The vocabulary files and the lookups the translator and the editor share.
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
const QString kOpcd = QStringLiteral("opcd");
const QString kOplnd = QStringLiteral("oplnd");

TEST(ProgramVocabulary, NamesAndCodesBothWays)
{
    TVocabularyFolder folder;
    const TVocabularyFile code(VocabularyFiles::Code);
    // Decimal, 0x and $ all read; names without regard to case.
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("home"), code), 0x204);
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("IDLE"), code), 0x100);
    // Operand codes can be wider than 16 bits, so the lookup must return the whole value.
    EXPECT_EQ(TProgCode::NameToCode(kOplnd, QStringLiteral("ptbl1"), code), 0x0100E000);
    // Missing, or no integer: 0xFFFF.
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("bogus"), code), 0xFFFF);
    EXPECT_EQ(TProgCode::NameToCode(kOplnd, QStringLiteral("badcode"), code), 0xFFFF);
    // Starts with a text so that a lookup which forgets to set the name cannot pass.
    QString name = QStringLiteral("stale");
    // Two names of one code: the first in file order.
    EXPECT_TRUE(TProgCode::CodeToName(kOpcd, 0x100, code, name));
    EXPECT_EQ(name, QStringLiteral("nop"));
    EXPECT_TRUE(TProgCode::CodeToName(kOplnd, int32_t(0xF100), code, name));
    EXPECT_EQ(name, QStringLiteral("end"));
    // The name still holds "end" from the call before. A failed lookup must empty it, or the
    // caller would show the previous name.
    EXPECT_FALSE(TProgCode::CodeToName(kOpcd, 0, code, name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(TProgCode::CodeToName(kOpcd, 0x777, code, name));
    EXPECT_TRUE(name.isEmpty());
}

TEST(ProgramVocabulary, MissingFilesGiveDefaults)
{
    // The folder has no vocabulary files at all, and the lookups must still answer with their
    // defaults.
    TempProgramFolder empty;
    const TVocabularyFile code(VocabularyFiles::Code);
    const TVocabularyFile ops(VocabularyFiles::Operands1);
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("end"), code), 0xFFFF);
    QString name;
    EXPECT_FALSE(TProgCode::CodeToName(kOpcd, 0x101, code, name));
    EXPECT_FALSE(TProgCode::HasOperandList(QStringLiteral("speed"), ops));
    // Without a list the answer is -1, the same as for an operand that the list does not contain.
    EXPECT_EQ(TProgCode::IsOperandAllowed(QStringLiteral("speed"), QStringLiteral("#1"), ops), -1);
    // Cell 2 holds the opcode and cell 3 the first operand. The column passed to the functions
    // uses the same numbering.
    QString cells[7] = {QString(), QString(), QStringLiteral("speed"), QStringLiteral("#1")};
    EXPECT_EQ(TProgCode::GetImmediateType(3, cells, code), 0);
    // Filled beforehand to show that a failed GetOperandInput leaves the caller's range as it was.
    STKEYRANGE range = MakeKeyRange(1, 2, 3, QStringLiteral("kept"), QString());
    EXPECT_FALSE(TProgCode::GetOperandInput(3, cells, range));
    EXPECT_STREQ(range.title, "kept");
}

TEST(ProgramVocabulary, FilesAreFoundWithoutRegardToCaseAndReadAfresh)
{
    TempProgramFolder folder;
    // File name, section and key all differ in case from what the lookup asks for.
    WriteTextFile(folder.File(QStringLiteral("CODE.DIN")), "[OPCD]\nEnd=0x101\n");
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("end"), TVocabularyFile(VocabularyFiles::Code)), 0x101);
    // The first TVocabularyFile was a temporary and is gone. A new object must read the changed
    // text, so nothing may be kept from one object to the next.
    WriteTextFile(folder.File(QStringLiteral("CODE.DIN")), "[opcd]\nend=0x102\n");
    EXPECT_EQ(TProgCode::NameToCode(kOpcd, QStringLiteral("end"), TVocabularyFile(VocabularyFiles::Code)), 0x102);
}

TEST(ProgramVocabulary, OperandsAllowedByPosition)
{
    TVocabularyFolder folder;
    const TVocabularyFile ops1(VocabularyFiles::Operands1);
    const TVocabularyFile ops2(VocabularyFiles::Operands2);
    const TVocabularyFile code(VocabularyFiles::Code);
    struct Case {
        const char *opcode, *operand;
        // Each operand position has its own file, so the same pair can be allowed in one and
        // refused in the other, as "speed" with "down" shows.
        const TVocabularyFile *file;
        int allowed;
    };
    const Case cases[] = {
        {"speed", "#12.5", &ops1, 0},         // a "#" key: any immediate
        {"speed", "#not a number", &ops1, 0},
        {"speed", "down", &ops1, -1},         // plain names need their key
        {"speed", "down", &ops2, 0},
        {"speed", "DOWN", &ops2, -1},         // exactly, case included
        {"jmp_ge", "load", &ops1, 0},
        {"jmp_ge", "#5", &ops1, -1},          // no "#" key
        {"copy", "reg1", &ops1, 0},           // through "*"
        {"copy", "ptbl1", &ops1, 0},          // through "*" twice
        {"copy", "zzz", &ops1, -1},           // the chain turns back on itself and ends
        {"Copy", "reg1", &ops1, 0},           // section names without regard to case
        {"nop", "reg1", &ops1, -1},           // no section
    };
    // A result of 0 means allowed and -1 refused, so the value must not be used as a bool.
    for (const Case &c : cases)
        EXPECT_EQ(TProgCode::IsOperandAllowed(QString::fromUtf8(c.opcode), QString::fromUtf8(c.operand), *c.file),
                  c.allowed)
            << c.opcode << " " << c.operand;
    // The case-other name has a code all the same.
    EXPECT_EQ(TProgCode::NameToCode(kOplnd, QStringLiteral("DOWN"), code), 0xF400);
    EXPECT_TRUE(TProgCode::HasOperandList(QStringLiteral("speed"), ops1));
    // "end" is a known opcode but takes no first operand, so it has no section in this file.
    EXPECT_FALSE(TProgCode::HasOperandList(QStringLiteral("end"), ops1));
}

TEST(ProgramVocabulary, ImmediateTexts)
{
    // What follows the "#" must read as one finite number, with blanks around it allowed.
    // Everything else gives 0, including 1e40, which is above the largest float of about 3.4e38.
    const struct {
        const char *text;
        float value;
    } cases[] = {
        {"#12.5", 12.5f}, {"#-3", -3.0f}, {"# 7 ", 7.0f}, {"#1e3", 1000.0f},
        {"#e", 0.0f},     {"#1e", 0.0f},  {"#abc", 0.0f}, {"#", 0.0f},
        {"#1e40", 0.0f},  // beyond a single
        {"#nan", 0.0f},   {"#inf", 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TProgCode::ParseImmediate(QString::fromUtf8(c.text)), c.value) << c.text;
    // The type decides the number of decimals: two for a stroke, none for a time.
    EXPECT_EQ(ImmediateText(OperandType::Stroke, 12.5f), QStringLiteral("#12.50"));
    EXPECT_EQ(ImmediateText(OperandType::Time, 500.0f), QStringLiteral("#500"));
    // The text shows what the unit gets: factor-1 types keep no fraction, nothing is rounded up.
    EXPECT_EQ(ImmediateText(OperandType::ExStroke, -0.29f), QStringLiteral("#0.00"));
    EXPECT_EQ(ImmediateText(OperandType::ExStroke, 12.5f), QStringLiteral("#12.00"));
    EXPECT_EQ(ImmediateText(OperandType::Time, 1.5f), QStringLiteral("#1"));
    EXPECT_EQ(ImmediateText(OperandType::Time, 0.5f), QStringLiteral("#0"));
    // 0.29f lies just below 0.29, and 100 times that in double precision is about 28.9999992.
    // Simply cutting it off would show 0.28, so this pins the correct text.
    EXPECT_EQ(ImmediateText(OperandType::Stroke, 0.29f), QStringLiteral("#0.29"));
    EXPECT_EQ(ImmediateText(OperandType::Stroke, -0.29f), QStringLiteral("#-0.29"));
    EXPECT_EQ(ImmediateText(OperandType::Acc, 3.0f), QStringLiteral("#3"));
    // A type without an immediate form gives an empty text, whether it is unknown, like 0x90, or
    // symbolic.
    EXPECT_EQ(ImmediateText(0x90, 3.0f), QString());
    EXPECT_EQ(ImmediateText(OperandType::Symbolic, 3.0f), QString());
}

TEST(ProgramVocabulary, ImmediateTypeByPrefixes)
{
    // In a row the first field is the type and the fields after it are prefixes. The trailing
    // comma of row z is deliberate input, as it yields an empty prefix.
    const TVocabularyFile code = TVocabularyFile::FromBytes(
        "[code_opld1]\nx=0x20,mov,pos\ny=bad,wait\n"
        "[code_opld2]\nx=0x10,ld\nz=0x40,\n");
    const auto type = [&](int column, const char *opcode, const char *op1) {
        QString cells[7] = {QString(), QString(), QString::fromUtf8(opcode), QString::fromUtf8(op1)};
        return int(TProgCode::GetImmediateType(column, cells, code));
    };
    EXPECT_EQ(type(3, "mov_abs", "#1"), 0x20);     // the opcode's beginning
    EXPECT_EQ(type(3, "other", "pos"), 0x20);      // or the first operand's
    EXPECT_EQ(type(3, "Mov_abs", "#1"), 0);        // case counts
    EXPECT_EQ(type(3, "wait", "#1"), 0);           // a first field that is no number
    // Row z would match too through its empty prefix, so the result shows that the earlier
    // matching row decides.
    EXPECT_EQ(type(4, "jmp", "ld_now"), 0x10);     // column 4 reads code_opld2
    EXPECT_EQ(type(4, "anything", "x"), 0x40);     // an empty prefix matches every row
}

TEST(ProgramVocabulary, KeypadRangeOfAnImmediate)
{
    TempProgramFolder folder;
    // The three types lead to the section [SPD] for 0x30, to [pio] for 0x50 and to no section for
    // 0x90.
    WriteTextFile(folder.File(VocabularyFiles::Code),
                  "[code_opld1]\np=0x50,out\ns=0x30,spd\nq=0x90,odd\n");
    // A cut by bytes alone could leave the first half of the last character at the end of the
    // title.
    const QByteArray longTitle = QByteArray(86, 'T') + "\xC3\xA9";      // 88 bytes, the last a 2-byte character
    WriteTextFile(folder.File(VocabularyFiles::Input),
                  "[SPD]\ndp=2\nmin=-100.5\nmax=100.5\ntitle=" + longTitle + "\nunit=mm/s\n"
                  "[pio]\ndp=100\nmin=$0\nmax=0xFFFF\nmax16=4095\nmax8=127\n");
    // GetOperandInput is given no vocabulary object and reads from the program folder, so both
    // files must be written before the first call.
    const auto input = [](const char *opcode, const char *op1, STKEYRANGE &r) {
        QString cells[7] = {QString(), QString(), QString::fromUtf8(opcode), QString::fromUtf8(op1)};
        return TProgCode::GetOperandInput(3, cells, r);
    };
    STKEYRANGE r {};
    ASSERT_TRUE(input("spd", "#1", r));
    EXPECT_EQ(r.decimals, 2);
    EXPECT_EQ(r.Min, -100.5);
    EXPECT_EQ(r.Max, 100.5);
    EXPECT_EQ(std::strlen(r.title), 86u);   // cut before the character that does not fit
    EXPECT_STREQ(r.unit, "mm/s");
    ASSERT_TRUE(input("out", "port", r));   // no "." keeps max
    // A dp of 100 is not a number of decimals but selects hexadecimal entry.
    EXPECT_EQ(r.decimals, KEYRANGE_HEX);
    EXPECT_EQ(r.Max, 65535);
    // The ending of the first operand picks the limit: ".w" takes max16 and ".b0" takes max8,
    // while a plain name keeps max.
    ASSERT_TRUE(input("out", "port.w", r));
    EXPECT_EQ(r.Max, 4095);
    ASSERT_TRUE(input("out", "port.b0", r));
    EXPECT_EQ(r.Max, 127);
    // A value that no section supplies, so any write by the failing call would show.
    r.Max = -1;
    EXPECT_FALSE(input("out", "port.abc", r));
    EXPECT_EQ(r.Max, -1);                   // untouched
    // A type outside the table reads every key's default.
    ASSERT_TRUE(input("odd", "#1", r));
    EXPECT_EQ(r.decimals, 0);
    EXPECT_EQ(r.Max, 0);
    EXPECT_STREQ(r.title, "");
    // PIO defaults without the keys.
    WriteTextFile(folder.File(VocabularyFiles::Input), "[PIO]\ndp=100\n");
    ASSERT_TRUE(input("out", "port.b0", r));
    EXPECT_EQ(r.Max, 255);
    ASSERT_TRUE(input("out", "port.w", r));
    EXPECT_EQ(r.Max, 65535);
}

TEST(ProgramImage, ToolTypeNameFillsItsSixteenBytes)
{
    STPROGRAM p {};
    // Exactly 16 characters leave no room for a terminator, so readers of the field must stop at
    // its length and not search for a NUL.
    SetProgramToolName(p, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(std::memcmp(p.ToolTypeName, "ABCDEFGHIJKLMNOP", 16), 0);   // no NUL inside
    // Shows that no terminator was written past the name into the reserved words.
    EXPECT_EQ(p.Reserved[0], 0);
    EXPECT_EQ(ProgramToolName(p), QStringLiteral("ABCDEFGHIJKLMNOP"));
    SetProgramToolName(p, QStringLiteral("ABCDEFGHIJKLMNOPQR"));
    EXPECT_EQ(ProgramToolName(p), QStringLiteral("ABCDEFGHIJKLMNOP"));
    // In UTF-8 the last character takes two bytes, which makes 17 in all. It is dropped as a
    // whole, and 15 characters remain.
    SetProgramToolName(p, QString(15, QLatin1Char('x')) + QChar(0xE9));   // would end half a character
    EXPECT_EQ(ProgramToolName(p), QString(15, QLatin1Char('x')));
    // The field still holds the longer name from before, so a short name must also clear what lies
    // behind it.
    SetProgramToolName(p, QStringLiteral("AB"));
    EXPECT_EQ(ProgramToolName(p), QStringLiteral("AB"));
    EXPECT_EQ(p.ToolTypeName[2], 0);
}
}
