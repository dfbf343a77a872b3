// varomek-toolctl mcu and proof: a tool's own microcontroller through the unit's relay, and the
// proofread values of a tool without one.
#include "ToolCtlVerbs.h"

#include "ToolMcuCom.h"
#include "ToolProofread.h"
#include "WinComms.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;

// Turns the raw record into texts through McuRecordToFields, so an item that was not read prints
// as that conversion gives it. The two voltages also show their raw count. The date is cut at 12
// characters by the format, so the field needs no terminating zero.
void PrintItems(const STTOOLMCUDATA &r)
{
    TToolMcuFields f;
    McuRecordToFields(r, f, QStringLiteral("%1.2f"));
    std::printf("ToolID      %s\nToolType    %s\nFullScale   %s\nFSVoltage   %s V (count %d)\n"
                "CalVoltage  %s V (count %d)\nDate        %.12s\nEfficiency  %s %%\nOperations  %s\n"
                "Distance    %s m\nCoefficient a %s\nCoefficient b %s\nCoefficient c %s\n",
                qUtf8Printable(f.Tid), qUtf8Printable(f.Tty), qUtf8Printable(f.Fsc), qUtf8Printable(f.Adf),
                r.FullScaleVoltage, qUtf8Printable(f.Cal), r.CalVoltage, r.ProofreadDate, qUtf8Printable(f.Tco),
                qUtf8Printable(f.Ton), qUtf8Printable(f.Tmd), qUtf8Printable(f.Lca), qUtf8Printable(f.Lcb),
                qUtf8Printable(f.Lcc));
}

void PrintCounters(TWinComms &comms)
{
    // The order must match the indexes of ToolLinkCounters_, since names[i] labels counter i. A
    // line looks like "WriteCnt:3 WriteErr:0 ...", with the space put before each entry but the
    // first.
    static const char *const names[6] = {"WriteCnt", "WriteErr", "ReceiveErr", "SyncErr", "SyncRev", "MCUErr"};
    for (int i = 0; i < 6; ++i)
        std::printf("%s%s:%d", i ? " " : "", names[i], comms.ToolLinkCounters_[i].load());
    std::printf("\n");
}

// The relay on for the life of this object; off and the flag back to 0 on every way out.
class TRelayOn {
public:
    TRelayOn(TWinComms &comms, int unit) : comms_(comms), unit_(unit) { MoveToolLink(comms_, 0, unit_); }
    ~TRelayOn() { ReleaseToolLink(comms_, unit_); }

private:
    TWinComms &comms_;
    int unit_;
};

// Reads as much as it can: a failed item does not stop the printing or the file, it only adds a
// message and makes the exit code 1. A script that needs a complete record must therefore check
// the exit code and not just that OUT exists.
int McuRead(TWinComms &comms, int unit, const QString &out)
{
    TToolMcuCommsLine line(comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(unit);
    STTOOLMCUDATA r{};
    int result;
    {
        // The inner block ends the relay's life right after the record, so the link is released
        // before the unit itself is asked for its calibration words below.
        TRelayOn relay(comms, unit);
        result = mcu.TransferRecord(&r, 0, false);
    }
    // These four values come from the unit and not from the tool's microcontroller. Words 1 to 4
    // of the block are used, word 0 is left out. If this read fails, the record keeps what it had
    // in those fields and the exit code still follows the microcontroller's result alone.
    int16_t block[6] = {};
    if (comms.TransferToolCalibration(unit, block, 0)) {
        r.OverrideRate = block[1];
        r.ZeroAllowance = block[2];
        r.CalAllowance = block[3];
        r.LoadOffset = block[4];
    }
    PrintItems(r);
    PrintCounters(comms);
    if (result != MCU_RECORD_DONE)
        std::fprintf(stderr, "SP No.%02d: an item could not be read (shown empty)\n", unit);
    // An empty out means that no file was asked for.
    if (!out.isEmpty() && !WriteToolMcuFile(out, r)) {
        std::fprintf(stderr, "%s: could not be written\n", qUtf8Printable(out));
        return kFailed;
    }
    return result == MCU_RECORD_DONE ? kDone : kFailed;
}

// Checks the file and its three coefficients before the relay is switched on, so a bad file ends
// the verb with nothing sent to the tool. The commit flag goes to TransferRecord unchanged;
// without it the message says that the values are not committed.
int McuWrite(TWinComms &comms, int unit, const QString &file, bool commit)
{
    STTOOLMCUDATA r{};
    QString why;
    if (!ReadToolMcuFile(file, &r, &why)) {
        if (!why.isEmpty())
            std::fprintf(stderr, "%s\n", qUtf8Printable(why));
        else
            std::fprintf(stderr, "%s: not a tool MCU proofread file (140 bytes)\n", qUtf8Printable(file));
        return kFailed;
    }
    const std::pair<const char *, const char *> coefficients[] = {
        {"a", r.CoefficientA}, {"b", r.CoefficientB}, {"c", r.CoefficientC}};
    // A coefficient may fill its 16 characters without a terminating zero, so both strnlen and the
    // %.16s of the message stop at 16.
    for (const auto &c : coefficients)
        if (!TToolMCUCom::CoefficientFits(QString::fromLatin1(c.second, int(strnlen(c.second, 16))))) {
            std::fprintf(stderr, "coefficient %s (%.16s) does not fit the tool's item\n", c.first, c.second);
            return kFailed;
        }
    TToolMcuCommsLine line(comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(unit);
    int result;
    {
        TRelayOn relay(comms, unit);
        result = mcu.TransferRecord(&r, 1, commit);
    }
    PrintCounters(comms);
    switch (result) {
    case MCU_RECORD_DONE:
        std::printf("SP No.%02d: written%s\n", unit, commit ? " and committed" : " (not committed)");
        return kDone;
    case MCU_RECORD_COPY_FAILED:
        std::fprintf(stderr, "SP No.%02d: the unit's copy of the count or distance could not be written\n", unit);
        return kFailed;
    default:
        std::fprintf(stderr, "SP No.%02d: an item could not be written; nothing committed\n", unit);
        return kFailed;
    }
}

// Here the relay stays on for the whole run, counters included, as it is released when the
// function returns. A single failed reading is enough for exit code 1, although the loop goes on
// after it.
int McuMonitor(TWinComms &comms, int unit, int seconds)
{
    TToolMcuCommsLine line(comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(unit);
    TRelayOn relay(comms, unit);
    QElapsedTimer t;
    t.start();
    int failures = 0;
    // The time is tested after the reading, so 0 seconds still gives one. With the default 5
    // seconds and a pause of 500 ms the readings start no faster than at 0, 0.5 ... 4.5 s, about
    // ten at most; slow answers make them fewer.
    do {
        int16_t count = 0, zero = 0;
        if (mcu.ReadMonitor(&count, &zero))
            std::printf("A/D %d (zero %d)\n", count, zero);
        else {
            std::printf("A/D --\n");
            ++failures;
        }
        // Shows each reading at once even when the output goes to a pipe, where stdout is
        // otherwise buffered in blocks.
        std::fflush(stdout);
        QThread::msleep(500);
    } while (t.elapsed() < qint64(seconds) * 1000);
    PrintCounters(comms);
    return failures ? kFailed : kDone;
}

// One record travels either way: from the unit to the file when reading (transfer code 1), from
// the file to the unit when writing (code 2). Each step must succeed before the next, so the
// values printed at the end are those that were really saved or sent. keep has a meaning only for
// a write.
int Proof(TWinComms &comms, int unit, bool write, const QString &file, bool keep)
{
    STTOOLPROOFREAD r{};
    if (!write) {
        if (!comms.TransferToolMcuData(unit, &r, 1, false)) {
            std::fprintf(stderr, "SP No.%02d: the tool words could not be read\n", unit);
            return kFailed;
        }
        if (!WriteToolProofFile(file, r)) {
            std::fprintf(stderr, "%s: could not be written\n", qUtf8Printable(file));
            return kFailed;
        }
    } else {
        QString why;
        if (!ReadToolProofFile(file, &r, &why)) {
            if (!why.isEmpty())
                std::fprintf(stderr, "%s\n", qUtf8Printable(why));
            else
                std::fprintf(stderr, "%s: not a tool proofread file (24 bytes)\n", qUtf8Printable(file));
            return kFailed;
        }
        if (!comms.TransferToolMcuData(unit, &r, 2, keep)) {
            std::fprintf(stderr, "SP No.%02d: the tool words could not be written\n", unit);
            return kFailed;
        }
    }
    TToolProofFields f;
    ProofRecordToFields(r, f);
    std::printf("FullScale %s\nFullScaleOutput %s V\nCalVoltage %s V\nZeroAllowance %s %%\nCalAllowance %s %%\n"
                "Override %s %% (%s)\n",
                qUtf8Printable(f.Fsc), qUtf8Printable(f.Fso), qUtf8Printable(f.Cvo), qUtf8Printable(f.Zer),
                qUtf8Printable(f.Cal), qUtf8Printable(f.Ove), f.overrideOn ? "on" : "off");
    return kDone;
}
}

int RunMcuVerb(TWinComms &comms, int unit, const QStringList &rest)
{
    if (rest.isEmpty())
        return kBadUse;
    // Each verb is tested together with its argument count, so a known verb with too many or too
    // few arguments falls through to the bad use at the end.
    const QString verb = rest[0];
    // value(1) gives an empty string when there is no second argument, which McuRead takes as "no
    // file"; rest[1] would be out of range there.
    if (verb == QLatin1String("read") && rest.size() <= 2)
        return McuRead(comms, unit, rest.value(1));
    if (verb == QLatin1String("write") && (rest.size() == 2 || (rest.size() == 3 && rest[2] == QLatin1String("--commit"))))
        return McuWrite(comms, unit, rest[1], rest.size() == 3);
    if (verb == QLatin1String("monitor")) {
        int seconds = 5;
        if (rest.size() == 3 && rest[1] == QLatin1String("--seconds")) {
            bool ok = false;
            // toInt leaves ok false for text such as "5s", so that is a bad use and not 0 seconds.
            // The accepted range is 0 to 3600, one hour.
            seconds = rest[2].toInt(&ok);
            if (!ok || seconds < 0 || seconds > 3600)
                return kBadUse;
        } else if (rest.size() != 1) {
            return kBadUse;
        }
        return McuMonitor(comms, unit, seconds);
    }
    return kBadUse;
}

int RunProofVerb(TWinComms &comms, int unit, const QStringList &rest)
{
    if (rest.size() < 2 || rest.size() > 3)
        return kBadUse;
    // The third argument must be exactly this option, and a read refuses it: "read FILE
    // --keep-calibration" matches neither branch below and ends as a bad use.
    const bool keep = rest.size() == 3 && rest[2] == QLatin1String("--keep-calibration");
    if (rest.size() == 3 && !keep)
        return kBadUse;
    if (rest[0] == QLatin1String("read") && !keep)
        return Proof(comms, unit, false, rest[1], false);
    if (rest[0] == QLatin1String("write"))
        return Proof(comms, unit, true, rest[1], keep);
    return kBadUse;
}
