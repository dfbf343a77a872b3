/*
 * Runs a step program against a modelled ram and judges the outcome, all in memory. The state lies
 * in three word arrays, d_ for working words, r_ for tables and c_ for limits, besides the motion
 * state and the list of samples. Execute alternates one program step with one tick: a step starts
 * moves, sets registers or picks the next step, and MotionTick moves the ram and ends in
 * SampleTick, which writes stroke, load, speed, load rate and timers to the channel blocks the
 * next step reads. Program, tables, tool data and workpiece curve have to be loaded before Run.
 */
#include "Simulation.h"

#include "CommaText.h"
#include "ProgramLanguage.h"
#include "ProgramFiles.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ---- word addresses the interpreter uses ----
constexpr int D_ZERO_CHECK = 2;         // the run goes on while it is 0
constexpr int D_MOTION_ENABLE = 3;
constexpr int D_JUDGE_EVENTS = 142;
constexpr int D_LIMIT_STATE = 188;
constexpr int D_JUDGE_COUNT = 220;
// The ring holds eight 32-bit loads in words 238..253 and eight strokes in 254..269, right up to
// the fill count at 270. A longer ring would need the words after it moved.
constexpr int D_RING_POS = 236;
constexpr int D_RING_LOADS = 238;
constexpr int D_RING_STROKES = 254;
constexpr int D_RING_FILL = 270;
constexpr int D_RING_INTERVAL = 277;
// Start of the judge result record that StoreJudgeResult fills; its highest word in use is 8300 +
// 50, whose high byte JudgeClass returns.
constexpr int D_JUDGE_BLOCK = 8300;
constexpr int D_STOPPED = 8429;
constexpr int D_STATUS = 8435;
constexpr int D_OUTPUT2_COPY = 8492;
constexpr int D_STEP = 8550;
constexpr int D_RUN = 8552;
constexpr int D_LAST_TAG = 8553;
constexpr int D_COLLECTING = 8554;
constexpr int D_COLLECTED = 8555;
constexpr int D_ABSOLUTE = 8557;
constexpr int D_ACC_PATTERN = 8561;
constexpr int D_DEC_PATTERN = 8562;
constexpr int D_ZERO_CAL = 8563;
constexpr int D_BASE = 8564;
constexpr int D_BASE_INDEX = 8566;
constexpr int D_UPPER_NG = 8573;
constexpr int D_LOWER_NG = 8574;
constexpr int D_JUDGED = 8575;
constexpr int D_JUDGE_TABLE = 8576;
constexpr int D_ZONE_SET = 8579;
constexpr int D_RESULT_READY = 8586;
constexpr int D_JUDGE_OR = 8597;
constexpr int D_STEP_NUMBER = 8598;
constexpr int D_CLEAR1 = 8599;
constexpr int D_MOTION_DONE = 8600;
// Step numbers of the trace, two to a word, so the limit of 128 entries in ExecuteStep takes words
// 9000..9063.
constexpr int D_TRACE = 9000;
constexpr int D_TRACE_COUNT = 9100;
constexpr int D_TRACE_LAST = 9101;
// Slot s of channel block b is the 32-bit value at 8650 + 16 * b + 2 * s. A block has eight slots,
// and the last one, BLOCK_OUTPUT2, begins at 8810.
constexpr int D_BLOCKS = 8650;

// The four program tables start 70 words apart and keep two words per entry. The index in an
// operand code counts from 1, so entry 3 of the position table is at 46420 + 2 * 2 = 46424.
constexpr int R_TABLE_POSITION = 46420;
constexpr int R_TABLE_LOAD = 46490;
constexpr int R_TABLE_SPEED = 46560;
constexpr int R_TABLE_HOME = 46630;
constexpr int R_HOME = 47100;
// Address of a table 0 that is not used: tables are numbered 1..32 and take 96 words, so table 1
// starts at 34396 + 96 = 34492.
constexpr int R_JUDGE_TABLES = 34396;
constexpr int R_ZONE_SETS = 502482;
constexpr int R_AVERAGE_COUNT = 47244;
constexpr int R_RATE_INTERVAL = 47246;

constexpr int C_STROKE_LIMIT2 = 308;
constexpr int C_STROKE_LIMIT1 = 314;
constexpr int C_TORQUE_LIMIT = 318;
constexpr int C_MOTION = 466;

// Channel blocks.
enum {
    // The numbers are part of the word addresses (8650 + 16 * block), so reordering them moves the
    // registers.
    BLOCK_LOAD = 0, BLOCK_STROKE = 1, BLOCK_SPEED = 2, BLOCK_RATE = 3, BLOCK_TIMER_MS = 4, BLOCK_TIMER_10MS = 5,
    BLOCK_TIMER_S = 6, BLOCK_INPUT = 7, BLOCK_OUTPUT = 8, BLOCK_INPUT2 = 9, BLOCK_OUTPUT2 = 10,
};
// Words within a timer block, not slots. Words 6 and 7 are the two halves of slot 3, so a write to
// slot 3 of a timer changes its run flag and its sub-count.
constexpr int TIMER_RUN_WORD = 6;
constexpr int TIMER_SUB_WORD = 7;
// Slot of BLOCK_TIMER_S where SampleTick counts the ticks of the run. Selector 0x12 names slot 6,
// so a step can read it with class 0x42.
constexpr int CYCLE_SLOT = 6;

// Has to be nonzero: operand and register accesses return 0 for success, and their callers test
// the result as a condition.
constexpr int ERR = TSimulation::RESULT_ERROR;

// The controller's 32-bit arithmetic wraps; done on unsigned values so nothing is undefined.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Example of the wrap: 100000 * 100000 = 10000000000 leaves 1410065408 after dropping two times
// 2^32.
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Truncating division; the one quotient that does not fit wraps as the controller's does.
inline int32_t Div(int32_t a, int32_t b) {
    // Dividing the smallest 32-bit number by -1 has no 32-bit result and is undefined in C++;
    // negating it unsigned gives the smallest number back. A zero divisor is not caught here, so
    // callers have to exclude it first.
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// A real value truncated toward zero into 32 bits; out of range saturates, NaN is 0.
inline int32_t Trunc32(double v) {
    // Converting NaN or a value outside the 32-bit range to an integer is undefined, so these
    // tests have to come before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Layout of an operand code: selector in bits 0..7, class in 8..15, sub-code in 16..23, index in
// 24..29. Code 0x0300E000 is class 0xE0 with index 3, the third position table entry. CodePart and
// CodeWordSelect read the class bits a second way: the part from bits 13..15, the word from bits
// 8..11.
inline int CodeClass(uint32_t code) { return static_cast<int>((code >> 8) & 0xFF); }
inline int CodeSelector(uint32_t code) { return static_cast<int>(code & 0xFF); }
inline int CodeSubCode(uint32_t code) { return static_cast<int>((code >> 16) & 0xFF); }
inline int CodeIndex(uint32_t code) { return static_cast<int>((code >> 24) & 0x3F); }
inline int CodePart(uint32_t code) { return static_cast<int>((code >> 13) & 7); }
inline int CodeWordSelect(uint32_t code) { return static_cast<int>((code >> 8) & 0xF); }

inline uint32_t OperandCode(const TSimulation::TStep &step, int operand) {
    return static_cast<uint32_t>(operand == 1 ? step.Operand1 : step.Operand2);
}
inline bool IsSymbolic(const TSimulation::TStep &step, int operand) {
    return (operand == 1 ? step.Operand1Type : step.Operand2Type) == OperandType::Symbolic;
}
// A keyword: a symbolic operand whose selector is 0 and whose class is the keyword.
inline bool IsKeyword(const TSimulation::TStep &step, int operand, int keyword) {
    // Index and sub-code are not compared, so a keyword can carry a number: 0x0500E200 matches
    // keyword 0xE2, and the caller then takes index 5 from it.
    const uint32_t code = OperandCode(step, operand);
    return IsSymbolic(step, operand) && CodeSelector(code) == 0 && CodeClass(code) == keyword;
}
// A sub-keyword: selector and class 0, the keyword in the sub-code.
inline bool IsSubKeyword(const TSimulation::TStep &step, int operand, int keyword) {
    // The index is left out of the comparison here too: 0x03E10000 matches sub-keyword 0xE1 with
    // table number 3.
    const uint32_t code = OperandCode(step, operand);
    return IsSymbolic(step, operand) && CodeSelector(code) == 0 && CodeClass(code) == 0
        && CodeSubCode(code) == keyword;
}

// The slot of a channel block a selector names; -1 for a selector no block has.
int SlotOfSelector(int selector) {
    // The slots do not follow the selectors' numeric order. SampleTick keeps the present value in
    // slot 0, the last collected one in slot 1 and the peak in slot 2; for the load, slot 3 is the
    // lowest value.
    switch (selector) {
    case 0x20: return 0;
    case 0x23: return 1;
    case 0x21: return 2;
    case 0x22: return 3;
    case 0x10: return 4;
    case 0x11: return 5;
    case 0x12: return 6;
    case 0x13: return 7;
    default: return -1;
    }
}

// The block a readable operand class names; -1 for none.
int BlockOfReadClass(int cls) {
    // The stroke block answers to three classes when read. BlockOfWriteClass knows just 0x20 of
    // them, so a step that writes its result to 0x70 or 0x90 ends the run with an error.
    switch (cls) {
    case 0x10: return BLOCK_LOAD;
    case 0x20: case 0x70: case 0x90: return BLOCK_STROKE;
    case 0x30: return BLOCK_SPEED;
    case 0x60: return BLOCK_RATE;
    case 0x40: return BLOCK_TIMER_MS;
    case 0x41: return BLOCK_TIMER_10MS;
    case 0x42: return BLOCK_TIMER_S;
    default: return -1;
    }
}
int BlockOfWriteClass(int cls) {
    switch (cls) {
    case 0x10: return BLOCK_LOAD;
    case 0x20: return BLOCK_STROKE;
    case 0x30: return BLOCK_SPEED;
    case 0x60: return BLOCK_RATE;
    case 0x40: return BLOCK_TIMER_MS;
    case 0x41: return BLOCK_TIMER_10MS;
    case 0x42: return BLOCK_TIMER_S;
    default: return -1;
    }
}

constexpr int JUDGE_ITEMS = 14;     // P_EX_STRK and F_EX_STRK are not judged

} // namespace

// ---------------------------------------------------------------- curve file text

void ReadSimulationCurveText(const QByteArray &text, STSIMCURVE &curve) {
    // Clears the whole curve first, so points past the last line are 0. Lines beyond
    // SIM_CURVE_POINTS are dropped; in a line, field 0 is the stroke and field 1 the load.
    std::memset(&curve, 0, sizeof curve);
    const QStringList lines = ProgramTextLines(QString::fromUtf8(text));
    const int count = std::min<int>(lines.size(), SIM_CURVE_POINTS);
    for (int i = 0; i < count; ++i) {
        const QStringList fields = CommaTextSplit(lines[i].trimmed());
        auto number = [&](int k) -> float {
            if (k >= fields.size()) return 0.0F;
            bool ok = false;
            const double v = fields[k].toDouble(&ok);
            return ok && std::isfinite(v) ? static_cast<float>(v) : 0.0F;
        };
        curve.Points[i].Stroke = number(0);
        curve.Points[i].Load = number(1);
    }
    curve.Count = count;
}

// ---------------------------------------------------------------- memory and inputs

TSimulation::TSimulation()
    : d_(new uint16_t[D_WORDS]()), r_(new uint16_t[R_WORDS]()), c_(new uint16_t[C_WORDS]()),
      curve_(new STSIMCURVE()), result_(new STSIMRESULT()) {}

TSimulation::~TSimulation() = default;

int16_t TSimulation::D(int address) const {
    return address >= 0 && address < D_WORDS ? static_cast<int16_t>(d_[address]) : 0;
}
// The low word comes first: 0x00010002 is stored as 2 at the address and 1 at the next one. Both
// words have to lie in the array, otherwise the result is 0.
int32_t TSimulation::D32(int address) const {
    if (address < 0 || address + 1 >= D_WORDS) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(d_[address]) | static_cast<uint32_t>(d_[address + 1]) << 16);
}
int32_t TSimulation::R32(int address) const {
    if (address < 0 || address + 1 >= R_WORDS) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(r_[address]) | static_cast<uint32_t>(r_[address + 1]) << 16);
}
int32_t TSimulation::C32(int address) const {
    if (address < 0 || address + 1 >= C_WORDS) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(c_[address]) | static_cast<uint32_t>(c_[address + 1]) << 16);
}

// Unlike D32 this has no range check; the addresses passed in here are built from the constants
// above and from slots 0..7.
void TSimulation::SetD32(int address, int32_t value) {
    d_[address] = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
    d_[address + 1] = static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
}
static void SetWords32(uint16_t *words, int address, int32_t value) {
    words[address] = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
    words[address + 1] = static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
}

// Example: the load rate, block 3 slot 0, is at 8650 + 48 = 8698.
int32_t TSimulation::BlockSlot(int block, int slot) const { return D32(D_BLOCKS + 16 * block + 2 * slot); }
void TSimulation::SetBlockSlot(int block, int slot, int32_t value) { SetD32(D_BLOCKS + 16 * block + 2 * slot, value); }

// The class is 8 for a failed and 4 for a passed judgement, as StoreJudgeResult wrote it last. A
// fresh object gives 0.
int TSimulation::JudgeClass() const { return d_[D_JUDGE_BLOCK + 50] >> 8; }

bool TSimulation::SetRWords(int address, const uint16_t *words, int count) {
    // Written as count > R_WORDS - address because address + count could overflow for a huge
    // count. On a refusal no word has been changed.
    if (address < 0 || count < 0 || count > R_WORDS - address || (count > 0 && !words)) return false;
    std::memcpy(&r_[address], words, sizeof(uint16_t) * static_cast<size_t>(count));
    return true;
}

// Packs the items into six words each, the layout JudgeItem reads: the use flag with the lower
// limit's output number in the high byte, the upper limit's output number, then both limits as
// 32-bit values. Returns false for a table number outside 1..32.
bool TSimulation::SetJudgeTable(int n, const STJUDGETABLE &table) {
    if (n < 1 || n > 32) return false;
    uint16_t words[96] = {};
    for (int k = 0; k < JUDGE_ITEM_COUNT; ++k) {
        const STJUDGEITEM &item = table.Item[k];
        uint16_t *w = words + 6 * k;
        w[0] = static_cast<uint16_t>(item.Use | item.LowerNgBit << 8);
        w[1] = item.UpperNgBit;
        // The zone item's limits are plain numbers, the others x 100 as the unit keeps them.
        const auto scaled = [k](float v) {
            if (k != 0) return TableValue(v);
            const double d = v;
            return Trunc32(d >= 0 ? d + 0.0001 : d - 0.0001);
        };
        SetWords32(w, 2, scaled(item.Lower));
        SetWords32(w, 4, scaled(item.Upper));
    }
    return SetRWords(R_JUDGE_TABLES + 96 * n, words, 96);
}

int32_t TSimulation::ImmediateValue(uint8_t type, float value) {
    // Each type in the unit's own scale: load, stroke, speed and load rate x 100, times, I/O bits,
    // stroke counts and patterns as they are. With the allowance the unit's conversion adds, so
    // that 0.29 mm runs as the 29 hundredths the unit gets, not 28.
    const TOperandTypeInfo *info = FindOperandType(type);
    // A type the operand table does not know is scaled by 100.
    const int factor = info ? info->unitFactor : 100;
    const double v = value;
    // The allowance is added before the scaling and follows the sign, so -0.29 gives -29 just as
    // 0.29 gives 29. With factor 1 a count of 3 becomes 3.0001 and is cut back to 3.
    return Trunc32((v >= 0 ? v + 0.0001 : v - 0.0001) * factor);
}

int32_t TSimulation::TableValue(float value) {
    const double v = value;
    return Trunc32(v >= 0 ? (v + 0.0001) * 100.0 : (v - 0.0001) * 100.0);
}

int32_t TSimulation::MotionSpeed(int32_t value) {
    // The operand is already mm/s x 100, which is what the motion model takes.
    return value;
}

void TSimulation::SetProgram(const STPROGRAM &program) {
    for (int i = 0; i < PROGRAM_STEP_COUNT; ++i) {
        const STPROGSTEP &s = program.Steps[i];
        TStep &t = program_[i];
        t.Tag = s.Tag;
        t.Opcode = s.Opcode;
        t.JumpTag = s.JumpTag;
        t.Operand1Type = s.Operand1Type;
        t.Operand2Type = s.Operand2Type;
        // A nonzero type marks a number, converted once here so that the steps work on integers;
        // for a factor of 100, 12.5 is stored as 1250. With type 0 the operand is a register or
        // keyword code, and its bits are taken over unchanged.
        t.Operand1 = s.Operand1Type ? ImmediateValue(s.Operand1Type, s.Operand1.Value) : s.Operand1.Code;
        t.Operand2 = s.Operand2Type ? ImmediateValue(s.Operand2Type, s.Operand2.Value) : s.Operand2.Code;
    }
}

// Array element n is the entry that operand codes name with index n + 1.
void TSimulation::SetProgramTable(const STPROGTABLE &table) {
    for (int n = 0; n < PROGRAM_TABLE_ENTRIES; ++n) {
        SetWords32(r_.get(), R_TABLE_POSITION + 2 * n, TableValue(table.Position[n]));
        SetWords32(r_.get(), R_TABLE_LOAD + 2 * n, TableValue(table.Load[n]));
        SetWords32(r_.get(), R_TABLE_SPEED + 2 * n, TableValue(table.Speed[n]));
        SetWords32(r_.get(), R_TABLE_HOME + 2 * n, TableValue(table.Home[n]));
    }
}

// Gear rate, stroke limit, gain and offset are stored x 100, lead and encoder pulses as they come.
// The steps rely on this: a lead of 0 makes ToCounts refuse position moves, and a gear rate of 0
// gives a torque limit of 0.
void TSimulation::SetToolData(const STTOOLDATA &tool) {
    tool_.GearRate = TableValue(tool.Gear_rate);
    tool_.MaxStroke = TableValue(tool.Maxmum_stroke);
    tool_.TrqGain = TableValue(tool.Trq_Curnt_Gain);
    tool_.TrqOffset = TableValue(tool.Trq_Curnt_Offset);
    tool_.Lead = tool.Lead;
    tool_.EncoderPulse = tool.Encoder_Pulse;
}

void TSimulation::SetWorkpieceCurve(const STSIMCURVE &curve) {
    *curve_ = curve;
    // The count is brought into range before IndexCurve uses it as a loop bound. The index has to
    // be rebuilt whenever the curve changes, because LoadAtStroke searches the index and not the
    // points.
    if (curve_->Count < 0) curve_->Count = 0;
    if (curve_->Count > SIM_CURVE_POINTS) curve_->Count = SIM_CURVE_POINTS;
    IndexCurve();
}

// ---------------------------------------------------------------- the run

int TSimulation::Run() {
    // The return value is 0 whatever happened; how the run ended is in lastEnd_, lastResult_ and
    // lastStepNumber_.
    Execute();
    return 0;
}

int TSimulation::Execute() {
    d_[D_RUN] = 1;
    Reset();
    lastEnd_ = TSimEnd::NotRun;
    lastResult_ = 0;
    lastStepNumber_ = 0;
    // One pass is one program step and then one tick of a millisecond. A step therefore sees the
    // registers as the tick before it left them.
    while (d_[D_ZERO_CHECK] == 0 && d_[D_RUN] == 1) {
        const int r = ExecuteStep();
        // An end step or an error leaves before MotionTick, so the final step adds no sample.
        if (r != RESULT_CONTINUE) {
            lastResult_ = r;
            lastEnd_ = r == RESULT_END ? TSimEnd::EndStep : TSimEnd::Error;
            StopActions();
            break;
        }
        MotionTick();
        // A program that jumps in a circle would not end on its own. Since a tick adds one sample,
        // the size of the result also bounds the loop.
        if (result_->Count >= SIM_MAX_SAMPLES) {
            lastEnd_ = TSimEnd::SampleLimit;
            break;
        }
    }
    return 0;
}

void TSimulation::StopActions() {
    d_[D_MOTION_DONE] = 0;
    d_[D_CLEAR1] = 0;
    d_[D_RUN] = 0;
    // Takes bit 0x0002 away and sets 0x0004, the bit SampleTick tests before it writes the speed
    // slot.
    d_[D_STATUS] = static_cast<uint16_t>((d_[D_STATUS] & ~0x0002) | 0x0004);
    d_[D_LIMIT_STATE] = 0;
    SetWords32(c_.get(), C_STROKE_LIMIT1, 0);
    SetWords32(c_.get(), C_STROKE_LIMIT2, 0);
}

// Puts the ram at stroke 0 and at rest, the base position to 0 and the program to its first step,
// and empties the result. Program, tables, tool data and curve stay, so the same setup can be run
// again.
void TSimulation::Reset() {
    d_[D_ACC_PATTERN] = 5;
    d_[D_DEC_PATTERN] = 5;
    SetD32(D_BASE, 0);
    d_[D_BASE_INDEX] = 0;
    // Overrides a count loaded through SetRWords: during a run the averaging in SampleTick works
    // on a single slope.
    r_[R_AVERAGE_COUNT] = 1;
    d_[D_STEP] = 0;
    motion_.Speed = 0;
    motion_.Stroke = 0;
    motion_.State = MOTION_REST;
    std::memset(result_.get(), 0, sizeof(STSIMRESULT));
}

// Finds the next active step, records its number and tag, and hands it to the group that executes
// it. Steps with tag bit 0x8000 are passed over; if no active step is left, the result is an
// error, whereas stepping past the last row in NextStep is a normal end.
int TSimulation::ExecuteStep() {
    int i = static_cast<int16_t>(d_[D_STEP]);
    // An invalid step index is moved to the end of the program, so it fails below instead of
    // reading outside program_.
    if (i < 0 || i > PROGRAM_STEP_COUNT) i = PROGRAM_STEP_COUNT;
    // Set before the search so that a failure reports the row where the search began; the minimum
    // keeps the number within the program.
    lastStepNumber_ = std::min(i + 1, PROGRAM_STEP_COUNT);
    while (i < PROGRAM_STEP_COUNT && (program_[i].Tag & 0x8000)) ++i;
    if (i >= PROGRAM_STEP_COUNT) return ERR;
    d_[D_STEP] = static_cast<uint16_t>(i);
    lastStepNumber_ = i + 1;
    // The number counts from 1 and goes into the low byte, which StoreJudgeResult copies into the
    // result. The high byte is preserved.
    d_[D_STEP_NUMBER] = static_cast<uint16_t>((d_[D_STEP_NUMBER] & 0xFF00) | (i + 1));

    const TStep &step = program_[i];
    const uint16_t tag = step.Tag;
    if (tag != 0) {
        d_[D_LAST_TAG] = tag;
        const int count = static_cast<int16_t>(d_[D_TRACE_COUNT]);
        // A tagged step enters the trace if its tag differs from the last one traced, so waiting
        // on one tagged step adds a single entry. Even entries use the low byte and odd ones the
        // high byte: entry 5 is the high byte of word 9002.
        if (tag != d_[D_TRACE_LAST] && count >= 0 && count < 128) {
            uint16_t &w = d_[D_TRACE + count / 2];
            w = (count & 1) ? static_cast<uint16_t>((w & 0x00FF) | ((i + 1) << 8))
                            : static_cast<uint16_t>((w & 0xFF00) | (i + 1));
            d_[D_TRACE_COUNT] = static_cast<uint16_t>(count + 1);
            d_[D_TRACE_LAST] = tag;
        }
    }

    // Bits 8..11 of the opcode pick the group and the low byte the operation in it: 0x0203 is
    // operation 3 of ExecMotion.
    switch ((step.Opcode >> 8) & 0xF) {
    case 1: return ExecControl(step);
    case 2: return ExecMotion(step);
    case 3: return ExecSetting(step);
    case 4: return ExecJump(step);
    case 5: return ExecMove(step);
    case 6: return ExecFieldCopy(step);
    case 7: return ExecBitOp(step);
    case 8: return ExecArithmetic(step);
    case 9: return ExecTimer(step);
    default: return ERR;
    }
}

// Key 0 goes on to the following row, and from the last row it ends the program. Any other key is
// a tag searched from the top, so the first of two equal tags wins. Disabled rows are no target,
// and a tag that is not found is an error.
int TSimulation::NextStep(int key) {
    if (key == 0) {
        const int next = static_cast<int16_t>(d_[D_STEP]) + 1;
        if (next >= PROGRAM_STEP_COUNT || next < 0) return RESULT_END;
        d_[D_STEP] = static_cast<uint16_t>(next);
        return RESULT_CONTINUE;
    }
    const uint16_t tag = static_cast<uint16_t>(key);
    for (int j = 0; j < PROGRAM_STEP_COUNT; ++j) {
        if (!(program_[j].Tag & 0x8000) && program_[j].Tag == tag) {
            d_[D_STEP] = static_cast<uint16_t>(j);
            return RESULT_CONTINUE;
        }
    }
    return ERR;
}

// ---------------------------------------------------------------- operands and registers

int TSimulation::FetchOperand(const TStep &step, bool write, int operand, int32_t *value) {
    // Returns 0 on success and ERR otherwise. For a write, value is the input and the operand is
    // taken as a register code; for a read, value receives the number itself or the register's
    // content.
    const uint32_t code = OperandCode(step, operand);
    if (write) return WriteRegister(code, *value);
    if (!IsSymbolic(step, operand)) {
        *value = static_cast<int32_t>(code);
        return 0;
    }
    return ReadRegister(code, value);
}

int TSimulation::ReadRegister(uint32_t code, int32_t *value) {
    // Channel classes share one path, where the selector gives the slot. The remaining classes
    // have their own layout and are decoded in the switch.
    const int cls = CodeClass(code);
    const int slot = SlotOfSelector(CodeSelector(code));
    const int index = CodeIndex(code);
    int block = BlockOfReadClass(cls);
    if (block >= 0) {
        if (slot < 0) return ERR;
        *value = BlockSlot(block, slot);
        return 0;
    }
    switch (cls) {
    case 0x50:
    case 0x51: {
        // The top three bits of classes 0x50 and 0x51 are 010, which CodePart reads as part 2, so
        // these reads return the low 16 bits of the slot.
        if (slot < 0) return ERR;
        block = cls == 0x50 ? BLOCK_INPUT : BLOCK_OUTPUT2;
        return ExtractPart(code, BlockSlot(block, slot), value) ? 0 : ERR;
    }
    case 0x52: {
        // Joins two groups of input bits into a five-bit number: bits 5..6 become bits 0..1, and
        // bits 13..15 become bits 2..4. An input word of 0x2020 would give 1 + 4 = 5.
        const uint16_t in = d_[D_BLOCKS + 16 * BLOCK_INPUT];
        *value = ((in >> 5) & 0x3) | (((in >> 13) & 0x7) << 2);
        return 0;
    }
    // The seven output bits 8..14, moved down to 0..6. JudgeItem sets its outputs in the same
    // word, so output number 1 is bit 0 here.
    case 0x53:
        *value = (d_[D_BLOCKS + 16 * BLOCK_OUTPUT] >> 8) & 0x7F;
        return 0;
    // The word with the zone flags that JudgeItem tests for item 0. Programs can read it under
    // this class, but WriteRegister does not accept the class.
    case 0x80:
        *value = static_cast<int16_t>(d_[D_BLOCKS + 16 * BLOCK_RATE + 6]);
        return 0;
    case 0xE0:
        // Position and home entries leave their index behind so that ExecSetting can store which
        // entry the base came from. Load and speed entries do not touch it.
        lastTableIndex_ = index;
        *value = R32(R_TABLE_POSITION + 2 * (index - 1));
        return 0;
    case 0xE3:
        *value = R32(R_TABLE_LOAD + 2 * (index - 1));
        return 0;
    case 0xE4:
        *value = R32(R_TABLE_SPEED + 2 * (index - 1));
        return 0;
    case 0xE5:
        lastTableIndex_ = index;
        *value = R32(R_TABLE_HOME + 2 * (index - 1));
        return 0;
    default:
        return ERR;
    }
}

int TSimulation::WriteRegister(uint32_t code, int32_t value) {
    const int cls = CodeClass(code);
    const int slot = SlotOfSelector(CodeSelector(code));
    const int block = BlockOfWriteClass(cls);
    if (block >= 0) {
        if (slot < 0) return ERR;
        SetBlockSlot(block, slot, value);
        return 0;
    }
    switch (cls) {
    case 0x50:
    case 0x51: {
        int32_t v = 0;
        // The slot is replaced as a whole: InsertPart leaves 0 outside the part, so the upper half
        // of the word is cleared by this write.
        if (slot < 0 || !InsertPart(code, value, &v)) return ERR;
        SetBlockSlot(cls == 0x50 ? BLOCK_INPUT : BLOCK_OUTPUT2, slot, v);
        return 0;
    }
    case 0x53: {
        uint16_t &w = d_[D_BLOCKS + 16 * BLOCK_OUTPUT];
        // Replaces just bits 8..14, so the other outputs in the word stay as they are.
        w = static_cast<uint16_t>((w & ~0x7F00) | ((static_cast<uint32_t>(value) & 0x7F) << 8));
        return 0;
    }
    // Reported as success, so a step whose result goes to a table entry is executed and the run
    // goes on with the entry unchanged.
    case 0xE0: case 0xE3: case 0xE4: case 0xE5:
        return 0;   // a program does not change its tables
    default:
        return ERR;
    }
}

// Moves a value to the place its part has in a 32-bit word: part 4 turns 0x12 into 0x00120000.
// Called with -1 it yields the mask of the part, here 0x00FF0000, and the callers use it that way.
// Part 7 does not exist and gives false.
bool TSimulation::InsertPart(uint32_t code, int32_t value, int32_t *out) {
    const uint32_t v = static_cast<uint32_t>(value);
    uint32_t r = 0;
    switch (CodePart(code)) {
    case 0: r = v; break;
    case 1: r = (v & 0xFFFF) << 16; break;
    case 2: r = v & 0xFFFF; break;
    case 3: r = (v & 0xFF) << 24; break;
    case 4: r = (v & 0xFF) << 16; break;
    case 5: r = (v & 0xFF) << 8; break;
    case 6: r = v & 0xFF; break;
    default: return false;
    }
    *out = static_cast<int32_t>(r);
    return true;
}

// The reverse of InsertPart: part 4 of 0x00120000 is 0x12. Bytes and half words are not
// sign-extended, so they come out as zero or positive.
bool TSimulation::ExtractPart(uint32_t code, int32_t value, int32_t *out) {
    const uint32_t v = static_cast<uint32_t>(value);
    uint32_t r = 0;
    switch (CodePart(code)) {
    case 0: r = v; break;
    case 1: r = (v >> 16) & 0xFFFF; break;
    case 2: r = v & 0xFFFF; break;
    case 3: r = (v >> 24) & 0xFF; break;
    case 4: r = (v >> 16) & 0xFF; break;
    case 5: r = (v >> 8) & 0xFF; break;
    case 6: r = v & 0xFF; break;
    default: return false;
    }
    *out = static_cast<int32_t>(r);
    return true;
}

bool TSimulation::ToCounts(int32_t x, int32_t *counts) const {
    // The motion model moves the ram in hundredths of a millimetre, as the program states its
    // positions: what it takes is the position itself, whatever the lead and gear. (The motor's
    // own counts would be position x gear / lead x pulses; the model has no motor side.)
    if (tool_.Lead == 0) return false;   // a zeroed tool record: no tool to move
    *counts = x;
    return true;
}

// ---------------------------------------------------------------- groups

int TSimulation::ExecControl(const TStep &step) {
    switch (step.Opcode & 0xFF) {
    case 0x00:
        return NextStep(0);
    case 0x01:
        return RESULT_END;
    case 0x20:
        // Starting sets both flags, stopping clears just the first. D_COLLECTED thus stays 1, and
        // a judge step may come after the collecting has stopped.
        if (IsKeyword(step, 1, 0xF0)) {
            d_[D_COLLECTING] = 1;
            d_[D_COLLECTED] = 1;
        } else if (IsKeyword(step, 1, 0xF1)) {
            d_[D_COLLECTING] = 0;
        } else {
            return ERR;
        }
        return NextStep(0);
    case 0x30:
        if (IsKeyword(step, 1, 0xE2)) {
            const int n = CodeIndex(OperandCode(step, 1));
            d_[D_ZONE_SET] = static_cast<uint16_t>(n);
            const int set = R_ZONE_SETS + 518 * n;
            // A zone set takes 518 words; when its words 512 and 513 are both 0, choosing it is an
            // error.
            if (r_[set + 512] == 0 && r_[set + 513] == 0) return ERR;
        } else if (IsSubKeyword(step, 1, 0xF3)) {
            d_[D_ZONE_SET] = 0;
        } else {
            return ERR;
        }
        return NextStep(0);
    case 0x31:
        // Without data collected the judgement is left out and the program goes on without an
        // error. JudgeWithTable has to come first, since StoreJudgeResult copies the flags it
        // sets.
        if (IsSubKeyword(step, 1, 0xE1) && d_[D_COLLECTED] == 1) {
            JudgeWithTable(CodeIndex(OperandCode(step, 1)));
            StoreJudgeResult();
        }
        return NextStep(0);
    default:
        return ERR;
    }
}

// Starts or changes a move and goes on to the next step at once; the ram moves in the ticks that
// follow. A program that has to wait for the end of a move does so with jump operation 0x07.
int TSimulation::ExecMotion(const TStep &step) {
    const int op = step.Opcode & 0xFF;
    int32_t a = 0;
    int32_t b = 0;
    // Operations 1..4 take a speed from operand 1, and of these 2 and 3 also take a position from
    // operand 2. The others must not fetch, because an operand they do not use may not be
    // readable.
    if (op >= 0x01 && op <= 0x04 && FetchOperand(step, false, 1, &a)) return ERR;
    if ((op == 0x02 || op == 0x03) && FetchOperand(step, false, 2, &b)) return ERR;
    const int32_t s = MotionSpeed(a);
    int32_t counts = 0;
    switch (op) {
    case 0x00:
        StartSpeedMove(TSpeedMode::Stop, 0);
        SetWords32(c_.get(), C_MOTION, 0);
        d_[D_MOTION_ENABLE] = 0;
        d_[D_STOPPED] = 1;
        break;
    case 0x01:
        // Operand 2 has to be one of two keywords, and both lead to the same move.
        if (!IsKeyword(step, 2, 0xF4) && !IsKeyword(step, 2, 0xF5)) return ERR;
        StartSpeedMove(TSpeedMode::Run, s);
        break;
    case 0x02:
        // Relative to the base: base 5000 and operand 250 give 5250, which is 52.50 mm. Operation
        // 3 takes the operand as the position itself, and operation 4 goes to the base.
        if (!ToCounts(Add(D32(D_BASE), b), &counts)) return ERR;
        StartPositionMove(counts, s);
        d_[D_ABSOLUTE] = 0;
        break;
    case 0x03:
        if (!ToCounts(b, &counts)) return ERR;
        StartPositionMove(counts, s);
        d_[D_ABSOLUTE] = 1;
        break;
    case 0x04:
        if (!ToCounts(D32(D_BASE), &counts)) return ERR;
        StartPositionMove(counts, s);
        d_[D_ABSOLUTE] = 0;
        break;
    case 0x05:
        StartSpeedMove(TSpeedMode::Decelerate, 0);
        break;
    case 0x06:
        StartSpeedMove(TSpeedMode::Run, 0);
        break;
    case 0x08:
        d_[D_MOTION_DONE] = 0;
        break;
    default:
        return ERR;
    }
    return NextStep(0);
}

int TSimulation::ExecSetting(const TStep &step) {
    const int op = step.Opcode & 0xFF;
    int32_t a = 0;
    switch (op) {
    case 0x00: {
        if (FetchOperand(step, false, 1, &a)) return ERR;
        const int32_t g = tool_.GearRate;
        int32_t limit = 0;
        // A gear rate of 0 would be a division by zero; then, and for an operand of 0 or less, the
        // limit stored is 0.
        if (g != 0 && a > 0) {
            // Integer steps truncate, so their order matters. Lead 10, gain 200, gear rate 100,
            // operand 5000 and offset 0 give 20000 / 100 = 200, then 1000000 / 628 = 1592.
            const int32_t v = Add(Div(Mul(Div(Mul(Mul(tool_.Lead, tool_.TrqGain), 10), g), a), 628), tool_.TrqOffset);
            // Gives v / 100 in units of 1/65536. Up to 32767 the product v * 65536 still fits 32
            // bits, so 1592 becomes 1043333. From 32768 on the division has to come first, at the
            // price of the remainder.
            limit = v < 32768 ? Div(Mul(v, 65536), 100) : Mul(Div(v, 100), 65536);
        }
        SetWords32(c_.get(), C_TORQUE_LIMIT, limit);
        break;
    }
    case 0x01:
    case 0x02: {
        if (FetchOperand(step, false, 1, &a)) return ERR;
        // The limit is stated from the base, so base and home are added before the check. The sum
        // has to lie between -1000 (-10.00 mm) and the tool's maximum stroke; otherwise the limit
        // word is cleared and the run ends with an error.
        const int32_t p = Add(Add(a, R32(R_HOME)), D32(D_BASE));
        const int address = op == 0x01 ? C_STROKE_LIMIT1 : C_STROKE_LIMIT2;
        if (p < -1000 || p > tool_.MaxStroke) {
            SetWords32(c_.get(), address, 0);
            return ERR;
        }
        SetWords32(c_.get(), address, p);
        break;
    }
    case 0x03:
    case 0x04: {
        // A pattern is a symbolic code: the marker 0xB1 above the pattern 0..5 in the low four bits.
        const uint32_t code = OperandCode(step, 1);
        if (!IsSymbolic(step, 1) || (code & ~0xFu) != 0xB10u || (code & 0xF) > 5) return ERR;
        d_[op == 0x03 ? D_ACC_PATTERN : D_DEC_PATTERN] = static_cast<uint16_t>(code & 0xF);
        break;
    }
    case 0x05:
        // Cleared before the fetch, because just the position and home tables set it. A base given
        // as a plain number is stored with index 0, one from position entry 3 with index 3.
        lastTableIndex_ = 0;
        if (FetchOperand(step, false, 1, &a)) return ERR;
        SetD32(D_BASE, a);
        d_[D_BASE_INDEX] = static_cast<uint16_t>(lastTableIndex_);
        break;
    case 0x06:
        if (IsKeyword(step, 1, 0xF2)) d_[D_ZERO_CAL] = 1;
        else if (IsSubKeyword(step, 1, 0xF3)) d_[D_ZERO_CAL] = 0;
        else return ERR;
        break;
    default:
        return ERR;
    }
    return NextStep(0);
}

int TSimulation::ExecJump(const TStep &step) {
    const int op = step.Opcode & 0xFF;
    const int t = step.JumpTag;
    int32_t a = 0;
    int32_t b = 0;
    // Only these operations need both operands; fetching for the others could fail on an operand
    // they ignore.
    const bool compares = (op >= 0x01 && op <= 0x05) || op == 0x08 || op == 0x09;
    if (compares && (FetchOperand(step, false, 1, &a) || FetchOperand(step, false, 2, &b))) return ERR;
    bool jump = false;
    switch (op) {
    case 0x00: jump = true; break;
    case 0x01: jump = a == b; break;
    case 0x02: jump = a > b; break;
    case 0x03: jump = a >= b; break;
    case 0x04: jump = a < b; break;
    case 0x05: jump = a <= b; break;
    case 0x06: jump = true; break;
    // Taken when the ram stands still. The tick after a step that starts a move already sets
    // Moving, so a wait placed right behind it does not see the old standstill.
    case 0x07: jump = motion_.Moving == 0; break;
    // The mask by 31 keeps the shift defined, so bit number 35 tests bit 3. With a = 40 (binary
    // 101000) and b = 3 the bit is set and the jump is taken.
    case 0x08: jump = (static_cast<uint32_t>(a) >> (b & 31)) & 1u; break;
    case 0x09: jump = !((static_cast<uint32_t>(a) >> (b & 31)) & 1u); break;
    case 0x10: jump = false; break;
    default: return ERR;
    }
    // A condition that fails passes key 0, the next row. A jump whose tag is 0 goes there as well.
    return NextStep(jump ? t : 0);
}

int TSimulation::ExecMove(const TStep &step) {
    if ((step.Opcode & 0xFF) != 0x00) return ERR;
    int32_t b = 0;
    // Reading has to be on the left: if it fails, the || skips the write and the target keeps its
    // value.
    if (FetchOperand(step, false, 2, &b) || FetchOperand(step, true, 1, &b)) return ERR;
    return NextStep(0);
}

int TSimulation::ExecFieldCopy(const TStep &step) {
    const uint32_t c1 = OperandCode(step, 1);
    const uint32_t c2 = OperandCode(step, 2);
    int32_t m1 = 0;
    int32_t m2 = 0;
    switch (step.Opcode & 0xFF) {
    case 0x00: {
        int32_t b = 0;
        if (FetchOperand(step, false, 2, &b)) return ERR;
        if (CodeSubCode(c1) == 0x53) {
            // The special register: the sub-code names it, so it is written as class 0x53 would be.
            uint16_t &w = d_[D_BLOCKS + 16 * BLOCK_OUTPUT];
            w = static_cast<uint16_t>((w & ~0x7F00) | ((static_cast<uint32_t>(b) & 0x7F) << 8));
            break;
        }
        int32_t v = b;
        if (IsSymbolic(step, 2)) {
            // With a symbolic source just the part its code selects is taken, moved down to bit 0;
            // a number is used whole.
            if (!InsertPart(c2, -1, &m2) || !ExtractPart(c2, v & m2, &v)) return ERR;
        }
        if (!InsertPart(c1, v, &v) || !InsertPart(c1, -1, &m1)) return ERR;
        const int block = CodeWordSelect(c1) == 1 ? BLOCK_OUTPUT2 : BLOCK_OUTPUT;
        // Changes the bits of the target part alone. Target code 0xA100 means part 5 of word 1, so
        // the value 3 is written as 0x0300 under the mask 0xFF00 into the second output word.
        SetBlockSlot(block, 0, static_cast<int32_t>((static_cast<uint32_t>(BlockSlot(block, 0)) & ~static_cast<uint32_t>(m1))
                                                   | static_cast<uint32_t>(v)));
        break;
    }
    case 0x01: {
        // Operation 1 goes the other way, from an input field to a register. SampleTick clears
        // both input words in each tick, so a simulated program reads 0 here.
        const int32_t w = BlockSlot(CodeWordSelect(c2) == 1 ? BLOCK_INPUT2 : BLOCK_INPUT, 0);
        int32_t v = 0;
        if (!InsertPart(c2, -1, &m2) || !ExtractPart(c2, w & m2, &v)) return ERR;
        if (FetchOperand(step, true, 1, &v)) return ERR;
        break;
    }
    default:
        return ERR;
    }
    return NextStep(0);
}

int TSimulation::ExecBitOp(const TStep &step) {
    const int op = step.Opcode & 0xFF;
    if (op > 0x03) return ERR;
    const uint32_t c1 = OperandCode(step, 1);
    int32_t b = 0;
    if (FetchOperand(step, false, 2, &b)) return ERR;
    const uint32_t bit = 1u << (b & 31);
    if (CodeClass(c1) == 0x53) {
        uint16_t &w = d_[D_BLOCKS + 16 * BLOCK_OUTPUT];
        // Class 0x53 is handled apart because its seven bits lie at 8..14 of the output word. They
        // are moved down, changed and moved back, and bits above the seventh have no effect.
        uint32_t s = (w >> 8) & 0x7F;
        switch (op) {
        case 0x00: s |= static_cast<uint32_t>(b) & 0x7F; break;
        case 0x01: s &= static_cast<uint32_t>(b) & 0x7F; break;
        case 0x02: s |= bit & 0x7F; break;
        default: s &= ~(bit & 0x7F); break;
        }
        w = static_cast<uint16_t>((w & ~0x7F00) | ((s & 0x7F) << 8));
        return NextStep(0);
    }
    // The operation works on the whole 32-bit register that c1 names. Only an I/O word's code
    // carries a part select (the top bits of its class); it limits the bits the operation may
    // touch but not the word read and written. Other registers have none: their class bits
    // name the register, and clearing them would name another register or none.
    const int cls = CodeClass(c1);
    const bool io = cls == 0x50 || cls == 0x51;
    // Clearing the three top class bits selects part 0, the whole word, so InsertPart gives a mask
    // of all ones for registers that are not I/O words.
    const uint32_t part = io ? c1 : (c1 & ~0xE000u);
    const int ioBlock = cls == 0x50 ? BLOCK_INPUT : BLOCK_OUTPUT2;
    const int ioSlot = SlotOfSelector(CodeSelector(c1));
    int32_t x = 0;
    int32_t m = 0;
    if (!InsertPart(part, -1, &m)) return ERR;
    if (io) {
        if (ioSlot < 0) return ERR;
        x = BlockSlot(ioBlock, ioSlot);
    } else if (ReadRegister(c1, &x)) {
        return ERR;
    }
    const uint32_t ux = static_cast<uint32_t>(x);
    const uint32_t um = static_cast<uint32_t>(m);
    uint32_t result = 0;
    if (op <= 0x01) {
        int32_t v = b;
        if (!IsSymbolic(step, 2) && !InsertPart(part, b, &v)) return ERR;
        const uint32_t uv = static_cast<uint32_t>(v);
        // For AND, the bits outside the part are filled with ones so they survive: word 0x000F00FF
        // with operand 0x0F and the low half as the part gives 0x000F000F.
        result = op == 0x00 ? ux | (uv & um) : ux & (uv | ~um);
    } else {
        if (!IsSymbolic(step, 1)) return ERR;
        int32_t k = 0;
        // A bit number that falls outside the part yields k = 0, and the register stays unchanged:
        // bit 16 in a 16-bit part, for instance.
        if (!InsertPart(part, static_cast<int32_t>(bit), &k)) return ERR;
        result = op == 0x02 ? ux | static_cast<uint32_t>(k) : ux & ~static_cast<uint32_t>(k);
    }
    if (io) {
        SetBlockSlot(ioBlock, ioSlot, static_cast<int32_t>(result));
    } else if (WriteRegister(c1, static_cast<int32_t>(result))) {
        return ERR;
    }
    return NextStep(0);
}

int TSimulation::ExecArithmetic(const TStep &step) {
    int32_t a = 0;
    int32_t b = 0;
    if (FetchOperand(step, false, 1, &a) || FetchOperand(step, false, 2, &b)) return ERR;
    int32_t v = 0;
    switch (step.Opcode & 0xFF) {
    case 0x00: v = Add(a, b); break;
    case 0x01: v = Sub(a, b); break;
    case 0x02: v = Div(Mul(a, b), 100); break;
    // Both values are x 100, so the product has one factor of 100 too many: 250 * 300 / 100 = 750,
    // that is 2.50 * 3.00 = 7.50.
    case 0x03:
        if (b == 0) return ERR;
        // The factor comes before the division to keep two decimals: 750 * 100 / 300 = 250. Values
        // of a above 21474836 wrap in the multiplication.
        v = Div(Mul(a, 100), b);
        break;
    default: return ERR;
    }
    // The result replaces operand 1, so the first operand has to be a register that can be
    // written.
    if (FetchOperand(step, true, 1, &v)) return ERR;
    return NextStep(0);
}

int TSimulation::ExecTimer(const TStep &step) {
    // Just the class of operand 1 counts; the selector is not looked at, as the operation concerns
    // the timer as a whole.
    int block = 0;
    switch (CodeClass(OperandCode(step, 1))) {
    case 0x40: block = BLOCK_TIMER_MS; break;
    case 0x41: block = BLOCK_TIMER_10MS; break;
    case 0x42: block = BLOCK_TIMER_S; break;
    default: return ERR;
    }
    const int base = D_BLOCKS + 16 * block;
    switch (step.Opcode & 0xFF) {
    case 0x00:
        // Operation 0 starts from zero, and that includes the ticks counted toward the next unit.
        // Operation 1 goes on from the count held, operation 2 halts and keeps it.
        SetD32(base, 0);
        d_[base + TIMER_SUB_WORD] = 0;
        d_[base + TIMER_RUN_WORD] = 1;
        break;
    case 0x01: d_[base + TIMER_RUN_WORD] = 1; break;
    case 0x02: d_[base + TIMER_RUN_WORD] = 0; break;
    default: return ERR;
    }
    return NextStep(0);
}

// ---------------------------------------------------------------- motion and sampling

void TSimulation::StartSpeedMove(TSpeedMode mode, int32_t value) {
    switch (mode) {
    case TSpeedMode::Stop:
        if (motion_.State == MOTION_STOP) return;
        motion_.State = MOTION_STOP;
        motion_.TargetSpeed = 0;
        return;
    case TSpeedMode::Decelerate:
        // Switching to MOTION_REST does not halt the ram at once: MotionTick lowers the speed in
        // that state by SpeedStep, which still has the size set by the last move.
        if (motion_.State == MOTION_REST) return;
        motion_.State = MOTION_REST;
        motion_.TargetSpeed = 0;
        return;
    case TSpeedMode::Run:
        motion_.TargetSpeed = static_cast<float>(value * 0.01);
        // A tenth of the change in speed, so the ramp takes about ten ticks. From rest, a value of
        // 5000 is 50 mm/s and the step 5 mm/s.
        motion_.SpeedStep = static_cast<float>(std::fabs(motion_.TargetSpeed - motion_.Speed) * 0.1);
        motion_.State = MOTION_SPEED;
        return;
    }
}

void TSimulation::StartPositionMove(int32_t counts, int32_t speed) {
    // While a position move runs a new one is ignored: target and speed of the first remain until
    // it has arrived or another motion step has changed the state.
    if (motion_.State == MOTION_POSITION) return;
    motion_.TargetPosition = static_cast<float>(counts * 0.01);
    motion_.TargetSpeed = static_cast<float>(speed * 0.01);
    // The direction is put into the sign of the speed, so programs give it positive: from stroke
    // 30 to target 10 at 20 mm/s the target speed is -20. SpeedStep has to be worked out after
    // this, as it spans the whole change.
    if (motion_.TargetPosition < motion_.Stroke) motion_.TargetSpeed = -motion_.TargetSpeed;
    motion_.SpeedStep = static_cast<float>(std::fabs(motion_.TargetSpeed - motion_.Speed) * 0.1);
    motion_.State = MOTION_POSITION;
}

void TSimulation::MotionTick() {
    TMotion &m = motion_;
    // One tick is a millisecond, so 50 mm/s moves the ram by 0.05 mm. The stroke uses the speed of
    // the tick before, which is changed further down.
    if (m.Speed != 0) m.Stroke = static_cast<float>(m.Stroke + m.Speed * 0.001);
    auto approach = [&m] {
        if (m.Speed < m.TargetSpeed) m.Speed += m.SpeedStep;
        else m.Speed -= m.SpeedStep;
    };
    switch (m.State) {
    case MOTION_STOP:
        m.Speed = 0;
        m.State = MOTION_REST;
        break;
    case MOTION_SPEED:
        m.Moving = 1;
        if (std::fabs(m.Speed - m.TargetSpeed) < m.SpeedStep) {
            m.Speed = m.TargetSpeed;
            m.State = MOTION_REST;
        } else {
            approach();
        }
        break;
    case MOTION_REST:
        // A speed smaller than one step is set to 0, so that stepping cannot swing around zero.
        // This branch is where Moving is cleared, which jump operation 0x07 waits for.
        if (std::fabs(m.Speed) < m.SpeedStep) {
            m.Speed = 0;
            m.Moving = 0;
        } else {
            m.Moving = 1;
            if (m.Speed >= 0) m.Speed -= m.SpeedStep;
            else m.Speed += m.SpeedStep;
        }
        break;
    case MOTION_POSITION:
        m.Moving = 1;
        if (std::fabs(m.Speed - m.TargetSpeed) < m.SpeedStep) m.Speed = m.TargetSpeed;
        else approach();
        // Within 0.02 mm the target counts as reached and the stroke takes its exact value. The
        // speed is left to MOTION_REST, which ramps it down in the following ticks.
        if (std::fabs(m.Stroke - m.TargetPosition) < 0.02) {
            m.Stroke = m.TargetPosition;
            m.State = MOTION_REST;
        }
        break;
    default:
        break;
    }
    // Comes last so that the sample and the channel blocks show the stroke and speed this tick
    // produced.
    SampleTick();
}

// The curve is walked stretch by stretch, point i-1 to point i; the first stretch that holds
// the stroke decides, whichever way its stroke runs. Where a stretch has no length, the point the
// walk meets it by counts: the later point of the first stretch, the earlier of any other.
float TSimulation::StretchLoad(int j, float x) const {
    const STSIMPOINT &a = curve_->Points[j];
    const STSIMPOINT &b = curve_->Points[j + 1];
    const bool rising = a.Stroke <= x && x <= b.Stroke;
    const bool falling = b.Stroke <= x && x <= a.Stroke;
    // Both directions hold at once only if the stretch has no length and x is its stroke. Then
    // stretch 0 goes in here and returns the later point, and other stretches go on below and
    // return the earlier one.
    if (rising && (!falling || j == 0)) {
        const float d = b.Stroke - a.Stroke;
        // Linear between the two points: (10, 100) and (20, 300) give 200 at stroke 15. The test
        // for 0 avoids dividing by the length of an empty stretch.
        return d == 0 ? b.Load : a.Load + (b.Load - a.Load) * (x - a.Stroke) / d;
    }
    const float d = a.Stroke - b.Stroke;
    return d == 0 ? a.Load : b.Load + (a.Load - b.Load) * (x - b.Stroke) / d;
}

// Prepares the search for LoadAtStroke. Strokes 0, 10, 5 give the breakpoints 0, 5, 10; stretch 0
// covers all of them, so it is entered everywhere, although stretch 1 also runs from 10 back to 5.
// firstAt_ is for a breakpoint itself, firstIn_ for the gap above it.
void TSimulation::IndexCurve() {
    // Every stroke of the curve is a breakpoint; between two neighbours and at each of them the
    // same stretches hold a stroke, so the first of them is found once here and by a binary
    // search per tick.
    const int n = curve_->Count;
    const STSIMPOINT *p = curve_->Points;
    breakCount_ = 0;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(p[i].Stroke)) breaks_[breakCount_++] = p[i].Stroke;
    // The binary searches here and in LoadAtStroke need the strokes sorted, and without duplicates
    // a stroke has one index.
    std::sort(breaks_, breaks_ + breakCount_);
    breakCount_ = static_cast<int>(std::unique(breaks_, breaks_ + breakCount_) - breaks_);
    for (int k = 0; k < breakCount_; ++k) {
        firstAt_[k] = -1;
        firstIn_[k] = -1;
    }
    for (int j = 0; j + 1 < n; ++j) {
        const float lo = std::min(p[j].Stroke, p[j + 1].Stroke);
        const float hi = std::max(p[j].Stroke, p[j + 1].Stroke);
        if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
        const int from = static_cast<int>(std::lower_bound(breaks_, breaks_ + breakCount_, lo) - breaks_);
        const int to = static_cast<int>(std::lower_bound(breaks_, breaks_ + breakCount_, hi) - breaks_);
        for (int k = from; k <= to; ++k) {
            // The stretches come in rising order and an entry is written just once, so the lowest
            // stretch stays.
            if (firstAt_[k] < 0) firstAt_[k] = static_cast<int16_t>(j);
            // The gap above the last breakpoint of a stretch is not part of it, hence k < to.
            if (k < to && firstIn_[k] < 0) firstIn_[k] = static_cast<int16_t>(j);
        }
    }
}

float TSimulation::LoadAtStroke(float x) const {
    // No load outside the strokes of the curve. The comparison is written with a negation so that
    // NaN, for which both tests fail, gives 0 as well.
    if (breakCount_ == 0 || !(x >= breaks_[0] && x <= breaks_[breakCount_ - 1])) return 0;
    // Finds the largest breakpoint not above x; the range check before guarantees that there is
    // one.
    const int k = static_cast<int>(std::upper_bound(breaks_, breaks_ + breakCount_, x) - breaks_) - 1;
    const int j = breaks_[k] == x ? firstAt_[k] : firstIn_[k];
    // No stretch may be entered, as with a curve of a single point; the load is then 0.
    return j < 0 ? 0 : StretchLoad(j, x);
}

// Least-squares slope of load over stroke for eight pairs, x 100. Differences to the newest pair
// keep the numbers small; that pair itself contributes 0, so seven are added while the sums are
// divided by 8. With strokes 1 apart and loads 2 apart, num is 280 - 196 = 84, den 140 - 98 = 42
// and the slope 200, that is 2.00.
int32_t TSimulation::LoadRateSlope(const int32_t loads[8], const int32_t strokes[8], int newest) {
    const int n = newest & 7;
    int32_t x = 0, y = 0, xy = 0, xx = 0;
    for (int k = 1; k <= 7; ++k) {
        const int e = (n + k) & 7;
        const int32_t dx = Sub(strokes[e], strokes[n]);
        const int32_t dy = Sub(loads[e], loads[n]);
        x = Add(x, dx);
        y = Add(y, dy);
        xy = Add(xy, Mul(dx, dy));
        xx = Add(xx, Mul(dx, dx));
    }
    const int32_t num = Sub(xy, Mul(x, y) >> 3);
    const int32_t den = Sub(xx, Mul(x, x) >> 3);
    // The denominator is 0 when the stroke did not change over the ring, for example at
    // standstill; the rate is then 0.
    return den == 0 ? 0 : Div(Mul(num, 100), den);
}

void TSimulation::SampleTick() {
    TMotion &m = motion_;
    // 1-3: the speed slot (frozen once a run has stopped), stroke and load.
    if (!(d_[D_STATUS] & 0x0004)) SetBlockSlot(BLOCK_SPEED, 0, Trunc32(m.Speed * 100.0F));
    // From here on the stroke is the truncated number of hundredths. The load is looked up at this
    // rounded stroke, so sample, slots and ring agree with each other.
    const int32_t a = Trunc32(m.Stroke * 100.0F);
    SetBlockSlot(BLOCK_STROKE, 0, a);
    const int32_t c = Trunc32(LoadAtStroke(static_cast<float>(a * 0.01)) * 100.0F);
    // 4-6: the sample, the load slot, the cycle time.
    STSIMRESULT &res = *result_;
    if (res.Count >= 0 && res.Count < SIM_MAX_SAMPLES) {
        STSIMSAMPLE &s = res.Samples[res.Count];
        s.Speed = static_cast<float>(Trunc32(m.Speed * 100.0F) * 0.01);
        s.Stroke = static_cast<float>(a * 0.01);
        s.Load = static_cast<float>(c * 0.01);
        ++res.Count;
    }
    SetBlockSlot(BLOCK_LOAD, 0, c);
    // Counts ticks, so this slot is in milliseconds although it lies in the block of the seconds
    // timer, and it does not depend on that timer's run word.
    SetBlockSlot(BLOCK_TIMER_S, CYCLE_SLOT, Add(BlockSlot(BLOCK_TIMER_S, CYCLE_SLOT), 1));

    // 7: the load rate, from a ring of the last 8 (load, stroke) pairs.
    d_[D_RING_INTERVAL] = static_cast<uint16_t>(d_[D_RING_INTERVAL] + 1);
    // A pair goes into the ring once the interval has passed; with an interval of 0 or 1 that is
    // every tick.
    if (static_cast<int16_t>(d_[D_RING_INTERVAL]) >= static_cast<int16_t>(r_[R_RATE_INTERVAL])) {
        d_[D_RING_INTERVAL] = 0;
        const int pos = d_[D_RING_POS] & 7;
        SetD32(D_RING_LOADS + 2 * pos, c);
        SetD32(D_RING_STROKES + 2 * pos, a);
        // The position moves on, but pos still names the pair just written, and LoadRateSlope
        // needs it as the newest.
        d_[D_RING_POS] = static_cast<uint16_t>((pos + 1) & 7);
        d_[D_RING_FILL] = static_cast<uint16_t>(d_[D_RING_FILL] + 1);
        // No slope before eight pairs are there. Afterwards the fill is put back to 7, so that
        // each further pair brings it to 8 again and gives a new slope.
        if (static_cast<int16_t>(d_[D_RING_FILL]) >= 8) {
            int32_t loads[8];
            int32_t strokes[8];
            for (int k = 0; k < 8; ++k) {
                loads[k] = D32(D_RING_LOADS + 2 * k);
                strokes[k] = D32(D_RING_STROKES + 2 * k);
            }
            const int32_t slope = LoadRateSlope(loads, strokes, pos);
            int count = r_[R_AVERAGE_COUNT];
            // Keeps the count within 1..16, since it is both the divisor below and the length of
            // the average ring.
            count = count < 1 ? 1 : count > 16 ? 16 : count;
            int p = averagePos_;
            if (p < 0 || p >= count) p = 0;
            // The slope leaving the slot is taken off the sum as the new one goes in, so the mean
            // needs no loop over the ring.
            averageSum_ = Add(Sub(averageSum_, average_[p]), slope);
            average_[p] = slope;
            SetBlockSlot(BLOCK_RATE, 0, Div(averageSum_, count));
            averagePos_ = static_cast<int16_t>(p < count - 1 ? p + 1 : 0);
            d_[D_RING_FILL] = 7;
        }
    }

    // 8: no inputs in a simulation; the second output word goes out as the unit's would.
    SetBlockSlot(BLOCK_INPUT, 0, 0);
    SetBlockSlot(BLOCK_INPUT2, 0, 0);
    d_[D_OUTPUT2_COPY] = d_[D_BLOCKS + 16 * BLOCK_OUTPUT2];

    // 9: the timers that run.
    for (int block : {BLOCK_TIMER_MS, BLOCK_TIMER_10MS, BLOCK_TIMER_S}) {
        const int base = D_BLOCKS + 16 * block;
        // A halted timer keeps both its count and its sub-count, so it can go on where it was.
        if (d_[base + TIMER_RUN_WORD] != 1) continue;
        if (block == BLOCK_TIMER_MS) {
            SetD32(base, Add(D32(base), 1));
            continue;
        }
        // Ticks per unit of the two coarser timers: the sub-count runs 0..9 or 0..999, and the
        // timer advances on the 10th or the 1000th tick.
        const int wrap = block == BLOCK_TIMER_10MS ? 10 : 1000;
        const int sub = static_cast<int16_t>(d_[base + TIMER_SUB_WORD]) + 1;
        if (sub >= wrap) {
            d_[base + TIMER_SUB_WORD] = 0;
            SetD32(base, Add(D32(base), 1));
        } else {
            d_[base + TIMER_SUB_WORD] = static_cast<uint16_t>(sub);
        }
    }

    // 10: finals, peaks and the bottom load while collecting.
    if (d_[D_COLLECTING] == 1) {
        for (int block : {BLOCK_STROKE, BLOCK_RATE, BLOCK_LOAD}) {
            const int32_t now = BlockSlot(block, 0);
            SetBlockSlot(block, 1, now);
            // The comparison begins with what the slot holds, and a step can preset it by writing
            // selector 0x21 for the peak or 0x22 for the lowest load.
            SetBlockSlot(block, 2, std::max(BlockSlot(block, 2), now));
        }
        SetBlockSlot(BLOCK_LOAD, 3, std::min(BlockSlot(BLOCK_LOAD, 3), BlockSlot(BLOCK_LOAD, 1)));
    }
}

// ---------------------------------------------------------------- judgement

int TSimulation::JudgeItem(int item, uint16_t mask, int32_t value) {
    // Returns 1 within the limits, 2 outside and 4 when not judged, single bits that the caller
    // collects with OR. JudgeWithTable has to store the table number before the call.
    const int table = static_cast<int16_t>(d_[D_JUDGE_TABLE]);
    if (table < 1 || table > 32 || item < 0 || item >= 16) return 4;
    const int base = R_JUDGE_TABLES + 96 * table + 6 * item;
    int32_t lower = R32(base + 2);
    int32_t upper = R32(base + 4);
    if (item == 0) {
        // The zone judgement: 2 within 1..3, or against 1..1 when above the zone, 3..3 when below.
        const uint16_t zone = d_[D_BLOCKS + 16 * BLOCK_RATE + 6];
        value = 2;
        lower = 1;
        upper = 3;
        // The value stays 2 and a limit is moved past it: flag 0x0100 makes upper 1, so 2 is too
        // high, and flag 0x0001 makes lower 3, so 2 is too low. With neither flag it passes.
        if (zone & 0x0100) upper = 1;
        else if (zone & 0x0001) lower = 3;
    }
    // Tested before D_JUDGED is marked, so an item not in use leaves no trace in the flags or
    // outputs.
    if ((r_[base] & 0xFF) != 1) return 4;
    d_[D_JUDGED] |= mask;
    auto output = [this](int number) {
        // Number 1 sets bit 8 and number 7 bit 14, the bits class 0x53 reads. Number 0 means no
        // output, and the upper bound keeps the shift within 32 bits.
        if (number > 0 && number + 7 < 32) {
            const int32_t w = BlockSlot(BLOCK_OUTPUT, 0);
            SetBlockSlot(BLOCK_OUTPUT, 0, static_cast<int32_t>(static_cast<uint32_t>(w) | (1u << (number + 7))));
        }
    };
    // The limits belong to the permitted range: a value equal to one of them passes.
    if (value < lower) {
        output(r_[base] >> 8);
        d_[D_LOWER_NG] |= mask;
        return 2;
    }
    if (value > upper) {
        output(r_[base + 1] & 0xFF);
        d_[D_UPPER_NG] |= mask;
        return 2;
    }
    return 1;
}

void TSimulation::JudgeWithTable(int table) {
    if (table <= 0 || table > 32) return;
    // Stored before the loop, since JudgeItem finds its limits through this word.
    d_[D_JUDGE_TABLE] = static_cast<uint16_t>(table);
    struct TItem {
        uint16_t mask;
        int block;
        int slot;
    };
    // The row's position is the item's number in the judge table and the mask is the bit of that
    // position, so rows can't be moved. The other two fields tell where the value comes from;
    // block -1 marks the zone item, which JudgeItem works out itself.
    static const TItem kItems[JUDGE_ITEMS] = {
        {0x0001, -1, 0},
        {0x0002, BLOCK_LOAD, 2}, {0x0004, BLOCK_LOAD, 1}, {0x0008, BLOCK_LOAD, 3},
        {0x0010, BLOCK_STROKE, 2}, {0x0020, BLOCK_STROKE, 1},
        {0x0040, BLOCK_RATE, 2}, {0x0080, BLOCK_RATE, 1},
        {0x0100, BLOCK_LOAD, 4}, {0x0200, BLOCK_STROKE, 4}, {0x0400, BLOCK_SPEED, 4}, {0x0800, BLOCK_RATE, 4},
        {0x1000, BLOCK_LOAD, 5}, {0x2000, BLOCK_STROKE, 5},
    };
    for (int k = 0; k < JUDGE_ITEMS; ++k) {
        const TItem &it = kItems[k];
        const int32_t value = it.block < 0 ? 2 : BlockSlot(it.block, it.slot);
        // Sums up the outcomes: one item passed, one failed and one not in use give 1 + 2 + 4 = 7.
        d_[D_JUDGE_OR] |= static_cast<uint16_t>(JudgeItem(k, it.mask, value));
    }
}

void TSimulation::StoreJudgeResult() {
    // Copies the measured values and the flags into the result record, so it has to run after
    // JudgeWithTable. The record's place for a value has nothing to do with its slot number.
    d_[D_JUDGE_COUNT] = static_cast<uint16_t>(d_[D_JUDGE_COUNT] + 1);
    d_[D_JUDGE_EVENTS] = static_cast<uint16_t>(d_[D_JUDGE_EVENTS] + 1);
    const int b = D_JUDGE_BLOCK;
    d_[b + 1] = d_[D_JUDGE_COUNT];
    d_[b + 5] = d_[D_STEP_NUMBER] & 0xFF;
    SetD32(b + 6, BlockSlot(BLOCK_LOAD, 2));
    SetD32(b + 8, BlockSlot(BLOCK_STROKE, 2));
    SetD32(b + 10, BlockSlot(BLOCK_RATE, 2));
    SetD32(b + 12, BlockSlot(BLOCK_LOAD, 1));
    SetD32(b + 14, BlockSlot(BLOCK_STROKE, 1));
    SetD32(b + 16, BlockSlot(BLOCK_RATE, 1));
    SetD32(b + 18, BlockSlot(BLOCK_LOAD, 3));
    SetD32(b + 20, BlockSlot(BLOCK_TIMER_S, CYCLE_SLOT));
    SetD32(b + 22, BlockSlot(BLOCK_SPEED, 4));
    SetD32(b + 24, BlockSlot(BLOCK_STROKE, 4));
    SetD32(b + 26, BlockSlot(BLOCK_LOAD, 4));
    SetD32(b + 28, BlockSlot(BLOCK_RATE, 4));
    SetD32(b + 30, BlockSlot(BLOCK_INPUT, 4));
    d_[b + 32] = d_[D_LOWER_NG];
    d_[b + 33] = d_[D_UPPER_NG];
    d_[b + 34] = d_[D_JUDGED];
    // The table number goes into the high byte and the low byte is kept.
    d_[b + 35] = static_cast<uint16_t>((d_[b + 35] & 0x00FF) | ((d_[D_JUDGE_TABLE] & 0xFF) << 8));
    SetD32(b + 36, D32(D_BASE));
    SetD32(b + 44, BlockSlot(BLOCK_STROKE, 5));
    SetD32(b + 46, BlockSlot(BLOCK_LOAD, 5));
    SetD32(b + 48, BlockSlot(BLOCK_TIMER_MS, 4));
    const uint16_t judged = d_[D_JUDGED];
    // Failed also means nothing judged or no table chosen, so an empty judgement does not pass.
    // With judged items 0x0006 and an upper flag of 0x0004 the overlap is nonzero and the class is
    // 8.
    const bool ng = judged == 0 || (d_[D_JUDGE_TABLE] & 0xFF) == 0 || ((d_[D_UPPER_NG] | d_[D_LOWER_NG]) & judged) != 0;
    d_[b + 50] = static_cast<uint16_t>((d_[b + 50] & 0x00FF) | ((ng ? 8 : 4) << 8));
    // Set last, when the record is complete.
    d_[D_RESULT_READY] = 1;
}
