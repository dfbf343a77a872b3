/*
 * Chooses the bind address as text, taking a configured one first, then the adapter that shares
 * the units' network, and otherwise returning an empty string.
 */
#include "BindAddress.h"

#include <arpa/inet.h>

std::string ChooseBindAddress(const QString &localAddress, int a, int b, int c,
                              const std::vector<TAdapterInfo> &interfaces)
{
    const QString given = localAddress.trimmed();
    if (!given.isEmpty())
        return given.toStdString();
    if (a < 0 || a > 255 || b < 0 || b > 255 || c < 0 || c > 255)
        return std::string();
    const uint32_t unit = uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | 1u;
    const TAdapterInfo *best = nullptr;
    for (const TAdapterInfo &i : interfaces) {
        if (!i.hasIpv4 || i.ipv4 == 0 || i.netmask == 0 || (i.ipv4 & i.netmask) != (unit & i.netmask))
            continue;
        // In host byte order a larger mask means a narrower network, so a /24 beats a /16. Of
        // equal masks the first one listed stays.
        if (!best || i.netmask > best->netmask)
            best = &i;
    }
    if (!best)
        return std::string();
    in_addr addr{};
    addr.s_addr = htonl(best->ipv4);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}
