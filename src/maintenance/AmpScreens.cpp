/*
 * Holds the calculations and text rules behind the amplifier screens, without any window code. It
 * reads the bit lists from an ini file, works out which bits are down or shown, computes and packs
 * torque values, and checks a typed message. Group 0 marks a bit as not in use, and ReadSide,
 * ClickBit and ShownBits must agree on that.
 */
#include "AmpScreens.h"

#include "CommaText.h"
#include "IniFile.h"

namespace AmpScreens {

namespace {
// Keys count from 1 and bits from 0, so key 01 fills bits[0]. A missing key gives the text "bit
// 00", whose start is not a number, so the bit gets group 0.
void ReadSide(const TMemIniFile &ini, const QString &section, TAmpBit bits[kBits])
{
    for (int n = 1; n <= kBits; ++n) {
        const QString key = QString::asprintf("%2.2d", n);
        const QString value = ini.ReadString(section, key, QString::asprintf("bit %2.2d", n - 1));
        const QStringList fields = CommaTextSplit(value);
        int group = 0;
        if (!IniParseInt(fields.value(0).trimmed(), &group))
            group = 0;
        bits[n - 1].Group = group;
        bits[n - 1].Caption = fields.value(1);
    }
}

// One character that is not a hex digit makes the whole result 0, as does empty text: "G1" gives
// 0, "1A2" gives A2, which is 162.
int HexByte(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = !t.isEmpty();
    for (QChar c : t)
        ok = ok && ((c >= u'0' && c <= u'9') || (c.toUpper() >= u'A' && c.toUpper() <= u'F'));
    if (!ok)
        return 0;
    // Only the last two digits survive the cut to a byte.
    return t.right(2).toInt(nullptr, 16);
}
} // namespace

void ReadAmpIoList(const QString &path, TAmpBit input[kBits], TAmpBit output[kBits])
{
    const TMemIniFile ini(path);
    ReadSide(ini, QStringLiteral("Input"), input);
    ReadSide(ini, QStringLiteral("Output"), output);
}

// Bits of one group exclude each other. With bits 0 and 1 in group 2 and down at 0x01, a click on
// bit 1 gives 0x03, then bit 0 is released, leaving 0x02; a second click gives 0x00. A bit outside
// the range changes nothing.
uint8_t ClickBit(const TAmpBit bits[kBits], uint8_t down, int bit)
{
    if (bit < 0 || bit >= kBits)
        return down;
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    const int group = bits[bit].Group;
    if (group == 0)
        return static_cast<uint8_t>(down & ~mask);
    down ^= mask;
    if (down & mask)
        for (int b = 0; b < kBits; ++b)
            if (b != bit && bits[b].Group == group)
                down &= static_cast<uint8_t>(~(1u << b));
    return down;
}

// Word 0x0005 with bit 2 in group 0 shows 0x01.
uint8_t ShownBits(const TAmpBit bits[kBits], uint16_t word)
{
    uint8_t shown = 0;
    for (int b = 0; b < kBits; ++b)
        if (bits[b].Group != 0 && (word & (1u << b)))
            shown |= static_cast<uint8_t>(1u << b);
    return shown;
}

bool EarlyTorqueInterface(int32_t versionPairs)
{
    // The first number is in the high half, the second in the low: 0x0001002C is 1 and 44, so
    // early; 1 and 45 is not.
    const int first = versionPairs >> 16;
    const int second = versionPairs & 0xFFFF;
    return first == 1 && second < 45;
}

// Offset 5, gain 7 and target 15 give (50 + 105) / 10 = 15. An early interface takes the gain
// unchanged.
int TorqueDac(bool early, int targetVolts, int gain, int offset)
{
    if (early)
        return gain;
    // In tenths, whole numbers throughout: gain x 0.1 x target in floating point could land a
    // hair below a whole value and truncate one too low. The whole sum is truncated.
    return (offset * 10 + gain * targetVolts) / 10;
}

bool DacSendable(int dac) { return dac >= 0 && dac <= 1023; }

// The offset is cut to 16 bits first, or the sign bits of a negative one would overwrite the gain.
// Gain 2 with offset -1 packs to 0x0002FFFF, and UnpackGainOffset returns 2 and -1.
int32_t PackGainOffset(int gain, int offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(gain) << 16 | static_cast<uint16_t>(offset));
}

void UnpackGainOffset(int32_t value, int *gain, int *offset)
{
    *gain = static_cast<int>(static_cast<uint32_t>(value) >> 16);
    *offset = static_cast<int16_t>(value & 0xFFFF);
}

QString VoltageText(int32_t hundredths)
{
    return QString::asprintf("%1.2f", hundredths * 0.01);
}

void TTorqueSession::Start(int32_t savedSetting, int32_t versionPairs)
{
    saved_ = savedSetting;
    early_ = EarlyTorqueInterface(versionPairs);
}

// The message is written only on success. Bad number fields become 0 and do not refuse; only the
// data text can.
bool ParseAmpMessage(const QString &unit, const QString &station, const QString &command, const QString &dataNo,
                     const QString &data, TAmpMessage *message, QString *refusal)
{
    TAmpMessage m;
    bool ok = false;
    m.Unit = unit.trimmed().toInt(&ok);
    if (!ok)
        m.Unit = 0;
    m.Station = static_cast<uint8_t>(HexByte(station));
    m.Command = static_cast<uint8_t>(HexByte(command));
    m.DataNo = static_cast<uint8_t>(HexByte(dataNo));
    for (QChar c : data)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            if (refusal)
                *refusal = QStringLiteral("The data holds a character the amplifier does not take.");
            return false;
        }
    if (data.size() > kMaxDataText) {
        if (refusal)
            *refusal = QStringLiteral("The data holds %1 characters; the amplifier takes at most %2.")
                           .arg(data.size())
                           .arg(kMaxDataText);
        return false;
    }
    // Only 0x20 to 0x7E got this far, so each character becomes exactly one byte.
    m.Data = data.toLatin1();
    if (message)
        *message = m;
    return true;
}

QString ReplyLine(const QByteArray &text)
{
    return text.isEmpty() ? QStringLiteral("No data OK") : QString::fromLatin1(text);
}

} // namespace AmpScreens
