// varomek-linkcli verbs for what sets a unit up: its programs (list, show, copy, delete, clear),
// the program table, judge and zone tables, the tool record, the tool proofread words and one
// message through the tool relay.
#include "LinkCliSetup.h"

#include "JudgeRecords.h"
#include "ProgramRecords.h"
#include "ToolRecords.h"
#include "WaveUtil.h"
#include "WinComms.h"
#include "ZoneRecords.h"

#include "DateText.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Parses a whole argument as decimal, or as hexadecimal after 0x, and accepts it when it lies in
// min..max, both ends included. Empty text and trailing letters fail. With 1..31, "0x1F" gives 31
// and "32" is refused. *out is written on success alone, so a caller's default survives a refusal.
bool Number(const QString &text, long long min, long long max, long long *out)
{
    bool ok = false;
    const long long v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                   : text.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// For arguments refused before the work starts. The message goes to stderr and the return value 2
// is the exit code for bad arguments, so a verb can write return Bad(...).
int Bad(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 2;
}

// Call this directly after the transfer that failed: LastCode() takes no argument and reports the
// last line code, so another exchange in between could replace the one worth printing. Returns
// exit code 1.
int Failed(const char *what)
{
    std::fprintf(stderr, "%s failed (last line code %d)\n", what, TWinComms::LastCode());
    return 1;
}

// Exactly 0.0 is taken as no date, so callers can preset a date to 0.0 and print it without a test
// of their own.
QString DateOf(double value)
{
    return value == 0.0 ? QStringLiteral("(no date)") : DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), value);
}

// A name field as text: up to its first zero byte, trailing blanks left out.
QString FieldText(const char *field, int size)
{
    // The search is bounded by size because a completely filled field has no zero byte; n is then
    // the full size. In a 16-byte field holding "AB", two blanks and a zero, the zero is at 4, the
    // loop steps n back to 2 and the result is "AB". A field of blanks gives empty text.
    const void *zero = std::memchr(field, 0, static_cast<size_t>(size));
    int n = zero ? static_cast<int>(static_cast<const char *>(zero) - field) : size;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return QString::fromLatin1(field, n);
}

// ---- programs ----

int Programs(TWinComms &comms, int unit)
{
    // ReadProgramDirectory fills dir, and Count says how many entries from the start are valid. An
    // empty directory is a normal result with exit code 0, not a failure.
    STPROGDIRECTORY dir;
    if (!comms.ReadProgramDirectory(unit, &dir))
        return Failed("program directory read");
    if (dir.Count == 0)
        std::printf("no programs\n");
    for (int i = 0; i < dir.Count; ++i) {
        const STPROGDIRECTORYENTRY &e = dir.Entry[i];
        // The name is printed through FieldText with the field's own size, as it may lack a
        // closing zero. The qPrintable pointers refer to temporaries that live until this printf
        // ends, so don't store them in variables first.
        std::printf("program %2d  %-16s  %s\n", e.ProgramNo,
                    qPrintable(FieldText(e.ToolTypeName, sizeof e.ToolTypeName)), qPrintable(DateOf(e.Date)));
    }
    return 0;
}

QString OperandText(const STPROGOPERAND &op, uint8_t type)
{
    if (type == 0)
        return QStringLiteral("code %1").arg(op.Code);
    return QString::asprintf("%.2f (type 0x%02X)", double(op.Value), type);
}

int ShowProgram(TWinComms &comms, int unit, int n)
{
    STPROGRAM p;
    // The third argument selects the action: 0 reads, 1 writes, 2 deletes. The result is a number,
    // not a bool: 0 is success and 1 on a read means an unused program, which gets its own message
    // because no transfer went wrong.
    const int r = comms.TransferProgram(unit, n, 0, &p);
    if (r == 1) {
        std::fprintf(stderr, "program %d is not used\n", n);
        return 1;
    }
    if (r != 0)
        return Failed("program read");
    // The date comes by a separate call whose result is not tested, since the steps are worth
    // printing without it. A date still at 0.0 shows as "(no date)".
    double date = 0.0;
    comms.TransferProgramDate(unit, n, 0, &date);
    std::printf("program %d  tool type \"%s\"  stamped %s\n", n,
                qPrintable(FieldText(p.ToolTypeName, sizeof p.ToolTypeName)), qPrintable(DateOf(date)));
    // Static storage makes this all zero bytes, padding included, which the memcmp below relies on
    // when it compares whole steps.
    static const STPROGSTEP kEmpty = {};
    for (int k = 0; k < PROGRAM_STEP_COUNT; ++k) {
        const STPROGSTEP &s = p.Steps[k];
        // A step is skipped when all its bytes are zero. The loop goes on instead of stopping, so
        // used steps after a gap are still listed, and k + 1 keeps their true position: with
        // Steps[0] and Steps[2] filled, steps 1 and 3 are printed.
        if (std::memcmp(&s, &kEmpty, sizeof s) == 0)
            continue;
        std::printf("step %3d  tag %4u  opcode 0x%04X  operand 1 %s  operand 2 %s  jump %d\n", k + 1, s.Tag,
                    s.Opcode, qPrintable(OperandText(s.Operand1, s.Operand1Type)),
                    qPrintable(OperandText(s.Operand2, s.Operand2Type)), s.JumpTag);
    }
    return 0;
}

// Passes the program through this process: the complete read into p must succeed before the write
// starts, so a failed read or an unused source leaves the target alone. Nothing asks whether the
// target already holds a program.
int CopyProgram(TWinComms &comms, int unit, int from, int to)
{
    STPROGRAM p;
    const int r = comms.TransferProgram(unit, from, 0, &p);
    if (r == 1) {
        std::fprintf(stderr, "program %d is not used\n", from);
        return 1;
    }
    if (r != 0)
        return Failed("program read");
    if (comms.TransferProgram(unit, to, 1, &p) != 0)
        return Failed("program write");
    std::printf("program %d copied to %d\n", from, to);
    return 0;
}

// ---- program table ----

float *TableList(STPROGTABLE &t, const QString &name)
{
    // Maps a list name, in upper or lower case, to the array inside t. The pointer is not a copy:
    // Tables writes through it to change t, and it is valid as long as t is. An unknown name gives
    // nullptr.
    const struct {
        const char *name;
        float *list;
    } lists[] = {{"Position", t.Position}, {"Speed", t.Speed}, {"Load", t.Load}, {"Home", t.Home}};
    for (const auto &l : lists)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return l.list;
    return nullptr;
}

int Tables(TWinComms &comms, int unit, const QStringList &args)
{
    // The unit's table is read first because the write sends the whole structure; entries not
    // named in the arguments go back with the values just read. Here the read/write choice is the
    // last argument, unlike in the program, judge and zone transfers.
    STPROGTABLE t;
    if (!comms.TransferProgramTables(unit, &t, 0))
        return Failed("program table read");
    // LIST.N=VALUE: entry N (1..32) of Position, Speed, Load or Home.
    for (int i = 2; i < args.size(); ++i) {
        // For "Speed.3=10.5" dot is 5 and eq is 7, so the list is "Speed", the entry text is the
        // one character at 6, and the value is what follows eq. The first dot counts, so the
        // decimal point in the value does no harm. In "Speed=1.5" the dot comes after eq, the name
        // becomes "Speed=1" and the entry is refused.
        const int dot = args[i].indexOf(QLatin1Char('.')), eq = args[i].indexOf(QLatin1Char('='));
        float *list = dot > 0 ? TableList(t, args[i].left(dot)) : nullptr;
        long long entry = 0;
        bool ok = false;
        const double value = eq > dot ? args[i].mid(eq + 1).toDouble(&ok) : 0.0;
        // The tests run left to right, and Number fills entry only if a list and an equals sign
        // were found. A bad entry returns before the write below, so one mistake among several
        // arguments leaves the unit's table unchanged.
        if (!list || eq < 0 || !Number(args[i].mid(dot + 1, eq - dot - 1), 1, PROGRAM_TABLE_ENTRIES, &entry) || !ok) {
            std::fprintf(stderr, "bad entry \"%s\" (e.g. Speed.3=10.5; lists Position, Speed, Load, Home)\n",
                         qPrintable(args[i]));
            return 2;
        }
        // Entries count from 1 for the user and from 0 in the array: Speed.3 goes to t.Speed[2].
        list[entry - 1] = static_cast<float>(value);
    }
    // The first two arguments are the verb and the unit, so a size above 2 means that at least one
    // entry was given. Without entries the verb just reads and lists.
    if (args.size() > 2) {
        if (!comms.TransferProgramTables(unit, &t, 1))
            return Failed("program table write (or a value the unit cannot hold)");
        std::printf("program table written\n");
    }
    // Lists what t holds now, without reading the unit again. The names must match those in
    // TableList, since its result is used here without a null test.
    for (const char *name : {"Position", "Speed", "Load", "Home"}) {
        const float *list = TableList(t, QLatin1String(name));
        // Eight values to a line, with the list name on the first line alone. Row 1 is labelled
        // 9..16 and prints list[8] to list[15].
        for (int row = 0; row < PROGRAM_TABLE_ENTRIES / 8; ++row) {
            std::printf("%-8s %2d..%2d", row == 0 ? name : "", 8 * row + 1, 8 * row + 8);
            for (int k = 0; k < 8; ++k)
                std::printf(" %9.2f", double(list[8 * row + k]));
            std::printf("\n");
        }
    }
    return 0;
}

// ---- judge and zone tables ----

int Judge(TWinComms &comms, int unit, int n)
{
    // TransferJudgeTable returns true on success, the reverse of TransferProgram's 0; mind this
    // when copying code between the verbs.
    STJUDGETABLE t;
    if (!comms.TransferJudgeTable(unit, n, 0, &t))
        return Failed("judge table read");
    std::printf("judge table %d\n", n);
    // The index i picks both the item and its name, so JudgeItemName must keep the order of
    // t.Item. Items are printed whether their use value is set or not.
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        const STJUDGEITEM &e = t.Item[i];
        std::printf("%-10s use %u  lower %10.2f  upper %10.2f  NG bits lower %u upper %u\n", JudgeItemName(i), e.Use,
                    double(e.Lower), double(e.Upper), e.LowerNgBit, e.UpperNgBit);
    }
    return 0;
}

int Zone(TWinComms &comms, int unit, int n)
{
    STZONETABLEPC t;
    // Cleared so that whatever the read does not fill is zero instead of leftover stack content.
    std::memset(&t, 0, sizeof t);
    if (!comms.TransferZoneTable(unit, n, 0, &t))
        return Failed("zone table read");
    std::printf("zone table %d  upper line %d points  lower line %d points  stroke range %.2f..%.2f\n", n,
                t.Count[0], t.Count[1], double(t.RangeStart), double(t.RangeEnd));
    // Half 0 is the upper line and half 1 the lower, each with its own Count. Points beyond the
    // count are not printed, and a line with count 0 prints nothing.
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < t.Count[h]; ++p)
            std::printf("%s %2d  stroke %9.2f  load %9.2f\n", h == 0 ? "upper" : "lower", p + 1,
                        double(t.Half[h][p].Stroke), double(t.Half[h][p].Load));
    return 0;
}

int Zones(TWinComms &comms, int unit)
{
    // The directory supplies the number and the two point counts of each zone table, so the
    // listing needs no transfer of the tables themselves.
    STZONEDIRECTORY dir;
    if (!comms.ReadZoneDirectory(unit, &dir))
        return Failed("zone directory read");
    if (dir.Count == 0)
        std::printf("no zone tables\n");
    for (int i = 0; i < dir.Count; ++i)
        std::printf("zone %2d  upper %d points  lower %d points\n", dir.Entry[i].ZoneNo, dir.Entry[i].Count0,
                    dir.Entry[i].Count1);
    return 0;
}

int CopyZone(TWinComms &comms, int unit, int from, int to)
{
    STZONETABLEPC t;
    // This record is sent back to the unit, so the clearing also matters for the write: bytes the
    // read leaves untouched go out as zero.
    std::memset(&t, 0, sizeof t);
    if (!comms.TransferZoneTable(unit, from, 0, &t))
        return Failed("zone table read");
    if (!comms.TransferZoneTable(unit, to, 1, &t))
        return Failed("zone table write");
    std::printf("zone table %d copied to %d\n", from, to);
    return 0;
}

// ---- tool ----

enum class TFieldType { F32, U16, I16, I32, Text, Decimal };

// One printable member of STTOOLDATA: its name, its byte offset and how to decode the bytes there.
// PrintTool relies on type for the number of bytes it copies, so it must agree with the member's
// real type.
struct TToolFieldView {
    const char *name;
    size_t offset;
    TFieldType type;
};

// Takes name, offset and label from one spelling, so a renamed member fails to compile here
// instead of being printed under an old label.
#define TOOL_FIELD(name, type) {#name, offsetof(STTOOLDATA, name), TFieldType::type}
// Keep the fields in order of rising offset. PrintTool prints a section heading when it meets the
// first field at or past the section's start, so a field out of order would appear under the wrong
// heading.
const TToolFieldView kToolView[] = {
    TOOL_FIELD(Full_scale, F32), TOOL_FIELD(Gear_rate, F32), TOOL_FIELD(CAL_voltage, U16),
    TOOL_FIELD(CAL_alowance, U16), TOOL_FIELD(ZERO_alowance, U16), TOOL_FIELD(Lead, U16),
    TOOL_FIELD(Maxmum_stroke, F32), TOOL_FIELD(Override_rate, I16), TOOL_FIELD(Full_scale_out, I16),
    TOOL_FIELD(Offset_gear, U16), TOOL_FIELD(CAL_mode, U16), TOOL_FIELD(ZERO_mode, U16),
    TOOL_FIELD(Origin_mode, U16), TOOL_FIELD(Motor_EEPROM_pos, U16), TOOL_FIELD(acc_time, U16),
    TOOL_FIELD(Tool_type_name, Text), TOOL_FIELD(Motor_type_name, Text), TOOL_FIELD(Model_number, Text),
    TOOL_FIELD(Trq_Curnt_Gain, F32), TOOL_FIELD(Trq_Curnt_Offset, F32), TOOL_FIELD(Encoder_Pulse, I32),
    TOOL_FIELD(OverrideUuseFlag, U16), TOOL_FIELD(TDKind, U16), TOOL_FIELD(TrqInpMax, F32),
    TOOL_FIELD(TrqCoef, U16), TOOL_FIELD(SpdInpMax, U16), TOOL_FIELD(Origin_Limit, U16),
    TOOL_FIELD(enc_option, U16), TOOL_FIELD(acc_time_pls, U16), TOOL_FIELD(LoadCorrectionFlg, I16),
    TOOL_FIELD(LoadCorrectionA, Decimal), TOOL_FIELD(LoadCorrectionB, Decimal), TOOL_FIELD(LoadCorrectionC, Decimal),
    TOOL_FIELD(orgn_drct, I16), TOOL_FIELD(orgn_spd_Q16, F32), TOOL_FIELD(creep_spd_Q16, F32),
    TOOL_FIELD(orgn_snsr_lgic, U16), TOOL_FIELD(target, U16),
    TOOL_FIELD(kp_id_Q16, F32), TOOL_FIELD(ki_id_Q16, F32), TOOL_FIELD(kp_iq_Q16, F32), TOOL_FIELD(ki_iq_Q16, F32),
    TOOL_FIELD(crnt_gain_dly, U16), TOOL_FIELD(spd_gain_dly, U16), TOOL_FIELD(kp_omega_Q16, F32),
    TOOL_FIELD(ki_omega_Q16, F32), TOOL_FIELD(stp_spd1_Q16, F32), TOOL_FIELD(stp_spd_rate_Q16, F32),
    TOOL_FIELD(acc_rps_stp1_Q16, F32), TOOL_FIELD(acc_rps_rate_Q16, F32), TOOL_FIELD(ki_pos_Q16, F32),
    TOOL_FIELD(pos_itg_time, U16), TOOL_FIELD(itg_pos_lmt, I32), TOOL_FIELD(in_position, I32),
    TOOL_FIELD(E_thrmal_snstv, U16), TOOL_FIELD(thrs_rgn_thrm, U16), TOOL_FIELD(thrs_pb_thrm, U16),
    TOOL_FIELD(SoftServoOffTime, U16),
    TOOL_FIELD(Encoder_type, U16), TOOL_FIELD(mag_pole_N, U16), TOOL_FIELD(enc_offset, I16),
    TOOL_FIELD(ratd_crnt_Q16, F32), TOOL_FIELD(max_ratd_crnt_Q16, F32), TOOL_FIELD(max_spd_Q16, F32),
    TOOL_FIELD(Ke_Q16, F32), TOOL_FIELD(La_Q16, F32), TOOL_FIELD(enc_base_reso, U16), TOOL_FIELD(enc_magnify, U16),
    TOOL_FIELD(spd_Imax_Q16_if, F32), TOOL_FIELD(i_Smax_Q16_if, F32),
};
#undef TOOL_FIELD

void PrintTool(const STTOOLDATA &t)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&t);
    // Section starts are byte offsets into STTOOLDATA, in rising order. They are plain numbers, so
    // a change to the record's layout must be carried over here by hand.
    const struct {
        size_t from;
        const char *name;
    } sections[] = {{0, "Tool parametor"}, {164, "Basic parametor"}, {196, "Gain parametor"}, {280, "Motor parameter"}};
    size_t next = 0;
    for (const TToolFieldView &f : kToolView) {
        // The bound is tested first, so sections[next] is not read after the last heading. A while
        // instead of an if also prints the heading of a section without fields. With next at 2, a
        // field at offset 196 prints "[Gain parametor]" and moves next to 3.
        while (next < std::size(sections) && f.offset >= sections[next].from)
            std::printf("[%s]\n", sections[next++].name);
        const uint8_t *p = bytes + f.offset;
        QString value;
        switch (f.type) {
        case TFieldType::F32: {
            float v;
            // The bytes are copied into a variable of the right type, here and in the other cases,
            // because reading through a cast pointer would depend on alignment and on the aliasing
            // rules.
            std::memcpy(&v, p, sizeof v);
            value = QString::asprintf("%g", double(v));
            break;
        }
        case TFieldType::U16: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            value = QString::number(v);
            break;
        }
        case TFieldType::I16: {
            int16_t v;
            std::memcpy(&v, p, sizeof v);
            value = QString::number(v);
            break;
        }
        case TFieldType::I32: {
            int32_t v;
            std::memcpy(&v, p, sizeof v);
            value = QString::number(v);
            break;
        }
        case TFieldType::Text:
            value = QLatin1Char('"') + FieldText(reinterpret_cast<const char *>(p), TOOL_NAME_SIZE) + QLatin1Char('"');
            break;
        case TFieldType::Decimal: {
            // Two 16-bit words: the number without its decimal point, then the count of decimals.
            // They are shown apart, so 1234 and 2 print as "1234 (2 decimals)", not as 12.34.
            int16_t v[2];
            std::memcpy(v, p, sizeof v);
            value = QStringLiteral("%1 (%2 decimals)").arg(v[0]).arg(v[1]);
            break;
        }
        }
        std::printf("  %-18s %s\n", f.name, qPrintable(value));
    }
}

// Texts for the results 0 to 4 of TransferToolParameters. The index is checked before the array is
// read, so another number prints as "?". A new result needs both a text and a higher bound.
const char *ToolResultText(int r)
{
    static const char *const texts[] = {"done", "no tool set in the unit", "no answer or the unit refused",
                                        "a command was refused", "sent, the tool type changed"};
    return r >= 0 && r <= 4 ? texts[r] : "?";
}

int Tool(TWinComms &comms, int unit)
{
    STTOOLDATA t;
    // The third argument is 0 to read and 1 to write. A result other than 0 ends the verb before t
    // is used, since t has no initial value.
    const int r = comms.TransferToolParameters(unit, 1, 0, &t);
    if (r != 0) {
        std::fprintf(stderr, "tool read: %d %s\n", r, ToolResultText(r));
        return 1;
    }
    PrintTool(t);
    return 0;
}

int ToolName(TWinComms &comms, int unit, const QString &name)
{
    // toLatin1 cannot keep characters outside Latin-1, so the text is converted back and compared;
    // a name that changed on the way is refused. The check also means one byte per character, so
    // the length limit holds for bytes too.
    const QByteArray bytes = name.toLatin1();
    if (name.isEmpty() || name.size() > TOOL_NAME_SIZE || QString::fromLatin1(bytes) != name)
        return Bad("the tool type name is 1..16 characters of one byte each");
    STTOOLDATA t;
    // The record is sent as a whole, so it is read first and all but the name goes back as it
    // came.
    int r = comms.TransferToolParameters(unit, 1, 0, &t);
    if (r != 0) {
        std::fprintf(stderr, "tool read: %d %s\n", r, ToolResultText(r));
        return 1;
    }
    // The field is cleared before the copy, or the end of a longer old name would remain behind a
    // shorter one. A name that fills the field has no closing zero, which FieldText allows for.
    std::memset(t.Tool_type_name, 0, sizeof t.Tool_type_name);
    std::memcpy(t.Tool_type_name, bytes.constData(), size_t(bytes.size()));
    r = comms.TransferToolParameters(unit, 1, 1, &t);
    std::printf("tool type \"%s\" sent: result %d (%s)\n", bytes.constData(), r, ToolResultText(r));
    // Result 4 also counts as done: the record was sent and the tool type changed, which is what a
    // new name can be expected to cause.
    return r == 0 || r == 4 ? 0 : 1;
}

int ToolMcu(TWinComms &comms, int unit, const QString &what)
{
    // Starts at zero, and each branch prints just the members that belong to its request. The
    // third argument of TransferToolMcuData picks the data: 0 for the monitor values, 1 for the
    // proofread words.
    STTOOLPROOFREAD d{};
    if (what == QLatin1String("monitor")) {
        if (!comms.TransferToolMcuData(unit, &d, 0, false))
            return Failed("tool monitor read");
        std::printf("sensor voltage     %.3f V\n", double(d.VoltageMonitor));
        std::printf("load               %.2f\n", double(d.TorqueMonitor));
        return 0;
    }
    if (what != QLatin1String("read"))
        return Bad("usage: tool-mcu UNIT monitor|read");
    if (!comms.TransferToolMcuData(unit, &d, 1, false))
        return Failed("tool proofread read");
    std::printf("full scale         %.2f\n", double(d.FullScale));
    // The words are whole numbers in steps of a hundredth of a volt, and the override below in
    // tenths of a percent: 500 prints as 5.00 V here and as 50.0 % there.
    std::printf("full-scale output  %.2f V\n", d.FullScaleOutput * 0.01);
    std::printf("CAL voltage        %.2f V\n", d.CalVoltage * 0.01);
    std::printf("CAL allowance      %d %%\n", d.CalAllowance);
    std::printf("ZERO allowance     %d %%\n", d.ZeroAllowance);
    std::printf("override           %.1f %% (%s)\n", d.OverrideRate * 0.1, d.OverrideOn ? "on" : "off");
    return 0;
}

int Relay(TWinComms &comms, int unit, const QString &hex, const QString &codeText)
{
    // fromHex skips characters that are not hex digits, so the size comparison below is what
    // refuses them. "3141300A00" has 10 digits and gives 5 bytes; "31 4" has 4 characters but
    // gives fewer than 2 full pairs of them, so it fails.
    const QByteArray message = QByteArray::fromHex(hex.toLatin1());
    long long code = 0;
    if (hex.size() % 2 != 0 || message.size() * 2 != hex.size() || message.isEmpty() || message.size() > 12 ||
        !Number(codeText, 0, 65535, &code))
        return Bad("usage: relay UNIT HEXBYTES CODE   (1..12 bytes, e.g. 3141300A00, and the request code)");
    // As the tool windows do: the unit relays only in tool link mode, flagged as held meanwhile.
    comms.WriteToolLinkMode(unit, 2);
    // Order matters: mode 2 and the flag are set before the exchange and taken back in reverse
    // afterwards. Don't return between here and the two closing writes, or the unit would be left
    // in tool link mode.
    comms.WriteToolLinkFlag(unit, 1);
    uint16_t reply[6] = {};
    // The code is accepted as 0..65535 and passed as a signed 16-bit value with the same bits, so
    // 65535 arrives as -1.
    const bool ok = comms.ExchangeToolMcuFrame(unit, reinterpret_cast<const uint8_t *>(message.constData()),
                                               int(message.size()), static_cast<int16_t>(code), reply);
    comms.WriteToolLinkFlag(unit, 0);
    comms.WriteToolLinkMode(unit, 0);
    if (ok) {
        // Dumps the six reply words as 12 bytes in this machine's memory order; on a little-endian
        // machine the word 0x1234 shows as 34 12.
        const QByteArray bytes(reinterpret_cast<const char *>(reply), sizeof reply);
        std::printf("reply: %s\n", bytes.toHex(' ').toUpper().constData());
    } else {
        std::printf("no matching reply\n");
    }
    // The counters are printed after a failure too, where they help to tell a failed write or read
    // from a mismatched or busy reply.
    const auto &c = comms.ToolLinkCounters_;
    std::printf("requests %d, write failures %d, read failures %d, mismatches %d, replies after a mismatch %d, "
                "busy replies %d\n",
                c[TWinComms::ToolLinkRequests].load(), c[TWinComms::ToolLinkWriteFailures].load(),
                c[TWinComms::ToolLinkReadFailures].load(), c[TWinComms::ToolLinkMismatches].load(),
                c[TWinComms::ToolLinkRepliesAfterMismatch].load(), c[TWinComms::ToolLinkBusyReplies].load());
    return ok ? 0 : 1;
}

// Reads one number at args[from], or two in a row when b is given, both within the same range.
// value() yields empty text for a missing argument, which Number refuses. If the second fails, *a
// may already be set, so use the results only after true.
bool Numbers(const QStringList &args, int from, long long min, long long max, long long *a, long long *b = nullptr)
{
    return Number(args.value(from), min, max, a) && (!b || Number(args.value(from + 1), min, max, b));
}

}  // namespace

// Returns a string literal, so the caller must not free it. Verbs and argument counts here are
// kept by hand in step with the tests in RunSetupVerb.
const char *SetupVerbsUsage()
{
    return "  programs UNIT                the unit's programs with tool type and date\n"
           "  program UNIT N               program N's steps, tool type and date\n"
           "  program-copy UNIT FROM TO    read program FROM and write it as TO\n"
           "  program-delete UNIT N        mark program N free\n"
           "  program-clear UNIT           clear every program\n"
           "  tables UNIT [Speed.3=10.5 ...]  the program table; entries given are written first\n"
           "  judge UNIT N                 judge table N\n"
           "  zone UNIT N                  zone table N\n"
           "  zones UNIT                   the zone tables with points\n"
           "  zone-copy UNIT FROM TO       read zone table FROM and write it as TO\n"
           "  zone-clear UNIT N            clear zone table N\n"
           "  tool UNIT                    the tool record by section\n"
           "  tool-name UNIT NAME          send the tool record under another tool type name\n"
           "  tool-mcu UNIT monitor|read   the tool sensor monitor, or the proofread words\n"
           "  relay UNIT HEXBYTES CODE     one message through the tool relay; reply and counters\n";
}

// Compares the verb and the exact argument count, checks numeric ranges and passes on the called
// function's exit code. A known verb with the wrong count matches nothing and ends as not handled.
// *handled is set true first and taken back at the end, so the early returns need not touch it.
int RunSetupVerb(TWinComms &comms, const QStringList &args, bool *handled)
{
    *handled = true;
    const QString verb = args.value(0);
    // Read as decimal, without the 0x form that Number allows. Text that is not a number becomes
    // 0, and the range is not tested here.
    const int unit = args.value(1).toInt();
    const int n = args.size();
    long long a = 0, b = 0;
    if (verb == QLatin1String("programs") && n == 2)
        return Programs(comms, unit);
    if (verb == QLatin1String("program") && n == 3)
        return Numbers(args, 2, 1, 31, &a) ? ShowProgram(comms, unit, int(a)) : Bad("program 1..31");
    if (verb == QLatin1String("program-copy") && n == 4)
        return Numbers(args, 2, 1, 31, &a, &b) ? CopyProgram(comms, unit, int(a), int(b)) : Bad("programs 1..31");
    if (verb == QLatin1String("program-delete") && n == 3) {
        if (!Numbers(args, 2, 1, 31, &a))
            return Bad("program 1..31");
        // Action 2 needs no program record, hence nullptr. Success is 0 here, while the zone clear
        // below returns true.
        if (comms.TransferProgram(unit, int(a), 2, nullptr) != 0)
            return Failed("program delete");
        std::printf("program %lld deleted\n", a);
        return 0;
    }
    if (verb == QLatin1String("program-clear") && n == 2) {
        if (!comms.ClearPrograms(unit))
            return Failed("program clear");
        std::printf("every program cleared\n");
        return 0;
    }
    // The one verb without a fixed count, as it takes any number of entries after the unit; Tables
    // checks them itself.
    if (verb == QLatin1String("tables"))
        return Tables(comms, unit, args);
    // Judge tables run to 32, while programs and zone tables stop at 31, so the limits cannot be
    // shared.
    if (verb == QLatin1String("judge") && n == 3)
        return Numbers(args, 2, 1, 32, &a) ? Judge(comms, unit, int(a)) : Bad("judge table 1..32");
    if (verb == QLatin1String("zone") && n == 3)
        return Numbers(args, 2, 1, 31, &a) ? Zone(comms, unit, int(a)) : Bad("zone table 1..31");
    if (verb == QLatin1String("zones") && n == 2)
        return Zones(comms, unit);
    if (verb == QLatin1String("zone-copy") && n == 4)
        return Numbers(args, 2, 1, 31, &a, &b) ? CopyZone(comms, unit, int(a), int(b)) : Bad("zone tables 1..31");
    if (verb == QLatin1String("zone-clear") && n == 3) {
        if (!Numbers(args, 2, 1, 31, &a))
            return Bad("zone table 1..31");
        if (!comms.TransferZoneTable(unit, int(a), 2, nullptr))
            return Failed("zone table clear");
        std::printf("zone table %lld cleared\n", a);
        return 0;
    }
    if (verb == QLatin1String("tool") && n == 2)
        return Tool(comms, unit);
    if (verb == QLatin1String("tool-name") && n == 3)
        return ToolName(comms, unit, args[2]);
    if (verb == QLatin1String("tool-mcu") && n == 3)
        return ToolMcu(comms, unit, args[2]);
    if (verb == QLatin1String("relay") && n == 4)
        return Relay(comms, unit, args[2], args[3]);
    *handled = false;
    return 2;
}
