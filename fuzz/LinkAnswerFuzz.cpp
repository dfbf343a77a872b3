// The link's checks of what a unit answers: a read answer for the words asked for, a write
// reply, the frame check itself and the word-address texts.
#include "FuzzCheck.h"
#include "WinSocket.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // What the request asked for: station, sequence byte and word count.
    const int station = data[0];
    const uint8_t sequence = data[1];
    const int count = 1 + (((data[2] << 8) | data[3]) % TWinSocket::MaxFrameWords);
    const uint8_t *answer = data + 4;
    const int length = int(size - 4);

    const TLinkCode read = TWinSocket::ClassifyReadAnswer(answer, length, station, sequence, count);
    if (read == LINK_OK) {
        // Only a whole, checked frame with exactly the words asked for passes.
        FUZZ_CHECK(length >= 11 + 2 * count);
        FUZZ_CHECK(((answer[7] << 8) | answer[8]) == 2 * count);
        FUZZ_CHECK(answer[4] == station && answer[6] == sequence);
    }
    const TLinkCode write = TWinSocket::ClassifyWriteAnswer(answer, length, sequence);
    if (write == LINK_OK)
        FUZZ_CHECK(length == 2 && answer[1] == sequence);

    // The check may store a checksum into the frame: on a copy of its own.
    std::vector<uint8_t> frame(answer, answer + length);
    const bool checked = TWinSocket::CheckFrame(frame.data(), length, false);
    if (checked)
        FUZZ_CHECK(TWinSocket::CheckFrame(frame.data(), length, true));

    std::vector<char> text(answer, answer + length);
    text.push_back('\0');
    char letter = 0;
    uint32_t number = 0;
    if (TWinSocket::ParseWordAddress(text.data(), &letter, &number))
        FUZZ_CHECK(letter >= 'A' && letter <= 'Z' && number <= 999999999u);
    return 0;
}
