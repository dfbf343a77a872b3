#pragma once
// Word frames as a press unit sees them on the wire: requests in, answers out.
// Written apart from the PC side's codec so that a misreading of the protocol is not
// mirrored on both ends.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unitemu {

constexpr int kMaxFrameWords = 502;
constexpr uint8_t kSyn = 0x16, kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;
constexpr uint8_t kBroadcastStation = 255;

// Low 8 bits of the sum of bytes [from, to] (both inclusive).
uint8_t FrameChecksum(const uint8_t *bytes, size_t from, size_t to);

// Requests, as a PC sends them (used by test clients and benchmarks).
std::vector<uint8_t> EncodeReadRequest(uint8_t station, uint8_t net, uint8_t seq, char device,
                                       uint32_t address, uint16_t count);
std::vector<uint8_t> EncodeWriteRequest(uint8_t station, uint8_t net, uint8_t seq, char device,
                                        uint32_t address, const uint16_t *words, uint16_t count);

// Answers, as a unit sends them (L = 2n).
std::vector<uint8_t> EncodeReadAnswer(uint8_t station, uint8_t net, uint8_t seq,
                                      const uint16_t *words, uint16_t count);
std::vector<uint8_t> EncodeWriteAnswer(bool ack, uint8_t seq);

enum class FrameStatus {
    Ok,
    Short,          // fewer bytes than any request
    BadEnvelope,    // SYN, STX, ETX, checksum or total size wrong
    BadCommand,     // neither 'R' nor 'W'
    BadCount,       // n = 0 or n > 502
    BadLength,      // L is not 8 (read) or 2n + 8 (write)
};

struct Request {
    bool write = false;
    uint8_t station = 0;
    uint8_t net = 0;
    uint8_t seq = 0;
    char device = 0;                 // as sent; not checked here
    uint32_t address = 0;
    uint16_t count = 0;
    const uint8_t *data = nullptr;   // write: the n words, high byte first (points into the frame)

    uint16_t Word(size_t i) const { return static_cast<uint16_t>((data[2 * i] << 8) | data[2 * i + 1]); }
};

FrameStatus ParseRequest(const uint8_t *bytes, size_t size, Request &out);

// Read answer as the PC receives it (for test clients): true when the envelope, L range
// (1..1012), ETX and checksum are right. Words are L/2 words from offset 9.
struct Answer {
    uint8_t station = 0;
    uint8_t net = 0;
    uint8_t seq = 0;
    uint16_t length = 0;
    std::vector<uint16_t> words;
};
bool ParseReadAnswer(const uint8_t *bytes, size_t size, Answer &out);

}  // namespace unitemu
