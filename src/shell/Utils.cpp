/*
 * Implements the helpers that need no window: picking an item of a comma text, filling fixed-size
 * record fields, placing a text in a rectangle and tidying folder names around the folder dialog.
 * The copy functions clear the whole target before they write. The QString copy shortens its UTF-8
 * bytes first and then hands them to the plain character copy.
 */
#include "Utils.h"

#include "CommaText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

TUtils *Utils = nullptr;

QString TUtils::GetField(const QString &commaText, int n)
{
    if (n < 0)
        return QString();
    return CommaTextSplit(commaText).value(n);
}

int TUtils::CopyText(char *dest, const char *source, int n)
{
    if (!dest || n < 0)
        return 0;
    // Clearing n + 1 bytes up front guarantees the terminating zero and leaves no old bytes behind
    // a shorter text.
    std::memset(dest, 0, static_cast<size_t>(n) + 1);
    int len = 0;
    if (source)
        while (len < n && source[len] != '\0') {
            dest[len] = source[len];
            ++len;
        }
    return len;
}

int TUtils::CopyText(char *dest, const QString &source, int n)
{
    if (!dest || n < 0)
        return 0;
    QByteArray bytes = source.toUtf8();
    if (bytes.size() > n) {
        // With n = 39 and a three-byte character in bytes 38 to 40, byte 39 is a continuation
        // byte, so cut steps back to 38 and the whole character is dropped.
        int cut = n;
        // Step back over continuation bytes so no character is cut in half.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return CopyText(dest, bytes.constData(), n);
}

void TUtils::CopyBytes(void *dest, const void *source, int size, int count)
{
    if (!dest || size <= 0)
        return;
    std::memset(dest, 0, static_cast<size_t>(size));
    // A negative count becomes 0, so dest is then only cleared.
    const int n = std::min(size, std::max(count, 0));
    if (source && n > 0)
        std::memcpy(dest, source, static_cast<size_t>(n));
}

QPoint TUtils::TextOrigin(int textWidth, int textHeight, uint8_t flags, int left, int top, int right, int bottom)
{
    int x = left + 2;
    int y = top + 2;
    if (flags & TextOriginFlag::CentreAcross) {
        x = left + (right - left - textWidth) / 2;
        // A text wider than the rectangle would start outside it: left 10, right 50 and width 60
        // give 0, so x becomes 11.
        if (x < left)
            x = left + 1;
    }
    if (flags & TextOriginFlag::CentreDown)
        y = top + (bottom - top - textHeight) / 2;
    if (flags & TextOriginFlag::Right)
        x = right - textWidth - 4;
    if (flags & TextOriginFlag::Top)
        y = top;
    if (flags & TextOriginFlag::Bottom)
        y = bottom - textHeight - 1;
    return QPoint(x, y);
}

QString TUtils::BrowseFolderStart(const QString &startFolder)
{
    QString start = startFolder;
    // A lone "/" is kept, because dropping it would leave an empty folder name.
    if (start.size() > 1 && (start.endsWith(QLatin1Char('/')) || start.endsWith(QLatin1Char('\\'))))
        start.chop(1);
    return start;
}

QString TUtils::BrowseFolderAnswer(const QString &chosen)
{
    if (chosen.isEmpty())
        return QString();
    if (chosen.endsWith(QLatin1Char('/')))
        return chosen;
    return chosen + QLatin1Char('/');
}

TFolderDialog &FolderDialogSeam()
{
    // Built at the first call; the reference lets a caller replace the function for everyone who
    // asks later.
    static TFolderDialog dialog;
    return dialog;
}
