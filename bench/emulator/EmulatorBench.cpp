// Frames a unit answers per second, beside a plain UDP echo of the same sizes in the same
// run: one client, one request in flight, 1-word and 502-word reads. The ratio
// (emulator / echo) is the figure; the echo is what loopback alone allows.
#include "LoopbackNet.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Takes address and port in host byte order and returns a UDP socket the caller must close, or -1
// when the bind fails. Port 0 lets the system choose a free port.
int BoundSocket(uint32_t addr, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Answers every request with a datagram of a fixed size, as fast as the socket allows.
class Echo {
public:
    // The thread starts even when the bind failed: poll ignores a negative descriptor and just
    // times out, so the loop idles until the destructor ends it, and Ok() reports the failure.
    Echo(uint32_t addr, uint16_t port, size_t answerSize) : answer_(answerSize, 0x16)
    {
        fd_ = BoundSocket(addr, port);
        thread_ = std::thread([this] { Run(); });
    }
    ~Echo()
    {
        // The thread is joined before the socket is closed, so the loop never polls a descriptor
        // that has been closed or reused.
        stop_.store(true);
        thread_.join();
        ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

private:
    void Run()
    {
        uint8_t buf[2048];
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit makes the loop look at stop_ regularly; without it the destructor
            // could wait for a datagram that never comes.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            // Set again for each datagram, because recvfrom overwrites it with the length of the
            // sender's address.
            socklen_t len = sizeof from;
            if (::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len) < 0)
                continue;
            ::sendto(fd_, answer_.data(), answer_.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    std::vector<uint8_t> answer_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Sends one request and waits up to a second for one datagram. Success means the length matches;
// the content is not compared, as the echo sends only filler.
bool RoundTrip(int fd, uint32_t to, const std::vector<uint8_t> &request, size_t expect)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5004);
    sa.sin_addr.s_addr = htonl(to);
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0)
        return false;
    uint8_t buf[2048];
    return ::recv(fd, buf, sizeof buf, 0) == static_cast<ssize_t>(expect);
}

void BM_ReadFrames(benchmark::State &state)
{
    const auto words = static_cast<uint16_t>(state.range(0));
    LoopbackNet net;
    unitemu::UnitEmulator emu;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1};
    cfg.ports = {5004};
    cfg.frameLogCapacity = 0;
    std::string why;
    if (!emu.Start(cfg, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // 11 bytes plus two per word: 13 bytes for 1 word, 1015 for 502. The echo sends the same size,
    // so both sides move equal amounts of data.
    const size_t answerSize = 11 + 2 * size_t(words);
    // Same port as the unit but another address, so one client socket and one request serve both.
    Echo echo(net.Address(56, 1), 5004, answerSize);
    const int client = BoundSocket(net.Address(0, 1), 0);
    if (!echo.Ok() || client < 0) {
        state.SkipWithError("cannot bind the echo or the client");
        return;
    }
    // Encoded once before the loop, so its cost falls on neither side.
    const auto request = unitemu::EncodeReadRequest(1, 55, 0, 'R', 50000, words);
    using Clock = std::chrono::steady_clock;
    Clock::duration emuTime{}, echoTime{};
    int64_t frames = 0, failures = 0;
    for (auto _ : state) {
        // Alternate, so both see the same machine load.
        auto t0 = Clock::now();
        // A failed round trip still adds its waiting time, up to a second, so the rates mean
        // little unless the failures counter is 0.
        failures += !RoundTrip(client, net.Address(55, 1), request, answerSize);
        auto t1 = Clock::now();
        failures += !RoundTrip(client, net.Address(56, 1), request, answerSize);
        auto t2 = Clock::now();
        emuTime += t1 - t0;
        echoTime += t2 - t1;
        ++frames;
    }
    ::close(client);
    const double emuS = std::chrono::duration<double>(emuTime).count();
    const double echoS = std::chrono::duration<double>(echoTime).count();
    const double emuRate = emuS > 0 ? double(frames) / emuS : 0.0;
    const double echoRate = echoS > 0 ? double(frames) / echoS : 0.0;
    state.counters["emu_frames_per_s"] = emuRate;
    state.counters["echo_frames_per_s"] = echoRate;
    // Both sides have the same frame count: 1000 frames in 0.05 s against 0.04 s give 20,000 and
    // 25,000 per second, a ratio of 0.8.
    state.counters["ratio"] = echoRate > 0 ? emuRate / echoRate : 0.0;
    state.counters["failures"] = double(failures);
}
// Wall time is used because the answering happens on other threads, and the client's CPU time
// would leave out its wait for them.
BENCHMARK(BM_ReadFrames)->Arg(1)->Arg(502)->MinTime(1.0)->UseRealTime();

}  // namespace
