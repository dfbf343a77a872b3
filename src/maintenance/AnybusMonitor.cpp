/*
 * Turns successive fieldbus records of a unit into a change log and the cell texts that show it.
 * TMonitorLog::Poll compares the watched words of a new record with the record before it, pushes a
 * changed area onto that area's own stack of pages and tells the window what to redraw. Shown then
 * gives the area to draw, which LayoutFor, WordText and ByteText turn into grid positions and
 * text. The comparison and the first-poll rule rest on state kept between calls, so Clear must
 * separate one run from the next.
 */
#include "AnybusMonitor.h"

#include <cstring>

namespace AnybusMonitor {

namespace {
const STANYBUSAREA &Area(const STANYBUSMONITOR &m, int area) { return area == 1 ? m.AreaB : m.AreaA; }

QChar Printable(uint8_t c)
{
    return c >= 0x20 && c < 0x7F ? QChar(c) : QChar(u'.');
}
} // namespace

TLayout LayoutFor(int extensionMode)
{
    TLayout l;
    l.Large = extensionMode == 1 || extensionMode == 3;
    if (l.Large) {
        l.Rows[0] = 8;
        l.Rows[1] = 8;
        l.Rows[2] = 24;
        l.Rows[3] = extensionMode == 3 ? 24 : 0;
        l.RangeFirst = 8;
        l.RangeLast = 17;
    } else {
        l.Rows[0] = l.Rows[1] = l.Rows[2] = 4;
        l.RangeFirst = 4;
        l.RangeLast = 5;
    }
    // Byte rows are numbered across the grids from byte 0, the hidden fourth grid included.
    const int full[kGrids] = {l.Rows[0], l.Rows[1], l.Rows[2], 24};
    // Mode 3 gives first bytes 0, 8, 16 and 40, the small layout 0, 4, 8 and 12. The value range
    // is counted in words: words 4 and 5 are bytes 8 to 11, exactly the third small grid.
    int at = 0;
    for (int g = 0; g < kGrids; ++g) {
        l.FirstByte[g] = at;
        at += full[g];
    }
    return l;
}

void WatchedWords(int extensionMode, int *first, int *last)
{
    *first = extensionMode == 0 ? 2 : 4;
    *last = extensionMode == 0 ? 5 : 19;
}

uint16_t AreaWord(const STANYBUSAREA &area, int word)
{
    if (word < 0 || word >= kAreaWords)
        return 0;
    // The low byte lies first, so bytes 34 12 read as 1234 hexadecimal whatever the host's byte
    // order.
    return static_cast<uint16_t>(area.Words[2 * word] | area.Words[2 * word + 1] << 8);
}

uint8_t AreaByte(const STANYBUSAREA &area, int byte)
{
    return byte >= 0 && byte < 2 * kAreaWords ? area.Copy[byte] : 0;
}

QString WordText(const STANYBUSAREA &area, int word, bool inRange, int valueType)
{
    const uint16_t w = AreaWord(area, word);
    if (!inRange)
        valueType = Hex;
    // The word FF41 shows as 65345, -191, FF41 or ".A", depending on the value type.
    switch (valueType) {
    case DecUnsigned: return QString::number(w);
    case DecSigned: return QString::number(static_cast<int16_t>(w));
    case Ascii: return QString(Printable(w >> 8)) + Printable(w & 0xFF);
    default: return QString::number(w, 16).toUpper();
    }
}

QString ByteText(const STANYBUSAREA &area, int byte, bool inRange, int valueType)
{
    const uint8_t b = AreaByte(area, byte);
    if (!inRange)
        valueType = Hex;
    switch (valueType) {
    case DecUnsigned:
    case DecSigned: return QString::number(b);
    case Ascii: return QString(Printable(b));
    default: return QString::number(b, 16).toUpper();
    }
}

QString PageCaption(int page)
{
    return page == 0 ? QStringLiteral("Monitor") : QStringLiteral("%1 Page").arg(page);
}

int PollInterval(const QString &text)
{
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    return ok && ms > 0 ? ms : 100;
}

QStringList IntervalItems()
{
    return {QStringLiteral("2 ms"), QStringLiteral("4 ms"), QStringLiteral("8 ms")};
}

bool IntervalCodeValid(int code) { return code >= 0 && code <= 2; }

void TMonitorLog::Clear()
{
    previous_ = STANYBUSMONITOR {};
    std::memset(pages_, 0, sizeof pages_);
    std::memset(direct_, 0, sizeof direct_);
    showDirect_ = false;
    logged_[0] = logged_[1] = 0;
    page_ = 0;
    first_ = true;
}

// Compares raw bytes, two per word: mode 0 looks at 8 bytes from byte 4, the other modes at 32
// bytes from byte 8. A change elsewhere in the area is not noticed.
bool TMonitorLog::WatchedChanged(const STANYBUSAREA &now, const STANYBUSAREA &before, int mode) const
{
    int first = 0, last = 0;
    WatchedWords(mode, &first, &last);
    return std::memcmp(now.Words + 2 * first, before.Words + 2 * first, size_t(2 * (last - first + 1))) != 0;
}

bool TMonitorLog::WatchedZero(const STANYBUSAREA &now, int mode)
{
    int first = 0, last = 0;
    WatchedWords(mode, &first, &last);
    for (int w = first; w <= last; ++w)
        if (AreaWord(now, w) != 0)
            return false;
    return true;
}

// A failed poll leaves the previous record alone, so the next good one is compared with the last
// good one. Only a failure on the very first poll empties the cells.
TPollOutcome TMonitorLog::Poll(bool ok, const STANYBUSMONITOR &record)
{
    TPollOutcome out;
    if (!ok) {
        if (first_) {
            Clear();
            out.EmptyCells = true;
        }
        first_ = false;
        return out;
    }
    const int mode = record.ExtensionMode;
    bool logged = false;
    for (int a = 0; a < kAreas; ++a) {
        const STANYBUSAREA &now = Area(record, a);
        // After Clear the previous record is all zero, so a first record with data counts as a
        // change. A change to all zero is not logged, but it still becomes the previous record,
        // and the same data coming back is logged again.
        if (!WatchedChanged(now, Area(previous_, a), mode) || WatchedZero(now, mode))
            continue;
        // The areas are shifted separately, so page 3 of one area and page 3 of the other may come
        // from different polls.
        std::memmove(&pages_[a][1], &pages_[a][0], sizeof(STANYBUSAREA) * (kLogPages - 1));
        pages_[a][0] = now;
        if (logged_[a] < kLogPages)
            ++logged_[a];
        logged = out.Logged[a] = true;
    }
    if (logged) {
        mode_ = mode;
        // The chosen page stays as it is: a window on page 2 now shows what was on page 1 if that
        // area was logged.
        showDirect_ = false;
        out.Relayout = out.Redraw = true;
    } else if (first_) {
        mode_ = mode;
        direct_[0] = record.AreaA;
        direct_[1] = record.AreaB;
        showDirect_ = true;
        out.Relayout = out.Redraw = true;
    }
    previous_ = record;
    first_ = false;
    return out;
}

bool TMonitorLog::PageBack()
{
    if (page_ <= 0)
        return false;
    SetPage(page_ - 1);
    return true;
}

bool TMonitorLog::PageForward()
{
    if (page_ >= kLogPages - 1)
        return false;
    SetPage(page_ + 1);
    return true;
}

void TMonitorLog::SetPage(int page)
{
    page_ = page < 0 ? 0 : page >= kLogPages ? kLogPages - 1 : page;
    showDirect_ = false;
}

const STANYBUSAREA &TMonitorLog::Shown(int area) const
{
    const int a = area == 1 ? 1 : 0;
    return showDirect_ ? direct_[a] : pages_[a][page_];
}

const STANYBUSAREA &TMonitorLog::LogPage(int area, int page) const
{
    const int p = page < 0 ? 0 : page >= kLogPages ? kLogPages - 1 : page;
    return pages_[area == 1 ? 1 : 0][p];
}

} // namespace AnybusMonitor
