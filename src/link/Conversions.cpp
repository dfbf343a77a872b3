// Value conversions between PC records and unit words, the BCD date-time, the command register
// and the parameter mailbox: the conventions every typed transfer is built on.
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <cmath>
#include <cstring>

namespace {
// A command that stays pending is given up after 400 + 60 * 100 = 6400 ms of waiting, not counting
// the transfers and the waits before repeated reads.
constexpr int kCommandFirstWaitMs = 400;
constexpr int kCommandPollMs = 100;
constexpr int kCommandPolls = 60;
constexpr int kMailboxWaitMs = 30;

void PutLong(uint16_t *unit, int32_t v)
{
    // The unit holds the high word first: 0x00012345 goes out as 0x0001, 0x2345. Going through
    // unsigned keeps the bit pattern of negative values, so -2 becomes 0xFFFF, 0xFFFE.
    const uint32_t u = static_cast<uint32_t>(v);
    unit[0] = static_cast<uint16_t>(u >> 16);
    unit[1] = static_cast<uint16_t>(u);
}

int32_t GetLong(const uint16_t *unit)
{
    return static_cast<int32_t>((static_cast<uint32_t>(unit[0]) << 16) | unit[1]);
}

// Truncates towards zero into int32; false when the value has no int32 form.
bool ToInt32(double v, int32_t *out)
{
    if (!std::isfinite(v))
        return false;
    const double t = std::trunc(v);
    // The range is checked after truncation, so 2147483647.9 still fits. It has to come before the
    // cast, which is undefined for a value outside int32.
    if (t < -2147483648.0 || t > 2147483647.0)
        return false;
    *out = static_cast<int32_t>(t);
    return true;
}

// The nibbles are not checked here: 0x47 gives 47, but 0x1F gives 25. The date and time checks of
// the decoder have to catch what results.
int Bcd(int byte) { return ((byte >> 4) & 0x0F) * 10 + (byte & 0x0F); }
// Valid for 0 to 99 only, since a larger value spills out of its byte.
int ToBcd(int value) { return ((value / 10) << 4) | (value % 10); }
}

// Direction 0 goes from unit to PC, anything else from PC to unit, as in the other converters.
// memcpy allows a record field at any alignment, and the returned pointer is the next unit word,
// so calls can be chained through a record.
uint16_t *TWinComms::ConvertShort(void *pc, uint16_t *unit, int direction)
{
    uint16_t v;
    if (direction == 0) {
        std::memcpy(&v, unit, sizeof v);
        std::memcpy(pc, &v, sizeof v);
    } else {
        std::memcpy(&v, pc, sizeof v);
        std::memcpy(unit, &v, sizeof v);
    }
    return unit + 1;
}

uint16_t *TWinComms::ConvertLong(void *pc, uint16_t *unit, int direction)
{
    if (direction == 0) {
        uint16_t w[2];
        std::memcpy(w, unit, sizeof w);
        const int32_t v = GetLong(w);
        std::memcpy(pc, &v, sizeof v);
    } else {
        int32_t v;
        std::memcpy(&v, pc, sizeof v);
        uint16_t w[2];
        PutLong(w, v);
        std::memcpy(unit, w, sizeof w);
    }
    return unit + 2;
}

// ok is only ever set to false, so one flag can gather the result of a whole chain if the caller
// starts it at true. A failed conversion still stores 0 and advances by two words, which keeps the
// following items in place. Reading 12345 with divisor 100 gives 123.45.
uint16_t *TWinComms::ConvertScaled(void *pc, uint16_t *unit, int direction, int32_t divisor, bool *ok)
{
    if (direction == 0) {
        uint16_t w[2];
        std::memcpy(w, unit, sizeof w);
        float f = 0.0f;
        if (divisor >= 1)
            f = static_cast<float>(static_cast<double>(GetLong(w)) / divisor);
        else if (ok)
            *ok = false;
        std::memcpy(pc, &f, sizeof f);
    } else {
        float f;
        std::memcpy(&f, pc, sizeof f);
        // The bias makes 1.23 go out as 123 even when the float holds 1.2299999.
        const double biased = f >= 0.0f ? f + 0.0001 : f - 0.0001;
        int32_t v = 0;
        // The bias points away from zero on both sides: -1.23 with divisor 100 becomes -123.01,
        // which truncates to -123.
        if (divisor < 1 || !ToInt32(biased * divisor, &v)) {
            v = 0;
            if (ok)
                *ok = false;
        }
        uint16_t w[2];
        PutLong(w, v);
        std::memcpy(unit, w, sizeof w);
    }
    return unit + 2;
}

uint16_t *TWinComms::ConvertQ16(void *pc, uint16_t *unit, int direction, bool *ok)
{
    if (direction == 0) {
        uint16_t w[2];
        std::memcpy(w, unit, sizeof w);
        const float f = static_cast<float>(static_cast<double>(GetLong(w)) / 65536.0);
        std::memcpy(pc, &f, sizeof f);
    } else {
        float f;
        std::memcpy(&f, pc, sizeof f);
        int32_t v = 0;
        // 1.5 becomes 98304, words 0x0001 and 0x8000. No bias is added, so finer fractions are cut
        // towards zero. 32768.0 is already one step too large and goes out as 0 with ok false.
        if (!ToInt32(static_cast<double>(f) * 65536.0, &v)) {
            v = 0;
            if (ok)
                *ok = false;
        }
        uint16_t w[2];
        PutLong(w, v);
        std::memcpy(unit, w, sizeof w);
    }
    return unit + 2;
}

uint8_t *TWinComms::CopyDirected(void *pc, void *unit, int direction, int n)
{
    // A count of zero or less copies nothing and returns the unit pointer unchanged.
    if (n > 0) {
        if (direction == 0)
            std::memmove(pc, unit, static_cast<size_t>(n));
        else
            std::memmove(unit, pc, static_cast<size_t>(n));
    }
    return static_cast<uint8_t *>(unit) + (n > 0 ? n & ~1 : 0);
}

void TWinComms::SwapBytes(void *bytes, int n)
{
    // With an odd n the buffer must have n + 1 bytes: n = 3 also touches p[3]. A second call with
    // the same n restores the original order.
    uint8_t *p = static_cast<uint8_t *>(bytes);
    // An odd count still exchanges the last byte with the one behind it (a text's terminator),
    // so the last character lands in the high byte of its word.
    for (int i = 0; i < n; i += 2) {
        const uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

int DecodeBcdDateTime(const uint16_t words[3], QDateTime *dateTime)
{
    QDate date;
    QTime time;
    // The parts go through locals because DecodeBcdDateParts writes both outputs without a null
    // check, while dateTime may be null here.
    const int valid = DecodeBcdDateParts(words, &date, &time);
    if (dateTime)
        *dateTime = QDateTime(date, time);
    return valid;
}

int DecodeBcdDateParts(const uint16_t words[3], QDate *dateOut, QTime *timeOut)
{
    const int year = 2000 + Bcd(words[0] >> 8);
    const int month = Bcd(words[0] & 0xFF);
    const int day = Bcd(words[1] >> 8);
    const int code = Bcd(words[1] & 0xFF);
    const int minute = Bcd(words[2] >> 8);
    const int second = Bcd(words[2] & 0xFF);
    // The hour is a 12-hour code with 20 added for the afternoon: 12 is midnight, 1 to 11 the
    // morning, 32 noon and 21 to 31 the hours 13 to 23. A code above 32 gives hour 25 or more,
    // which QTime rejects.
    int hour;
    if (code == 12)
        hour = 0;
    else if (code < 12)
        hour = code;
    else if (code == 32)
        hour = 12;
    else
        hour = code - 8;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, 0);
    // Date and time stand or fall together, so a bad minute also replaces a good date with the
    // fallback.
    const bool valid = date.isValid() && time.isValid();
    *dateOut = valid ? date : QDate(2000, 1, 1);
    *timeOut = valid ? time : QTime(0, 0, 0);
    return valid ? 1 : 0;
}

int EncodeBcdDateTime(const QDateTime &dateTime, uint16_t words[3])
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    // Two BCD digits hold the year of the century only.
    if (!dateTime.isValid() || d.year() < 2000 || d.year() > 2099) {
        // Three zero words have month 0, so decoding them reports invalid too.
        words[0] = words[1] = words[2] = 0;
        return 0;
    }
    const int h = t.hour();
    // The inverse of the decoder's hour rule. Day 9 at 13:07:30 gives code 21 and the words 0x0921
    // and 0x0730.
    const int code = h == 0 ? 12 : h < 12 ? h : h == 12 ? 32 : h + 8;
    words[0] = static_cast<uint16_t>((ToBcd(d.year() - 2000) << 8) | ToBcd(d.month()));
    words[1] = static_cast<uint16_t>((ToBcd(d.day()) << 8) | ToBcd(code));
    words[2] = static_cast<uint16_t>((ToBcd(t.minute()) << 8) | ToBcd(t.second()));
    return 1;
}

// Writes the code to the command register and polls until the unit sets it back to zero, which
// returns 0. Another nonzero value returns 2. A refused claim, a failed transfer or wait, or
// running out of polls returns 1.
int TWinComms::RunCommand(int unit, int16_t code)
{
    // The claim lives until the method returns, so it spans the write and all the polls.
    const THandshakeClaim claim = Claim(unit, THandshake::Command);
    if (!claim)
        return 1;
    uint16_t word = static_cast<uint16_t>(code);
    if (!WriteWords(unit, 1, 1, kCommandRegister, &word))
        return 1;
    if (!Wait(kCommandFirstWaitMs))
        return 1;
    // Starting from the code itself means that code 0 needs no polling and returns 0 after the
    // first wait.
    uint16_t last = static_cast<uint16_t>(code);
    for (int i = 0; i < kCommandPolls && last != 0; ++i) {
        uint16_t seen = 0;
        if (!ReadWords(unit, 1, 1, kCommandRegister, &seen)) {
            // One failed read is forgiven after a pause, but a second in a row ends the command.
            if (!Wait(kCommandPollMs) || !ReadWords(unit, 1, 1, kCommandRegister, &seen))
                return 1;
        }
        if (seen != 0 && seen != static_cast<uint16_t>(code))
            return 2;
        if (seen != 0 && !Wait(kCommandPollMs))
            return 1;
        last = seen;
    }
    return last == 0 ? 0 : 1;
}

bool TWinComms::TransferMailboxItem(int unit, int item, int mode, uint16_t words[8])
{
    // Any other mode counts as success without touching the unit or the words, and this is decided
    // before unit and item are checked.
    if (mode != 0 && mode != 1)
        return true;
    if (unit < 1 || unit > kUnitCount || item < 0 || item > 0xFFFF)
        return false;
    const THandshakeClaim claim = Claim(unit, THandshake::Mailbox);
    if (!claim)
        return false;
    uint16_t box[kMailboxWords] = {};
    // Word 0 is the request, 1 to read and 2 to write, word 1 the item, and the eight data words
    // follow from word 2.
    box[1] = static_cast<uint16_t>(item);
    if (mode == 0) {
        box[0] = 1;
        // A read request sends only the request and item words, since the data comes back from the
        // unit.
        if (!WriteWords(unit, 1, 2, kMailbox, box) || !Wait(kMailboxWaitMs))
            return false;
        uint16_t answer[kMailboxWords] = {};
        // A request word that is not back at 0 means the unit has not completed the request, so
        // the data beside it is not used.
        if (!ReadWords(unit, 1, kMailboxWords, kMailbox, answer) || answer[0] != 0)
            return false;   // the caller's words stay as they were
        std::memcpy(words, answer + 2, 8 * sizeof(uint16_t));
        return true;
    }
    box[0] = 2;
    std::memcpy(box + 2, words, 8 * sizeof(uint16_t));
    if (!WriteWords(unit, 1, kMailboxWords, kMailbox, box) || !Wait(kMailboxWaitMs))
        return false;
    uint16_t status = 1;
    // After a write only the request word matters, so one word is read back, and it must be 0.
    return ReadWords(unit, 1, 1, kMailbox, &status) && status == 0;
}

bool TWinComms::TransferSettingItem(int unit, int item, int mode, uint16_t words[8])
{
    return TransferMailboxItem(unit, item, mode, words);
}
