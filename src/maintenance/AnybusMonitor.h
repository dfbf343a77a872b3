#pragma once
// The fieldbus monitor without a screen: how a unit's two fieldbus areas are laid out by its
// extension mode, which words are watched and shown in the chosen value type, the change log of
// the last 11 changes of each area, and the monitor interval codes.
#include "UnitSettingRecords.h"

#include <QString>
#include <QStringList>

namespace AnybusMonitor {

constexpr int kAreas = 2;               // 0 input (C000026..), 1 output (C000070..)
constexpr int kAreaWords = 32;
constexpr int kGrids = 4;               // I/O information, control part, data part, data continued
constexpr int kLogPages = 11;           // 0 the newest .. 10 the oldest
enum TValueType { DecUnsigned = 0, DecSigned = 1, Hex = 2, Ascii = 3 };

// The grids of an area for an extension mode: byte rows per grid (0 for a hidden grid), the
// first byte of each grid, and the data-part value range (words shown in the value type).
struct TLayout {
    bool Large = false;
    int Rows[kGrids] = {};
    int FirstByte[kGrids] = {};
    int RangeFirst = 0;                 // words RangeFirst .. RangeLast
    int RangeLast = -1;
    bool InRange(int word) const { return word >= RangeFirst && word <= RangeLast; }
};
TLayout LayoutFor(int extensionMode);

// The words compared from one poll to the next: 2..5 in mode 0, 4..19 in every other mode.
void WatchedWords(int extensionMode, int *first, int *last);

uint16_t AreaWord(const STANYBUSAREA &area, int word);
uint8_t AreaByte(const STANYBUSAREA &area, int byte);
// A word or byte cell: hexadecimal outside the value range, else in the value type. ASCII shows
// the high byte first; a byte that is not a printable character shows as ".".
QString WordText(const STANYBUSAREA &area, int word, bool inRange, int valueType);
QString ByteText(const STANYBUSAREA &area, int byte, bool inRange, int valueType);

// "Monitor" for page 0, else "%d Page".
QString PageCaption(int page);

// The timer interval from the interval list's text: 100 when it is not a number.
int PollInterval(const QString &text);

// The unit's monitor interval word: list index 0, 1, 2 ("2 ms", "4 ms", "8 ms") is the code of
// the link's interval transfer; nothing else may reach the unit.
QStringList IntervalItems();
bool IntervalCodeValid(int code);

// What a poll asks of the window.
struct TPollOutcome {
    bool Redraw = false;        // show the chosen page (or the new record) and repaint
    bool Relayout = false;      // lay the grids out for Mode() first
    bool EmptyCells = false;    // empty every value cell (a failed first poll)
    bool Logged[2] = {};        // the area's change went into its log
};

// The log of one monitoring run: the previous record, 11 pages per area and what is shown.
class TMonitorLog {
public:
    TMonitorLog() { Clear(); }
    // Start or stop of the monitor: log and previous record cleared, the next poll is a first.
    void Clear();
    TPollOutcome Poll(bool ok, const STANYBUSMONITOR &record);

    bool FirstPoll() const { return first_; }
    int Mode() const { return mode_; }          // the mode the grids are laid out for
    int Page() const { return page_; }
    // "<" and ">": one page towards 0 or 10; false when already there.
    bool PageBack();
    bool PageForward();
    void SetPage(int page);
    // What the grids show: the chosen page, or the new record after an unchanged first poll.
    const STANYBUSAREA &Shown(int area) const;
    const STANYBUSAREA &LogPage(int area, int page) const;
    int Logged(int area) const { return logged_[area == 1 ? 1 : 0]; }

private:
    bool WatchedChanged(const STANYBUSAREA &now, const STANYBUSAREA &before, int mode) const;
    static bool WatchedZero(const STANYBUSAREA &now, int mode);

    STANYBUSMONITOR previous_ {};
    STANYBUSAREA pages_[kAreas][kLogPages] {};
    STANYBUSAREA direct_[kAreas] {};
    bool showDirect_ = false;
    int logged_[kAreas] = {};
    int mode_ = 0;
    int page_ = 0;
    bool first_ = true;
};

} // namespace AnybusMonitor
