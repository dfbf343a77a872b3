// Frame codec, answer classification, value conversions, BCD date-time, LAN address and the
// wave-channel list: the byte-exact parts of the line that need no socket.
#include "LineTinyUnit.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "TempFolder.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>
#include <cstring>

namespace {
// Copies the built bytes into a vector, so that a comparison checks the length together with the
// content and gtest can print both sides.
Bytes Frame(const uint8_t *p, int n) { return Bytes(p, p + n); }
}

TEST(LineFrame, BuildsTheTwoExampleFramesByteForByte)
{
    // A write frame takes 19 bytes besides its words, so the largest one, with 502 words, has 19 +
    // 2 * 502 = 1023 bytes and fits.
    uint8_t out[1100];
    int n = TWinSocket::BuildReadFrame(out, 3, 55, 0, 'R', 47210, 6);
    // The arguments appear in order: station 3, 55 as 37, sequence 0, then the letter, 47210 as 00
    // 00 B8 6A and the count 6. The length 8 covers the two letters, four address bytes and two
    // count bytes. The last byte is the low byte of the sum from 02 to 03, here 0x213, so 13.
    EXPECT_EQ(Frame(out, n), Hex("16 16 16 02 03 37 00 00 08 52 52 00 00 B8 6A 00 06 03 13"));
    const uint16_t one = 1;
    n = TWinSocket::BuildWriteFrame(out, 5, 55, 7, 'D', 0, 1, &one);
    // One word of data makes the length 10 instead of 8.
    EXPECT_EQ(Frame(out, n), Hex("16 16 16 02 05 37 07 00 0A 57 44 00 00 00 00 00 01 00 01 03 EF"));
    n = TWinSocket::BuildWriteFrame(out, 5, 55, 7, 'D', 0, 502, std::vector<uint16_t>(502, 0xA5A5).data());
    EXPECT_EQ(n, TWinSocket::MaxWriteFrameBytes);
    EXPECT_TRUE(TWinSocket::CheckFrame(out, n, false));
}

TEST(LineFrame, ReadAnswerOfTheExampleIsAccepted)
{
    const Bytes answer = Hex("16 16 16 02 03 37 00 00 0C 00 05 00 03 00 00 00 02 00 02 00 00 03 57");
    // Checks the ReadAnswer helper against the literal bytes, so that the other tests can rely on
    // the answers it builds. An answer carries no address or count, only data: its length is 2 * 6
    // = 12, or 0C.
    EXPECT_EQ(answer, ReadAnswer(3, 0, {5, 3, 0, 2, 2, 0}));
    EXPECT_EQ(TWinSocket::ClassifyReadAnswer(answer.data(), int(answer.size()), 3, 0, 6), LINK_OK);
}

TEST(LineFrame, ClassifiesEveryWriteReply)
{
    struct Case { const char *reply; int code; };
    // The awaited sequence is 7. It is compared only for 06: a refusal counts as LINK_NAK even
    // with another sequence. A reply of any length but two is LINK_OTHER, except that no bytes at
    // all is a timeout.
    const Case cases[] = {
        {"06 07", LINK_OK}, {"15 07", LINK_NAK}, {"15 08", LINK_NAK}, {"06 08", LINK_SEQUENCE},
        {"06", LINK_OTHER}, {"06 07 00", LINK_OTHER}, {"41 07", LINK_OTHER}, {"", LINK_TIMEOUT},
    };
    for (const Case &c : cases) {
        // The empty reply gives an empty vector whose data() may be null, so the length has to be
        // looked at before any byte.
        const Bytes r = Hex(c.reply);
        EXPECT_EQ(TWinSocket::ClassifyWriteAnswer(r.data(), int(r.size()), 7), c.code) << c.reply;
    }
}

TEST(LineFrame, ClassifiesEveryReadAnswer)
{
    const std::vector<uint16_t> six = {1, 2, 3, 4, 5, 6};
    Bytes badEtx = ReadAnswer(3, 9, six);
    // The closing 03 is the last byte but one; the checksum stands behind it.
    badEtx[badEtx.size() - 2] = 0x04;
    Bytes badSum = ReadAnswer(3, 9, six);
    // Flipping all bits gives a wrong sum whatever the right one was.
    badSum.back() ^= 0xFF;
    Bytes badSyn = ReadAnswer(3, 9, six);
    badSyn[1] = 0x17;
    struct Case { const char *what; Bytes answer; int code; };
    // The order of the checks shows here: first the form of the frame, then the sequence, then the
    // station, so an answer with both wrong reports the sequence. Lengths 10 and 14 belong to
    // whole frames but not to the six words asked for, which need 12.
    const std::vector<Case> cases = {
        {"good", ReadAnswer(3, 9, six), LINK_OK},
        {"nothing", {}, LINK_TIMEOUT},
        {"L = 0", ReadAnswer(3, 9, {}, 0), LINK_CHECK},
        {"L = 1013", ReadAnswer(3, 9, std::vector<uint16_t>(506, 1), 1013), LINK_CHECK},
        {"L = 10, not 2n", ReadAnswer(3, 9, {1, 2, 3, 4, 5}), LINK_CHECK},
        {"L = 14, not 2n", ReadAnswer(3, 9, {1, 2, 3, 4, 5, 6, 7}), LINK_CHECK},
        {"bad ETX", badEtx, LINK_CHECK},
        {"bad sum", badSum, LINK_CHECK},
        {"bad SYN", badSyn, LINK_CHECK},
        {"cut short", Bytes(badSum.begin(), badSum.begin() + 10), LINK_CHECK},
        {"wrong sequence", ReadAnswer(3, 8, six), LINK_SEQUENCE},
        {"wrong station", ReadAnswer(4, 9, six), LINK_STATION},
        {"both wrong", ReadAnswer(4, 8, six), LINK_SEQUENCE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TWinSocket::ClassifyReadAnswer(c.answer.data(), int(c.answer.size()), 3, 9, 6), c.code) << c.what;
}

TEST(LineFrame, ParsesWordAddressesAndRefusesJunk)
{
    char letter = 0;
    uint32_t number = 0;
    ASSERT_TRUE(TWinSocket::ParseWordAddress("R047210", &letter, &number));
    EXPECT_EQ(letter, 'R');
    EXPECT_EQ(number, 47210u);
    // Only a capital letter followed directly by digits is taken. R1234567890 would fit into 32
    // bits, so it is refused for its ten digits and not for its value.
    for (const char *bad : {"", "R", "r047210", "R04x210", "R-1", "R1234567890", " R1", "7000"})
        EXPECT_FALSE(TWinSocket::ParseWordAddress(bad, &letter, &number)) << bad;
}

TEST(LineConversions, ScaledRoundsWithTheBiasAndFailsOutOfRange)
{
    struct Case { float value; int32_t divisor; int32_t sent; };
    // 1.005 * 100 comes to about 100.5 and is sent as 100, not 101. The last case lies only 47
    // below the largest 32-bit value, 2147483647, and must still pass.
    const Case cases[] = {{1.005f, 100, 100}, {-2.5f, 100, -250}, {1.23f, 100, 123}, {0.0f, 10, 0},
                          {-0.004f, 1000, -4}, {21474836.0f, 100, 2147483600}};
    for (const Case &c : cases) {
        float v = c.value;
        uint16_t w[2] = {0xDEAD, 0xBEEF};
        bool ok = true;
        // Direction 1 turns the value into words and 0 turns words into the value. The result
        // points behind the two words written, where the next field of a record goes.
        EXPECT_EQ(TWinComms::ConvertScaled(&v, w, 1, c.divisor, &ok), w + 2);
        EXPECT_TRUE(ok) << c.value;
        // The high word comes first: -250 is 0xFFFFFF06, sent as 0xFFFF, 0xFF06.
        EXPECT_EQ(int32_t((uint32_t(w[0]) << 16) | w[1]), c.sent) << c.value;
    }
    uint16_t w[2] = {0xFFFF, 0xFF9C};   // -100
    float back = 0;
    TWinComms::ConvertScaled(&back, w, 0, 100);
    EXPECT_FLOAT_EQ(back, -1.0f);

    // 3.0e7 * 100 is 3000000000 and exceeds the 32-bit range; infinity and NaN have no integer at
    // all. Such a value clears ok and sends two zero words, which the starting ones make visible.
    for (float huge : {3.0e7f, -3.0e7f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        float v = huge;
        uint16_t out[2] = {1, 1};
        bool ok = true;
        TWinComms::ConvertScaled(&v, out, 1, 100, &ok);
        EXPECT_FALSE(ok) << huge;
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
    }
}

TEST(LineConversions, Q16LongShortAndChains)
{
    // The first word is the whole part and the second the fraction in 65536ths: 1 + 0x8000 / 65536
    // = 1.5. Back the other way, -0.5 * 65536 = -32768, which is 0xFFFF8000.
    uint16_t w[2] = {0x0001, 0x8000};
    float f = 0;
    TWinComms::ConvertQ16(&f, w, 0);
    EXPECT_FLOAT_EQ(f, 1.5f);
    f = -0.5f;
    TWinComms::ConvertQ16(&f, w, 1);
    EXPECT_EQ(w[0], 0xFFFF);
    EXPECT_EQ(w[1], 0x8000);

    // A record converted field after field, in place over the same memory.
    struct {
        int16_t s;
        int32_t l;
    } pc{-3, -70000};
    uint16_t words[3];
    // The short fills one word and the long two, so the chain must end exactly three words on.
    uint16_t *p = TWinComms::ConvertShort(&pc.s, words, 1);
    p = TWinComms::ConvertLong(&pc.l, p, 1);
    EXPECT_EQ(p, words + 3);
    EXPECT_EQ(words[0], 0xFFFD);
    EXPECT_EQ(words[1], 0xFFFE);   // -70000 = 0xFFFEEE90
    EXPECT_EQ(words[2], 0xEE90);
    int32_t same;
    std::memcpy(&same, words + 1, 4);
    // Source and target are the same four bytes, so both words have to be read before either half
    // is written.
    TWinComms::ConvertLong(&same, reinterpret_cast<uint16_t *>(&same), 0);   // in place
    EXPECT_EQ(same, -70000);
}

TEST(LineConversions, SwapBytesAndCopyDirected)
{
    char text[6] = {'B', 'A', 'D', 'C', 0, 0};
    TWinComms::SwapBytes(text, 4);
    EXPECT_EQ(std::string(text, 4), "ABCD");
    // With an odd count the byte behind the text is exchanged too, so the buffer needs one byte
    // more than the count.
    char odd[6] = {'a', 'b', 'c', 'd', 'e', 0};
    TWinComms::SwapBytes(odd, 5);   // the fifth character changes place with the zero behind it
    EXPECT_EQ(std::string(odd, 6), std::string("badc\0e", 6));

    uint8_t pc[5] = {1, 2, 3, 4, 5};
    uint8_t unit[5] = {};
    // All five bytes are copied, yet the returned pointer stands on the fifth and not behind it.
    // After an odd count the next field of a chain would begin on that byte.
    EXPECT_EQ(TWinComms::CopyDirected(pc, unit, 1, 5), unit + 4);
    EXPECT_EQ(unit[4], 5);
    uint8_t back[5] = {};
    TWinComms::CopyDirected(back, unit, 0, 5);
    EXPECT_EQ(std::memcmp(back, pc, 5), 0);
}

TEST(LineConversions, BcdDateTimeBothWays)
{
    // The digits are read as year, month, day, hour, minute, second. The hour runs from 1 to 12,
    // with 20 added from noon on: 32 is 12 + 20, noon; 12 is midnight; 21 is 13 h; 31 is 23 h.
    // Month 13, 29 February 2023 and minute 60 are refused and give the start of 2000.
    struct Case { uint16_t w[3]; int ok; QDateTime when; };
    const Case cases[] = {
        {{0x2403, 0x1532, 0x4559}, 1, QDateTime(QDate(2024, 3, 15), QTime(12, 45, 59))},
        {{0x2403, 0x1512, 0x0000}, 1, QDateTime(QDate(2024, 3, 15), QTime(0, 0, 0))},
        {{0x2403, 0x1521, 0x0000}, 1, QDateTime(QDate(2024, 3, 15), QTime(13, 0, 0))},
        {{0x2403, 0x1531, 0x5959}, 1, QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59))},
        {{0x2413, 0x1501, 0x0000}, 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))},
        {{0x2302, 0x2910, 0x0000}, 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))},
        {{0x2403, 0x1532, 0x6000}, 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))},
    };
    for (const Case &c : cases) {
        // Starts out invalid, so the refused cases prove that the date of 2000 is really stored.
        QDateTime got;
        EXPECT_EQ(DecodeBcdDateTime(c.w, &got), c.ok) << std::hex << c.w[0] << " " << c.w[1];
        EXPECT_EQ(got, c.when) << std::hex << c.w[0] << " " << c.w[1];
    }
    uint16_t w[3];
    ASSERT_EQ(EncodeBcdDateTime(QDateTime(QDate(2030, 1, 1), QTime(23, 5, 9)), w), 1);
    EXPECT_EQ(w[0], 0x3001);
    EXPECT_EQ(w[1], 0x0131);
    EXPECT_EQ(w[2], 0x0509);
    // Goes through all 24 hours because the steps at midnight and noon are where the hour digits
    // do not simply count up.
    for (int hour = 0; hour < 24; ++hour) {
        const QDateTime t(QDate(2024, 12, 31), QTime(hour, 1, 2));
        ASSERT_EQ(EncodeBcdDateTime(t, w), 1);
        QDateTime back;
        EXPECT_EQ(DecodeBcdDateTime(w, &back), 1);
        EXPECT_EQ(back, t) << hour;
    }
    // The year has two digits and is read back as 20xx, so 2100 would return as 2000 and is
    // refused, as is an invalid date.
    EXPECT_EQ(EncodeBcdDateTime(QDateTime(QDate(2100, 1, 1), QTime(0, 0)), w), 0);
    EXPECT_EQ(EncodeBcdDateTime(QDateTime(), w), 0);
}

TEST(LineLanAddress, ParsesTheFourPartsAndRefusesTheRest)
{
    int a = -1, b = -1, c = -1, d = -1;
    ASSERT_TRUE(TWinComms::ParseLanAddress("127.1.60.*", &a, &b, &c, &d));
    EXPECT_EQ(a, 127);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 60);
    // The star is given back as 999, which cannot be mistaken for a real part, since these end at
    // 255.
    EXPECT_EQ(d, 999);
    ASSERT_TRUE(TWinComms::ParseLanAddress("127.3.55.7", &a, &b, &c, &d));
    EXPECT_EQ(d, 7);
    for (const char *bad : {"", "127.1.55", "127.1.*", "127.1.55.*.1", "127.1.256.*", "a.b.c.*",
                            "127.1.-1.*", "127..55.*", "127.1.55.300", "1271.1.55.*"})
        EXPECT_FALSE(TWinComms::ParseLanAddress(bad, &a, &b, &c, &d)) << bad;

    QString text;
    // The fourth argument is added to the third part: 55 + 3 = 58. With 250, an offset of 5 just
    // reaches 255, while 6 gives 256 and is refused.
    EXPECT_TRUE(TWinComms::ComposeLanAddress(127, 1, 55, 3, &text));
    EXPECT_EQ(text, "127.1.58.*");
    EXPECT_FALSE(TWinComms::ComposeLanAddress(127, 1, 250, 6, &text));
    EXPECT_TRUE(TWinComms::ComposeLanAddress(127, 1, 250, 5, &text));
}

TEST(LineLanAddress, RefusedAddressSendsNothing)
{
    LoopbackNet net;
    TLinkSettings s;
    s.LanAddress = QStringLiteral("127.%1.300.*").arg(net.T());
    s.LocalAddress = net.LocalAddress();
    TWinComms comms(s);
    EXPECT_FALSE(comms.Line(0)->HasAddress());
    // The bad address does not keep the sockets from opening; it shows only when something is to
    // be sent, as LINK_SEND.
    ASSERT_TRUE(comms.OpenSockets());
    uint16_t w = 0;
    EXPECT_FALSE(comms.ReadWords(1, 1, 1, "R000000", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEND);
    int a, b, c, d;
    EXPECT_FALSE(comms.ReadLanAddress(&a, &b, &d, &c));
}

TEST(LineSettings, WaveChannelFileRules)
{
    TempProgramFolder folder;
    QFile f(folder.File("WaveSelect_s.dls"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five of the nine lines are kept. The comment, the short line, the negative code and the code
    // that is no number drop out, while the second entry for code 2 stays in the list.
    f.write("; comment line that is long\n"
            "1,0,Speed\n"                       // 9 characters: skipped
            "-2, 3, \"Negative\"\n"
            "x, 3, \"NotANumber\"\n"
            "2, 3, \"Load rate\"\n"
            "3 0 Current here\n"                // blanks separate fields too
            "4,  ,\"Torque\"      \n"
            "5          \n"
            "2, 1, \"Duplicate\"\n");
    f.close();
    const auto list = LoadWaveChannels(folder.File("WaveSelect_s.dls"));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].Code, 2);
    EXPECT_EQ(list[0].Scale, 3);
    EXPECT_EQ(list[0].Name, "Load rate");
    // Without quotes a blank ends the name, so "here" is lost; the quoted "Load rate" keeps its
    // blank.
    EXPECT_EQ(list[1].Name, "Current");
    // A blank scale field counts as 0 and does not cost the line its place.
    EXPECT_EQ(list[2].Scale, 0);
    EXPECT_EQ(list[3].Code, 5);
    EXPECT_EQ(list[3].Name, "");

    TLinkSettings s;
    s.WaveChannelFile = folder.File("WaveSelect_s.dls");
    TWinComms comms(s);
    int scale = -1;
    QString name;
    ASSERT_TRUE(comms.FindWaveChannel(2, &scale, &name));
    EXPECT_EQ(name, "Load rate");   // the first of two entries with one code
    // Code 1 stands only in the line that was too short, so it is unknown here.
    EXPECT_FALSE(comms.FindWaveChannel(1, &scale, &name));
    EXPECT_TRUE(LoadWaveChannels(folder.File("missing.dls")).empty());
}

TEST(LineSettings, ShippedChannelFilesHoldEveryNamedChannel)
{
    for (const char *file : {"WaveSelect_s.dls", "WaveSelect.dls"}) {
        const auto list = LoadWaveChannels(QString(VAROMEK_SOURCE_DIR "/data/") + file);
        ASSERT_FALSE(list.empty()) << file;
        for (const TWaveChannel &c : list) {
            // Each shipped entry must have a code from 0 to 127, a scale from 0 to 4 and a name
            // that is not empty.
            EXPECT_GE(c.Code, 0);
            EXPECT_LE(c.Code, 127);
            EXPECT_GE(c.Scale, 0);
            EXPECT_LE(c.Scale, 4);
            EXPECT_FALSE(c.Name.isEmpty());
        }
    }
}

TEST(LineSettings, ReadsItsSectionsAndWritesItsKeysBack)
{
    TempProgramFolder folder;
    // The settings are looked up by the program's base name, so it has to be set before they are
    // read, and is reset at the end for the tests that follow.
    ProgramFolder::SetProgramBaseName("Varomek");
    QFile f(folder.File("Varomek.din"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TWinComms]\nRetryCount=0\n[PortArray]\n2=6005\n[Communication]\nLAN_IPAddress=127.0.55.*\n"
            "LocalAddress=127.0.0.1\nGroupIndex=2\n07=2,\"127.0.55.7\",\"\"\n08=9,\"\",\"\"\n");
    f.close();
    QFile forms(folder.File("Forms.din"));
    ASSERT_TRUE(forms.open(QIODevice::WriteOnly));
    forms.write("[Main]\nMainMenu_Debug=1\n");
    forms.close();

    const TLinkSettings s = ReadLinkSettings();
    EXPECT_EQ(s.RetryCount, 0);
    EXPECT_EQ(s.Timeout, 50);
    EXPECT_EQ(s.Ports[0], 5004);
    EXPECT_EQ(s.Ports[1], 6005);
    EXPECT_EQ(s.LocalAddress, "127.0.0.1");
    EXPECT_EQ(s.Communication.GroupIndex, 2);
    EXPECT_EQ(s.Communication.Unit[6].Line, 2);
    EXPECT_EQ(s.Communication.Unit[7].Line, 0);
    EXPECT_TRUE(s.WaveChannelFile.endsWith("/WaveSelect.dls"));
    TIniFile ini(folder.File("Varomek.din"));
    // Neither key was in the file above: reading the settings also writes the missing ones back
    // with their defaults.
    EXPECT_EQ(ini.ReadString("TWinComms", "Timeout", ""), "50");
    EXPECT_EQ(ini.ReadString("TWinComms", "VMK_VMKNumeCount", ""), "2700");

    TWinComms comms(s);
    EXPECT_EQ(comms.Line(0)->Attempts(), 1);   // RetryCount 0: one attempt per frame
    int group = 0;
    EXPECT_EQ(comms.LineOfUnit(7, &group), 2);
    EXPECT_EQ(group, 57);
    EXPECT_EQ(comms.LineOfUnit(255), 0);
    EXPECT_EQ(comms.Line(2)->OctetC(), 55);
    ProgramFolder::SetProgramBaseName(QString());
}

TEST(LineSettings, PortTableWrittenReadBackAndUsedOnReopening)
{
    TempProgramFolder folder;
    LoopbackNet net;
    TLinkSettings s;
    s.SettingsFile = folder.File("Varomek.din");
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    TWinComms comms(s);
    // Without settings of their own the lines take consecutive ports: 5004 + 3 = 5007 for the last
    // one.
    EXPECT_EQ(comms.Port(0), 5004);
    EXPECT_EQ(comms.Port(3), 5007);

    int ports[kLineCount] = {6104, 6105, 6106, 6107};
    // Direction 1 takes over the table and stores it in the settings file, 0 fetches it, and any
    // other value tried here is refused. Port() shows the new number at once.
    ASSERT_TRUE(comms.TransferPortArray(ports, 1));
    EXPECT_EQ(comms.Port(0), 6104);
    int back[kLineCount] = {1, 2, 3, 4};
    // The array starts with other numbers, so a call that copied nothing would be noticed.
    ASSERT_TRUE(comms.TransferPortArray(back, 0));
    EXPECT_EQ(std::vector<int>(back, back + kLineCount), std::vector<int>(ports, ports + kLineCount));
    EXPECT_EQ(TIniFile(s.SettingsFile).ReadString("PortArray", "4", ""), "6107");
    EXPECT_FALSE(comms.TransferPortArray(back, 2));

    ASSERT_TRUE(comms.OpenSockets());
    // The line's own port comes from the table when the sockets open, and falls back to 0 once
    // they are closed.
    EXPECT_EQ(comms.Line(0)->Port(), 6104);
    comms.CloseSockets();
    EXPECT_EQ(comms.Line(0)->Port(), 0);
}
