#pragma once
// A bare PC end for emulator tests: one UDP socket on 127.<t>.0.1, frames built by hand.
// Deliberately not the link code, so the emulator is checked against the wire format alone.
#include "LoopbackNet.h"
#include "UnitFrame.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class RawClient {
public:
    // On the test's own network: units at 127.t.55.n, broadcast at 127.t.255.255.
    explicit RawClient(const LoopbackNet &net, uint16_t port = 5004) : t_(net.T()), port_(port)
    {
        const int t = t_;
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = 0;
        sa.sin_addr.s_addr = htonl(Addr(t, 0, 1));
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Bound() const { return bound_; }

    static uint32_t Addr(int t, int c, int d) { return (127u << 24) | (uint32_t(t) << 16) | (uint32_t(c) << 8) | uint32_t(d); }

    void SendTo(uint32_t addr, const std::vector<uint8_t> &bytes, uint16_t port = 0)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port ? port : port_);
        to.sin_addr.s_addr = htonl(addr);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    void SendToUnit(int unit, const std::vector<uint8_t> &bytes, uint16_t port = 0)
    {
        SendTo(Addr(t_, 55, unit), bytes, port);
    }
    void SendBroadcast(const std::vector<uint8_t> &bytes) { SendTo(Addr(t_, 255, 255), bytes); }

    // Waits for one datagram. The bound is a safety net against a hang, never a wait the
    // test relies on: every expected answer arrives in well under a millisecond.
    bool Receive(std::vector<uint8_t> &out, uint32_t *fromAddr = nullptr, int limitMs = 2000)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, limitMs) <= 0)
            return false;
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0)
            return false;
        out.assign(buf, buf + n);
        if (fromAddr)
            *fromAddr = ntohl(from.sin_addr.s_addr);
        return true;
    }

    // True when a datagram is already waiting (no wait at all).
    bool Pending()
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // A read: request, answer, words. False when no valid answer came.
    bool Read(int unit, char device, uint32_t address, uint16_t count, std::vector<uint16_t> &words)
    {
        const uint8_t seq = seq_++;
        SendToUnit(unit, unitemu::EncodeReadRequest(static_cast<uint8_t>(unit), 55, seq, device, address, count));
        std::vector<uint8_t> bytes;
        if (!Receive(bytes))
            return false;
        unitemu::Answer a;
        if (!unitemu::ParseReadAnswer(bytes.data(), bytes.size(), a) || a.seq != seq || a.station != unit)
            return false;
        words = a.words;
        return true;
    }
    uint16_t Word(int unit, char device, uint32_t address)
    {
        std::vector<uint16_t> w;
        return Read(unit, device, address, 1, w) && !w.empty() ? w[0] : 0xDEAD;
    }

    // A write: the raw two-byte reply (empty when none came).
    std::vector<uint8_t> Write(int unit, char device, uint32_t address, const std::vector<uint16_t> &words)
    {
        const uint8_t seq = seq_++;
        SendToUnit(unit, unitemu::EncodeWriteRequest(static_cast<uint8_t>(unit), 55, seq, device, address,
                                                     words.data(), static_cast<uint16_t>(words.size())));
        std::vector<uint8_t> bytes;
        if (!Receive(bytes))
            return {};
        return bytes;
    }
    bool WriteAcked(int unit, char device, uint32_t address, const std::vector<uint16_t> &words)
    {
        const uint8_t seq = seq_;
        const auto r = Write(unit, device, address, words);
        return r.size() == 2 && r[0] == unitemu::kAck && r[1] == seq;
    }
    uint8_t NextSeq() const { return seq_; }
    void SetSeq(uint8_t s) { seq_ = s; }

private:
    int fd_ = -1;
    int t_ = 0;
    uint16_t port_ = 5004;
    bool bound_ = false;
    uint8_t seq_ = 0;
};
