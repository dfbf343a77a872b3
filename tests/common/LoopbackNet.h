#pragma once
// A loopback network of its own for one test or benchmark rig: units at 127.<t>.55.n, the PC at
// 127.<t>.0.1, writes to all units at 127.<t>.255.255. Rigs of tests running side by side (in this
// process or another) must never share <t>: the units' ports 5004-5007 are the same on every
// network. So a rig claims <t> by binding the write-to-all address on a port that nothing else
// uses; while the claim is held no other rig can take the same <t>, and the claim is held for the
// object's life. A <t> whose claim fails belongs to someone else: the next one is tried.
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class LoopbackNet {
public:
    static constexpr uint16_t kClaimPort = 5999;   // the claim's port: no unit, PC or test uses it
    static constexpr uint16_t kUnitPort = 5004;

    LoopbackNet()
    {
        // 127.0.x.x is left to the machine (and a demo run by hand); 255 would be 127/8's broadcast.
        for (int t = 1; t <= 254; ++t)
            if (Claim(t))
                return;
        std::fprintf(stderr, "LoopbackNet: no free network 127.<t>.0.0 left\n");
        std::abort();
    }
    ~LoopbackNet() { ::close(claim_); }
    LoopbackNet(const LoopbackNet &) = delete;
    LoopbackNet &operator=(const LoopbackNet &) = delete;

    int T() const { return t_; }
    std::string Prefix() const { return "127." + std::to_string(t_) + "."; }
    std::string Net() const { return Prefix() + "55"; }                           // a.b.c of the units
    std::string Unit(int n) const { return Net() + "." + std::to_string(n); }
    std::string Pc() const { return Prefix() + "0.1"; }
    std::string All() const { return Prefix() + "255.255"; }
    QString LanAddress() const { return QString::fromStdString(Net() + ".*"); }   // the link's setting
    QString LocalAddress() const { return QString::fromStdString(Pc()); }
    static uint32_t Address(int t, int c, int d)
    {
        return (127u << 24) | (uint32_t(t) << 16) | (uint32_t(c) << 8) | uint32_t(d);
    }
    uint32_t Address(int c, int d) const { return Address(t_, c, d); }

private:
    static int Bind(uint32_t address, uint16_t port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(address);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool Claim(int t)
    {
        const int claim = Bind(Address(t, 255, 255), kClaimPort);
        if (claim < 0)
            return false;
        // Someone outside the rule (an emulator or a program started by hand) may sit on this
        // network: its ports are then taken. Nobody else can take them while the claim is held.
        for (uint32_t address : {Address(t, 255, 255), Address(t, 0, 1)}) {
            const int probe = Bind(address, kUnitPort);
            if (probe < 0) {
                ::close(claim);
                return false;
            }
            ::close(probe);
        }
        claim_ = claim;
        t_ = t;
        return true;
    }

    int claim_ = -1;
    int t_ = 0;
};
