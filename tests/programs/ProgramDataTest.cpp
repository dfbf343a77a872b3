// The vocabulary, messages, tool table and demo program shipped in data/.
#include "ProgramEditor.h"
#include "ProgramFiles.h"
#include "ProgramMacro.h"
#include "ProgramTestSupport.h"
#include "Simulation.h"
#include "WinComms.h"
#include "ToolTable.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The shipped files are only read: every test may point at them at once.
class ShippedData : public ::testing::Test {
protected:
    // The program folder is static state that outlives a test, so it is set again before each one,
    // and TearDown replaces it so that later tests do not inherit this path. The macro has to
    // expand to a string literal, because the compiler joins it to "/data".
    void SetUp() override { ProgramFolder::SetPath(QStringLiteral(VAROMEK_SOURCE_DIR "/data")); }
    void TearDown() override { ProgramFolder::SetPath(QString()); }
};

// The opcodes the unit's interpreter executes.
bool Executed(int code)
{
    // The set is built on the first call and kept. The codes have gaps, 0x207 for one, and 0x409
    // is followed by 0x410, so a range test would accept codes that are not listed. 0xFFFF, the
    // lookup's answer for an unknown name, is not in it either, so an unknown opcode fails the
    // same check.
    static const QSet<int> codes = {0x100, 0x101, 0x120, 0x130, 0x131, 0x200, 0x201, 0x202, 0x203, 0x204, 0x205,
                                    0x206, 0x208, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x400, 0x401,
                                    0x402, 0x403, 0x404, 0x405, 0x406, 0x407, 0x408, 0x409, 0x410, 0x500, 0x600,
                                    0x601, 0x700, 0x701, 0x702, 0x703, 0x800, 0x801, 0x802, 0x803, 0x900, 0x901,
                                    0x902};
    return codes.contains(code);
}

// The plain names a section allows, "*" followed; immediate: a "#" key on the way.
void Allowed(const TVocabularyFile &file, const QString &section, QStringList &names, bool &immediate,
             QStringList &path)
{
    // The path holds the sections being expanded at this moment, in lower case because section
    // names are matched without regard to case. Each call adds its own section here and takes it
    // off again at the end.
    path << section.toLower();
    for (const auto &kv : file.Keys(section)) {
        if (kv.first.startsWith(QLatin1Char('#')))
            immediate = true;
        else if (kv.first.startsWith(QLatin1Char('*'))) {
            // The value of a "*" key names the section to follow. A missing section and one
            // without keys look alike here, and both fail. EXPECT lets the walk go on, so one run
            // reports every bad link it meets.
            EXPECT_FALSE(file.Keys(kv.second).isEmpty()) << "\"*\" to a missing section " << qPrintable(kv.second);
            // Stops the recursion when sections refer to each other: with A to B and B back to A,
            // A is still on the path when B is read and is not entered again.
            if (!path.contains(kv.second.toLower()))
                Allowed(file, kv.second, names, immediate, path);
        } else
            names << kv.first;
    }
    // Taking the section off lets a neighbouring branch enter it again. Its names are then
    // appended twice, which does no harm because the callers check each name or take the first.
    path.removeLast();
}

// What one operand column accepts for an opcode: the plain names, those of "*" sections expanded
// in place, and whether a "#" key turned up in any section visited.
struct TPosition {
    QStringList names;
    bool immediate = false;
};

// Starts at the section named like the opcode, with a fresh path for each call. An opcode with no
// keys there gives no names and no immediate, which the callers read as a column that takes no
// operand.
TPosition Position(const TVocabularyFile &file, const QString &opcode)
{
    TPosition p;
    QStringList path;
    Allowed(file, opcode, p.names, p.immediate, path);
    return p;
}

// Takes the opcodes from the code file itself, so an opcode added to the vocabulary enters the
// tests below without a change here.
QStringList Opcodes(const TVocabularyFile &code)
{
    QStringList names;
    for (const auto &kv : code.Keys(QStringLiteral("opcd")))
        names << kv.first;
    return names;
}

TEST_F(ShippedData, EveryNameHasACodeTheUnitsExecute)
{
    const TVocabularyFile code(VocabularyFiles::Code);
    const TVocabularyFile menu(VocabularyFiles::Opcodes);
    const QStringList opcodes = Opcodes(code);
    // Without this lower bound an unread or empty vocabulary would let the loops below pass
    // without checking anything.
    ASSERT_GT(opcodes.size(), 40);
    for (const QString &name : opcodes) {
        const int c = TProgCode::NameToCode(QStringLiteral("opcd"), name, code);
        EXPECT_TRUE(Executed(c)) << qPrintable(name) << " " << c;
    }
    // Menu items are counted across all sections of the menu file. The name lookup shows that each
    // item is a known opcode, and the total is then compared with the number of opcodes.
    int menuItems = 0;
    for (const QString &section : menu.Sections())
        for (const auto &kv : menu.Keys(section)) {
            ++menuItems;
            EXPECT_NE(TProgCode::NameToCode(QStringLiteral("opcd"), kv.first, code), 0xFFFF) << qPrintable(kv.first);
        }
    EXPECT_EQ(menuItems, opcodes.size()) << "every opcode is in the menu once";
    // Every operand an opcode allows has a code, and every section of an operand file either
    // belongs to an opcode or is reached through "*".
    for (const QString &fileName : {VocabularyFiles::Operands1, VocabularyFiles::Operands2}) {
        const TVocabularyFile ops(fileName);
        // Collects, in lower case, the sections named after an opcode and those an opcode's own
        // section links to directly. Deeper links are left to the scan over all sections further
        // down.
        QSet<QString> reached;
        for (const QString &opcode : opcodes) {
            const TPosition p = Position(ops, opcode);
            // Both operand files are checked against the same "oplnd" section, so a name has one
            // code whichever column it stands in.
            for (const QString &n : p.names)
                EXPECT_NE(TProgCode::NameToCode(QStringLiteral("oplnd"), n, code), 0xFFFF)
                    << qPrintable(fileName) << " " << qPrintable(opcode) << " " << qPrintable(n);
            reached.insert(opcode.toLower());
            for (const auto &kv : ops.Keys(opcode))
                if (kv.first.startsWith(QLatin1Char('*')))
                    reached.insert(kv.second.toLower());
        }
        for (const QString &section : ops.Sections()) {
            bool viaStar = reached.contains(section.toLower());
            // Finds sections linked from another section rather than from an opcode. If an opcode
            // links to A and A links to B, B is not in the set above, but A's "*" key names it
            // here.
            for (const QString &other : ops.Sections())
                for (const auto &kv : ops.Keys(other))
                    viaStar = viaStar || (kv.first.startsWith(QLatin1Char('*')) && kv.second.compare(section, Qt::CaseInsensitive) == 0);
            EXPECT_TRUE(viaStar) << qPrintable(fileName) << " section " << qPrintable(section) << " is never used";
        }
    }
    // Names with fixed roles.
    EXPECT_EQ(TProgCode::NameToCode(QStringLiteral("oplnd"), QStringLiteral("load"), code) & 0xFFFF, 0x1020);
    for (const char *role : {"end", "home", "zero_cal", "clct", "judge"})
        EXPECT_NE(TProgCode::NameToCode(QStringLiteral("opcd"), QString::fromUtf8(role), code), 0xFFFF) << role;
    for (const char *role : {"begin", "end"})
        EXPECT_NE(TProgCode::NameToCode(QStringLiteral("oplnd"), QString::fromUtf8(role), code), 0xFFFF) << role;
}

// An immediate needs a type before its text can be turned into a number, so wherever an operand
// file permits "#", the type lookup must answer something other than 0.
TEST_F(ShippedData, EveryImmediateHasAType)
{
    const TVocabularyFile code(VocabularyFiles::Code);
    const TVocabularyFile ops1(VocabularyFiles::Operands1);
    const TVocabularyFile ops2(VocabularyFiles::Operands2);
    for (const QString &opcode : Opcodes(code)) {
        const TPosition first = Position(ops1, opcode);
        const TPosition second = Position(ops2, opcode);
        if (first.immediate) {
            // The cells are laid out as in a grid row: index 2 is the opcode, 3 the first operand
            // and 4 the second. The first argument of GetImmediateType is the column asked about,
            // and the cells not given stay empty.
            QString cells[7] = {QString(), QString(), opcode, QStringLiteral("#1")};
            EXPECT_NE(TProgCode::GetImmediateType(3, cells, code), 0) << qPrintable(opcode);
        }
        if (!second.immediate)
            continue;
        // The type of a second operand may depend on the first, so each first operand the opcode
        // allows is tried in turn, with "#1" standing for an immediate one.
        QStringList firsts = first.names;
        if (first.immediate)
            firsts << QStringLiteral("#1");
        for (const QString &op1 : firsts) {
            QString cells[7] = {QString(), QString(), opcode, op1, QStringLiteral("#1")};
            EXPECT_NE(TProgCode::GetImmediateType(4, cells, code), 0) << qPrintable(opcode) << " " << qPrintable(op1);
        }
    }
}

TEST_F(ShippedData, EveryOpcodeTranslatesWithAnAllowedOperand)
{
    const TVocabularyFile code(VocabularyFiles::Code);
    const TVocabularyFile ops1(VocabularyFiles::Operands1);
    const TVocabularyFile ops2(VocabularyFiles::Operands2);
    for (const QString &opcode : Opcodes(code)) {
        TProgramRows rows;
        TProgCode translator(&rows);
        // The fields are tag, opcode, first operand, second operand and jump tag. Row 2 stays
        // empty for the opcode under test, between a home step that carries tag 9 and the end
        // step.
        FillRows(rows, {"9|home|#10.00||", "", "|end|||"});
        // Prefers an immediate over a name. For a column that takes no operand, value(0) on the
        // empty list returns an empty string instead of failing as an index would.
        const auto pick = [](const TPosition &p) {
            return p.immediate ? QStringLiteral("#1") : p.names.value(0);
        };
        rows.SetCell(2, ProgramGrid::Opcode, opcode);
        rows.SetCell(2, ProgramGrid::Operand1, pick(Position(ops1, opcode)));
        rows.SetCell(2, ProgramGrid::Operand2, pick(Position(ops2, opcode)));
        // A jump needs an existing target, and tag 9 is the one on row 1.
        if (opcode.startsWith(QLatin1String("jmp")))
            rows.SetCell(2, ProgramGrid::JumpTag, QStringLiteral("9"));
        STPROGRAM p {};
        SetProgramToolName(p, QStringLiteral("TOOL-A"));
        const int error = translator.EncodeGrid(p);
        // This does not ask for a faultless program. Errors 5, 33 and 7 to 14 fail the test, while
        // other results pass: 6 and 15 are accepted, 7 and 14 are not.
        EXPECT_TRUE(error == 0 || (error != 5 && error != 33 && (error < 7 || error > 14))) << qPrintable(opcode) << " " << error;
    }
}

TEST_F(ShippedData, EveryMessageHasItsText)
{
    const TVocabularyFile messages(VocabularyFiles::Messages);
    QStringList keys = {QStringLiteral("title"), QStringLiteral("WarningTitle")};
    // The numbers are listed one by one because they have gaps: 17, 18 and 23 are not among them.
    // A new message number has to be added here to be covered.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30,
                  31, 32, 33, 100, 101, 102, 200, 201, 202, 999})
        keys << QString::number(n);
    for (const QString &k : keys)
        EXPECT_FALSE(messages.ReadString(QStringLiteral("Message"), k, QString()).isEmpty()) << qPrintable(k);
}

TEST_F(ShippedData, DemoToolTable)
{
    // The structure starts zeroed, so a field the loader leaves alone shows up as 0 in the
    // comparisons. Float fields are compared with a tolerance of a few units in the last place,
    // integer fields exactly.
    STTOOLDATA t {};
    ASSERT_TRUE(LoadToolTable(QStringLiteral("TOOL-A"), t));
    EXPECT_FLOAT_EQ(t.Gear_rate, 1.0f);
    EXPECT_EQ(t.Lead, 500);
    EXPECT_EQ(t.Encoder_Pulse, 10000);
    EXPECT_FLOAT_EQ(t.Full_scale, 500.0f);
    EXPECT_FLOAT_EQ(t.TrqInpMax, 500.0f);
    EXPECT_EQ(t.SpdInpMax, 100);
    EXPECT_FLOAT_EQ(t.max_spd_Q16, 3000.0f);
    EXPECT_GT(t.Maxmum_stroke, 0.0f);
}

TEST_F(ShippedData, DemoProgramChecksCleanAndRoundTrips)
{
    TProgramRows rows;
    TProgramFileHeader header;
    const QString path = QStringLiteral(VAROMEK_SOURCE_DIR "/data/Program/TOOL-A/Demo.dpg");
    ASSERT_TRUE(LoadProgramFile(path, rows, &header));
    EXPECT_EQ(header.toolTypeName, QStringLiteral("TOOL-A"));
    TProgCode translator(&rows);
    // Both images start from {} and get the same tool name before encoding, because memcmp further
    // down compares the whole structure, including steps the program does not use.
    STPROGRAM first {};
    SetProgramToolName(first, header.toolTypeName);
    ASSERT_EQ(translator.EncodeGrid(first), 0) << translator.ErrorCell();
    EXPECT_EQ(translator.FindWarning(first), 0);
    // The translator works on the rows it was given by pointer, so decoding writes into the same
    // grid that is encoded again for the second image.
    ASSERT_TRUE(translator.DecodeToGrid(first));
    STPROGRAM second {};
    SetProgramToolName(second, header.toolTypeName);
    ASSERT_EQ(translator.EncodeGrid(second), 0);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    // The file as the program writes it back is the shipped one.
    TProgramRows again;
    ASSERT_TRUE(LoadProgramFile(path, again, nullptr));
    // Loaded on top of the same rows, so the text compared below rests on both files. Fresh rows
    // are used because decoding has rewritten the first grid.
    ASSERT_TRUE(LoadProgramFile(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Program/TOOL-A/Demo.dpc"), again, nullptr));
    header.unitIndex = -1;
    // A comparison byte by byte: line ends, separators and the way numbers are written all count,
    // not just the values.
    EXPECT_EQ(ProgramFileBytes(again, header), ReadTextFile(path));
}
}

// Every shipped macro, filled and inserted into the demo program, still translates.
TEST_F(ShippedData, MacrosTranslateInsideTheDemoProgram)
{
    const QStringList files = MacroFiles(ProgramFolder::File(QStringLiteral("Macro")));
    ASSERT_GE(files.size(), 3);
    // One value for each macro field, in the order of MacroField. A field added to the enumeration
    // would get an empty string here without any complaint from the compiler, so this list must
    // grow with it.
    std::array<QString, MacroField::Count> values = {QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("100"),
                                                     QStringLiteral("500"), QStringLiteral("1"), QStringLiteral("7"),
                                                     QStringLiteral("7")};
    for (const QString &file : files) {
        TMacroRows rows = ReadMacroFile(file);
        ASSERT_FALSE(rows.isEmpty()) << qPrintable(file);
        // The fields are filled in before the rows go into the program, since the translator sees
        // the grid as it stands. Each macro gets a fresh model, so one macro's rows never mix with
        // another's.
        FillMacroRows(rows, values);
        TProgramEditorModel model;
        ASSERT_TRUE(model.Open(ProgramFolder::File(QStringLiteral("Program/TOOL-A/Demo.dpg")), nullptr));
        InsertMacroRows(model, 3, rows);
        STPROGRAM image {};
        SetProgramToolName(image, QStringLiteral("TOOL-A"));
        EXPECT_EQ(model.Code().EncodeGrid(image), 0) << qPrintable(file) << " cell " << model.Code().ErrorCell();
    }
}

// Immediates of the shipped vocabulary, each as a row of the editor: translated, shown again as
// the editor shows it, converted to the unit's words, and taken by the simulation. What the user
// can type (the keypad), what the editor shows, what the unit gets and what the simulation runs
// with are one value; a bit number is a plain bit number whatever register it belongs to.
TEST_F(ShippedData, ImmediatesAreTypedShownSentAndSimulatedAlike)
{
    struct Case {
        const char *opcode, *operand1, *operand2;
        const char *shown;        // the second operand as the editor shows it back
        int32_t unit;             // what the unit's words hold for it
        int keypadDecimals;
        const char *keypadUnit;
    };
    // Fractions are cut, not rounded: 0.99 mm of ex_strk becomes 0, and 1.50 s becomes 1. Load and
    // position keep two decimals by scaling with 100, so 50.00 kN is sent as 5000 and 12.34 mm as
    // 1234.
    const Case cases[] = {
        {"bit_set", "load_reg1", "#3", "#3", 3, 0, ""},
        {"bit_clr", "strk_reg1", "#31", "#31", 31, 0, ""},
        {"jmp_bit_on", "spd_reg1", "#5", "#5", 5, 0, ""},
        {"jmp_bit_off", "inputs", "#2", "#2", 2, 0, ""},
        {"jmp_lt", "tmr_s", "#1.50", "#1", 1, 0, "s"},
        {"jmp_lt", "tmr_ms", "#0.50", "#0", 0, 0, "ms"},
        {"jmp_lt", "tmr_ms", "#500", "#500", 500, 0, "ms"},
        {"jmp_lt", "ex_strk", "#0.99", "#0.00", 0, 0, "mm"},
        {"jmp_lt", "ex_strk", "#12", "#12.00", 12, 0, "mm"},
        {"jmp_lt", "load", "#50.00", "#50.00", 5000, 2, "kN"},
        {"mov_abs", "#10.00", "#12.34", "#12.34", 1234, 2, "mm"},
    };
    for (const Case &c : cases) {
        // Jumps get tag 1, which the home step in the first row carries. Other opcodes leave the
        // jump tag empty.
        const bool jump = QLatin1String(c.opcode).startsWith(QLatin1String("jmp"));
        const QString step = QStringLiteral("|%1|%2|%3|%4").arg(QLatin1String(c.opcode), QLatin1String(c.operand1),
                                                                QLatin1String(c.operand2), jump ? "1" : "");
        const QByteArray middle = step.toUtf8();
        TProgramRows rows;
        FillRows(rows, {"1|home|#50.00||", middle.constData(), "|end|||"});
        TProgCode code(&rows);
        STPROGRAM image {};
        SetProgramToolName(image, QStringLiteral("TOOL-A"));
        ASSERT_EQ(code.EncodeGrid(image), 0) << c.opcode << " " << c.operand2 << " cell " << code.ErrorCell();

        // The row is copied before DecodeToGrid rewrites it, so the keypad is asked about the
        // cells as the user typed them.
        QString cells[ProgramGrid::Columns];
        for (int col = 0; col < ProgramGrid::Columns; ++col)
            cells[col] = rows.Cell(ProgramGrid::FirstDataRow + 1, col);
        STKEYRANGE range {};
        ASSERT_TRUE(TProgCode::GetOperandInput(ProgramGrid::Operand2, cells, range)) << c.opcode << " " << c.operand1;
        EXPECT_EQ(range.decimals, c.keypadDecimals) << c.opcode << " " << c.operand1;
        EXPECT_STREQ(range.unit, c.keypadUnit) << c.opcode << " " << c.operand1;

        ASSERT_TRUE(code.DecodeToGrid(image));
        EXPECT_EQ(rows.Cell(ProgramGrid::FirstDataRow + 1, ProgramGrid::Operand2), QLatin1String(c.shown))
            << c.opcode << " " << c.operand1 << " " << c.operand2;

        // The conversion works in place, so it gets a copy; the simulation below still needs the
        // image as it was encoded.
        STPROGRAM unit = image;
        ASSERT_TRUE(TWinComms::ConvertProgramImage(&unit, 1));
        const auto *words = reinterpret_cast<const uint16_t *>(&unit.Steps[1].Operand2);
        // The converted operand has its high word first: 5000 is 0x0000 and then 0x1388. The cast
        // before the shift keeps it unsigned, and the outer cast restores the sign, so two words
        // of 0xFFFF would read as -1.
        EXPECT_EQ(int32_t(uint32_t(words[0]) << 16 | words[1]), c.unit) << c.opcode << " " << c.operand2;

        TSimulation sim;
        // The simulation is given the unconverted image, yet its step must hold the same number as
        // the unit's words.
        sim.SetProgram(image);
        EXPECT_EQ(sim.Step(1).Operand2, c.unit) << c.opcode << " " << c.operand2;
    }

    // Run: bit_set load_reg1 #3 sets bit 3 of the register (8), not bit 12.
    TProgramRows rows;
    // The second register takes bit 0, whose value is 1, so the two results differ and show that
    // each instruction changed its own register.
    FillRows(rows, {"|home|#50.00||", "|bit_set|load_reg1|#3|", "|bit_set|spd_reg1|#0|", "|end|||"});
    TProgCode code(&rows);
    STPROGRAM image {};
    SetProgramToolName(image, QStringLiteral("TOOL-A"));
    ASSERT_EQ(code.EncodeGrid(image), 0);
    STTOOLDATA tool {};
    ASSERT_TRUE(LoadToolTable(QStringLiteral("TOOL-A"), tool));
    TSimulation sim;
    sim.SetProgram(image);
    sim.SetToolData(tool);
    sim.Run();
    // The registers are worth reading only if the run got as far as the end step, hence ASSERT.
    ASSERT_EQ(sim.LastEnd(), TSimEnd::EndStep);
    int32_t reg = 0;
    ASSERT_EQ(sim.ReadRegister(0x1012, &reg), 0);
    EXPECT_EQ(reg, 8);
    ASSERT_EQ(sim.ReadRegister(0x3012, &reg), 0);
    EXPECT_EQ(reg, 1);
}
