#pragma once
// The serial monitor's logic: the header and terminal codes, one frame cut out of a poll's new
// bytes, the last 100 frames, and their lines as text or hexadecimal.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <type_traits>

class TIniFile;

namespace SerialMonitor {
constexpr int MaxCodes = 16;
constexpr int HistoryFrames = 100;
constexpr int MaxFrameBytes = 264;
enum TDirection : int32_t { DirectionIn = 0, DirectionOut = 1 };

// The code record of one window (40 bytes).
struct STSERIALCODES {
    uint8_t Header[MaxCodes];
    int32_t HeaderCount;        // 0..16; 0: every byte starts a frame
    uint8_t Terminal[MaxCodes];
    int32_t TerminalCount;      // 0..16; 0: a frame ends with the poll's data
};
static_assert(std::is_trivial_v<STSERIALCODES> && sizeof(STSERIALCODES) == 40);
static_assert(offsetof(STSERIALCODES, HeaderCount) == 16);
static_assert(offsetof(STSERIALCODES, Terminal) == 20);
static_assert(offsetof(STSERIALCODES, TerminalCount) == 36);

// From the first header byte through the first terminal byte of one poll's bytes; empty when no
// header byte came.
QByteArray ExtractFrame(const uint8_t *bytes, int count, const STSERIALCODES &codes);

struct TFrame {
    QByteArray bytes;
    int32_t direction = DirectionIn;
};

class TFrameHistory {
public:
    // True when the oldest frame went to make room (its line goes from the display too).
    bool StoreFrame(const QByteArray &frame, int32_t direction);
    void Clear() { frames_.clear(); }
    int Count() const { return int(frames_.size()); }
    const TFrame &Frame(int i) const { return frames_[size_t(i)]; }

private:
    std::deque<TFrame> frames_;
};

// The bytes of a frame as the line shows them after its prefix: HEX "%2.2X " each; ASCII the
// character for 32..127 and a middle dot for any other byte.
QString FrameText(const QByteArray &frame, bool hex);
QString Prefix(int32_t direction, const QString &inCaption = QStringLiteral("IN"),
               const QString &outCaption = QStringLiteral("OUT"));

// "02,06,15": the codes in use, two hexadecimal digits each.
QString CodesText(const uint8_t *codes, int count);
// Comma text (commas or blanks) of hexadecimal items; an item that is no number gives 0; only
// the low 8 bits count; at most 16 items are kept. Returns the count.
int ParseCodes(const QString &text, uint8_t *codes);

// Section CSemo of Forms.din: counts clamped to 0..16; a count of 0 gives the default codes
// (header 02, 06, 15; terminal 0A).
STSERIALCODES ReadCodes(const TIniFile &ini, const QString &section);
void WriteCodes(TIniFile &ini, const QString &section, const STSERIALCODES &codes);
}
