// Collation of an editor's record with a unit's record, item by item as a definition file (.dls)
// describes the record: "count,type,skip,name" lines and "*Loop,lines,repetitions,base" blocks.
#include "SystemData.h"
#include "SafeOpen.h"

#include "CommaText.h"
#include "Msge.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

const QLatin1String kLoop("*Loop");

// A field that is missing or not a number counts as 0.
int Number(const QStringList &fields, int i)
{
    bool ok = false;
    const int v = fields.value(i).toInt(&ok);
    return ok ? v : 0;
}

bool IsFloatType(int type) { return type >= 0 && type <= 4; }

// Bytes the value of a type takes at the item's start (0: the item's own words only).
int ValueWidth(int type)
{
    if (IsFloatType(type) || type == 6 || type == 9)
        return 4;
    if (type == 7 || type == 10)
        return 2;
    return 0;
}

// Type 8: the characters up to the first zero, never beyond the item.
QByteArray Characters(const uint8_t *at, int64_t bytes)
{
    const auto *begin = reinterpret_cast<const char *>(at);
    const auto *end = static_cast<const char *>(std::memchr(begin, 0, size_t(bytes)));
    return QByteArray(begin, end ? int(end - begin) : int(bytes));
}

QString ValueText(int type, const uint8_t *at, int64_t bytes)
{
    if (IsFloatType(type)) {
        const float v = qFromLittleEndian<float>(at);
        return QString::asprintf("%1.*f", type, double(v));
    }
    switch (type) {
    case 6: return QString::asprintf("%d", qFromLittleEndian<int32_t>(at));
    case 7: return QString::asprintf("%d", int(qFromLittleEndian<int16_t>(at)));
    case 8: return QString::fromUtf8(Characters(at, bytes));
    case 9: return QString::asprintf("%8.8X", qFromLittleEndian<uint32_t>(at));
    case 10: return QString::asprintf("%4.4X", unsigned(qFromLittleEndian<uint16_t>(at)));
    default: break;
    }
    // A type the table does not know: the item's words as they are, so the line still shows
    // this item's own difference.
    QStringList words;
    for (int64_t i = 0; i + 1 < bytes; i += 2)
        words << QString::asprintf("%4.4X", unsigned(qFromLittleEndian<uint16_t>(at + i)));
    return words.join(QLatin1Char(' '));
}

// "name",PC,unit. The name is always quoted; a text is quoted (quotes doubled) only when it holds
// a blank, comma or quote, so the list splits every line back into exactly three fields.
QString ResultLine(const QString &name, const QString &pc, const QString &unit)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1String("\",") + CommaTextQuote(pc) + QLatin1Char(',')
           + CommaTextQuote(unit);
}

class TCollation {
public:
    TCollation(const uint8_t *pc, const uint8_t *unit, int size, QStringList &results)
        : pc_(pc), unit_(unit), size_(size), results_(results) {}

    // One line of the definition; false once the definition ran past the records.
    bool Item(const QString &line, bool inLoop, int number)
    {
        if (line.startsWith(QLatin1Char(';')) || line.size() < 6)
            return true;
        const QStringList f = CommaTextSplit(line);
        const int64_t bytes = int64_t(std::max(0, Number(f, 0))) * 2;
        const int type = Number(f, 1);
        const bool compare = Number(f, 2) == 0;
        // Names fill only their first integer conversion: a name is never a format of its own.
        const QString name = inLoop ? TMsge::FormatText(f.value(3), number) : f.value(3);
        const int64_t need = compare && bytes > 0 ? std::max<int64_t>(bytes, ValueWidth(type)) : bytes;
        if (position_ + need > size_) {
            results_ << ResultLine(QStringLiteral("The definition runs past the record at %1 (word %2 of %3)")
                                       .arg(name)
                                       .arg(position_ / 2)
                                       .arg(size_ / 2),
                                   QString(), QString());
            agree_ = false;
            return false;
        }
        if (compare && bytes > 0)
            ++compared_;
        if (compare && std::memcmp(pc_ + position_, unit_ + position_, size_t(bytes)) != 0) {
            const QString pcText = ValueText(type, pc_ + position_, bytes);
            const QString unitText = ValueText(type, unit_ + position_, bytes);
            // Values that show alike are alike to the user; characters count as their bytes.
            const bool differs = type == 8 ? Characters(pc_ + position_, bytes) != Characters(unit_ + position_, bytes)
                                           : pcText != unitText;
            if (differs) {
                results_ << ResultLine(name, pcText, unitText);
                agree_ = false;
            }
        }
        position_ += bytes;
        return true;
    }

    int64_t Position() const { return position_; }
    bool Agree() const { return agree_; }
    int Compared() const { return compared_; }

private:
    const uint8_t *pc_;
    const uint8_t *unit_;
    const int64_t size_;
    QStringList &results_;
    int64_t position_ = 0;      // bytes
    bool agree_ = true;
    int compared_ = 0;          // items compared
};

bool LoadLines(const QString &path, QStringList *lines, TFileFault *fault)
{
    QFile file;
    if (!OpenForReading(file, path, kTextFileLimit, fault))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    *lines = text.split(QLatin1Char('\n'));
    for (QString &l : *lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return true;
}

} // namespace

bool TSystemData::CollateImages(const QString &definitionFile, const void *pc, QStringList &results,
                                const void *unit, int size, int *compared)
{
    results.clear();
    if (compared)
        *compared = 0;
    QStringList lines;
    // Nothing compared is no agreement: the editor shows this line instead of "all agree".
    TFileFault fault = TFileFault::None;
    if (!LoadLines(SlashPath(definitionFile), &lines, &fault)) {
        // The reason by name where there is one: a definition too large or not a regular file.
        const QString text = fault == TFileFault::TooLarge || fault == TFileFault::NotRegular
                                 ? FileFaultText(fault, definitionFile)
                                 : QStringLiteral("Cannot read %1").arg(definitionFile);
        results << ResultLine(text, QString(), QString());
        return false;
    }
    if (size < 0 || ((!pc || !unit) && size > 0))
        size = 0;
    TCollation c(static_cast<const uint8_t *>(pc), static_cast<const uint8_t *>(unit), size, results);
    const int n = lines.size();
    for (int l = 0; l < n;) {
        const QStringList f = CommaTextSplit(lines[l]);
        if (f.value(0) != kLoop) {
            if (!c.Item(lines[l], false, 0))
                break;
            ++l;
            continue;
        }
        const int first = l + 1;
        const int last = first + std::min(std::max(0, Number(f, 1)), n - first);     // cut at the file's end
        const int repetitions = std::max(0, Number(f, 2));
        const int base = Number(f, 3);
        bool ok = true;
        for (int k = 0; ok && k < repetitions; ++k) {
            const int64_t before = c.Position();
            for (int j = first; ok && j < last; ++j)
                ok = c.Item(lines[j], true, int(int64_t(base) + k));
            // A repetition that moved nothing compared nothing; the next ones would not either.
            if (c.Position() == before)
                break;
        }
        if (!ok)
            break;
        l = last;
    }
    if (compared)
        *compared = c.Compared();
    // An empty or garbage definition compares nothing: that is no agreement either.
    if (c.Agree() && c.Compared() == 0) {
        results << ResultLine(QStringLiteral("The definition %1 compares nothing").arg(definitionFile), QString(),
                              QString());
        return false;
    }
    return c.Agree();
}
