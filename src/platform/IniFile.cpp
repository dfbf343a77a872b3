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
    if (ReadFileBytes(path, bytes))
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

QString IniFormatFloat(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

void IniDocument::Parse(const QString &text)
{
    lines_.clear();
    crlf_ = text.contains(QLatin1String("\r\n"));
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList raw = body.split(QLatin1Char('\n'));
    for (int i = 0; i < raw.size(); ++i) {
        QString l = raw[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (i == raw.size() - 1 && l.isEmpty())
            break;                          // the final line end
        lines_.push_back(ParseLine(l));
    }
}

QString IniDocument::Text() const
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (const Line &l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out;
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

void IniDocument::Set(const QString &rawSection, const QString &rawKey, const QString &rawValue)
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
        if (!lines_.isEmpty() && !lines_.back().raw.trimmed().isEmpty()) {
            lines_.push_back(Line());
        }
        Line h;
        h.isSection = true;
        h.section = section;
        h.raw = QLatin1Char('[') + section + QLatin1Char(']');
        lines_.push_back(h);
        lines_.push_back(line);
        return;
    }
    const int end = SectionEnd(header);
    int lastContent = header;
    for (int i = header + 1; i < end; ++i) {
        if (lines_[i].isKey && SameName(lines_[i].key, key)) {
            lines_[i] = line;
            return;
        }
        if (!lines_[i].raw.trimmed().isEmpty())
            lastContent = i;
    }
    lines_.insert(lastContent + 1, line);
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
        doc.Parse(QString::fromUtf8(bytes));
    if (readable)
        *readable = ok;
    return doc;
}

bool TIniFile::Store(const IniDocument &doc) const
{
    return WriteFileAtomically(fileName_, doc.Text().toUtf8());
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
    doc.Set(section, key, value);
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
        doc_.Parse(QString::fromUtf8(bytes));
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
    doc_.Set(section, key, value);
    modified_ = true;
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
    if (!WriteFileAtomically(fileName_, doc_.Text().toUtf8()))
        return false;
    modified_ = false;
    return true;
}
