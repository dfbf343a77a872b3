// The unit setting windows' record <-> controls logic without a screen: clock panels, date
// format, the serial device table and port choices, decimal fields.
#include "UnitSettingForms.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace UnitSetting;

TEST(UnitSettingForms, UnitListClockAndDateFormat)
{
    // Texts start at "01" with two digits, so the list index is the unit number minus 1.
    const QStringList units = UnitListTexts();
    ASSERT_EQ(units.size(), 32);
    EXPECT_EQ(units.front(), QStringLiteral("01"));
    EXPECT_EQ(units.back(), QStringLiteral("32"));

    const auto panels = ClockPanelTexts(QDateTime(QDate(2026, 7, 3), QTime(0, 5, 9)));
    // The clock panels show plain numbers without leading zeros, unlike the unit list; 00:05:09
    // gives "0", "5", "9".
    EXPECT_EQ(panels, (std::array<QString, 6> {"2026", "7", "3", "0", "5", "9"}));

    EXPECT_EQ(DateFormatItems().value(DateFormatIndex(1)), QStringLiteral("ddmmyy"));
    // A word outside the format list gives -1, meaning no entry is selected, and not the nearest
    // entry. 3 is the first value past the end.
    for (int32_t word : {-1, 3, 0x7FFF})
        EXPECT_EQ(DateFormatIndex(word), -1) << word;
}

TEST(UnitSettingForms, SerialDeviceTableNamesAndOffers)
{
    EXPECT_EQ(SerialDeviceName(kDeviceLedDisplay), QStringLiteral("LED DISPLAY"));
    EXPECT_EQ(SerialDeviceName(kDeviceServoAmplifier), QStringLiteral("MR-J3A")) << "named for the backup view";
    // An unknown code gets an empty name rather than a placeholder.
    EXPECT_EQ(SerialDeviceName(0x00020002), QString());
    // Channels are numbered from 1 in these functions, while the arrays of a record or of the
    // choices start at 0.
    for (int ch = 1; ch <= kSerialChannels; ++ch) {
        EXPECT_EQ(SerialDeviceItems(ch).size(), 4u);
        for (int32_t code : SerialDeviceItems(ch))
            EXPECT_NE(code, kDeviceServoAmplifier) << "never offered, channel " << ch;
    }
    // Channels 2 and 3 differ in their lists: only 2 offers VMK and only 3 offers LED DISPLAY. The
    // same index can therefore stand for different devices, so an index is meaningful only
    // together with its channel.
    EXPECT_EQ(SerialDeviceItemNames(2), (QStringList {"PC App", "VMK", "Printer", "PC App(ASCII)"}));
    EXPECT_EQ(SerialDeviceItemNames(3), (QStringList {"PC App", "Printer", "LED DISPLAY", "PC App(ASCII)"}));
    EXPECT_EQ(SerialBaudItems(2).back(), 76800);
    EXPECT_EQ(SerialBaudItems(1).back(), 115200);
}

namespace {
// Splits a 32-bit device code into the two 16-bit halves of the record, high half first;
// 0x00020002 would become 2 and 2. DeviceCode puts them together again. The shift is done
// unsigned, so no sign bits move in from the left.
STPORTCHANNEL Channel(int32_t baud, int32_t code)
{
    return {baud, int16_t(uint32_t(code) >> 16), int16_t(code & 0xFFFF)};
}
} // namespace

TEST(UnitSettingForms, PortRecordToChoicesAndBack)
{
    STPORTSETTING unit {};
    unit.Channel[0] = Channel(19200, kDevicePcApp);
    unit.Channel[1] = Channel(38400, kDeviceVmk);                // RS-485
    unit.Channel[2] = Channel(57600, kDeviceServoAmplifier);     // not offered
    unit.PrinterTrigger = 2;
    // The choices are list indexes, with -1 where the list does not hold the unit's value. Channel
    // 2 has a rate that is offered but a device that is not, so one channel can have a choice in
    // one list and none in the other.
    const TPortChoices c = PortChoicesFromRecord(unit);
    EXPECT_EQ(c.baud[0], 0);
    EXPECT_EQ(c.device[1], 1) << "VMK in the RS-485 list";
    EXPECT_EQ(c.baud[1], 1);
    EXPECT_EQ(c.device[2], -1) << "MR-J3A shows no device";
    EXPECT_EQ(c.trigger, 1) << "trigger 2 is Communication";

    STPORTSETTING back {};
    QString refusal;
    ASSERT_TRUE(PortRecordFromChoices(c, &back, &refusal)) << refusal.toStdString();
    EXPECT_EQ(back.Channel[1].BaudRate, 38400);
    EXPECT_EQ(DeviceCode(back.Channel[1]), kDeviceVmk);
    EXPECT_EQ(back.Channel[2].BaudRate, 57600);
    EXPECT_EQ(DeviceCode(back.Channel[2]), 0) << "a device without a choice writes code 0";
    // The trigger list starts at 0 and the unit counts from 1, so trigger 2 becomes index 1 and
    // goes back as 2.
    EXPECT_EQ(back.PrinterTrigger, 2);
}

TEST(UnitSettingForms, PortTransmitRefusedWhileARateOrTheTriggerHasNoChoice)
{
    STPORTSETTING unit {};
    unit.Channel[0] = Channel(19200, kDevicePrinter);
    unit.Channel[1] = Channel(115200, kDevicePcApp);   // RS-485 offers 76800, not 115200
    unit.Channel[2] = Channel(19200, kDevicePcApp);
    unit.PrinterTrigger = 1;
    TPortChoices c = PortChoicesFromRecord(unit);
    EXPECT_EQ(c.baud[1], -1);

    STPORTSETTING out {};
    // A value that is no offered rate. Finding it again after the refusal shows that all choices
    // are checked before the first field is written.
    out.Channel[0].BaudRate = 4711;
    QString refusal;
    EXPECT_FALSE(PortRecordFromChoices(c, &out, &refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("RS-485"))) << refusal.toStdString();
    EXPECT_EQ(out.Channel[0].BaudRate, 4711) << "nothing filled on a refusal";

    // A failed Receive leaves nothing chosen: every rate and the trigger are named.
    EXPECT_FALSE(PortRecordFromChoices(TPortChoices {}, &out, &refusal));
    for (const char *name : {"RS-232C CH1", "RS-485", "RS-232C CH2", "trigger"})
        EXPECT_TRUE(refusal.contains(QLatin1String(name))) << name;

    // Index 3 gives the RS-485 rate a valid choice and leaves the trigger as the only gap. The
    // refusal text is passed in with the names from the call before, so this also checks that it
    // is set anew and not appended to.
    c.baud[1] = 3;
    c.trigger = -1;
    EXPECT_FALSE(PortRecordFromChoices(c, &out, &refusal));
    EXPECT_FALSE(refusal.contains(QStringLiteral("RS-485")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("trigger")));
}

TEST(UnitSettingForms, LedDisplayFixesTheRate)
{
    TPortChoices c;
    c.baud[2] = 3;          // 115200 on RS-232C CH2
    c.device[2] = 2;        // LED DISPLAY
    // The second argument is the channel number 3, which belongs to array index 2. The rule
    // overwrites the chosen rate with the display's; it does not just lock the list.
    ApplyDeviceRule(c, 3);
    EXPECT_EQ(SerialBaudItems(3)[size_t(c.baud[2])], kLedDisplayBaud);
    EXPECT_FALSE(BaudListEnabled(3, c.device[2]));
    c.device[2] = 1;        // Printer: the list opens again, its choice kept
    ApplyDeviceRule(c, 3);
    EXPECT_TRUE(BaudListEnabled(3, c.device[2]));
    // The 115200 chosen before is not brought back: the rule keeps no memory of it, and the user
    // has to choose again.
    EXPECT_EQ(SerialBaudItems(3)[size_t(c.baud[2])], kLedDisplayBaud);
    EXPECT_TRUE(BaudListEnabled(2, 2)) << "item 2 of the RS-485 list is the Printer";
    // With no device chosen the rate list stays open.
    EXPECT_TRUE(BaudListEnabled(1, -1));
}

TEST(UnitSettingForms, HundredthsWithoutBinaryRounding)
{
    struct Case { const char *text; bool ok; int32_t value; };
    // Digits after the second decimal are cut and not rounded, so "1.239" gives 123. A comma
    // counts as the decimal point and outer blanks are ignored. In "-0.01" the sign must survive a
    // whole part of 0. Refused are texts without a digit, exponents, a second point, a number
    // beyond 32 bits, and a character outside ASCII.
    const Case cases[] = {
        {"12.34", true, 1234}, {"0.29", true, 29}, {"1.1", true, 110}, {"-1.5", true, -150},
        {"-0.01", true, -1}, {"327.67", true, 32767}, {"5", true, 500}, {".5", true, 50},
        {"2,25", true, 225}, {" 3.00 ", true, 300}, {"1.239", true, 123}, {"", false, 0},
        {"-", false, 0}, {"1e3", false, 0}, {"1.2.3", false, 0}, {"99999999999", false, 0},
        {"\xd9\xa3", false, 0},
    };
    for (const Case &c : cases) {
        // The start value differs from each expected result, so a success that wrote nothing would
        // be noticed. What v holds after a failure is not checked, and callers should not count on
        // it.
        int32_t v = -7;
        EXPECT_EQ(ParseHundredths(QString::fromUtf8(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(HundredthsText(1234), QStringLiteral("12.34"));
    EXPECT_EQ(HundredthsText(-150), QStringLiteral("-1.50"));
    // Values below one unit need the leading zero in both places: 5 is "0.05", not "0.5".
    EXPECT_EQ(HundredthsText(5), QStringLiteral("0.05"));
}

TEST(UnitSettingForms, JogFieldsAndTheWordLimit)
{
    STJOGSETTING jog {};
    jog.Speeds[0] = 1234;
    jog.Speeds[3] = 32767;
    jog.Thrust = 70;
    // Sixteen characters fill the field without a terminator, so the name has to be read by its
    // size.
    std::memcpy(jog.ToolTypeName, "TOOL-ABCDEFGHIJK", 16);   // full: no terminator
    // The number format comes from the caller in printf style; "%1.2f" gives two decimals,
    // matching the hundredths in the record.
    const TJogFields shown = JogFieldsFromRecord(jog, QStringLiteral("%1.2f"));
    EXPECT_EQ(shown.speeds[0], QStringLiteral("12.34"));
    EXPECT_EQ(shown.speeds[3], QStringLiteral("327.67"));
    EXPECT_EQ(shown.thrust, QStringLiteral("70"));
    EXPECT_EQ(shown.toolType, QStringLiteral("TOOL-ABCDEFGHIJK"));

    TJogFields typed;
    typed.speeds[0] = QStringLiteral("12.34");
    typed.speeds[1] = QStringLiteral("0.29");
    typed.speeds[2] = QStringLiteral("327.67");
    typed.speeds[3] = QString();              // not a number: 0
    typed.thrust = QStringLiteral("100");
    STJOGSETTING out {};
    QString refusal;
    ASSERT_TRUE(JogRecordFromFields(typed, &out, &refusal));
    EXPECT_EQ(out.Speeds[0], 1234);
    EXPECT_EQ(out.Speeds[1], 29);
    // 32767 is the largest value of a signed 16-bit word, which makes 327.67 the highest speed
    // that can be sent.
    EXPECT_EQ(out.Speeds[2], 32767);
    EXPECT_EQ(out.Speeds[3], 0);
    EXPECT_EQ(out.Thrust, 100);
    typed.thrust = QStringLiteral("x");
    ASSERT_TRUE(JogRecordFromFields(typed, &out, &refusal));
    EXPECT_EQ(out.Thrust, 1) << "a thrust that is no integer goes as 1";

    // 327.68 mm/s would be written as a negative speed: refused, nothing filled.
    typed.speeds[2] = QStringLiteral("327.68");
    // Cleared again so the check on Speeds[0] means something: the first speed is still "12.34",
    // and 1234 would appear here if the record were filled field by field before the third one was
    // refused.
    out = STJOGSETTING {};
    EXPECT_FALSE(JogRecordFromFields(typed, &out, &refusal));
    // The refusal counts the speeds from 0, as the array does.
    EXPECT_TRUE(refusal.contains(QStringLiteral("JOG speed 2"))) << refusal.toStdString();
    EXPECT_EQ(out.Speeds[0], 0);

    // The keypad's limit is the smaller of the given maximum and 327.67, so a unit that allows 400
    // still cannot be given a speed the word does not hold.
    EXPECT_DOUBLE_EQ(JogSpeedKeypadMax(400.0f), 327.67);
    EXPECT_DOUBLE_EQ(JogSpeedKeypadMax(100.0f), 100.0);
    EXPECT_DOUBLE_EQ(JogSpeedKeypadMax(0.0f), 0.0) << "before a Receive only 0 is accepted";
}

TEST(UnitSettingForms, HomeFieldsAfterARead)
{
    bool shown = false;
    // The table number counts from 1 in the unit and from 0 in the list, so 3 selects index 2.
    THomeFields f = HomeFieldsFromRead(true, -1.5f, 12.25f, 3, QStringLiteral("%1.2f"), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.system, QStringLiteral("-1.50"));
    EXPECT_EQ(f.table, 2);
    EXPECT_EQ(f.user, QStringLiteral("12.25"));
    // Table number 0 in the unit: the offset, no table, no user home.
    f = HomeFieldsFromRead(false, 0.5f, 0.0f, 0, QStringLiteral("%1.2f"), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.system, QStringLiteral("0.50"));
    EXPECT_EQ(f.table, -1);
    EXPECT_EQ(f.user, QString());
    // A read that failed on the line shows nothing.
    f = HomeFieldsFromRead(false, 0.5f, 0.0f, INT32_MIN, QStringLiteral("%1.2f"), &shown);
    EXPECT_FALSE(shown);
    EXPECT_EQ(f.system, QString());
}

TEST(UnitSettingForms, AreaLowerAboveUpperIsFound)
{
    // Four rows of two values, the upper limit first and the lower one second, so cells[r][c]
    // belongs to element 2 * r + c. The second row, 20.5 and -3.25, is therefore in order.
    const float unit[8] = {10.0f, 10.0f, 20.5f, -3.25f, 0, 0, 999.99f, -999.99f};
    TAreaCells cells = AreaCellsFromValues(unit, QStringLiteral("%1.2f"));
    EXPECT_EQ(cells[1][0], QStringLiteral("20.50"));
    EXPECT_EQ(cells[1][1], QStringLiteral("-3.25"));
    float out[8] = {};
    // The result is 0 when all rows are in order, otherwise the number of the offending row
    // counted from 1.
    EXPECT_EQ(AreaValuesFromCells(cells, out), 0) << "lower = upper is accepted";
    EXPECT_FLOAT_EQ(out[6], 999.99f);
    EXPECT_FLOAT_EQ(out[3], -3.25f);
    cells[2][0] = QStringLiteral("x");   // not a number: 0, and lower 0 is not above it
    EXPECT_EQ(AreaValuesFromCells(cells, out), 0);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    // Raises the lower limit of the first row to 10.01 against an upper one of 10.00, so row 1 is
    // reported.
    cells[0][1] = QStringLiteral("10.01");
    // Marks the output, since the earlier calls have already filled it with valid numbers that
    // could not be told from new ones.
    out[0] = 77;
    EXPECT_EQ(AreaValuesFromCells(cells, out), 1);
    EXPECT_FLOAT_EQ(out[0], 77) << "nothing filled";
    // The first row is put right again so that the fault in the last row, 1000.00 above 999.99, is
    // the one reported.
    cells[0][1] = QStringLiteral("10.00");
    cells[3][1] = QStringLiteral("1000.00");
    EXPECT_EQ(AreaValuesFromCells(cells, out), 4);
}

TEST(UnitSettingForms, OtherOptionsBothWays)
{
    STOTHERSETTING unit {};
    unit.LoadRateInterval = 4;
    unit.LoadRateMeanTimes = 17;     // the list stops at 16
    unit.SampleInterval = 250;
    unit.ZeroCalExecution = 1;
    unit.FilterMultiplier = 99;      // beyond the hidden list: kept as it is
    unit.PostJudgeWait = 2;          // 2,500 ms truncated by the transfer
    unit.OperationHistory = 1;
    // One stored number covers two lists. 5 is shown as B.LDRT together with Register; further
    // down indexes 0 and 0 go out as 0, and 2 and 1 as 6.
    unit.LoadRateChoice = 5;
    unit.JudgingMethod = 1;
    unit.AutoMoveToZero = 0;
    unit.ZeroCalAutoSkip = 0;
    unit.ZeroCalSkipValue = 12;
    TOtherChoices c = OtherChoicesFromRecord(unit);
    EXPECT_EQ(OtherOptionItems(OTHER_TRCI).value(c.list[OTHER_TRCI]), QStringLiteral("4"));
    // 17 has no entry in the list, so it shows no choice instead of the nearest value, and the
    // transmit below stays refused until one is made.
    EXPECT_EQ(c.list[OTHER_TRMT], -1);
    EXPECT_EQ(OtherOptionItems(OTHER_PJ_WAIT).value(c.list[OTHER_PJ_WAIT]), QStringLiteral("2"));
    EXPECT_EQ(OtherOptionItems(OTHER_F_LDRT).value(c.list[OTHER_F_LDRT]), QStringLiteral("B.LDRT"));
    EXPECT_EQ(OtherOptionItems(OTHER_P_LDRT).value(c.list[OTHER_P_LDRT]), QStringLiteral("Register"));
    EXPECT_EQ(OtherOptionItems(OTHER_ZECA).value(c.list[OTHER_ZECA]), QStringLiteral("No"));
    EXPECT_EQ(c.lsi, QStringLiteral("250"));

    // The list without a choice refuses, naming it.
    QString refusal;
    STOTHERSETTING out {};
    EXPECT_FALSE(OtherRecordFromChoices(c, &out, &refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("Loadrate mean times"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("sampling")));

    // The list starts with 1, so index 15 is 16, its last entry.
    c.list[OTHER_TRMT] = 15;
    c.list[OTHER_F_LDRT] = 0;
    c.list[OTHER_P_LDRT] = 0;
    ASSERT_TRUE(OtherRecordFromChoices(c, &out, &refusal)) << refusal.toStdString();
    EXPECT_EQ(out.LoadRateChoice, 0) << "F.LDRT with P.LDRT";
    EXPECT_EQ(out.LoadRateMeanTimes, 16);
    EXPECT_EQ(out.PostJudgeWait, 2);
    // The multiplier is carried as a number and not as a list index, which is why 99 comes back
    // unchanged although no list offers it.
    EXPECT_EQ(out.FilterMultiplier, 99);
    EXPECT_EQ(out.SampleInterval, 250);
    EXPECT_EQ(out.ZeroCalSkipValue, 12);
    EXPECT_EQ(out.OperationHistory, 1);
    c.list[OTHER_F_LDRT] = 2;
    c.list[OTHER_P_LDRT] = 1;
    c.lsi = QStringLiteral("x");
    ASSERT_TRUE(OtherRecordFromChoices(c, &out, &refusal));
    EXPECT_EQ(out.LoadRateChoice, 6);
    EXPECT_EQ(out.SampleInterval, 0) << "a field that is no number goes as 0";

    // Auto move: anything but 1 reads as "No".
    unit.AutoMoveToZero = 5;
    EXPECT_EQ(OtherOptionItems(OTHER_AUTO_MOVE).value(OtherChoicesFromRecord(unit).list[OTHER_AUTO_MOVE]),
              QStringLiteral("No"));
    // Before any Receive every list lacks a choice; the hidden multiplier goes as 1.
    EXPECT_EQ(TOtherChoices().filter, 1);
    EXPECT_FALSE(OtherRecordFromChoices(TOtherChoices(), &out, &refusal));
}

TEST(UnitSettingForms, ForgettingFlagsAndTheirDrawing)
{
    int32_t words[kForgettingUnits] = {};
    words[0] = 3;
    // Bit 0 is clear and bit 1 is set, so the cells read "0" and "1". On the way back only those
    // two bits are written, and the word becomes 2 and not 0xFFFE again.
    words[4] = 0xFFFE;   // other bits are not flags
    TForgettingCells cells = ForgettingCellsFromWords(words);
    EXPECT_EQ(cells[0][0], QStringLiteral("1"));
    EXPECT_EQ(cells[0][1], QStringLiteral("1"));
    EXPECT_EQ(cells[4][0], QStringLiteral("0"));
    EXPECT_EQ(cells[4][1], QStringLiteral("1"));
    // Only "1" sets a flag. "x" counts as not set, so this row gives 2 from its second cell alone.
    cells[7][0] = QStringLiteral("x");
    cells[7][1] = QStringLiteral("1");
    int32_t back[kForgettingUnits];
    ForgettingWordsFromCells(cells, back);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[4], 2);
    EXPECT_EQ(back[7], 2);
    EXPECT_EQ(ForgettingCellText(QStringLiteral("1"), true), QStringLiteral("Yes"));
    EXPECT_EQ(ForgettingCellText(QStringLiteral("0"), true), QStringLiteral("No"));
    // The second argument decides first: when it is false the cell shows "--" even though the flag
    // is set.
    EXPECT_EQ(ForgettingCellText(QStringLiteral("1"), false), QStringLiteral("--"));
}

TEST(UnitSettingForms, FieldbusControlsBothWays)
{
    STANYBUSSETTING unit {};
    unit.NetworkType = 4;
    // Shown as received, but the record built further down must hold 0 in its place.
    unit.StopSignal = 2;
    unit.DeviceType = 1;
    unit.ExtensionMode = 1;
    const uint8_t ip[4] = {192, 0, 2, 10};
    std::memcpy(unit.IpAddress, ip, 4);
    unit.CheckCommunication = 1;
    unit.UseIp = 1;
    std::memcpy(unit.StationName, "press-line-07-ab", 16);   // full: no terminator
    TAnybusControls c = AnybusControlsFromRecord(unit);
    EXPECT_EQ(c.sig, 2);
    EXPECT_EQ(AnybusKindItems().value(c.mon), QStringLiteral("EtherNet/IP"));
    EXPECT_EQ(c.octets[0], QStringLiteral("192"));
    EXPECT_EQ(c.octets[3], QStringLiteral("10"));
    EXPECT_EQ(c.stationName, QStringLiteral("press-line-07-ab"));

    // 300 - 256 = 44: an octet is cut to its low byte without a refusal, and the empty one after
    // it goes as 0.
    c.octets[1] = QStringLiteral("300");
    c.octets[2] = QString();
    STANYBUSSETTING out {};
    QString refusal;
    ASSERT_TRUE(AnybusRecordFromControls(c, &out, &refusal)) << refusal.toStdString();
    EXPECT_EQ(out.StopSignal, 0) << "stop-signal source always 0";
    EXPECT_EQ(out.IpAddress[1], 44) << "300 kept to its low 8 bits";
    EXPECT_EQ(out.IpAddress[2], 0);
    // The length is given because sixteen characters leave no room for a terminator in the field.
    EXPECT_EQ(std::string(out.StationName, 16), "press-line-07-ab");
    EXPECT_EQ(out.UseIp, 1);
    EXPECT_EQ(out.CheckCommunication, 1);

    // Pairs each list with the words the refusal must contain, reaching the list through a pointer
    // to member so that one loop covers all four.
    struct Refused { const char *name; int TAnybusControls::*field; const char *named; };
    const Refused lists[] = {{"use", &TAnybusControls::use, "Type selection"},
                             {"mon", &TAnybusControls::mon, "Device type"},
                             {"extension", &TAnybusControls::extension, "Extension"},
                             {"comCheck", &TAnybusControls::comCheck, "Check communication"}};
    for (const Refused &l : lists) {
        // Works on a copy, so only the list under test is without a choice and c stays valid for
        // the next pass.
        TAnybusControls d = c;
        d.*(l.field) = -1;
        EXPECT_FALSE(AnybusRecordFromControls(d, &out, &refusal)) << l.name;
        EXPECT_TRUE(refusal.contains(QLatin1String(l.named))) << l.name;
    }
    TAnybusControls d = c;
    d.sig = -1;
    EXPECT_TRUE(AnybusRecordFromControls(d, &out, &refusal)) << "the hidden stop signal is not consulted";
    // A station name with a character outside ASCII is refused, and so is the next one with 17
    // characters, one more than the field holds. Neither is cut or replaced, unlike the octets
    // above.
    d.stationName = QStringLiteral("caf\u00e9");
    EXPECT_FALSE(AnybusRecordFromControls(d, &out, &refusal));
    d.stationName = QStringLiteral("12345678901234567");
    EXPECT_FALSE(AnybusRecordFromControls(d, &out, &refusal));
    EXPECT_TRUE(AnybusStaticExtension(2));
    EXPECT_FALSE(AnybusStaticExtension(1));
}
