/*
 * Turns text from the edits into octets and ports, and moves these in and out of the eight-word
 * block exchanged with a unit. The parse step comes first, since the Put functions and the
 * transmits cast values to 16 bits without checking them. Both transmits share one read, edit and
 * write sequence and differ in the words they change.
 */
#include "UnitNetItem.h"

#include "WinComms.h"

namespace {
// The exchange is its own inverse, so reading and writing share it: port 80 is 0x0050 and travels
// as 0x5000. The cast drops the bits that the shift pushes above 16.
uint16_t Exchanged(uint16_t word) { return static_cast<uint16_t>((word << 8) | (word >> 8)); }

// Whole numbers only: the edits hold what the keypad or the unit gave.
bool ParseInRange(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *value = v;
    return true;
}
}

void TUnitNetItem::ReadOctets(const uint16_t words[8], int octets[3])
{
    for (int i = 0; i < 3; ++i)
        octets[i] = words[i];
}

void TUnitNetItem::ReadPorts(const uint16_t words[8], int ports[4])
{
    for (int i = 0; i < 4; ++i)
        ports[i] = Exchanged(words[3 + i]);
}

void TUnitNetItem::PutOctets(uint16_t words[8], const int octets[3])
{
    for (int i = 0; i < 3; ++i)
        words[i] = static_cast<uint16_t>(octets[i]);
}

void TUnitNetItem::PutPorts(uint16_t words[8], const int ports[4])
{
    for (int i = 0; i < 4; ++i)
        words[3 + i] = Exchanged(static_cast<uint16_t>(ports[i]));
}

bool TUnitNetItem::ParseOctets(const QStringList &texts, int octets[3], QString *refusal)
{
    for (int i = 0; i < 3; ++i) {
        // value(i) gives an empty string when the list is short, which is refused like an empty
        // edit. Octets before the refused one are already stored by then.
        if (!ParseInRange(texts.value(i), OctetMin, OctetMax, &octets[i])) {
            if (refusal)
                *refusal = QStringLiteral("Address%1 must be a number from %2 to %3.\nNothing was sent.")
                               .arg(i + 1).arg(OctetMin).arg(OctetMax);
            return false;
        }
    }
    return true;
}

bool TUnitNetItem::ParsePorts(const QStringList &texts, int ports[4], QString *refusal)
{
    for (int i = 0; i < 4; ++i) {
        if (!ParseInRange(texts.value(i), PortMin, PortMax, &ports[i])) {
            if (refusal)
                *refusal = QStringLiteral("No.%1 must be a port number from %2 to %3.\nNothing was sent.")
                               .arg(i + 1).arg(PortMin).arg(PortMax);
            return false;
        }
    }
    return true;
}

void TUnitNetItem::ParsePcPorts(const QStringList &texts, int ports[4])
{
    // Each port falls back by itself, so one bad text leaves the other three as typed.
    for (int i = 0; i < 4; ++i)
        if (!ParseInRange(texts.value(i), PortMin, PortMax, &ports[i]))
            ports[i] = TWinComms::DefaultPorts[i];
}

int TUnitNetItem::Receive(TWinComms &comms, int unit, uint16_t words[8])
{
    // The fourth argument gives the direction: 0 reads the item, 1 writes it.
    return comms.TransferSettingItem(unit, Item, 0, words) ? Done : ReadFailed;
}

template <class Edit>
int TUnitNetItem::Transmit(TWinComms &comms, int unit, Edit edit)
{
    // Nobody else's mailbox exchange comes between the read and the write.
    const THandshakeClaim claim = comms.Claim(unit, THandshake::Mailbox);
    if (!claim)
        return ReadFailed;
    uint16_t words[8] = {};
    if (!comms.TransferSettingItem(unit, Item, 0, words))
        return ReadFailed;
    edit(words);
    return comms.TransferSettingItem(unit, Item, 1, words) ? Done : WriteFailed;
}

int TUnitNetItem::TransmitOctets(TWinComms &comms, int unit, const int octets[3])
{
    // The lambda captures a pointer, not a copy; Transmit runs it before returning, while the
    // caller's array still exists.
    return Transmit(comms, unit, [octets](uint16_t words[8]) { PutOctets(words, octets); });
}

int TUnitNetItem::TransmitPorts(TWinComms &comms, int unit, const int ports[4])
{
    return Transmit(comms, unit, [ports](uint16_t words[8]) { PutPorts(words, ports); });
}
