// The link's speed on loopback, each figure beside a plain UDP ping-pong of the same datagram
// sizes. The ratio (plain time / link time) is the figure. "LinkBare" runs the link against a
// peer that only answers, so the ratio is the link's own cost (aim: above 0.7); "Link" runs it
// against the emulated unit, whose own work on each frame is part of that figure.
#include "LoopbackNet.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kBlockWords = 8196;   // one wave entry: 17 frames

double NowUs()
{
    using namespace std::chrono;
    return duration_cast<duration<double, std::micro>>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in Address(const char *ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// A plain UDP echo partner: answers every datagram with `answer` bytes, nothing else.
class PlainPeer {
public:
    PlainPeer()
    {
        server_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        client_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in s = Address(net_.Unit(1).c_str(), 6004), c = Address(net_.Pc().c_str(), 6004);
        ::bind(server_, reinterpret_cast<sockaddr *>(&s), sizeof s);
        ::bind(client_, reinterpret_cast<sockaddr *>(&c), sizeof c);
        ::connect(client_, reinterpret_cast<sockaddr *>(&s), sizeof s);
        thread_ = std::thread([this] { Run(); });
    }
    ~PlainPeer()
    {
        stop_ = true;
        thread_.join();
        ::close(server_);
        ::close(client_);
    }
    // One request of `request` bytes, waits for the answer of `answer` bytes.
    void Exchange(int request, int answer)
    {
        answerSize_.store(answer);
        uint8_t out[1100] = {0x16};
        ::send(client_, out, static_cast<size_t>(request), 0);
        pollfd p{client_, POLLIN, 0};
        ::poll(&p, 1, 1000);
        uint8_t in[1100];
        ::recv(client_, in, sizeof in, 0);
    }

private:
    void Run()
    {
        uint8_t buf[1100] = {};
        while (!stop_) {
            pollfd p{server_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (::recvfrom(server_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len) > 0)
                ::sendto(server_, buf, static_cast<size_t>(answerSize_.load()), 0,
                         reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    LoopbackNet net_;
    int server_ = -1, client_ = -1;
    std::atomic<int> answerSize_{13};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A unit that does nothing but answer: every read request gets a correct answer of zero words.
// The link against it, beside the plain ping-pong, shows what the link itself costs.
class FramingPeer {
public:
    explicit FramingPeer(const LoopbackNet &net)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in s = Address(net.Unit(1).c_str(), 5004);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&s), sizeof s) == 0;
        thread_ = std::thread([this] { Run(); });
    }
    ~FramingPeer()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Ok() const { return ok_; }

private:
    void Run()
    {
        uint8_t in[1100];
        uint8_t out[1100] = {0x16, 0x16, 0x16, 0x02};
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (::recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len) < 19 || in[9] != 'R')
                continue;
            const int n = (in[15] << 8) | in[16];
            const int L = 2 * n;
            out[4] = in[4];
            out[5] = in[5];
            out[6] = in[6];
            out[7] = static_cast<uint8_t>(L >> 8);
            out[8] = static_cast<uint8_t>(L);
            std::fill(out + 9, out + 9 + L, 0);
            out[9 + L] = 0x03;
            out[10 + L] = static_cast<uint8_t>(0x02 + out[4] + out[5] + out[6] + out[7] + out[8] + 0x03);
            ::sendto(fd_, out, static_cast<size_t>(11 + L), 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct BareRig {
    BareRig() : peer(net)
    {
        TLinkSettings s;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s);
        ok = peer.Ok() && comms->OpenSockets();
    }
    LoopbackNet net;
    FramingPeer peer;
    std::unique_ptr<TWinComms> comms;
    bool ok = false;
};

BareRig &Bare()
{
    static BareRig rig;
    return rig;
}

// The emulated unit and the link to it, shared by the link benchmarks.
struct LinkRig {
    LinkRig()
    {
        unitemu::EmulatorConfig cfg;
        cfg.net = net.Net();
        cfg.units = {1};
        cfg.frameLogCapacity = 0;
        ok = emu.Start(cfg);
        TLinkSettings s;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s);
        ok = ok && comms->OpenSockets();
    }
    ~LinkRig()
    {
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;
    bool ok = false;
};

LinkRig &Rig()
{
    static LinkRig rig;
    return rig;
}

std::map<std::string, double> gPlainUs;   // mean time per operation of each baseline

void Percentiles(benchmark::State &state, std::vector<double> &us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_ms"] = us[us.size() / 2] / 1000.0;
    state.counters["p99_ms"] = us[std::min(us.size() - 1, us.size() * 99 / 100)] / 1000.0;
}

void Ratio(benchmark::State &state, const std::string &baseline, double linkMeanUs)
{
    auto it = gPlainUs.find(baseline);
    if (it != gPlainUs.end() && linkMeanUs > 0)
        state.counters["ratio_to_plain"] = it->second / linkMeanUs;
}

// 17 exchanges of the sizes a 8,196-word read puts on the wire.
void PlainBlock(PlainPeer &peer)
{
    for (int left = kBlockWords; left > 0; left -= TWinSocket::MaxFrameWords) {
        const int n = std::min(left, TWinSocket::MaxFrameWords);
        peer.Exchange(19, 11 + 2 * n);
    }
}
}

static void BM_Plain_OneWordPingPong(benchmark::State &state)
{
    PlainPeer peer;
    double t0 = NowUs();
    for (auto _ : state)
        peer.Exchange(19, 13);
    const double mean = (NowUs() - t0) / double(state.iterations());
    gPlainUs["one"] = mean;
    state.counters["per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Plain_OneWordPingPong)->UseRealTime()->MinTime(1.0);

// 1-word reads through the link: against the emulator or against the bare answering peer.
static void OneWordReads(benchmark::State &state, TWinComms *comms, const char *missing)
{
    if (!comms) {
        state.SkipWithError(missing);
        return;
    }
    uint16_t w = 0;
    int failures = 0;
    const double t0 = NowUs();
    for (auto _ : state)
        failures += comms->ReadWords(1, 1, 1, "R047210", &w) ? 0 : 1;
    const double mean = (NowUs() - t0) / double(state.iterations());
    state.counters["per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = failures;
    Ratio(state, "one", mean);
}

static void BM_Link_OneWordReads(benchmark::State &state)
{
    LinkRig &rig = Rig();
    OneWordReads(state, rig.ok ? rig.comms.get() : nullptr, "emulator or sockets not available");
}
BENCHMARK(BM_Link_OneWordReads)->UseRealTime()->MinTime(1.0);

static void BM_LinkBare_OneWordReads(benchmark::State &state)
{
    BareRig &rig = Bare();
    OneWordReads(state, rig.ok ? rig.comms.get() : nullptr, "sockets not available");
}
BENCHMARK(BM_LinkBare_OneWordReads)->UseRealTime()->MinTime(1.0);

static void BM_Plain_BlockPingPong(benchmark::State &state)
{
    PlainPeer peer;
    std::vector<double> us;
    for (auto _ : state) {
        const double t = NowUs();
        PlainBlock(peer);
        us.push_back(NowUs() - t);
    }
    double sum = 0;
    for (double v : us)
        sum += v;
    gPlainUs["block"] = sum / double(us.size());
    Percentiles(state, us);
}
BENCHMARK(BM_Plain_BlockPingPong)->UseRealTime()->MinTime(1.0);

// 8,196-word reads (17 frames) through the link, timed one by one for the percentiles.
static void BlockReads(benchmark::State &state, TWinComms *comms, const char *missing)
{
    if (!comms) {
        state.SkipWithError(missing);
        return;
    }
    std::vector<uint16_t> block(kBlockWords);
    std::vector<double> us;
    int failures = 0;
    for (auto _ : state) {
        const double t = NowUs();
        failures += comms->ReadWords(1, 1, kBlockWords, "R266000", block.data()) ? 0 : 1;
        us.push_back(NowUs() - t);
    }
    double sum = 0;
    for (double v : us)
        sum += v;
    state.counters["failures"] = failures;
    Percentiles(state, us);
    Ratio(state, "block", sum / double(us.size()));
}

static void BM_Link_BlockRead8196(benchmark::State &state)
{
    LinkRig &rig = Rig();
    BlockReads(state, rig.ok ? rig.comms.get() : nullptr, "emulator or sockets not available");
}
BENCHMARK(BM_Link_BlockRead8196)->UseRealTime()->MinTime(1.0);

static void BM_LinkBare_BlockRead8196(benchmark::State &state)
{
    BareRig &rig = Bare();
    BlockReads(state, rig.ok ? rig.comms.get() : nullptr, "sockets not available");
}
BENCHMARK(BM_LinkBare_BlockRead8196)->UseRealTime()->MinTime(1.0);

// With 5% of requests lost: every loss costs the answer time-out (50 ms) and the error pause
// (500 ms, the line's default), so the figure is dominated by those waits by design.
static void BM_Link_BlockRead8196_Drop5(benchmark::State &state)
{
    LinkRig &rig = Rig();
    if (!rig.ok) {
        state.SkipWithError("emulator or sockets not available");
        return;
    }
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.probability = 0.05; });
    std::vector<uint16_t> block(kBlockWords);
    std::vector<double> us;
    int failures = 0;
    const int32_t revivals = rig.comms->Line(0)->RevivalCount();
    for (auto _ : state) {
        const double t = NowUs();
        failures += rig.comms->ReadWords(1, 1, kBlockWords, "R266000", block.data()) ? 0 : 1;
        us.push_back(NowUs() - t);
    }
    rig.emu.Unit(1).SetFaults({});
    state.counters["failures"] = failures;
    state.counters["revived_calls"] = rig.comms->Line(0)->RevivalCount() - revivals;
    Percentiles(state, us);
}
BENCHMARK(BM_Link_BlockRead8196_Drop5)->UseRealTime()->Iterations(20);
