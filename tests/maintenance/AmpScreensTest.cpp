// The servo-amplifier screens' logic: bit names and button groups, the DAC rule, the torque
// session's restore, and the free message fields.
#include "AmpScreens.h"

#include "TempFolder.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace AmpScreens;

TEST(AmpScreens, BitNamesFromTheListFile)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("M3jaIOlist.dls"));
    TAmpBit in[kBits], out[kBits];
    // Without the file every bit falls back to group 0 and its own two-digit number as caption.
    ReadAmpIoList(path, in, out);   // missing
    for (int b = 0; b < kBits; ++b) {
        EXPECT_EQ(in[b].Group, 0);
        EXPECT_EQ(in[b].Caption, QString::asprintf("%2.2d", b));
        EXPECT_EQ(out[b].Caption, QString::asprintf("%2.2d", b));
    }
    EXPECT_EQ(ShownBits(in, 0xFF), 0) << "group 0 buttons never show a bit";
    EXPECT_EQ(ClickBit(in, 0, 3), 0) << "nor can they be set";

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Keys count from 1 while the arrays count from 0, so 01 fills in[0] and 08 fills out[7].
    // Quotes keep the blanks in a caption, and a group that is not a number reads as 0.
    f.write("[Input]\r\n01=5,Alarm reset\r\n02=3,\"bit 01 : Stop\"\r\n03=x,Free\r\n[Output]\r\n08=9,Ready\r\n");
    f.close();
    ReadAmpIoList(path, in, out);
    EXPECT_EQ(in[0].Group, 5);
    EXPECT_EQ(in[0].Caption, QStringLiteral("Alarm")) << "a blank ends the field";
    EXPECT_EQ(in[1].Caption, QStringLiteral("bit 01 : Stop"));
    EXPECT_EQ(in[2].Group, 0);
    // Key 04 is not in the file, so bit 3 shows the default caption, its number counted from 0.
    EXPECT_EQ(in[3].Caption, QStringLiteral("03"));
    EXPECT_EQ(out[7].Group, 9);
    EXPECT_EQ(out[7].Caption, QStringLiteral("Ready"));
}

TEST(AmpScreens, ButtonGroups)
{
    TAmpBit bits[kBits];
    // Bits 2 and 3 share group 3 and exclude each other; bit 4 is in group 0 and cannot be
    // pressed; the others stand alone in their groups.
    const int groups[kBits] = {1, 2, 3, 3, 0, 4, 5, 6};
    for (int b = 0; b < kBits; ++b)
        bits[b].Group = groups[b];
    struct Case {
        uint8_t down;
        int bit;
        uint8_t after;
    };
    // A click affects only its own group: with 0x05 down, clicking bit 1 adds 0x02 and leaves bits
    // 0 and 2, giving 0x07. Bit 8 is past the last button and changes nothing.
    const Case cases[] = {
        {0x00, 0, 0x01}, {0x01, 0, 0x00},   // a free toggle, released by a second click
        {0x04, 3, 0x08},                    // the other button of group 3 is released
        {0x08, 3, 0x00},
        {0x03, 4, 0x03},                    // group 0 stays up
        {0x05, 1, 0x07},
        {0x05, 8, 0x05},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClickBit(bits, c.down, c.bit), c.after) << int(c.down) << "/" << c.bit;
    // Bit 8 is dropped as out of range and bit 4 as group 0, so 0x1FF becomes 0xEF.
    EXPECT_EQ(ShownBits(bits, 0x1FF), 0xEF);
}

TEST(AmpScreens, TorqueDacRule)
{
    struct Case {
        bool early;
        int target, gain, offset;
        int dac;
        bool sendable;
    };
    // Normally the DAC is target * gain / 10 + offset: 10 * 800 / 10 + 500 = 1300. In the -22
    // case, truncating 77.7 before adding -100 would give -23 instead. The values accepted for
    // sending include both 0 and 1023, while 1024 and negative ones are refused.
    const Case cases[] = {
        {false, 10, 800, 500, 1300, false},
        {false, 5, 800, -1024, -624, false},
        {false, 3, 777, 0, 233, true},        // 233.1 truncated
        {false, 0, 500, 0, 0, true},
        {false, 10, 1024, -1, 1023, true},
        {false, 1, 777, -100, -22, false},    // -22.3: the whole sum is truncated towards zero
        {true, 10, 1024, 500, 1024, false},   // early: the gain is the DAC
        {true, 3, 800, -1024, 800, true},
    };
    for (const Case &c : cases) {
        const int dac = TorqueDac(c.early, c.target, c.gain, c.offset);
        EXPECT_EQ(dac, c.dac) << c.target << "/" << c.gain << "/" << c.offset;
        EXPECT_EQ(DacSendable(dac), c.sendable) << dac;
    }
    // The upper 16 bits must be 1 and the lower 16 below 45; a lower number under another upper
    // half does not count as early.
    EXPECT_TRUE(EarlyTorqueInterface(1 << 16 | 44));
    EXPECT_FALSE(EarlyTorqueInterface(1 << 16 | 45));
    EXPECT_FALSE(EarlyTorqueInterface(2 << 16 | 10));
    EXPECT_FALSE(EarlyTorqueInterface(0 << 16 | 10));

    int gain = 0, offset = 0;
    // The offset comes back from 16 bits, so its sign must be restored for -1024 to survive the
    // round trip.
    UnpackGainOffset(PackGainOffset(800, -1024), &gain, &offset);
    EXPECT_EQ(gain, 800);
    EXPECT_EQ(offset, -1024);
    // The gain sits in the upper half (800 is 0x0320) and the offset in the lower. Without
    // masking, the sign bits of -1 would overwrite the gain.
    EXPECT_EQ(PackGainOffset(800, -1), int32_t(0x0320FFFF));
    EXPECT_EQ(VoltageText(-123), QStringLiteral("-1.23"));
}

TEST(AmpScreens, TorqueSessionRestoresUnlessTransmitted)
{
    TTorqueSession s;
    s.Shown();
    // The first value is a packed pair, gain 800 and offset 100, kept as the one to restore. The
    // second has the form EarlyTorqueInterface takes, and its upper half of 2 makes the session
    // not early.
    s.Start(0x03200064, 2 << 16 | 3);
    EXPECT_FALSE(s.Early());
    EXPECT_EQ(s.Saved(), 0x03200064);
    EXPECT_FALSE(s.RestoreAtEnd()) << "nothing changed since the show";
    s.SpinChanged();
    EXPECT_TRUE(s.RestoreAtEnd());
    s.Transmitted();
    EXPECT_FALSE(s.RestoreAtEnd());
    // Transmitting only settles the changes made so far; another spin change makes a restore due
    // again.
    s.SpinChanged();
    EXPECT_TRUE(s.RestoreAtEnd());
}

TEST(AmpScreens, FreeMessageFields)
{
    TAmpMessage m;
    QString refusal;
    ASSERT_TRUE(ParseAmpMessage("3", "0", "1FF", "x", "", &m, &refusal));
    EXPECT_EQ(m.Unit, 3);
    EXPECT_EQ(m.Station, 0);
    EXPECT_EQ(m.Command, 0xFF) << "cut to a byte";
    EXPECT_EQ(m.DataNo, 0) << "not a number";
    EXPECT_TRUE(m.Data.isEmpty());
    // "a" gives unit 0, so that field is not read as hexadecimal, whereas command "33" is.
    // Seventeen data characters are still accepted; one more is refused below.
    ASSERT_TRUE(ParseAmpMessage("a", "0x1", "33", "86", QString(17, QLatin1Char('A')), &m, &refusal));
    EXPECT_EQ(m.Unit, 0);
    EXPECT_EQ(m.Station, 0) << "a prefix is not a hexadecimal number";
    EXPECT_EQ(m.Command, 0x33);
    EXPECT_EQ(m.Data.size(), 17);
    EXPECT_FALSE(ParseAmpMessage("3", "0", "1", "1", QString(18, QLatin1Char('A')), &m, &refusal));
    EXPECT_TRUE(refusal.contains(QLatin1String("18")));
    // A single character outside ASCII is enough to refuse the data, whatever its length.
    EXPECT_FALSE(ParseAmpMessage("3", "0", "1", "1", QStringLiteral("\u00e9"), &m, &refusal));
    EXPECT_EQ(ReplyLine(QByteArray()), QStringLiteral("No data OK"));
    EXPECT_EQ(ReplyLine("0123"), QStringLiteral("0123"));
}

TEST(AmpScreens, ShippedBitNamesAreFreeToggles)
{
    TAmpBit in[kBits], out[kBits];
    // The path is joined at compile time, so the macro must expand to a string literal.
    ReadAmpIoList(QStringLiteral(VAROMEK_SOURCE_DIR "/data/M3jaIOlist.dls"), in, out);
    QSet<int> groups;
    for (int b = 0; b < kBits; ++b) {
        EXPECT_EQ(in[b].Caption, QString::asprintf("bit %2.2d", b));
        EXPECT_EQ(out[b].Caption, QString::asprintf("bit %2.2d", b));
        groups << in[b].Group << out[b].Group;
    }
    // The set drops duplicates, so this size means no two bits share a group, not even an input
    // and an output. With group 0 absent as well, each button toggles on its own.
    EXPECT_EQ(groups.size(), 2 * kBits);
    EXPECT_FALSE(groups.contains(0));
}
