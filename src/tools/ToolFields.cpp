/*
 * Describes the fields of a tool record in one table and reads, writes and formats them through
 * it. A caller gets a TToolField from FindToolField or by walking the table, then passes it with a
 * record to the accessors, which reach the member by byte offset and choose its width from the
 * type column. ToolFieldShown builds on these accessors and follows the show column instead. Raw
 * stored values pass through the accessors; scaling for display happens in ToolFieldShown alone.
 * The text parsers and ToolScaled turn typed input into numbers that the setters can take.
 */
#include "ToolFields.h"

#include "DisplayFormat.h"

#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {
// Short names for the table's group column; Ty and Sh below do the same for the type and show
// columns.
constexpr int T = TOOL_GROUP_TOOL;
constexpr int B = TOOL_GROUP_BASIC;
constexpr int G = TOOL_GROUP_GAIN;
constexpr int M = TOOL_GROUP_MOTOR;
using Ty = TToolType;
using Sh = TToolShow;

// Turns a member into the byte offset the accessors use. The type column must match the member's
// real type, because nothing checks it later: a U16 row on a float member would read half of its
// bytes. Rows shown as Fixed need a showFormat. Grid and row give the cell, with rows counting
// from 0 within each grid; the four LoadCorrection rows have grid -1 and show None. Where a scale
// is set, showScale is its inverse: CAL_voltage has 100 and 0.01, so a stored 250 is shown as
// 2.50.
#define AT(member) int(offsetof(STTOOLDATA, member))

// clang-format off
const TToolField kFields[] = {
    // name                 group offset                     type      file    scale printCaption                        viewCaption            printKey                show       showFormat scale grid row
    {"Full_scale",          T, AT(Full_scale),          Ty::F32,  "%1.2f", 0,  "Tool MAX load",                        "MAX torque",          "Print_Trq",            Sh::Load,  nullptr, 1,    0, 0},
    {"Gear_rate",           T, AT(Gear_rate),           Ty::F32,  "%1.2f", 0,  "Gear rate",                            nullptr,               "Print_Ger",            Sh::Fixed, "%1.3f", 1,    0, 1},
    {"CAL_voltage",         T, AT(CAL_voltage),         Ty::U16,  nullptr, 100, "CAL voltage",                         nullptr,               "Print_Cvo",            Sh::Fixed, "%1.2f", 0.01, 0, 2},
    {"CAL_alowance",        T, AT(CAL_alowance),        Ty::U16,  nullptr, 0,  "CAL alowance",                         nullptr,               "Print_Cal",            Sh::Int,   nullptr, 1,    0, 3},
    {"ZERO_alowance",       T, AT(ZERO_alowance),       Ty::U16,  nullptr, 0,  "ZERO alowance",                        nullptr,               "Print_Zer",            Sh::Int,   nullptr, 1,    0, 4},
    {"Lead",                T, AT(Lead),                Ty::U16,  nullptr, 100, "Lead",                                "Lead(SP)",            "Print_Lea",            Sh::Stroke, nullptr, 0.01, 0, 5},
    {"Maxmum_stroke",       T, AT(Maxmum_stroke),       Ty::F32,  "%1.2f", 0,  "Maxmum stroke",                        "Maxmum stroke(SP)",   "Print_Str",            Sh::Stroke, nullptr, 1,   0, 6},
    {"Override_rate",       T, AT(Override_rate),       Ty::I16,  nullptr, 10, "Override rate",                        nullptr,               "Print_Ove",            Sh::Fixed, "%1.1f", 0.1,  0, 7},
    {"Full_scale_out",      T, AT(Full_scale_out),      Ty::I16,  nullptr, 100, "Full scale out",                      nullptr,               "Print_Tfs",            Sh::Fixed, "%1.2f", 0.01, 0, 8},
    {"Offset_gear",         T, AT(Offset_gear),         Ty::U16,  nullptr, 0,  "Offset Gear",                          nullptr,               "Print_Off",            Sh::Int,   nullptr, 1,    0, 9},
    {"CAL_mode",            T, AT(CAL_mode),            Ty::U16,  nullptr, 0,  "CAL mode",                             nullptr,               "Print_Cmo",            Sh::Int,   nullptr, 1,    0, 10},
    {"ZERO_mode",           T, AT(ZERO_mode),           Ty::U16,  nullptr, 0,  "ZERO mode",                            nullptr,               "Print_Zmo",            Sh::Int,   nullptr, 1,    0, 11},
    {"Origin_mode",         T, AT(Origin_mode),         Ty::U16,  nullptr, 0,  "Origin mode",                          nullptr,               "Print_Gmo",            Sh::Int,   nullptr, 1,    0, 12},
    {"Motor_EEPROM_pos",    T, AT(Motor_EEPROM_pos),    Ty::U16,  nullptr, 0,  "Motor capacity EEPROM position",       nullptr,               "Print_Mca",            Sh::Int,   nullptr, 1,    0, 13},
    {"acc_time",            T, AT(acc_time),            Ty::U16,  nullptr, 0,  "-Acceleration time",                   nullptr,               "Print_acc_time",       Sh::Int,   nullptr, 1,    0, 14},
    {"Tool_type_name",      T, AT(Tool_type_name),      Ty::Text, nullptr, 0,  "Tool type name",                       nullptr,               "Print_ToolType",       Sh::Text,  nullptr, 1,    0, 15},
    {"Motor_type_name",     T, AT(Motor_type_name),     Ty::Text, nullptr, 0,  "Motor type name",                      nullptr,               "Print_MotorType",      Sh::Text,  nullptr, 1,    0, 16},
    {"Model_number",        T, AT(Model_number),        Ty::Text, nullptr, 0,  "Model number",                         nullptr,               "Print_ModelNo",        Sh::Text,  nullptr, 1,    0, 17},
    {"Trq-Curnt_Gain",      T, AT(Trq_Curnt_Gain),      Ty::F32,  "%1.2f", 0,  "Trq-Curnt_Gain",                       nullptr,               "Print_Hose",           Sh::Fixed, "%1.2f", 1,    0, 18},
    {"Trq-Curnt_Offset",    T, AT(Trq_Curnt_Offset),    Ty::F32,  "%1.2f", 0,  "Trq-Curnt_Offset",                     nullptr,               "Print_Geta",           Sh::Fixed, "%1.2f", 1,    0, 19},
    {"Encoder_Pulse",       T, AT(Encoder_Pulse),       Ty::I32,  nullptr, 0,  "Encoder plus",                         nullptr,               "Print_EncPulse",       Sh::Int,   nullptr, 1,    0, 20},
    {"OverrideUuseFlag",    T, AT(OverrideUuseFlag),    Ty::U16,  nullptr, 0,  "Override use flag",                    nullptr,               "Print_Ofl",            Sh::Int,   nullptr, 1,    0, 21},
    {"TDKind",              T, AT(TDKind),              Ty::U16,  nullptr, 0,  "TDKind",                               nullptr,               "Print_TDKind",         Sh::Int,   nullptr, 1,    0, 22},
    {"TrqInpMax",           T, AT(TrqInpMax),           Ty::F32,  "%1.2f", 0,  "Torque input limit",                   nullptr,               "Print_TrqInpMax",      Sh::Load,  nullptr, 1,    0, 23},
    {"TrqCoef",             T, AT(TrqCoef),             Ty::U16,  nullptr, 100, "Torque coefficient",                  nullptr,               "Print_TrqCoef",        Sh::Fixed, "%1.2f", 0.01, 0, 24},
    {"SpdInpMax",           T, AT(SpdInpMax),           Ty::U16,  nullptr, 0,  "Speed input limit",                    nullptr,               "Print_SpdInpMax",      Sh::Int,   nullptr, 1,    0, 25},
    {"Origin_Limit",        T, AT(Origin_Limit),        Ty::U16,  nullptr, 0,  "Current limitation when origin returns", nullptr,             "Print_Origin_Limit",   Sh::Int,   nullptr, 1,    0, 26},
    {"enc_option",          T, AT(enc_option),          Ty::U16,  nullptr, 0,  "Encoder option(BS)",                   nullptr,               nullptr,                Sh::Int,   nullptr, 1,    0, 27},
    {"acc_time_pls",        T, AT(acc_time_pls),        Ty::U16,  nullptr, 0,  "+Acceleration time",                   nullptr,               "Print_acc_time_pls",   Sh::Int,   nullptr, 1,    0, 28},
    {"LoadCorrectionFlg",   T, AT(LoadCorrectionFlg),   Ty::I16,  nullptr, 0,  "",                                     nullptr,               nullptr,                Sh::None,  nullptr, 1,   -1, 0},
    {"LoadCorrectionA",     T, AT(LoadCorrectionA),     Ty::Decimal, nullptr, 0, "",                                   nullptr,               nullptr,                Sh::None,  nullptr, 1,   -1, 0},
    {"LoadCorrectionB",     T, AT(LoadCorrectionB),     Ty::Decimal, nullptr, 0, "",                                   nullptr,               nullptr,                Sh::None,  nullptr, 1,   -1, 0},
    {"LoadCorrectionC",     T, AT(LoadCorrectionC),     Ty::Decimal, nullptr, 0, "",                                   nullptr,               nullptr,                Sh::None,  nullptr, 1,   -1, 0},
    {"orgn_drct",           B, AT(orgn_drct),           Ty::I16,  nullptr, 0,  "Starting point return direction",      nullptr,               "Print_orgn_drct",      Sh::Int,   nullptr, 1,    1, 0},
    {"orgn_spd_Q16",        B, AT(orgn_spd_Q16),        Ty::F32,  "%1.0f", 0,  "Starting point return speed",          nullptr,               "Print_orgn_spd_Q16",   Sh::Fixed, "%1.2f", 1,    1, 1},
    {"creep_spd_Q16",       B, AT(creep_spd_Q16),       Ty::F32,  "%1.0f", 0,  "Creep speed",                          nullptr,               "Print_creep_spd_Q16",  Sh::Fixed, "%1.2f", 1,    1, 2},
    {"orgn_snsr_lgic",      B, AT(orgn_snsr_lgic),      Ty::U16,  nullptr, 0,  "Starting point sensor logic",          nullptr,               "Print_orgn_snsr_lgic", Sh::Int,   nullptr, 1,    1, 3},
    {"target",              B, AT(target),              Ty::U16,  nullptr, 0,  "Target",                               nullptr,               "Print_target",         Sh::Int,   nullptr, 1,    1, 4},
    {"kp_id_Q16",           G, AT(kp_id_Q16),           Ty::F32,  "%1.2f", 0,  "d current PI proportion gain",         nullptr,               "Print_kp_id_Q16",      Sh::Fixed, "%1.3f", 1,    2, 0},
    {"ki_id_Q16",           G, AT(ki_id_Q16),           Ty::F32,  "%1.2f", 0,  "d current PI integration gain",        nullptr,               "Print_ki_id_Q16",      Sh::Fixed, "%1.3f", 1,    2, 1},
    {"kp_iq_Q16",           G, AT(kp_iq_Q16),           Ty::F32,  "%1.2f", 0,  "q current PI proportion gain",         nullptr,               "Print_kp_iq_Q16",      Sh::Fixed, "%1.3f", 1,    2, 2},
    {"ki_iq_Q16",           G, AT(ki_iq_Q16),           Ty::F32,  "%1.2f", 0,  "q current PI integration gain",        nullptr,               "Print_ki_iq_Q16",      Sh::Fixed, "%1.3f", 1,    2, 3},
    {"crnt_gain_dly",       G, AT(crnt_gain_dly),       Ty::U16,  nullptr, 0,  "Current gain delay",                   nullptr,               "Print_crnt_gain_dly",  Sh::Int,   nullptr, 1,    2, 4},
    {"spd_gain_dly",        G, AT(spd_gain_dly),        Ty::U16,  nullptr, 0,  "Speed gain delay",                     nullptr,               "Print_spd_gain_dly",   Sh::Int,   nullptr, 1,    2, 5},
    {"kp_omega_Q16",        G, AT(kp_omega_Q16),        Ty::F32,  "%1.3f", 0,  "Speed PI control proportion gain",     nullptr,               "Print_kp_omega_Q16",   Sh::Fixed, "%1.3f", 1,    2, 6},
    {"ki_omega_Q16",        G, AT(ki_omega_Q16),        Ty::F32,  "%1.3f", 0,  "Speed PI control integration gain",    nullptr,               "Print_ki_omega_Q16",   Sh::Fixed, "%1.3f", 1,    2, 7},
    {"stp_spd1_Q16",        G, AT(stp_spd1_Q16),        Ty::F32,  "%1.3f", 0,  "Stop acceleration switch speed 1",     nullptr,               "Print_stp_spd1_Q16",   Sh::Fixed, "%1.2f", 1,    2, 8},
    {"stp_spd_rate_Q16",    G, AT(stp_spd_rate_Q16),    Ty::F32,  "%1.2f", 0,  "Stop acceleration switch speed 2",     nullptr,               "Print_stp_spd_rate_Q16", Sh::Fixed, "%1.2f", 1,  2, 9},
    {"acc_rps_stp1_Q16",    G, AT(acc_rps_stp1_Q16),    Ty::F32,  "%1.2f", 0,  "Stop acceleration speed 1",            nullptr,               "Print_acc_rps_stp1_Q16", Sh::Fixed, "%1.2f", 1,  2, 10},
    {"acc_rps_rate_Q16",    G, AT(acc_rps_rate_Q16),    Ty::F32,  "%1.2f", 0,  "Stop acceleration speed 2",            nullptr,               "Print_acc_rps_rate_Q16", Sh::Fixed, "%1.2f", 1,  2, 11},
    {"ki_pos_Q16",          G, AT(ki_pos_Q16),          Ty::F32,  "%1.2f", 0,  "Position control integration gain",    nullptr,               "Print_ki_pos_Q16",     Sh::Fixed, "%1.2f", 1,    2, 12},
    {"pos_itg_time",        G, AT(pos_itg_time),        Ty::U16,  nullptr, 0,  "Position control integration time",    nullptr,               "Print_pos_itg_time",   Sh::Int,   nullptr, 1,    2, 13},
    {"itg_pos_lmt",         G, AT(itg_pos_lmt),         Ty::I32,  nullptr, 0,  "Position control limit",               nullptr,               "Print_itg_pos_lmt",    Sh::Int,   nullptr, 1,    2, 14},
    {"in_position",         G, AT(in_position),         Ty::I32,  nullptr, 0,  "In position range",                    nullptr,               "Print_in_position",    Sh::Int,   nullptr, 1,    2, 15},
    {"E_thrmal_snstv",      G, AT(E_thrmal_snstv),      Ty::U16,  nullptr, 0,  "Electronic thermal sensitivity",       nullptr,               "Print_thrs_ipm_thrm",  Sh::Int,   nullptr, 1,    2, 16},
    {"thrs_rgn_thrm",       G, AT(thrs_rgn_thrm),       Ty::U16,  nullptr, 0,  "Resistance thermistor threshhold level", nullptr,             "Print_thrs_rgn_thrm",  Sh::Int,   nullptr, 1,    2, 17},
    {"thrs_pb_thrm",        G, AT(thrs_pb_thrm),        Ty::U16,  nullptr, 0,  "Foundation thermistor threshhold level", nullptr,             "Print_thrs_pb_thrm",   Sh::Int,   nullptr, 1,    2, 18},
    {"SoftServoOffTime",    G, AT(SoftServoOffTime),    Ty::U16,  nullptr, 0,  "Soft servo off time",                  nullptr,               "Print_SSoff",          Sh::Int,   nullptr, 1,    2, 19},
    {"Encoder_type",        M, AT(Encoder_type),        Ty::U16,  nullptr, 0,  "Motor type",                           nullptr,               "Print_Encoder_type",   Sh::Int,   nullptr, 1,    3, 0},
    {"mag_pole_N",          M, AT(mag_pole_N),          Ty::U16,  nullptr, 0,  "Pole logarithm",                       nullptr,               "Print_mag_pole_N",     Sh::Int,   nullptr, 1,    3, 1},
    {"enc_offset",          M, AT(enc_offset),          Ty::I16,  nullptr, 0,  "Encoder Z phase offset",               nullptr,               "Print_enc_offset",     Sh::Int,   nullptr, 1,    3, 2},
    {"ratd_crnt_Q16",       M, AT(ratd_crnt_Q16),       Ty::F32,  "%1.2f", 0,  "Rating current",                       nullptr,               "Print_ratd_crnt_Q16",  Sh::Fixed, "%1.2f", 1,    3, 3},
    {"max_ratd_crnt_Q16",   M, AT(max_ratd_crnt_Q16),   Ty::F32,  "%1.2f", 0,  "Max rating current",                   nullptr,               "Print_max_ratd_crnt_Q16", Sh::Fixed, "%1.2f", 1, 3, 4},
    {"max_spd_Q16",         M, AT(max_spd_Q16),         Ty::F32,  "%1.2f", 0,  "Biggest rating turn number",           nullptr,               "Print_max_spd_Q16",    Sh::Fixed, "%1.2f", 1,    3, 5},
    {"Ke_Q16",              M, AT(Ke_Q16),              Ty::F32,  "%1.3f", 0,  "Self inductance",                      nullptr,               "Print_Ke_Q16",         Sh::Fixed, "%1.4f", 1,    3, 6},
    {"La_Q16",              M, AT(La_Q16),              Ty::F32,  "%1.5f", 0,  "Electromotive force number line",      nullptr,               "Print_La_Q16",         Sh::Fixed, "%1.5f", 1,    3, 7},
    {"enc_base_reso",       M, AT(enc_base_reso),       Ty::U16,  nullptr, 0,  "Encoder basis resolving ability",      nullptr,               "Print_enc_base_reso",  Sh::Int,   nullptr, 1,    3, 8},
    {"enc_magnify",         M, AT(enc_magnify),         Ty::U16,  nullptr, 0,  "Encoder multiple",                     nullptr,               "Print_enc_magnify",    Sh::Int,   nullptr, 1,    3, 9},
    {"spd_Imax_Q16_if",     M, AT(spd_Imax_Q16_if),     Ty::F32,  "%1.2f", 0,  "Max spped limit",                      nullptr,               "Print_spd_Imax_Q16_if", Sh::Fixed, "%1.2f", 1,   3, 10},
    {"i_Smax_Q16_if",       M, AT(i_Smax_Q16_if),       Ty::F32,  "%1.2f", 0,  "Max turn motor limit",                 nullptr,               "Print_i_Smax_Q16_if",  Sh::Fixed, "%1.2f", 1,    3, 11},
};
// clang-format on
#undef AT

// Copies the bytes out instead of casting the pointer, which keeps the access valid for any
// alignment and type. V must have the size of the field at that offset.
template <class V>
V Load(const STTOOLDATA &t, int offset)
{
    V v;
    std::memcpy(&v, reinterpret_cast<const char *>(&t) + offset, sizeof v);
    return v;
}
// The counterpart of Load. It writes exactly sizeof V bytes, so too wide a V would overwrite the
// next member; callers therefore name V explicitly instead of letting the value's type decide.
template <class V>
void Store(STTOOLDATA &t, int offset, V v)
{
    std::memcpy(reinterpret_cast<char *>(&t) + offset, &v, sizeof v);
}

// The format must hold a single floating-point conversion such as "%1.2f", since the argument is
// always a double. An integer conversion in a table row would be undefined behaviour.
QString Printf(const char *format, double value)
{
    return QString::asprintf(format, value);
}
}

// Begin and end form a half-open range in table order. The pointers stay valid for the whole run
// because the table is static and constant.
const TToolField *ToolFieldsBegin() { return std::begin(kFields); }
const TToolField *ToolFieldsEnd() { return std::end(kFields); }
int ToolFieldCount() { return int(std::size(kFields)); }

// Compares the whole name, case included, with the table's name column, which is not always the
// member's spelling: "Trq-Curnt_Gain" is found, "Trq_Curnt_Gain" is not. Null for an unknown name,
// so check the result before passing it on as a reference.
const TToolField *FindToolField(const QString &name)
{
    for (const TToolField &f : kFields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// The spelling is part of the result: three sections end in "parametor", the motor one in
// "parameter". Changing a letter changes the section name that callers get. An unknown group gives
// a null string.
QString ToolGroupSection(int group)
{
    switch (group) {
    case TOOL_GROUP_TOOL: return QStringLiteral("Tool parametor");
    case TOOL_GROUP_BASIC: return QStringLiteral("Basic parametor");
    case TOOL_GROUP_GAIN: return QStringLiteral("Gain parametor");
    case TOOL_GROUP_MOTOR: return QStringLiteral("Motor parameter");
    default: return QString();
    }
}

// Widens the stored value to 64 bits with its own sign: the bits FFFF give 65535 from a U16 field
// and -1 from an I16 field. A Decimal field gives its digits only, without the decimals stored
// behind them. A float is cut toward zero, 2.9 to 2 and -2.9 to -2, and a text field gives 0.
int64_t ToolFieldInteger(const STTOOLDATA &t, const TToolField &f)
{
    switch (f.type) {
    case TToolType::U16: return Load<uint16_t>(t, f.offset);
    case TToolType::I16:
    case TToolType::Decimal: return Load<int16_t>(t, f.offset);
    case TToolType::I32: return Load<int32_t>(t, f.offset);
    case TToolType::F32: return int64_t(std::trunc(double(Load<float>(t, f.offset))));
    case TToolType::Text: return 0;
    }
    // Reached only by a type value outside the enumeration, as every listed type returns above.
    return 0;
}

// Stores without a range check, so callers that want a limit must apply it beforehand. For a
// Decimal field only the digits change and the decimals keep their old value; SetToolFieldDecimal
// writes both. A text field is left untouched.
void SetToolFieldInteger(STTOOLDATA &t, const TToolField &f, int64_t value)
{
    // The low bits of the width, as the field has always been stored.
    switch (f.type) {
    // Going through uint64_t makes the wrap well defined for negative values too: 70000 is stored
    // as 70000 - 65536 = 4464, and -1 as 65535.
    case TToolType::U16: Store<uint16_t>(t, f.offset, uint16_t(uint64_t(value))); break;
    // The same low 16 bits, read back with a sign: 40000 becomes 40000 - 65536 = -25536.
    case TToolType::I16:
    case TToolType::Decimal: Store<int16_t>(t, f.offset, int16_t(uint16_t(uint64_t(value)))); break;
    case TToolType::I32: Store<int32_t>(t, f.offset, int32_t(uint32_t(uint64_t(value)))); break;
    // SetToolFieldNumber handles a float field itself and does not call back here, so the two
    // setters cannot recurse endlessly.
    case TToolType::F32: SetToolFieldNumber(t, f, double(value)); break;
    case TToolType::Text: break;
    }
}

// The raw stored number without showScale: an Override_rate of 1000 gives 1000 here, while
// ToolFieldShown prints it as 100.0. Text fields give 0 through ToolFieldInteger.
double ToolFieldNumber(const STTOOLDATA &t, const TToolField &f)
{
    if (f.type == TToolType::F32)
        return double(Load<float>(t, f.offset));
    return double(ToolFieldInteger(t, f));
}

// Takes a raw value, not a scaled one. Integer fields lose the fraction toward zero, 12.9 to 12,
// and then keep the low bits of their width as in SetToolFieldInteger. Text fields are left alone.
void SetToolFieldNumber(STTOOLDATA &t, const TToolField &f, double value)
{
    if (f.type == TToolType::F32) {
        // A float field cannot hold what is beyond its range: that reads as 0 like any non-number.
        const float v = std::isfinite(value) && std::fabs(value) <= double(FLT_MAX) ? float(value) : 0.0f;
        Store<float>(t, f.offset, v);
        return;
    }
    if (f.type == TToolType::Text)
        return;
    const double r = std::trunc(value);
    // nan and inf come through trunc unchanged and are caught here. The limit of 9.2e18 lies just
    // below the largest int64_t, about 9.223e18, so the cast cannot overflow; whatever fails the
    // test is stored as 0.
    SetToolFieldInteger(t, f, std::isfinite(r) && std::fabs(r) < 9.2e18 ? int64_t(r) : 0);
}

// Reads two adjacent 16-bit values, the digits at the field's offset and the decimals two bytes
// later. The type is not checked: for a 16-bit field of another type the second value would come
// from whatever follows it in the record. Both pointers must be valid.
void ToolFieldDecimal(const STTOOLDATA &t, const TToolField &f, int16_t *digits, int16_t *decimals)
{
    *digits = Load<int16_t>(t, f.offset);
    *decimals = Load<int16_t>(t, f.offset + 2);
}

// Writes both halves, so the pair stays consistent. As in ToolFieldDecimal the caller must pass a
// Decimal field, since the second store would otherwise land outside a 16-bit member.
void SetToolFieldDecimal(STTOOLDATA &t, const TToolField &f, int16_t digits, int16_t decimals)
{
    Store<int16_t>(t, f.offset, digits);
    Store<int16_t>(t, f.offset + 2, decimals);
}

// A name that fills the whole array has no terminating zero, so the length is searched for within
// TOOL_NAME_SIZE bytes at most. The bytes are decoded with the system's local 8-bit encoding, the
// one SetToolName uses to write them.
QString ToolName(const char (&field)[TOOL_NAME_SIZE])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, TOOL_NAME_SIZE)));
}

void SetToolName(char (&field)[TOOL_NAME_SIZE], const QString &text)
{
    // Cleared first so that a shorter name leaves nothing of the old one behind: "XY" written over
    // "ABCDE" would otherwise read back as "XYCDE".
    std::memset(field, 0, TOOL_NAME_SIZE);
    const QByteArray bytes = text.toLocal8Bit();
    // The limit counts encoded bytes, not characters. A name of TOOL_NAME_SIZE bytes or more fills
    // the array without a terminating zero, which ToolName allows for.
    std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), TOOL_NAME_SIZE)));
}

// The same reading as ToolName, but located through the table, so a text row's offset must point
// at an array of TOOL_NAME_SIZE characters. Other types give a null string instead of having their
// number bytes decoded as text.
QString ToolFieldText(const STTOOLDATA &t, const TToolField &f)
{
    if (f.type != TToolType::Text)
        return QString();
    const char *p = reinterpret_cast<const char *>(&t) + f.offset;
    return QString::fromLocal8Bit(p, int(strnlen(p, TOOL_NAME_SIZE)));
}

void SetToolFieldText(STTOOLDATA &t, const TToolField &f, const QString &text)
{
    // Without this test the memset below would clear TOOL_NAME_SIZE bytes starting at a numeric
    // member and wipe its neighbours.
    if (f.type != TToolType::Text)
        return;
    char *p = reinterpret_cast<char *>(&t) + f.offset;
    // Cleared and cut by the same rules as in SetToolName, so either function's result can be read
    // by ToolName or ToolFieldText.
    std::memset(p, 0, TOOL_NAME_SIZE);
    const QByteArray bytes = text.toLocal8Bit();
    std::memcpy(p, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), TOOL_NAME_SIZE)));
}

// The show column decides here, not the type, so a field's stored type and its presentation can
// differ: Lead is a U16 holding hundredths, and a stored 500 goes to the stroke format as 5. The
// load and stroke formats come from the caller; Fixed rows bring their own in showFormat.
QString ToolFieldShown(const STTOOLDATA &t, const TToolField &f, const QString &loadFormat,
                       const QString &strokeFormat)
{
    switch (f.show) {
    // Goes through the integer reader, so a float field given this style would lose its fraction.
    case TToolShow::Int: return QString::number(ToolFieldInteger(t, f));
    case TToolShow::Fixed: return Printf(f.showFormat, ToolFieldNumber(t, f) * f.showScale);
    // showScale is not applied here. Both rows with this style have a scale of 1, so another scale
    // set on such a row would have no effect.
    case TToolShow::Load: return FormatDisplayValue(loadFormat, ToolFieldNumber(t, f));
    case TToolShow::Stroke: return FormatDisplayValue(strokeFormat, ToolFieldNumber(t, f) * f.showScale);
    case TToolShow::Text: return ToolFieldText(t, f);
    // Rows without a grid cell end up at the null string below, as does a show value outside the
    // enumeration.
    case TToolShow::None: break;
    }
    return QString();
}

// The whole text apart from surrounding blanks must be a decimal integer: " 42 " gives 42, while
// "12.5", "0x10", an empty text and a number beyond 64 bits give false. *value is set to 0 on
// failure, so an old value never survives a bad entry; the pointer must not be null.
bool ToolTextInteger(const QString &text, int64_t *value)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    *value = ok ? int64_t(v) : 0;
    return ok;
}

bool ToolTextFloat(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(v);
    *value = ok ? v : 0.0;
    return ok;
}

// Turns a typed value into the stored integer, for example 98.5 with scale 10 into 985. The
// table's scales are 10 and 100, with 0 on rows that have none; a scale of 0 passed here would
// give 0.
int64_t ToolScaled(double v, int scale)
{
    // The small push away from zero makes up for decimals that binary cannot hold: 1.15 · 100
    // comes out just under 115 and would be cut to 114, while 1.1501 · 100 = 115.01 gives 115. The
    // sign follows v, so -1.15 gives -115. It is added before scaling and so grows with the scale:
    // 0.01 of a step at 100, but a whole step at 10000.
    const double r = std::trunc((v + (v < 0 ? -0.0001 : 0.0001)) * scale);
    // The same limit as in SetToolFieldNumber: nan, inf and anything too large for int64_t become
    // 0 instead of reaching the cast.
    return std::isfinite(r) && std::fabs(r) < 9.2e18 ? int64_t(r) : 0;
}
