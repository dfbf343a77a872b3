#pragma once
// The word memory of one emulated unit: C and D as flat spaces, R as pages made on first
// write. Memory never written reads 0. Not locked: the owning unit holds its lock.
#include "UnitAddresses.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unitemu {

class UnitMemory {
public:
    static constexpr uint32_t kCWords = 10000;
    static constexpr uint32_t kDWords = 10000;
    static constexpr uint32_t kRWords = 1000000;   // six-digit addresses
    static constexpr uint32_t kPageWords = 4096;

    UnitMemory();

    // Words of a device letter ('C', 'D', 'R'); 0 for an unknown letter.
    static uint32_t SizeOf(char device);
    // True when [address, address + count) lies inside the device.
    static bool Contains(char device, uint32_t address, uint32_t count);

    // Out-of-range accesses read 0 and write nothing; callers check Contains first.
    uint16_t Get(char device, uint32_t address) const;
    void Set(char device, uint32_t address, uint16_t value);
    void Read(char device, uint32_t address, uint16_t *out, uint32_t count) const;
    void Write(char device, uint32_t address, const uint16_t *in, uint32_t count);
    void Fill(char device, uint32_t address, uint16_t value, uint32_t count);

    // 32-bit values, high word first.
    int32_t GetLong(char device, uint32_t address) const;
    void SetLong(char device, uint32_t address, int32_t value);

    // The same by a named word of the unit's map.
    uint16_t Get(UnitWord w) const { return Get(w.device, w.number); }
    void Set(UnitWord w, uint16_t value) { Set(w.device, w.number, value); }
    void Read(UnitWord w, uint16_t *out, uint32_t count) const { Read(w.device, w.number, out, count); }
    void Write(UnitWord w, const uint16_t *in, uint32_t count) { Write(w.device, w.number, in, count); }
    void Fill(UnitWord w, uint16_t value, uint32_t count) { Fill(w.device, w.number, value, count); }
    void SetLong(UnitWord w, int32_t value) { SetLong(w.device, w.number, value); }
    // Text, two characters per word, first in the high byte, padded with blanks.
    void SetText(char device, uint32_t address, const std::string &text, uint32_t words);

    void Clear();
    // R pages in use (for the memory figure of a unit).
    size_t RPagesInUse() const;

private:
    std::vector<uint16_t> c_;
    std::vector<uint16_t> d_;
    std::vector<std::unique_ptr<std::array<uint16_t, kPageWords>>> rPages_;
};

}  // namespace unitemu
