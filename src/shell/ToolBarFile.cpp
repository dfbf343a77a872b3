/*
 * Turns the tool-bar record into text and back, one line per entry. Reading runs from ParseText
 * through ParseLine, which either rejects a line or fills one entry; writing runs from FormatText
 * through FormatLine. Both directions stay within kToolBarEntries, and a caption entering the
 * record goes through TUtils::CopyText, which cuts it to fit its field. No file is opened here:
 * the caller takes the location from Path and moves the bytes itself.
 */
#include "ToolBarFile.h"

#include "CommaText.h"
#include "ProgramFolder.h"
#include "Utils.h"

#include <cstring>

namespace ToolBarFile {

namespace {
// FormatLine's shortest output has 12 bytes, such as 0, 5,  12,"" with an empty caption, so its
// own lines pass this limit.
constexpr int kShortestLine = 10;

int ToInt(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}
}

QString Path()
{
    return ProgramFolder::File(QStringLiteral("ToolBar.dls"));
}

bool Append(STTOOLBAR &bar, int32_t style, int32_t image, int32_t tag, const QString &caption)
{
    if (bar.count < 0 || bar.count >= kToolBarEntries)
        return false;
    STTOOLBARENTRY &e = bar.entries[bar.count];
    e.style = style;
    e.image = image;
    e.tag = tag;
    TUtils::CopyText(e.caption, caption, kToolBarCaption);
    ++bar.count;
    return true;
}

QString Caption(const STTOOLBARENTRY &entry)
{
    return QString::fromUtf8(entry.caption, int(strnlen(entry.caption, sizeof entry.caption)));
}

QByteArray FormatLine(const STTOOLBARENTRY &entry)
{
    // strnlen keeps the read inside the 40-byte field even if the caption has no terminating zero.
    QByteArray caption(entry.caption, int(strnlen(entry.caption, sizeof entry.caption)));
    caption.replace('"', "\"\"");
    return QString::asprintf("%d,%2d,%4d,", entry.style, entry.image, entry.tag).toLatin1() + '"' + caption + '"';
}

bool ParseLine(const QByteArray &line, STTOOLBARENTRY *entry)
{
    if (line.startsWith(';') || line.size() < kShortestLine)
        return false;
    const QStringList items = CommaTextSplit(QString::fromUtf8(line));
    const int style = ToInt(items.value(0), -1);
    if (style < TBS_BUTTON || style > TBS_DIVIDER)
        return false;
    // Cleared only once the style is accepted, so a skipped line leaves the caller's entry
    // untouched.
    std::memset(entry, 0, sizeof *entry);
    entry->style = style;
    entry->image = ToInt(items.value(1), -1);
    entry->tag = ToInt(items.value(2), 0);
    TUtils::CopyText(entry->caption, items.value(3), kToolBarCaption);
    return true;
}

void ParseText(const QByteArray &text, STTOOLBAR &bar)
{
    std::memset(&bar, 0, sizeof bar);
    // The line end after the last entry yields an empty final piece, which ParseLine rejects as
    // too short.
    for (QByteArray line : text.split('\n')) {
        if (bar.count >= kToolBarEntries)
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        STTOOLBARENTRY e;
        if (ParseLine(line, &e))
            bar.entries[bar.count++] = e;
    }
}

QByteArray FormatText(const STTOOLBAR &bar)
{
    QByteArray text;
    // A count of 120 is taken as 99 and one of -3 as 0, which keeps the loop inside the array.
    const int n = bar.count < 0 ? 0 : bar.count > kToolBarEntries ? kToolBarEntries : bar.count;
    for (int i = 0; i < n; ++i)
        text += FormatLine(bar.entries[i]) + "\r\n";
    return text;
}

const QStringList &DefaultNames()
{
    static const QStringList names = {
        QStringLiteral("MainMenu6_1_1"), QString(),
        QStringLiteral("MainMenu2_1"),   QStringLiteral("MainMenu2_2"), QStringLiteral("MainMenu2_3"),
        QStringLiteral("MainMenu2_4"),   QString(),
        QStringLiteral("MainMenu3_1"),   QStringLiteral("MainMenu3_2"), QString(),
        QStringLiteral("MainMenu6_5"),   QString(), QString(),
        QStringLiteral("MainMenu7_3"),   QString(),
    };
    return names;
}

}
