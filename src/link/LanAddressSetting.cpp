/*
 * Shows and stores the PC's network address, whose third octet on file is a base plus the group.
 * Present works the base back out of the stored octet; Update composes the address, saves it with
 * its base and only then hands it to the link.
 */
#include "LanAddressSetting.h"

#include "IniFile.h"
#include "WinComms.h"

namespace {
const QString kCommunication = QStringLiteral("Communication");
const QString kLanAddress = QStringLiteral("LAN_IPAddress");
const QString kDefaultAddr3 = QStringLiteral("LAN_DefaultAddr3");
constexpr int kMaxGroup = 15;
}

int TLanAddressSetting::BaseOctet(int storedThird, bool defaultHeld, int defaultAddr3)
{
    // Stored 5 with base 1 differs by 4, so 1 is shown; stored 20 differs by 19, so 20 itself is
    // shown.
    if (defaultHeld && defaultAddr3 >= 0 && defaultAddr3 <= 255 && storedThird - defaultAddr3 >= 0
        && storedThird - defaultAddr3 <= kMaxGroup)
        return defaultAddr3;
    return storedThird;
}

bool TLanAddressSetting::Present(const TWinComms &comms, const QString &settingsFile, int octets[3])
{
    int a = 0, b = 0, c = 0, d = 0;
    // The third octet comes back through the last argument, after d.
    if (!comms.ReadLanAddress(&a, &b, &d, &c))
        return false;
    bool held = false;
    int base = 0;
    if (!settingsFile.isEmpty()) {
        const TIniFile ini(settingsFile);
        // A key that is present but does not parse counts as not held.
        held = ini.ValueExists(kCommunication, kDefaultAddr3)
            && IniParseInt(ini.ReadString(kCommunication, kDefaultAddr3, QString()), &base);
    }
    octets[0] = a;
    octets[1] = b;
    octets[2] = BaseOctet(c, held, base);
    return true;
}

TLanAddressSetting::TResult TLanAddressSetting::Update(TWinComms &comms, const QString &settingsFile, int a, int b,
                                                       int base, int group, QString *text)
{
    QString lan;
    if (!TWinComms::ComposeLanAddress(a, b, base, group, &lan))
        return GroupTooHigh;
    if (!settingsFile.isEmpty()) {
        TMemIniFile ini(settingsFile);
        ini.WriteString(kCommunication, kLanAddress, lan);
        ini.WriteString(kCommunication, kDefaultAddr3, QString::number(base));
        // Returning before SetLanAddress keeps the link on its old address.
        if (!ini.UpdateFile())
            return NotWritten;
    }
    comms.SetLanAddress(lan);
    if (text)
        *text = lan;
    return Updated;
}

QString TLanAddressSetting::RefusalText(TResult result, int base, int group)
{
    switch (result) {
    case GroupTooHigh:
        // The group counts from 0 but is shown from 1: base 250 with group 7 reads as No. 8 giving
        // 257.
        return QStringLiteral("Address3 %1 with group No. %2 gives %3, which is no address octet.\n"
                              "The address was not changed.")
            .arg(base).arg(group + 1).arg(base + group);
    case NotWritten:
        return QStringLiteral("The settings file could not be written.\nThe address was not changed.");
    case Updated:
        break;
    }
    return QString();
}
