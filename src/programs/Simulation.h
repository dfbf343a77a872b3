#pragma once
// The press-program simulation: the unit controller's program interpreter run on the PC against a
// workpiece curve, one step and one 1 ms tick of motion and sampling at a time. The engine keeps
// its own image of the unit's D, R and C words (allocated once, never transferred to a unit) and
// works on them at the unit's addresses, so what the program reads and writes carries over from
// one run to the next as it would on the controller.
#include "ProgramRecords.h"
#include "JudgeRecords.h"
#include "ToolRecords.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

constexpr int SIM_CURVE_POINTS = 1000;
constexpr int SIM_MAX_SAMPLES = 10000;

#pragma pack(push, 1)
// The workpiece curve: which load the work puts up at which stroke.
struct STSIMPOINT {
    float Stroke;           // mm
    float Load;             // load unit
};
struct STSIMCURVE {
    STSIMPOINT Points[SIM_CURVE_POINTS];
    int32_t Count;          // points 0..Count-1 are used, 0..1000
};

// One sample per tick of a run.
struct STSIMSAMPLE {
    float Speed;            // mm/s
    float Stroke;           // mm
    float Load;             // load unit
};
struct STSIMRESULT {
    STSIMSAMPLE Samples[SIM_MAX_SAMPLES];
    int32_t Count;          // samples 0..Count-1 of the last run (sample k is tick k + 1)
};
#pragma pack(pop)

static_assert(std::is_trivial_v<STSIMCURVE> && std::is_standard_layout_v<STSIMCURVE>);
static_assert(std::is_trivial_v<STSIMRESULT> && std::is_standard_layout_v<STSIMRESULT>);
static_assert(sizeof(STSIMPOINT) == 8);
static_assert(sizeof(STSIMCURVE) == 8004);
static_assert(offsetof(STSIMCURVE, Count) == 8000);
static_assert(sizeof(STSIMSAMPLE) == 12);
static_assert(offsetof(STSIMSAMPLE, Stroke) == 4);
static_assert(offsetof(STSIMSAMPLE, Load) == 8);
static_assert(sizeof(STSIMRESULT) == 120004);
static_assert(offsetof(STSIMRESULT, Count) == 120000);

// Reads a curve file's text (one "stroke,load" line per point, blanks around a line ignored) as
// the simulation window does: at most 1000 lines are used, a missing or non-numeric field is 0,
// so an empty line is the point (0, 0). A last line end adds no line.
void ReadSimulationCurveText(const QByteArray &text, STSIMCURVE &curve);

// How the last run ended, for the command-line tool and tests (the window shows none of it).
enum class TSimEnd : int {
    NotRun = 0,
    EndStep,        // the program ended (step result 1)
    Error,          // a step gave 0xFFF6
    SampleLimit,    // 10,000 samples were stored; the stop actions were not applied
};

// The engine. One object serves every run of its owner; a run executes synchronously on the
// caller's thread and allocates nothing.
class TSimulation {
public:
    static constexpr int D_WORDS = 45000;
    static constexpr int R_WORDS = 667648;
    static constexpr int C_WORDS = 3500;

    // Step results: every non-zero result ends the run.
    static constexpr int RESULT_CONTINUE = 0;
    static constexpr int RESULT_END = 1;
    static constexpr int RESULT_ERROR = 0xFFF6;

    // The program in the controller's step layout. A symbolic operand keeps the PC code value
    // (the engine's memory is its own, so the controller's byte order buys nothing here).
    struct TStep {
        uint16_t Tag;           // bit 15: remark
        uint16_t Opcode;
        int32_t Operand1;       // immediate: PC value x unit factor, truncated; symbolic: code
        int32_t Operand2;
        int16_t JumpTag;
        uint8_t Operand1Type;   // 0 symbolic
        uint8_t Operand2Type;
    };

    // The tool values the interpreter uses, in the controller's form.
    struct TToolValues {
        int32_t GearRate = 0;       // Gear_rate x 100
        int32_t MaxStroke = 0;      // Maxmum_stroke x 100
        int32_t TrqGain = 0;        // Trq_Curnt_Gain x 100
        int32_t TrqOffset = 0;      // Trq_Curnt_Offset x 100
        int32_t Lead = 0;           // Lead as stored (mm x 100)
        int32_t EncoderPulse = 0;
    };

    // Motion state codes.
    enum : int16_t { MOTION_REST = 0, MOTION_STOP = 3, MOTION_POSITION = 4, MOTION_SPEED = 5 };
    struct TMotion {
        float Speed = 0;            // mm/s
        float Stroke = 0;           // mm
        float TargetSpeed = 0;
        float TargetPosition = 0;
        float SpeedStep = 0;
        int16_t State = MOTION_REST;
        int16_t Moving = 0;
    };
    enum class TSpeedMode { Stop, Decelerate, Run };

    TSimulation();
    ~TSimulation();
    TSimulation(const TSimulation &) = delete;
    TSimulation &operator=(const TSimulation &) = delete;

    // ---- inputs (they stay set until replaced), the run, the result ----
    void SetProgram(const STPROGRAM &program);
    void SetProgramTable(const STPROGTABLE &table);
    void SetToolData(const STTOOLDATA &tool);
    void SetWorkpieceCurve(const STSIMCURVE &curve);
    // Always 0; how the run ended is in LastEnd().
    int Run();
    const STSIMRESULT &GetResult() const { return *result_; }

    // ---- what the last run left, for the tool and tests ----
    TSimEnd LastEnd() const { return lastEnd_; }
    int LastStepResult() const { return lastResult_; }      // 0 after a sample-limit end
    int LastStepNumber() const { return lastStepNumber_; }  // 1..128 of the step that ended it; 0 none
    const uint16_t *DWords() const { return d_.get(); }
    const uint16_t *RWords() const { return r_.get(); }
    const uint16_t *CWords() const { return c_.get(); }
    int16_t D(int address) const;       // 0 outside the area
    int32_t D32(int address) const;     // low word at address
    int32_t R32(int address) const;
    int32_t C32(int address) const;
    const TStep &Step(int index) const { return program_[index & 127]; }
    const TToolValues &Tool() const { return tool_; }
    const TMotion &Motion() const { return motion_; }
    // The judge class of the last judgement (high byte of D008350): 4 OK, 8 NG, 0 none yet.
    int JudgeClass() const;

    // Judge table n (1..32) into the engine's R words, in the engine's form (use, lower and upper
    // output bytes, limits x 100); false for another n.
    bool SetJudgeTable(int n, const STJUDGETABLE &table);
    // Fills R words a caller provides (zone sets, R047100 ...), which the window leaves 0. False,
    // with nothing written, when the range leaves the area.
    bool SetRWords(int address, const uint16_t *words, int count);

    // ---- the conversions, public for tests ----
    // An immediate of the program as the unit gets it: value (0.0001 further from zero) x the
    // type's unit factor, truncated toward zero.
    static int32_t ImmediateValue(uint8_t type, float value);
    // A program-table value x 100 with the 0.0001 allowance away from zero.
    static int32_t TableValue(float value);
    // The speed a motion step passes on (value x 100 of mm/s).
    static int32_t MotionSpeed(int32_t value);
    // Parts of a 32-bit word by the code's part select; false for part select 7.
    static bool InsertPart(uint32_t code, int32_t value, int32_t *out);
    static bool ExtractPart(uint32_t code, int32_t value, int32_t *out);
    // Position x 100 to what the motion model moves in (hundredths of a millimetre, the same
    // for every lead and gear ratio); false when the tool's Lead is 0.
    bool ToCounts(int32_t position, int32_t *counts) const;
    // Least-squares slope of the 8-entry ring (loads and strokes x 100), newest at index newest.
    static int32_t LoadRateSlope(const int32_t loads[8], const int32_t strokes[8], int newest);

    // ---- the interpreter's inner operations, public so tests can drive them one by one ----
    void Reset();
    int ExecuteStep();
    int NextStep(int key);
    // Reads (write = false) or writes one operand (1 or 2) of a step; 0 or RESULT_ERROR.
    int FetchOperand(const TStep &step, bool write, int operand, int32_t *value);
    int ReadRegister(uint32_t code, int32_t *value);
    int WriteRegister(uint32_t code, int32_t value);

    void StartSpeedMove(TSpeedMode mode, int32_t value);
    void StartPositionMove(int32_t counts, int32_t speed);
    void MotionTick();
    void SampleTick();
    float LoadAtStroke(float stroke) const;

    void JudgeWithTable(int table);
    // 1 OK, 2 NG, 4 not judged.
    int JudgeItem(int item, uint16_t mask, int32_t value);
    void StoreJudgeResult();

private:
    int Execute();
    void StopActions();
    void IndexCurve();
    float StretchLoad(int stretch, float stroke) const;
    int ExecControl(const TStep &step);
    int ExecMotion(const TStep &step);
    int ExecSetting(const TStep &step);
    int ExecJump(const TStep &step);
    int ExecMove(const TStep &step);
    int ExecFieldCopy(const TStep &step);
    int ExecBitOp(const TStep &step);
    int ExecArithmetic(const TStep &step);
    int ExecTimer(const TStep &step);

    uint16_t &Dw(int address) { return d_[address]; }
    void SetD32(int address, int32_t value);
    int32_t BlockSlot(int block, int slot) const;
    void SetBlockSlot(int block, int slot, int32_t value);

    std::unique_ptr<uint16_t[]> d_;
    std::unique_ptr<uint16_t[]> r_;
    std::unique_ptr<uint16_t[]> c_;
    std::unique_ptr<STSIMCURVE> curve_;
    // The curve's strokes sorted, and the first stretch holding each of them and each gap after.
    float breaks_[SIM_CURVE_POINTS] {};
    int16_t firstAt_[SIM_CURVE_POINTS] {};
    int16_t firstIn_[SIM_CURVE_POINTS] {};
    int breakCount_ = 0;
    std::unique_ptr<STSIMRESULT> result_;
    TStep program_[PROGRAM_STEP_COUNT] {};
    TToolValues tool_;
    TMotion motion_;
    int32_t average_[16] {};
    int16_t averagePos_ = 0;
    int32_t averageSum_ = 0;
    int lastTableIndex_ = 0;
    TSimEnd lastEnd_ = TSimEnd::NotRun;
    int lastResult_ = 0;
    int lastStepNumber_ = 0;
};

static_assert(sizeof(TSimulation::TStep) == 16);
static_assert(offsetof(TSimulation::TStep, JumpTag) == 12);
static_assert(offsetof(TSimulation::TStep, Operand1Type) == 14);
