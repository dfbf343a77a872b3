#pragma once
// What the EmulatedUnit files share beside the class itself.
#include <cstdint>

namespace unitemu {

// Check byte of a calibration entry's first three words.
inline uint8_t ByteSum6(const uint16_t *w)
{
    unsigned s = 0;
    for (int i = 0; i < 3; ++i)
        s += (w[i] >> 8) + (w[i] & 0xFF);
    return static_cast<uint8_t>(s & 0xFF);
}

}  // namespace unitemu
