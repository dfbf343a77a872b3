#include "WinSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {
constexpr uint8_t SYN = 0x16, STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15;
constexpr int MaxAnswerLength = 1012;

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

thread_local bool tPromptRetries = false;

void PutHeader(uint8_t *out, int station, int network, uint8_t sequence, int length, char command,
               char letter, uint32_t address, int count)
{
    out[0] = out[1] = out[2] = SYN;
    out[3] = STX;
    out[4] = static_cast<uint8_t>(station);
    out[5] = static_cast<uint8_t>(network);
    out[6] = sequence;
    out[7] = static_cast<uint8_t>(length >> 8);
    out[8] = static_cast<uint8_t>(length);
    out[9] = static_cast<uint8_t>(command);
    out[10] = static_cast<uint8_t>(letter);
    out[11] = static_cast<uint8_t>(address >> 24);
    out[12] = static_cast<uint8_t>(address >> 16);
    out[13] = static_cast<uint8_t>(address >> 8);
    out[14] = static_cast<uint8_t>(address);
    out[15] = static_cast<uint8_t>(count >> 8);
    out[16] = static_cast<uint8_t>(count);
}
}

TPromptRetries::TPromptRetries() : was_(tPromptRetries) { tPromptRetries = true; }
TPromptRetries::~TPromptRetries() { tPromptRetries = was_; }
bool TPromptRetries::Active() { return tPromptRetries; }

TWinSocket::TWinSocket(IClock &clock) : clock_(clock)
{
    address_.store(PackAddress(TAddress{}));
    // Each process starts its sequence bytes somewhere else, so an answer meant for an earlier
    // run (or guessed from one) does not pass for the first requests of this one.
    std::random_device random;
    readSequence_ = static_cast<uint8_t>(random());
    writeSequence_ = static_cast<uint8_t>(random());
}

void TWinSocket::SetRetry(int attempts, int timeoutMs)
{
    attempts_.store(attempts < 1 ? 1 : attempts);
    timeoutMs_.store(timeoutMs < 0 ? 0 : timeoutMs);
}

uint64_t TWinSocket::PackAddress(const TAddress &address)
{
    auto field = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(v))); };
    return field(address.a) | field(address.b) << 16 | field(address.c) << 32 |
           static_cast<uint64_t>(address.valid ? 1 : 0) << 48;
}

TWinSocket::TAddress TWinSocket::UnpackAddress(uint64_t packed)
{
    auto field = [packed](int shift) { return static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(packed >> shift))); };
    TAddress address;
    address.a = field(0);
    address.b = field(16);
    address.c = field(32);
    address.valid = ((packed >> 48) & 1) != 0;
    return address;
}

bool TWinSocket::SetAddress(int groupValue, int a, int b, int c)
{
    groupValue_.store(groupValue);
    TAddress address;
    address.valid = a >= 0 && a <= 255 && b >= 0 && b <= 255 && c >= 0 && c <= 255;
    // A refused address is kept as "none": nothing is sent until a valid one comes.
    if (address.valid) {
        address.a = a;
        address.b = b;
        address.c = c;
    }
    address_.store(PackAddress(address));
    return address.valid;
}

uint8_t TWinSocket::Checksum(const uint8_t *frame, int etxOffset)
{
    unsigned sum = 0;
    for (int i = 3; i <= etxOffset; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum);
}

bool TWinSocket::CheckFrame(uint8_t *frame, int length, bool write)
{
    if (!frame || length < 11)
        return false;
    const int L = (frame[7] << 8) | frame[8];
    if (L < 1 || L > MaxAnswerLength || 11 + L > length)
        return false;
    if (write)
        frame[10 + L] = Checksum(frame, 9 + L);
    return frame[0] == SYN && frame[1] == SYN && frame[2] == SYN && frame[3] == STX &&
           frame[9 + L] == ETX && frame[10 + L] == Checksum(frame, 9 + L);
}

int TWinSocket::BuildReadFrame(uint8_t *out, int station, int network, uint8_t sequence, char letter,
                               uint32_t address, int count)
{
    PutHeader(out, station, network, sequence, 8, 'R', letter, address, count);
    out[17] = ETX;
    out[18] = Checksum(out, 17);
    return 19;
}

int TWinSocket::BuildWriteFrame(uint8_t *out, int station, int network, uint8_t sequence, char letter,
                                uint32_t address, int count, const uint16_t *words)
{
    PutHeader(out, station, network, sequence, 2 * count + 8, 'W', letter, address, count);
    for (int i = 0; i < count; ++i) {
        out[17 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
        out[18 + 2 * i] = static_cast<uint8_t>(words[i]);
    }
    out[17 + 2 * count] = ETX;
    out[18 + 2 * count] = Checksum(out, 17 + 2 * count);
    return 19 + 2 * count;
}

TLinkCode TWinSocket::ClassifyWriteAnswer(const uint8_t *reply, int length, uint8_t sequence)
{
    if (length <= 0)
        return LINK_TIMEOUT;
    if (length == 2 && reply[0] == ACK && reply[1] == sequence)
        return LINK_OK;
    if (reply[0] == NAK)
        return LINK_NAK;
    if (length >= 2 && reply[1] != sequence)
        return LINK_SEQUENCE;
    return LINK_OTHER;
}

TLinkCode TWinSocket::ClassifyReadAnswer(const uint8_t *answer, int length, int station,
                                         uint8_t sequence, int count)
{
    if (length <= 0)
        return LINK_TIMEOUT;
    // The answer must carry exactly the words asked for: every frame of a call has the same
    // sequence byte, so a late answer to an earlier frame would otherwise pass for this one.
    if (!CheckFrame(const_cast<uint8_t *>(answer), length, false) ||
        ((answer[7] << 8) | answer[8]) != 2 * count)
        return LINK_CHECK;
    if (answer[6] != sequence)
        return LINK_SEQUENCE;
    if (answer[4] != station)
        return LINK_STATION;
    return LINK_OK;
}

bool TWinSocket::ParseWordAddress(const char *text, char *letter, uint32_t *number)
{
    if (!text || text[0] < 'A' || text[0] > 'Z')
        return false;
    uint32_t value = 0;
    int digits = 0;
    for (const char *p = text + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || ++digits > 9)
            return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (digits == 0)
        return false;
    if (letter)
        *letter = text[0];
    if (number)
        *number = value;
    return true;
}

void TWinSocket::Drain(int ms)
{
    if (!IsOpen())
        return;
    if (ms <= 0) {
        // Up to 20 checks; an empty socket ends the drain at once.
        for (int i = 0; i < 20 && Receive(drain_, sizeof drain_, 0) > 0; ++i) {
        }
        return;
    }
    const int64_t start = clock_.NowMs();
    for (;;) {
        // A bounded pass: a flood of datagrams must not keep the drain past its time.
        for (int i = 0; i < 256 && Receive(drain_, sizeof drain_, 0) > 0; ++i) {
        }
        const int64_t left = ms - (clock_.NowMs() - start);
        if (left <= 0)
            break;
        clock_.SleepMs(left < 10 ? left : 10);
    }
}

bool TWinSocket::HasAnswerShape(const uint8_t *answer, int length, bool write, int count)
{
    if (write)
        return length == 2 && (answer[0] == ACK || answer[0] == NAK);
    return CheckFrame(const_cast<uint8_t *>(answer), length, false) && ((answer[7] << 8) | answer[8]) == 2 * count;
}

int TWinSocket::WaitAnswer(uint8_t *buffer, int size, uint32_t destination, bool write, int count,
                           int station, uint8_t sequence, int waitMs, TLinkCode *dropped)
{
    // Only the unit's own address and the line's port can answer; datagrams from anyone else are
    // dropped. So is whatever comes from there that is no answer to this very request: garbage, a
    // late answer of another size, and an answer's shape with another sequence byte or station
    // (a late answer to an earlier call, or a forger on the unit's address). The wait goes on for
    // the real one, and the attempt costs no error pause for them.
    *dropped = LINK_OK;
    const int64_t deadline = SteadyMs() + waitMs;
    for (;;) {
        int64_t left = deadline - SteadyMs();
        if (left < 0)
            left = 0;
        uint32_t source = 0;
        int sourcePort = -1;
        const int got = Receive(buffer, size, static_cast<int>(left), &source, &sourcePort);
        if (got < 0)
            return 0;
        if (got > 0 && source == destination && sourcePort == Port()) {
            TLinkCode code = write ? LINK_OTHER : LINK_CHECK;
            if (HasAnswerShape(buffer, got, write, count)) {
                // A NAK counts only with the request's sequence byte, like an ACK.
                code = write ? (buffer[1] == sequence ? LINK_OK : LINK_SEQUENCE)
                             : ClassifyReadAnswer(buffer, got, station, sequence, count);
                if (code == LINK_OK)
                    return got;
            }
            // What came closest to an answer names the attempt's failure.
            if (*dropped == LINK_OK || *dropped == LINK_CHECK || *dropped == LINK_OTHER)
                *dropped = code;
        }
        if (got == 0 && left == 0)
            return 0;
    }
}

int TWinSocket::PromptWaitMs(int unit, int timeoutMs) const
{
    if (unit < 1 || unit > 32 || roundTrip_[unit] <= 0)
        return timeoutMs;
    const int64_t ms = (roundTrip_[unit] + 4 * roundTripSpread_[unit] + 999) / 1000;
    return int(std::min<int64_t>(timeoutMs, std::max<int64_t>(kPromptFloorMs, ms)));
}

void TWinSocket::NoteRoundTrip(int unit, int64_t micros)
{
    if (unit < 1 || unit > 32)
        return;
    if (micros < 1)
        micros = 1;
    int64_t &rtt = roundTrip_[unit];
    int64_t &spread = roundTripSpread_[unit];
    if (rtt <= 0) {
        rtt = micros;
        spread = micros / 2;
        return;
    }
    // The usual smoothing of round-trip estimators: 1/8 of a new sample, 1/4 of its deviation.
    const int64_t deviation = micros > rtt ? micros - rtt : rtt - micros;
    spread += (deviation - spread) / 4;
    rtt += (micros - rtt) / 8;
    if (rtt < 1)
        rtt = 1;
}

TLinkCode TWinSocket::WriteWords(int unit, int count, const char *address, const uint16_t *words, int index)
{
    return Transfer(true, unit, count, address, const_cast<uint16_t *>(words), index);
}

TLinkCode TWinSocket::ReadWords(int unit, int count, const char *address, uint16_t *words, int index)
{
    return Transfer(false, unit, count, address, words, index);
}

TLinkCode TWinSocket::Broadcast(const TAddress &address, int count, char letter, uint32_t start,
                                const uint16_t *words)
{
    char destination[32];
    std::snprintf(destination, sizeof destination, "%d.%d.255.255", address.a, address.b);
    const int attempts = attempts_.load();
    TLinkCode code = LINK_OTHER;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int length = BuildWriteFrame(frame_, BroadcastUnit, address.c, writeSequence_, letter,
                                           start, count, words);
        Drain(0);
        if (Send(destination, frame_, length, true))
            return LINK_OK;
        code = LINK_SEND;
        const int pause = errorPause_.load();
        if (pause > 0)
            Drain(pause);
        else
            std::this_thread::yield();
    }
    return code;
}

TLinkCode TWinSocket::Transfer(bool write, int unit, int count, const char *address, uint16_t *words, int index)
{
    char letter = 0;
    uint32_t number = 0;
    if (count < 1 || !words || index < 1 || !ParseWordAddress(address, &letter, &number))
        return LINK_OTHER;
    const uint64_t start64 = number + static_cast<uint64_t>(count) * static_cast<uint64_t>(index - 1);
    if (start64 + static_cast<uint64_t>(count) > 0xFFFFFFFFull)
        return LINK_OTHER;
    const uint32_t start = static_cast<uint32_t>(start64);
    const bool broadcast = unit == BroadcastUnit;
    if (broadcast ? (!write || count > MaxFrameWords) : (unit < 1 || unit > 32))
        return LINK_OTHER;   // a broadcast carries one frame and gets no answer
    const TAddress net = UnpackAddress(address_.load());
    if (!net.valid || !IsOpen())
        return LINK_SEND;
    if (broadcast)
        return Broadcast(net, count, letter, start, words);

    char destinationText[32];
    std::snprintf(destinationText, sizeof destinationText, "%d.%d.%d.%d", net.a, net.b, net.c, unit);
    uint32_t destination = 0;
    ParseAddress(destinationText, &destination);

    uint8_t &lineSequence = write ? writeSequence_ : readSequence_;
    uint8_t sequence = lineSequence;
    const int network = net.c;
    const int attempts = attempts_.load();
    const bool prompt = TPromptRetries::Active();
    const int frames = (count - 1) / MaxFrameWords + 1;
    TLinkCode code = LINK_OTHER;
    int failed = 0;
    for (int f = 0; f < frames; ++f) {
        const int n = count - f * MaxFrameWords < MaxFrameWords ? count - f * MaxFrameWords : MaxFrameWords;
        uint16_t *part = words + static_cast<size_t>(f) * MaxFrameWords;
        const uint32_t frameAddress = start + static_cast<uint32_t>(f) * MaxFrameWords;
        // Every frame of a call carries the call's sequence byte. Once an attempt has failed, a
        // late answer to it may still come; it would pass for the answer of the next frame, so
        // the frames after a failure take a fresh sequence byte.
        if (f > 0 && failed > 0)
            sequence = ++lineSequence;
        int64_t firstSentAt = 0;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const int length = write
                ? BuildWriteFrame(frame_, unit, network, sequence, letter, frameAddress, n, part)
                : BuildReadFrame(frame_, unit, network, sequence, letter, frameAddress, n);
            Drain(0);
            // Every attempt but the last waits only as long as the unit's answers take, when
            // retries are prompt; the last one gets the whole time-out.
            const int timeout = timeoutMs_.load();
            const int wait = prompt && attempt + 1 < attempts ? PromptWaitMs(unit, timeout) : timeout;
            if (attempt == 0)
                firstSentAt = SteadyMicros();
            TLinkCode dropped = LINK_OK;
            if (!Send(destinationText, frame_, length)) {
                code = LINK_SEND;
            } else {
                // Waiting for the answer gives the processor away; no extra yield is needed.
                uint8_t *answer = write ? reply_ : frame_;
                const int size = write ? int(sizeof reply_) : int(sizeof frame_);
                const int got = WaitAnswer(answer, size, destination, write, n, unit, sequence, wait, &dropped);
                // A write's answer may be the unit's refusal (NAK with this sequence byte).
                code = got > 0 ? (write ? ClassifyWriteAnswer(reply_, got, sequence) : LINK_OK)
                               : dropped != LINK_OK ? dropped : LINK_TIMEOUT;
                // After a retry the answer may be to either attempt: timed from the first, the
                // sample can only be too long, so a unit that became slower is learnt from it.
                if (code == LINK_OK)
                    NoteRoundTrip(unit, SteadyMicros() - firstSentAt);
                if (code == LINK_OK && !write)
                    for (int i = 0; i < n; ++i)
                        part[i] = static_cast<uint16_t>((frame_[9 + 2 * i] << 8) | frame_[10 + 2 * i]);
            }
            if (code == LINK_OK)
                break;
            ++failed;
            // Only silence, a failed send or the unit's refusal cost the error pause: datagrams
            // that were no answer were already waited out within the time-out, and pausing after
            // each of them would let anyone stall the line by sending look-alikes. Prompt retries
            // wait none: their unit rests in the receive thread instead.
            const bool paused = code == LINK_TIMEOUT || code == LINK_SEND || code == LINK_NAK;
            const int pause = prompt || !paused ? 0 : errorPause_.load();
            if (pause > 0)
                Drain(pause);
            else
                std::this_thread::yield();
        }
        if (code != LINK_OK)
            break;
    }
    if (code == LINK_OK && failed > 0)
        revivals_.fetch_add(1);
    ++lineSequence;
    return code;
}

void TWinSocket::CountRead(int code)
{
    if (code >= 0 && code < CounterCount)
        readCounts_[code].fetch_add(1);
}

void TWinSocket::CountWrite(int code)
{
    if (code >= 0 && code < CounterCount)
        writeCounts_[code].fetch_add(1);
}

int32_t TWinSocket::ReadCount(int code) const
{
    return code >= 0 && code < CounterCount ? readCounts_[code].load() : 0;
}

int32_t TWinSocket::WriteCount(int code) const
{
    return code >= 0 && code < CounterCount ? writeCounts_[code].load() : 0;
}

void TWinSocket::ResetCounters()
{
    for (int i = 0; i < CounterCount; ++i) {
        readCounts_[i].store(0);
        writeCounts_[i].store(0);
    }
    revivals_.store(0);
}
