// varomek-linkcli: stored result and wave uploads, the voltage wave and the wave settings.
#include "LinkCliVerbs.h"

#include "AtomicFile.h"

#include "SystemData.h"
#include "TransferScope.h"
#include "VmkRecords.h"
#include "VoltageWave.h"


#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The judge class indexes a table of fixed size, so class 1 gives "NG". A class outside the range
// prints "?" instead of reading past the array.
const char *JudgeText(const VMKNUME &n)
{
    static const char *const kTexts[JUDGE_CLASS_COUNT] = {"OK", "NG", "Alarm", "STOP", "ERROR", "-"};
    const int c = TSystemData::GetJudgeClass(n);
    return c >= 0 && c < JUDGE_CLASS_COUNT ? kTexts[c] : "?";
}

// Results go to stdout while closing counts and errors go to stderr, so a redirected stdout holds
// just the data. The label is used only during the call, which lets callers pass the text of a
// temporary string.
void PrintResult(const char *label, const VMKNUME &n)
{
    std::printf("%s index %5d %s P%02d %-5s load %8.2f stroke %8.2f\n", label, n.Index,
                qPrintable(CliDate(n.Date)), n.Program, JudgeText(n), double(n.P_Load), double(n.P_Stroke));
}

float MaxOf(const float *v, int count)
{
    // The first value replaces this 0, so -3 and -1 give -1 and not 0. With a count of 0 the loop
    // is skipped and 0 comes back.
    float m = 0.0f;
    for (int i = 0; i < count; ++i)
        m = i == 0 || v[i] > m ? v[i] : m;
    return m;
}

int Cancelled(const char *what)
{
    std::fprintf(stderr, "%s cancelled\n", what);
    return kCliCancelled;
}

// upload UNIT [N]
int Upload(TCliLink &link, const QStringList &args)
{
    int unit = 0, n = 0;
    // args[0] is the verb itself. value(1) gives an empty string when the unit is missing, where
    // args[1] would be out of range.
    bool ok = args.size() <= 3 && CliParseUnit(args.value(1), &unit);
    if (ok && args.size() == 3)
        n = args[2].toInt(&ok);
    if (!ok || n < 0)
        return 2;
    // The arguments are complete before the sockets open, so bad use never reaches the unit. The
    // layout must be read before the transfer, which looks at the host's receive record.
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    const int capacity = kNumeRingSize60;
    std::vector<VMKNUME> records(static_cast<size_t>(capacity));
    int result = 0;
    {
        // The block ends the progress, then the scope, before any outcome is printed.
        TTransferScope scope(CliInterrupted);
        TCliProgress progress(QStringLiteral("upload"));
        result = link.Comms.UploadNumericHistory(progress, unit, records.data(), capacity, n);
    }
    // This test must come before the split below: -1 has all its bits set, so it would pass for a
    // rejected upload with 0x7FFFFFFF records and the loop would run past the vector.
    if (result == -1)
        return CliFailed("upload");
    // Bit 31 tells that the upload met an entry that is no result, and the other bits count the
    // good records before it. 0x80000005 means five good records, then a bad one.
    const bool rejected = (uint32_t(result) & 0x80000000u) != 0;
    const int count = int(uint32_t(result) & 0x7FFFFFFFu);
    for (int i = 0; i < count; ++i)
        PrintResult(qPrintable(QString::asprintf("%4d", i + 1)), records[size_t(i)]);
    // The good records are already printed, but the exit code is still 1. This comes ahead of the
    // Ctrl-C check, so a bad entry decides the code when both apply.
    if (rejected) {
        std::fprintf(stderr, "upload: the entry after record %d is not a result\n", count);
        return 1;
    }
    if (CliInterrupted())
        return Cancelled("upload");
    std::fprintf(stderr, "upload: %d record(s), oldest first\n", count);
    return 0;
}

// waves UNIT normal|ng [--receive all|LIST]
int Waves(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 3 || !CliParseUnit(args[1], &unit))
        return 2;
    // Any other word gives -1 and ends as bad use.
    const int ring = args[2] == QLatin1String("normal") ? 0 : args[2] == QLatin1String("ng") ? 1 : -1;
    if (ring < 0)
        return 2;
    const int size = ring == 0 ? kWaveRingSize : kNgWaveRingSize;
    std::vector<uint8_t> selection;
    // Only three or five arguments pass: "--receive" without a list makes four and is refused.
    const bool receive = args.size() == 5 && args[3] == QLatin1String("--receive");
    if (args.size() != 3 && !receive)
        return 2;
    if (receive) {
        selection.assign(size_t(size), 0);
        if (args[4] == QLatin1String("all")) {
            selection.assign(size_t(size), 1);
        } else {
            // "0,3,3" marks entries 0 and 3, a repeat changing nothing. An empty part, as in
            // "1,,2", is not a number and refuses the whole command.
            for (const QString &part : args[4].split(QLatin1Char(','))) {
                bool ok = false;
                const int entry = part.toInt(&ok);
                if (!ok || entry < 0 || entry >= size)
                    return 2;
                selection[size_t(entry)] = 1;
            }
        }
    }
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    auto records = std::make_unique<VMKWAVE[]>(size_t(size));
    bool ok = false;
    {
        TTransferScope scope(CliInterrupted);
        TCliProgress progress(QStringLiteral("waves"));
        // Without --receive the selection goes as null, not as a list of zeros.
        ok = link.Comms.ReceiveWaves(progress, unit, records.get(), size, receive ? &selection : nullptr, ring);
    }
    if (!ok)
        return CliFailed("waves");
    for (int i = 0; i < size; ++i) {
        const VMKWAVE &w = records[size_t(i)];
        // A Spindle of 0 marks an empty entry. Skipping it leaves the other numbers alone, so a
        // printed entry number can be given back to --receive.
        if (w.Nume.Spindle == 0)
            continue;
        PrintResult(qPrintable(QString::asprintf("entry %2d:", i)), w.Nume);
        if (receive && (selection[size_t(i)] != 0))
            std::printf("          %d samples every %d ms, peak load %.2f\n", w.SampleCount, w.SamplingInterval,
                        double(MaxOf(w.Load, w.SampleCount)));
    }
    return CliInterrupted() ? Cancelled("waves") : 0;
}

// recent UNIT N
int Recent(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    bool ok = args.size() == 3 && CliParseUnit(args[1], &unit);
    // args[2] is read only when the first test held, and ok then takes the result of the
    // conversion, so one check below covers count, unit and number.
    const int n = ok ? args[2].toInt(&ok) : 0;
    if (!ok || n < 1 || n > kWaveRingSize)
        return 2;
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    auto records = std::make_unique<VMKWAVE[]>(size_t(n));
    int got = 0;
    {
        TTransferScope scope(CliInterrupted);
        TCliProgress progress(QStringLiteral("recent"));
        got = link.Comms.ReceiveRecentWaves(progress, unit, records.get(), n, n);
    }
    // Only a negative count is a failure; 0 prints no records and a closing line with 0.
    if (got < 0)
        return CliFailed("recent waves");
    for (int i = 0; i < got; ++i) {
        const VMKWAVE &w = records[size_t(i)];
        PrintResult(qPrintable(QString::asprintf("%2d:", i + 1)), w.Nume);
    }
    std::fprintf(stderr, "recent: %d wave(s), newest first\n", got);
    return CliInterrupted() ? Cancelled("recent") : 0;
}

// voltage UNIT [--request] [--save FILE.dvd]
int Voltage(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    bool request = false;
    QString save;
    bool usage = args.size() < 2 || !CliParseUnit(args[1], &unit);
    // Each option counts once, and a repeat falls through to bad use. "--save" also takes the next
    // argument by moving i on. Its name may not be empty, because an empty save means that the
    // option was not given.
    for (int i = 2; i < args.size() && !usage; ++i) {
        if (args[i] == QLatin1String("--request") && !request)
            request = true;
        else if (args[i] == QLatin1String("--save") && save.isEmpty() && i + 1 < args.size() && !args[i + 1].isEmpty())
            save = args[++i];
        else
            usage = true;
    }
    if (usage)
        return 2;
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    TTransferScope scope(CliInterrupted);
    if (request) {
        int rc = 0;
        {
            TCliProgress progress(QStringLiteral("recording"));
            rc = link.Comms.RequestVoltageWave(progress, unit);
        }
        // Ctrl-C is looked at before rc, so a cancelled recording ends with the cancel code
        // whatever the request returned.
        if (CliInterrupted())
            return Cancelled("voltage wave request");
        if (rc == 1)
            return CliFailed("voltage wave request");
        if (rc == 2) {
            std::fprintf(stderr, "the unit did not record the voltage wave within 61 s\n");
            return 1;
        }
    }
    auto wave = std::make_unique<STVOLTAGEWAVE>();
    const int rc = link.Comms.ReadVoltageWave(unit, *wave);
    if (rc == 1)
        return CliFailed("voltage wave");
    if (rc == 2 || rc == 3) {
        std::fprintf(stderr, "voltage wave: %s\n", rc == 2 ? "more than 4,000 samples" : "no samples");
        return 1;
    }
    QDateTime when;
    // Head[1] holds the sample count and the BCD recording time starts at Head[2].
    DecodeBcdDateTime(wave->Head + 2, &when);
    std::printf("voltage wave: %d samples, recorded %s\n", wave->Head[1],
                qPrintable(when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
    if (!save.isEmpty()) {
        // The whole record, as the voltage wave window keeps it in a .dvd file.
        TFileFault fault = TFileFault::None;
        // The file is the raw memory of the structure, so a change to the layout of STVOLTAGEWAVE
        // changes the file format too.
        if (!WriteFileAtomically(save, QByteArray(reinterpret_cast<const char *>(wave.get()), qsizetype(sizeof *wave)),
                                 true, &fault)) {
            std::fprintf(stderr, "%s could not be written%s\n", qPrintable(save),
                         fault == TFileFault::NotRegular ? " (not a regular file)" : "");
            return 1;
        }
        std::printf("saved %s (%d bytes)\n", qPrintable(save), int(sizeof *wave));
        return 0;
    }
    for (int i = 0; i < wave->Head[1]; ++i)
        std::printf("%4d %.4f\n", i, double(wave->Samples[i]));
    return 0;
}

bool ParseInts(const QString &text, int count, int32_t *out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        // Base 0 takes the prefix into account: "0x10" gives 16 and "010" gives 8. On a failure
        // the earlier numbers are already in out, so callers must not use it then.
        out[i] = parts[i].toInt(&ok, 0);
        if (!ok)
            return false;
    }
    return true;
}

// wave-settings UNIT [exp=A,B] [detail=W,W,W,W] [judge=A,B] [voltage=N]
int WaveSettings(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 2 || !CliParseUnit(args[1], &unit))
        return 2;
    bool setExp = false, setDetail = false, setJudge = false, setVoltage = false;
    int32_t exp[2] = {}, detail[4] = {}, judge[2] = {}, voltage = 0;
    for (int i = 2; i < args.size(); ++i) {
        // The key ends at the first "=" and the value is all that follows. A missing "=" gives an
        // empty value, which ParseInts refuses, and an unknown key leaves ok false.
        const QString key = args[i].section(QLatin1Char('='), 0, 0);
        const QString value = args[i].section(QLatin1Char('='), 1);
        bool ok = false;
        if (key == QLatin1String("exp"))
            ok = setExp = ParseInts(value, 2, exp);
        else if (key == QLatin1String("detail"))
            ok = setDetail = ParseInts(value, 4, detail);
        else if (key == QLatin1String("judge"))
            ok = setJudge = ParseInts(value, 2, judge);
        else if (key == QLatin1String("voltage"))
            ok = setVoltage = ParseInts(value, 1, &voltage);
        // Channel codes are bytes: a setting with another is refused before anything is written.
        const int32_t *codes = key == QLatin1String("exp") ? exp : key == QLatin1String("judge") ? judge : nullptr;
        if (ok && codes)
            ok = codes[0] >= 0 && codes[0] <= 255 && codes[1] >= 0 && codes[1] <= 255;
        if (!ok) {
            std::fprintf(stderr, "bad setting: %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    TWinComms &c = link.Comms;
    uint16_t detailWords[4];
    for (int i = 0; i < 4; ++i)
        detailWords[i] = uint16_t(detail[i]);
    // The 1 writes and the 0 further down reads. Only settings given on the command line are
    // written, since the others still hold their starting zeros. The first failure ends the verb,
    // and settings written before it stay written.
    if (setExp && !c.TransferExpWaveSelect(unit, exp[0], 1, exp[1]))
        return CliFailed("exp channels");
    if (setDetail && !c.TransferWaveDetail(unit, detailWords, 1))
        return CliFailed("wave detail");
    if (setJudge && !c.TransferJudgeChannels(unit, judge[0], judge[1], 1))
        return CliFailed("judge channels");
    if (setVoltage && !c.TransferVoltageWaveSetting(unit, voltage, 1))
        return CliFailed("voltage wave setting");
    // All four are read back into the same variables, so the lines printed show the unit's values,
    // and the verb without settings is a plain read.
    if (!c.TransferExpWaveSelect(unit, exp[0], 0, exp[1]) || !c.TransferWaveDetail(unit, detailWords, 0)
        || !c.TransferJudgeChannels(unit, judge[0], judge[1], 0) || !c.TransferVoltageWaveSetting(unit, voltage, 0))
        return CliFailed("wave settings");
    std::printf("exp %d,%d\ndetail %u,%u,%u,%u\njudge %d,%d\nvoltage %d\n", exp[0], exp[1], detailWords[0],
                detailWords[1], detailWords[2], detailWords[3], judge[0], judge[1], voltage);
    return 0;
}

} // namespace

// With no arguments the verb is an empty string, which matches none of the names and gives -1, as
// for a verb of another family.
int RunUploadVerbs(TCliLink &link, const QStringList &args)
{
    const QString verb = args.value(0);
    if (verb == QLatin1String("upload"))
        return Upload(link, args);
    if (verb == QLatin1String("waves"))
        return Waves(link, args);
    if (verb == QLatin1String("recent"))
        return Recent(link, args);
    if (verb == QLatin1String("voltage"))
        return Voltage(link, args);
    if (verb == QLatin1String("wave-settings"))
        return WaveSettings(link, args);
    return -1;
}
