// A unit's fieldbus (Anybus) module: its settings (with the addresses a PROFINET module has in
// use, which the unit has to be asked for), its two monitor areas, its static items and the
// monitor interval.
#include "TransferSteps.h"
#include "UnitAddressMap.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

#include <cstring>

namespace {
// With the pause below, an address query is read at most 30 times with 29 waits between, so about
// 2.9 s of waiting.
constexpr int kQueryReads = 30;
constexpr int kQueryWaitMs = 100;
// The index is the code callers pass and get back, the value is the word in the unit: code 1
// stands for 8.
constexpr int kIntervals[3] = {4, 8, 16};

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }

// Exchanges the two words of a 32-bit value in place; a second call restores the first order.
void SwapHalves(uint16_t *words)
{
    const uint16_t t = words[0];
    words[0] = words[1];
    words[1] = t;
}

// The three addresses and the station name: the unit keeps the first byte of a pair high.
void SwapTexts(STANYBUSSETTING &s)
{
    TWinComms::SwapBytes(s.IpAddress, sizeof s.IpAddress);
    TWinComms::SwapBytes(s.SubnetMask, sizeof s.SubnetMask);
    TWinComms::SwapBytes(s.Gateway, sizeof s.Gateway);
    TWinComms::SwapBytes(s.StationName, sizeof s.StationName);
}
}

// Mode 1 writes the settings, mode 0 reads them; another mode returns true before the arguments
// are even checked. A read fills the record step by step and turns the texts into PC order only at
// the end, so after false the record must not be used.
bool TWinComms::TransferAnybusSettings(int unit, STANYBUSSETTING *setting, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !setting)
        return false;
    STANYBUSSETTING &s = *setting;
    if (mode == 1) {
        // The byte swap works on a copy, so the caller's record keeps its texts in PC order after
        // a write.
        STANYBUSSETTING c = s;
        SwapTexts(c);
        const uint16_t kinds[3] = {uint16_t(c.NetworkType), uint16_t(c.StopSignal), uint16_t(c.DeviceType)};
        const uint16_t extension[2] = {uint16_t(c.ExtensionMode), uint16_t(c.CheckCommunication)};
        const uint16_t use[2] = {uint16_t(c.UseIp), uint16_t(c.UseStationName)};
        uint16_t ip[2], mask[2], gateway[2], name[8];
        std::memcpy(ip, c.IpAddress, sizeof ip);
        std::memcpy(mask, c.SubnetMask, sizeof mask);
        std::memcpy(gateway, c.Gateway, sizeof gateway);
        std::memcpy(name, c.StationName, sizeof name);
        // The two zero words end the write: only then does the unit take the new settings.
        const uint16_t end = 0;
        // The chain stops at the first failed write, so the end words go out only after all the
        // settings have been written.
        return WriteWords(unit, 1, 3, kFieldbusKinds, kinds) && WriteWords(unit, 1, 2, kFieldbusExtension, extension) &&
               WriteWords(unit, 1, 2, kFieldbusUseFlags, use) && WriteWords(unit, 1, 2, kFieldbusIpAddress, ip) &&
               WriteWords(unit, 1, 2, kFieldbusSubnetMask, mask) && WriteWords(unit, 1, 2, kFieldbusGateway, gateway) &&
               WriteWords(unit, 1, 8, kFieldbusStationName, name) && WriteWords(unit, 1, 1, kFieldbusWriteEnd1, &end) &&
               WriteWords(unit, 1, 1, kFieldbusWriteEnd2, &end);
    }

    uint16_t kinds[3], extension[2], use[2];
    if (!ReadWords(unit, 1, 3, kFieldbusKinds, kinds))
        return false;
    s.NetworkType = kinds[0];
    s.StopSignal = kinds[1];
    s.DeviceType = kinds[2];
    uint16_t addresses[3][2];
    if (!ReadWords(unit, 1, 2, kFieldbusIpAddress, addresses[0]) ||
        !ReadWords(unit, 1, 2, kFieldbusSubnetMask, addresses[1]) ||
        !ReadWords(unit, 1, 2, kFieldbusGateway, addresses[2]) || !ReadWords(unit, 1, 2, kFieldbusExtension, extension))
        return false;
    std::memcpy(s.IpAddress, addresses[0], 4);
    std::memcpy(s.SubnetMask, addresses[1], 4);
    std::memcpy(s.Gateway, addresses[2], 4);
    s.ExtensionMode = extension[0];
    s.CheckCommunication = extension[1];
    if (!ReadWords(unit, 1, 2, kFieldbusUseFlags, use))
        return false;
    s.UseIp = use[0];
    s.UseStationName = use[1];
    uint16_t name[8];
    if (!ReadWords(unit, 1, 8, kFieldbusStationName, name))
        return false;
    std::memcpy(s.StationName, name, sizeof name);
    if (s.NetworkType == FIELDBUS_PROFINET_IO) {
        // A PROFINET module may run with addresses of its own: the unit shows them on request.
        uint16_t query = 1;
        // The loop below takes a query word of 0 as the answer being ready.
        if (!WriteWords(unit, 1, 1, kFieldbusQuery, &query))
            return false;
        for (int i = 0; i < kQueryReads; ++i) {
            if (!ReadWords(unit, 1, 1, kFieldbusQuery, &query))
                return false;
            // The last read leaves without another wait, since no read would follow it.
            if (query == 0 || i + 1 == kQueryReads)
                break;
            if (!Wait(kQueryWaitMs))
                return false;
        }
        uint16_t inUse[6];
        // A query word still set after the last read fails the transfer; the stored addresses are
        // not passed off as those in use.
        if (query != 0 || !ReadWords(unit, 1, 6, kFieldbusInUse, inUse))
            return false;
        // Two words each for address, mask and gateway replace the stored values read above. They
        // are still in the unit's byte order, so this has to come before the swap at the end.
        std::memcpy(s.IpAddress, inUse, 4);
        std::memcpy(s.SubnetMask, inUse + 2, 4);
        std::memcpy(s.Gateway, inUse + 4, 4);
    }
    SwapTexts(s);
    return true;
}

// Puts the 32-bit pairs of one area into PC word order in place and leaves the 16-bit words alone.
// The extension mode decides which pairs are wide: in mode 0 only words 0..1 and 4..5, in modes
// other than 0 and 1 all of them.
void TWinComms::OrderMonitorPairs(uint16_t words[32], int extensionMode)
{
    for (int pair = 0; pair < kFieldbusMonitorWords / 2; ++pair) {
        bool wide;
        if (extensionMode == 0)
            wide = pair == 0 || pair == 2;
        else if (extensionMode == 1)
            wide = pair != 2 && pair != 3 && pair != 9;   // words 4..7 and 18..19 stay 16-bit
        else
            wide = true;
        if (wide)
            SwapHalves(words + 2 * pair);
    }
}

// The record is cleared before the first read and filled only after all three have succeeded, so a
// failed read leaves it zeroed. Invalid arguments leave it untouched.
bool TWinComms::ReadAnybusMonitor(int unit, STANYBUSMONITOR *monitor)
{
    if (!ValidUnit(unit) || !monitor)
        return false;
    *monitor = STANYBUSMONITOR {};
    uint16_t a[kFieldbusMonitorWords], b[kFieldbusMonitorWords], mode = 0;
    if (!ReadWords(unit, 1, kFieldbusMonitorWords, kFieldbusMonitorA, a) ||
        !ReadWords(unit, 1, kFieldbusMonitorWords, kFieldbusMonitorB, b) ||
        !ReadWords(unit, 1, 1, kFieldbusExtension, &mode))
        return false;
    // Both areas are ordered by the same extension mode, which is read once after them.
    OrderMonitorPairs(a, mode);
    OrderMonitorPairs(b, mode);
    static_assert(sizeof a == sizeof monitor->AreaA.Words, "an area is its 32 words");
    std::memcpy(monitor->AreaA.Words, a, sizeof a);
    std::memcpy(monitor->AreaA.Copy, a, sizeof a);
    std::memcpy(monitor->AreaB.Words, b, sizeof b);
    std::memcpy(monitor->AreaB.Copy, b, sizeof b);
    monitor->ExtensionMode = mode;
    return true;
}

// Returns 0 when done (also for a mode other than 0 and 1), 1 when the unit's type word is below
// the minimum for static items, and 2 for bad arguments or a failed access.
int TWinComms::TransferAnybusStaticItems(int unit, int mode, STANYBUSSTATICITEM *image)
{
    if (mode != 0 && mode != 1)
        return 0;
    if (!ValidUnit(unit) || !image)
        return 2;
    int typeWord = 0;
    if (!ReadControllerVersion(unit, nullptr, &typeWord))
        return 2;
    if (static_cast<int16_t>(typeWord) < kStaticItemsMinTypeWord)
        return 1;
    uint16_t *words = reinterpret_cast<uint16_t *>(image->Words);
    if (mode == 0) {
        // Only a read fills these two fields; a write sends the tables alone.
        uint16_t network = 0, extension = 0;
        if (!ReadWords(unit, 1, 1, kFieldbusKinds, &network) || !ReadWords(unit, 1, 1, kFieldbusExtension, &extension))
            return 2;
        image->NetworkType = network;
        image->ExtensionMode = extension;
    }
    // Items count from 1 in the unit and alternate between the tables: item 1 of both, then item 2
    // of both. A failure ends the transfer with the earlier items already moved.
    for (int item = 1; item <= kStaticItemsPerTable; ++item) {
        for (int table = 0; table < 2; ++table) {
            // The image holds the whole first table, then the second: item 3 of table 1 starts at
            // block kStaticItemsPerTable + 2.
            uint16_t *block = words + (table * kStaticItemsPerTable + item - 1) * kStaticItemWords;
            const bool ok = mode == 1 ? WriteWords(unit, item, kStaticItemWords, kStaticItemTables[table], block)
                                      : ReadWords(unit, item, kStaticItemWords, kStaticItemTables[table], block);
            if (!ok)
                return 2;
        }
    }
    return 0;
}

// A read returns the interval's code 0..2 and a write returns 0, with -1 for failure in both.
int TWinComms::TransferAnybusInterval(int unit, int code, int mode)
{
    if (mode != 0 && mode != 1)
        return 0;
    if (!ValidUnit(unit))
        return -1;
    uint16_t word = 0;
    if (mode == 1) {
        if (code < 0 || code > 2)
            return -1;   // the unit knows 4, 8 and 16 only
        word = static_cast<uint16_t>(kIntervals[code]);
        return WriteWords(unit, 1, 1, kFieldbusInterval, &word) ? 0 : -1;
    }
    if (!ReadWords(unit, 1, 1, kFieldbusInterval, &word))
        return -1;
    // Turns the unit's word back into its code, for example 16 into 2; a word outside the table
    // ends in -1 like a failed read.
    for (int c = 0; c < 3; ++c)
        if (word == kIntervals[c])
            return c;
    return -1;
}
