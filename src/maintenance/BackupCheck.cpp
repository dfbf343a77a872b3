/*
 * Compares a unit's words with a backup image and sorts the differences by the ranges of a
 * definition file. ReadCheckLines and ParseCheckRanges turn that file into an ordered range list;
 * CompareImages walks both images word by word, charges each difference to a range and builds the
 * result lines and the address report. The order of the definition lines matters, since the first
 * matching range takes a difference and the last line also collects those that match none.
 */
#include "BackupCheck.h"

#include "AtomicFile.h"
#include "Utils.h"

#include <QFileInfo>

namespace Backup {

namespace {
const QString kAddressHeader = QStringLiteral("ADDRESS,FILE,FROM");

int64_t NumberField(const QString &text, int64_t otherwise)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : otherwise;
}

// The form that ResultName and ResultCount take apart again: the name in field 0, the count in
// field 1, as in "Servo",3.
QString ResultLine(const QString &name, int count)
{
    return QStringLiteral("\"%1\",%2").arg(name).arg(count);
}
} // namespace

std::vector<TCheckRange> ParseCheckRanges(const QStringList &lines)
{
    std::vector<TCheckRange> ranges;
    ranges.reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        TCheckRange r;
        // "R047100": the six characters after the device letter are the word number.
        const QString address = TUtils::GetField(line, 0);
        r.First = address.size() > 1 ? NumberField(address.mid(1, 6), -1) : -1;
        if (r.First < 0)
            r.First = -1;
        r.Count = NumberField(TUtils::GetField(line, 1), 0);
        r.Ignore = int(NumberField(TUtils::GetField(line, 2), 0));
        r.Name = TUtils::GetField(line, 3);
        // A line is kept even when its address cannot be read, so range i always belongs to
        // definition line i.
        ranges.push_back(r);
    }
    return ranges;
}

bool ReadCheckLines(const QString &path, QStringList *lines)
{
    QByteArray bytes;
    if (path.isEmpty() || !ReadFileBytes(path, &bytes, kTextFileLimit))
        return false;
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList list = text.split(QLatin1Char('\n'));
    // The line end after the last line would otherwise add an empty range, and that range would
    // collect the differences meant for the real last line.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    *lines = list;
    return true;
}

TCheckOutcome CompareImages(IProgress &progress, const QString &definitionFile, const STBACKUPIMAGE &unit,
                            const STBACKUPIMAGE &image, const QString &addressFile)
{
    TCheckOutcome out;
    QStringList lines;
    std::vector<TCheckRange> ranges;
    if (ReadCheckLines(definitionFile, &lines)) {
        ranges = ParseCheckRanges(lines);
    } else {
        // Without the definition nothing could be told apart: every difference is counted under
        // one line that says why.
        out.definitionMissing = true;
        TCheckRange all;
        all.First = 0;
        all.Count = int64_t(kBackupHighLast) + 1;
        all.Name = QStringLiteral("%1 could not be read").arg(QFileInfo(definitionFile).fileName());
        ranges.push_back(all);
    }
    std::vector<int> counts(ranges.size(), 0);
    out.addresses << kAddressHeader;
    progress.StartProgress(STBACKUPIMAGE::kWords);
    for (int w = 0; w < STBACKUPIMAGE::kWords; ++w) {
        if (progress.Cancelled()) {
            // A cancelled check still reports what it found so far; the compared count tells how
            // far it came.
            out.cancelled = true;
            break;
        }
        const uint16_t mine = image.Words[w];
        const uint16_t theirs = unit.Words[w];
        if (mine != theirs) {
            // Image words lie without a gap, but the unit's numbering jumps after the low zone.
            // Ranges and report use the unit's number, so the offset must be added before either.
            const int64_t number = w < kBackupLowWords ? int64_t(w) : int64_t(w) + kBackupZoneOffset;
            // The image's value stands before the unit's: word 400 with 254 in the image and 266
            // in the unit gives R000400,00FE,010A. Differences in ignored ranges are listed too.
            out.addresses << QString::asprintf("R%06lld,%04X,%04X", static_cast<long long>(number), mine, theirs);
            bool found = false;
            for (size_t i = 0; i < ranges.size(); ++i) {
                if (!ranges[i].Contains(number))
                    continue;
                found = true;
                if (ranges[i].Ignore == 0) {
                    ++counts[i];
                    out.agree = false;
                }
                // Stopping at the first match counts a difference once and lets a narrow ignored
                // range placed before a wider one exempt its words.
                break;
            }
            // What no range names is counted under the last line and decides nothing.
            if (!found && !ranges.empty())
                ++counts.back();
        }
        ++out.compared;
        progress.StepProgress();
    }
    // Only ranges with a count give a line, in definition order.
    for (size_t i = 0; i < ranges.size(); ++i)
        if (counts[i] != 0)
            out.results << ResultLine(ranges[i].Name, counts[i]);
    // A report of the latest check, rewritten by the next: whole, but not worth a sync.
    if (!addressFile.isEmpty())
        WriteFileAtomically(addressFile, (out.addresses.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toLatin1(),
                            false);
    return out;
}

// Hands on just the result lines and the verdict; whether the check was cancelled or had no
// definition is told only by CompareImages.
bool CompareBackupImage(IProgress &progress, const QString &definitionFile, const STBACKUPIMAGE &unit,
                        const STBACKUPIMAGE &image, QStringList &results, const QString &addressFile)
{
    TCheckOutcome out = CompareImages(progress, definitionFile, unit, image, addressFile);
    results = out.results;
    return out.agree;
}

QString ResultName(const QString &line)
{
    return TUtils::GetField(line, 0);
}

int ResultCount(const QString &line)
{
    return TUtils::GetField(line, 1).toInt();
}

} // namespace Backup
