#pragma once
// One datagram socket of a line: bound to the line's port, sends every datagram to that same
// port at the unit's address, and tells where each received datagram came from.
#include <atomic>
#include <cstdint>
#include <string>

class TUdp {
public:
    TUdp() = default;
    ~TUdp();
    TUdp(const TUdp &) = delete;
    TUdp &operator=(const TUdp &) = delete;

    // Local address the socket binds to; empty = any local address. Set before Open.
    void SetBindAddress(const std::string &address) { bindAddress_ = address; }
    const std::string &BindAddress() const { return bindAddress_; }

    // Binds an IPv4 datagram socket to the bind address and port; false (and closed) on failure,
    // also when the bind address is not a valid dotted address.
    bool Open(int port);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Port() const { return port_; }
    // The local address the socket is bound to (host order; 0 = any, or while closed).
    uint32_t BoundAddress() const { return boundAddress_.load(); }

    // Sends to the dotted address at the bound port. False when closed, when the text is not a
    // dotted IPv4 address, when the send policy refuses the destination (counted there), or
    // when the send call fails. toAll: a write to all units (a.b.255.255); the socket may
    // broadcast for this one send only, every other datagram stays unicast.
    bool Send(const char *address, const uint8_t *bytes, int length, bool toAll = false);
    // Whether the socket may broadcast now (false except inside a send to all units).
    bool BroadcastAllowed() const;
    // Destination of the last successful Send, host order (0 before the first).
    uint32_t LastDestination() const { return lastDestination_; }

    // -1 when closed; waitMs 0 takes a waiting datagram only; otherwise waits up to waitMs
    // milliseconds; 0 when none came; else the datagram's length (cut to size). The sender's
    // address (host order) goes to *source and its port to *sourcePort when given.
    int Receive(uint8_t *buffer, int size, int waitMs, uint32_t *source = nullptr, int *sourcePort = nullptr);
    bool WaitReadable(int ms);

    // Dotted text to a host-order address; false for anything but four decimal octets.
    static bool ParseAddress(const char *text, uint32_t *hostOrder);

private:
    // Opened and closed only by the line's holder, but looked at from other threads (IsOpen).
    std::atomic<int> fd_{-1};
    std::atomic<int> port_{0};
    std::atomic<uint32_t> boundAddress_{0};
    std::string bindAddress_;
    uint32_t lastDestination_ = 0;
};
