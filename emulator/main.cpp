// varomek-unitemu: press units on the loopback network for demos and manual tests.
#include "SendPolicy.h"
#include "UnitEmulatorConsole.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {
// Set by the signal handler and read by the main loop, so Ctrl+C leaves the loop normally and
// emu.Stop() still runs.
std::atomic<bool> gStop{false};
void OnSignal(int) { gStop.store(true); }
}  // namespace

// Exit codes: 2 for bad arguments, 1 when the emulator cannot start, 0 for help or a normal end.
int main(int argc, char **argv)
{
    // The emulator talks to this machine only.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    std::vector<std::string> args(argv + 1, argv + argc);
    unitemu::ConsoleOptions opt;
    std::string error;
    if (!unitemu::ParseConsoleArgs(args, opt, error)) {
        std::fprintf(stderr, "varomek-unitemu: %s\n%s", error.c_str(), unitemu::ConsoleUsage().c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(unitemu::ConsoleUsage().c_str(), stdout);
        return 0;
    }
    if (opt.waveSelectFile.empty()) {
        // Like the PC, take the channel list beside the program when there is one.
        char self[4096];
        // readlink adds no terminating zero, so the string below is built from the returned
        // length.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            std::string dir(self, size_t(n));
            // Keeps the trailing slash for the file name to follow: "/opt/emu/unitemu" becomes
            // "/opt/emu/".
            dir.resize(dir.find_last_of('/') + 1);
            unitemu::LoadExpChannelFile(dir + "WaveSelect_s.dls", opt);
        }
    }
    unitemu::UnitEmulator emu;
    if (!emu.Start(opt.config, &error)) {
        std::fprintf(stderr, "varomek-unitemu: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    for (const auto &s : emu.BoundSockets())
        std::printf("bound %s\n", s.c_str());
    if (!opt.waveSelectFile.empty())
        std::printf("%zu Exp channels from %s\n", opt.config.expChannels.size(), opt.waveSelectFile.c_str());
    std::printf("%zu units, profile %s, net %s\n", emu.Units().size(), unitemu::ProfileName(opt.config.profile),
                opt.config.net.c_str());
    for (int u : emu.Units()) {
        // Read, change one field, write back: the unit's other fault settings stay as they were.
        unitemu::UnitFaults f = emu.Unit(u).Faults();
        f.dropRequest = opt.dropRequest;
        emu.Unit(u).SetFaults(f);
    }
    if (opt.autoPeriodMs > 0) {
        // A unit in automatic production waits in standby between its pressings.
        for (int u : emu.Units()) {
            emu.Unit(u).SetStandby(true);
            emu.Unit(u).AutoPress(opt.autoPeriodMs, opt.autoJitterMs);
        }
        std::printf("automatic pressing every %d ms\n", opt.autoPeriodMs);
    }
    // Output to a pipe is block buffered, so without this a driving script would wait for the
    // start-up lines.
    std::fflush(stdout);

    std::string pending;
    bool stdinOpen = true, quit = false;
    while (!quit && !gStop.load()) {
        if (!stdinOpen) {
            // With no descriptors to watch, poll is a plain 200 ms sleep that a signal cuts short.
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 200);
            continue;
        }
        pollfd p{0, POLLIN, 0};
        // A timeout and an interrupted call both go back to the loop condition, where gStop is
        // checked.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            // At end of input poll would report stdin ready at once every time, and the loop would
            // spin.
            stdinOpen = false;
            if (opt.exitOnEof)
                break;
            continue;   // keep serving until a signal
        }
        pending.append(buf, size_t(n));
        size_t nl;
        // One read may hold several lines or part of one: after "a\nb", "a" runs and "b" waits for
        // its newline.
        while (!quit && (nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            std::fputs(unitemu::ExecuteConsoleLine(emu, line, quit).c_str(), stdout);
            std::fflush(stdout);
        }
    }
    emu.Stop();
    return 0;
}
