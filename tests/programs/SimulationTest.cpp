// The simulation engine: how runs end, the interpreter's registers and arithmetic, motion,
// the workpiece curve, the load rate and the judgement.
#include "ProgramLanguage.h"
#include "Simulation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

namespace {

// Operand codes of the shipped vocabulary.
constexpr int32_t kBegin = 0xF000, kDown = 0xF400, kOff = 0x00F30000;
// The first hex digit selects a block of D words, and register 1 lies at its offset 12: 0x1012 is
// D 8650 + 12, 0x2012 is 8666 + 12, 0x3012 is 8682 + 12 and 0x6012 is 8698 + 12. The tests below
// check these addresses directly.
constexpr int32_t kLoad = 0x1020, kLoadPeak = 0x1021;
constexpr int32_t kLoadReg1 = 0x1012, kLoadReg2 = 0x1013;
constexpr int32_t kTmrMs = 0x4020, kTmr10Ms = 0x4120, kSpecial = 0x5300, kZoneResult = 0x8000;
// The top byte is the index into the program table, here entry 1.
constexpr int32_t kPtblPos1 = 0x0100E000;
// The table number goes into the top byte, above a fixed marker: Judge(1) is 0x01E10000. ZoneSet
// puts its number in the same place, with its marker in the low word.
constexpr int32_t Judge(int n) { return n << 24 | 0xE10000; }
constexpr int32_t ZoneSet(int n) { return n << 24 | 0xE200; }

// The type decides which member counts: 0 takes code, any other type takes value.
struct TOp {
    uint8_t type = 0;       // 0 symbolic
    float value = 0;
    int32_t code = 0;
};
TOp Sym(int32_t code) { return {0, 0, code}; }
// Without a type the value is a load, which the engine holds in hundredths: Imm(5.0F) becomes 500.
TOp Imm(float value, uint8_t type = OperandType::Load) { return {type, value, 0}; }

// The defaults let a row leave out what it does not use: {0, 0x101} is an untagged step without
// operands or jump.
struct TRow {
    uint16_t tag;
    uint16_t opcode;
    TOp op1 {};
    TOp op2 {};
    int16_t jump = 0;
};

// Rows fill the steps from the first on and must fit the program's 128 steps. The steps after them
// stay zero, and a run that reaches such a step with opcode 0 ends in an error, so programs here
// close with 0x101.
STPROGRAM Program(std::initializer_list<TRow> rows)
{
    STPROGRAM p {};
    int i = 0;
    for (const TRow &r : rows) {
        STPROGSTEP &s = p.Steps[i++];
        s.Tag = r.tag;
        s.Opcode = r.opcode;
        s.JumpTag = r.jump;
        s.Operand1Type = r.op1.type;
        s.Operand2Type = r.op2.type;
        // Only the member that the operand's type selects is written.
        if (r.op1.type) s.Operand1.Value = r.op1.value; else s.Operand1.Code = r.op1.code;
        if (r.op2.type) s.Operand2.Value = r.op2.value; else s.Operand2.Code = r.op2.code;
    }
    return p;
}

// Gear 1.000, lead 10.00 mm, 10,000 pulses: one count per 0.01 mm.
STTOOLDATA LinearTool()
{
    STTOOLDATA t {};
    t.Gear_rate = 1.0F;
    t.Lead = 1000;
    t.Encoder_Pulse = 10000;
    // The maximum stroke is also the upper bound for the stroke limit steps, which
    // SimulationSettings tests with 200.02.
    t.Maxmum_stroke = 200.0F;
    return t;
}

// No curve, program table or judge table is set here. A test adds what it needs before it calls
// Run.
std::unique_ptr<TSimulation> Engine(const STPROGRAM &program, const STTOOLDATA &tool = LinearTool())
{
    auto sim = std::make_unique<TSimulation>();
    sim->SetProgram(program);
    sim->SetToolData(tool);
    return sim;
}

// Each value becomes two words, the low one first, as the engine's R words hold it: -77 gives
// 0xFFB3, 0xFFFF. The casts to unsigned keep the shift of a negative value well defined.
std::vector<uint16_t> Words32(std::initializer_list<int32_t> values)
{
    std::vector<uint16_t> w;
    for (int32_t v : values) {
        w.push_back(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF));
        w.push_back(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
    }
    return w;
}

const TRow kLoop {1, 0x400, {}, {}, 1};      // waits on itself

// ---------------------------------------------------------------- how a run ends

struct TEndCase {
    const char *name;
    STPROGRAM program;
    TSimEnd end;
    int result;
    int samples;
    // The number of the step the run stopped at, counted from 1.
    int step;
};

TEST(SimulationRun, EndsAsTheStepResultsSay)
{
    STPROGRAM through {};
    for (auto &s : through.Steps) s.Opcode = 0x100;
    STPROGRAM remarks {};
    // Bit 15 of the tag makes a step a remark, which the run passes over without a sample.
    for (auto &s : remarks.Steps) { s.Tag = 0x8000; s.Opcode = 0x100; }
    STPROGRAM trailing = remarks;
    trailing.Steps[0] = STPROGSTEP {0, 0x100, {}, {}, 0, 0, 0};

    // A step that completes leaves one sample, while a step that ends or fails the run leaves
    // none. Two 0x100 steps and the 0x101 therefore give 2 samples at step 3, and a program
    // running through all 128 steps gives 127.
    const TEndCase cases[] = {
        {"opcode 0 first", Program({{0, 0}}), TSimEnd::Error, TSimulation::RESULT_ERROR, 0, 1},
        {"remarks only", remarks, TSimEnd::Error, TSimulation::RESULT_ERROR, 0, 1},
        {"end without a tick", Program({{0, 0x100}, {0, 0x100}, {0, 0x101}}), TSimEnd::EndStep, 1, 2, 3},
        {"through step 128", through, TSimEnd::EndStep, 1, 127, 128},
        {"trailing remarks", trailing, TSimEnd::Error, TSimulation::RESULT_ERROR, 1, 2},
        {"empty step reached", Program({{0, 0x100}, {0, 0}}), TSimEnd::Error, TSimulation::RESULT_ERROR, 1, 2},
        {"jump tag 0 goes on", Program({{0, 0x400}, {0, 0x101}}), TSimEnd::EndStep, 1, 1, 2},
        {"unknown jump tag", Program({{0, 0x400, {}, {}, 9}, {0, 0x101}}), TSimEnd::Error,
         TSimulation::RESULT_ERROR, 0, 1},
        {"a remark is no jump target", Program({{0x8005, 0x100}, {0, 0x400, {}, {}, int16_t(0x8005)}}),
         TSimEnd::Error, TSimulation::RESULT_ERROR, 0, 2},
        {"division by 0", Program({{0, 0x803, Sym(kLoadReg1), Imm(0)}, {0, 0x101}}), TSimEnd::Error,
         TSimulation::RESULT_ERROR, 0, 1},
        {"zone set the window never loads", Program({{0, 0x130, Sym(ZoneSet(1))}, {0, 0x101}}), TSimEnd::Error,
         TSimulation::RESULT_ERROR, 0, 1},
        {"no zone set", Program({{0, 0x130, Sym(kOff)}, {0, 0x101}}), TSimEnd::EndStep, 1, 1, 2},
        {"group 10", Program({{0, 0xA00}}), TSimEnd::Error, TSimulation::RESULT_ERROR, 0, 1},
        {"opcode 0x207", Program({{0, 0x207}}), TSimEnd::Error, TSimulation::RESULT_ERROR, 0, 1},
        {"class 0x70 is not written", Program({{0, 0x500, Sym(0x7020), Imm(1)}}), TSimEnd::Error,
         TSimulation::RESULT_ERROR, 0, 1},
        {"unknown selector", Program({{0, 0x500, Sym(0x1030), Imm(1)}}), TSimEnd::Error,
         TSimulation::RESULT_ERROR, 0, 1},
        {"a self-jump loops to the limit", Program({kLoop}), TSimEnd::SampleLimit, 0, SIM_MAX_SAMPLES, 1},
    };
    for (const auto &c : cases) {
        auto sim = Engine(c.program);
        // Run returns 0 even when the program fails. How it ended is found in LastEnd and
        // LastStepResult.
        EXPECT_EQ(sim->Run(), 0) << c.name;
        EXPECT_EQ(sim->LastEnd(), c.end) << c.name;
        EXPECT_EQ(sim->LastStepResult(), c.result) << c.name;
        EXPECT_EQ(sim->GetResult().Count, c.samples) << c.name;
        EXPECT_EQ(sim->LastStepNumber(), c.step) << c.name;
    }
}

TEST(SimulationRun, StopActionsOnlyWhenAStepEndsTheRun)
{
    auto sim = Engine(Program({kLoop}));
    sim->Run();
    EXPECT_EQ(sim->D(8552), 1);                 // the sample limit leaves the run flag
    EXPECT_EQ(sim->D(8435) & 0x4, 0);

    auto ended = Engine(Program({{0, 0x301, Imm(50.0F, OperandType::Stroke)}, {0, 0x101}}));
    ended->Run();
    EXPECT_EQ(ended->LastEnd(), TSimEnd::EndStep);
    EXPECT_EQ(ended->D(8552), 0);
    // The mask compares two bits only: 0x4 must be set and 0x2 clear.
    EXPECT_EQ(ended->D(8435) & 0x6, 0x4);
    EXPECT_EQ(ended->C32(314), 0);              // the stroke limit 5000 set by step 1 is cleared
}

TEST(SimulationRun, AStoppedRunFreezesTheSpeedSlotForLaterRuns)
{
    // Run at 10 mm/s until the first stop, then again: the speed slot keeps the first run's value.
    auto sim = Engine(Program({{0, 0x201, Imm(10.0F, OperandType::Speed), Sym(kDown)},
                               {0, 0x100}, {0, 0x100}, {0, 0x101}}));
    sim->Run();
    const int32_t frozen = sim->D32(8682);
    // The speed rises by a tenth of its target each tick, so the three samples of this run reach 3
    // mm/s, held as 300 hundredths.
    EXPECT_EQ(frozen, 300);
    sim->SetProgram(Program({{0, 0x201, Imm(50.0F, OperandType::Speed), Sym(kDown)},
                             {0, 0x100}, {0, 0x100}, {0, 0x101}}));
    sim->Run();
    EXPECT_EQ(sim->D32(8682), frozen);
    // A tenth of 50 mm/s per tick gives 15 at the third sample. The motion follows the new program
    // while D 8682 keeps the old value.
    EXPECT_FLOAT_EQ(sim->GetResult().Samples[2].Speed, 15.0F);   // the samples still move
}

TEST(SimulationRun, TagTraceRecordsChangesOnlyUpTo128AndSurvivesRuns)
{
    auto sim = Engine(Program({{1, 0x100}, {1, 0x100}, {2, 0x100}, {0, 0x100}, {3, 0x101}}));
    sim->Run();
    // Five steps leave three entries: the repeated tag 1 adds none, and neither does tag 0.
    EXPECT_EQ(sim->D(9100), 3);
    EXPECT_EQ(sim->D(9101), 3);
    EXPECT_EQ(sim->D(8553), 3);
    // The trace packs two step numbers into a word, the earlier one in the low byte. The third
    // entry, step 5, starts the next word.
    EXPECT_EQ(sim->DWords()[9000], 3 << 8 | 1);     // steps 1 and 3
    EXPECT_EQ(sim->DWords()[9001] & 0xFF, 5);
    sim->Run();                                     // tag 1 differs from the last entry again
    // The trace is not cleared between runs. The last entry was for tag 3, so the second run adds
    // its three entries behind the first three.
    EXPECT_EQ(sim->D(9100), 6);
    EXPECT_EQ(sim->DWords()[9001] >> 8, 1);

    auto ping = Engine(Program({{1, 0x400, {}, {}, 2}, {2, 0x400, {}, {}, 1}}));
    ping->Run();
    EXPECT_EQ(ping->LastEnd(), TSimEnd::SampleLimit);
    EXPECT_EQ(ping->D(9100), 128);
    // 128 entries fill the 64 words 9000 to 9063. The run goes on far beyond that, and the word
    // after them must stay 0.
    EXPECT_EQ(ping->DWords()[9063], 2 << 8 | 1);
    EXPECT_EQ(ping->DWords()[9064], 0);
}

// ---------------------------------------------------------------- operands and registers

// An immediate runs as the unit gets it: with the allowance the unit's conversion adds.
TEST(SimulationOperands, ImmediatesAreTheUnitsValues)
{
    // 0.29F lies just below 0.29, so plain truncation of its hundredfold can give 28. The
    // allowance lifts it to 29, and a negative value is treated as its mirror image.
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Stroke, 0.29F), 29);
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Stroke, -0.29F), -29);
    // A time is not scaled, and its fraction is dropped.
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Time, 1.5F), 1);
    EXPECT_EQ(TSimulation::TableValue(0.29F), 29);
    EXPECT_EQ(TSimulation::TableValue(-0.29F), -29);
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Load, -1.5F), -150);
    // Times, I/O bits and extra strokes are in the unit's own scale, as the unit converts them.
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Time, 500.0F), 500);
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Pio, 3.0F), 3);
    // Converting a float beyond the int range is undefined in C++, so the value has to be limited
    // before the cast.
    EXPECT_EQ(TSimulation::ImmediateValue(OperandType::Speed, 1e12F), INT_MAX);    // saturates, no UB

    STPROGTABLE table {};
    table.Position[0] = 0.29F;
    table.Load[0] = 7.5F;
    table.Speed[31] = -2.0F;
    table.Home[1] = 12.34F;
    auto sim = Engine(Program({{0, 0x500, Sym(kLoadReg1), Imm(0.29F)}, {0, 0x101}}));
    sim->SetProgramTable(table);
    // Each entry takes two words. Position[0] is entry 1 at 46420, Load[0] is at 46490, Speed[31]
    // lies 62 words after Speed[0] at 46560, and Home[1] is at 46632.
    EXPECT_EQ(sim->R32(46420), 29);
    EXPECT_EQ(sim->R32(46490), 750);
    EXPECT_EQ(sim->R32(46560 + 62), -200);
    EXPECT_EQ(sim->R32(46632), 1234);
    sim->Run();
    EXPECT_EQ(sim->D32(8650 + 12), 29) << "the immediate as the table entry: both as the unit has them";
}

TEST(SimulationOperands, ProgramTableEntriesReadAtTheirAddressWhateverTheIndex)
{
    STPROGTABLE table {};
    table.Position[0] = 1.0F;
    table.Load[0] = 2.0F;
    auto sim = Engine(Program({}));
    sim->SetProgramTable(table);
    const auto below = Words32({-77});
    // Index 0 addresses the two words just below the first position, so a value is put there to
    // show that it is read from its plain address.
    ASSERT_TRUE(sim->SetRWords(46418, below.data(), 2));
    int32_t v = 0;
    // The address is 46418 + 2 * index. Index 36 gives 46490, which is past the positions and
    // holds the first load.
    ASSERT_EQ(sim->ReadRegister(36u << 24 | 0xE000, &v), 0);
    EXPECT_EQ(v, 200);                              // index 36 is load entry 1
    ASSERT_EQ(sim->ReadRegister(0xE000, &v), 0);
    EXPECT_EQ(v, -77);
    ASSERT_EQ(sim->ReadRegister(kPtblPos1, &v), 0);
    EXPECT_EQ(v, 100);

    // A write is accepted and changes nothing.
    sim->SetProgram(Program({{0, 0x500, Sym(kPtblPos1), Imm(5.0F)}, {0, 0x101}}));
    sim->Run();
    EXPECT_EQ(sim->LastEnd(), TSimEnd::EndStep);
    EXPECT_EQ(sim->R32(46420), 100);
    // Two words starting at the last one do not fit, so the write is refused.
    EXPECT_FALSE(sim->SetRWords(TSimulation::R_WORDS - 1, below.data(), 2));
}

TEST(SimulationOperands, PartsOfAWordByPartSelect)
{
    // Insert moves the low bits of v to the place of the part; extract brings that part down to
    // the low end.
    struct TCase { int p; int32_t insert; int32_t extract; };
    const int32_t v = static_cast<int32_t>(0x89ABCDEF);
    // Part 0 is the whole word, 1 and 2 are the high and low halves, and 3 to 6 are the bytes from
    // the top down. For part 4, insert moves the low byte EF to bits 16 to 23, and extract takes
    // AB from there.
    const TCase cases[] = {
        {0, v, v},
        {1, static_cast<int32_t>(0xCDEF0000), 0x89AB},
        {2, 0xCDEF, 0xCDEF},
        {3, static_cast<int32_t>(0xEF000000), 0x89},
        {4, 0x00EF0000, 0xAB},
        {5, 0x0000EF00, 0xCD},
        {6, 0xEF, 0xEF},
    };
    for (const auto &c : cases) {
        const uint32_t code = static_cast<uint32_t>(c.p) << 13 | 0x100;
        int32_t out = 0;
        ASSERT_TRUE(TSimulation::InsertPart(code, v, &out)) << c.p;
        EXPECT_EQ(out, c.insert) << c.p;
        ASSERT_TRUE(TSimulation::ExtractPart(code, v, &out)) << c.p;
        EXPECT_EQ(out, c.extract) << c.p;
    }
    int32_t out = 0;
    // The select has three bits but no part 7, so both functions refuse it.
    EXPECT_FALSE(TSimulation::InsertPart(7u << 13, v, &out));
    EXPECT_FALSE(TSimulation::ExtractPart(7u << 13, v, &out));
}

TEST(SimulationOperands, ArithmeticWrapsAsTheControllersDoes)
{
    struct TCase { uint16_t op; int32_t a; int32_t b; int32_t expect; };
    // Values are hundredths, so a product is divided by 100 and a dividend multiplied by 100
    // first: 1.50 * 3.00 is 150 * 300 / 100 = 450, and 1 / 3 is 100 / 3 = 33. Each intermediate
    // result wraps to 32 bits. INT_MIN / -1 needs care of its own, since the quotient does not fit
    // and the plain division is undefined.
    const TCase cases[] = {
        {0x802, 150, 300, 450},
        {0x800, INT_MAX, 1, INT_MIN},
        {0x801, INT_MIN, 1, INT_MAX},
        {0x802, INT_MAX, INT_MAX, 0},               // (INT_MAX^2 mod 2^32 = 1) / 100
        {0x803, 1, 3, 33},
        {0x803, 1 << 29, -1, INT_MIN},              // a x 100 wraps to INT_MIN, then / -1
        {0x803, -250, 100, -250},
    };
    for (const auto &c : cases) {
        auto sim = Engine(Program({{0, c.op, Sym(kLoadReg1), Sym(kLoadReg2)}, {0, 0x101}}));
        // Registers written before Run keep their values when it starts, so the program finds its
        // operands there.
        ASSERT_EQ(sim->WriteRegister(kLoadReg1, c.a), 0);
        ASSERT_EQ(sim->WriteRegister(kLoadReg2, c.b), 0);
        sim->Run();
        EXPECT_EQ(sim->LastEnd(), TSimEnd::EndStep) << c.op;
        int32_t v = 0;
        ASSERT_EQ(sim->ReadRegister(kLoadReg1, &v), 0);
        EXPECT_EQ(v, c.expect) << std::hex << c.op << " " << c.a << " " << c.b;
    }
}

TEST(SimulationOperands, SpecialRegisterAndOutputWords)
{
    auto sim = Engine(Program({
        {0, 0x500, Sym(kSpecial), Imm(0xFF, OperandType::Pio)},         // 0x7F kept
        {0, 0x701, Sym(kSpecial), Imm(0x0F, OperandType::Pio)},         // and
        {0, 0x702, Sym(kSpecial), Imm(6, OperandType::Pio)},            // bit 6
        {0, 0x703, Sym(kSpecial), Imm(0, OperandType::Pio)},            // clear bit 0
        {0, 0x600, Sym(0x0000A100), Imm(0x5A, OperandType::Pio)},       // byte 1 of the second output word
        {0, 0x600, Sym(0x0000C000), Imm(0x3C, OperandType::Pio)},       // byte 0 of the output word
        {0, 0x601, Sym(kLoadReg1), Sym(0x0000C000)},                    // byte 0 of the input word
        {0, 0x101},
    }));
    // The register starts at 99, so the 0 expected at the end must have been copied from the input
    // word.
    ASSERT_EQ(sim->WriteRegister(kLoadReg1, 99), 0);
    sim->Run();
    ASSERT_EQ(sim->LastEnd(), TSimEnd::EndStep);
    int32_t s = 0;
    ASSERT_EQ(sim->ReadRegister(kSpecial, &s), 0);
    // The steps give 0xFF stored as 0x7F, then 0x0F after the and, 0x4F with bit 6 set and 0x4E
    // with bit 0 cleared.
    EXPECT_EQ(s, 0x4E);
    // The special register goes out as byte 1 of the output word, above the 0x3C written to byte
    // 0.
    EXPECT_EQ(sim->D32(8778), 0x4E3C);
    EXPECT_EQ(sim->D32(8810), 0x5A00);
    EXPECT_EQ(sim->DWords()[8492], 0x5A00);         // the second output word goes out
    int32_t in = -1;
    ASSERT_EQ(sim->ReadRegister(kLoadReg1, &in), 0);
    EXPECT_EQ(in, 0);                               // no inputs in a simulation
}

TEST(SimulationOperands, BitOperationsOnARegister)
{
    struct TCase { uint16_t op; float b; int32_t expect; };
    // For or and and, b is a mask; for set and clear it is a bit number. All cases start from
    // 0xF0F0.
    const TCase cases[] = {
        {0x700, 0x0F00, 0x0FFF0},                   // or
        {0x701, 0x0FF0, 0x00F0},                    // and
        {0x702, 31, static_cast<int32_t>(0x8000F0F0u)}, // set bit 31 of the whole word
        {0x703, 4, 0x0F0E0},                        // clear bit 4
    };
    for (const auto &c : cases) {
        auto sim = Engine(Program({{0, c.op, Sym(kLoadReg1), Imm(c.b, OperandType::Pio)}, {0, 0x101}}));
        ASSERT_EQ(sim->WriteRegister(kLoadReg1, 0x0F0F0), 0);
        sim->Run();
        ASSERT_EQ(sim->LastEnd(), TSimEnd::EndStep) << c.op;
        int32_t v = 0;
        ASSERT_EQ(sim->ReadRegister(kLoadReg1, &v), 0);
        EXPECT_EQ(v, c.expect) << std::hex << c.op;
    }
    // Setting a bit needs a register to set it in.
    auto bad = Engine(Program({{0, 0x702, Imm(1.0F, OperandType::Pio), Imm(3.0F, OperandType::Pio)}}));
    bad->Run();
    EXPECT_EQ(bad->LastEnd(), TSimEnd::Error);
}

TEST(SimulationOperands, BitOperationsWorkOnTheWholeRegisterTheOperandNames)
{
    // Registers of the shipped vocabulary's writable list. An I/O word's code carries the part
    // select "low 16 bits" in its class bits; the others carry none.
    constexpr int32_t kInputs = 0x5020, kOutputs2 = 0x5120;
    // The top three bits of these codes are not a part select, though they look like one: 0x2012
    // would read as part 1 and 0x6012 as part 3. Applying a select to them would change the wrong
    // bits.
    constexpr int32_t kStrkReg1 = 0x2012, kSpdReg1 = 0x3012, kLdrtReg1 = 0x6012;
    // The same output word as kOutputs2, but with part 1, its high half.
    constexpr int32_t kIo2High = 0x2100;
    struct TCase { const char *name; int32_t code; int address; uint16_t op; int b; uint32_t expect; };
    // Every register starts at 0xF0F0 in its low word; the second output word has 0x1234 above.
    const TCase cases[] = {
        {"set in the second output word", kOutputs2, 8810, 0x702, 3, 0x1234F0F8u},
        {"clear in the second output word", kOutputs2, 8810, 0x703, 4, 0x1234F0E0u},
        {"bit outside the output word's part", kOutputs2, 8810, 0x702, 20, 0x1234F0F0u},
        {"or into the output word's part", kOutputs2, 8810, 0x700, 0x0F00, 0x1234FFF0u},
        {"and leaves the other part", kOutputs2, 8810, 0x701, 0x0FF0, 0x123400F0u},
        {"set in the input word", kInputs, 8762, 0x702, 3, 0xF0F8u},
        {"clear in the input word", kInputs, 8762, 0x703, 4, 0xF0E0u},
        {"stroke register, whole word", kStrkReg1, 8678, 0x702, 31, 0x8000F0F0u},
        {"speed register, whole word", kSpdReg1, 8694, 0x702, 20, 0x0010F0F0u},
        {"load-rate register", kLdrtReg1, 8710, 0x700, 0x0F00, 0x0FFF0u},
    };
    for (const auto &c : cases) {
        // Stepped one by one: a tick would clear the input word, which a simulation never has.
        auto sim = Engine(Program({
            {0, 0x600, Sym(kIo2High), Imm(0x1234, OperandType::Pio)},
            {0, c.op, Sym(c.code), Imm(static_cast<float>(c.b), OperandType::Pio)},
        }));
        sim->Reset();
        ASSERT_EQ(sim->WriteRegister(c.code, 0xF0F0), 0) << c.name;
        // The first step puts 0x1234 into the upper half of the second output word, and the second
        // step does the bit operation under test.
        ASSERT_EQ(sim->ExecuteStep(), 0) << c.name;
        ASSERT_EQ(sim->ExecuteStep(), 0) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(sim->D32(c.address)), c.expect) << c.name;
        // The load block must stay zero, which shows that the result did not land in a register
        // the operand does not name.
        for (int w = 8650; w < 8666; ++w)
            EXPECT_EQ(sim->DWords()[w], 0) << c.name << ": load block word " << w;
    }
}

// ---------------------------------------------------------------- motion

TEST(SimulationMotion, SpeedStepsTakeTheOperandAsMillimetresPerSecond)
{
    for (float speed : {10.0F, 5.0F, 0.5F}) {
        auto sim = Engine(Program({{0, 0x201, Imm(speed, OperandType::Speed), Sym(kDown)}, {0, 0x101}}));
        sim->Run();
        // The target is kept in mm/s and not in hundredths: an operand of 0.5 must give 0.5, not
        // 50.
        EXPECT_FLOAT_EQ(sim->Motion().TargetSpeed, speed);
    }
    // The second operand has to be a direction. kBegin is a valid code elsewhere but none here, so
    // the step fails.
    auto bad = Engine(Program({{0, 0x201, Imm(10.0F, OperandType::Speed), Sym(kBegin)}}));
    bad->Run();
    EXPECT_EQ(bad->LastEnd(), TSimEnd::Error);
}

// A position step targets the stroke the program names, in millimetres, for every lead and gear
// ratio of the tool (the demo tool has a 5 mm lead).
TEST(SimulationMotion, PositionsFollowTheProgramForEveryLeadAndGear)
{
    struct TTool { int32_t lead; float gear; int32_t pulses; };
    // Leads are in hundredths of a millimetre, so 500 is 5 mm. The pulse counts that are not round
    // make the conversion to counts and back show any rounding beyond the tolerance.
    const TTool tools[] = {{500, 1.0F, 10000}, {1000, 1.0F, 10000}, {500, 2.5F, 131072}, {2000, 0.5F, 8192}};
    for (const TTool &t : tools)
        for (float target : {12.34F, 0.40F, 120.00F, -3.21F, 0.01F}) {
            STTOOLDATA tool = LinearTool();
            tool.Lead = t.lead;
            tool.Gear_rate = t.gear;
            tool.Encoder_Pulse = t.pulses;
            auto sim = Engine(Program({{0, 0x203, Imm(10.0F, OperandType::Speed), Imm(target, OperandType::Stroke)},
                                       {0, 0x101}}),
                              tool);
            sim->Run();
            EXPECT_NEAR(sim->Motion().TargetPosition, target, 1e-4) << "lead " << t.lead << " gear " << t.gear;
        }
    // Relative to the base position: base 1.50 plus 0.25.
    auto rel = Engine(Program({{0, 0x305, Imm(1.5F, OperandType::Stroke)},
                               {0, 0x202, Imm(10.0F, OperandType::Speed), Imm(0.25F, OperandType::Stroke)},
                               {0, 0x101}}));
    rel->Run();
    EXPECT_NEAR(rel->Motion().TargetPosition, 1.75F, 1e-4);
    int32_t counts = 0;
    // With the linear tool one count is 0.01 mm, so the smallest int must convert to itself
    // without overflowing on the way.
    ASSERT_TRUE(rel->ToCounts(INT_MIN, &counts));
    EXPECT_EQ(counts, INT_MIN);

    // A zeroed tool record (the window's before a tool is read): the position steps fail.
    for (uint16_t op : {0x202, 0x203, 0x204}) {
        auto zero = Engine(Program({{0, op, Imm(10.0F, OperandType::Speed), Imm(10.0F, OperandType::Stroke)}}),
                           STTOOLDATA {});
        // A zero lead and pulse count leave no ratio between strokes and counts, so the conversion
        // reports failure. The step then fails before a sample is taken.
        EXPECT_FALSE(zero->ToCounts(1000, &counts));
        zero->Run();
        EXPECT_EQ(zero->LastEnd(), TSimEnd::Error) << op;
        EXPECT_EQ(zero->GetResult().Count, 0) << op;
    }
}

TEST(SimulationMotion, SpeedCommandRampsUpAndDown)
{
    TSimulation sim;
    // The speed is in hundredths: 1000 is 10 mm/s, reached in ten ticks of 1 mm/s each.
    sim.StartSpeedMove(TSimulation::TSpeedMode::Run, 1000);
    std::vector<float> speeds;
    std::vector<int> moving;
    for (int tick = 1; tick <= 23; ++tick) {
        sim.MotionTick();
        speeds.push_back(sim.Motion().Speed);
        moving.push_back(sim.Motion().Moving);
        if (tick == 10) {
            EXPECT_EQ(sim.Motion().State, TSimulation::MOTION_SPEED);
        }
        if (tick == 11) {
            EXPECT_EQ(sim.Motion().State, TSimulation::MOTION_REST);
        }
    }
    for (int tick = 1; tick <= 10; ++tick) EXPECT_FLOAT_EQ(speeds[tick - 1], float(tick)) << tick;
    EXPECT_FLOAT_EQ(speeds[10], 10.0F);
    // Rest means that the command is done, not that the axis stands still. The state changes in
    // tick 11, the speed then falls for ten ticks, and Moving is cleared one tick after it reaches
    // 0.
    for (int tick = 12; tick <= 21; ++tick) EXPECT_FLOAT_EQ(speeds[tick - 1], float(21 - tick)) << tick;
    EXPECT_EQ(moving[20], 1);
    EXPECT_EQ(moving[21], 0);
    // Speeds of 1 to 10 mm/s for 1 ms each add up to 0.055 mm. The ramp up and the ramp down cover
    // that much each, 0.11 mm together.
    EXPECT_NEAR(sim.Motion().Stroke, 0.11F, 1e-5);
    // Each tick adds a sample, also when the axis no longer moves.
    EXPECT_EQ(sim.GetResult().Count, 23);
}

TEST(SimulationMotion, PositionMoveSnapsToItsTargetThenDecelerates)
{
    TSimulation sim;
    // The first argument is the target, 0.50 mm, and the second the speed, 10 mm/s.
    sim.StartPositionMove(50, 1000);
    for (int tick = 1; tick <= 53; ++tick) sim.MotionTick();
    EXPECT_EQ(sim.Motion().State, TSimulation::MOTION_POSITION);
    sim.StartPositionMove(5000, 100);               // ignored while the move is under way
    EXPECT_FLOAT_EQ(sim.Motion().TargetPosition, 0.5F);
    sim.MotionTick();                               // tick 54: 0.485 lies within 0.02
    EXPECT_FLOAT_EQ(sim.Motion().Stroke, 0.5F);
    EXPECT_EQ(sim.Motion().State, TSimulation::MOTION_REST);
    EXPECT_FLOAT_EQ(sim.Motion().Speed, 10.0F);
    for (int tick = 55; tick <= 63; ++tick) sim.MotionTick();
    EXPECT_GT(sim.Motion().Speed, 0.0F);
    sim.MotionTick();                               // tick 64
    EXPECT_FLOAT_EQ(sim.Motion().Speed, 0.0F);
    // Braking starts only at the target, so the axis comes to rest 0.055 mm beyond it.
    EXPECT_NEAR(sim.Motion().Stroke, 0.555F, 1e-5);
}

TEST(SimulationMotion, APositionMoveBelowTheStrokeRunsBackwards)
{
    auto sim = Engine(Program({{0, 0x203, Imm(10.0F, OperandType::Speed), Imm(-1.0F, OperandType::Stroke)},
                               {0, 0x101}}));
    sim->Run();
    EXPECT_FLOAT_EQ(sim->Motion().TargetPosition, -1.0F);
    // The program gives the speed without a sign. The direction comes from the target, which lies
    // below the current stroke of 0.
    EXPECT_FLOAT_EQ(sim->Motion().TargetSpeed, -10.0F);
    EXPECT_EQ(sim->D(8557), 1);
}

// ---------------------------------------------------------------- curve, load rate, timers

TEST(SimulationCurve, LoadAtStroke)
{
    struct TCase { std::vector<STSIMPOINT> points; float stroke; float load; };
    // Inside a stretch the load is interpolated, at 8 between (10, 100) and (6, 40) to 70. Outside
    // the curve it is 0. In the four-point curve the stretch from 6 to 20 holds 8 as well, but the
    // earlier one wins.
    const TCase cases[] = {
        {{{0, 0}, {10, 5}}, 4.0F, 2.0F},
        {{{0, 0}, {10, 5}}, 10.0F, 5.0F},
        {{{0, 0}, {10, 5}}, 10.01F, 0.0F},
        {{{0, 0}, {10, 5}}, -0.01F, 0.0F},
        {{}, 4.0F, 0.0F},
        {{{0, 0}, {5, 10}, {5, 30}}, 5.0F, 10.0F},  // the first stretch that holds it
        // Stretches where the stroke falls, also as the curve's first stretch.
        {{{12, 0}, {10, 100}, {6, 40}, {20, 0}}, 8.0F, 70.0F},
        {{{10, 100}, {6, 40}}, 8.0F, 70.0F},
    };
    for (const auto &c : cases) {
        STSIMCURVE curve {};
        for (size_t i = 0; i < c.points.size(); ++i) curve.Points[i] = c.points[i];
        curve.Count = static_cast<int32_t>(c.points.size());
        TSimulation sim;
        sim.SetWorkpieceCurve(curve);
        EXPECT_FLOAT_EQ(sim.LoadAtStroke(c.stroke), c.load) << c.points.size() << " points at " << c.stroke;
    }
    STSIMCURVE bad {};
    bad.Count = 5000;                               // a count beyond the points reads none of it
    TSimulation sim;
    sim.SetWorkpieceCurve(bad);
    EXPECT_FLOAT_EQ(sim.LoadAtStroke(1.0F), 0.0F);
}

// The walk over the stretches as written: rising i-1 -> i, then falling i -> i+1 (and 0 -> 1).
float WalkedLoad(const STSIMCURVE &c, float x)
{
    const STSIMPOINT *p = c.Points;
    for (int i = 1; i < c.Count; ++i) {
        if (p[i - 1].Stroke <= x && x <= p[i].Stroke) {
            const float d = p[i].Stroke - p[i - 1].Stroke;
            // A vertical stretch has no width to interpolate over, so it gives the load of its
            // later point.
            return d == 0 ? p[i].Load : p[i - 1].Load + (p[i].Load - p[i - 1].Load) * (x - p[i - 1].Stroke) / d;
        }
        // Falling stretches are tested one ahead of the rising ones. The stretch from point 0 to 1
        // would be missed that way, so the first round tests it too; in later rounds -1 stands for
        // nothing to test.
        for (int j : {i == 1 ? 0 : -1, i}) {
            // The look-ahead must stop at the last point. A NaN stroke makes the comparisons
            // false, so a stretch that touches it holds no stroke.
            if (j < 0 || j + 1 >= c.Count || !(p[j + 1].Stroke <= x && x <= p[j].Stroke)) continue;
            const float d = p[j].Stroke - p[j + 1].Stroke;
            return d == 0 ? p[j].Load : p[j + 1].Load + (p[j].Load - p[j + 1].Load) * (x - p[j + 1].Stroke) / d;
        }
    }
    return 0;
}

TEST(SimulationCurve, IndexedLookupAgreesWithTheWalk)
{
    // Small integer strokes make shared points, flat and vertical stretches and turns common.
    std::mt19937 random(52);
    // One engine takes all the curves in turn, so anything left over from the previous curve's
    // index would show as a difference. The fixed seed repeats the same curves on each run.
    TSimulation sim;
    for (int round = 0; round < 300; ++round) {
        STSIMCURVE curve {};
        curve.Count = 1 + int(random() % 12);
        for (int i = 0; i < curve.Count; ++i)
            curve.Points[i] = {float(int(random() % 9) - 2), float(random() % 100)};
        // Every 50th curve gets a NaN stroke, which has no place in a sorted order and could upset
        // an index built on one.
        if (round % 50 == 0) curve.Points[random() % curve.Count].Stroke = std::nanf("");
        sim.SetWorkpieceCurve(curve);
        // The strokes of the curves lie between -2 and 6. The probes go from -3.5 to 8.5 in
        // quarters, so they meet the points themselves, places between them and both outsides.
        for (int step = -14; step <= 34; ++step) {
            const float x = 0.25F * float(step);
            const float walked = WalkedLoad(curve, x);
            EXPECT_FLOAT_EQ(sim.LoadAtStroke(x), walked) << "round " << round << " at " << x;
            if (sim.LoadAtStroke(x) != walked) return;
        }
    }
}

TEST(SimulationCurve, CurveFileText)
{
    STSIMCURVE curve {};
    // A blank line still makes a point, at 0 and 0, and a field that is no number reads as 0. A
    // third field is ignored, and the line end after the last line adds no point.
    ReadSimulationCurveText("   1.5000,  20.2500\r\n\r\n3,x\r\n 4 , 5 ,6\r\n", curve);
    ASSERT_EQ(curve.Count, 4);
    EXPECT_FLOAT_EQ(curve.Points[0].Stroke, 1.5F);
    EXPECT_FLOAT_EQ(curve.Points[0].Load, 20.25F);
    EXPECT_FLOAT_EQ(curve.Points[1].Stroke, 0.0F);
    EXPECT_FLOAT_EQ(curve.Points[2].Stroke, 3.0F);
    EXPECT_FLOAT_EQ(curve.Points[2].Load, 0.0F);
    EXPECT_FLOAT_EQ(curve.Points[3].Load, 5.0F);

    QByteArray many;
    for (int i = 0; i < 1200; ++i) many += QByteArray::number(i) + ",1\n";
    ReadSimulationCurveText(many, curve);
    // Lines beyond the capacity are dropped, and the points before them are kept.
    EXPECT_EQ(curve.Count, SIM_CURVE_POINTS);
    EXPECT_FLOAT_EQ(curve.Points[999].Stroke, 999.0F);
}

TEST(SimulationLoadRate, SlopeOfTheRing)
{
    int32_t loads[8], strokes[8], flat[8];
    for (int k = 0; k < 8; ++k) {
        strokes[k] = 100 * ((k + 3) & 7);           // the newest entry need not be the largest
        loads[k] = 2 * strokes[k];
        flat[k] = 500;
    }
    // Entry 5 has stroke 100 * ((5 + 3) & 7) = 0, the smallest of the ring. The loads are twice
    // the strokes, and the slope of 2 is given in hundredths as 200.
    EXPECT_EQ(TSimulation::LoadRateSlope(loads, strokes, 5), 200);
    // Without any travel the slope would divide by 0, so it is given as 0.
    EXPECT_EQ(TSimulation::LoadRateSlope(loads, flat, 2), 0);
    int32_t huge[8];
    for (int k = 0; k < 8; ++k) huge[k] = k % 2 ? INT_MAX : INT_MIN;
    TSimulation::LoadRateSlope(huge, huge, 0);      // wraps, no undefined behaviour
}

TEST(SimulationLoadRate, ARunOnALinearCurveMeasuresItsSlope)
{
    STSIMCURVE curve {};
    curve.Points[0] = {0, 0};
    curve.Points[1] = {100, 300};                   // 3 load units per mm
    curve.Count = 2;
    auto sim = Engine(Program({{0, 0x120, Sym(kBegin)}, {0, 0x201, Imm(20.0F, OperandType::Speed), Sym(kDown)},
                               {0, 0x100}, {0, 0x100}, {0, 0x100}, {0, 0x100}, {0, 0x100}, {0, 0x100},
                               {0, 0x100}, {0, 0x100}, {0, 0x100}, {0, 0x100}, {0, 0x101}}));
    sim->SetWorkpieceCurve(curve);
    sim->Run();
    ASSERT_EQ(sim->GetResult().Count, 12);
    const int32_t rate = sim->D32(8698);
    // The slope of 3 is 300 in hundredths. The range is wide because the axis travels little more
    // than a tenth of a millimetre here, so rounding to hundredths weighs heavily.
    EXPECT_GE(rate, 250);
    EXPECT_LE(rate, 350);
    EXPECT_EQ(sim->D32(8698 + 2), rate);            // final
    EXPECT_GE(sim->D32(8698 + 4), rate);            // peak
    // Peaks and finals while collecting.
    const STSIMRESULT &r = sim->GetResult();
    // The load rises throughout the run, so its peak is the load of the last sample. The register
    // holds it in hundredths.
    EXPECT_EQ(sim->D32(8650 + 4), static_cast<int32_t>(std::lround(r.Samples[11].Load * 100)));
    EXPECT_EQ(sim->D32(8666 + 2), static_cast<int32_t>(std::lround(r.Samples[11].Stroke * 100)));
    EXPECT_EQ(sim->D(8554), 1);
}

TEST(SimulationLoadRate, TheRingCarriesOverIntoTheNextRun)
{
    STSIMCURVE curve {};
    curve.Points[1] = {100, 300};
    curve.Count = 2;
    const STPROGRAM still = Program({{0, 0x100}, {0, 0x101}});
    // A fresh engine needs 8 ticks before the first slope; after a run the ring is full at once.
    auto fresh = Engine(still);
    fresh->SetWorkpieceCurve(curve);
    fresh->Run();
    EXPECT_EQ(fresh->D32(8698), 0);
    // The wait of 30 ms gives the ring more than the 8 ticks it needs to fill.
    auto sim = Engine(Program({{0, 0x900, Sym(kTmrMs)}, {0, 0x201, Imm(20.0F, OperandType::Speed), Sym(kDown)},
                               {1, 0x404, Sym(kTmrMs), Imm(30.0F, OperandType::Time), 1}, {0, 0x101}}));
    sim->SetWorkpieceCurve(curve);
    sim->Run();
    ASSERT_EQ(sim->LastEnd(), TSimEnd::EndStep);
    sim->SetProgram(still);
    sim->Run();
    // The samples start anew with each run, here with a single one, while the ring keeps its
    // entries and yields a slope at once.
    EXPECT_EQ(sim->GetResult().Count, 1);
    EXPECT_NE(sim->D32(8698), 0);
    EXPECT_EQ(sim->RWords()[47244], 1);
}

TEST(SimulationTimers, TimersCountTheirTicks)
{
    struct TCase { int32_t timer; float value; int samples; };
    // The timer counts in the tick that starts it, and step 2 jumps back while it is below the
    // value. For 500 ms that is 1 + 499 samples and one more as the step passes on, 501. The 10 ms
    // timer reaches 5 after 50 ticks, which gives 51.
    for (const TCase &c : {TCase {kTmrMs, 500.0F, 501}, TCase {kTmr10Ms, 5.0F, 51}}) {
        auto sim = Engine(Program({{0, 0x900, Sym(c.timer)},
                                   {1, 0x404, Sym(c.timer), Imm(c.value, OperandType::Time), 1},
                                   {0, 0x101}}));
        sim->Run();
        EXPECT_EQ(sim->LastEnd(), TSimEnd::EndStep);
        EXPECT_EQ(sim->GetResult().Count, c.samples) << c.value;
        EXPECT_EQ(sim->D32(8746 + 12), c.samples);  // the cycle time in ms
    }
    auto stopped = Engine(Program({{0, 0x900, Sym(kTmrMs)}, {0, 0x902, Sym(kTmrMs)}, {0, 0x100}, {0, 0x101}}));
    stopped->Run();
    EXPECT_EQ(stopped->D32(8714), 1);               // counted in the tick of its start only
    // Only a timer can be started; a load register as the operand fails the step.
    auto bad = Engine(Program({{0, 0x900, Sym(kLoad)}}));
    bad->Run();
    EXPECT_EQ(bad->LastEnd(), TSimEnd::Error);
}

// ---------------------------------------------------------------- judgement

// Judge table n's item k: use 1, lower and upper output numbers, limits x 100.
void SetJudgeItem(TSimulation &sim, int table, int item, int lowOut, int highOut, int32_t low, int32_t high)
{
    // The low byte of the first word is the use flag and the high byte the lower output: output 2
    // gives 0x0201. The limits follow as two 32-bit values, which makes 6 words an item and, at 96
    // words a table, 16 items.
    std::vector<uint16_t> w = {static_cast<uint16_t>(1 | lowOut << 8), static_cast<uint16_t>(highOut)};
    for (uint16_t x : Words32({low, high})) w.push_back(x);
    ASSERT_TRUE(sim.SetRWords(34396 + 96 * table + 6 * item, w.data(), 6));
}

TEST(SimulationJudge, ItemsSetMasksOutputsAndTheClass)
{
    auto sim = Engine(Program({{0, 0x120, Sym(kBegin)}, {0, 0x131, Sym(Judge(1))}, {0, 0x101}}));
    SetJudgeItem(*sim, 1, 1, 2, 3, 0, 10000);       // P_LOAD 0..100
    SetJudgeItem(*sim, 1, 4, 0, 0, 0, 5000);        // P_STRK 0..50
    // The run has no workpiece curve, so its load of 0 never exceeds this preset peak and the
    // judgement sees 50.00.
    ASSERT_EQ(sim->WriteRegister(kLoadPeak, 5000), 0);
    sim->Run();
    // Bit k stands for item k, so 0x0012 says that items 1 and 4 were judged. D 8573 and 8574 hold
    // the items above and below their limits in the same way.
    EXPECT_EQ(sim->D(8575), 0x0012);
    EXPECT_EQ(sim->D(8573) | sim->D(8574), 0);
    EXPECT_EQ(sim->JudgeClass(), 4);
    EXPECT_EQ(sim->D(8305), 2);                     // the judging step
    EXPECT_EQ(sim->D(8301), 1);
    EXPECT_EQ(sim->DWords()[8335] >> 8, 1);
    EXPECT_EQ(sim->D(8586), 1);

    // One hundredth above the upper limit of 100.00 is enough to fail the item.
    ASSERT_EQ(sim->WriteRegister(kLoadPeak, 10001), 0);
    sim->Run();
    EXPECT_EQ(sim->D(8573), 0x0002);
    EXPECT_EQ(sim->JudgeClass(), 8);
    // Output n sets bit n + 7 of the output word, so output 3 is bit 10.
    EXPECT_EQ(sim->D32(8778), 1 << (3 + 7));        // upper output 3
    EXPECT_EQ(sim->D32(8306), 10001);
    EXPECT_EQ(sim->D(8301), 2);

    ASSERT_EQ(sim->WriteRegister(kLoadPeak, 5000), 0);
    sim->Run();                                     // masks and outputs accumulate
    // The peak is good again, but the bit of the earlier failure stays set, and so the class stays
    // 8.
    EXPECT_EQ(sim->D(8573), 0x0002);
    EXPECT_EQ(sim->JudgeClass(), 8);
}

// A judge table as the PC keeps it (a .djt record) judges as the same table in the engine's words.
TEST(SimulationJudge, APcTableJudgesAsItsWords)
{
    STJUDGETABLE table {};
    table.Item[1].Use = 1;
    table.Item[1].LowerNgBit = 2;
    table.Item[1].UpperNgBit = 3;
    table.Item[1].Lower = 0.0F;
    table.Item[1].Upper = 100.0F;
    table.Item[4].Use = 1;
    table.Item[4].Upper = 0.29F;            // 29 hundredths, not 28
    auto sim = Engine(Program({{0, 0x120, Sym(kBegin)}, {0, 0x131, Sym(Judge(7))}, {0, 0x101}}));
    ASSERT_TRUE(sim->SetJudgeTable(7, table));
    // A table number out of range is refused.
    EXPECT_FALSE(sim->SetJudgeTable(33, table));
    // The upper limit lies 4 words into the item, after the two words of flags and outputs and the
    // two of the lower limit.
    EXPECT_EQ(sim->R32(34396 + 96 * 7 + 6 * 4 + 4), 29);
    ASSERT_EQ(sim->WriteRegister(kLoadPeak, 10001), 0);
    sim->Run();
    EXPECT_EQ(sim->D(8575), 0x0012);
    EXPECT_EQ(sim->D(8573), 0x0002);
    EXPECT_EQ(sim->JudgeClass(), 8);
    EXPECT_EQ(sim->D32(8778), 1 << (3 + 7));        // upper output 3
}

TEST(SimulationJudge, ZoneJudgementFollowsTheZoneWord)
{
    struct TCase { int32_t zone; uint16_t upper; uint16_t lower; int outputs; };
    // Item 0 is judged by the zone word and not by limits. 0x100 counts as too high and sets
    // output 5, bit 12; 0x1 counts as too low and sets output 4, bit 11.
    for (const TCase &c : {TCase {0, 0, 0, 0}, TCase {0x100, 1, 0, 1 << 12}, TCase {0x1, 0, 1, 1 << 11}}) {
        TSimulation sim;
        SetJudgeItem(sim, 2, 0, 4, 5, 0, 0);        // item 0: use and outputs only
        const auto zone = Words32({c.zone});
        // The zone word lies in the load-rate block, which a caller reaches through its slot 3.
        ASSERT_EQ(sim.WriteRegister(0x6022, c.zone), 0);
        // The judgement is called directly, without a program or a collection begun before it.
        sim.JudgeWithTable(2);
        EXPECT_EQ(sim.D(8573), c.upper) << c.zone;
        EXPECT_EQ(sim.D(8574), c.lower) << c.zone;
        EXPECT_EQ(sim.D32(8778), c.outputs) << c.zone;
        int32_t word = 0;
        ASSERT_EQ(sim.ReadRegister(kZoneResult, &word), 0);
        EXPECT_EQ(word, c.zone);
    }
}

TEST(SimulationJudge, TablesOutOfRangeOrEmpty)
{
    auto sim = Engine(Program({{0, 0x120, Sym(kBegin)}, {0, 0x131, Sym(Judge(33))}, {0, 0x101}}));
    SetJudgeItem(*sim, 1, 1, 0, 0, 0, 1);
    sim->Run();
    EXPECT_EQ(sim->D(8301), 1);                     // the block is filled ...
    EXPECT_EQ(sim->D(8575), 0);                     // ... but nothing is judged
    EXPECT_EQ(sim->DWords()[8335] >> 8, 0);
    // A judgement that judged nothing does not pass as good: the class is 8 and not 4. The empty
    // table below ends the same way.
    EXPECT_EQ(sim->JudgeClass(), 8);

    auto empty = Engine(Program({{0, 0x120, Sym(kBegin)}, {0, 0x131, Sym(Judge(5))}, {0, 0x101}}));
    empty->Run();
    EXPECT_EQ(empty->D(8597), 4);
    EXPECT_EQ(empty->D(8575), 0);
    EXPECT_EQ(empty->JudgeClass(), 8);

    // Without the 0x120 step before it, the judging step neither fails nor judges: no judgement is
    // counted and the class stays 0.
    auto early = Engine(Program({{0, 0x131, Sym(Judge(1))}, {0, 0x101}}));  // no collection begun
    early->Run();
    EXPECT_EQ(early->D(8301), 0);
    EXPECT_EQ(early->JudgeClass(), 0);
}

TEST(SimulationSettings, PatternsBaseAndStrokeLimits)
{
    auto sim = Engine(Program({{0, 0x303, Sym(0xB12)}, {0, 0x304, Sym(0xB15)},
                               {0, 0x305, Sym(kPtblPos1)}, {0, 0x301, Imm(10.0F, OperandType::Stroke)},
                               {0, 0x306, Sym(0xF200)}, {0, 0x101}}));
    STPROGTABLE table {};
    table.Position[0] = 40.0F;
    // The base position step names table entry 1, which is looked up as the step runs. The table
    // therefore has to be set before Run, and 40 mm arrives as 4000 hundredths.
    sim->SetProgramTable(table);
    sim->Run();
    ASSERT_EQ(sim->LastEnd(), TSimEnd::EndStep);
    // The pattern is the last hex digit of the operand, here 2 and then 5. The digits before it
    // are a marker that must be present, as the failing cases below show.
    EXPECT_EQ(sim->D(8561), 2);
    EXPECT_EQ(sim->D(8562), 5);
    EXPECT_EQ(sim->D32(8564), 4000);
    EXPECT_EQ(sim->D(8566), 1);
    EXPECT_EQ(sim->D(8563), 1);

    struct TCase { const char *name; TRow row; };
    const TCase bad[] = {
        {"pattern 6", {0, 0x303, Sym(0xB16)}},
        {"pattern without marker", {0, 0x303, Sym(0x0002)}},
        {"pattern as an immediate", {0, 0x304, Imm(2.0F, OperandType::Acc)}},
        {"stroke limit above the tool's maximum", {0, 0x302, Imm(200.02F, OperandType::Stroke)}},
        {"stroke limit below -10", {0, 0x301, Imm(-10.01F, OperandType::Stroke)}},
        {"zero_cal without keyword", {0, 0x306, Sym(kBegin)}},
    };
    for (const auto &c : bad) {
        // The 0x101 after the row gives a wrongly accepted step a normal end, so an error can come
        // only from the row itself.
        auto e = Engine(Program({c.row, {0, 0x101}}));
        e->Run();
        EXPECT_EQ(e->LastEnd(), TSimEnd::Error) << c.name;
    }
}

} // namespace
