/*
 * Wraps one IPv4 datagram socket: opening and binding it, sending to a dotted address, and polling
 * for or taking one received datagram. Open has to succeed first, because sending uses the port it
 * stored and every transfer needs its descriptor; Close resets both. Send passes each destination
 * through the send policy before the socket is touched. Addresses are held in host order and
 * swapped only at the system calls.
 */
#include "Udp.h"

#include "SendPolicy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TUdp::~TUdp() { Close(); }

bool TUdp::ParseAddress(const char *text, uint32_t *hostOrder)
{
    if (!text)
        return false;
    in_addr addr{};
    // inet_pton takes exactly four decimal octets: no "255.255.255.255" out of junk text.
    if (inet_pton(AF_INET, text, &addr) != 1)
        return false;
    // The first octet ends up in the top byte, so callers can mask and compare the number
    // directly. A null hostOrder just checks the text.
    if (hostOrder)
        *hostOrder = ntohl(addr.s_addr);
    return true;
}

bool TUdp::Open(int port)
{
    // Closing first means each failure below leaves the object closed, with port and bound address
    // 0, even if it was open before.
    Close();
    if (port < 0 || port > 65535)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (bindAddress_.empty()) {
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    } else {
        uint32_t host = 0;
        if (!ParseAddress(bindAddress_.c_str(), &host))
            return false;
        local.sin_addr.s_addr = htonl(host);
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The descriptor stays local until bind succeeds, so other threads never see an unbound socket
    // as open.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_in bound{};
    socklen_t boundLen = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLen) == 0)
        boundAddress_ = ntohl(bound.sin_addr.s_addr);
    fd_ = fd;
    port_ = port;
    return true;
}

void TUdp::Close()
{
    // The exchange hands the descriptor to one caller only; a repeated Close gets -1 and cannot
    // close a number the system has since reused.
    const int fd = fd_.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    port_ = 0;
    boundAddress_ = 0;
}

namespace {
bool SetBroadcast(int fd, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}
}

bool TUdp::BroadcastAllowed() const
{
    int value = 0;
    socklen_t size = sizeof value;
    return fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, &size) == 0 && value != 0;
}

bool TUdp::Send(const char *address, const uint8_t *bytes, int length, bool toAll)
{
    if (fd_ < 0 || !bytes || length < 0)
        return false;
    uint32_t host = 0;
    if (!ParseAddress(address, &host))
        return false;
    if (!SendPolicy::Allows(host)) {
        SendPolicy::CountRefusal();
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_.load()));
    to.sin_addr.s_addr = htonl(host);
    // A subnet's broadcast address is refused by the system without the permission; it is
    // given for this send only, so no other datagram can go to all units by mistake.
    if (toAll && !SetBroadcast(fd_, true))
        return false;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, bytes, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr *>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    // Runs before the send result is checked, so a failed sendto also gives the permission back.
    if (toAll && !SetBroadcast(fd_, false)) {
        // Rather closed than left able to broadcast.
        Close();
        return false;
    }
    // Covers -1 as well as a short count; lastDestination_ then keeps the previous destination.
    if (sent != length)
        return false;
    lastDestination_ = host;
    return true;
}

bool TUdp::WaitReadable(int ms)
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_.load(), POLLIN, 0};
    int r;
    do {
        // A negative timeout would make poll wait forever, so it becomes an immediate check.
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}

int TUdp::Receive(uint8_t *buffer, int size, int waitMs, uint32_t *source, int *sourcePort)
{
    if (fd_ < 0)
        return -1;
    // With no wait the non-blocking receive below is the whole check.
    if (waitMs > 0 && !WaitReadable(waitMs))
        return 0;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t got;
    do {
        // One call takes one datagram; whatever exceeds size is discarded, not kept for the next
        // call.
        got = ::recvfrom(fd_, buffer, size > 0 ? static_cast<size_t>(size) : 0, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr *>(&from), &fromLen);
    } while (got < 0 && errno == EINTR);
    // A socket error counts as no answer, like a time-out.
    if (got < 0)
        return 0;
    if (source)
        *source = ntohl(from.sin_addr.s_addr);
    if (sourcePort)
        *sourcePort = ntohs(from.sin_port);
    return static_cast<int>(got);
}
