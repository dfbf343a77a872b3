/*
 * Moves rectangles of 16-bit words between a unit and a TMemoryImage, and converts addresses,
 * values and lists to and from text. Receive fills the image and records its unit, counts and row
 * headers. EditWord depends on that record: it finds the cell's address from the header and writes
 * to the recorded unit, so a failed Receive, which sets the counts to -1, also blocks edits. Block
 * transfers pass one start address and a row index from 1, and leave the stepping to the link.
 */
#include "MemoryControl.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "WinComms.h"

namespace MemoryControl {

namespace {
bool UnitServed(int unit) { return unit >= 1 && unit <= kUnitCount; }
// An empty callback counts as not cancelled, so callers may leave it out.
bool Cancelled(const std::function<bool()> &cancelled) { return cancelled && cancelled(); }
} // namespace

bool TCommsWordAccess::Read(int unit, int index, int count, const char *address, uint16_t *words)
{
    return UnitServed(unit) && comms_.ReadWords(unit, index, count, address, words);
}

bool TCommsWordAccess::Write(int unit, int index, int count, const char *address, const uint16_t *words)
{
    return UnitServed(unit) && comms_.WriteWords(unit, index, count, address, words);
}

bool ParseAddress(const QString &text, TAddress *address)
{
    // The shortest address is a letter and one digit, such as "D5". The number check below also
    // turns down "D-1" and "D1000000".
    if (text.size() < 2 || !text.at(0).isLetter())
        return false;
    bool ok = false;
    const int number = text.mid(1).toInt(&ok);
    if (!ok || number < 0 || number > kLastWordNumber)
        return false;
    address->letter = text.at(0).toUpper();
    address->number = number;
    return true;
}

QString FormatAddress(QChar letter, int number)
{
    return QString(letter) + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

int CountOf(const QString &text, int limit)
{
    const int value = text.trimmed().toInt();   // not a number gives 0
    // Blank text, "12abc" and numbers too large for an int all read as 0 and so become 1. With a
    // limit of 100, "250" becomes 100.
    return value < 1 ? 1 : (value > limit ? limit : value);
}

QString LimitCountText(const QString &text, int limit)
{
    const int value = text.trimmed().toInt();
    // Text already in range is returned untouched, including its blanks or leading zeros.
    if (value >= 1 && value <= limit)
        return text;
    return QString::number(CountOf(text, limit));
}

bool RangeFits(int number, int columns, int rows)
{
    if (number < 0 || columns < 1 || rows < 1)
        return false;
    // Widened to 64 bits so that large counts cannot overflow. Ten words from 999990 end at 999999
    // and fit; from 999991 they do not.
    return static_cast<int64_t>(number) + static_cast<int64_t>(columns) * rows - 1 <= kLastWordNumber;
}

TReceiveOutcome Receive(IWordAccess &access, TMemoryImage &image, int unit, const QString &address, int columns,
                        int rows, const std::function<bool()> &cancelled, const std::function<void()> &rowDone)
{
    TReceiveOutcome out;
    image.searchActive = false;
    image.unit = unit;
    image.rowHeaders.clear();
    TAddress start;
    // The clamp also protects the fixed row buffer below, which holds kMaxColumns words.
    columns = columns < 1 ? 1 : (columns > kMaxColumns ? kMaxColumns : columns);
    rows = rows < 1 ? 1 : (rows > kMaxRows ? kMaxRows : rows);
    // A range the address cannot name, or a unit the link does not serve, sends nothing.
    if (!ParseAddress(address.toUpper(), &start) || !RangeFits(start.number, columns, rows) || !UnitServed(unit)) {
        out.refused = out.failed = true;
        // Counts of -1 make EditWord and Fill turn the image's rectangle down until a later
        // Receive succeeds.
        image.columns = image.rows = -1;
        out.status = QStringLiteral("Error");
        return out;
    }
    // The address is rebuilt in six-digit form, so "d1000" is sent as "D001000".
    const QByteArray text = FormatAddress(start.letter, start.number).toLatin1();
    uint16_t row[kMaxColumns];
    int read = 0;
    // Cancelling is not a failure: the rows read so far stay in the image and set its row count.
    for (int i = 0; i < rows && !Cancelled(cancelled); ++i) {
        if (!access.Read(unit, i + 1, columns, text.constData(), row)) {
            out.failed = true;
            break;
        }
        for (int c = 0; c < columns; ++c)
            image.At(i, c) = static_cast<int16_t>(row[c]);
        // From D001000 with 10 columns, the headers run D001000, D001010, D001020, in step with
        // the addresses the link derives from index 1, 2, 3.
        image.rowHeaders << FormatAddress(start.letter, start.number + i * columns);
        ++read;
        if (rowDone)
            rowDone();
    }
    out.rowsRead = read;
    // One failed row voids the whole image, though rowsRead still reports the rows that came in
    // before it.
    if (out.failed) {
        image.columns = image.rows = -1;
        image.rowHeaders.clear();
        out.status = QStringLiteral("Error");
        return out;
    }
    image.columns = columns;
    image.rows = read;
    // Three rows of 10 from D001000 give "D001000 - D001029".
    out.status = FormatAddress(start.letter, start.number) + QStringLiteral(" - ") +
                 FormatAddress(start.letter, start.number + read * columns - 1);
    return out;
}

QString CellAddress(const TMemoryImage &image, int row, int column)
{
    if (row < 0 || row >= image.rowHeaders.size())
        return QString();
    TAddress a;
    // The header supplies the letter and the row's first number: column 7 of row D001010 is
    // D001017.
    if (!ParseAddress(image.rowHeaders.at(row), &a))
        return QString();
    return FormatAddress(a.letter, a.number + column);
}

QString EditWord(IWordAccess &access, TMemoryImage &image, int row, int column, int16_t value)
{
    // The counts are tested, not the buffer size, because the buffer keeps its full size and may
    // hold words from an earlier read.
    if (row < 0 || row >= image.rows || column < 0 || column >= image.columns)
        return QStringLiteral("Write error");
    // Starts from the present cell value, so a failed write puts the same value back.
    int16_t shown = image.At(row, column);
    const QString status = WriteWord(access, image.unit, CellAddress(image, row, column), value, &shown);
    image.At(row, column) = shown;
    return status;
}

QString WriteWord(IWordAccess &access, int unit, const QString &address, int16_t value, int16_t *shown)
{
    const QByteArray text = address.toLatin1();
    TAddress a;
    // Also catches the empty address that CellAddress returns for a row without a header.
    if (!ParseAddress(address, &a))
        return QStringLiteral("Write error");
    uint16_t word = static_cast<uint16_t>(value);
    if (!access.Write(unit, 1, 1, text.constData(), &word))
        return QStringLiteral("Write error");
    *shown = value;   // shown as typed when the read-back fails
    // The read-back shows what the unit really holds, which may differ from what was written.
    if (!access.Read(unit, 1, 1, text.constData(), &word))
        return QStringLiteral("Read error");
    *shown = static_cast<int16_t>(word);
    return QString();
}

int Fill(IWordAccess &access, int unit, int columns, int rows, const QString &address, int16_t value,
         const std::function<bool()> &cancelled, const std::function<void()> &rowDone)
{
    // Sizes out of range are refused here, not clamped as in Receive, so a bad count cannot cause
    // a write.
    if (columns < 1 || rows < 1 || columns > kMaxColumns || rows > kMaxRows)
        return 0;
    TAddress start;
    if (!ParseAddress(address.toUpper(), &start) || !RangeFits(start.number, columns, rows))
        return 0;
    const QByteArray text = FormatAddress(start.letter, start.number).toLatin1();
    const std::vector<uint16_t> row(static_cast<size_t>(columns), static_cast<uint16_t>(value));
    int written = 0;
    for (int i = 1; i <= rows && !Cancelled(cancelled); ++i) {
        // Passing over a failed row does not shift the later ones, since the index still advances.
        // A result below rows means that some failed or that the fill was cancelled.
        if (!access.Write(unit, i, columns, text.constData(), row.data()))
            continue;   // a failed row is passed over
        ++written;
        if (rowDone)
            rowDone();
    }
    return written;
}

QString CellText(int16_t word, bool hex)
{
    // The unsigned cast keeps negative words to four digits: -1 shows as "FFFF".
    if (hex)
        return QStringLiteral("%1").arg(static_cast<uint16_t>(word), 4, 16, QLatin1Char('0')).toUpper();
    return QString::number(word);
}

int16_t ParseWordValue(const QString &typed, bool hex)
{
    // The prefix goes before any sign, so in HEX mode "-5" becomes "0x-5" and gives 0, while
    // "FFFF" gives -1.
    QString text = hex ? QStringLiteral("0x") + typed.trimmed() : typed;
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    int base = 10;
    if (text.mid(i, 1) == QLatin1String("$") || text.mid(i, 1).compare(QLatin1String("x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 1;
    } else if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    const QString digits = text.mid(i);
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    // toLongLong accepts a sign of its own, so without this test "--5" would be read as 5.
    if (!ok || digits.isEmpty() || digits.at(0) == QLatin1Char('-') || digits.at(0) == QLatin1Char('+'))
        return 0;
    const qlonglong value = negative ? -magnitude : magnitude;
    // Larger values wrap instead of being refused: decimal 70000 leaves 4464, and 40000 becomes
    // -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

QString WordValueText(int16_t value, bool hex) { return CellText(value, hex); }

QString CsvText(const TMemoryImage &image, int columns, int rows, bool hex, const QString &lineBreak)
{
    columns = columns < 1 ? 1 : (columns > kMaxColumns ? kMaxColumns : columns);
    rows = rows < 1 ? 1 : (rows > kMaxRows ? kMaxRows : rows);
    QString out = QStringLiteral("Address");
    // The heading, hexadecimal and decimal cells all take seven characters with their comma, which
    // keeps the columns lined up.
    for (int k = 0; k < columns; ++k)
        out += QStringLiteral(",    %1").arg(k, 2, 10, QLatin1Char('0'));
    out += lineBreak;
    for (int i = 0; i < rows; ++i) {
        // Rows past the last header keep their place with an empty address, followed by whatever
        // the image holds there.
        out += i < image.rowHeaders.size() ? image.rowHeaders.at(i) : QString();
        for (int k = 0; k < columns; ++k) {
            const int16_t w = image.At(i, k);
            if (hex)
                out += QStringLiteral(",  %1").arg(static_cast<uint16_t>(w), 4, 16, QLatin1Char('0')).toUpper();
            else
                out += QStringLiteral(",%1").arg(static_cast<int>(w), 6);
        }
        out += lineBreak;
    }
    return out;
}

QStringList TrimHistory(QStringList history, int keep)
{
    if (keep < 0)
        keep = 0;
    // Entries leave from the front, so the newest must be at the end of the list.
    while (history.size() > keep)
        history.removeFirst();
    return history;
}

TView ParseView(const QString &line)
{
    TView view;
    const QStringList fields = CommaTextSplit(line);
    // value(0) gives an empty name when the line has no fields, where at(0) would fail.
    view.name = fields.value(0);
    if (fields.size() > 1) {
        view.hasAddress = true;
        view.address = fields.at(1);
    }
    if (fields.size() > 2) {
        view.hasColumns = true;
        view.columns = QString::number(fields.at(2).trimmed().toInt());
    }
    if (fields.size() > 3) {
        view.hasRows = true;
        view.rows = QString::number(fields.at(3).trimmed().toInt());
    }
    if (fields.size() > 4) {
        view.hasRadix = true;
        view.radix = fields.at(4).trimmed().toInt();
    }
    return view;
}

QStringList ViewNames(const QStringList &lines)
{
    QStringList names;
    for (const QString &line : lines)
        names << CommaTextSplit(line).value(0);
    return names;
}

QStringList ReadListLines(const QString &path)
{
    QByteArray bytes;
    TFileFault fault = TFileFault::None;
    // A missing file is an ordinary case and passes silently; other faults are logged, and both
    // give an empty list.
    if (!ReadFileBytes(path, &bytes, kTextFileLimit, &fault)) {
        if (fault != TFileFault::Missing)
            qWarning("%s", qUtf8Printable(FileFaultText(fault, path)));
        return {};
    }
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The break after the last line leaves one empty piece, which is dropped. Blank lines
    // elsewhere stay, so list positions still match the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace MemoryControl
