/*
 * Holds the table of immediate operand types and their display text, a reader for sectioned
 * key=value text, and the packing of the tool type name. Parse runs once when a TVocabularyFile is
 * filled, and stores the sections with two hashes from name to index. Lookups then find their
 * section through Section(). Find, KeyOfCode, TypeRules and Allowed keep caches per section,
 * written on first use from const methods, so even two const calls share state. ReadString,
 * ReadInteger and ReadFloat build on Find and give the caller's default when it fails.
 */
#include "ProgramLanguage.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>
#include <cstring>

namespace {
// Decimals and unit factor are independent. LOAD with factor 100 shows 12.34 as "#12.34", while
// EX_STRK with factor 1 sends whole numbers and shows the same value as "#12.00".
const TOperandTypeInfo kTypes[] = {
    {OperandType::Load, "LOAD", 2, 100, TRangeLimit::Load},
    {OperandType::Stroke, "STRK", 2, 100, TRangeLimit::Stroke},
    {OperandType::Speed, "SPD", 2, 100, TRangeLimit::Speed},
    {OperandType::Time, "TIM", 0, 1, TRangeLimit::None},
    {OperandType::Pio, "PIO", 0, 1, TRangeLimit::None},
    {OperandType::LoadRate, "LDRT", 2, 100, TRangeLimit::None},
    {OperandType::ExStroke, "EX_STRK", 2, 1, TRangeLimit::Stroke},
    {OperandType::Acc, "acc", 0, 1, TRangeLimit::None},
};
// Keys() returns a reference, so a missing section needs an empty list that outlives the call.
const TVocabularyFile::TKeys kNoKeys;
}

const TOperandTypeInfo *OperandTypesBegin() { return std::begin(kTypes); }
const TOperandTypeInfo *OperandTypesEnd() { return std::end(kTypes); }

const TOperandTypeInfo *FindOperandType(uint8_t code)
{
    for (const TOperandTypeInfo &t : kTypes)
        if (t.code == code)
            return &t;
    return nullptr;
}

QString ImmediateText(uint8_t type, float value)
{
    const TOperandTypeInfo *t = FindOperandType(type);
    if (!t)
        return QString();
    // What the unit gets: the value with its 0.0001 allowance times the type's factor, truncated.
    // A time of 1.5 goes out as 1 and is shown so, not rounded up to 2.
    const double f = value;
    // The allowance makes up for values that single precision holds slightly too low: 0.29 is
    // stored as 0.28999999, which times 100 would truncate to 28; with the allowance it gives
    // 29.01 and so 29.
    const double sent = std::trunc((f >= 0.0 ? f + 0.0001 : f - 0.0001) * t->unitFactor) / t->unitFactor;
    // The comparison also catches negative zero: a load of -0.001 truncates to -0.0 and would
    // otherwise print as "#-0.00".
    return QLatin1Char('#') + QString::asprintf(t->decimals == 2 ? "%1.2f" : "%1.0f", sent == 0.0 ? 0.0 : sent);
}

QString VocabularyFiles::Path(const QString &name)
{
    const QString folder = ProgramFolder::Path();
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    // Files copied from another system may differ in case only.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + e;
    // Reading this path then fails, which leaves the caller with an empty vocabulary.
    return exact;
}

bool ParseVocabularyInt(const QString &text, int32_t *value)
{
    int v = 0;
    if (!IniParseInt(text, &v))
        return false;
    *value = v;
    // The target is written only on success, so a caller's preset value survives a text that is no
    // integer.
    return true;
}

TVocabularyFile::TVocabularyFile(const QString &name)
{
    QByteArray bytes;
    if (ReadFileBytes(VocabularyFiles::Path(name), &bytes, kTextFileLimit))
        Parse(bytes);
}

TVocabularyFile TVocabularyFile::FromPath(const QString &path)
{
    TVocabularyFile f;
    QByteArray bytes;
    if (ReadFileBytes(path, &bytes, kTextFileLimit))
        f.Parse(bytes);
    return f;
}

TVocabularyFile TVocabularyFile::FromBytes(const QByteArray &bytes)
{
    TVocabularyFile f;
    f.Parse(bytes);
    return f;
}

// One pass over the lines. The open section is kept as an index, not a pointer, because sections_
// may move its elements as it grows; -1 means that no header has been seen yet, and keys found
// then are dropped.
void TVocabularyFile::Parse(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid sequence anywhere turns the whole text to Latin-1, where every byte is a
    // character, so the two encodings are never mixed within a file.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    int current = -1;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        // Steps over a single end character. CR LF therefore yields an extra empty line, which the
        // next check skips.
        start = end + 1;
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A header without its closing bracket is ignored and the section before it stays
            // open, so the keys below it go there.
            if (close <= 0)
                continue;
            const QString name = line.mid(1, close - 1).trimmed().toString();
            const QString lower = name.toLower();
            const auto it = byLowerName_.constFind(lower);
            if (it != byLowerName_.constEnd()) {
                current = *it;
            } else {
                current = int(sections_.size());
                sections_.push_back(TSection());
                sections_.back().name = name;
                byLowerName_.insert(lower, current);
                // Only the first spelling is entered here. When [ABC] follows [abc], a lookup of
                // "ABC" reaches the shared section through the lower-case hash.
                byName_.insert(name, current);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Also drops a line with nothing before the equals sign. Only the first equals sign
        // splits: "a=b=c" is key "a" with value "b=c".
        if (eq <= 0 || current < 0)
            continue;
        // The value as IniUnquote gives it: trimmed, one pair of quotes removed.
        QStringView value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from serving as its own closing quote. Trimming came
        // first, so blanks inside the quotes are kept.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // Repeated keys are all kept, so Keys() shows each of them, while Find takes the first.
        sections_[current].keys.push_back({line.left(eq).trimmed().toString(), value.toString()});
    }
}

const TVocabularyFile::TSection *TVocabularyFile::Section(const QString &name) const
{
    // The exact spelling is tried first, which spares building a lower-case copy of the name. The
    // pointer returned refers into sections_ and holds until that vector changes.
    auto it = byName_.constFind(name);
    if (it == byName_.constEnd()) {
        it = byLowerName_.constFind(name.toLower());
        if (it == byLowerName_.constEnd())
            return nullptr;
    }
    return &sections_[*it];
}

QStringList TVocabularyFile::Sections() const
{
    QStringList names;
    for (const TSection &s : sections_)
        names << s.name;
    return names;
}

const TVocabularyFile::TKeys &TVocabularyFile::Keys(const QString &section) const
{
    const TSection *s = Section(section);
    return s ? s->keys : kNoKeys;
}

bool TVocabularyFile::Find(const QString &section, const QString &key, QString *value) const
{
    const TSection *s = Section(section);
    if (!s)
        return false;
    int found = -1;
    // A short section is scanned directly, as a hash would cost more than it saves. Both branches
    // must agree on the first of several equal keys.
    if (s->keys.size() <= 8) {
        for (int i = 0; i < s->keys.size() && found < 0; ++i)
            if (s->keys[i].first.compare(key, Qt::CaseInsensitive) == 0)
                found = i;
    } else {
        if (!s->keyIndex) {
            // Inserted from the last key to the first, because insert replaces an earlier entry:
            // with keys "a", "b", "A" the hash ends with index 0 for "a".
            for (int i = int(s->keys.size()) - 1; i >= 0; --i)
                s->byLowerKey.insert(s->keys[i].first.toLower(), i);
            s->keyIndex = true;
        }
        found = s->byLowerKey.value(key.toLower(), -1);
    }
    if (found < 0)
        return false;
    // A null value pointer makes this a plain test for the key.
    if (value)
        *value = s->keys[found].second;
    return true;
}

bool TVocabularyFile::KeyOfCode(const QString &section, int32_t code, QString *key) const
{
    const TSection *s = Section(section);
    if (!s)
        return false;
    if (!s->codeIndex) {
        // Back to front again, so that the first key of a code wins. Values that are no integers
        // get no entry, so they are not mistaken for code 0.
        for (int i = int(s->keys.size()) - 1; i >= 0; --i) {
            int32_t v = 0;
            if (ParseVocabularyInt(s->keys[i].second, &v))
                s->byCode.insert(v, i);
        }
        s->codeIndex = true;
    }
    const int i = s->byCode.value(code, -1);
    if (i < 0)
        return false;
    *key = s->keys[i].first;
    return true;
}

const QVector<TVocabularyFile::TTypeRule> &TVocabularyFile::TypeRules(const QString &section) const
{
    static const QVector<TTypeRule> kNone;
    const TSection *s = Section(section);
    if (!s)
        return kNone;
    if (!s->typed) {
        for (const auto &kv : s->keys) {
            // split gives at least one field even for an empty value, so fields[0] exists.
            // "0x10,A, B" becomes type 16 with the prefixes "A" and "B".
            QStringList fields = kv.second.split(QLatin1Char(','));
            TTypeRule rule {0, {}, kv.first};
            if (!ParseVocabularyInt(fields[0], &rule.type))
                rule.type = 0;
            for (int i = 1; i < fields.size(); ++i)
                rule.prefixes << fields[i].trimmed();
            s->rules.push_back(rule);
        }
        s->typed = true;
    }
    return s->rules;
}

const TVocabularyFile::TAllowed &TVocabularyFile::Allowed(const QString &section) const
{
    static const TAllowed kNothing;
    const TSection *s = Section(section);
    if (!s)
        return kNothing;
    if (!s->resolved) {
        // Every section reached once: a reference back to one already seen adds nothing.
        QSet<const TSection *> seen {s};
        // The queue and the set hold pointers into sections_. They stay valid because this walk
        // changes nothing but the mutable cache of the section asked for.
        QVector<const TSection *> todo {s};
        while (!todo.isEmpty()) {
            const TSection *t = todo.takeFirst();
            for (const auto &kv : t->keys) {
                if (kv.first.startsWith(QLatin1Char('#'))) {
                    s->allowed.immediate = true;
                } else if (kv.first.startsWith(QLatin1Char('*'))) {
                    const TSection *ref = Section(kv.second);
                    // A reference to a section that does not exist is passed over. The set is what
                    // ends the walk when two sections refer to each other.
                    if (ref && !seen.contains(ref)) {
                        seen.insert(ref);
                        todo.push_back(ref);
                    }
                } else {
                    // Names go in as written, so a test against this set depends on case, unlike
                    // Find.
                    s->allowed.names.insert(kv.first);
                }
            }
        }
        s->resolved = true;
    }
    return s->allowed;
}

QString TVocabularyFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return Find(section, key, &v) ? v : def;
}

int TVocabularyFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int32_t v = 0;
    QString text;
    // The default covers both failures, a missing key and a text that is no integer.
    return Find(section, key, &text) && ParseVocabularyInt(text, &v) ? v : def;
}

double TVocabularyFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString text;
    if (!Find(section, key, &text))
        return def;
    bool ok = false;
    const double v = ReadNumberText(text, &ok);
    return ok ? v : def;
}

QString ProgramToolName(const STPROGRAM &program)
{
    const char *p = program.ToolTypeName;
    int n = 0;
    // The scan is bounded because a name that fills the field has no NUL after it.
    while (n < PROGRAM_TOOL_NAME_SIZE && p[n] != '\0')
        ++n;
    return QString::fromUtf8(p, n);
}

void SetProgramToolName(STPROGRAM &program, const QString &name)
{
    // Cleared first, so a shorter name leaves no tail of the previous one.
    std::memset(program.ToolTypeName, 0, sizeof program.ToolTypeName);
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > PROGRAM_TOOL_NAME_SIZE) {
        int cut = PROGRAM_TOOL_NAME_SIZE;
        // bytes[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte, the
        // cut lies inside a character and moves back. In a 16-byte field, 15 letters and a
        // two-byte character make 17 bytes; the cut moves from 16 to 15 and the whole character
        // goes.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    std::memcpy(program.ToolTypeName, bytes.constData(), size_t(bytes.size()));
}
