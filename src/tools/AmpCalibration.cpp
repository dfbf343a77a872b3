/*
 * Converts amplifier calibration between integer positions, display texts and the STAMPCALDATA
 * record, and exchanges it with a unit. Positions become texts through AmpValueText, and texts
 * become a record through AmpDataOfTexts, which limits the integer fields. Presets stay as texts
 * between the ini file and AmpPresetData, which builds the record that StoreAmpPresets sends for
 * each capacity. The comms functions report a failed transfer to the caller instead of retrying
 * it.
 */
#include "AmpCalibration.h"

#include "IniFile.h"
#include "ToolProofread.h"
#include "WinComms.h"

#include <algorithm>
#include <cmath>

namespace {
// Indexed by tag, so the rows must keep the order of the AMP_ tags. The first two numbers limit
// the position, the third is the decimals shown.
const TAmpValueKind kKinds[kAmpValues] = {
    {-30000, 20000, 2, 0.0, 500.0, "Range"},
    {0, 4095, 0, 0.0, 4095.0, "Hard offset"},
    {-30000, 30000, 2, -300.0, 300.0, "Soft offset"},
    {0, 255, 0, 0.0, 255.0, "Gain"},
};
// Shifts the range positions: -30000 stands for 0.00 and 20000 for 500.00.
constexpr int kRangeBias = 30000;
constexpr char kSection[] = "CMainC2";
constexpr int16_t kReleaseCommand = 14;
constexpr int kReleaseWaitMs = 50;
constexpr int kReleaseWrites = 3;

// Limits before the cast, because converting a double outside int's range is undefined; NaN and
// infinity give the minimum. The tag must be valid, it is not tested here.
int Held(int tag, double position)
{
    const TAmpValueKind &k = kKinds[tag];
    if (!std::isfinite(position))
        return k.minPosition;
    return int(std::clamp(position, double(k.minPosition), double(k.maxPosition)));
}

// trunc(v +- 0.0001): the nudge keeps 12.9999997 (a float's 13) at 13.
double Nudged(double v) { return std::trunc(v + (v < 0 ? -0.0001 : 0.0001)); }

// Key("Ran", 1, 2) gives "Ran12".
QString Key(const char *name, int c, int n) { return QStringLiteral("%1%2%3").arg(QLatin1String(name)).arg(c).arg(n); }

// Text that is no finite number counts as 0.
double Decimal(const QString &text)
{
    double v = 0;
    return DecimalField(text, &v) && std::isfinite(v) ? v : 0.0;
}
}

const TAmpValueKind *AmpValueKind(int tag) { return tag >= 0 && tag < kAmpValues ? &kKinds[tag] : nullptr; }

double AmpValueOfPosition(int tag, int position)
{
    switch (tag) {
    case AMP_RANGE: return (position + kRangeBias) / 100.0;
    case AMP_SOFT_OFFSET: return position / 100.0;
    default: return position;
    }
}

QString AmpValueText(int tag, int position)
{
    const TAmpValueKind *k = AmpValueKind(tag);
    return QString::number(AmpValueOfPosition(tag, position), 'f', k ? k->decimals : 0);
}

// Leaves position alone when it returns false. A number out of range is not refused but limited:
// for the range, "12.34" gives 1234 - 30000 = -28766, while "600" gives 30000, held at 20000.
bool AmpPositionOfAnswer(int tag, const QString &answer, int *position)
{
    const TAmpValueKind *k = AmpValueKind(tag);
    double v = 0;
    if (!k || !position || !DecimalField(answer, &v) || !std::isfinite(v))
        return false;
    double p = Nudged(v * std::pow(10.0, k->decimals));
    if (tag == AMP_RANGE)
        p -= kRangeBias;
    *position = Held(tag, p);
    return true;
}

TAmpPositions AmpPositionsOf(const STAMPCALDATA &data, double minimumRange, bool *belowMinimum)
{
    TAmpPositions out;
    bool below = false;
    for (int c = 0; c < kAmpChannels; ++c) {
        const STAMPCHANNEL &e = data.Channel[c];
        // The range loses its fraction here: 12.7 becomes 12 and then position 1200 - 30000 =
        // -28800. The soft offset below keeps two decimals.
        const double whole = std::isfinite(e.Range) ? Nudged(e.Range) : NAN;
        // Only this channel is compared with the minimum, and a range that is not finite does not
        // count as below it.
        if (c == AMP_U_CURRENT && std::isfinite(whole) && whole < minimumRange)
            below = true;
        out.p[c][AMP_RANGE] = std::isfinite(whole) ? Held(AMP_RANGE, whole * 100 - kRangeBias) : -kRangeBias;
        out.p[c][AMP_HARD_OFFSET] = Held(AMP_HARD_OFFSET, e.HardOffset);
        out.p[c][AMP_SOFT_OFFSET] = Held(AMP_SOFT_OFFSET, Nudged(double(e.SoftOffset) * 100));
        out.p[c][AMP_GAIN] = e.Gain;
    }
    if (belowMinimum)
        *belowMinimum = below;
    return out;
}

TAmpPositions AmpDesignPositions()
{
    TAmpPositions out;
    for (auto &c : out.p) {
        c[AMP_RANGE] = -20000;          // 100.00
        c[AMP_HARD_OFFSET] = 2048;
        c[AMP_SOFT_OFFSET] = 0;
        c[AMP_GAIN] = 128;
    }
    return out;
}

STAMPCALDATA AmpDataOfTexts(const QString texts[kAmpChannels][kAmpValues])
{
    STAMPCALDATA d{};
    for (int c = 0; c < kAmpChannels; ++c) {
        STAMPCHANNEL &e = d.Channel[c];
        e.Range = float(Decimal(texts[c][AMP_RANGE]));
        e.SoftOffset = float(Decimal(texts[c][AMP_SOFT_OFFSET]));
        // Limited before narrowing: 70000 would otherwise wrap to 4464 in 16 bits, and a gain of
        // 256 to 0 in 8.
        e.HardOffset = int16_t(std::clamp(IntegerField(texts[c][AMP_HARD_OFFSET]), 0, 4095));
        e.Gain = uint8_t(std::clamp(IntegerField(texts[c][AMP_GAIN]), 0, 255));
    }
    return d;
}

// Goes through the display texts, so the record equals what AmpDataOfTexts makes of the shown
// values: range position -20000 becomes "100.00" and then 100.0.
STAMPCALDATA AmpDataOfPositions(const TAmpPositions &positions)
{
    QString texts[kAmpChannels][kAmpValues];
    for (int c = 0; c < kAmpChannels; ++c)
        for (int t = 0; t < kAmpValues; ++t)
            texts[c][t] = AmpValueText(t, positions.p[c][t]);
    return AmpDataOfTexts(texts);
}

// Keys count from 1 while the arrays count from 0, and a missing key yields its default text.
// Nothing is parsed until AmpPresetData.
TAmpPresets ReadAmpPresets(const TIniFile &ini)
{
    TAmpPresets p;
    const QString s = QLatin1String(kSection);
    for (int c = 0; c < kAmpCapacities; ++c)
        for (int n = 0; n < 2; ++n) {
            p.Ran[c][n] = ini.ReadString(s, Key("Ran", c + 1, n + 1), QStringLiteral("0.00"));
            p.Har[c][n] = ini.ReadString(s, Key("Har", c + 1, n + 1), QStringLiteral("0"));
            p.Gai[c][n] = ini.ReadString(s, Key("Gai", c + 1, n + 1), QStringLiteral("0.00"));
        }
    p.Ran5 = ini.ReadString(s, QStringLiteral("Ran51"), QStringLiteral("0.00"));
    p.Har5 = ini.ReadString(s, QStringLiteral("Har51"), QStringLiteral("0"));
    p.Gai5 = ini.ReadString(s, QStringLiteral("Gai51"), QStringLiteral("0.00"));
    return p;
}

void WriteAmpPresets(TIniFile &ini, const TAmpPresets &p)
{
    const QString s = QLatin1String(kSection);
    for (int c = 0; c < kAmpCapacities; ++c)
        for (int n = 0; n < 2; ++n) {
            ini.WriteString(s, Key("Ran", c + 1, n + 1), p.Ran[c][n]);
            ini.WriteString(s, Key("Har", c + 1, n + 1), p.Har[c][n]);
            ini.WriteString(s, Key("Gai", c + 1, n + 1), p.Gai[c][n]);
        }
    ini.WriteString(s, QStringLiteral("Ran51"), p.Ran5);
    ini.WriteString(s, QStringLiteral("Har51"), p.Har5);
    ini.WriteString(s, QStringLiteral("Gai51"), p.Gai5);
}

// A capacity out of range gives an all-zero record. U and W share the first preset of the
// capacity, DC current takes the second, and DC voltage has one preset for all capacities.
STAMPCALDATA AmpPresetData(const TAmpPresets &p, int capacity)
{
    STAMPCALDATA d{};
    if (capacity < 0 || capacity >= kAmpCapacities)
        return d;
    auto entry = [](STAMPCHANNEL &e, const QString &ran, const QString &har, const QString &gai) {
        e.Range = float(Decimal(ran));
        e.HardOffset = int16_t(std::clamp(IntegerField(har), 0, 4095));
        e.Gain = uint8_t(std::clamp(IntegerField(gai), 0, 255));
        e.SoftOffset = 0.0f;
    };
    entry(d.Channel[AMP_U_CURRENT], p.Ran[capacity][0], p.Har[capacity][0], p.Gai[capacity][0]);
    entry(d.Channel[AMP_W_CURRENT], p.Ran[capacity][0], p.Har[capacity][0], p.Gai[capacity][0]);
    entry(d.Channel[AMP_DC_CURRENT], p.Ran[capacity][1], p.Har[capacity][1], p.Gai[capacity][1]);
    entry(d.Channel[AMP_DC_VOLTAGE], p.Ran5, p.Har5, p.Gai5);
    return d;
}

// The unit must be the one the values were loaded from; unit > 0 keeps two unset zeros from
// passing as a match.
bool AmpSetSendable(bool allOperations, int unit, int loadedUnit)
{
    return allOperations && unit > 0 && unit == loadedUnit;
}

// Writes the code, waits and reads the word back until it is 0, at most three times. True means
// that no transfer or wait failed; the word may still be non-zero after the third try. writes
// counts the successful writes, also when a later wait or read fails.
bool ReleaseAmpUnit(TWinComms &comms, int unit, int *writes)
{
    if (writes)
        *writes = 0;
    const uint16_t code = uint16_t(kReleaseCommand);
    for (int i = 0; i < kReleaseWrites; ++i) {
        if (!comms.WriteWords(unit, 1, 1, "C000324", &code))
            return false;
        if (writes)
            ++*writes;
        if (!comms.Wait(kReleaseWaitMs))
            return false;
        uint16_t back = 0;
        if (!comms.ReadWords(unit, 1, 1, "C000324", &back))
            return false;
        if (back == 0)
            return true;
    }
    return true;
}

bool ReadAmpMinimumRange(TWinComms &comms, int unit, double *range)
{
    // The value arrives as two words that ConvertQ16 joins into one float; range is untouched when
    // the read fails.
    uint16_t w[2] = {};
    if (!comms.ReadWords(unit, 1, 2, "R000024", w))
        return false;
    float v = 0;
    TWinComms::ConvertQ16(&v, w, 0);
    if (range)
        *range = v;
    return true;
}

// Goes on after a failure and returns one bit per failed capacity: 0 means all were stored,
// failures at 0 and 2 give 1 + 4 = 5.
int StoreAmpPresets(TWinComms &comms, int unit, const TAmpPresets &presets)
{
    int failed = 0;
    for (int c = 0; c < kAmpCapacities; ++c) {
        STAMPCALDATA d = AmpPresetData(presets, c);
        if (!comms.TransferAmpCalibration(unit, &d, 4, c))
            failed |= 1 << c;
    }
    return failed;
}
