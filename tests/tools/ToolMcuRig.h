#pragma once
// A tool on the bench for the link's tests: the emulated tool microcontroller answers every
// request at once, as a relay that gets through would; frames, mode words and the unit's words
// are kept for the test to read.
#include "ToolMcuCom.h"
#include "ToolMcuModel.h"

#include <map>
#include <string>
#include <vector>

class TBenchTool : public IToolMcuLine {
public:
    bool Exchange(int, const uint8_t *frame, int size, int16_t mode, uint16_t reply[6]) override
    {
        frames.emplace_back(reinterpret_cast<const char *>(frame), size_t(size));
        modes.push_back(mode);
        const std::vector<uint8_t> a = tool.Answer(frame, size_t(size), uint16_t(mode), refuse, sensor);
        // The relay keeps asking while the answer names another command, then gives up.
        if (a.size() < 2 || size < 2 || a[1] != frame[1])
            return false;
        for (int k = 0; k < 6; ++k)
            reply[k] = 0;
        for (size_t i = 0; i < a.size() && i < 12; ++i)
            reply[i / 2] = uint16_t(reply[i / 2] | (a[i] << (i % 2 ? 8 : 0)));
        return true;
    }
    bool ReadWords(int, int count, const TWordAddress &address, uint16_t *words) override
    {
        for (int i = 0; i < count; ++i)
            words[i] = unitWords[address.Text()].size() > size_t(i) ? unitWords[address.Text()][size_t(i)] : 0;
        return true;
    }
    bool WriteWords(int, int count, const TWordAddress &address, const uint16_t *words) override
    {
        if (refusedWrite == address.Text())
            return false;
        unitWords[address.Text()] = std::vector<uint16_t>(words, words + count);
        return true;
    }
    bool WriteCommand(int, int16_t code) override
    {
        commands.push_back(code);
        return true;
    }
    bool WriteLinkMode(int, int value) override
    {
        linkModes.push_back(value);
        return true;
    }
    // The commands of the frames sent, with their item: "GA", "DN", "E".
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const std::string &f : frames) {
            const bool item = f.size() > 5 && f[1] != 'E' && f[1] != 'A' && f[1] != 'J';
            out.push_back(f.substr(1, item ? 2 : 1));
        }
        return out;
    }

    unitemu::ToolMcuModel tool;
    char refuse = 0;
    int sensor = 0;
    std::vector<std::string> frames;
    std::vector<int16_t> modes;
    std::map<std::string, std::vector<uint16_t>> unitWords;
    std::string refusedWrite;
    std::vector<int16_t> commands;
    std::vector<int> linkModes;
};
