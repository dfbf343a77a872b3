/*
 * Turns step rows into text and back for program files, comment files and the clipboard. Loading
 * picks the format by extension, decodes the bytes, splits them into lines and writes the fields
 * through IProgramRows; saving builds the lines from the same rows and hands the bytes to an
 * atomic write. A program row has the same comma-separated form in a file and on the clipboard,
 * and a header line tells the formats apart. Nothing is kept between calls. Rows are written while
 * the text is being read, so a false result does not mean that the rows are unchanged.
 */
#include "ProgramFiles.h"

#include "AtomicFile.h"
#include "CommaText.h"

#include <QFileInfo>

namespace {
QString StripBlanks(const QString &text)
{
    // Everything up to code 32 counts as blank, tabs and other control characters included. The
    // second loop stops at b, so a text of blanks alone gives an empty string.
    int b = 0, e = int(text.size());
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// Bytes of a file as text: UTF-8 when valid, else one character per byte (files from another
// installation in a single-byte code page).
QString DecodeText(const QByteArray &bytes)
{
    // Invalid UTF-8 is replaced while decoding, so encoding it again gives other bytes and the
    // comparison fails. Latin-1 then maps each byte to one character and cannot fail.
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes);
}

QString Extension(const QString &path) { return QFileInfo(path).suffix().toLower(); }

QByteArray Lines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}
}

QString ProgramField(const QString &text)
{
    // An empty cell stays an empty field between two commas and never reaches CommaTextQuote.
    return text.isEmpty() ? QString() : CommaTextQuote(text);
}

QString ProgramRowLine(const IProgramRows &rows, int row)
{
    // Empty cells are written too, because readers find a column by its position in the line.
    QStringList fields;
    for (int c = 0; c < ProgramGrid::Columns; ++c)
        fields << ProgramField(rows.Cell(row, c));
    return fields.join(QLatin1Char(','));
}

// CR, LF and the pair CR LF each end one line. Empty lines are kept, since a line's position
// decides its step: "a\n\nb" gives "a", "" and "b". A line end at the very end adds no further
// line.
QStringList ProgramTextLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool LoadProgramFile(const QString &path, IProgramRows &rows, TProgramFileHeader *header)
{
    const QString ext = Extension(path);
    // Another extension is refused before the file is read, leaving the rows as they were.
    if (ext != QLatin1String("dpg") && ext != QLatin1String("dpc"))
        return false;
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit))
        return false;
    return ReadProgramFileBytes(bytes, ext == QLatin1String("dpc"), rows, header);
}

bool ReadProgramFileBytes(const QByteArray &bytes, bool commentFile, IProgramRows &rows, TProgramFileHeader *header)
{
    const QStringList lines = ProgramTextLines(DecodeText(bytes));
    if (commentFile) {
        if (lines.isEmpty() || lines[0] != ProgramFiles::CommentHeader)
            return false;
        // Line n belongs to step n. Further lines are ignored, and with fewer lines the remaining
        // steps keep their comments; the other columns are not touched.
        for (int n = 1; n < lines.size() && n <= PROGRAM_STEP_COUNT; ++n)
            rows.SetCell(ProgramGrid::FirstDataRow + n - 1, ProgramGrid::Comment, lines[n]);
        return true;
    }
    if (lines.isEmpty() || lines[0] != ProgramFiles::ProgramHeader)
        return false;
    if (lines.size() < 2)
        return false;
    const QStringList head = CommaTextSplit(lines[1]);
    // Filled before the steps are read, so it can be set even when the result is false. A missing
    // or unreadable program index becomes -1.
    if (header) {
        bool ok = false;
        const int index = head.value(1).toInt(&ok);
        header->programIndex = ok ? index : -1;
        header->toolTypeName = head.value(2);
    }
    for (int r = 1; r <= PROGRAM_STEP_COUNT; ++r) {
        // Two lines come before the steps, so step r is on lines[r + 1]. A file that ends early
        // gives false, but the steps already written stay written.
        if (r + 1 >= lines.size())
            return false;
        const QStringList fields = CommaTextSplit(lines[r + 1]);
        const int row = ProgramGrid::FirstDataRow + r - 1;
        for (int c = 0; c < ProgramGrid::Columns; ++c) {
            const QString f = fields.value(c);
            // Blanks are stripped from the tag up to the jump tag; the comment keeps its own.
            // Fields missing at the end of a line empty their cells.
            rows.SetCell(row, c, c >= ProgramGrid::Tag && c <= ProgramGrid::JumpTag ? StripBlanks(f) : f);
        }
    }
    return true;
}

// The tool name is filled in as the last arg, so a "%1" inside it is not taken for a place to
// fill.
QByteArray ProgramFileBytes(const IProgramRows &rows, const TProgramFileHeader &header)
{
    QStringList lines;
    lines << ProgramFiles::ProgramHeader;
    // The name as a field of its own: a blank inside it would otherwise end it on reading.
    lines << QStringLiteral("%1,%2,%3").arg(header.unitIndex).arg(header.programIndex)
                 .arg(ProgramField(header.toolTypeName));
    for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
        lines << ProgramRowLine(rows, r);
    return Lines(lines);
}

QByteArray CommentFileBytes(const IProgramRows &rows)
{
    QStringList lines;
    lines << ProgramFiles::CommentHeader;
    // Every step gets a line, even without a comment, because reading goes by line position. The
    // text is not quoted, as the whole line is the comment.
    for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
        lines << rows.Cell(r, ProgramGrid::Comment);
    return Lines(lines);
}

bool SaveProgramFile(const QString &path, const IProgramRows &rows, const TProgramFileHeader &header)
{
    bool ok = true;
    const QString ext = Extension(path);
    if (ext == QLatin1String("dpg"))
        ok = WriteFileAtomically(path, ProgramFileBytes(rows, header));
    QString commentPath = path;
    // A program file gets its comments in a file of the same name beside it: "part.v2.dpg" goes
    // with "part.v2.dpc", since completeBaseName drops only the last suffix.
    if (ext != QLatin1String("dpc")) {
        const QFileInfo info(path);
        commentPath = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(".dpc");
    }
    // The write stands before && ok so that the comments are saved even if the program file
    // failed; the result still needs both.
    return WriteFileAtomically(commentPath, CommentFileBytes(rows)) && ok;
}

QString ProgramClipboardText(const IProgramRows &rows, int first, int last)
{
    if (first > last)
        std::swap(first, last);
    QString text = ProgramFiles::ClipboardHeader + QLatin1String("\r\n");
    // The last row is closed by a line end as well. PasteProgramRows ignores an unclosed line and
    // would lose that row.
    for (int r = first; r <= last; ++r)
        text += ProgramRowLine(rows, r) + QLatin1String("\r\n");
    return text;
}

void RemoveProgramRows(IProgramRows &rows, int first, int last)
{
    if (first > last)
        std::swap(first, last);
    first = std::max(first, ProgramGrid::FirstDataRow);
    last = std::min(last, ProgramGrid::LastDataRow);
    if (first > last)
        return;
    const int count = last - first + 1;
    // Runs from the top down, so each source row is read before it is overwritten. Removing 5 to 7
    // puts row 8 into 5 and so on, and the last three rows are emptied. Column 0 stays.
    for (int r = first; r <= ProgramGrid::LastDataRow; ++r)
        for (int c = 1; c < ProgramGrid::Columns; ++c)
            rows.SetCell(r, c, r + count <= ProgramGrid::LastDataRow ? rows.Cell(r + count, c) : QString());
}

QVector<int> PasteProgramRows(IProgramRows &rows, const QString &text, int row, bool insert)
{
    QVector<int> written;
    // Only lines that a line end closes count: what follows the last one was cut off.
    int end = int(std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r'))));
    // Text without any line end therefore has no lines, fails the header test below and changes
    // nothing.
    const QStringList lines = ProgramTextLines(end < 0 ? QString() : text.left(end + 1));
    if (lines.isEmpty() || lines[0] != ProgramFiles::ClipboardHeader)
        return written;
    const int count = int(lines.size()) - 1;
    if (row < ProgramGrid::FirstDataRow || row > ProgramGrid::LastDataRow)
        return written;
    if (insert) {
        // Runs from the bottom up so that no row is overwritten before it has moved. Inserting two
        // rows at 10 moves 126 to 128 first and 10 to 12 last; what stood in the last two rows is
        // lost.
        for (int r = ProgramGrid::LastDataRow; r >= row + count; --r)
            for (int c = 1; c < ProgramGrid::Columns; ++c)
                rows.SetCell(r, c, rows.Cell(r - count, c));
    }
    // Lines that would go past the last step are dropped, so the returned list can be shorter than
    // the clipboard text. The step field of a line is skipped and the target row decides.
    for (int i = 0; i < count && row + i <= ProgramGrid::LastDataRow; ++i) {
        const QStringList fields = CommaTextSplit(lines[i + 1]);
        for (int c = 1; c < ProgramGrid::Columns; ++c)
            rows.SetCell(row + i, c, StripBlanks(fields.value(c)));
        written << row + i;
    }
    return written;
}

QString ProgramToolFolderName(const QString &toolTypeName)
{
    QString name = toolTypeName;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        // These characters are separators or not allowed in Windows file names. Different tool
        // names can end up the same: "A/B" and "A:B" both give "A_B".
        if (u < 32 || u == 127 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // An empty name, "." or ".." would lead to the Program folder itself or its parent instead of
    // a folder for the tool.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

QString ProgramToolFolder(const QString &folder, const QString &toolTypeName)
{
    return folder + QLatin1String("/Program/") + ProgramToolFolderName(toolTypeName);
}
