#include "ProgramLanguage.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {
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
    return QLatin1Char('#') + QString::asprintf(t->decimals == 2 ? "%1.2f" : "%1.0f", double(value));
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
    return exact;
}

bool ParseVocabularyInt(const QString &text, int32_t *value)
{
    int v = 0;
    if (!IniParseInt(text, &v))
        return false;
    *value = v;
    return true;
}

TVocabularyFile::TVocabularyFile(const QString &name)
{
    QByteArray bytes;
    if (ReadFileBytes(VocabularyFiles::Path(name), &bytes))
        Parse(bytes);
}

TVocabularyFile TVocabularyFile::FromPath(const QString &path)
{
    TVocabularyFile f;
    QByteArray bytes;
    if (ReadFileBytes(path, &bytes))
        f.Parse(bytes);
    return f;
}

TVocabularyFile TVocabularyFile::FromBytes(const QByteArray &bytes)
{
    TVocabularyFile f;
    f.Parse(bytes);
    return f;
}

void TVocabularyFile::Parse(const QByteArray &bytes)
{
    IniDocument doc;
    doc.Parse(bytes);
    for (const QString &section : doc.Sections()) {
        const QString key = section.toLower();
        if (sections_.contains(key))
            continue;   // SectionValues already joined every occurrence
        sections_.insert(key, doc.SectionValues(section));
        order_ << section;
    }
}

const TVocabularyFile::TKeys &TVocabularyFile::Keys(const QString &section) const
{
    const auto it = sections_.constFind(section.toLower());
    return it == sections_.constEnd() ? kNoKeys : *it;
}

bool TVocabularyFile::Find(const QString &section, const QString &key, QString *value) const
{
    for (const auto &kv : Keys(section)) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            if (value)
                *value = kv.second;
            return true;
        }
    }
    return false;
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
    while (n < PROGRAM_TOOL_NAME_SIZE && p[n] != '\0')
        ++n;
    return QString::fromUtf8(p, n);
}

void SetProgramToolName(STPROGRAM &program, const QString &name)
{
    std::memset(program.ToolTypeName, 0, sizeof program.ToolTypeName);
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > PROGRAM_TOOL_NAME_SIZE) {
        int cut = PROGRAM_TOOL_NAME_SIZE;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    std::memcpy(program.ToolTypeName, bytes.constData(), size_t(bytes.size()));
}
