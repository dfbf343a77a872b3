/*
 * Models the tool's microcontroller as a request-and-answer state machine over sixteen text items.
 * Answer checks a request's frame and check characters, then reads an item, stages a new payload,
 * commits what is staged, or reports the sensor count, and builds its answer through Reply or
 * Refusal. Staged payloads stay invisible to reads until a commit arrives in the right mode. The
 * class takes no lock, so callers on several threads must serialise their calls.
 */
#include "ToolMcuModel.h"

#include <algorithm>
#include <cstdio>

namespace unitemu {

namespace {
// Valid only after IsItem has accepted the letter: 'A' gives 0 and 'P' gives 15, and other
// characters would index outside the arrays.
int Slot(char item) { return item - 'A'; }

// Takes the low four bits of each character as one hex digit, first character highest: "<<<" is
// 0x3C three times, so 0xCCC = 3276.
uint32_t FromNibbles(const std::string &s)
{
    uint32_t v = 0;
    for (char c : s)
        v = (v << 4) | (uint8_t(c) & 0x0F);
    return v;
}
}

ToolMcuModel::ToolMcuModel()
{
    // Tool "T00001" of type "TOOL-A": full scale 200.00, 2.000 V full-scale and 1.000 V CAL voltage
    // (counts 3276 and 1638), proofread 1 Jan 2025, efficiency 100.00 %, 1234 operations,
    // 12.345 m moved, coefficients 0.001234, -0.5000 and 0.00.
    const char *start[16] = {"T00001", "TOOL-A", "020000", "<<<", "666", "250101", "10000", "      ",
                             "      ", "000000", "001234", "000000", "012345", "601234", "4-5000", "200000"};
    for (int i = 0; i < 16; ++i)
        committed_[size_t(i)] = start[i];
}

// The sum wraps at 8 bits. For "@J" it is 0x40 + 0x4A = 0x8A, which gives '8' (0x38) and ':'
// (0x3A).
std::array<uint8_t, 2> ToolMcuModel::CheckCharacters(const uint8_t *bytes, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = uint8_t(sum + bytes[i]);
    return {uint8_t(0x30 + (sum >> 4)), uint8_t(0x30 + (sum & 0x0F))};
}

std::string ToolMcuModel::Item(char item) const { return IsItem(item) ? committed_[size_t(Slot(item))] : std::string(); }

bool ToolMcuModel::SetItem(char item, const std::string &payload)
{
    if (!IsItem(item) || payload.size() > 6)
        return false;
    // A payload already staged for this item is left alone, so a later "E" still overwrites the
    // value set here.
    committed_[size_t(Slot(item))] = payload;
    return true;
}

std::vector<uint8_t> ToolMcuModel::Reply(char command, const std::string &rest)
{
    std::vector<uint8_t> out;
    out.reserve(rest.size() + 5);
    out.push_back('@');
    out.push_back(uint8_t(command));
    for (char c : rest)
        out.push_back(uint8_t(c));
    const auto check = CheckCharacters(out.data(), out.size());
    out.push_back(check[0]);
    out.push_back(check[1]);
    out.push_back('\n');
    return out;
}

std::vector<uint8_t> ToolMcuModel::Refusal()
{
    ++stats_.refusals;
    return Reply('N', std::string());
}

std::vector<uint8_t> ToolMcuModel::Answer(const uint8_t *frame, size_t size, uint16_t mode, char refuse, int sensor)
{
    ++stats_.commands;
    // The smallest request is "@", the command, two check characters and LF.
    if (!frame || size < 5 || frame[0] != '@' || frame[size - 1] != '\n')
        return Refusal();
    // The last three bytes are the two check characters and LF, so the sum covers what comes
    // before them.
    const auto check = CheckCharacters(frame, size - 3);
    if (frame[size - 3] != check[0] || frame[size - 2] != check[1])
        return Refusal();
    const char command = char(frame[1]);
    const std::string body(reinterpret_cast<const char *>(frame) + 2, size - 5);   // item and payload
    const char item = body.empty() ? 0 : body[0];
    if (refuse == '*' || (refuse != 0 && item == refuse && (command == 'G' || command == 'D')))
        return Refusal();

    switch (command) {
    case 'G':
        if (body.size() != 1 || !IsItem(item))
            return Refusal();
        return Reply('G', std::string(1, item) + committed_[size_t(Slot(item))]);
    case 'D':
        // Seven is the item letter plus six payload characters; with '@', the command, the check
        // characters and LF that makes the relay's 12 bytes.
        if (body.empty() || !IsItem(item) || body.size() > 7)
            return Refusal();
        staged_[size_t(Slot(item))] = body.substr(1);
        stagedSet_[size_t(Slot(item))] = true;
        return Reply('D', std::string(1, item));
    case 'E':
        // A commit in another mode is refused and leaves the staged payloads waiting for a later
        // "E".
        if (!body.empty() || mode != kCommitMode)
            return Refusal();
        for (size_t i = 0; i < staged_.size(); ++i)
            if (stagedSet_[i]) {
                committed_[i] = staged_[i];
                stagedSet_[i] = false;
            }
        ++stats_.commits;
        return Reply('E', std::string());
    case 'A': {
        if (!body.empty())
            return Refusal();
        int count = 2048 + sensor;
        if (calOn_)
            count += int(FromNibbles(committed_[size_t(Slot('E'))]));
        // Clamping to 12 bits lets the count fit three nibbles. With sensor 0 and CAL on at "666",
        // 2048 + 1638 = 3686 = 0xE66, sent as ">66".
        count = std::clamp(count, 0, 4095);
        std::string nibbles(3, '0');
        for (int i = 2; i >= 0; --i, count >>= 4)
            nibbles[size_t(i)] = char(0x30 + (count & 0x0F));
        return Reply('A', nibbles);
    }
    case 'H':
        if (body != "C" && body != "D")
            return Refusal();
        calOn_ = body == "C";
        return Reply('H', body);
    case 'J':
        if (!body.empty())
            return Refusal();
        return Reply('J', Version());
    default:
        return Refusal();
    }
}

}  // namespace unitemu
