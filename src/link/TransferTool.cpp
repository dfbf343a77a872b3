// A unit's tool record, the proofread and calibration words within it, and the relay to the
// tool's own microcontroller. A take-over (command 3) that the unit refuses or never finishes
// fails the transfer: the words are in the unit, but the unit does not use them.
#include "SystemData.h"
#include "ToolRecords.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <climits>
#include <cstring>

namespace {
// The image holds the two blocks back to back, although the unit keeps them at separate addresses.
constexpr int kToolImageWords = kToolBlockWords + kToolMotorWords;
constexpr int kRelayMessageBytes = 12;
// Up to three sends with three polls each, so one exchange reads the reply window at most nine
// times.
constexpr int kRelayAttempts = 3;
constexpr int kRelayPolls = 3;
constexpr uint16_t kRelayAskAgain = 2;

// Words of the proofread block (R000200 + word).
constexpr int kFullScaleWord = 0;       // 2 words, x 100
constexpr int kCalVoltageWord = 4;
constexpr int kCalAllowanceWord = 5;
constexpr int kZeroAllowanceWord = 6;
constexpr int kOverrideWord = 10;
constexpr int kFullScaleOutputWord = 11;
constexpr int kOverrideSwitchWord = 48;
constexpr int kOffsetWord = 64;
constexpr int kAutoZeroWord = 65;
// The calibration block's six words, in the block's order.
constexpr int kCalibrationWords[6] = {kOverrideSwitchWord, kOverrideWord, kZeroAllowanceWord,
                                      kCalAllowanceWord, kOffsetWord, kAutoZeroWord};

// ConvertToolRecord uses the same byte offset in the record and in the unit image, which holds
// only while both have the same size.
static_assert(sizeof(STTOOLDATA) == 2 * kToolImageWords, "the tool record is its unit words");

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }

enum class TKind { Shorts, Scaled, Q16, Long, Name, Bytes };

// One run of fields of the same encoding: record bytes [from, to).
struct TToolField {
    // The offsets are valid on both sides, record and unit image.
    int from, to;
    TKind kind;
    // Used by Scaled runs and 0 in the others.
    int32_t divisor;
};

// The runs cover bytes 0 to 320 without a gap. They also break at 164, 196 and 280, the group
// borders, even between two runs of the same kind, because a run's group is taken from its first
// byte. A run across a border would be converted with the wrong group.
constexpr TToolField kToolFields[] = {
    {0, 4, TKind::Scaled, 100},     {4, 8, TKind::Scaled, 1000},   {8, 16, TKind::Shorts, 0},
    {16, 20, TKind::Scaled, 100},   {20, 36, TKind::Shorts, 0},    {36, 52, TKind::Name, 0},
    {52, 84, TKind::Bytes, 0},      {84, 92, TKind::Scaled, 100},  {92, 96, TKind::Long, 0},
    {96, 100, TKind::Shorts, 0},    {100, 104, TKind::Scaled, 100}, {104, 164, TKind::Shorts, 0},
    {164, 168, TKind::Shorts, 0},   {168, 176, TKind::Q16, 0},     {176, 196, TKind::Shorts, 0},
    {196, 212, TKind::Q16, 0},      {212, 216, TKind::Shorts, 0},  {216, 244, TKind::Q16, 0},
    {244, 248, TKind::Shorts, 0},   {248, 256, TKind::Long, 0},    {256, 280, TKind::Shorts, 0},
    {280, 288, TKind::Shorts, 0},   {288, 308, TKind::Q16, 0},     {308, 312, TKind::Shorts, 0},
    {312, 320, TKind::Q16, 0},
};

// Byte 163 still belongs to the tool group and byte 164 is the first of the basic group.
int GroupOf(int byte)
{
    return byte < 164 ? TOOL_GROUP_TOOL : byte < 196 ? TOOL_GROUP_BASIC : byte < 280 ? TOOL_GROUP_GAIN
                                                                                     : TOOL_GROUP_MOTOR;
}

float Hundredths(const uint16_t *words)
{
    float v = 0.0f;
    uint16_t w[2] = {words[0], words[1]};
    TWinComms::ConvertScaled(&v, w, 0, 100);
    return v;
}

// The name as the unit holds it: blank-filled to 16 characters, first of a pair high.
void UnitName(const char *name, char out[TOOL_NAME_SIZE])
{
    std::memset(out, 0, TOOL_NAME_SIZE);
    // The name may fill all 16 characters without a terminator, so the length is bounded. The
    // zeros set before mark where the padding has to start.
    std::memcpy(out, name, strnlen(name, TOOL_NAME_SIZE));
    TSystemData::PadText(out, ' ', TOOL_NAME_SIZE);
    TWinComms::SwapBytes(out, TOOL_NAME_SIZE);
}
}

// Direction 1 goes from record to words, 0 from words to record. Fields outside the chosen groups
// are left alone on both sides, but words must still point at a whole image. False means a null
// pointer or a value that did not convert; the remaining fields are converted even so.
bool TWinComms::ConvertToolRecord(STTOOLDATA *tool, void *words, int groups, int direction)
{
    if (!tool || !words)
        return false;
    uint8_t *pc = reinterpret_cast<uint8_t *>(tool);
    uint8_t *unit = static_cast<uint8_t *>(words);
    bool ok = true;
    for (const TToolField &f : kToolFields) {
        if (groups != TOOL_GROUP_ALL && (groups & GroupOf(f.from)) == 0)
            continue;
        uint16_t *w = reinterpret_cast<uint16_t *>(unit + f.from);
        switch (f.kind) {
        case TKind::Shorts:
            for (int b = f.from; b < f.to; b += 2)
                ConvertShort(pc + b, reinterpret_cast<uint16_t *>(unit + b), direction);
            break;
        case TKind::Scaled:
        case TKind::Q16:
        case TKind::Long:
            // Each value takes four bytes in the record and two words in the image, so b and w
            // advance together.
            for (int b = f.from; b < f.to; b += 4, w += 2) {
                if (f.kind == TKind::Scaled)
                    ConvertScaled(pc + b, w, direction, f.divisor, &ok);
                else if (f.kind == TKind::Q16)
                    ConvertQ16(pc + b, w, direction, &ok);
                else
                    ConvertLong(pc + b, w, direction);
            }
            break;
        case TKind::Name: {
            // The work is done in a local buffer, so sending does not pad or swap the name in the
            // caller's record. On reading, a name of 16 characters fills the field and leaves no
            // room for a terminator.
            char name[TOOL_NAME_SIZE];
            if (direction == 1) {
                UnitName(reinterpret_cast<const char *>(pc + f.from), name);
                std::memcpy(unit + f.from, name, sizeof name);
            } else {
                std::memcpy(name, unit + f.from, sizeof name);
                SwapBytes(name, TOOL_NAME_SIZE);
                TSystemData::TrimBlanks(name, TOOL_NAME_SIZE);
                std::memcpy(pc + f.from, name, sizeof name);
            }
            break;
        }
        case TKind::Bytes:
            CopyDirected(pc + f.from, unit + f.from, direction, f.to - f.from);
            break;
        }
    }
    return ok;
}

// Returns 0 for the same name, 1 for a different one and 2 when they could not be compared.
int TWinComms::CompareToolTypeName(int unit, int index, const char *name)
{
    if (!ValidUnit(unit) || index != 1 || !name)
        return 2;
    char wanted[TOOL_NAME_SIZE];
    // Both names are compared in the unit's form, so blanks at the end make no difference: "AB"
    // and "AB  " match.
    UnitName(name, wanted);
    uint16_t words[kToolTypeNameWords] = {};
    if (!ReadWords(unit, index, kToolTypeNameWords, kToolTypeName, words))
        return 2;
    return std::memcmp(wanted, words, sizeof wanted) == 0 ? 0 : 1;
}

// Reading returns 0 for done, 1 when the unit has no valid tool and 2 for a failure. Writing
// returns 0 when the tool was taken over, 4 when it was stored under a new type name, and
// otherwise 2 or the command's result plus 1.
int TWinComms::TransferToolParameters(int unit, int index, int mode, STTOOLDATA *tool)
{
    if (mode != 0 && mode != 1)
        return 0;
    // Only tool 1 exists: another index would move the blocks onto other words of the unit.
    if (!ValidUnit(unit) || index != 1 || !tool)
        return 2;
    uint16_t words[kToolImageWords] = {};
    if (mode == 0) {
        uint16_t valid = 0;
        if (!ReadWords(unit, index, 1, kToolValid, &valid))
            return 2;
        // The flag is checked before the blocks are read, and the caller's record stays unchanged.
        if (valid == 0)
            return 1;
        if (!ReadWords(unit, index, kToolBlockWords, kToolBlock, words) ||
            !ReadWords(unit, 1, kToolMotorWords, kToolMotorBlock, words + kToolBlockWords))
            return 2;
        STTOOLDATA record;
        ConvertToolRecord(&record, words, TOOL_GROUP_ALL, 0);
        *tool = record;
        return 0;
    }

    // The unit image is made whole before anything is sent.
    STTOOLDATA copy = *tool;
    // The pulse count is derived here, for example 2048 x 4 = 8192, and replaces whatever
    // Encoder_Pulse the caller passed. The caller's own record does not receive it.
    const uint32_t pulses = uint32_t(copy.enc_base_reso) * uint32_t(copy.enc_magnify);
    if (pulses > uint32_t(INT32_MAX))
        return 2;   // the unit would read a negative pulse count
    copy.Encoder_Pulse = static_cast<int32_t>(pulses);
    if (!ConvertToolRecord(&copy, words, TOOL_GROUP_ALL, 1))
        return 2;
    // The take-over commands follow the record: nobody else's command may come between.
    const THandshakeClaim command = Claim(unit, THandshake::Command);
    if (!command)
        return 2;
    // This has to come before the write: afterwards the unit would hold the new name and the
    // comparison would find no change.
    const int same = CompareToolTypeName(unit, index, tool->Tool_type_name);
    if (same == 2)
        return 2;
    const uint16_t valid = 1;
    if (!WriteWords(unit, index, kToolBlockWords, kToolBlock, words) ||
        !WriteWords(unit, index, 1, kToolValid, &valid) ||
        !WriteWords(unit, 1, kToolMotorWords, kToolMotorBlock, words + kToolBlockWords))
        return 2;
    // With a new type name the change flag is set and the function ends here, without the
    // take-over commands below.
    if (same == 1) {
        const uint16_t changed = 1;
        return WriteWords(unit, index, 1, kToolTypeChange, &changed) ? 4 : 2;
    }
    // The follow-up command runs only after the take-over returned 0. Adding 1 turns a result of 1
    // into 2, the general failure code.
    for (int16_t code : {kToolTakeOverCommand, kToolFollowUpCommand}) {
        const int r = RunCommand(unit, code);
        if (r != 0)
            return r + 1;
    }
    return 0;
}

// Any mode but 1 returns true without access. True after a write means the command word was sent,
// not that the unit has carried it out.
bool TWinComms::SwitchToolProofread(int unit, int32_t on, int mode)
{
    if (mode != 1)
        return true;
    if (!ValidUnit(unit))
        return false;
    const THandshakeClaim command = Claim(unit, THandshake::Command);
    if (!command)
        return false;
    // Written once: the proofread windows do not wait for the unit to finish.
    const uint16_t code = static_cast<uint16_t>(on != 0 ? kProofreadOnCommand : kProofreadOffCommand);
    return WriteWords(unit, 1, 1, kCommandRegister, &code);
}

// The six words lie scattered in the proofread block. Writing reads the block, replaces these six
// and sends the whole block back, so the other words return as they were read.
bool TWinComms::TransferToolCalibration(int unit, int16_t block[6], int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !block)
        return false;
    // Reading needs no claim. For writing it is taken before the read and held through the
    // command, so another holder of the command claim cannot come between.
    const THandshakeClaim command = mode == 1 ? Claim(unit, THandshake::Command) : THandshakeClaim();
    if (mode == 1 && !command)
        return false;
    uint16_t words[kToolProofreadWords] = {};
    if (!ReadWords(unit, 1, kToolProofreadWords, kToolBlock, words))
        return false;
    if (mode == 0) {
        // The order is that of the table: block[0] is word 48 and block[1] is word 10.
        for (int i = 0; i < 6; ++i)
            block[i] = static_cast<int16_t>(words[kCalibrationWords[i]]);
        return true;
    }
    for (int i = 0; i < 6; ++i)
        words[kCalibrationWords[i]] = static_cast<uint16_t>(block[i]);
    // True needs both the write and the take-over; if the command fails, the new words are already
    // in the unit.
    return WriteWords(unit, 1, kToolProofreadWords, kToolBlock, words) &&
           RunCommand(unit, kToolTakeOverCommand) == 0;
}

// Kind 0 works out the live voltage and torque, 1 reads the proofread settings, 2 writes them, 3
// reads the load and 4 writes just the override rate and switch. keepDefaults matters for kind 2
// alone.
bool TWinComms::TransferToolMcuData(int unit, STTOOLPROOFREAD *data, int kind, bool keepDefaults)
{
    if (kind < 0 || kind > 4)
        return true;
    if (!ValidUnit(unit) || !data)
        return false;
    uint16_t words[kToolProofreadWords] = {};
    switch (kind) {
    case 0: {
        uint16_t sensor[kToolSensorWords] = {};
        if (!ReadWords(unit, 1, kToolSensorWords, kToolSensorMonitor, sensor) ||
            !ReadWords(unit, 1, kToolProofreadWords, kToolBlock, words))
            return false;
        const double count = static_cast<int16_t>(sensor[0]);
        const double fullScaleOutput = static_cast<int16_t>(words[kFullScaleOutputWord]) * 0.01;
        // The signed count is shifted to start at 0. With a full-scale output of 5.00, count 0
        // gives 2.5 and count 1024 gives 3072 / 4096 x 5 = 3.75.
        data->VoltageMonitor = static_cast<float>((count + 2048.0) / 4096.0 * fullScaleOutput);
        // The torque is not shifted: count 1024 is half of the full scale and a negative count
        // gives a negative torque.
        data->TorqueMonitor = static_cast<float>(count / 2048.0 * Hundredths(words + kFullScaleWord));
        return true;
    }
    case 1:
        if (!ReadWords(unit, 1, kToolProofreadWords, kToolBlock, words))
            return false;
        data->FullScale = Hundredths(words + kFullScaleWord);
        // Passed on raw: 500 here is the 5.00 that kind 0 calculates with. Kind 2 expects the same
        // raw form back.
        data->FullScaleOutput = static_cast<int16_t>(words[kFullScaleOutputWord]);
        data->CalVoltage = static_cast<int16_t>(words[kCalVoltageWord]);
        data->CalAllowance = static_cast<int16_t>(words[kCalAllowanceWord]);
        data->ZeroAllowance = static_cast<int16_t>(words[kZeroAllowanceWord]);
        data->OverrideRate = static_cast<int16_t>(words[kOverrideWord]);
        data->OverrideOn = static_cast<int16_t>(words[kOverrideSwitchWord]);
        return true;
    case 2: {
        const THandshakeClaim command = Claim(unit, THandshake::Command);
        if (!command || !ReadWords(unit, 1, kToolProofreadWords, kToolBlock, words))
            return false;
        // With keepDefaults the full scale, its output and the calibration voltage go back as just
        // read from the unit, and the caller's values for them are ignored.
        if (!keepDefaults) {
            bool ok = true;
            float fullScale = data->FullScale;
            ConvertScaled(&fullScale, words + kFullScaleWord, 1, 100, &ok);
            if (!ok)
                return false;
            words[kFullScaleOutputWord] = static_cast<uint16_t>(data->FullScaleOutput);
            words[kCalVoltageWord] = static_cast<uint16_t>(data->CalVoltage);
        }
        words[kCalAllowanceWord] = static_cast<uint16_t>(data->CalAllowance);
        words[kZeroAllowanceWord] = static_cast<uint16_t>(data->ZeroAllowance);
        words[kOverrideWord] = static_cast<uint16_t>(data->OverrideRate);
        words[kOverrideSwitchWord] = static_cast<uint16_t>(data->OverrideOn);
        return WriteWords(unit, 1, kToolProofreadWords, kToolBlock, words) &&
               RunCommand(unit, kToolTakeOverCommand) == 0;
    }
    case 3: {
        uint16_t load[2] = {};
        if (!ReadWords(unit, 1, 2, kLoadMonitor, load))
            return false;
        data->TorqueMonitor = Hundredths(load);
        return true;
    }
    // Reached by kind 4, as the check at the top turns other values away. It writes two single
    // words and so needs no read of the block first.
    default: {
        const THandshakeClaim command = Claim(unit, THandshake::Command);
        const uint16_t override = static_cast<uint16_t>(data->OverrideRate);
        const uint16_t on = static_cast<uint16_t>(data->OverrideOn);
        // The claim is tested first, so without it neither word is written.
        return command && WriteWords(unit, 1, 1, kToolBlock.Plus(kOverrideWord), &override) &&
               WriteWords(unit, 1, 1, kToolBlock.Plus(kOverrideSwitchWord), &on) &&
               RunCommand(unit, kToolTakeOverCommand) == 0;
    }
    }
}

bool TWinComms::WriteToolLinkMode(int unit, int value)
{
    // Just the low 16 bits of value reach the unit.
    const uint16_t word = static_cast<uint16_t>(value);
    return ValidUnit(unit) && WriteWords(unit, 1, 1, kToolLinkMode, &word);
}

bool TWinComms::WriteToolLinkFlag(int unit, int value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    return ValidUnit(unit) && WriteWords(unit, 1, 1, kToolLinkFlag, &word);
}

void TWinComms::ClearToolLinkCounters()
{
    // The counters are cleared one after another, so an exchange on another thread may count in
    // between.
    for (auto &c : ToolLinkCounters_)
        c.store(0);
}

// Sends a message of up to 12 bytes through the relay windows and polls for the matching reply.
// reply receives six words on success and stays untouched otherwise.
bool TWinComms::ExchangeToolMcuFrame(int unit, const uint8_t *message, int size, int16_t code, uint16_t reply[6])
{
    if (!ValidUnit(unit) || !message || size < 0 || size > kRelayMessageBytes || !reply)
        return false;
    // The relay windows are the unit's one channel to the tool: one exchange at a time.
    const THandshakeClaim relay = Claim(unit, THandshake::ToolRelay);
    if (!relay)
        return false;
    uint16_t request[kRelayRequestWords] = {};
    std::memcpy(request, message, static_cast<size_t>(size));   // byte 2k is the low byte of word k
    // Word 6 carries the length up to the first zero byte, or the full size without one: the three
    // bytes 'A', 'B', 0 give 2.
    const void *zero = std::memchr(message, 0, static_cast<size_t>(size));
    request[6] = static_cast<uint16_t>(zero ? static_cast<const uint8_t *>(zero) - message : size);
    request[kRelayRequestWords - 1] = static_cast<uint16_t>(code);
    auto count = [this](TToolLinkCounter c) { ToolLinkCounters_[c].fetch_add(1); };

    for (int attempt = 0; attempt < kRelayAttempts; ++attempt) {
        count(ToolLinkRequests);
        if (!WriteWords(unit, 1, kRelayRequestWords, kRelayRequest, request)) {
            // A cancel ends the exchange at once and is not counted as a link failure. Other write
            // errors use up one attempt.
            if (LastCode() == LINK_CANCELLED)
                return false;
            count(ToolLinkWriteFailures);
            continue;
        }
        bool mismatch = false;
        for (int poll = 0; poll < kRelayPolls; ++poll) {
            uint16_t answer[kRelayReplyWords] = {};
            if (!ReadWords(unit, 1, kRelayReplyWords, kRelayReply, answer)) {
                if (LastCode() == LINK_CANCELLED)
                    return false;
                count(ToolLinkReadFailures);
                // A failed read costs one poll; the request is not sent again until the polls are
                // used up.
                continue;
            }
            // A busy unit's window still holds what was there before (the cleared words, or an
            // older reply): whatever its word 0 says, it is no answer yet.
            if (answer[kRelayReplyWords - 1] != 0) {
                count(ToolLinkBusyReplies);
                continue;
            }
            // The high byte of word 0 is the second message byte, and the reply must repeat it. A
            // request starting 0x01 0x52 has word 0 = 0x5201 and accepts a reply word of 0x52xx.
            if ((answer[0] >> 8) == (request[0] >> 8)) {
                std::memcpy(reply, answer, 6 * sizeof(uint16_t));
                // Counts replies that came right after a wrong one within the same attempt; the
                // flag starts afresh with each send.
                if (mismatch)
                    count(ToolLinkRepliesAfterMismatch);
                return true;
            }
            count(ToolLinkMismatches);
            mismatch = true;
            // Writes the ask-again code to the handshake word before the next poll. A failure here
            // is counted but does not end the polling.
            if (!WriteWords(unit, 1, 1, kRelayHandshake, &kRelayAskAgain))
                count(ToolLinkWriteFailures);
        }
    }
    return false;
}
