/*
 * Checks the arguments of four debug commands, opens the link through the caller's function and
 * hands the work to the EEPROM, rate and amplifier modules, whose results it prints and turns into
 * an exit code. In each command the arguments are checked completely before the link is opened, so
 * bad use never reaches a unit. Answers go to stdout and reasons for a failure to stderr. No state
 * is kept between calls.
 */
#include "MaintCtlDebug.h"

#include "DebugTests.h"
#include "EepromMap.h"
#include "SgAmpTest.h"

#include <cstdio>

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;

// Both limits are inclusive. The value is written even when the result is false: "33" against
// 1..32 leaves 33, and text that is no number leaves 0.
bool Number(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min && *value <= max;
}

// Reads the page once as eight words and derives either view from that data, so --word and --hex
// change only the display and not the access. Nothing is printed to stdout when the read fails.
int Eeprom(TWinComms &comms, int unit, int page, bool words, bool hex)
{
    uint16_t data[8] = {};
    if (!EepromMap::ReadPage(comms, unit, page, data)) {
        std::fprintf(stderr, "unit %d: page %d could not be read\n", unit, page);
        return kFailed;
    }
    const EepromMap::TView view = words ? EepromMap::WordView : EepromMap::ByteView;
    const std::vector<int> values = EepromMap::ValuesOfPage(data, view);
    for (int r = 0; r < EepromMap::RowCount(view); ++r)
        std::printf("%2.2d\t%s\n", EepromMap::RowAddress(page, view, r),
                    EepromMap::ValueText(values[r], view, hex).toUtf8().constData());
    return kDone;
}

// A single NG access in the run is enough for exit code 1; the result line is printed in both
// cases.
int Rate(TWinComms &comms, const DebugTests::TRateRun &run)
{
    const DebugTests::TRateResult r = DebugTests::RunRate(comms, run);
    std::printf("%s\n", r.Line().toUtf8().constData());
    return r.ng == 0 ? kDone : kFailed;
}
} // namespace

const char *DebugVerbsUsage()
{
    // The limits are repeated here as plain text. They must follow EepromMap::kLastPage and
    // SgAmp::kCommandCount, which the checks below use.
    return "  eeprom UNIT PAGE [--word] [--hex]\n"
           "                                 one EEPROM page (0..32) as the EEPROM map shows it: address\n"
           "                                 and value per byte (or per word, its bytes exchanged)\n"
           "  eeprom-clear UNIT              the unit's EEPROM clear command, waited for\n"
           "  rate UNIT ADDRESS WORDS LOOPS read|write\n"
           "                                 the transmission-rate test: LOOPS accesses of WORDS words\n"
           "                                 (at most 10,000) 10 ms apart; total, mean and NG count\n"
           "  sgamp UNIT COMMAND [VALUE]     one command (0..26, as the SG amp test lists them) to the\n"
           "                                 tool's microcontroller: the answer, and OK or ERROR\n";
}

int RunDebugVerb(TWinComms &comms, const std::function<bool()> &openLink, const QString &command,
                 const QStringList &argsIn)
{
    QStringList args = argsIn;
    int unit = 0;
    if (command == QLatin1String("eeprom")) {
        // removeAll takes the options out wherever they stand and however often, so the count
        // below sees only UNIT and PAGE.
        const bool words = args.removeAll(QStringLiteral("--word")) > 0;
        const bool hex = args.removeAll(QStringLiteral("--hex")) > 0;
        int page = 0;
        if (args.size() != 2 || !Number(args[0], 1, 32, &unit) || !Number(args[1], 0, EepromMap::kLastPage, &page))
            return kBadUse;
        if (!openLink())
            return kFailed;
        return Eeprom(comms, unit, page, words, hex);
    }
    if (command == QLatin1String("eeprom-clear")) {
        if (args.size() != 1 || !Number(args[0], 1, 32, &unit))
            return kBadUse;
        if (!openLink())
            return kFailed;
        const int code = EepromMap::ClearEeprom(comms, unit);
        // Code 1 means the command never went out; any other code but 0 means it was sent without
        // being carried out. Both texts take the unit as their one argument.
        if (code != 0) {
            std::fprintf(stderr, code == 1 ? "unit %d: the clear command could not be sent\n"
                                           : "unit %d: the clear command was not carried out\n", unit);
            return kFailed;
        }
        std::printf("cleared\n");
        return kDone;
    }
    if (command == QLatin1String("rate")) {
        DebugTests::TRateRun run;
        // value(4) is harmless on a short list, which the size test then rejects. Lower case lets
        // READ and Write pass too.
        const QString access = args.value(4).toLower();
        // The order matters: the count guards the indexing that follows, and the length test
        // leaves at least one character after the first. The address is split there, X12 into X
        // and 12.
        if (args.size() != 5 || !Number(args[0], 1, 32, &unit) || args[1].size() < 2 ||
            (access != QLatin1String("read") && access != QLatin1String("write")) ||
            !DebugTests::MakeRateRun(unit, args[1].left(1), args[1].mid(1), args[2], args[3],
                                     access == QLatin1String("write"), &run))
            return kBadUse;
        if (!openLink())
            return kFailed;
        return Rate(comms, run);
    }
    if (command == QLatin1String("sgamp")) {
        int index = 0;
        // A write command needs a VALUE and a read must not have one. IsWrite comes last because
        // index is valid only after Number has accepted it.
        if (args.size() < 2 || args.size() > 3 || !Number(args[0], 1, 32, &unit) ||
            !Number(args[1], 0, SgAmp::kCommandCount - 1, &index) || (SgAmp::IsWrite(index) != (args.size() == 3)))
            return kBadUse;
        if (!openLink())
            return kFailed;
        const SgAmp::TAnswer a = SgAmp::Run(comms, unit, index, args.value(2));
        if (!a.reason.isEmpty())
            std::fprintf(stderr, "%s\n", a.reason.toUtf8().constData());
        // A read's answer, then the outcome; a write's answer is the outcome itself.
        if (a.ok && a.text != QLatin1String("OK"))
            std::printf("%s\n", a.text.toUtf8().constData());
        std::printf("%s\n", a.ok ? "OK" : "ERROR");
        return a.ok ? kDone : kFailed;
    }
    // Negative, so that the caller can tell an unknown command from the exit codes 0 to 2.
    return -1;
}
