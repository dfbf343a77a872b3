#pragma once
// The microcontroller inside a tool, as the unit's relay reaches it: short text requests
// ("@", command, item, payload, two check characters, LF) answered in the same form. Items are
// staged by "D" and take effect only with the commit "E".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace unitemu {

class ToolMcuModel {
public:
    static constexpr uint16_t kCommitMode = 21;

    ToolMcuModel();   // the starting items of tool "T00001"

    // One request (its bytes up to the LF) with the relay's mode word; refuse: 0 none, an item
    // letter, or '*' for every request. sensor: the tool's A/D count about its zero (-2048..2047).
    std::vector<uint8_t> Answer(const uint8_t *frame, size_t size, uint16_t mode, char refuse, int sensor);

    // Items 'A'..'P': the committed payload (what "G" reads).
    static bool IsItem(char item) { return item >= 'A' && item <= 'P'; }
    std::string Item(char item) const;
    bool SetItem(char item, const std::string &payload);   // committed at once (a line command)
    bool CalOn() const { return calOn_; }
    std::string Version() const { return "V1.02"; }

    struct Stats {
        uint64_t commands = 0, commits = 0, refusals = 0;
    };
    Stats Statistics() const { return stats_; }

    // The check characters of bytes [0, n): 0x30 + high nibble, 0x30 + low nibble of their sum.
    static std::array<uint8_t, 2> CheckCharacters(const uint8_t *bytes, size_t n);

private:
    std::vector<uint8_t> Reply(char command, const std::string &rest);
    std::vector<uint8_t> Refusal();

    std::array<std::string, 16> committed_;
    std::array<std::string, 16> staged_;
    std::array<bool, 16> stagedSet_{};
    bool calOn_ = false;
    Stats stats_;
};

}  // namespace unitemu
