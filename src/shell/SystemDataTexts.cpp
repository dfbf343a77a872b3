// Error-code texts, the operation history and the unit of a unit combo box.
#include "SystemData.h"

#include "AtomicFile.h"
#include "DateText.h"
#include "IniFile.h"
#include "Language.h"
#include "OperationHistory.h"
#include "ProgramFolder.h"

#include <QFileInfo>

// Looks up error texts by category and code, records operator actions in a history file, and works
// out the unit chosen in a combo box. LogOperation gathers the time, unit and operation texts, has
// Line join them into one quoted record and passes that to Append, which rewrites the file with
// the new entry last.
QString TSystemData::ErrorText(const QString &category, int code)
{
    const TIniFile ini(ProgramFolder::File(QStringLiteral("ErrorCode.dls")));
    QString text;
    for (const auto &entry : ini.ReadSectionValues(category)) {
        int key = 0;
        if (!IniParseInt(entry.first, &key))
            key = 0;                 // a key that is not a number counts as code 0
        if (key == code) {
            text = entry.second;
            break;
        }
    }
    // Also reached when the matching entry has an empty text, not only when no key matched.
    if (text.isEmpty())
        text = ini.ReadString(category, QStringLiteral("default"), QString());
    return text;
}

void TSystemData::LogOperation(const QString &displayText, int unit, const QString &keyword)
{
    if (!OperationHistory_)
        return;
    DateTextFormat format;
    // With no format set, the default of DateTextFormat stays in force.
    if (!ShortDateFormat_.isEmpty())
        format.ShortDateFormat = ShortDateFormat_;
    const QString when = DateText::Format(QStringLiteral("ddddd hh:nn:ss"), QDateTime::currentDateTime(), format);
    OperationHistory::Append(OperationHistory::Line(when, displayText, OperationHistory::UnitText(unit),
                                                    OperationHistory::OperationText(keyword)));
}

// The item's own number wins over its text; the text is parsed only when that number is 0. No
// selection or unreadable text gives 0, which UnitText shows as "--".
int TSystemData::SelectedUnit(int currentIndex, int itemNumber, const QString &itemText)
{
    if (currentIndex < 0)
        return 0;
    if (itemNumber != 0)
        return itemNumber;
    int unit = 0;
    return IniParseInt(itemText, &unit) ? unit : 0;
}

namespace OperationHistory {

QString FilePath()
{
    return ProgramFolder::File(QStringLiteral("OperationHistory.txt"));
}

QString OperationText(const QString &keyword)
{
    const TIniFile language(ProgramFolder::File(QStringLiteral("Language.dls")));
    const QString text = language.ReadString(QStringLiteral("DBase"), keyword, QString());
    // A keyword without a translation is logged as itself, so the entry still tells what was done.
    return text.isEmpty() ? keyword : text;
}

QString UnitText(int unit)
{
    return unit == 0 ? QStringLiteral("--") : QString::asprintf("%02d", unit);
}

QString Line(const QString &when, const QString &displayText, const QString &unitText,
             const QString &operationText)
{
    QStringList fields;
    for (QString f : {when, displayText, unitText, operationText}) {
        // A line break would split the entry into two lines the history window cannot read.
        f.replace(QLatin1Char('\r'), QLatin1Char(' '));
        f.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Quotes are doubled before the field is wrapped, so a"b is stored as "a""b" and commas
        // inside a field do not split it.
        f.replace(QLatin1Char('"'), QLatin1String("\"\""));
        fields << QLatin1Char('"') + f + QLatin1Char('"');
    }
    return fields.join(QLatin1Char(','));
}

QStringList ReadLines()
{
    QByteArray bytes;
    // An unreadable history looks the same to the caller as an empty one.
    if (!ReadFileBytes(FilePath(), &bytes, kTextFileLimit))
        return {};
    return SplitTextLines(QString::fromUtf8(bytes));
}

bool Append(const QString &line)
{
    QByteArray old;
    // A history that is there but cannot be read is kept rather than replaced by one line.
    if (!ReadFileBytes(FilePath(), &old, kTextFileLimit) && QFileInfo::exists(FilePath()))
        return false;
    QStringList lines = SplitTextLines(QString::fromUtf8(old));
    // Leaves room for the new line: with a limit of 3, the lines a, b, c shrink to b, c before d
    // is added.
    if (lines.size() >= kMaxLines)
        lines = lines.mid(lines.size() - (kMaxLines - 1));
    lines << line;
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += l.toUtf8();
        bytes += "\r\n";
    }
    return WriteFileAtomically(FilePath(), bytes);
}

} // namespace OperationHistory
