#pragma once
// Mailbox item 3 of a unit: its own network address (words 0..2, the first three octets) and its
// four ports (words 3..6, each with its two bytes exchanged). The IP address and port setting
// dialogs read it and write it back changed; a write follows only a successful read, so the
// other words go back as the unit gave them.
#include <QString>
#include <QStringList>

#include <cstdint>

class TWinComms;

class TUnitNetItem {
public:
    static constexpr int Item = 3;
    static constexpr int OctetMin = 1;
    static constexpr int OctetMax = 254;
    static constexpr int PortMin = 1;
    static constexpr int PortMax = 65535;

    static void ReadOctets(const uint16_t words[8], int octets[3]);
    static void ReadPorts(const uint16_t words[8], int ports[4]);      // unsigned
    static void PutOctets(uint16_t words[8], const int octets[3]);
    static void PutPorts(uint16_t words[8], const int ports[4]);

    // The controller edits as octets 1..254 / ports 1..65535. An empty edit, text that is no
    // number or a value outside the range refuses the whole write: false, *refusal says which.
    // (A unit given the address 0.0.0 or the port 0 can no longer be reached.)
    static bool ParseOctets(const QStringList &texts, int octets[3], QString *refusal);
    static bool ParsePorts(const QStringList &texts, int ports[4], QString *refusal);
    // The PC ports of "Update": text that is no port 1..65535 gives the line's default port.
    static void ParsePcPorts(const QStringList &texts, int ports[4]);

    // Transfer bodies (a transfer job runs them). Results: Done, ReadFailed (nothing written),
    // WriteFailed. The unit's mailbox is held from the read to the write.
    enum TResult : int { Done = 0, ReadFailed = 1, WriteFailed = 2 };
    static int Receive(TWinComms &comms, int unit, uint16_t words[8]);
    static int TransmitOctets(TWinComms &comms, int unit, const int octets[3]);
    static int TransmitPorts(TWinComms &comms, int unit, const int ports[4]);

private:
    template <class Edit>
    static int Transmit(TWinComms &comms, int unit, Edit edit);
};
