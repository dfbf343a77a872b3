#pragma once
// A word of a unit's memory as the line protocol names it ("D000130": device letter and six
// decimal digits), and the four management areas a unit keeps its status block in. The areas
// live here because the folder settings choose among them and the settings object shows their
// addresses; the link's address map builds on this header for everything else.
#include <cstdint>

class TWordAddress {
public:
    // number below 1,000,000: the unit's addresses have six digits.
    constexpr TWordAddress(char device, uint32_t number) : device_(device), number_(number), text_{}
    {
        text_[0] = device;
        uint32_t n = number;
        for (int i = 6; i >= 1; --i) {
            text_[i] = char('0' + n % 10);
            n /= 10;
        }
        text_[7] = '\0';
    }

    constexpr char Device() const { return device_; }
    constexpr uint32_t Number() const { return number_; }
    constexpr const char *Text() const { return text_; }
    // The word n words further on (a word of a block, the second ring pointer ...).
    constexpr TWordAddress Plus(uint32_t n) const { return TWordAddress(device_, number_ + n); }
    // The transfers take the address text.
    constexpr operator const char *() const { return text_; }

    constexpr bool operator==(const TWordAddress &other) const
    {
        return device_ == other.device_ && number_ == other.number_;
    }
    constexpr bool operator!=(const TWordAddress &other) const { return !(*this == other); }

private:
    char device_;
    uint32_t number_;
    char text_[8];
};

// Management areas 0..3 (shown as 1..4): each a 14-word status block in D memory.
constexpr int kAreaCount = 4;
inline constexpr TWordAddress kAreaStatusBlocks[kAreaCount] = {
    {'D', 130}, {'D', 9250}, {'D', 9264}, {'D', 9278}};

// The block of an area number; area 0 for a number outside 0..3.
constexpr const TWordAddress &AreaStatusBlock(int areaNumber)
{
    return kAreaStatusBlocks[areaNumber >= 0 && areaNumber < kAreaCount ? areaNumber : 0];
}
