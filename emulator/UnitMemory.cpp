/*
 * Holds the words of one unit and answers any address without failing. Get and Set carry the range
 * checks and the paging of R, and the block writes, 32-bit values and text go through them word by
 * word. Read has a bulk path for ranges that fit and falls back to Get for the others. An R page
 * comes into being with the first nonzero word stored in it and lives until Clear.
 */
#include "UnitMemory.h"

#include <algorithm>

namespace unitemu {

// The page count is rounded up: 1000000 words need 245 pages of 4096, the last one partly unused.
// All pointers start null.
UnitMemory::UnitMemory()
    : c_(kCWords, 0), d_(kDWords, 0), rPages_((kRWords + kPageWords - 1) / kPageWords)
{
}

uint32_t UnitMemory::SizeOf(char device)
{
    switch (device) {
    case 'C': return kCWords;
    case 'D': return kDWords;
    case 'R': return kRWords;
    default: return 0;
    }
}

bool UnitMemory::Contains(char device, uint32_t address, uint32_t count)
{
    const uint64_t size = SizeOf(device);
    // Added in 64 bits so that a high address cannot wrap: 0xFFFFFFFF + 2 would be 1 in 32 bits
    // and pass. An unknown device has size 0 and always fails.
    return count > 0 && uint64_t(address) + count <= size;
}

uint16_t UnitMemory::Get(char device, uint32_t address) const
{
    switch (device) {
    case 'C': return address < kCWords ? c_[address] : 0;
    case 'D': return address < kDWords ? d_[address] : 0;
    case 'R': {
        if (address >= kRWords)
            return 0;
        const auto &page = rPages_[address / kPageWords];
        return page ? (*page)[address % kPageWords] : 0;
    }
    default: return 0;
    }
}

void UnitMemory::Set(char device, uint32_t address, uint16_t value)
{
    switch (device) {
    case 'C':
        if (address < kCWords)
            c_[address] = value;
        break;
    case 'D':
        if (address < kDWords)
            d_[address] = value;
        break;
    case 'R': {
        if (address >= kRWords)
            break;
        auto &page = rPages_[address / kPageWords];
        if (!page) {
            if (value == 0)
                break;   // still reads 0 without a page
            page = std::make_unique<std::array<uint16_t, kPageWords>>();
            page->fill(0);
        }
        (*page)[address % kPageWords] = value;
        break;
    }
    default: break;
    }
}

void UnitMemory::Read(char device, uint32_t address, uint16_t *out, uint32_t count) const
{
    if (device == 'C' && Contains('C', address, count)) {
        std::copy_n(c_.begin() + address, count, out);
        return;
    }
    if (device == 'D' && Contains('D', address, count)) {
        std::copy_n(d_.begin() + address, count, out);
        return;
    }
    if (device == 'R' && Contains('R', address, count)) {
        // Page by page: a 502-word read touches at most two pages.
        uint32_t done = 0;
        while (done < count) {
            const uint32_t a = address + done;
            // Takes what is left of the current page at most: 502 words from address 4000 are
            // copied as 96 and then 406.
            const uint32_t inPage = std::min(count - done, kPageWords - a % kPageWords);
            const auto &page = rPages_[a / kPageWords];
            if (page)
                std::copy_n(page->begin() + a % kPageWords, inPage, out + done);
            else
                std::fill_n(out + done, inPage, uint16_t(0));
            done += inPage;
        }
        return;
    }
    // Reached for an unknown device, a count of 0 or a range that leaves the device. Two words
    // from D 9999 give the stored word and then 0.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Get(device, address + i);
}

void UnitMemory::Write(char device, uint32_t address, const uint16_t *in, uint32_t count)
{
    // A block that runs past the end is stored as far as it fits, and zeros written to an
    // untouched R page do not create it.
    for (uint32_t i = 0; i < count; ++i)
        Set(device, address + i, in[i]);
}

void UnitMemory::Fill(char device, uint32_t address, uint16_t value, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Set(device, address + i, value);
}

int32_t UnitMemory::GetLong(char device, uint32_t address) const
{
    // The high word is widened to unsigned before the shift, since a uint16_t would promote to int
    // and could overflow. Words 0xFFFF and 0xFFFE give -2.
    return static_cast<int32_t>((uint32_t(Get(device, address)) << 16) | Get(device, address + 1));
}

void UnitMemory::SetLong(char device, uint32_t address, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    Set(device, address, static_cast<uint16_t>(v >> 16));
    Set(device, address + 1, static_cast<uint16_t>(v & 0xFFFF));
}

void UnitMemory::SetText(char device, uint32_t address, const std::string &text, uint32_t words)
{
    // Exactly this many words are written, so longer text is cut. "ABC" over 3 words becomes
    // 0x4142, 0x4320, 0x2020.
    for (uint32_t w = 0; w < words; ++w) {
        const size_t i = 2 * size_t(w);
        const uint8_t hi = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
        const uint8_t lo = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : ' ';
        Set(device, address + w, static_cast<uint16_t>((hi << 8) | lo));
    }
}

void UnitMemory::Clear()
{
    std::fill(c_.begin(), c_.end(), 0);
    std::fill(d_.begin(), d_.end(), 0);
    // Dropping the pages makes R read 0 again and gives their memory back, so RPagesInUse returns
    // to 0.
    for (auto &p : rPages_)
        p.reset();
}

size_t UnitMemory::RPagesInUse() const
{
    return static_cast<size_t>(std::count_if(rPages_.begin(), rPages_.end(), [](const auto &p) { return p != nullptr; }));
}

}  // namespace unitemu
