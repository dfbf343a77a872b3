/*
 * Builds and checks the byte frames that carry word reads and writes between a PC and a unit. The
 * request and read answer encoders write a nine-byte header, append their payload and then call
 * Close, which must come last because its checksum covers what is already in the vector. Both
 * parsers walk that layout by fixed offsets: three SYN, STX, station, net, sequence, a two-byte
 * length, the payload from offset 9, ETX and checksum. They fill the result only after the checks
 * have passed, so a refused frame leaves it as it was.
 */
#include "UnitFrame.h"

namespace unitemu {

namespace {
void PutHeader(std::vector<uint8_t> &f, uint8_t station, uint8_t net, uint8_t seq, uint16_t length)
{
    f.push_back(kSyn);
    f.push_back(kSyn);
    f.push_back(kSyn);
    f.push_back(kStx);
    f.push_back(station);
    f.push_back(net);
    f.push_back(seq);
    f.push_back(static_cast<uint8_t>(length >> 8));
    f.push_back(static_cast<uint8_t>(length));
}

void PutU32(std::vector<uint8_t> &f, uint32_t v)
{
    f.push_back(static_cast<uint8_t>(v >> 24));
    f.push_back(static_cast<uint8_t>(v >> 16));
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v));
}

void PutU16(std::vector<uint8_t> &f, uint16_t v)
{
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v));
}

// The sum runs from the STX at offset 3 to the ETX, so the SYN bytes stay out of it and the ETX
// has to be pushed first.
void Close(std::vector<uint8_t> &f)
{
    f.push_back(kEtx);
    f.push_back(FrameChecksum(f.data(), 3, f.size() - 1));
}
}  // namespace

uint8_t FrameChecksum(const uint8_t *bytes, size_t from, size_t to)
{
    unsigned sum = 0;
    for (size_t i = from; i <= to; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

std::vector<uint8_t> EncodeReadRequest(uint8_t station, uint8_t net, uint8_t seq, char device,
                                       uint32_t address, uint16_t count)
{
    std::vector<uint8_t> f;
    f.reserve(19);
    // The length of 8 covers command, device, four address bytes and two count bytes; with 9
    // header bytes, ETX and checksum that makes the 19 reserved.
    PutHeader(f, station, net, seq, 8);
    f.push_back('R');
    f.push_back(static_cast<uint8_t>(device));
    PutU32(f, address);
    PutU16(f, count);
    Close(f);
    return f;
}

std::vector<uint8_t> EncodeWriteRequest(uint8_t station, uint8_t net, uint8_t seq, char device,
                                        uint32_t address, const uint16_t *words, uint16_t count)
{
    std::vector<uint8_t> f;
    f.reserve(19 + 2 * size_t(count));
    // Three words give a length of 14. words must hold count entries, and ParseRequest accepts at
    // most kMaxFrameWords of them.
    PutHeader(f, station, net, seq, static_cast<uint16_t>(2 * count + 8));
    f.push_back('W');
    f.push_back(static_cast<uint8_t>(device));
    PutU32(f, address);
    PutU16(f, count);
    for (uint16_t i = 0; i < count; ++i)
        PutU16(f, words[i]);
    Close(f);
    return f;
}

std::vector<uint8_t> EncodeReadAnswer(uint8_t station, uint8_t net, uint8_t seq,
                                      const uint16_t *words, uint16_t count)
{
    std::vector<uint8_t> f;
    f.reserve(11 + 2 * size_t(count));
    PutHeader(f, station, net, seq, static_cast<uint16_t>(2 * count));
    for (uint16_t i = 0; i < count; ++i)
        PutU16(f, words[i]);
    Close(f);
    return f;
}

std::vector<uint8_t> EncodeWriteAnswer(bool ack, uint8_t seq)
{
    // A write answer has no header or checksum, just the result byte and the sequence that ties it
    // to its request.
    return {ack ? kAck : kNak, seq};
}

FrameStatus ParseRequest(const uint8_t *b, size_t size, Request &out)
{
    // Has to come first: it keeps the fixed offsets up to b[16] and the reads from the end inside
    // the buffer.
    if (size < 19)
        return FrameStatus::Short;
    if (b[0] != kSyn || b[1] != kSyn || b[2] != kSyn || b[3] != kStx)
        return FrameStatus::BadEnvelope;
    // ETX and checksum are found from the datagram's end because the length field has not been
    // checked yet.
    if (b[size - 2] != kEtx || b[size - 1] != FrameChecksum(b, 3, size - 2))
        return FrameStatus::BadEnvelope;
    const uint8_t command = b[9];
    if (command != 'R' && command != 'W')
        return FrameStatus::BadCommand;
    const uint16_t length = static_cast<uint16_t>((b[7] << 8) | b[8]);
    const uint16_t count = static_cast<uint16_t>((b[15] << 8) | b[16]);
    if (count == 0 || count > kMaxFrameWords)
        return FrameStatus::BadCount;
    const bool write = command == 'W';
    // A write of 3 words needs length 14 and so a datagram of 9 + 14 + 2 = 25 bytes.
    const size_t wantLength = write ? 2 * size_t(count) + 8 : 8;
    if (length != wantLength)
        return FrameStatus::BadLength;
    // L counts the bytes from offset 9 up to the ETX; the datagram must end right after it.
    if (size != 9 + wantLength + 2)
        return FrameStatus::BadEnvelope;
    out.write = write;
    out.station = b[4];
    out.net = b[5];
    out.seq = b[6];
    out.device = static_cast<char>(b[10]);
    out.address = (uint32_t(b[11]) << 24) | (uint32_t(b[12]) << 16) | (uint32_t(b[13]) << 8) | b[14];
    out.count = count;
    // Nothing is copied, so the frame buffer must outlive every use of out.data and Word().
    out.data = write ? b + 17 : nullptr;
    return FrameStatus::Ok;
}

bool ParseReadAnswer(const uint8_t *b, size_t size, Answer &out)
{
    if (size < 11)
        return false;
    if (b[0] != kSyn || b[1] != kSyn || b[2] != kSyn || b[3] != kStx)
        return false;
    const uint16_t length = static_cast<uint16_t>((b[7] << 8) | b[8]);
    // The size test guards the reads at 9 + length and 10 + length below. Bytes after the checksum
    // are tolerated here, while ParseRequest demands an exact size.
    if (length < 1 || length > 1012 || size < size_t(length) + 11)
        return false;
    if (b[9 + length] != kEtx || b[10 + length] != FrameChecksum(b, 3, 9 + length))
        return false;
    out.station = b[4];
    out.net = b[5];
    out.seq = b[6];
    out.length = length;
    out.words.clear();
    // An odd length drops its last byte: length 5 yields two words.
    for (size_t i = 0; i + 1 < length; i += 2)
        out.words.push_back(static_cast<uint16_t>((b[9 + i] << 8) | b[10 + i]));
    return true;
}

}  // namespace unitemu
