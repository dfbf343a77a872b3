// The zone verbs of varomek-judgectl: a zone generated from stored waves of a day file as the
// zone editor generates it, a .dzd file shown, and a zone sent to or read from a unit's zone
// table through the program's link and settings.
#include "JudgeCtl.h"

#include "DBModule.h"
#include "SettingsRecords.h"
#include "TransferHost.h"
#include "WinComms.h"
#include "ZoneData.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void Error(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

// *out changes only when the text is a number within min..max, so Make can parse an option
// straight into the record without spoiling the default on a refusal.
bool ParseInt(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// "A,B" as two numbers.
bool ParsePair(const QString &text, float *a, float *b)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    // Each half is stored before its flag is looked at, and toFloat gives 0 for a text it cannot
    // read. After a false result the targets are not usable, which is why Make gives up at once.
    bool ok1 = false, ok2 = false;
    *a = parts[0].trimmed().toFloat(&ok1);
    *b = parts[1].trimmed().toFloat(&ok2);
    return ok1 && ok2;
}

bool ParseUnitAndTable(const QString &unitText, const QString &tableText, int *unit, int *n)
{
    // The two ranges differ: units run to 32, zone tables to 31. The unit is checked first, so
    // with both wrong only the unit is reported.
    if (!ParseInt(unitText, 1, 32, unit)) {
        Error(QStringLiteral("unit must be 1..32: %1").arg(unitText));
        return false;
    }
    if (!ParseInt(tableText, 1, ZONE_TABLE_COUNT, n)) {
        Error(QStringLiteral("zone table must be 1..31: %1").arg(tableText));
        return false;
    }
    return true;
}

bool ReadZone(const QString &path, STZONEDATA &record)
{
    QString problem;
    if (ZoneData::ReadFile(path, record, &problem))
        return true;
    Error(QStringLiteral("%1 is not a zone file: %2").arg(path, problem));
    return false;
}

bool WriteZone(const QString &path, const STZONEDATA &record)
{
    if (ZoneData::WriteFile(path, record))
        return true;
    Error(QStringLiteral("cannot write %1").arg(path));
    return false;
}

// Send and Get create the link only once their arguments have been accepted, and Send also reads
// its file first. The host is attached in the constructor body, when both members exist.
struct TLink {
    TLink() : comms(ReadLinkSettings()) { comms.SetTransferHost(&host); }
    bool Open()
    {
        if (comms.OpenSockets())
            return true;
        Error(QStringLiteral("cannot open the line sockets (ports in use, or LocalAddress not on this machine)"));
        return false;
    }
    TWinComms comms;
    TTransferHostValues host;
};

// Works in a fixed order: record numbers and options, then the waves, then the stroke range, then
// the zone. The output file is written last, so any earlier failure leaves an existing OUT file
// alone. Arguments that cannot be used give exit 2, a file or zone that fails gives exit 1.
int Make(const QStringList &args)
{
    if (args.size() < 4)
        return JudgeCtlUsage();
    const QString out = args[1], day = args[2];
    // The record holds the reference waves with all their samples inside it, so it is kept on the
    // heap rather than on the stack.
    auto record = std::make_unique<STZONEDATA>();
    ZoneData::SetDefaults(*record);
    // Refers into the record, so the options below overwrite the defaults in place and an option
    // not given keeps its default.
    STZONEOPERATION &op = record->ZoneOp;
    std::vector<int> recNos;
    for (const QString &t : args[3].split(QLatin1Char(','))) {
        int r = 0;
        // Spaces around a number are accepted. Duplicates are kept: "3,3" fills two reference
        // slots with the same wave and counts twice towards the limit.
        if (!ParseInt(t.trimmed(), 1, 1 << 30, &r)) {
            Error(QStringLiteral("record numbers must be like 1,2,3: %1").arg(args[3]));
            return 2;
        }
        recNos.push_back(r);
    }
    // Keeps the index into RefWaves.Wave within its bounds in the loading loop below.
    if (int(recNos.size()) > REFERENCE_WAVE_MAX) {
        Error(QStringLiteral("at most %1 reference waves").arg(REFERENCE_WAVE_MAX));
        return 2;
    }
    bool strokeGiven = false;
    for (int i = 4; i < args.size(); ++i) {
        const QString &o = args[i];
        const QString value = args.value(i + 1);
        // An option that is the last argument has no value, fails this test and ends in the usage
        // text, as an unknown word does.
        if (o == QLatin1String("--dots") && i + 1 < args.size()) {
            if (!ParseInt(value, 6, ZONE_POINT_MAX, &op.DotCount)) {
                Error(QStringLiteral("--dots must be 6..64: %1").arg(value));
                return 2;
            }
        } else if (o == QLatin1String("--margins") && i + 1 < args.size()) {
            if (!ParsePair(value, &op.LowerMargin, &op.UpperMargin)) {
                Error(QStringLiteral("--margins must be LOWER,UPPER: %1").arg(value));
                return 2;
            }
        } else if (o == QLatin1String("--stroke") && i + 1 < args.size()) {
            // Written as a negated "less than" so that a stroke given as "nan" is refused too;
            // equal ends are refused as an empty range.
            if (!ParsePair(value, &op.StrokeStart, &op.StrokeEnd) || !(op.StrokeStart < op.StrokeEnd)) {
                Error(QStringLiteral("--stroke must be START,END with START below END: %1").arg(value));
                return 2;
            }
            strokeGiven = true;
        } else {
            return JudgeCtlUsage();
        }
        // Steps over the option's value, and the loop's own step goes on to the next option: with
        // --dots at 4 and its value at 5, the next option is looked for at 6.
        ++i;
    }
    if (!QFileInfo(day).isFile()) {
        Error(QStringLiteral("no such file: %1").arg(day));
        return 1;
    }
    TDBModule db;
    // Absolute: the file names its waves' source wherever it is read.
    const QByteArray path = QFileInfo(day).absoluteFilePath().toUtf8();
    // The limit leaves room for a closing zero: a path of REFERENCE_PATH_SIZE - 1 bytes still
    // fits. The size is counted in UTF-8 bytes, so accented or Japanese letters use more than one
    // each.
    if (path.size() >= REFERENCE_PATH_SIZE) {
        Error(QStringLiteral("the day file's path is longer than %1 bytes").arg(REFERENCE_PATH_SIZE - 1));
        return 2;
    }
    for (size_t i = 0; i < recNos.size(); ++i) {
        STREFERENCEWAVE &e = record->RefWaves.Wave[i];
        if (!db.ReadRecord(day, recNos[i], nullptr, e.Wave)) {
            Error(QStringLiteral("record %1 of %2 cannot be read").arg(recNos[i]).arg(day));
            return 1;
        }
        e.Wave.Nume.Date = 0;
        // Copies the bytes of the path without a terminator. What follows them in Path stays as
        // the record was set up.
        std::memcpy(e.Path, path.constData(), size_t(path.size()));
    }
    // Set only after each wave has been read, so the count matches the slots that are filled.
    record->RefWaves.Count = int32_t(recNos.size());
    if (!strokeGiven) {
        // The strokes the waves cover together.
        float lo = 0, hi = 0;
        bool any = false;
        for (size_t i = 0; i < recNos.size(); ++i) {
            const VMKWAVE &w = record->RefWaves.Wave[i].Wave;
            // The clamped count bounds the index, so a sample count stored in the day file cannot
            // take the loop past the Stroke array.
            for (int k = 0; k < ClampedSampleCount(w); ++k) {
                // The first sample sets both ends, as starting from 0 would stretch the range down
                // to 0. Waves over 5..9 and 3..7 give 3..9. With no samples at all the range stays
                // 0..0 and GenerateZone is left to refuse it.
                lo = any ? std::min(lo, w.Stroke[k]) : w.Stroke[k];
                hi = any ? std::max(hi, w.Stroke[k]) : w.Stroke[k];
                any = true;
            }
        }
        op.StrokeStart = lo;
        op.StrokeEnd = hi;
    }
    if (!ZoneData::GenerateZone(*record)) {
        Error(QStringLiteral("no zone: the waves have no samples or the stroke range %1..%2 is empty")
                  .arg(double(op.StrokeStart)).arg(double(op.StrokeEnd)));
        return 1;
    }
    if (!WriteZone(out, *record))
        return 1;
    std::printf("%s: %d waves, %d points per line, stroke %.2f..%.2f mm\n", out.toUtf8().constData(),
                int(recNos.size()), op.DotCount, double(op.StrokeStart), double(op.StrokeEnd));
    return 0;
}

void PrintLine(const char *name, const STZONELINE &line)
{
    // Uses the clamped count so that a count read from a file cannot lead past the Point array. An
    // empty line prints its heading with 0 points.
    const int n = ClampedPointCount(line);
    std::printf("%s line: %d points\n", name, n);
    for (int i = 0; i < n; ++i)
        std::printf("  %2d  stroke %10.2f  load %10.2f\n", i + 1, double(line.Point[i].Stroke), double(line.Point[i].Load));
}

int ShowFile(const QStringList &args)
{
    if (args.size() != 2)
        return JudgeCtlUsage();
    auto r = std::make_unique<STZONEDATA>();
    if (!ReadZone(args[1], *r))
        return 1;
    const STZONEOPERATION &op = r->ZoneOp;
    std::printf("dots %d  margins lower %.2f upper %.2f  stroke %.2f..%.2f mm  scale %s\n", op.DotCount,
                double(op.LowerMargin), double(op.UpperMargin), double(op.StrokeStart), double(op.StrokeEnd),
                op.ScaleMode == 1 ? "Manual" : "Auto");
    // The limits are printed only for mode 1; any other value is shown as Auto on the line before
    // and has no limits listed.
    if (op.ScaleMode == 1)
        std::printf("manual scale: load %.2f..%.2f  stroke %.2f..%.2f\n", double(op.LoadMin), double(op.LoadMax),
                    double(op.StrokeMin), double(op.StrokeMax));
    const int waves = ClampedReferenceCount(r->RefWaves);
    std::printf("reference waves: %d\n", waves);
    for (int k = 0; k < waves; ++k) {
        const STREFERENCEWAVE &e = r->RefWaves.Wave[k];
        // The UTF-8 path is a temporary, which lasts until the printf call has returned, so its
        // pointer is good for this one use.
        std::printf("  %02d  SP %02d  program %02d  index %d  record %d  %d samples  %s\n", k + 1, int(e.Wave.Nume.Spindle),
                    int(e.Wave.Nume.Program), int(e.Wave.Nume.Index), int(e.Wave.Nume.RecNo),
                    ClampedSampleCount(e.Wave), ReferenceWavePath(e).toUtf8().constData());
    }
    PrintLine("upper", r->UpperLine);
    PrintLine("lower", r->LowerLine);
    return 0;
}

int Send(const QStringList &args)
{
    if (args.size() != 4)
        return JudgeCtlUsage();
    int unit = 0, n = 0;
    if (!ParseUnitAndTable(args[1], args[2], &unit, &n))
        return 2;
    auto r = std::make_unique<STZONEDATA>();
    // Read before the link opens, so a file that is not a zone never leads to a write on the unit.
    if (!ReadZone(args[3], *r))
        return 1;
    TLink link;
    if (!link.Open())
        return 1;
    // Returns 0 for success, the reverse of the true that TransferJudgeTable gives.
    if (ZoneData::TransmitZone(link.comms, unit, n, *r) != 0) {
        Error(QStringLiteral("zone table %1 of unit %2 could not be written").arg(n).arg(unit));
        return 1;
    }
    std::printf("zone %d of unit %02d: upper %d points, lower %d points\n", n, unit, ClampedPointCount(r->UpperLine),
                ClampedPointCount(r->LowerLine));
    return 0;
}

int Get(const QStringList &args)
{
    if (args.size() != 4)
        return JudgeCtlUsage();
    int unit = 0, n = 0;
    if (!ParseUnitAndTable(args[1], args[2], &unit, &n))
        return 2;
    TLink link;
    if (!link.Open())
        return 1;
    auto r = std::make_unique<STZONEDATA>();
    // Set before the transfer, so any part of the record that ReceiveZone does not fill is written
    // to the file with its default.
    ZoneData::SetDefaults(*r);
    // 2 means the read failed and 1 that the unit's table is empty. Both end with exit 1 before
    // WriteZone, so OUT is not touched, and only the message tells them apart.
    const int result = ZoneData::ReceiveZone(link.comms, unit, n, *r);
    if (result == 2) {
        Error(QStringLiteral("zone table %1 of unit %2 could not be read").arg(n).arg(unit));
        return 1;
    }
    if (result == 1) {
        Error(QStringLiteral("zone table %1 of unit %2 is empty").arg(n).arg(unit));
        return 1;
    }
    if (!WriteZone(args[3], *r))
        return 1;
    std::printf("zone %d of unit %02d: upper %d points, lower %d points\n", n, unit, ClampedPointCount(r->UpperLine),
                ClampedPointCount(r->LowerLine));
    return 0;
}

} // namespace

const char *ZoneVerbsUsage()
{
    return "  zone-make OUT.dzd DAYFILE RECNO[,RECNO...] [--dots N] [--margins LOWER,UPPER] [--stroke START,END]\n"
           "                                     a zone generated around up to ten stored waves of DAYFILE\n"
           "                                     (stroke range: the waves' own when not given)\n"
           "  zone-show FILE.dzd                 the zone file's parameters, reference waves and lines\n"
           "  zone-send UNIT N FILE.dzd          FILE's zone into zone table N (1..31) of the unit\n"
           "  zone-get UNIT N OUT.dzd            zone table N of the unit into OUT (exit 1 when empty)\n";
}

int RunZoneVerbs(const QStringList &args)
{
    const QString command = args.value(0);
    if (command == QLatin1String("zone-make"))
        return Make(args);
    if (command == QLatin1String("zone-show"))
        return ShowFile(args);
    if (command == QLatin1String("zone-send"))
        return Send(args);
    if (command == QLatin1String("zone-get"))
        return Get(args);
    // The same answer as RunTableVerbs gives for a command it does not know, so the two can be
    // asked one after the other.
    return -1;
}
