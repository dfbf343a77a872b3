#include "IniFile.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The text of a line's bytes: UTF-8 when they are valid UTF-8, else one character per byte.
QString DecodeLine(const QByteArray &bytes)
{
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes);
}

IniDocument::Line ParseLine(const QString &raw)
{
    IniDocument::Line line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.isSection = true;
            line.section = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return line;
    line.isKey = true;
    line.key = t.left(eq).trimmed();
    line.value = IniUnquote(t.mid(eq + 1));
    return line;
}

// The file's bytes; true also for a missing file (nothing to keep), false for one that is there
// but cannot be read.
bool ReadIniBytes(const QString &path, QByteArray *bytes)
{
    if (ReadFileBytes(path, bytes, kTextFileLimit))
        return true;
    bytes->clear();
    return !QFileInfo::exists(path);
}

QString OneLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

} // namespace

QString IniUnquote(const QString &value)
{
    QString v = value.trimmed();
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool IniParseInt(const QString &text, int *out)
{
    const QString t = text.trimmed();
    bool ok = false;
    QString hex;
    if (t.startsWith(QLatin1Char('$')))
        hex = t.mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = t.mid(2);
    if (!hex.isNull()) {
        // Hex texts stand for a 32-bit pattern, as the old readers took them.
        const qulonglong v = hex.toULongLong(&ok, 16);
        if (!ok || hex.startsWith(QLatin1Char('-')) || hex.startsWith(QLatin1Char('+')) || v > 0xFFFFFFFFull)
            return false;
        *out = static_cast<int>(static_cast<uint32_t>(v));
        return true;
    }
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

int IniClamp(int value, int min, int max)
{
    return value < min ? min : (value > max ? max : value);
}

QString IniFormatFloat(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

void IniDocument::Parse(const QByteArray &bytes)
{
    lines_.clear();
    crlf_ = false;
    const QList<QByteArray> segments = bytes.split('\n');
    for (int i = 0; i < segments.size(); ++i) {
        const bool last = i == segments.size() - 1;
        QByteArray b = segments[i];
        if (last && b.isEmpty())
            break;                          // the final line end
        QByteArray eol = last ? QByteArray() : QByteArray("\n");
        if (b.endsWith('\r')) {
            b.chop(1);
            eol.prepend('\r');
            crlf_ = crlf_ || !last;
        }
        QByteArray text = b;
        if (i == 0 && text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);              // a byte order mark is no part of the first line
        Line line = ParseLine(DecodeLine(text));
        line.bytes = b;
        line.eol = eol;
        lines_.push_back(line);
    }
}

QByteArray IniDocument::Bytes() const
{
    QByteArray out;
    for (const Line &l : lines_) {
        out += l.bytes;
        out += l.eol;
    }
    return out;
}

void IniDocument::Insert(int index, const Line &line)
{
    Line l = line;
    l.bytes = l.raw.toUtf8();
    l.eol = crlf_ ? QByteArray("\r\n") : QByteArray("\n");
    // A last line without its line end gets one before anything follows it.
    if (index > 0 && lines_[index - 1].eol.isEmpty())
        lines_[index - 1].eol = l.eol;
    else if (index > 0 && lines_[index - 1].eol == "\r")
        lines_[index - 1].eol = "\r\n";
    lines_.insert(index, l);
}

int IniDocument::SectionStart(const QString &section) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].isSection && SameName(lines_[i].section, section))
            return i;
    return -1;
}

int IniDocument::SectionEnd(int header) const
{
    int i = header + 1;
    while (i < lines_.size() && !lines_[i].isSection)
        ++i;
    return i;
}

bool IniDocument::HasSection(const QString &section) const
{
    return SectionStart(section) >= 0;
}

bool IniDocument::Find(const QString &section, const QString &key, QString *value) const
{
    // A section may appear twice in a hand-edited file: the first occurrence of the key wins.
    for (int h = 0; h < lines_.size(); ++h) {
        if (!lines_[h].isSection || !SameName(lines_[h].section, section))
            continue;
        const int end = SectionEnd(h);
        for (int i = h + 1; i < end; ++i) {
            if (lines_[i].isKey && SameName(lines_[i].key, key)) {
                if (value)
                    *value = lines_[i].value;
                return true;
            }
        }
    }
    return false;
}

bool IniDocument::Set(const QString &rawSection, const QString &rawKey, const QString &rawValue)
{
    // A line break inside a name or value would end the line early and let the rest be read
    // as further keys or a new section: every one becomes a blank.
    const QString section = OneLine(rawSection);
    const QString key = OneLine(rawKey);
    const QString value = OneLine(rawValue);
    Line line;
    line.isKey = true;
    line.key = key;
    line.value = value;
    line.raw = key + QLatin1Char('=') + value;
    // A value with blanks at its ends would lose them on reading, and one enclosed in quotes
    // would lose its quotes: keep both inside a further pair of quotes.
    if (value != value.trimmed() || value != IniUnquote(value))
        line.raw = key + QLatin1String("=\"") + value + QLatin1Char('"');

    int header = SectionStart(section);
    if (header < 0) {
        if (!lines_.isEmpty() && !lines_.back().raw.trimmed().isEmpty())
            Insert(int(lines_.size()), Line());
        Line h;
        h.isSection = true;
        h.section = section;
        h.raw = QLatin1Char('[') + section + QLatin1Char(']');
        Insert(int(lines_.size()), h);
        Insert(int(lines_.size()), line);
        return true;
    }
    const int end = SectionEnd(header);
    int lastContent = header;
    for (int i = header + 1; i < end; ++i) {
        if (lines_[i].isKey && SameName(lines_[i].key, key)) {
            // The same value: the line keeps its bytes, whatever its spelling or encoding.
            if (lines_[i].value == value)
                return false;
            Line replaced = line;
            replaced.bytes = replaced.raw.toUtf8();
            replaced.eol = lines_[i].eol;
            lines_[i] = replaced;
            return true;
        }
        if (!lines_[i].raw.trimmed().isEmpty())
            lastContent = i;
    }
    Insert(lastContent + 1, line);
    return true;
}

bool IniDocument::DeleteKey(const QString &section, const QString &key)
{
    const int header = SectionStart(section);
    if (header < 0)
        return false;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (lines_[i].isKey && SameName(lines_[i].key, key)) {
            lines_.remove(i);
            return true;
        }
    }
    return false;
}

bool IniDocument::EraseSection(const QString &section)
{
    bool any = false;
    for (int header = SectionStart(section); header >= 0; header = SectionStart(section)) {
        lines_.remove(header, SectionEnd(header) - header);
        any = true;
    }
    return any;
}

QStringList IniDocument::Sections() const
{
    QStringList out;
    for (const Line &l : lines_)
        if (l.isSection)
            out << l.section;
    return out;
}

QVector<QPair<QString, QString>> IniDocument::SectionValues(const QString &section) const
{
    QVector<QPair<QString, QString>> out;
    for (int h = 0; h < lines_.size(); ++h) {
        if (!lines_[h].isSection || !SameName(lines_[h].section, section))
            continue;
        const int end = SectionEnd(h);
        for (int i = h + 1; i < end; ++i)
            if (lines_[i].isKey)
                out.push_back({lines_[i].key, lines_[i].value});
    }
    return out;
}

// ---- TIniFile ----

IniDocument TIniFile::Load(bool *readable) const
{
    IniDocument doc;
    QByteArray bytes;
    const bool ok = ReadIniBytes(fileName_, &bytes);
    if (ok)
        doc.Parse(bytes);
    if (readable)
        *readable = ok;
    return doc;
}

bool TIniFile::Store(const IniDocument &doc) const
{
    return WriteFileAtomically(fileName_, doc.Bytes());
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return Load().Find(section, key, &v) ? v : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    int n = 0;
    if (Load().Find(section, key, &v) && IniParseInt(v, &n))
        return n;
    return def;
}

int TIniFile::ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max) const
{
    return IniClamp(ReadInteger(section, key, def), min, max);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString v;
    if (!Load().Find(section, key, &v))
        return def;
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    return ok ? d : def;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    bool readable = false;
    IniDocument doc = Load(&readable);
    if (!readable)
        return false;   // never replace a file whose other keys could not be read
    if (!doc.Set(section, key, value) && QFileInfo::exists(fileName_))
        return true;    // already so: the file is not rewritten
    return Store(doc);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, IniFormatFloat(value));
}

QStringList TIniFile::ReadSections() const { return Load().Sections(); }

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const auto &kv : Load().SectionValues(section))
        keys << kv.first;
    return keys;
}

QVector<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString &section) const
{
    return Load().SectionValues(section);
}

bool TIniFile::SectionExists(const QString &section) const { return Load().HasSection(section); }

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return Load().Find(section, key, nullptr);
}

bool TIniFile::EraseSection(const QString &section)
{
    bool readable = false;
    IniDocument doc = Load(&readable);
    if (!readable)
        return false;   // never replace a file whose other keys could not be read
    if (!doc.EraseSection(section))
        return true;
    return Store(doc);
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    bool readable = false;
    IniDocument doc = Load(&readable);
    if (!readable)
        return false;   // never replace a file whose other keys could not be read
    if (!doc.DeleteKey(section, key))
        return true;
    return Store(doc);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const QString &fileName) : fileName_(fileName)
{
    QByteArray bytes;
    readable_ = ReadIniBytes(fileName_, &bytes);
    if (readable_)
        doc_.Parse(bytes);
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return doc_.Find(section, key, &v) ? v : def;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    int n = 0;
    if (doc_.Find(section, key, &v) && IniParseInt(v, &n))
        return n;
    return def;
}

int TMemIniFile::ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max) const
{
    return IniClamp(ReadInteger(section, key, def), min, max);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString v;
    if (!doc_.Find(section, key, &v))
        return def;
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    return ok ? d : def;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    modified_ |= doc_.Set(section, key, value);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, IniFormatFloat(value));
}

QStringList TMemIniFile::ReadSections() const { return doc_.Sections(); }

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const auto &kv : doc_.SectionValues(section))
        keys << kv.first;
    return keys;
}

QVector<QPair<QString, QString>> TMemIniFile::ReadSectionValues(const QString &section) const
{
    return doc_.SectionValues(section);
}

bool TMemIniFile::SectionExists(const QString &section) const { return doc_.HasSection(section); }

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    return doc_.Find(section, key, nullptr);
}

void TMemIniFile::EraseSection(const QString &section)
{
    modified_ |= doc_.EraseSection(section);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    modified_ |= doc_.DeleteKey(section, key);
}

bool TMemIniFile::UpdateFile()
{
    // A file that is there but could not be read would lose every key this object never saw.
    if (!readable_)
        return false;
    if (!WriteFileAtomically(fileName_, doc_.Bytes()))
        return false;
    modified_ = false;
    return true;
}
