/*
 * Turns a tool record into the text of a tool file and back. Reading, writing and checking walk
 * the same field table, which gives each value its section, key, type and scale. Reading clears
 * the record and takes what it can, so the separate check has to be asked first when a record is
 * meant for a unit. The decimal text of the coefficients goes both ways through one routine, which
 * the MCU link also uses.
 */
#include "ToolFile.h"

#include "AtomicFile.h"

#include "IniFile.h"
#include "SafeOpen.h"
#include "ToolFields.h"

#include <cstring>

namespace {
constexpr int kMaxDecimals = 15;

QString FixedText(const char *format, double value)
{
    return QString::asprintf(format, value);
}

}

// An integer field with a fileScale is written as a fraction: 125 with scale 100 becomes "1.25".
// Decimals outside 0..15 come out as "0", because the result of the conversion is not looked at
// here.
QString ToolFileText(const STTOOLDATA &t, const TToolField &f)
{
    switch (f.type) {
    case TToolType::F32: return FixedText(f.fileFormat, ToolFieldNumber(t, f));
    case TToolType::U16:
    case TToolType::I16:
    case TToolType::I32:
        if (f.fileScale > 0)
            return FixedText("%1.2f", double(ToolFieldInteger(t, f)) / f.fileScale);
        return QString::number(ToolFieldInteger(t, f));
    case TToolType::Text: return ToolFieldText(t, f);
    case TToolType::Decimal: {
        int16_t digits = 0, decimals = 0;
        ToolFieldDecimal(t, f, &digits, &decimals);
        QString text;
        ConvertDecimalText(text, digits, 1, decimals);
        return text;
    }
    }
    return QString();
}

// Parsing takes the point out and counts the characters behind it: "1.25" has its point at 1 and
// size 4, so 4 - 1 - 1 = 2 places and the digits 125. Only the first point is removed, so a second
// one makes the text no number.
bool ConvertDecimalText(QString &text, int16_t &digits, int direction, int16_t &decimals)
{
    if (direction == 0) {
        QString s = text.trimmed();
        const int point = s.indexOf(QLatin1Char('.'));
        int places = 0;
        if (point >= 0) {
            places = int(s.size()) - point - 1;
            s.remove(point, 1);
        }
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok, 10);
        // Trailing zeros count as places and as digits: "1.250" is (1250, 3), and "40.000" is
        // refused because 40000 does not fit 16 bits.
        if (!ok || v < INT16_MIN || v > INT16_MAX || places > kMaxDecimals) {
            digits = 0;
            decimals = 0;
            return false;
        }
        digits = int16_t(v);
        decimals = int16_t(places);
        return true;
    }
    if (decimals < 0 || decimals > kMaxDecimals) {
        text = QStringLiteral("0");
        return false;
    }
    // Built from the digits themselves, so no rounding of a division can change a figure.
    const int magnitude = digits < 0 ? -int(digits) : int(digits);
    // Padding to decimals + 1 figures leaves at least one before the point: 5 with 2 decimals
    // becomes "005", then "0.05".
    QString figures = QString::number(magnitude).rightJustified(decimals + 1, QLatin1Char('0'));
    if (decimals > 0)
        figures.insert(figures.size() - decimals, QLatin1Char('.'));
    text = (digits < 0 ? QStringLiteral("-") : QString()) + figures;
    return true;
}

namespace {
// The keys of the file's text; a missing key reads as empty.
void ReadToolIni(const IniDocument &ini, STTOOLDATA &tool, QStringList *badKeys)
{
    // Whatever the table does not cover stays 0 after a read.
    std::memset(&tool, 0, sizeof tool);
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        const QString section = ToolGroupSection(f->group);
        QString value;
        ini.Find(section, QLatin1String(f->name), &value);
        switch (f->type) {
        case TToolType::F32: {
            double v = 0;
            ToolTextFloat(value, &v);
            SetToolFieldNumber(tool, *f, v);
            break;
        }
        case TToolType::U16:
        case TToolType::I16:
        case TToolType::I32:
            if (f->fileScale > 0) {
                double v = 0;
                ToolTextFloat(value, &v);
                // The nudge in ToolScaled keeps a written value from losing one: 1.15 * 100 falls
                // just below 115 in binary and would be cut to 114.
                SetToolFieldInteger(tool, *f, ToolScaled(v, f->fileScale));
            } else {
                int64_t v = 0;
                ToolTextInteger(value, &v);
                SetToolFieldInteger(tool, *f, v);
            }
            break;
        case TToolType::Text: SetToolFieldText(tool, *f, value); break;
        case TToolType::Decimal: {
            QString text = value;
            int16_t digits = 0, decimals = 0;
            // A blank or missing coefficient is simply 0 and not reported; a value that was there
            // but was refused is. Either way digits and decimals are 0 when they are stored below.
            if (!ConvertDecimalText(text, digits, 0, decimals) && !value.trimmed().isEmpty() && badKeys)
                *badKeys << QLatin1String(f->name);
            SetToolFieldDecimal(tool, *f, digits, decimals);
            break;
        }
        }
    }
}
} // namespace

bool ReadToolFile(const QString &fileName, STTOOLDATA &tool, QStringList *badKeys)
{
    QByteArray bytes;
    // A file that cannot be read reads as no keys, as before.
    if (!ReadFileBytes(fileName, &bytes))
        bytes.clear();
    return ReadToolFileBytes(bytes, tool, badKeys);
}

bool ReadToolFileBytes(const QByteArray &bytes, STTOOLDATA &tool, QStringList *badKeys)
{
    IniDocument ini;
    ini.Parse(bytes);
    ReadToolIni(ini, tool, badKeys);
    return true;
}

QString ToolFileProblem(const QString &fileName)
{
    // The file's kind and size are checked before the INI reader loads it.
    const QString file = ReadableFileProblem(fileName, kToolFileMaxBytes);
    if (!file.isEmpty())
        return file;
    const TMemIniFile ini(fileName);
    if (!ini.Readable())
        return QStringLiteral("cannot be read");
    // Both lists are filled over the whole table before anything is reported, so one message can
    // cover several keys.
    QStringList missing, notNumbers;
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        const QString section = ToolGroupSection(f->group);
        const QString key = QLatin1String(f->name);
        if (!ini.ValueExists(section, key)) {
            missing << key;
            continue;
        }
        const QString value = ini.ReadString(section, key, QString());
        double number = 0;
        int64_t integer = 0;
        bool ok = true;
        switch (f->type) {
        // A coefficient that does not fit is read as 0 and named by ReadToolFile's badKeys.
        case TToolType::Text:
        case TToolType::Decimal: break;
        case TToolType::F32: ok = ToolTextFloat(value, &number); break;
        default: ok = f->fileScale > 0 ? ToolTextFloat(value, &number) : ToolTextInteger(value, &integer); break;
        }
        if (!ok)
            notNumbers << key;
    }
    // Random bytes miss every key: name the few that say most, not all ninety.
    const auto some = [](const QStringList &keys) {
        // Six keys give the first four and "and 2 more".
        return keys.size() > 4 ? keys.mid(0, 4).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(keys.size() - 4)
                               : keys.join(QStringLiteral(", "));
    };
    // Asked before the missing keys, so a file of another kind gets this message and not a list of
    // keys. A missing Tool_type_name reads as empty and ends here too.
    if (ini.ReadString(ToolGroupSection(TOOL_GROUP_TOOL), QStringLiteral("Tool_type_name"), QString()).trimmed().isEmpty())
        return QStringLiteral("names no tool type (not a tool file)");
    if (!missing.isEmpty())
        return QStringLiteral("keys missing: %1").arg(some(missing));
    if (!notNumbers.isEmpty())
        return QStringLiteral("not a number: %1").arg(some(notNumbers));
    return QString();
}

bool WriteToolFile(const QString &fileName, const STTOOLDATA &tool)
{
    // The present content is loaded first, which is what keeps lines the table does not know. The
    // new values reach the disk only with UpdateFile.
    TMemIniFile ini(fileName);
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f)
        ini.WriteString(ToolGroupSection(f->group), QLatin1String(f->name), ToolFileText(tool, *f));
    return ini.UpdateFile();
}
