/*
 * Turns unit records into the list indexes and texts that setting windows show, and turns edited
 * choices back into records. The serial port, JOG, other-options and fieldbus groups work in
 * pairs: one function spreads a received record over choices, the other checks the choices and
 * fills a record. In the list-based groups both directions use the same item-list functions, so
 * the order of a list is part of what is written to a unit. The filling functions finish their
 * checks before they write, so a refused call leaves the caller's record as it was. Apart from
 * constant tables nothing is kept between calls.
 */
#include "UnitSettingForms.h"

#include "DisplayFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace UnitSetting {

QStringList UnitListTexts()
{
    QStringList list;
    // The precision in %2.2d pads with a zero: 7 gives "07", while 12 stays "12".
    for (int u = 1; u <= 32; ++u)
        list << QString::asprintf("%2.2d", u);
    return list;
}

std::array<QString, 6> ClockPanelTexts(const QDateTime &clock)
{
    // Date and time come from the one clock value passed in, so the six texts belong to the same
    // moment. Nothing is padded: 09:05:03 gives "9", "5" and "3".
    const QDate d = clock.date();
    const QTime t = clock.time();
    return {QString::number(d.year()), QString::number(d.month()), QString::number(d.day()),
            QString::number(t.hour()), QString::number(t.minute()), QString::number(t.second())};
}

int DateFormatIndex(int32_t word)
{
    // The word is itself the index, so these bounds must follow the three entries of
    // DateFormatItems; a word of 3 gives -1.
    return word >= 0 && word <= 2 ? int(word) : -1;
}

QStringList DateFormatItems()
{
    return {QStringLiteral("yymmdd"), QStringLiteral("ddmmyy"), QStringLiteral("mmddyy")};
}

const std::vector<TSerialDevice> &SerialDevices()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The offered flags have to agree with the lists written out separately in
    // SerialDeviceItems: the LED display is true for channels 1 and 3 and stands in just those
    // lists.
    static const std::vector<TSerialDevice> devices = {
        {kDevicePcApp, "PC App", {true, true, true}},
        {kDevicePcAppAscii, "PC App(ASCII)", {true, true, true}},
        {kDeviceVmk, "VMK", {false, true, false}},
        {kDevicePrinter, "Printer", {true, true, true}},
        {kDeviceLedDisplay, "LED DISPLAY", {true, false, true}},
        // Named for the backup view; no port window offers it.
        {kDeviceServoAmplifier, "MR-J3A", {false, false, false}},
    };
    return devices;
}

QString SerialDeviceName(int32_t code)
{
    for (const TSerialDevice &d : SerialDevices())
        if (d.code == code)
            return QString::fromLatin1(d.name);
    return QString();
}

std::vector<int32_t> SerialDeviceItems(int channel)
{
    // The lists' own order, not the table's.
    if (channel == 2)
        return {kDevicePcApp, kDeviceVmk, kDevicePrinter, kDevicePcAppAscii};
    if (channel == 1 || channel == 3)
        return {kDevicePcApp, kDevicePrinter, kDeviceLedDisplay, kDevicePcAppAscii};
    // For a channel outside 1 to 3 the list is empty, so a search in it gives -1 and no index into
    // it is valid.
    return {};
}

QStringList SerialDeviceItemNames(int channel)
{
    QStringList names;
    // Names follow the order of the codes, so one index serves both this list and
    // SerialDeviceItems.
    for (int32_t code : SerialDeviceItems(channel))
        names << SerialDeviceName(code);
    return names;
}

std::vector<int> SerialBaudItems(int channel)
{
    // RS-485 ends at 76800, the RS-232C channels at 115200. 19200 must stay in both lists, because
    // ApplyDeviceRule looks it up there.
    if (channel == 2)
        return {19200, 38400, 57600, 76800};
    if (channel == 1 || channel == 3)
        return {19200, 38400, 57600, 115200};
    return {};
}

QString SerialChannelName(int channel)
{
    switch (channel) {
    case 1: return QStringLiteral("RS-232C CH1");
    case 2: return QStringLiteral("RS-485");
    case 3: return QStringLiteral("RS-232C CH2");
    default: return QString();
    }
}

int32_t DeviceCode(const STPORTCHANNEL &channel)
{
    // The words pass through uint16_t first, since a negative low word would otherwise be
    // sign-extended over the high half. Word2 = 2 and Word3 = 11 give 0x0002000B, the LED display.
    return int32_t((uint32_t(uint16_t(channel.Word2)) << 16) | uint16_t(channel.Word3));
}

namespace {
// Gives -1 for a missing value, the mark the choices use for an empty selection, so results are
// stored without conversion.
template <typename T, typename V>
int IndexOf(const std::vector<T> &items, V value)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == value)
            return int(i);
    return -1;
}
} // namespace

TPortChoices PortChoicesFromRecord(const STPORTSETTING &record)
{
    TPortChoices c;
    for (int ch = 1; ch <= kSerialChannels; ++ch) {
        const STPORTCHANNEL &r = record.Channel[ch - 1];
        // A rate of 38400 becomes index 1. On channel 2 a rate of 115200 becomes -1, as that list
        // does not hold it.
        c.baud[ch - 1] = IndexOf(SerialBaudItems(ch), r.BaudRate);
        c.device[ch - 1] = IndexOf(SerialDeviceItems(ch), DeviceCode(r));
    }
    // The record counts triggers from 1 and the choice from 0: 1 and 2 become 0 and 1, and
    // anything else, 0 included, is no choice.
    c.trigger = record.PrinterTrigger == 1 || record.PrinterTrigger == 2 ? record.PrinterTrigger - 1 : -1;
    return c;
}

bool BaudListEnabled(int channel, int deviceIndex)
{
    const std::vector<int32_t> items = SerialDeviceItems(channel);
    // The index is tested before it is used on the list, and one that names no device leaves the
    // baud list enabled. Index 2 is the LED display on channel 1 and gives false; on channel 2 it
    // is the printer and gives true.
    return deviceIndex < 0 || deviceIndex >= int(items.size()) || items[size_t(deviceIndex)] != kDeviceLedDisplay;
}

// PortRecordFromChoices does not enforce this rule, so it has to be applied to the choices
// beforehand. Other devices leave the baud choice alone: switching away from an LED display keeps
// 19200 and does not bring back the earlier rate.
void ApplyDeviceRule(TPortChoices &choices, int channel)
{
    if (channel < 1 || channel > kSerialChannels)
        return;
    if (!BaudListEnabled(channel, choices.device[channel - 1]))
        choices.baud[channel - 1] = IndexOf(SerialBaudItems(channel), kLedDisplayBaud);
}

bool PortRecordFromChoices(const TPortChoices &choices, STPORTSETTING *record, QString *refusal)
{
    STPORTSETTING r {};
    // Gaps are collected over all channels before refusing, so one message names them together,
    // for example "No choice: RS-485 baud rate, Printer data out trigger".
    QStringList missing;
    for (int ch = 1; ch <= kSerialChannels; ++ch) {
        const std::vector<int> rates = SerialBaudItems(ch);
        const std::vector<int32_t> devices = SerialDeviceItems(ch);
        const int b = choices.baud[ch - 1], d = choices.device[ch - 1];
        if (b < 0 || b >= int(rates.size()))
            missing << QStringLiteral("%1 baud rate").arg(SerialChannelName(ch));
        else
            r.Channel[ch - 1].BaudRate = rates[size_t(b)];
        // Code 0 is also kDevicePcApp, so a channel written without a device choice reads back as
        // PC App, index 0.
        const int32_t code = d >= 0 && d < int(devices.size()) ? devices[size_t(d)] : 0;
        // The reverse of DeviceCode, done on the unsigned value so that no sign bit is shifted in:
        // 0x00020005 gives Word2 = 2 and Word3 = 5.
        r.Channel[ch - 1].Word2 = int16_t(uint32_t(code) >> 16);
        r.Channel[ch - 1].Word3 = int16_t(uint32_t(code) & 0xFFFF);
    }
    if (choices.trigger != 0 && choices.trigger != 1)
        missing << QStringLiteral("Printer data out trigger");
    else
        r.PrinterTrigger = int16_t(choices.trigger + 1);
    if (!missing.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("No choice: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    // Both output pointers are optional; with a null record the call is a pure check.
    if (record)
        *record = r;
    return true;
}

// Reads sign, whole part and decimals in one pass. *hundredths stays untouched on failure, so
// callers set their own fallback. "-1,5" gives whole 1 and frac 50, hence -150.
bool ParseHundredths(const QString &text, int32_t *hundredths)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    int64_t whole = 0, frac = 0;
    int wholeDigits = 0, fracDigits = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the test against 128 keeps the loop to ASCII.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++wholeDigits) {
        whole = whole * 10 + (t[i].unicode() - '0');
        // Tested after each digit, so a very long number stops here before the 64-bit product can
        // overflow.
        if (whole > std::numeric_limits<int32_t>::max())
            return false;
    }
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        // Digits past the second are consumed but not added, so "0.296" gives 29: cut off, not
        // rounded.
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++fracDigits)
            if (fracDigits < 2)
                frac = frac * 10 + (t[i].unicode() - '0');
    }
    // Leftover characters, such as a unit or a second separator, fail the text. A digit on one
    // side is enough: ".5" is 50 and "5." is 500, while "." or "-" alone fails.
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        return false;
    // A single decimal means tenths: the 5 of "1.5" must count as 50.
    if (fracDigits == 1)
        frac *= 10;
    fracDigits = std::min(fracDigits, 2);
    int64_t v = whole * 100 + frac;
    if (negative)
        v = -v;
    // The whole part can pass its own test and still be too large here: 30000000 becomes
    // 3000000000 hundredths.
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    if (hundredths)
        *hundredths = int32_t(v);
    return true;
}

QString HundredthsText(int32_t hundredths)
{
    // Widened first, because the smallest int32_t has no positive counterpart in 32 bits.
    const int64_t v = hundredths;
    const int64_t a = v < 0 ? -v : v;
    // The sign is printed apart from the digits, as -5 / 100 is 0 and would lose it: -5 gives
    // "-0.05".
    return QString::asprintf("%s%lld.%02lld", v < 0 ? "-" : "", static_cast<long long>(a / 100),
                             static_cast<long long>(a % 100));
}

TJogFields JogFieldsFromRecord(const STJOGSETTING &jog, const QString &speedFormat)
{
    TJogFields f;
    for (int i = 0; i < kJogSpeeds; ++i)
        f.speeds[i] = FormatDisplayValue(speedFormat, jog.Speeds[i] * 0.01);
    f.thrust = QString::number(jog.Thrust);
    // The length is bounded by the array size, so a name that fills the array without a
    // terminating zero is still read correctly.
    f.toolType = QString::fromLatin1(jog.ToolTypeName, int(qstrnlen(jog.ToolTypeName, sizeof jog.ToolTypeName)));
    return f;
}

double JogSpeedKeypadMax(float unitMaximumSpeed)
{
    const double cap = kJogSpeedMaxHundredths / 100.0;
    // Written as a negated test so that NaN also gives 0, like a zero or negative maximum.
    if (!(unitMaximumSpeed > 0))
        return 0;
    // A unit maximum of 500 gives 327.67, one of 200 stays 200.
    return std::min(double(unitMaximumSpeed), cap);
}

bool JogRecordFromFields(const TJogFields &fields, STJOGSETTING *jog, QString *refusal)
{
    // Speeds collect here and are copied after the last check, so a refusal at the third one does
    // not leave the first two changed. The number in the message is the array index, 0 to 3.
    int16_t speeds[kJogSpeeds] = {};
    for (int i = 0; i < kJogSpeeds; ++i) {
        int32_t h = 0;
        if (!ParseHundredths(fields.speeds[i], &h))
            h = 0;
        if (h < 0 || h > kJogSpeedMaxHundredths) {
            if (refusal)
                *refusal = QStringLiteral("JOG speed %1: %2 mm/s (0 to %3)")
                               .arg(i)
                               .arg(fields.speeds[i].trimmed(), HundredthsText(kJogSpeedMaxHundredths));
            return false;
        }
        speeds[i] = int16_t(h);
    }
    bool ok = false;
    const int thrust = fields.thrust.trimmed().toInt(&ok);
    if (!jog)
        return true;
    // The tool type name is not set, so *jog should already hold the record that is to be sent.
    std::copy(speeds, speeds + kJogSpeeds, jog->Speeds);
    // The fallback 1 also covers a number that does not fit 16 bits, such as 40000.
    jog->Thrust = ok && thrust >= INT16_MIN && thrust <= INT16_MAX ? int16_t(thrust) : int16_t(1);
    return true;
}

THomeFields HomeFieldsFromRead(bool ok, float systemHome, float userHome, int32_t entry,
                               const QString &strokeFormat, bool *shown)
{
    THomeFields f;
    // INT32_MIN marks a read that never reached the table number, so it does not count as a table
    // without an entry; 0 or 33 does.
    const bool noTable = entry != INT32_MIN && (entry < 1 || entry > kHomeTables);
    if (shown)
        *shown = ok || noTable;
    // With a failed read and no such table number the fields keep their defaults: empty texts and
    // table -1.
    if (!ok && !noTable)
        return f;
    f.system = FormatDisplayValue(strokeFormat, systemHome);
    if (!noTable) {
        f.table = entry - 1;
        f.user = FormatDisplayValue(strokeFormat, userHome);
    }
    return f;
}

TAreaCells AreaCellsFromValues(const float values[2 * kAreas], const QString &strokeFormat)
{
    TAreaCells cells;
    // Values are interleaved as upper, lower: the third area (a = 2) takes values[4] and
    // values[5].
    for (int a = 0; a < kAreas; ++a)
        for (int k = 0; k < 2; ++k)
            cells[size_t(a)][size_t(k)] = FormatDisplayValue(strokeFormat, values[2 * a + k]);
    return cells;
}

int AreaValuesFromCells(const TAreaCells &cells, float values[2 * kAreas])
{
    // values is written after all areas have passed, so a nonzero return leaves it unchanged.
    int32_t h[2 * kAreas] = {};
    for (int a = 0; a < kAreas; ++a)
        for (int k = 0; k < 2; ++k)
            if (!ParseHundredths(cells[size_t(a)][size_t(k)], &h[2 * a + k]))
                h[2 * a + k] = 0;
    // Compared as hundredths: 10.01 over 10.00 is caught whatever a float makes of them.
    for (int a = 0; a < kAreas; ++a)
        if (h[2 * a + 1] > h[2 * a])
            return a + 1;
    for (int i = 0; i < 2 * kAreas; ++i)
        values[i] = float(h[i]) / 100.0f;
    return 0;
}

namespace {
QStringList Numbers(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l;
}
// The index of a numeric list's item whose text is the value, -1 when it has none.
int NumberIndex(int option, int value)
{
    // Matches by text, which suits lists that show plain numbers: a LoadRateInterval of 3 stands
    // at index 2, while 0 or 11 gives -1.
    return int(OtherOptionItems(option).indexOf(QString::number(value)));
}
// For lists whose position is the value in the record: here 2 means index 2, not an item reading
// "2".
int ValueIndex(int option, int value)
{
    return value >= 0 && value < OtherOptionItems(option).size() ? value : -1;
}
int TextInt(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}
} // namespace

// Where a list holds words, the record stores the position, so the order of Yes and No matters:
// for OTHER_ZECA 0 is Yes, for OTHER_HISTORY 0 is No. Numeric lists are stored by the number
// shown.
QStringList OtherOptionItems(int option)
{
    const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
    switch (option) {
    case OTHER_TRCI: return Numbers(1, 10);
    case OTHER_TRMT: return Numbers(1, 16);
    case OTHER_ZECA: return {yes, no};
    case OTHER_FILT: return Numbers(1, 64);
    case OTHER_PJ_WAIT: return Numbers(1, 30);
    case OTHER_HISTORY: return {no, yes};
    case OTHER_F_LDRT: return {QStringLiteral("F.LDRT"), QStringLiteral("B.LDRT"), QStringLiteral("Register")};
    case OTHER_JUDGING: return {QStringLiteral("Default"), QStringLiteral("Program")};
    case OTHER_AUTO_MOVE: return {no, yes};
    case OTHER_AUTO_SKIP: return {yes, no};
    case OTHER_P_LDRT: return {QStringLiteral("P.LDRT"), QStringLiteral("Register")};
    default: return {};
    }
}

QString OtherOptionLabel(int option)
{
    // Indexed by TOtherOption, so a new option needs its label at the same position.
    static const char *const labels[OTHER_CONTROLS] = {
        "Loadrate sampling interval (mS):", "Loadrate mean times:", "Load/Stroke interval (mS):",
        "ZERO,CAL execution:", "Multiplier of filter:", "PJ response waiting time:", "Update of operation history:",
        "Use F.LDRT:", "Judging method", "Auto Move to 0mm:", "ZERO,CAL auto skip:", "ZERO,CAL auto skip value(%):",
        "Use P.LDRT:"};
    return option >= 0 && option < OTHER_CONTROLS ? QString::fromLatin1(labels[option]) : QString();
}

TOtherChoices OtherChoicesFromRecord(const STOTHERSETTING &r)
{
    TOtherChoices c;
    c.list[OTHER_TRCI] = NumberIndex(OTHER_TRCI, r.LoadRateInterval);
    c.list[OTHER_TRMT] = NumberIndex(OTHER_TRMT, r.LoadRateMeanTimes);
    c.lsi = QString::number(r.SampleInterval);
    c.list[OTHER_ZECA] = ValueIndex(OTHER_ZECA, r.ZeroCalExecution);
    // Kept apart from the list index, so a multiplier outside 1 to 64 still goes back as received.
    c.filter = r.FilterMultiplier;
    c.list[OTHER_FILT] = NumberIndex(OTHER_FILT, r.FilterMultiplier);
    c.list[OTHER_PJ_WAIT] = NumberIndex(OTHER_PJ_WAIT, r.PostJudgeWait);
    c.list[OTHER_HISTORY] = ValueIndex(OTHER_HISTORY, r.OperationHistory);
    // The low two bits choose F.LDRT and bit 2 chooses P.LDRT: 6 gives 2 and 1, Register in both
    // lists. Low bits of 3 match no item and give -1, which blocks sending until a choice is made.
    c.list[OTHER_F_LDRT] = ValueIndex(OTHER_F_LDRT, r.LoadRateChoice & 3);
    c.list[OTHER_P_LDRT] = (r.LoadRateChoice & 4) ? 1 : 0;
    c.list[OTHER_JUDGING] = ValueIndex(OTHER_JUDGING, r.JudgingMethod);
    // Unlike its neighbours, a value other than 1 shows as No here instead of as no choice.
    c.list[OTHER_AUTO_MOVE] = r.AutoMoveToZero == 1 ? 1 : 0;
    c.list[OTHER_AUTO_SKIP] = ValueIndex(OTHER_AUTO_SKIP, r.ZeroCalAutoSkip);
    c.autoSkipValue = QString::number(r.ZeroCalSkipValue);
    return c;
}

bool OtherRecordFromChoices(const TOtherChoices &c, STOTHERSETTING *record, QString *refusal)
{
    QStringList missing;
    for (int o = 0; o < OTHER_CONTROLS; ++o)
        if (o != OTHER_LSI && o != OTHER_AUTO_SKIP_VALUE && o != OTHER_FILT
            && (c.list[o] < 0 || c.list[o] >= OtherOptionItems(o).size()))
            missing << OtherOptionLabel(o);
    if (!missing.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("No choice: ") + missing.join(QStringLiteral(" "));
        return false;
    }
    // Indexes without a test, so it may be called only after the check above.
    auto item = [&c](int o) { return OtherOptionItems(o)[c.list[o]]; };
    STOTHERSETTING r {};
    r.LoadRateInterval = int16_t(item(OTHER_TRCI).toInt());
    r.LoadRateMeanTimes = int16_t(item(OTHER_TRMT).toInt());
    // A text that is not an integer is sent as 0 instead of being refused.
    r.SampleInterval = int16_t(TextInt(c.lsi, 0));
    r.ZeroCalExecution = int16_t(c.list[OTHER_ZECA]);
    r.FilterMultiplier = c.filter;
    r.PostJudgeWait = int16_t(item(OTHER_PJ_WAIT).toInt());
    r.OperationHistory = int16_t(c.list[OTHER_HISTORY]);
    // Joins what OtherChoicesFromRecord took apart: choices 2 and 1 give 2 + 4 = 6. Bits above bit
    // 2 of a received word are not carried over.
    r.LoadRateChoice = int16_t(c.list[OTHER_F_LDRT] + (c.list[OTHER_P_LDRT] != 0 ? 4 : 0));
    r.JudgingMethod = int16_t(c.list[OTHER_JUDGING]);
    r.AutoMoveToZero = int16_t(c.list[OTHER_AUTO_MOVE]);
    r.ZeroCalAutoSkip = int16_t(c.list[OTHER_AUTO_SKIP]);
    r.ZeroCalSkipValue = int16_t(TextInt(c.autoSkipValue, 0));
    if (record)
        *record = r;
    return true;
}

TForgettingCells ForgettingCellsFromWords(const int32_t words[kForgettingUnits])
{
    TForgettingCells cells;
    // A word of 2 gives "0" and "1": numerical off, wave on.
    for (int u = 0; u < kForgettingUnits; ++u)
        for (int bit = 0; bit < 2; ++bit)
            cells[size_t(u)][size_t(bit)] = (words[u] >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
    return cells;
}

void ForgettingWordsFromCells(const TForgettingCells &cells, int32_t words[kForgettingUnits])
{
    for (int u = 0; u < kForgettingUnits; ++u) {
        int32_t w = 0;
        for (int bit = 0; bit < 2; ++bit)
            if (TextInt(cells[size_t(u)][size_t(bit)], 0) != 0)
                w |= 1 << bit;
        words[u] = w;
    }
}

QString ForgettingCellText(const QString &cell, bool enabled)
{
    // The stored cell is not changed, so its flag shows again once the unit is enabled.
    if (!enabled)
        return QStringLiteral("--");
    return TextInt(cell, 0) != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
}

QStringList AnybusKindItems()
{
    // The position is the network type stored in the record, and the list's length bounds that
    // value in both directions.
    return {QStringLiteral("None"), QStringLiteral("CC-Link"), QStringLiteral("DeviceNet"), QStringLiteral("Profibus DP"),
            QStringLiteral("EtherNet/IP"), QStringLiteral("PROFINET I/O")};
}

QStringList AnybusExtensionItems()
{
    // Positions 2 and 3 are the ones AnybusStaticExtension tests, so the static modes must stay
    // there.
    return {QStringLiteral("Normal"), QStringLiteral("Quadruple"), QStringLiteral("Static normal"),
            QStringLiteral("Static quadruple")};
}

TAnybusControls AnybusControlsFromRecord(const STANYBUSSETTING &r)
{
    TAnybusControls c;
    auto in = [](int32_t v, int count) { return v >= 0 && v < count ? int(v) : -1; };
    // Mind the crossing names: use goes with DeviceType, while mon, refused under the text "Device
    // type", goes with NetworkType.
    c.use = in(r.DeviceType, 2);
    c.sig = in(r.StopSignal, 3);
    c.mon = in(r.NetworkType, int(AnybusKindItems().size()));
    c.extension = in(r.ExtensionMode, int(AnybusExtensionItems().size()));
    c.comCheck = in(r.CheckCommunication, 2);
    c.useIp = r.UseIp != 0;
    c.useStationName = r.UseStationName != 0;
    const uint8_t *bytes[3] = {r.IpAddress, r.SubnetMask, r.Gateway};
    // i / 4 picks the address and i % 4 the byte in it: i = 6 is the third byte of the subnet
    // mask.
    for (int i = 0; i < kAnybusOctets; ++i)
        c.octets[i] = QString::number(bytes[i / 4][i % 4]);
    c.stationName = QString::fromLatin1(r.StationName, int(qstrnlen(r.StationName, sizeof r.StationName)));
    return c;
}

bool AnybusStaticExtension(int extension)
{
    return extension == 2 || extension == 3;
}

bool AnybusRecordFromControls(const TAnybusControls &c, STANYBUSSETTING *record, QString *refusal)
{
    QStringList missing;
    if (c.use < 0 || c.use > 1)
        missing << QStringLiteral("Type selection");
    if (c.mon < 0 || c.mon >= AnybusKindItems().size())
        missing << QStringLiteral("Device type");
    if (c.extension < 0 || c.extension >= AnybusExtensionItems().size())
        missing << QStringLiteral("Extension");
    if (c.comCheck < 0 || c.comCheck > 1)
        missing << QStringLiteral("Check communication");
    if (!missing.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("No choice: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    if (c.stationName.size() > kStationNameLength) {
        if (refusal)
            *refusal = QStringLiteral("Station name: at most %1 characters").arg(kStationNameLength);
        return false;
    }
    // Has to come before toLatin1, which would replace characters it cannot hold. After this check
    // one character is one byte.
    for (QChar ch : c.stationName)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) {
            if (refusal)
                *refusal = QStringLiteral("Station name: \"%1\" is not a plain ASCII character").arg(ch);
            return false;
        }
    // Starts from zeros, so a shorter station name is padded and qstrnlen finds its end when the
    // record is read back.
    STANYBUSSETTING r {};
    r.NetworkType = c.mon;
    r.StopSignal = 0;   // the unit's stop comes over wires: the hidden choice is never sent
    r.DeviceType = c.use;
    r.ExtensionMode = c.extension;
    uint8_t *bytes[3] = {r.IpAddress, r.SubnetMask, r.Gateway};
    // A text of 300 goes out as 44, which is 300 - 256.
    for (int i = 0; i < kAnybusOctets; ++i)
        bytes[i / 4][i % 4] = uint8_t(TextInt(c.octets[i], 0) & 0xFF);
    r.CheckCommunication = c.comCheck;
    r.UseIp = c.useIp ? 1 : 0;
    r.UseStationName = c.useStationName ? 1 : 0;
    const QByteArray name = c.stationName.toLatin1();
    std::memcpy(r.StationName, name.constData(), size_t(name.size()));
    if (record)
        *record = r;
    return true;
}

} // namespace UnitSetting
