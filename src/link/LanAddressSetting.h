#pragma once
// The PC side of the units' network as the IP address window edits it: LAN_IPAddress holds
// a.b.(c + group).*, LAN_DefaultAddr3 the base octet c that "Update" was given.
#include <QString>

class TWinComms;

class TLanAddressSetting {
public:
    // The base octet shown for the stored third octet: LAN_DefaultAddr3 when the settings hold
    // it and the stored octet is that base plus a group 0..15; else the stored octet. (The stored
    // octet already holds the group: shown as the base, "Update" would add the group again.)
    static int BaseOctet(int storedThird, bool defaultHeld, int defaultAddr3);
    // "Present": a, b and the base octet from LAN_IPAddress and LAN_DefaultAddr3 of settingsFile
    // (empty: the link's own address and no base). False when LAN_IPAddress is unusable.
    static bool Present(const TWinComms &comms, const QString &settingsFile, int octets[3]);

    enum TResult { Updated, GroupTooHigh, NotWritten };
    // "Update": writes LAN_IPAddress "a.b.(base + group).*" and LAN_DefaultAddr3 = base into
    // settingsFile (when given), then gives the four lines the new octets (each between two of
    // its polls). Nothing changes when base + group is above 255 or the file cannot be written.
    static TResult Update(TWinComms &comms, const QString &settingsFile, int a, int b, int base, int group,
                          QString *text = nullptr);
    // The message for a result other than Updated.
    static QString RefusalText(TResult result, int base, int group);
};
