#pragma once
// The debug test screens' rules: the serial loop commands, the switch texts, the LED word, the
// stroke monitor's conversions and scale, and the transmission-rate run.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TWinComms;
struct STTOOLDATA;

namespace DebugTests {

// Communication test: the command word of a direction 0..3 (start: +1, stop: +21).
uint16_t SerialCommand(int direction, bool stop);
QString CounterText(uint16_t word);   // unsigned

// Rotary switch test: "ON" or "OFF" per SW1 bit, bit n in column n.
QStringList Sw1Texts(int32_t sw1);

// Angle/LED: the LED word from the four choices (LED 1 and 2: 0/1; LED 3 and 4: 0..3).
uint16_t LedWord(int led1, int led2, int led3, int led4);

// Stroke monitor. A tool record whose maximum stroke, gear rate or encoder pulses is 0 (or not
// a finite number) cannot place anything: the display stays blank.
bool StrokeRecordUsable(const STTOOLDATA &tool);
double SpeedMmPerSecond(const STTOOLDATA &tool, double motorRpm);
double StrokeMm(const STTOOLDATA &tool, int32_t motorCounts);

// The scale of the stroke bar, in pixels of the window (all cut toward zero).
struct TStrokeScale {
    int bevel1Top = 0, bevel3Top = 0, bevel3Height = 0;
    int homeTop = 0;   // SHom1
};
// imageTop: the bar's top; bevel2Top: the scale's bottom; bevel4Height: the scale's height.
TStrokeScale LayOutScale(double maxStroke, double strokeOffset, double systemHome, int imageTop, int bevel2Top,
                         int bevel4Height);
int BarHeight(double stroke, double strokeOffset, int bevel3Height, double maxStroke);

// Transmission rate.
constexpr int kMaxRateWords = 10000;
constexpr int kRateTickMs = 10;
struct TRateRun {
    int unit = 0;
    QString address;        // "R000000"
    int words = 0;          // 1..10,000
    int loops = 1;          // at least one access
    bool write = false;
};
struct TRateResult {
    double totalMs = 0;     // of the accesses that succeeded, on a steady clock
    int accesses = 0;
    int ng = 0;
    QString TotalText() const;
    QString MeanText() const;   // empty without accesses
    QString Line() const;       // "total T ms  mean M ms  NG N"
};
// The texts of the window's fields into a run: device letter + "%6.6d" of the address number,
// the word count brought to 1..10,000, the loop count at least 1. False when the address is
// not a number 0..999999 or the words would run past the last word.
bool MakeRateRun(int unit, const QString &device, const QString &address, const QString &words, const QString &loops,
                 bool write, TRateRun *run);
// One access every 10 ms (the wait on the link's clock); the time of each access itself on a
// steady clock. cancelled is asked before each access, stepped after it.
TRateResult RunRate(TWinComms &comms, const TRateRun &run, const std::function<bool()> &cancelled = {},
                    const std::function<void(const TRateResult &)> &stepped = {});

} // namespace DebugTests
