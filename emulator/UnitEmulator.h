#pragma once
// The press-unit emulator: units 1..32 on the loopback network 127.<b>.<c>.<unit>, each
// answering word frames on its own sockets, plus one socket on 127.<b>.255.255 for writes
// to all units. Tests link it in-process; varomek-unitemu wraps it for demos.
//
// Typical test use:
//
//     FakeClock clock;
//     unitemu::EmulatorConfig cfg;
//     cfg.net = "127.41.55";             // each test its own second octet
//     cfg.units = {1, 2};
//     cfg.profile = unitemu::Profile::V102;
//     cfg.clock = &clock;                // handshake delays and timeouts run on it
//     unitemu::UnitEmulator emu;
//     ASSERT_TRUE(emu.Start(cfg));
//     emu.Unit(1).Press({});             // one pressing: rings and pointers advance
//     emu.Unit(2).EditFaults([](auto &f) { f.dropAnswer.next = 1; });
//     ... PC side binds 127.41.0.1 and talks to 127.41.55.1:5004 ...
//     clock.Advance(100); emu.Tick();    // due timers fire (also before every frame)
//     emu.Stop();
//
// Threads: one server thread owns the sockets. Every unit has one lock, taken by the
// server for a whole frame and by every EmulatedUnit call, so calls from a test thread
// are safe at any time and a frame never sees half of a pressing.
// Time: unit timers (command and mailbox completion, post-judge timeout, automatic
// pressing) run on cfg.clock; answer delays of the fault options run in real time.
#include "Clock.h"
#include "EmulatedUnit.h"
#include "UnitTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace unitemu {

struct EmulatorConfig {
    std::string net = "127.0.55";              // a.b.c of the units; must lie in 127.0.0.0/8
    std::vector<int> units = {1};              // unit numbers 1..32
    std::vector<uint16_t> ports = {5004, 5005, 5006, 5007};   // every unit listens on all of them
    Profile profile = Profile::V102;
    std::map<int, Profile> unitProfiles;       // per-unit exceptions
    bool broadcastOnAllPorts = false;          // false: 127.b.255.255 on the first port only
    bool otherAddressSockets = true;           // 127.b.c.254 per port, for "answer from elsewhere"
    IClock *clock = nullptr;                   // nullptr: the system clock
    uint32_t seed = 1;                         // fault probabilities and automatic pressing
    size_t frameLogCapacity = 1024;            // newest frames kept; 0 = no log
    std::vector<ExpChannel> expChannels;       // as in the PC's wave-channel file
    int64_t wallClockStart = 0;                // unit clock start (seconds, local fields); 0 = now
    int tickMs = 5;                            // how often the server runs the unit timers
    UnitBehaviour behaviour;                   // starting options of every unit
};

// "a.b.c" -> octets; false unless three numbers 0..255.
bool ParseNet(const std::string &text, int &a, int &b, int &c);
// Why a network may not be used, or empty when it may (127/8 only, third octet not 0).
std::string NetRefusal(const std::string &text);
// "1-4,7" -> {1,2,3,4,7}; false on a malformed list or a number outside lo..hi.
bool ParseNumberList(const std::string &text, int lo, int hi, std::vector<int> &out);
// Reads "code, scale, name" lines as the PC's wave-channel file holds them.
std::vector<ExpChannel> ParseExpChannels(const std::string &text);

class UnitEmulator {
public:
    UnitEmulator();
    ~UnitEmulator();
    UnitEmulator(const UnitEmulator &) = delete;
    UnitEmulator &operator=(const UnitEmulator &) = delete;

    // Binds every socket and starts the server thread. False (with a reason) when the
    // network is outside 127.0.0.0/8, a unit number is outside 1..32, or a bind fails;
    // nothing is left bound then. Every start makes its units afresh from the config.
    bool Start(const EmulatorConfig &config, std::string *error = nullptr);
    void Stop();
    bool IsRunning() const { return running_.load(); }

    // "127.0.55.1:5004 unit 1" ... one line per bound socket.
    std::vector<std::string> BoundSockets() const;
    const EmulatorConfig &Config() const { return config_; }

    bool HasUnit(int unit) const;
    std::vector<int> Units() const;
    // The unit; precondition HasUnit(unit).
    EmulatedUnit &Unit(int unit);

    // Runs every unit's due timers at the clock's now (the server also does it every
    // tickMs and before each frame).
    void Tick();

    // True when every frame sent to the units so far has been handled: none waits in a socket
    // and the server is inside none. A test moving a fake clock waits for this, as a real unit
    // gets the copies of a write to all units within microseconds, long before its run ends.
    bool Settled() const;

    UnitStats TotalStats();
    void ResetStats();
    uint64_t BroadcastFramesIn() const { return broadcastFrames_.load(); }

    std::vector<FrameLogEntry> FrameLog() const;
    void ClearFrameLog();

private:
    struct Socket {
        int fd = -1;
        int unit = 0;           // 0: broadcast socket; -1: other-address socket
        uint16_t port = 0;
        uint32_t address = 0;   // host order
    };
    struct Pending {
        int64_t dueMs;
        int fd;
        Outgoing out;
        int unit;
        uint16_t localPort;
    };

    void Serve();
    void Receive(const Socket &s);
    void Send(int fd, const Outgoing &o, int unit, uint16_t localPort);
    void Queue(const Socket &s, std::vector<Outgoing> &outs);
    void Log(int unit, bool outgoing, uint32_t peer, uint16_t peerPort, uint16_t localPort,
             const uint8_t *bytes, size_t size);
    int OtherAddressSocket(uint16_t port) const;
    void CloseAll();

    EmulatorConfig config_;
    IClock *clock_ = nullptr;
    int a_ = 127, b_ = 0, c_ = 55;
    std::map<int, std::unique_ptr<EmulatedUnit>> units_;
    std::vector<Socket> sockets_;
    int wakeFds_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> broadcastFrames_{0};
    std::atomic<bool> handling_{false};   // the server is taking frames out of its sockets
    std::vector<Pending> pending_;   // server thread only

    mutable std::mutex logMutex_;
    std::vector<FrameLogEntry> log_;
    size_t logNext_ = 0;
};

}  // namespace unitemu
