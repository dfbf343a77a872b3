/*
 * Holds the arithmetic and text rules behind the debug test screens, and times repeated accesses
 * over the link. The stroke conversions work on a tool record or plain numbers and return 0, or a
 * scale left at zeros, when a divisor is unusable. For the rate test, MakeRateRun turns the typed
 * fields into a checked TRateRun, RunRate carries it out over TWinComms, and the TRateResult it
 * returns formats its own figures.
 */
#include "DebugTests.h"

#include "ToolRecords.h"
#include "WinComms.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace DebugTests {

uint16_t SerialCommand(int direction, bool stop) { return static_cast<uint16_t>(direction + (stop ? 21 : 1)); }

QString CounterText(uint16_t word) { return QString::number(word); }

QStringList Sw1Texts(int32_t sw1)
{
    QStringList texts;
    for (int bit = 0; bit < 8; ++bit)
        texts << ((sw1 >> bit) & 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    return texts;
}

uint16_t LedWord(int led1, int led2, int led3, int led4)
{
    // LED 2 sits in bit 0 and LED 1 in bit 1, then LED 3 takes bits 2-3 and LED 4 bits 4-5.
    // Choices 1, 0, 2, 3 give 2 + 0 + 8 + 48 = 58.
    return static_cast<uint16_t>((led2 & 1) | ((led1 & 1) << 1) | ((led3 & 3) << 2) | ((led4 & 3) << 4));
}

namespace {
bool Positive(double v) { return std::isfinite(v) && v > 0; }
int Cut(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Converting a double beyond int's range is undefined behaviour, so the value is held within
    // one million either way before the cast.
    if (v > 1e6)
        return 1000000;
    if (v < -1e6)
        return -1000000;
    return static_cast<int>(v);   // toward zero
}
} // namespace

bool StrokeRecordUsable(const STTOOLDATA &tool)
{
    return Positive(tool.Maxmum_stroke) && Positive(tool.Gear_rate) && tool.Encoder_Pulse > 0;
}

double SpeedMmPerSecond(const STTOOLDATA &tool, double motorRpm)
{
    if (!Positive(tool.Gear_rate))
        return 0;
    // Lead / 100 is the travel in mm per turn after the gear, and the 60 turns minutes into
    // seconds. Lead 500, gear rate 10 and 3000 rpm give 5 * 3000 / 600 = 25 mm/s.
    return tool.Lead / 100.0 * motorRpm / (tool.Gear_rate * 60.0);
}

double StrokeMm(const STTOOLDATA &tool, int32_t motorCounts)
{
    if (!Positive(tool.Gear_rate) || tool.Encoder_Pulse <= 0)
        return 0;
    return motorCounts / static_cast<double>(tool.Gear_rate) / tool.Encoder_Pulse * (tool.Lead / 100.0);
}

TStrokeScale LayOutScale(double maxStroke, double strokeOffset, double systemHome, int imageTop, int bevel2Top,
                         int bevel4Height)
{
    TStrokeScale s;
    if (!Positive(maxStroke))
        return s;
    s.bevel1Top = Cut(bevel4Height * strokeOffset / maxStroke + imageTop - 1);
    s.bevel3Top = s.bevel1Top + 1;
    s.bevel3Height = bevel2Top - s.bevel1Top - 1;
    // Uses bevel3Height, so it must follow the lines above. With stroke 100, offset 10, home 0,
    // image top 20, bevel 2 at 220 and bevel 4 height 200, bevel1Top is 39, bevel3Height 180 and
    // homeTop 38.
    s.homeTop = Cut((systemHome + strokeOffset) * s.bevel3Height / maxStroke + imageTop);
    return s;
}

int BarHeight(double stroke, double strokeOffset, int bevel3Height, double maxStroke)
{
    if (!Positive(maxStroke))
        return 0;
    const double h = (stroke + strokeOffset) * (bevel3Height + 1) / maxStroke;
    return Cut(h > 0 ? h : 0);
}

QString TRateResult::TotalText() const { return QString::number(totalMs, 'f', 3); }

QString TRateResult::MeanText() const
{
    return accesses > 0 ? QString::number(totalMs / accesses, 'f', 3) : QString();
}

QString TRateResult::Line() const
{
    return QStringLiteral("total %1 ms  mean %2 ms  NG %3").arg(TotalText(), MeanText(), QString::number(ng));
}

bool MakeRateRun(int unit, const QString &device, const QString &address, const QString &words, const QString &loops,
                 bool write, TRateRun *run)
{
    bool ok = false;
    const int number = address.trimmed().toInt(&ok);
    if (!ok || number < 0 || number > 999999 || device.size() != 1)
        return false;
    int count = words.trimmed().toInt();
    count = count < 1 ? 1 : (count > kMaxRateWords ? kMaxRateWords : count);
    // Checked after the count is clamped: 10 words from 999990 end at 999999 and pass, 11 are
    // refused. *run is written only below this point, so a refused call leaves it unchanged.
    if (number + count - 1 > 999999)
        return false;
    const int loopCount = loops.trimmed().toInt();
    run->unit = unit;
    run->address = device.toUpper() + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
    run->words = count;
    run->loops = loopCount < 1 ? 1 : loopCount;
    run->write = write;
    return true;
}

TRateResult RunRate(TWinComms &comms, const TRateRun &run, const std::function<bool()> &cancelled,
                    const std::function<void(const TRateResult &)> &stepped)
{
    TRateResult result;
    // Reads land here too. run.words must not exceed kMaxRateWords, which MakeRateRun ensures.
    std::vector<uint16_t> buffer(kMaxRateWords, 0);   // what a write sends: zeros
    const QByteArray address = run.address.toLatin1();
    for (int i = 0; i < run.loops; ++i) {
        if (cancelled && cancelled())
            break;
        // The pause lies between accesses and outside the timed span. When Wait returns false, the
        // run ends with the figures gathered so far.
        if (i > 0 && !comms.Wait(kRateTickMs))
            break;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run.write ? comms.WriteWords(run.unit, 1, run.words, address.constData(), buffer.data())
                                  : comms.ReadWords(run.unit, 1, run.words, address.constData(), buffer.data());
        const auto end = std::chrono::steady_clock::now();
        if (ok)
            result.totalMs += std::chrono::duration<double, std::milli>(end - start).count();
        else
            ++result.ng;
        ++result.accesses;
        if (stepped)
            stepped(result);
    }
    return result;
}

} // namespace DebugTests
