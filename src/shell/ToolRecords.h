#pragma once
// The tool record (the parameters of the press head a unit drives) and the tool proofread record.
// The tool record's bytes follow the unit's words (bytes 0..279 = R000200..R000339, bytes
// 280..319 = R000660..R000679); it is also the tool file's content, so the layout is fixed.
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "tool records are little-endian");

constexpr int TOOL_NAME_SIZE = 16;

#pragma pack(push, 1)
struct STTOOLDATA {
    // ---- "Tool parametor", bytes 0..163 ----
    float Full_scale;               // full-scale load, load unit
    float Gear_rate;
    uint16_t CAL_voltage;           // V x 100
    uint16_t CAL_alowance;          // %
    uint16_t ZERO_alowance;         // %
    uint16_t Lead;                  // mm per revolution x 100
    float Maxmum_stroke;            // mm
    int16_t Override_rate;          // % x 10
    int16_t Full_scale_out;         // V x 100
    uint16_t Offset_gear;           // sign combination of load and encoder, 0..3
    uint16_t CAL_mode;
    uint16_t ZERO_mode;
    uint16_t Origin_mode;
    uint16_t Motor_EEPROM_pos;
    uint16_t acc_time;              // ms
    char Tool_type_name[TOOL_NAME_SIZE];    // not necessarily zero-terminated
    char Motor_type_name[TOOL_NAME_SIZE];
    char Model_number[TOOL_NAME_SIZE];
    float Trq_Curnt_Gain;
    float Trq_Curnt_Offset;
    int32_t Encoder_Pulse;          // enc_base_reso x enc_magnify
    uint16_t OverrideUuseFlag;      // 0/1
    uint16_t TDKind;                // tool kind
    float TrqInpMax;                // load unit
    uint16_t TrqCoef;               // x 100
    uint16_t SpdInpMax;             // mm/s
    uint16_t Origin_Limit;
    uint16_t enc_option;
    uint16_t acc_time_pls;          // ms
    int16_t LoadCorrectionFlg;
    int16_t LoadCorrectionA[2];     // digits without the point, number of decimals
    int16_t LoadCorrectionB[2];
    int16_t LoadCorrectionC[2];
    uint16_t ToolReserved[18];      // R000264..R000281 (R000264 offset, R000265 auto zero)
    // ---- "Basic parametor", bytes 164..195 ----
    int16_t orgn_drct;
    uint16_t BasicReserved1;
    float orgn_spd_Q16;
    float creep_spd_Q16;
    uint16_t orgn_snsr_lgic;
    uint16_t target;
    uint16_t BasicReserved2[8];
    // ---- "Gain parametor", bytes 196..279 ----
    float kp_id_Q16;
    float ki_id_Q16;
    float kp_iq_Q16;
    float ki_iq_Q16;
    uint16_t crnt_gain_dly;
    uint16_t spd_gain_dly;
    float kp_omega_Q16;
    float ki_omega_Q16;
    float stp_spd1_Q16;
    float stp_spd_rate_Q16;
    float acc_rps_stp1_Q16;
    float acc_rps_rate_Q16;
    float ki_pos_Q16;
    uint16_t pos_itg_time;
    uint16_t GainReserved1;
    int32_t itg_pos_lmt;
    int32_t in_position;
    uint16_t E_thrmal_snstv;
    uint16_t thrs_rgn_thrm;
    uint16_t thrs_pb_thrm;
    uint16_t SoftServoOffTime;
    uint16_t GainReserved2[8];
    // ---- "Motor parameter", bytes 280..319 ----
    uint16_t Encoder_type;
    uint16_t mag_pole_N;
    int16_t enc_offset;
    uint16_t MotorReserved;
    float ratd_crnt_Q16;
    float max_ratd_crnt_Q16;
    float max_spd_Q16;
    float Ke_Q16;
    float La_Q16;
    uint16_t enc_base_reso;
    uint16_t enc_magnify;
    float spd_Imax_Q16_if;
    float i_Smax_Q16_if;
};

// The tool proofread window's record and file.
struct STTOOLPROOFREAD {
    float VoltageMonitor;           // tool output voltage, V (monitor)
    float TorqueMonitor;            // load, load unit (monitor)
    float FullScale;                // load unit
    int16_t FullScaleOutput;        // V x 100
    int16_t CalVoltage;             // V x 100
    int16_t CalAllowance;           // %
    int16_t ZeroAllowance;          // %
    int16_t OverrideRate;           // % x 10
    int16_t OverrideOn;             // 1 = override on
};
#pragma pack(pop)

// The proofread windows know the record by this name.
using STTOOLPROOFDATA = STTOOLPROOFREAD;

// The record's four groups (the tool file's sections), as ConvertToolRecord selects them.
constexpr int TOOL_GROUP_TOOL = 1;      // bytes 0..163
constexpr int TOOL_GROUP_BASIC = 2;     // bytes 164..195
constexpr int TOOL_GROUP_GAIN = 4;      // bytes 196..279
constexpr int TOOL_GROUP_MOTOR = 8;     // bytes 280..319
constexpr int TOOL_GROUP_ALL = 0;

static_assert(std::is_trivial_v<STTOOLDATA> && std::is_standard_layout_v<STTOOLDATA>);
static_assert(std::is_trivial_v<STTOOLPROOFREAD> && std::is_standard_layout_v<STTOOLPROOFREAD>);
static_assert(sizeof(STTOOLDATA) == 320);
static_assert(offsetof(STTOOLDATA, Gear_rate) == 4);
static_assert(offsetof(STTOOLDATA, CAL_voltage) == 8);
static_assert(offsetof(STTOOLDATA, Lead) == 14);
static_assert(offsetof(STTOOLDATA, Maxmum_stroke) == 16);
static_assert(offsetof(STTOOLDATA, Override_rate) == 20);
static_assert(offsetof(STTOOLDATA, Full_scale_out) == 22);
static_assert(offsetof(STTOOLDATA, acc_time) == 34);
static_assert(offsetof(STTOOLDATA, Tool_type_name) == 36);
static_assert(offsetof(STTOOLDATA, Motor_type_name) == 52);
static_assert(offsetof(STTOOLDATA, Model_number) == 68);
static_assert(offsetof(STTOOLDATA, Trq_Curnt_Gain) == 84);
static_assert(offsetof(STTOOLDATA, Trq_Curnt_Offset) == 88);
static_assert(offsetof(STTOOLDATA, Encoder_Pulse) == 92);
static_assert(offsetof(STTOOLDATA, OverrideUuseFlag) == 96);
static_assert(offsetof(STTOOLDATA, TDKind) == 98);
static_assert(offsetof(STTOOLDATA, TrqInpMax) == 100);
static_assert(offsetof(STTOOLDATA, TrqCoef) == 104);
static_assert(offsetof(STTOOLDATA, SpdInpMax) == 106);
static_assert(offsetof(STTOOLDATA, acc_time_pls) == 112);
static_assert(offsetof(STTOOLDATA, LoadCorrectionFlg) == 114);
static_assert(offsetof(STTOOLDATA, LoadCorrectionA) == 116);
static_assert(offsetof(STTOOLDATA, LoadCorrectionC) == 124);
static_assert(offsetof(STTOOLDATA, ToolReserved) == 128);
static_assert(offsetof(STTOOLDATA, orgn_drct) == 164);
static_assert(offsetof(STTOOLDATA, orgn_spd_Q16) == 168);
static_assert(offsetof(STTOOLDATA, orgn_snsr_lgic) == 176);
static_assert(offsetof(STTOOLDATA, target) == 178);
static_assert(offsetof(STTOOLDATA, BasicReserved2) == 180);
static_assert(offsetof(STTOOLDATA, kp_id_Q16) == 196);
static_assert(offsetof(STTOOLDATA, crnt_gain_dly) == 212);
static_assert(offsetof(STTOOLDATA, kp_omega_Q16) == 216);
static_assert(offsetof(STTOOLDATA, ki_pos_Q16) == 240);
static_assert(offsetof(STTOOLDATA, pos_itg_time) == 244);
static_assert(offsetof(STTOOLDATA, itg_pos_lmt) == 248);
static_assert(offsetof(STTOOLDATA, in_position) == 252);
static_assert(offsetof(STTOOLDATA, E_thrmal_snstv) == 256);
static_assert(offsetof(STTOOLDATA, SoftServoOffTime) == 262);
static_assert(offsetof(STTOOLDATA, GainReserved2) == 264);
static_assert(offsetof(STTOOLDATA, Encoder_type) == 280);
static_assert(offsetof(STTOOLDATA, ratd_crnt_Q16) == 288);
static_assert(offsetof(STTOOLDATA, La_Q16) == 304);
static_assert(offsetof(STTOOLDATA, enc_base_reso) == 308);
static_assert(offsetof(STTOOLDATA, enc_magnify) == 310);
static_assert(offsetof(STTOOLDATA, spd_Imax_Q16_if) == 312);
static_assert(offsetof(STTOOLDATA, i_Smax_Q16_if) == 316);
static_assert(sizeof(STTOOLPROOFREAD) == 24);
static_assert(offsetof(STTOOLPROOFREAD, TorqueMonitor) == 4);
static_assert(offsetof(STTOOLPROOFREAD, FullScale) == 8);
static_assert(offsetof(STTOOLPROOFREAD, FullScaleOutput) == 12);
static_assert(offsetof(STTOOLPROOFREAD, CalVoltage) == 14);
static_assert(offsetof(STTOOLPROOFREAD, CalAllowance) == 16);
static_assert(offsetof(STTOOLPROOFREAD, ZeroAllowance) == 18);
static_assert(offsetof(STTOOLPROOFREAD, OverrideRate) == 20);
static_assert(offsetof(STTOOLPROOFREAD, OverrideOn) == 22);
