/*
 * Exchanges short text frames with the tool's MCU, relayed by the unit, and moves a tool record
 * item by item. Each transfer method turns a field into an item's payload or back, and Request
 * frames it, sends it and checks the answer. Written items are only staged in the tool until
 * Commit. While a record is written, staged_ and copies_ remember what was touched, so that a
 * failure can put the tool and the unit's copies back, and copyFailed_ tells which side failed.
 * Direction 1 writes and 0 reads.
 */
#include "ToolMcuCom.h"

#include "ToolFile.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
constexpr int kFrameBuffer = 24;
// Six 16-bit words, the size of the reply array.
constexpr int kRelayBytes = 12;
constexpr int kLengthScan = 50;
constexpr char kRefused = 'N';

// A decimal text as the tool sends it: 0 when it is no number.
int64_t DecimalOf(const QByteArray &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

// The last byte is kept for the terminator, so at most size - 1 characters are taken and the rest
// of the field is 0. The size must be at least 1, or size - 1 wraps round.
void CopyText(char *to, size_t size, const QByteArray &from)
{
    std::memset(to, 0, size);
    std::memcpy(to, from.constData(), std::min(size - 1, size_t(from.size())));
}

// Stops at the field's size, so a field filled to its last byte needs no terminator.
QByteArray McuFieldText(const char *field, size_t size) { return QByteArray(field, int(strnlen(field, size))); }

// "%-n.ns": blank-padded, cut to n.
QByteArray McuPadded(const QByteArray &text, int n) { return text.left(n).leftJustified(n, ' '); }
}

bool TToolMcuCommsLine::Exchange(int unit, const uint8_t *frame, int size, int16_t mode, uint16_t reply[6])
{
    return comms_.ExchangeToolMcuFrame(unit, frame, size, mode, reply);
}

bool TToolMcuCommsLine::ReadWords(int unit, int count, const TWordAddress &address, uint16_t *words)
{
    return comms_.ReadWords(unit, 1, count, address, words);
}

bool TToolMcuCommsLine::WriteWords(int unit, int count, const TWordAddress &address, const uint16_t *words)
{
    return comms_.WriteWords(unit, 1, count, address, words);
}

bool TToolMcuCommsLine::WriteCommand(int unit, int16_t code)
{
    // Nobody else's command may land on the word meanwhile; the unit's finishing is not waited for.
    const THandshakeClaim command = comms_.Claim(unit, THandshake::Command);
    const uint16_t word = static_cast<uint16_t>(code);
    return command && comms_.WriteWords(unit, 1, 1, kCommandRegister, &word);
}

bool TToolMcuCommsLine::WriteLinkMode(int unit, int value) { return comms_.WriteToolLinkMode(unit, value); }

// ---------------------------------------------------------------- frames

int TToolMCUCom::FrameLength(const char *frame)
{
    if (!frame)
        return 0;
    // The LF counts in the length, a closing NUL does not, and a NUL in the very first byte does
    // not end the scan. 0 means that no end was found.
    for (int i = 0; i < kLengthScan; ++i) {
        if (frame[i] == '\n')
            return i + 1;
        if (frame[i] == 0 && i > 0)
            return i;
    }
    return 0;
}

// The check is the byte sum modulo 256, sent as two characters of 0x30 plus a nibble, high one
// first: "@A" sums to 0x81 and goes out as "@A81" and LF. Nibbles 10 to 15 become ':' to '?', not
// the letters A to F.
bool TToolMCUCom::Checksum(char *frame, bool build)
{
    if (!frame)
        return false;
    if (build) {
        // Four bytes stay free for the two check characters, the LF and the terminator.
        const size_t n = strnlen(frame, kFrameBuffer - 4);
        uint8_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum = uint8_t(sum + uint8_t(frame[i]));
        frame[n] = char(0x30 + (sum >> 4));
        frame[n + 1] = char(0x30 + (sum & 0x0F));
        frame[n + 2] = '\n';
        frame[n + 3] = 0;
        return true;
    }
    const int length = FrameLength(frame);
    // Measured by its LF only: the check characters are the two bytes before it.
    if (length < 3 || frame[length - 1] != '\n')
        return false;
    uint8_t sum = 0;
    // The sum leaves out the last three bytes: the two check characters and the LF.
    for (int i = 0; i < length - 3; ++i)
        sum = uint8_t(sum + uint8_t(frame[i]));
    const int told = ((frame[length - 3] & 0x0F) << 4) | (frame[length - 2] & 0x0F);
    return told == sum;
}

// Writes the value as n characters of four bits each, high nibble first: 1000 is 0x3E8 and gives
// "3>8" for n = 3. Bits above the n nibbles are dropped, so callers check the range first.
QByteArray TToolMCUCom::Nibbles(uint32_t value, int n)
{
    QByteArray out(n, '0');
    for (int i = n - 1; i >= 0; --i, value >>= 4)
        out[i] = char(0x30 + (value & 0x0F));
    return out;
}

// The reverse of Nibbles: "3>8" gives 1000. Only the low four bits of a character count, and
// beyond eight characters the first ones are shifted out.
uint32_t TToolMCUCom::FromNibbles(const QByteArray &characters)
{
    uint32_t v = 0;
    for (char c : characters)
        v = (v << 4) | (uint8_t(c) & 0x0F);
    return v;
}

// One hex character for the number of decimals, then the digits padded to five: "1.25" becomes
// "200125" and "-0.5" becomes "1-0005", the sign taking one of the five places. A null payload
// only asks whether the text fits.
bool TToolMCUCom::CoefficientPayload(const QString &text, QByteArray *payload)
{
    QString t = text;
    int16_t digits = 0, decimals = 0;
    if (!ConvertDecimalText(t, digits, 0, decimals) || digits < kCoefficientDigitsMin ||
        digits > kCoefficientDigitsMax || decimals < 0 || decimals > kCoefficientDecimalsMax)
        return false;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X%05d", unsigned(decimals), int(digits));
    if (payload)
        *payload = QByteArray(buffer);
    return true;
}

// Reads the layout CoefficientPayload builds: "200125" gives 2 decimals and 125, hence "1.25". The
// caller's text is written only on success.
bool TToolMCUCom::CoefficientText(const QByteArray &payload, QString *text)
{
    if (payload.size() < 2)
        return false;
    bool okDecimals = false, okDigits = false;
    const int decimals = QByteArray(1, payload[0]).toInt(&okDecimals, 16);
    const int digits = payload.mid(1).trimmed().toInt(&okDigits, 10);
    if (!okDecimals || !okDigits || digits < INT16_MIN || digits > INT16_MAX)
        return false;
    QString t;
    int16_t d = int16_t(digits), places = int16_t(decimals);
    if (!ConvertDecimalText(t, d, 1, places))
        return false;
    *text = t;
    return true;
}

// Sends '@', the command, an optional item and the payload, and succeeds only if the answer is
// complete, has a right checksum and is not a refusal. The answer's payload is taken from behind a
// header as long as the request's.
bool TToolMCUCom::Request(char command, char item, const QByteArray &payload, int16_t mode, QByteArray *answer)
{
    char frame[kFrameBuffer] = {};
    int n = 0;
    frame[n++] = '@';
    frame[n++] = command;
    if (item)
        frame[n++] = item;
    // The header is 3 characters with an item and 2 without. With an item that leaves 12 - 3 - 3 =
    // 6 for the payload, which is why longer values are split over several items.
    const int header = n;
    // The relay carries 12 bytes: the header, the payload, two check characters and LF.
    if (header + payload.size() + 3 > kRelayBytes)
        return false;
    // The frame is zeroed beforehand, so the text is terminated where Checksum looks for its end.
    std::memcpy(frame + n, payload.constData(), size_t(payload.size()));
    Checksum(frame, true);
    uint16_t reply[6] = {};
    if (!line_.Exchange(unit_, reinterpret_cast<const uint8_t *>(frame), FrameLength(frame), mode, reply))
        return false;
    char got[kRelayBytes + 1] = {};
    // Each word carries two characters, the low byte first. The thirteenth byte of the buffer
    // stays 0.
    for (int k = 0; k < 6; ++k) {
        got[2 * k] = char(reply[k] & 0xFF);
        got[2 * k + 1] = char(reply[k] >> 8);
    }
    // An answer without its LF within the 12 bytes cannot be measured: not a good one.
    const char *lf = static_cast<const char *>(std::memchr(got, '\n', kRelayBytes));
    if (!lf || !Checksum(got, false) || got[1] == kRefused)
        return false;
    if (answer) {
        // Steps back from the LF over the two check characters. With the LF at 11 and a header of
        // 3, end is 9 and the payload is characters 3 to 8.
        const int end = int(lf - got) - 2;
        *answer = end > header ? QByteArray(got + header, end - header) : QByteArray();
    }
    return true;
}

// The count chooses the form: -1 sends the commit frame without payload, 0 sends the text as it is
// up to its end or LF, and a positive count sends the text's decimal value as that many nibble
// characters.
bool TToolMCUCom::SendCommand(char command, char item, int count, const char *text)
{
    if (count == -1)
        return Request(command, item, QByteArray(), kCommitMode, nullptr);
    QByteArray payload;
    if (text && count == 0) {
        size_t n = 0;
        while (text[n] && text[n] != '\n' && n < kRelayBytes)
            ++n;
        payload = QByteArray(text, int(n));
    } else if (text && count > 0) {
        const int64_t v = DecimalOf(QByteArray(text));
        payload = Nibbles(uint32_t(v), count);
    }
    return Request(command, item, payload, kRequestMode, nullptr);
}

// The caller's buffer must hold 8 bytes: the 12 relayed bytes leave at most 7 payload characters
// without an item, plus the terminator. It is emptied first, so a failure leaves an empty text.
bool TToolMCUCom::ReadItem(char command, char item, bool nibbles, char *out)
{
    if (!out)
        return false;
    out[0] = 0;
    QByteArray payload;
    if (!Request(command, item, QByteArray(), kRequestMode, &payload))
        return false;
    if (nibbles) {
        QByteArray hex;
        // Makes the nibble characters readable as hex: '>' becomes 'E'.
        for (char c : payload)
            hex += "0123456789ABCDEF"[uint8_t(c) & 0x0F];
        payload = hex;
    }
    std::memcpy(out, payload.constData(), size_t(payload.size()));
    out[payload.size()] = 0;
    return true;
}

// ---------------------------------------------------------------- items

bool TToolMCUCom::TransferToolId(char *text, int direction)
{
    if (!text)
        return false;
    // Blanks fill a short ID up to the item's six characters. The text field is taken to be 24
    // bytes in both directions.
    if (direction == 1)
        return WriteItem('A', McuPadded(McuFieldText(text, 24), 6));
    QByteArray p;
    if (!ReadPayload('A', &p))
        return false;
    CopyText(text, 24, p);
    return true;
}

// The type is too long for one item, so 18 padded characters are spread over B, H and I. Reading
// joins the three and keeps 16, and changes the text only when all of them came in.
bool TToolMCUCom::TransferToolType(char *text, int direction)
{
    if (!text)
        return false;
    if (direction == 1) {
        const QByteArray all = McuPadded(McuFieldText(text, 24), 18);
        // A failure stops the chain with earlier parts already staged; TransferRecord withdraws
        // them.
        return WriteItem('B', all.mid(0, 6)) && WriteItem('H', all.mid(6, 6)) && WriteItem('I', all.mid(12, 6));
    }
    QByteArray joined;
    for (char item : {'B', 'H', 'I'}) {
        QByteArray p;
        if (!ReadPayload(item, &p))
            return false;
        joined += p;
    }
    CopyText(text, 24, joined.left(16));
    return true;
}

bool TToolMCUCom::TransferFullScale(int32_t *value, int direction)
{
    if (!value)
        return false;
    if (direction == 1) {
        // "%6.6d" of a negative or seven-digit value no longer fits the item.
        if (*value < 0 || *value > 999999)
            return false;
        // Zeros fill the six places: 500 is sent as "000500".
        return WriteItem('C', QByteArray::number(*value).rightJustified(6, '0'));
    }
    QByteArray p;
    if (!ReadPayload('C', &p))
        return false;
    *value = int32_t(DecimalOf(p));
    return true;
}

bool TToolMCUCom::TransferFullScaleVoltage(int16_t *count, int direction)
{
    if (!count)
        return false;
    const char item = 'D';
    if (direction == 1)
        return *count >= 0 && *count <= 4095 && WriteItem(item, Nibbles(uint32_t(*count), 3));
    QByteArray p;
    if (!ReadPayload(item, &p))
        return false;
    *count = int16_t(FromNibbles(p));
    return true;
}

bool TToolMCUCom::TransferCalVoltage(int16_t *count, int direction)
{
    if (!count)
        return false;
    if (direction == 1)
        return *count >= 0 && *count <= 4095 && WriteItem('E', Nibbles(uint32_t(*count), 3));
    QByteArray p;
    if (!ReadPayload('E', &p))
        return false;
    *count = int16_t(FromNibbles(p));
    return true;
}

// Unlike the ID, the date is cut to six characters but not padded.
bool TToolMCUCom::TransferProofreadDate(char *text, int direction)
{
    if (!text)
        return false;
    if (direction == 1)
        return WriteItem('F', McuFieldText(text, 12).left(6));
    QByteArray p;
    if (!ReadPayload('F', &p))
        return false;
    CopyText(text, 12, p);
    return true;
}

// Five places hold the largest 16-bit value, 65535.
bool TToolMCUCom::TransferEfficiency(uint16_t *value, int direction)
{
    if (!value)
        return false;
    if (direction == 1)
        return WriteItem('G', QByteArray::number(*value).rightJustified(5, '0'));
    QByteArray p;
    if (!ReadPayload('G', &p))
        return false;
    *value = uint16_t(DecimalOf(p));
    return true;
}

// Splits a number over two items of six digits: 1234567 becomes "000001" and "234567". Reading
// joins the texts before converting, so the zeros in the second half keep their weight. The value
// must not be null; the callers see to that.
bool TToolMCUCom::TransferTwelveDigits(char first, char second, int64_t *value, int direction)
{
    if (direction == 1) {
        if (*value < 0 || *value > 999999999999LL)
            return false;
        const QByteArray all = QByteArray::number(qlonglong(*value)).rightJustified(12, '0');
        return WriteItem(first, all.left(6)) && WriteItem(second, all.mid(6));
    }
    QByteArray a, b;
    if (!ReadPayload(first, &a) || !ReadPayload(second, &b))
        return false;
    *value = DecimalOf(a + b);
    return true;
}

// Writes the low 32 bits as two words, high word first: 70000 goes out as 0x0001 and 0x1170. A
// failure sets copyFailed_, by which TransferRecord tells a lost unit copy from a refusing tool.
bool TToolMCUCom::WriteUnitCopy(const TWordAddress &address, int64_t value)
{
    const uint32_t v = uint32_t(value);
    const uint16_t words[2] = {uint16_t(v >> 16), uint16_t(v & 0xFFFF)};
    // Kept so that a record write that fails later can give the unit its copy back.
    TUnitCopy copy{address, {}};
    // If the old words cannot be read, the write still goes ahead, but there is nothing to restore
    // later.
    const bool known = line_.ReadWords(unit_, 2, address, copy.before);
    if (line_.WriteWords(unit_, 2, address, words)) {
        if (known)
            copies_.push_back(copy);
        return true;
    }
    copyFailed_ = true;
    return false;
}

bool TToolMCUCom::TransferOperationCount(int32_t *value, int direction)
{
    if (!value)
        return false;
    int64_t v = *value;
    if (!TransferTwelveDigits('J', 'K', &v, direction))
        return false;
    // The unit's copy follows only once the tool has taken both items.
    if (direction == 1)
        return WriteUnitCopy(kOperationTotal, v);
    // Twelve digits can exceed the 32-bit field; such a count is refused, not cut.
    if (v > INT32_MAX)
        return false;
    *value = int32_t(v);
    return true;
}

bool TToolMCUCom::TransferRunningDistance(float *metres, int direction)
{
    if (!metres)
        return false;
    int64_t v = 0;
    if (direction == 1) {
        if (!std::isfinite(*metres) || *metres < 0.0f)
            return false;
        // The item counts thousandths, so 12.345 is sent as 12345. The small addition keeps a
        // value just below its thousandth from being cut to the one before.
        v = int64_t((double(*metres) + 0.0001) * 1000.0);
    }
    if (!TransferTwelveDigits('L', 'M', &v, direction))
        return false;
    if (direction == 1)
        return v <= INT32_MAX && WriteUnitCopy(kMovedDistanceTotal, v);
    *metres = float(double(v) * 0.001);
    return true;
}

bool TToolMCUCom::TransferCoefficient(char item, char *text, int direction)
{
    if (!text)
        return false;
    if (direction == 1) {
        // The text is checked and converted before anything is sent, so a coefficient that does
        // not fit stages nothing.
        QByteArray payload;
        if (!CoefficientPayload(QString::fromLatin1(McuFieldText(text, 16)), &payload))
            return false;
        return WriteItem(item, payload);
    }
    QByteArray p;
    QString t;
    if (!ReadPayload(item, &p) || !CoefficientText(p, &t))
        return false;
    CopyText(text, 16, t.toLatin1());
    return true;
}

bool TToolMCUCom::WriteItem(char item, const QByteArray &payload)
{
    // Counted before the exchange: a lost answer may still have staged it.
    if (!staged_.contains(item))
        staged_ += item;
    return Request('D', item, payload, kRequestMode, nullptr);
}

void TToolMCUCom::WithdrawStaged()
{
    // The tool has no "forget": its staged items are overwritten with what it reads as committed,
    // so a commit from anywhere later changes nothing of this record. An item the tool refuses to
    // read was refused when written too, and is not staged.
    const QByteArray items = staged_;
    // Runs over its own copy of the list, because WriteItem works on staged_ as well.
    for (char item : items) {
        QByteArray committed;
        if (ReadPayload(item, &committed))
            WriteItem(item, committed);
    }
    // The unit's copies get back the words they had.
    for (const TUnitCopy &copy : copies_)
        line_.WriteWords(unit_, 2, copy.address, copy.before);
}

// Reading and writing treat a failed group differently: a read goes on with the remaining groups,
// a write stops at once and withdraws what was staged. With commit false, a good write leaves its
// items staged in the tool.
int TToolMCUCom::TransferRecord(STTOOLMCUDATA *record, int direction, bool commit)
{
    if (!record)
        return MCU_RECORD_FAILED;
    // What an earlier transfer left here must not be withdrawn on behalf of this one.
    copyFailed_ = false;
    staged_.clear();
    copies_.clear();
    STTOOLMCUDATA &r = *record;
    // Clears only the part of the record that the items fill; the rest keeps its content.
    if (direction == 0)
        std::memset(&r, 0, kToolMcuItemBytes);
    const std::function<bool()> groups[] = {
        [&] { return TransferToolId(r.ToolID, direction); },
        [&] { return TransferToolType(r.ToolType, direction); },
        [&] { return TransferFullScale(&r.FullScale, direction); },
        [&] { return TransferFullScaleVoltage(&r.FullScaleVoltage, direction); },
        [&] { return TransferCalVoltage(&r.CalVoltage, direction); },
        [&] { return TransferProofreadDate(r.ProofreadDate, direction); },
        [&] { return TransferEfficiency(&r.Efficiency, direction); },
        [&] { return TransferOperationCount(&r.OperationCount, direction); },
        [&] { return TransferRunningDistance(&r.RunningDistance, direction); },
        [&] { return TransferCoefficientA(r.CoefficientA, direction); },
        [&] { return TransferCoefficientB(r.CoefficientB, direction); },
        [&] { return TransferCoefficientC(r.CoefficientC, direction); },
    };
    int good = 0;
    for (const auto &group : groups) {
        // A read group that fails keeps its cleared field; the others still come in.
        STTOOLMCUDATA before = r;
        if (group()) {
            ++good;
            continue;
        }
        if (direction == 0 && !copyFailed_) {
            std::memcpy(&r, &before, kToolMcuItemBytes);
            continue;
        }
        // A write that went wrong must leave the tool's calibration as it was, committed or not.
        if (direction == 1) {
            const bool copyFailed = copyFailed_;
            WithdrawStaged();
            copyFailed_ = copyFailed;
        }
        return copyFailed_ ? MCU_RECORD_COPY_FAILED : MCU_RECORD_FAILED;
    }
    // A read with a failed group ends here, although the other fields are filled in. The number
    // must match the list of groups above.
    if (good != 12)
        return MCU_RECORD_FAILED;
    if (direction == 1 && commit && !Commit()) {
        // Unconfirmed: what the tool still holds staged must not wait for somebody else's commit.
        WithdrawStaged();
        return MCU_RECORD_FAILED;
    }
    return MCU_RECORD_DONE;
}

// The tool commits first; the unit gets its command only when the tool has confirmed.
bool TToolMCUCom::Commit()
{
    if (!SendCommand('E', 0, -1, nullptr))
        return false;
    return line_.WriteCommand(unit_, kCommitCommand);
}

// For a write, all three texts are checked before the link is touched, and badCoefficient_ names
// the first that does not fit. In the other direction the texts are read into a local buffer and
// not handed back, so the result only tells whether they could be read.
bool TToolMCUCom::WriteCoefficients(const char *a, const char *b, int direction, const char *c)
{
    badCoefficient_ = 0;
    const char *texts[3] = {a, b, c};
    const char names[3] = {'a', 'b', 'c'};
    if (direction == 1)
        for (int i = 0; i < 3; ++i)
            if (!texts[i] || !CoefficientFits(QString::fromLatin1(texts[i]))) {
                badCoefficient_ = names[i];
                return false;
            }
    // Mode 2 is set before the items and 0 after them. The loop ends through ok instead of
    // returning, so the mode is set back after a failed item too.
    line_.WriteLinkMode(unit_, 2);
    bool ok = true;
    const char items[3] = {'N', 'O', 'P'};
    for (int i = 0; i < 3 && ok; ++i) {
        char buffer[16] = {};
        // One byte less than the buffer, so the zeroed last one ends the text.
        if (texts[i])
            std::strncpy(buffer, texts[i], sizeof buffer - 1);
        ok = TransferCoefficient(items[i], buffer, direction);
    }
    if (ok && direction == 1)
        ok = Commit();
    line_.WriteLinkMode(unit_, 0);
    return ok;
}

// The count is relative to 2048 and to the unit's zero setting: the answer ";;8" is 3000, and with
// a zero of 12 the count is 3000 - 2048 - 12 = 940. Both results are written only when both reads
// succeeded.
bool TToolMCUCom::ReadAdCount(int16_t *count, int16_t *zero)
{
    if (!count || !zero)
        return false;
    QByteArray p;
    if (!Request('A', 0, QByteArray(), kRequestMode, &p) || p.isEmpty())
        return false;
    uint16_t offset = 0;
    if (!line_.ReadWords(unit_, 1, kZeroSettingValue, &offset))
        return false;
    *zero = int16_t(offset);
    *count = int16_t(int(FromNibbles(p)) - 2048 - *zero);
    return true;
}

bool TToolMCUCom::SendCalSwitch(bool on) { return Request('H', on ? 'C' : 'D', QByteArray(), kRequestMode, nullptr); }

// The text is cut to size - 1 characters. Without an item an answer has at most 7, so 8 bytes hold
// all of it.
bool TToolMCUCom::ReadVersion(char *text, size_t size)
{
    if (!text || size == 0)
        return false;
    QByteArray p;
    if (!Request('J', 0, QByteArray(), kRequestMode, &p))
        return false;
    CopyText(text, size, p);
    return true;
}
