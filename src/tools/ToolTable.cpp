/*
 * Finds tool tables by tool type name and turns their text into a tool record. Data passes from
 * path to bytes, lines, key and value pairs and then typed fields; the field table decides which
 * keys count and how a value is converted. ReadToolTableFile depends on its order: the table comes
 * first because it names the motor type file, the motor part follows, and Encoder_Pulse is
 * computed last from two fields of the filled record. Readers clear their part of the record
 * before filling it, so a failed read leaves zeros there instead of a previous tool's values.
 */
#include "ToolTable.h"

#include "CommaText.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

namespace {
constexpr int kShortestLine = 20;
const QString kExtension = QStringLiteral(".tlst");

// Drops every character up to code 32 at both ends, so tabs and other control characters go as
// well as blanks. A field of blanks only ends with b == e and gives an empty string.
QString TrimField(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Calls take(key, value) for every line the line rules let through.
template <class Take>
void ForEachKeyLine(const QStringList &lines, Take take)
{
    for (const QString &line : lines) {
        // The length is taken from the raw line, so trailing blanks count towards the 20
        // characters, and a ";" after a leading blank does not make a comment.
        if (line.size() < kShortestLine || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList fields = CommaTextSplit(line);
        // value() gives an empty string for a missing index, so a line without a second field
        // still reaches take, with an empty value.
        take(TrimField(fields.value(0)), TrimField(fields.value(1)));
    }
}

enum class TTake { Float, Scaled, Integer, Text, Decimal };

// fileScale matters only for types that fall to the default: above 0 the text is read as a
// fraction and scaled, otherwise as a whole number.
TTake TableTake(const TToolField &f)
{
    switch (f.type) {
    case TToolType::F32: return TTake::Float;
    case TToolType::Text: return TTake::Text;
    case TToolType::Decimal: return TTake::Decimal;
    default: return f.fileScale > 0 ? TTake::Scaled : TTake::Integer;
    }
}

// Stores one value by the field's type. The numbers start at 0, so text that leaves them unset is
// stored as 0 without a report; only the Decimal case adds to badKeys, which may be null.
void TakeValue(STTOOLDATA &tool, const TToolField &f, const QString &value, QStringList *badKeys)
{
    switch (TableTake(f)) {
    case TTake::Float: {
        double v = 0;
        ToolTextFloat(value, &v);
        SetToolFieldNumber(tool, f, v);
        break;
    }
    case TTake::Scaled: {
        double v = 0;
        ToolTextFloat(value, &v);
        SetToolFieldInteger(tool, f, ToolScaled(v, f.fileScale));
        break;
    }
    case TTake::Integer: {
        int64_t v = 0;
        ToolTextInteger(value, &v);
        SetToolFieldInteger(tool, f, v);
        break;
    }
    case TTake::Text: SetToolFieldText(tool, f, value); break;
    case TTake::Decimal: {
        QString text = value;
        int16_t digits = 0, decimals = 0;
        // An empty value is not reported even when the conversion rejects it, and the contains
        // test lists a repeated key only once.
        if (!ConvertDecimalText(text, digits, 0, decimals) && !value.isEmpty() && badKeys
            && !badKeys->contains(QLatin1String(f.name)))
            *badKeys << QLatin1String(f.name);
        SetToolFieldDecimal(tool, f, digits, decimals);
        break;
    }
    }
}

// Keys a tool table carries: every named field outside the motor part, but not the override
// fields nor Encoder_Pulse (computed).
bool TableKey(const TToolField &f)
{
    if (f.group == TOOL_GROUP_MOTOR)
        return false;
    const char *n = f.name;
    return std::strcmp(n, "Override_rate") != 0 && std::strcmp(n, "Encoder_Pulse") != 0
           && std::strcmp(n, "OverrideUuseFlag") != 0;
}

struct TSearch {
    QString wanted;         // "<name>.tlst"
    QString caseless;       // first case variant met, relative to the start
};

// Checks the files of a folder before going down into its sub-folders. False means only that no
// exact name was found: a case variant is left in s, which the whole recursion shares, and the
// caller must look there.
bool Search(const QString &root, const QString &relative, TSearch &s, QString &found)
{
    const QString here = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    // The start folder adds no prefix, so results never begin with "/": "A.tlst" at the top,
    // "Sub/A.tlst" one level down.
    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    QDir dir(here);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &e : entries) {
        if (!e.isFile())
            continue;
        const QString n = e.fileName();
        if (n == s.wanted) {
            found = prefix + n;
            return true;
        }
        if (s.caseless.isEmpty() && n.compare(s.wanted, Qt::CaseInsensitive) == 0)
            s.caseless = prefix + n;
    }
    for (const QFileInfo &e : entries) {
        // Links to folders are not followed: a loop would never end.
        if (!e.isDir() || e.isSymLink() || e.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (Search(root, prefix + e.fileName(), s, found))
            return true;
    }
    return false;
}
}

QString ToolTables::Folder()
{
    return ProgramFolder::File(QStringLiteral("ToolTable"));
}

bool LoadToolTextLines(const QString &path, QStringList &lines)
{
    // Cleared before the first exit, so a failed load leaves no lines of an earlier file.
    lines.clear();
    QFile file;
    if (!OpenForReading(file, path, kTextFileLimit))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got, so only the error state tells a broken read from a complete
    // one.
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = ToolTextLines(bytes);
    return true;
}

QStringList ToolTextLines(const QByteArray &bytes)
{
    QStringList lines;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid UTF-8 sequence switches the whole file to Latin-1, where every byte has a
    // character and decoding cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    const int n = int(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // Takes CR LF as one line end, otherwise an empty line would follow each line. In "A\r\nB"
        // the CR is at 1, i moves on to 2 and the next line starts at 3.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end; text that does end with one gives no extra empty
    // line.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool FindToolTableFile(const QString &folder, const QString &toolTypeName, QString &name)
{
    // The name becomes part of a path, so a separator in it would lead to another folder than the
    // one searched.
    if (toolTypeName.isEmpty() || toolTypeName.contains(QLatin1Char('/')) || toolTypeName.contains(QLatin1Char('\\')))
        return false;
    TSearch s;
    s.wanted = toolTypeName + kExtension;
    QString found;
    // The direct file first: most tables lie there, and it wins over one in a sub-folder.
    if (QFileInfo(folder + QLatin1Char('/') + s.wanted).isFile()) {
        name = s.wanted;
        return true;
    }
    if (Search(folder, QString(), s, found)) {
        name = found;
        return true;
    }
    // Reached only after the whole tree held no exact name.
    if (!s.caseless.isEmpty()) {
        name = s.caseless;
        return true;
    }
    return false;
}

bool LoadToolTable(const QString &toolTypeName, STTOOLDATA &tool)
{
    QString name;
    if (!FindToolTableFile(ToolTables::Folder(), toolTypeName, name))
        return false;
    return ReadToolTableFile(ToolTables::Folder() + QLatin1Char('/') + name, tool);
}

bool ReadMotorTypeFile(const QString &fileName, STTOOLDATA &tool, QString *problem)
{
    QString relative = fileName;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto fail = [&](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (relative.isEmpty()) {
        // Called with no lines just to clear the motor part, so the motor values of an earlier
        // tool do not survive the failure.
        ReadMotorTypeLines(QStringList(), tool);
        return fail(QStringLiteral("the tool table names no motor type file"));
    }
    const QString path = ToolTables::Folder() + QLatin1Char('/') + relative;
    const QString file = ReadableFileProblem(path, kToolTableMaxBytes);
    QStringList lines;
    if (!file.isEmpty() || !LoadToolTextLines(path, lines)) {
        ReadMotorTypeLines(QStringList(), tool);
        return fail(QStringLiteral("motor type file %1: %2").arg(relative, file.isEmpty() ? QStringLiteral("cannot be read") : file));
    }
    // The file could be read but held no usable key; the motor part is already zero by then.
    if (ReadMotorTypeLines(lines, tool) == 0)
        return fail(QStringLiteral("motor type file %1 names none of the motor fields (not a motor type file)").arg(relative));
    return true;
}

int ReadMotorTypeLines(const QStringList &lines, STTOOLDATA &tool)
{
    // The motor part is everything from Encoder_type to the end of the record, so a field placed
    // after it is cleared here too.
    auto *motor = reinterpret_cast<char *>(&tool) + offsetof(STTOOLDATA, Encoder_type);
    std::memset(motor, 0, sizeof(STTOOLDATA) - offsetof(STTOOLDATA, Encoder_type));
    const TToolField *eeprom = FindToolField(QStringLiteral("Motor_EEPROM_pos"));
    int taken = 0;
    ForEachKeyLine(lines, [&](const QString &key, const QString &value) {
        // The motor file's key EEPROM_position is stored in the field Motor_EEPROM_pos, which the
        // pointer comparison below admits whatever its group.
        const TToolField *f = key == QLatin1String("EEPROM_position") ? eeprom : FindToolField(key);
        if (f && (f == eeprom || f->group == TOOL_GROUP_MOTOR)) {
            TakeValue(tool, *f, value, nullptr);
            ++taken;
        }
    });
    return taken;
}

void ReadToolTableLines(const QStringList &lines, STTOOLDATA &tool, QString *motorFile, QStringList *badKeys)
{
    std::memset(&tool, 0, sizeof tool);
    QString motor;
    ForEachKeyLine(lines, [&](const QString &key, const QString &value) {
        if (key == QLatin1String("Motor_type_file")) {
            // Kept out of the record and handed back through motorFile, since the caller has to
            // load that file next.
            motor = value;
            return;
        }
        const TToolField *f = FindToolField(key);
        if (f && TableKey(*f))
            TakeValue(tool, *f, value, badKeys);
    });
    if (motorFile)
        *motorFile = motor;
}

bool ReadToolTableFile(const QString &path, STTOOLDATA &tool, QStringList *badKeys, QString *problem)
{
    // Cleared here as well as in ReadToolTableLines, because the early return below never gets
    // that far.
    std::memset(&tool, 0, sizeof tool);
    QStringList lines;
    const QString file = ReadableFileProblem(path, kToolTableMaxBytes);
    if (!file.isEmpty() || !LoadToolTextLines(path, lines)) {
        if (problem)
            *problem = QStringLiteral("tool table: %1").arg(file.isEmpty() ? QStringLiteral("cannot be read") : file);
        return false;
    }
    QString motorFile;
    ReadToolTableLines(lines, tool, &motorFile, badKeys);
    // The result is held back so that Encoder_Pulse is set on the failure path too.
    const bool read = ReadMotorTypeFile(motorFile, tool, problem);
    // Multiplied unsigned because signed overflow is undefined; a product too large wraps modulo
    // 2^32. 2048 x 4 gives 8192.
    tool.Encoder_Pulse = int32_t(uint32_t(tool.enc_base_reso) * uint32_t(tool.enc_magnify));
    return read;
}

TToolTableDialog &ToolTableDialogSeam()
{
    static TToolTableDialog dialog;
    return dialog;
}

QString ToolTableName(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString mark = QStringLiteral("ToolTable/");
    const int at = int(p.indexOf(mark));
    // "C:/App/ToolTable/Sub/A.tlst" gives "Sub/A.tlst".
    return at < 0 ? QStringLiteral("0") : p.mid(at + mark.size());
}

int SelectToolTable(QString *name, STTOOLDATA *tool, QStringList *badKeys)
{
    const TToolTableDialog &dialog = ToolTableDialogSeam();
    const QString path = dialog ? dialog(ToolTables::Folder()) : QString();
    if (path.isEmpty())
        return 1;
    // Read into a local record, since ReadToolTableFile clears its target before it knows whether
    // the file is readable. The caller's outputs are assigned only after success.
    STTOOLDATA read;
    QStringList bad;
    if (!ReadToolTableFile(path, read, &bad))
        return 2;
    if (name)
        *name = ToolTableName(path);
    if (tool)
        *tool = read;
    if (badKeys)
        *badKeys = bad;
    return 0;
}
