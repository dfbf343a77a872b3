/*
 * Cuts one frame out of each poll's bytes, keeps a bounded history and formats frames for display.
 * The header and terminal codes that steer the cutting are parsed from user text or read from the
 * settings file, and each count is limited to the 16 slots of its array.
 */
#include "SerialMonitor.h"

#include "IniFile.h"
#include "Utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace SerialMonitor {
namespace {
bool Holds(const uint8_t *codes, int count, uint8_t b)
{
    return std::find(codes, codes + count, b) != codes + count;
}
}

QByteArray ExtractFrame(const uint8_t *bytes, int count, const STSERIALCODES &codes)
{
    const int headers = std::clamp<int>(codes.HeaderCount, 0, MaxCodes);
    const int terminals = std::clamp<int>(codes.TerminalCount, 0, MaxCodes);
    QByteArray frame;
    // Without header codes the frame begins at the first byte.
    bool inside = headers == 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (!inside && Holds(codes.Header, headers, b))
            inside = true;
        if (inside) {
            frame.append(char(b));
            // With header 02 and terminal 0A, the bytes 41 02 31 0A 32 give 02 31 0A; whatever
            // follows the terminal is dropped. A header byte that is also a terminal makes a frame
            // of one byte.
            if (Holds(codes.Terminal, terminals, b))
                break;
        }
    }
    return frame.left(MaxFrameBytes);
}

bool TFrameHistory::StoreFrame(const QByteArray &frame, int32_t direction)
{
    bool dropped = false;
    // Room is made before the append, so the history never exceeds 100 frames; the 101st pushes
    // out the first.
    if (int(frames_.size()) >= HistoryFrames) {
        frames_.pop_front();
        dropped = true;
    }
    frames_.push_back({frame.left(MaxFrameBytes), direction});
    return dropped;
}

QString FrameText(const QByteArray &frame, bool hex)
{
    QString text;
    for (char c : frame) {
        // Without the cast, a byte from 80 up could be negative as a char and print as eight
        // hexadecimal digits.
        const uint8_t b = uint8_t(c);
        if (hex)
            text += QString::asprintf("%2.2X ", b);
        else
            text += b >= 32 && b <= 127 ? QChar(b) : QChar(0x00B7);
    }
    return text;
}

QString Prefix(int32_t direction, const QString &inCaption, const QString &outCaption)
{
    return (direction == DirectionOut ? outCaption : inCaption) + QLatin1Char(':');
}

QString CodesText(const uint8_t *codes, int count)
{
    QStringList items;
    for (int i = 0; i < std::clamp(count, 0, MaxCodes); ++i)
        items << QString::asprintf("%2.2X", codes[i]);
    return items.join(QLatin1Char(','));
}

int ParseCodes(const QString &text, uint8_t *codes)
{
    // The caller's buffer must hold all 16 bytes, however few items the text has.
    std::memset(codes, 0, MaxCodes);
    const QStringList items = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    int n = 0;
    for (const QString &item : items) {
        if (n >= MaxCodes)
            break;
        bool ok = false;
        const uint v = item.toUInt(&ok, 16);
        // A bad item keeps its place as 0, so "02 zz 15" gives 02, 00, 15 and a count of 3; "1FF"
        // gives FF.
        codes[n++] = ok ? uint8_t(v & 0xFF) : 0;
    }
    return n;
}

STSERIALCODES ReadCodes(const TIniFile &ini, const QString &section)
{
    STSERIALCODES c{};
    const auto read = [&](const QString &countKey, const QString &itemKey, uint8_t *codes, int32_t *count) {
        *count = std::clamp(ini.ReadInteger(section, countKey, 0), 0, MaxCodes);
        for (int i = 0; i < *count; ++i) {
            const QString v = ini.ReadString(section, itemKey.arg(i + 1), QStringLiteral("0")).trimmed();
            bool ok = false;
            // The prefix decides the base: "0x10" is 16, while "10" and "010" are both 10.
            const uint n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toUInt(&ok, 16)
                                                                                  : v.toUInt(&ok, 10);
            codes[i] = ok ? uint8_t(n & 0xFF) : 0;
        }
    };
    read(QStringLiteral("HTCode_HedCnt"), QStringLiteral("HTCode_Hed%1"), c.Header, &c.HeaderCount);
    read(QStringLiteral("HTCode_TerCnt"), QStringLiteral("HTCode_Ter%1"), c.Terminal, &c.TerminalCount);
    // A stored count of 0 therefore never reaches the caller as an empty list.
    if (c.HeaderCount == 0) {
        const uint8_t defaults[] = {0x02, 0x06, 0x15};
        std::memcpy(c.Header, defaults, sizeof defaults);
        c.HeaderCount = 3;
    }
    if (c.TerminalCount == 0) {
        c.Terminal[0] = 0x0A;
        c.TerminalCount = 1;
    }
    return c;
}

void WriteCodes(TIniFile &ini, const QString &section, const STSERIALCODES &codes)
{
    const int headers = std::clamp<int>(codes.HeaderCount, 0, MaxCodes);
    const int terminals = std::clamp<int>(codes.TerminalCount, 0, MaxCodes);
    ini.WriteInteger(section, QStringLiteral("HTCode_HedCnt"), headers);
    // The 0x prefix is needed because ReadCodes takes bare digits as decimal. Items beyond the
    // count are not erased, but the count keeps them from being read.
    for (int i = 0; i < headers; ++i)
        ini.WriteString(section, QStringLiteral("HTCode_Hed%1").arg(i + 1), QString::asprintf("0x%2.2X", codes.Header[i]));
    ini.WriteInteger(section, QStringLiteral("HTCode_TerCnt"), terminals);
    for (int i = 0; i < terminals; ++i)
        ini.WriteString(section, QStringLiteral("HTCode_Ter%1").arg(i + 1), QString::asprintf("0x%2.2X", codes.Terminal[i]));
}
}
