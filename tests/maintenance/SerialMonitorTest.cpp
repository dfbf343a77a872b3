// The serial monitor's frames: extraction between header and terminal codes, the 100-frame
// history, the two display forms, the code texts of the dialog and of Forms.din, and the ring
// slice across the ring's end against an emulated unit.
#include "CollectionRig.h"
#include "IniFile.h"
#include "SerialMonitor.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace SerialMonitor;

namespace {
// Value-initialises the record so both counts start at 0, then uses each count as the next write
// index. Codes({0x02, 0x06, 0x15}, {0x0A}) therefore ends with HeaderCount 3 and TerminalCount 1,
// and an empty list leaves its count at 0. The caller keeps each list within the array's capacity,
// because the loops do not check it.
STSERIALCODES Codes(std::initializer_list<uint8_t> headers, std::initializer_list<uint8_t> terminals)
{
    STSERIALCODES c{};
    for (uint8_t h : headers)
        c.Header[c.HeaderCount++] = h;
    for (uint8_t t : terminals)
        c.Terminal[c.TerminalCount++] = t;
    return c;
}

QByteArray Bytes(std::initializer_list<uint8_t> b)
{
    QByteArray out;
    // The cast keeps the bit pattern: 0xFF is appended as one byte even where char is signed.
    for (uint8_t x : b)
        out.append(char(x));
    return out;
}

// Passes pointer and length separately, so a zero byte inside the input would not end it early.
QByteArray Extract(const QByteArray &in, const STSERIALCODES &c)
{
    return ExtractFrame(reinterpret_cast<const uint8_t *>(in.constData()), int(in.size()), c);
}
}

TEST(SerialFrames, CutFromTheFirstHeaderThroughTheFirstTerminal)
{
    const STSERIALCODES defaults = Codes({0x02, 0x06, 0x15}, {0x0A});
    struct Case {
        QByteArray in, frame;
        STSERIALCODES codes;
    };
    // In the first row the byte before 0x02 and the byte after 0x0A are both dropped, while header
    // and terminal stay in the frame. The fourth row has no terminal, so the frame runs to the end
    // of the input. The last row has neither kind of code, so the whole input is one frame, 0x02
    // and 0x0A being ordinary bytes there.
    const Case cases[] = {
        {Bytes({0x41, 0x02, 0x41, 0x42, 0x0A, 0x43}), Bytes({0x02, 0x41, 0x42, 0x0A}), defaults},
        {Bytes({0x41, 0x42, 0x0A}), QByteArray(), defaults},                       // no header: length 0
        {Bytes({0x41, 0x06, 0x0A, 0x02, 0x0A}), Bytes({0x06, 0x0A}), defaults},    // first frame only
        {Bytes({0x15, 0x41, 0x42}), Bytes({0x15, 0x41, 0x42}), defaults},          // ends with the poll
        {Bytes({0x41, 0x42, 0x0A, 0x43}), Bytes({0x41, 0x42, 0x0A}), Codes({}, {0x0A})},   // count 0: first byte
        {Bytes({0x41, 0x02, 0x0A}), Bytes({0x41, 0x02, 0x0A}), Codes({}, {})},
    };
    // The input is printed in hex on a failure, as the rows have no names and hold control bytes.
    for (const Case &c : cases)
        EXPECT_EQ(Extract(c.in, c.codes), c.frame) << c.in.toHex().constData();
}

TEST(SerialFrames, HistoryKeepsTheLast100AndLinesShowBothForms)
{
    TFrameHistory h;
    // Each frame holds its own number as its single byte and alternates the direction, so a later
    // index shows which frame it really reached. StoreFrame returns false as long as nothing has
    // to be dropped.
    for (int i = 0; i < HistoryFrames; ++i)
        EXPECT_FALSE(h.StoreFrame(QByteArray(1, char(i)), i % 2));
    EXPECT_TRUE(h.StoreFrame(Bytes({0xFF}), DirectionOut));      // the 101st drops the first
    EXPECT_EQ(h.Count(), HistoryFrames);
    // Index 0 is the oldest frame still kept. After one drop that is the frame stored with i = 1,
    // whose direction 1 % 2 = 1 is the one compared with DirectionOut below.
    EXPECT_EQ(h.Frame(0).bytes, QByteArray(1, char(1)));
    EXPECT_EQ(h.Frame(0).direction, DirectionOut);
    EXPECT_EQ(h.Frame(99).bytes, Bytes({0xFF}));
    h.Clear();
    EXPECT_EQ(h.Count(), 0);

    const QByteArray frame = Bytes({0x02, 0x41, 0x7F, 0x80, 0x0A});
    // The hex form puts a space after each byte, the last one included.
    EXPECT_EQ(FrameText(frame, true), QStringLiteral("02 41 7F 80 0A "));
    // In the character form 0x02, 0x80 and 0x0A become the middle dot U+00B7, while 0x41 and 0x7F
    // pass unchanged. The pair 0x7F and 0x80 pins the upper edge of what is shown as it is.
    EXPECT_EQ(FrameText(frame, false), QString(QChar(0xB7)) + QStringLiteral("A\x7F") + QChar(0xB7) + QChar(0xB7));
    EXPECT_TRUE(FrameText(QByteArray(), false).isEmpty());
    EXPECT_EQ(Prefix(DirectionIn), QStringLiteral("IN:"));
    EXPECT_EQ(Prefix(DirectionOut), QStringLiteral("OUT:"));
}

TEST(SerialCodes, DialogTextsFileTextsDefaultsAndTheLimitOf16)
{
    const uint8_t defaults[] = {0x02, 0x06, 0x15};
    EXPECT_EQ(CodesText(defaults, 3), QStringLiteral("02,06,15"));
    uint8_t codes[MaxCodes];
    // Commas and spaces both separate, and the empty piece between the comma and the space after
    // "2" is not counted: the codes are 2, 0a, zz and 1FF. The digits are hexadecimal without a
    // prefix, in either case.
    EXPECT_EQ(ParseCodes(QStringLiteral("2, 0a zz,1FF"), codes), 4);
    EXPECT_EQ(codes[0], 0x02);
    EXPECT_EQ(codes[1], 0x0A);
    EXPECT_EQ(codes[2], 0x00);      // no number
    EXPECT_EQ(codes[3], 0xFF);      // low 8 bits
    EXPECT_EQ(ParseCodes(QString(), codes), 0);
    // Twenty codes are given for an array of MaxCodes elements. The result is the number stored,
    // not the number found, so it can be used directly as HeaderCount or TerminalCount.
    EXPECT_EQ(ParseCodes(QStringLiteral("1 2 3 4 5 6 7 8 9 a b c d e f 10 11 12 13 14"), codes), MaxCodes);

    TempProgramFolder folder;
    TIniFile ini(folder.File(QStringLiteral("Forms.din")));
    const QString s = QStringLiteral("CSemo");
    STSERIALCODES c = ReadCodes(ini, s);      // nothing in the file: the defaults
    EXPECT_EQ(CodesText(c.Header, c.HeaderCount), QStringLiteral("02,06,15"));
    EXPECT_EQ(CodesText(c.Terminal, c.TerminalCount), QStringLiteral("0A"));
    // ParseCodes fills the array and returns its count, so both parts of the header list change in
    // one statement. Header[2] may keep an old value, but the count of 2 hides it.
    c.HeaderCount = ParseCodes(QStringLiteral("02,1b"), c.Header);
    c.TerminalCount = 0;
    WriteCodes(ini, s, c);
    // The keys are numbered from 1 while the array starts at 0: Header[0] is stored as
    // HTCode_Hed1, with a 0x prefix and two upper-case digits.
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("HTCode_Hed1"), QString()), QStringLiteral("0x02"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("HTCode_Hed2"), QString()), QStringLiteral("0x1B"));
    const STSERIALCODES back = ReadCodes(ini, s);
    EXPECT_EQ(CodesText(back.Header, back.HeaderCount), QStringLiteral("02,1B"));
    EXPECT_EQ(CodesText(back.Terminal, back.TerminalCount), QStringLiteral("0A"));    // count 0: default again
    // A file with 20 codes: 16 are taken.
    ini.WriteInteger(s, QStringLiteral("HTCode_HedCnt"), 20);
    // Each key holds its own number in hex, so key 16 holds 0x10. Finding that value in Header[15]
    // shows that the first 16 keys were taken in order.
    for (int i = 1; i <= 20; ++i)
        ini.WriteString(s, QStringLiteral("HTCode_Hed%1").arg(i), QStringLiteral("0x%1").arg(i, 2, 16, QLatin1Char('0')));
    EXPECT_EQ(ReadCodes(ini, s).HeaderCount, MaxCodes);
    EXPECT_EQ(ReadCodes(ini, s).Header[15], 0x10);
}

TEST(SerialRing, NewBytesWrapFromTheEndOfTheRing)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    // The unit's own traffic would move the ring position and mix other bytes in, so it is
    // switched off before anything is appended.
    u.SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Off);
    // 250 filler bytes put the write position 6 short of the ring's 256. Of the 16 bytes that
    // follow, 6 land at 250..255 and 10 at 0..9, which leaves the position at 10.
    std::vector<uint8_t> fill(250, 0x20);
    u.AppendSerial(0, fill);                       // position 250
    std::vector<uint8_t> fresh;
    // The values 0x41 to 0x50 all differ from each other and from the filler 0x20, so a slice
    // joined in the wrong order or started too early would not compare equal.
    for (int i = 0; i < 16; ++i)
        fresh.push_back(uint8_t(0x41 + i));
    u.AppendSerial(0, fresh);                      // positions 250..255, 0..9
    uint8_t bytes[257] = {};
    // Starts at a value that is no ring position, so the 10 checked below must have been written
    // by the read.
    int position = -1;
    // The last argument is the position the caller has already read up to; the result is the
    // number of bytes added since then, and position receives the new end for the next call.
    ASSERT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 250), 16);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), fresh);
    // Asking again from position 10, where the last read ended, yields 0 bytes: equal positions
    // mean nothing new, not a full turn of the ring.
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 10), 0);
}
