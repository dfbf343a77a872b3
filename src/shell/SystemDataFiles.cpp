// File, date and text services of TSystemData.
#include "SystemData.h"
#include "SafeOpen.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

// Turns the user's short date format and separator settings into the patterns other code formats
// with, moves bytes between buffers and files, and converts date fields into a date value. The
// date methods start from ShortDateFormat_, so display text, file names and parsed dates follow
// one setting. The file methods pass their path through SlashPath first, so backslash paths work
// too. Both reading methods report success only when the full requested byte count arrived.
QString TSystemData::DateFormat() const
{
    return DateText::DateFormatOf(ShortDateFormat_);
}

QString TSystemData::FileDateFormat() const
{
    return DateText::FileDateFormatOf(ShortDateFormat_);
}

DateTextFormat TSystemData::DateFormats() const
{
    DateTextFormat f;
    f.ShortDateFormat = DateFormat();
    return f;
}

QString TSystemData::FormatDateTime(const QString &pattern, double value) const
{
    return DateText::Format(pattern, value, DateFormats());
}

QString TSystemData::ListSeparator() const
{
    return EffectiveListSeparator(ListSeparator_, QString(DecimalSeparator_));
}

// The order of the two tests matters: an empty setting first becomes a comma, and if the decimal
// separator is also a comma, the second test turns it into a semicolon. The setting is cut to 23
// characters before either test.
QString TSystemData::EffectiveListSeparator(const QString &setting, const QString &decimalPoint)
{
    // An empty separator would run the CSV fields together; one equal to the decimal separator
    // would split every number in two.
    QString sep = setting.left(23);
    if (sep.isEmpty())
        sep = QStringLiteral(",");
    if (sep == decimalPoint)
        sep = QStringLiteral(";");
    return sep;
}

bool TSystemData::ReadWholeFile(const QString &path, void *buffer, int n)
{
    if (n < 0 || (!buffer && n > 0))
        return false;
    char *bytes = static_cast<char *>(buffer);
    // Regular files only: a FIFO in the file's place fails instead of blocking.
    const bool ok = ReadFileHead(SlashPath(path), bytes, n) == n;
    // A short read leaves zeros rather than a partly filled record; calls refused for bad
    // arguments leave the buffer untouched.
    if (!ok && n > 0)
        std::memset(bytes, 0, static_cast<size_t>(n));
    return ok;
}

bool TSystemData::WriteWholeFile(const QString &path, const void *buffer, int n)
{
    if (n < 0 || (!buffer && n > 0))
        return false;
    const QByteArray bytes = n > 0 ? QByteArray(static_cast<const char *>(buffer), n) : QByteArray();
    return WriteFileAtomically(SlashPath(path), bytes);
}

// Reads block number index, counted from 0, of a file made of n-byte blocks. On failure the buffer
// may already hold part of the block, since it is not cleared as in ReadWholeFile.
bool TSystemData::ReadFileBlock(const QString &path, void *buffer, int n, int index)
{
    if (n <= 0 || index < 0 || !buffer)
        return false;
    QFile file;
    // One block is read, wherever it lies: the file's size does not matter.
    if (!OpenForReading(file, SlashPath(path), kUnboundedRead))
        return false;
    // Widened before multiplying, so a far block does not overflow int; n 512 and index 3 seek to
    // byte 1536.
    if (!file.seek(qint64(n) * index))
        return false;
    char *bytes = static_cast<char *>(buffer);
    qint64 got = 0;
    while (got < n) {
        const qint64 r = file.read(bytes + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got == n;
}

// Wildcards count only in the last path part, and the size is that of the first match by name,
// ignoring case. A missing file or no match gives 0.
uint32_t TSystemData::FileSizeOf(const QString &path)
{
    const QFileInfo info(SlashPath(path));
    const QString name = info.fileName();
    qint64 size = 0;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        QStringList filters{name};
        if (name.endsWith(QLatin1String(".*")))
            filters << name.chopped(2);         // "x*.*" also finds names without a dot
        const QFileInfoList found = QDir(info.path()).entryInfoList(
            filters, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        if (!found.isEmpty())
            size = found.first().size();
    } else if (info.isFile()) {
        size = info.size();
    }
    // Capped instead of wrapped: a 5 GiB file reports 0xFFFFFFFF, not 1 GiB.
    return size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

QString TSystemData::SlashPath(const QString &path)
{
    QString p = path;
    return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Overwrites everything from the first NUL to the end of the field, so "AB" in a width of 4 padded
// with blanks has no terminator left and must be read by width. A field without a NUL stays as it
// is.
int TSystemData::PadText(char *field, char fill, int width)
{
    if (!field || width <= 0)
        return width;
    const void *zero = std::memchr(field, 0, static_cast<size_t>(width));
    if (zero) {
        const int from = static_cast<int>(static_cast<const char *>(zero) - field);
        std::memset(field + from, fill, static_cast<size_t>(width - from));
    }
    return width;
}

void TSystemData::TrimBlanks(char *field, int width)
{
    if (!field)
        return;
    // Stops at the first character that is not a blank, a NUL included, so blanks before a
    // terminator stay.
    for (int i = width - 1; i >= 0 && field[i] == ' '; --i)
        field[i] = '\0';
}

bool TSystemData::ControllerDateTime(int yy, int month, bool bcd, int second, int minute, int hour,
                                     int day, double *value) const
{
    return ControllerDateTime(ShortDateFormat_, yy, month, bcd, second, minute, hour, day, value);
}

bool TSystemData::ControllerDateTime(const QString &shortDateFormat, int yy, int month, bool bcd,
                                     int second, int minute, int hour, int day, double *value)
{
    if (!value)
        return false;
    // Written as text and read back the way any date text is read, so that a BCD byte that
    // is no BCD ("1A") or a field out of range is refused instead of carried into the value.
    auto field = [bcd](int v) {
        // A BCD byte shows its decimal digits when printed in hex: 0x24 becomes "24", as plain 24
        // does with %02d.
        return bcd ? QString::asprintf("%02X", static_cast<unsigned>(v)) : QString::asprintf("%02d", v);
    };
    const QString y = QStringLiteral("20") + field(yy);
    const QString m = field(month);
    const QString d = field(day);
    const QChar first = shortDateFormat.isEmpty() ? QChar() : shortDateFormat[0].toLower();
    QString date;
    if (first == QLatin1Char('d'))
        date = d + QLatin1Char('/') + m + QLatin1Char('/') + y;
    else if (first == QLatin1Char('m'))
        date = m + QLatin1Char('/') + d + QLatin1Char('/') + y;
    else if (first == QLatin1Char('y'))
        date = y + QLatin1Char('/') + m + QLatin1Char('/') + d;
    else {
        *value = 0;
        // A format starting with none of d, m or y, or an empty one, yields the value 0 and still
        // counts as success.
        return true;
    }
    const QString text = date + QLatin1Char(' ') + field(hour) + QLatin1Char(':') + field(minute)
                         + QLatin1Char(':') + field(second);
    DateTextFormat f;
    // The parser gets the same format that chose the field order above, otherwise day and month
    // could be swapped.
    f.ShortDateFormat = shortDateFormat;
    return DateText::ParseDateTime(text, value, f);
}

int TSystemData::GetJudgeClass(const VMKNUME &nume)
{
    return JudgeClassOf(nume);
}
