#pragma once
// A scripted stand-in for one unit on a loopback address: it records every datagram it gets and
// answers with whatever the test's script returns. Enough to put any byte on the wire.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const char *text)
{
    Bytes out;
    unsigned v = 0;
    int digits = 0;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            continue;
        v = v * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(v));
            v = 0;
            digits = 0;
        }
    }
    return out;
}

// A read answer as a unit sends it; length < 0 gives L = 2 x words.
inline Bytes ReadAnswer(int station, int seq, const std::vector<uint16_t> &words, int length = -1)
{
    const int L = length < 0 ? static_cast<int>(2 * words.size()) : length;
    Bytes b = {0x16, 0x16, 0x16, 0x02, static_cast<uint8_t>(station), 55, static_cast<uint8_t>(seq),
               static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L)};
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
    b.resize(9 + static_cast<size_t>(L), 0);
    b.push_back(0x03);
    unsigned sum = 0;
    for (size_t i = 3; i < b.size(); ++i)
        sum += b[i];
    b.push_back(static_cast<uint8_t>(sum));
    return b;
}

// Fields of a request frame.
struct SeenFrame {
    Bytes bytes;
    uint32_t from = 0;
    bool write() const { return bytes.size() > 9 && bytes[9] == 'W'; }
    int station() const { return bytes.size() > 4 ? bytes[4] : -1; }
    int seq() const { return bytes.size() > 6 ? bytes[6] : -1; }
    uint32_t address() const
    {
        return bytes.size() > 14 ? (uint32_t(bytes[11]) << 24) | (uint32_t(bytes[12]) << 16) |
                                       (uint32_t(bytes[13]) << 8) | bytes[14]
                                 : 0;
    }
    int count() const { return bytes.size() > 16 ? (bytes[15] << 8) | bytes[16] : 0; }
    uint16_t word(int i) const { return static_cast<uint16_t>((bytes[17 + 2 * i] << 8) | bytes[18 + 2 * i]); }
};

class TinyUnit {
public:
    // Answers go back to the sender; the script returns zero or more datagrams per request.
    using Script = std::function<std::vector<Bytes>(const SeenFrame &)>;

    TinyUnit(const std::string &address, int port, Script script = {}) : script_(std::move(script))
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        thread_ = std::thread([this] { Run(); });
    }
    ~TinyUnit()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Bound() const { return bound_; }
    void SetScript(Script s)
    {
        std::lock_guard<std::mutex> l(mutex_);
        script_ = std::move(s);
    }
    std::vector<SeenFrame> Frames() const
    {
        std::lock_guard<std::mutex> l(mutex_);
        return frames_;
    }
    size_t FrameCount() const { return Frames().size(); }
    // A frame that gets no answer may be counted here after the sender has given up on it: waits
    // until n frames were seen (true) or the deadline passed.
    bool WaitForFrames(size_t n, int deadlineMs = 20000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (FrameCount() < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs f under the lock the script runs under: for state a test shares with its script.
    template <class F> auto Locked(F f) -> decltype(f())
    {
        std::lock_guard<std::mutex> l(mutex_);
        return f();
    }
    // Sends a datagram from this unit's socket to any address and port.
    void SendTo(const std::string &address, int port, const Bytes &b)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }

private:
    void Run()
    {
        uint8_t buf[2048];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (got <= 0)
                continue;
            SeenFrame f;
            f.bytes.assign(buf, buf + got);
            f.from = ntohl(from.sin_addr.s_addr);
            std::vector<Bytes> replies;
            {
                std::lock_guard<std::mutex> l(mutex_);
                frames_.push_back(f);
                if (script_)
                    replies = script_(f);
            }
            for (const Bytes &r : replies)
                ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }

    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Script script_;
    std::vector<SeenFrame> frames_;
    std::thread thread_;
};

// A small word memory answering reads and writes like a unit, for scripted handshakes.
struct TinyMemory {
    std::map<std::pair<char, uint32_t>, uint16_t> words;
    uint16_t Get(char letter, uint32_t address) const
    {
        auto it = words.find({letter, address});
        return it == words.end() ? 0 : it->second;
    }
    // Applies a request and gives the unit's answer (none for a broadcast).
    std::vector<Bytes> Serve(const SeenFrame &f)
    {
        const char letter = static_cast<char>(f.bytes[10]);
        if (f.write()) {
            for (int i = 0; i < f.count(); ++i)
                words[{letter, f.address() + static_cast<uint32_t>(i)}] = f.word(i);
            if (f.station() == 255)
                return {};
            return {Bytes{0x06, static_cast<uint8_t>(f.seq())}};
        }
        std::vector<uint16_t> out;
        for (int i = 0; i < f.count(); ++i)
            out.push_back(Get(letter, f.address() + static_cast<uint32_t>(i)));
        return {ReadAnswer(f.station(), f.seq(), out)};
    }
};
