#pragma once
// Command line and stdin line commands of varomek-unitemu, kept in the library so tests
// can drive them without a process.
#include "UnitEmulator.h"

#include <string>
#include <vector>

namespace unitemu {

struct ConsoleOptions {
    EmulatorConfig config;
    int autoPeriodMs = 0;        // 0: no automatic pressing
    int autoJitterMs = 0;
    bool exitOnEof = false;
    bool help = false;
    std::string waveSelectFile;  // the channel list read, if any
    FaultChance dropRequest;     // --drop: requests lost on every unit from the start
};

// Reads a wave-channel file into out.config.expChannels; false when it cannot be read.
bool LoadExpChannelFile(const std::string &path, ConsoleOptions &out);

// Reads the flags (argv[0] excluded). False with a message on a bad flag or value.
bool ParseConsoleArgs(const std::vector<std::string> &args, ConsoleOptions &out, std::string &error);
std::string ConsoleUsage();

// "300ms", "2s", "300" (ms) -> ms; false when malformed.
bool ParseDurationMs(const std::string &text, int &ms);
// "R047210" -> ('R', 47210); false unless a letter C/D/R and 1..6 digits.
bool ParseAddressText(const std::string &text, char &device, uint32_t &address);

// Runs one line command; returns what to print. quit is set by "quit".
std::string ExecuteConsoleLine(UnitEmulator &emu, const std::string &line, bool &quit);

// Figures of one unit (or all when unit is 0) as printed by "stats".
std::string FormatStats(UnitEmulator &emu, int unit);

}  // namespace unitemu
