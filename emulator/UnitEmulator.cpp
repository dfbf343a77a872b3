/*
 * Serves a set of emulated units over UDP on loopback addresses from one background thread. Start
 * checks the configuration, builds the units, binds their sockets and launches Serve, which polls
 * for datagrams, sends delayed answers when due and ticks the units. A datagram goes from Receive
 * to its unit, or to the whole set for the broadcast address, and the answers pass through Queue
 * to Send. The frame log is shared with other threads under a mutex, while the socket list stays
 * fixed as long as the thread runs. Stop joins the thread before the descriptors are closed.
 */
#include "UnitEmulator.h"

#include "SendPolicy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace unitemu {

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t Address(int a, int b, int c, int d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

std::string Dotted(uint32_t addr)
{
    return std::to_string(addr >> 24) + "." + std::to_string((addr >> 16) & 0xFF) + "." +
           std::to_string((addr >> 8) & 0xFF) + "." + std::to_string(addr & 0xFF);
}

bool IsLoopback(uint32_t addr) { return (addr >> 24) == 127; }

// Accepts plain digits without a sign. The nine-digit limit keeps the value within a 32-bit int,
// and out is untouched on failure, so a caller's default survives.
bool ParseInt(const std::string &s, int &out)
{
    if (s.empty() || s.size() > 9)
        return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    // The cast keeps bytes above 0x7F from turning negative where char is signed, which would make
    // them count as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

}  // namespace

// Writes a, b and c only when the three parts are valid, so a failed call leaves the caller's
// values as they were.
bool ParseNet(const std::string &text, int &a, int &b, int &c)
{
    std::string t = Trim(text);
    // Accept "127.0.55", "127.0.55.*" and "127.0.55." alike.
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, ".*") == 0)
        t.resize(t.size() - 2);
    else if (!t.empty() && t.back() == '.')
        t.pop_back();
    int parts[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = t.find('.', pos);
        const std::string part = t.substr(pos, (i < 2) ? dot - pos : std::string::npos);
        if ((i < 2 && dot == std::string::npos) || !ParseInt(part, parts[i]) || parts[i] > 255)
            return false;
        pos = dot + 1;
    }
    a = parts[0];
    b = parts[1];
    c = parts[2];
    return true;
}

// Returns the reason a network cannot be used, or an empty string when it can. Start relies on
// that empty result before it parses the text again for the octets.
std::string NetRefusal(const std::string &text)
{
    int a, b, c;
    if (!ParseNet(text, a, b, c))
        return "network \"" + text + "\" is not of the form a.b.c";
    if (a != 127)
        return "network " + text + " is outside 127.0.0.0/8: the emulator only runs on loopback";
    if (c == 0)
        return "network " + text + " has third octet 0: unit 1 would take the PC's own address 127." +
               std::to_string(b) + ".0.1";
    return {};
}

// "1-3,5" gives 1, 2, 3, 5, in the order written and with duplicates kept. An empty item between
// commas, a reversed range or a number outside lo..hi fails the whole list, and out may then hold
// the items before it.
bool ParseNumberList(const std::string &text, int lo, int hi, std::vector<int> &out)
{
    out.clear();
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = Trim(item);
        int first, last;
        const size_t dash = item.find('-');
        if (dash == std::string::npos) {
            if (!ParseInt(item, first))
                return false;
            last = first;
        } else if (!ParseInt(Trim(item.substr(0, dash)), first) || !ParseInt(Trim(item.substr(dash + 1)), last)) {
            return false;
        }
        if (first < lo || last > hi || first > last)
            return false;
        for (int v = first; v <= last; ++v)
            out.push_back(v);
    }
    return !out.empty();
}

// Reads one channel per line as code, scale index and name, and skips lines it cannot use instead
// of failing. For example, 5,2,"Load ""A""" gives code 5, scale index 2 and the name Load "A".
std::vector<ExpChannel> ParseExpChannels(const std::string &text)
{
    std::vector<ExpChannel> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line.size() < 10)
            continue;
        // Comma text: items separated by a comma or by blanks; two commas in a row give an
        // empty item; an item that starts with a quote runs to the closing quote.
        std::vector<std::string> fields;
        size_t i = 0;
        auto blank = [&](size_t k) { return k < line.size() && static_cast<unsigned char>(line[k]) <= ' '; };
        while (blank(i))
            ++i;
        while (i < line.size()) {
            std::string item;
            if (line[i] == '"') {
                for (++i; i < line.size(); ++i) {
                    if (line[i] == '"') {
                        // A doubled quote inside a quoted item stands for one quote character and
                        // does not end the item.
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            item += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    item += line[i];
                }
            } else {
                while (i < line.size() && line[i] != ',' && !blank(i))
                    item += line[i++];
            }
            fields.push_back(item);
            while (blank(i))
                ++i;
            // Takes at most one comma, with the blanks around it, so "1 , 2" has two items while a
            // second comma starts an empty one.
            if (i < line.size() && line[i] == ',') {
                ++i;
                while (blank(i))
                    ++i;
            }
        }
        ExpChannel ch;
        if (fields.empty() || !ParseInt(fields[0], ch.code) || ch.code > 127)
            continue;
        // A missing or unusable scale keeps the default in ExpChannel; the line itself is still
        // accepted.
        int scale = 0;
        if (fields.size() > 1 && ParseInt(fields[1], scale) && scale <= 4)
            ch.scaleIndex = scale;
        if (fields.size() > 2)
            ch.name = fields[2];
        out.push_back(ch);
    }
    return out;
}

UnitEmulator::UnitEmulator() = default;

// The thread must be joined before the members go, because destroying a joinable std::thread ends
// the process.
UnitEmulator::~UnitEmulator() { Stop(); }

// Returns true once the sockets are bound and the thread is launched. On failure it returns false
// with the reason in error, if given, and keeps neither sockets nor units.
bool UnitEmulator::Start(const EmulatorConfig &config, std::string *error)
{
    auto fail = [&](const std::string &why) {
        CloseAll();
        units_.clear();
        if (error)
            *error = why;
        return false;
    };
    // Must come before units_ is cleared, since a running server thread still calls into the
    // units.
    Stop();
    units_.clear();   // a new start is a new set of units, never the last run's
    config_ = config;
    clock_ = config.clock ? config.clock : &SystemClock();
    const std::string refusal = NetRefusal(config.net);
    if (!refusal.empty())
        return fail(refusal);
    ParseNet(config.net, a_, b_, c_);
    if (config.units.empty())
        return fail("no units");
    if (config.ports.empty() || config.ports.size() > 4)
        return fail("one to four ports are needed");
    for (uint16_t p : config.ports)
        if (p == 0)
            return fail("port 0 is not a port");

    UnitSite site{a_, b_, c_, config.ports};
    for (int u : config.units) {
        if (u < 1 || u > 32)
            return fail("unit " + std::to_string(u) + " is outside 1..32");
        // A repeated number is built once; a second entry would also make the later bind to the
        // same address and port fail.
        if (units_.count(u))
            continue;
        Profile p = config.profile;
        auto it = config.unitProfiles.find(u);
        if (it != config.unitProfiles.end())
            p = it->second;
        auto unit = std::make_unique<EmulatedUnit>(u, p, site, *clock_, config.seed, config.expChannels,
                                                   config.wallClockStart);
        unit->SetBehaviour(config.behaviour);
        units_[u] = std::move(unit);
    }

    // Binds one UDP socket and records whose it is: a positive unit number, 0 for the broadcast
    // address, or -1 for the address that sends other-address answers. Receive and Queue choose
    // their path by this number.
    auto bindOne = [&](uint32_t addr, uint16_t port, int unit) {
        if (!IsLoopback(addr))
            return fail("refusing to bind " + Dotted(addr) + ": outside 127.0.0.0/8");
        // Non-blocking mode is what lets Receive read until the socket is empty without hanging
        // the thread that serves the other sockets.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail(std::string("socket: ") + std::strerror(errno));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
            // The text is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            return fail("bind " + Dotted(addr) + ":" + std::to_string(port) + ": " + why);
        }
        // Asks for 1 MiB so that a burst of frames can wait in the kernel while the thread is busy
        // with another socket.
        int size = 1 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockets_.push_back({fd, unit, port, addr});
        return true;
    };
    // The all-units sockets come first: the server serves sockets in this order, so a
    // write to all units sent before a read of one unit is applied before that read.
    for (size_t i = 0; i < config.ports.size(); ++i) {
        if (i > 0 && !config.broadcastOnAllPorts)
            break;
        if (!bindOne(Address(a_, b_, 255, 255), config.ports[i], 0))
            return false;
    }
    for (const auto &[u, unit] : units_)
        for (uint16_t port : config.ports)
            if (!bindOne(Address(a_, b_, c_, u), port, u))
                return false;
    // Host 254 lies outside the unit range 1..32, so this address cannot clash with a unit's own.
    if (config.otherAddressSockets)
        for (uint16_t port : config.ports)
            if (!bindOne(Address(a_, b_, c_, 254), port, -1))
                return false;

    // Stop writes to this pipe to wake the thread out of poll; without it, stopping would wait for
    // the next tick or delayed answer.
    if (::pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    {
        std::lock_guard<std::mutex> l(logMutex_);
        log_.clear();
        logNext_ = 0;
    }
    // Set before the thread exists, or Serve could see false and leave at once.
    running_.store(true);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// The exchange lets one caller do the wake and join, so calling Stop again, or before a start,
// does no harm. The units are kept, so their statistics can still be read until the next Start.
void UnitEmulator::Stop()
{
    if (running_.exchange(false)) {
        const char x = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &x, 1);
        if (thread_.joinable())
            thread_.join();
    }
    CloseAll();
}

void UnitEmulator::CloseAll()
{
    for (auto &s : sockets_)
        if (s.fd >= 0)
            ::close(s.fd);
    sockets_.clear();
    for (int &fd : wakeFds_) {
        if (fd >= 0)
            ::close(fd);
        // Marking the descriptor closed keeps a second CloseAll from closing a number the process
        // has since reused.
        fd = -1;
    }
    // Answers still waiting for their delay are dropped, since their descriptors are now closed.
    pending_.clear();
}

std::vector<std::string> UnitEmulator::BoundSockets() const
{
    std::vector<std::string> out;
    for (const auto &s : sockets_) {
        std::string line = Dotted(s.address) + ":" + std::to_string(s.port);
        if (s.unit > 0)
            line += " unit " + std::to_string(s.unit);
        else if (s.unit == 0)
            line += " all units (station 255)";
        else
            line += " other-address answers";
        out.push_back(line);
    }
    return out;
}

bool UnitEmulator::HasUnit(int unit) const { return units_.count(unit) != 0; }

std::vector<int> UnitEmulator::Units() const
{
    std::vector<int> out;
    for (const auto &kv : units_)
        out.push_back(kv.first);
    return out;
}

// Throws std::out_of_range for a number that was not configured; HasUnit tells beforehand. The
// next Start destroys the unit, so the reference must not be kept across it.
EmulatedUnit &UnitEmulator::Unit(int unit) { return *units_.at(unit); }

void UnitEmulator::Tick()
{
    for (auto &kv : units_)
        kv.second->Tick();
}

UnitStats UnitEmulator::TotalStats()
{
    UnitStats total;
    for (auto &kv : units_)
        total += kv.second->Stats();
    return total;
}

void UnitEmulator::ResetStats()
{
    for (auto &kv : units_)
        kv.second->ResetStats();
    broadcastFrames_.store(0);
}

// Returns a copy, oldest frame first. With room for 3 and frames 1 to 4 logged, the buffer holds
// 4, 2, 3 and logNext_ is 1, so reading from there gives 2, 3, 4.
std::vector<FrameLogEntry> UnitEmulator::FrameLog() const
{
    std::lock_guard<std::mutex> l(logMutex_);
    std::vector<FrameLogEntry> out;
    const size_t cap = config_.frameLogCapacity;
    if (log_.size() < cap || cap == 0)
        return log_;
    for (size_t i = 0; i < cap; ++i)
        out.push_back(log_[(logNext_ + i) % cap]);
    return out;
}

void UnitEmulator::ClearFrameLog()
{
    std::lock_guard<std::mutex> l(logMutex_);
    log_.clear();
    logNext_ = 0;
}

void UnitEmulator::Log(int unit, bool outgoing, uint32_t peer, uint16_t peerPort, uint16_t localPort,
                       const uint8_t *bytes, size_t size)
{
    const size_t cap = config_.frameLogCapacity;
    if (cap == 0)
        return;
    // The entry is filled, bytes copied, before the lock is taken, so readers of the log wait only
    // for the insertion.
    FrameLogEntry e;
    e.timeMs = SteadyMs();
    e.unit = unit;
    e.outgoing = outgoing;
    e.peerAddress = peer;
    e.peerPort = peerPort;
    e.localPort = localPort;
    e.bytes.assign(bytes, bytes + size);
    std::lock_guard<std::mutex> l(logMutex_);
    if (log_.size() < cap) {
        log_.push_back(std::move(e));
        logNext_ = log_.size() % cap;
    } else {
        log_[logNext_] = std::move(e);
        logNext_ = (logNext_ + 1) % cap;
    }
}

int UnitEmulator::OtherAddressSocket(uint16_t port) const
{
    for (const auto &s : sockets_)
        if (s.unit == -1 && s.port == port)
            return s.fd;
    return -1;
}

void UnitEmulator::Serve()
{
    std::vector<pollfd> fds;
    // The wake pipe takes slot 0, so fds[i] belongs to sockets_[i - 1] in the loop below; both
    // lists must keep the same order.
    fds.push_back({wakeFds_[0], POLLIN, 0});
    for (const auto &s : sockets_)
        fds.push_back({s.fd, POLLIN, 0});
    int64_t nextTick = SteadyMs() + config_.tickMs;
    while (running_.load()) {
        int64_t now = SteadyMs();
        // Sleeps until the nearest deadline: with a tick due in 50 ms and an answer due in 20 ms,
        // poll waits 20 ms. An overdue deadline gives 0, because a negative timeout would make
        // poll wait without limit.
        int64_t wait = std::max<int64_t>(0, nextTick - now);
        for (const auto &p : pending_)
            wait = std::min(wait, std::max<int64_t>(0, p.dueMs - now));
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (!running_.load())
            break;
        if (n > 0) {
            // Set before the first frame leaves its socket, cleared after the last is handled:
            // Settled() never sees a frame that is in neither place.
            handling_.store(true);
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    Receive(sockets_[i - 1]);
            handling_.store(false);
        }
        // Read again because handling frames may have taken long enough for an answer or the tick
        // to fall due.
        now = SteadyMs();
        if (!pending_.empty()) {
            std::vector<Pending> due;
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->dueMs <= now) {
                    due.push_back(std::move(*it));
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            // Due answers leave in the order they were queued, even when a later one had the
            // earlier deadline.
            for (const auto &p : due)
                Send(p.fd, p.out, p.unit, p.localPort);
        }
        if (now >= nextTick) {
            Tick();
            // Counted from now and not from the missed deadline, so a long delay leads to one tick
            // and not a burst of catch-up ticks.
            nextTick = now + config_.tickMs;
        }
    }
}

// Tells whether the received frames have been handled; it is also true when the emulator is not
// running. Answers held in pending_ for their delay do not count as unsettled.
bool UnitEmulator::Settled() const
{
    if (!running_.load())
        return true;
    // The sockets first, then the flag: a frame taken out after the look is flagged until handled.
    std::vector<pollfd> fds;
    fds.reserve(sockets_.size());
    for (const auto &s : sockets_)
        fds.push_back({s.fd, POLLIN, 0});
    // A zero timeout looks without waiting and takes nothing out of the sockets. An error from
    // poll also counts as not settled.
    if (::poll(fds.data(), fds.size(), 0) != 0)
        return false;
    return !handling_.load();
}

// Empties one socket, handing each loopback datagram on before reading the next. Frames arriving
// on the other-address socket are logged and dropped, as that socket serves for sending.
void UnitEmulator::Receive(const Socket &s)
{
    uint8_t buf[2048];
    std::vector<Outgoing> outs;
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (got < 0)
            return;   // EAGAIN: drained
        const uint32_t peer = ntohl(from.sin_addr.s_addr);
        const uint16_t peerPort = ntohs(from.sin_port);
        // Logged before the loopback test, so a frame that is then ignored still shows in the log.
        Log(s.unit, false, peer, peerPort, s.port, buf, size_t(got));
        if (!IsLoopback(peer))
            continue;   // never talk to anything off this machine
        outs.clear();
        if (s.unit > 0) {
            units_.at(s.unit)->HandleDatagram(buf, size_t(got), peer, peerPort, false, outs);
            Queue(s, outs);
        } else if (s.unit == 0) {
            // Counts the datagram once, however many units receive it.
            broadcastFrames_.fetch_add(1);
            for (auto &kv : units_)
                kv.second->HandleDatagram(buf, size_t(got), peer, peerPort, true, outs);
            outs.clear();   // a write to all units is never answered
        }
    }
}

// Sends answers at once or parks them in pending_ with a due time. An answer meant to come from
// another address uses that socket on the same port, or the receiving socket if none was bound.
void UnitEmulator::Queue(const Socket &s, std::vector<Outgoing> &outs)
{
    for (auto &o : outs) {
        int fd = s.fd;
        if (o.fromOtherAddress) {
            const int other = OtherAddressSocket(s.port);
            if (other >= 0)
                fd = other;
        }
        if (o.delayMs > 0)
            pending_.push_back({SteadyMs() + o.delayMs, fd, std::move(o), s.unit, s.port});
        else
            Send(fd, o, s.unit, s.port);
    }
}

void UnitEmulator::Send(int fd, const Outgoing &o, int unit, uint16_t localPort)
{
    // The last gate before the network, also passed by delayed answers: a destination must be
    // loopback and allowed by SendPolicy. A refused answer is counted but not logged as sent.
    if (!IsLoopback(o.toAddress) || !SendPolicy::Allows(o.toAddress)) {
        SendPolicy::CountRefusal();
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(o.toPort);
    to.sin_addr.s_addr = htonl(o.toAddress);
    // Logged first: whoever receives the answer may look at the log at once.
    Log(unit, true, o.toAddress, o.toPort, localPort, o.bytes.data(), o.bytes.size());
    ::sendto(fd, o.bytes.data(), o.bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

}  // namespace unitemu
