// What the verb families of varomek-linkcli share.
#include "LinkCliVerbs.h"

#include "DateText.h"
#include "IniFile.h"
#include "OperationHistory.h"
#include "ReceiveThread.h"
#include "SettingsRecords.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
// Raised by the signal handler and polled by transfers through CliInterrupted. It is not lowered
// again, so after one Ctrl-C later transfers of the same run are cancelled too.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Does no more than store the flag, because very few calls are allowed inside a signal handler;
// printing or freeing memory here could deadlock.
extern "C" void OnInterrupt(int)
{
    gInterrupted.store(true);
}

// Indexed by the line code, 0 to 9, so the order must follow the codes. A new text also needs the
// limit in CliFailed raised.
const char *const kCodeTexts[] = {"OK", "Write", "Timeout", "Checksum", "Frame", "Spindle", "NAK", "Other",
                                  "cancelled", "in use by another transfer"};
}

void CliCatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // Restarted calls keep the access on the wire going; the next one is refused. The handler
    // goes back to the default after the first Ctrl-C, so a second one ends the tool.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
}

bool CliInterrupted() { return gInterrupted.load(); }

// The clock must run before the first Show, which asks it for the elapsed time.
TCliProgress::TCliProgress(const QString &what) : what_(what) { shown_.start(); }

TCliProgress::~TCliProgress()
{
    // The last steps may have fallen within the 100 ms pause, so the final state is forced out
    // before the line break. When nothing was printed, no empty line appears.
    if (printed_) {
        Show(true);
        std::fputc('\n', stderr);
    }
}

// A new maximum is shown at once, while the single steps go through the time limit in Show.
void TCliProgress::StartProgress(int maximum)
{
    counter_.StartProgress(maximum);
    Show(true);
}

void TCliProgress::StepProgress()
{
    counter_.StepProgress();
    Show(false);
}

void TCliProgress::StartSubProgress(int maximum)
{
    counter_.StartSubProgress(maximum);
    Show(false);
}

void TCliProgress::StepSubProgress()
{
    counter_.StepSubProgress();
    Show(false);
}

// Forced, because a message held back by the time limit could stay invisible until the next step.
void TCliProgress::SetMessage(const QString &text)
{
    counter_.SetMessage(text);
    Show(true);
}

void TCliProgress::Show(bool now)
{
    // A few times a second is enough for a terminal; the last state is shown at the end.
    if (!now && shown_.elapsed() < 100)
        return;
    shown_.restart();
    const TProgressState &s = counter_.state;
    // With the sub count and a message the line reads like "backup 3/12 (40/100) text".
    QString line = QStringLiteral("%1 %2/%3").arg(what_).arg(s.mainPosition).arg(s.mainMaximum);
    // The sub count appears only after its first step, so a transfer without sub steps shows no
    // empty brackets.
    if (s.subMaximum > 0 && s.subPosition > 0)
        line += QStringLiteral(" (%1/%2)").arg(s.subPosition).arg(s.subMaximum);
    if (!s.message.isEmpty())
        line += QLatin1Char(' ') + s.message;
    // The carriage return rewrites the same terminal line, and padding to 60 columns wipes the
    // rest of a longer line before it. Longer text is not cut.
    std::fprintf(stderr, "\r%-60s", qPrintable(line));
    std::fflush(stderr);
    printed_ = true;
}

bool CliOpen(TCliLink &link)
{
    if (link.Comms.OpenSockets())
        return true;
    std::fprintf(stderr, "cannot open the line sockets (ports in use, or LocalAddress not on this machine)\n");
    return false;
}

// Decimal only. On a refusal *unit is left as it was.
bool CliParseUnit(const QString &text, int *unit)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < 1 || v > kUnitCount)
        return false;
    *unit = v;
    return true;
}

// Marks units in a table instead of collecting them, which removes duplicates and sorts: 7,3-4,3
// gives 3, 4, 7. An empty part, as in 3,,4, fails as a number. After a refusal the list is empty.
bool CliParseUnits(const QString &text, std::vector<int> *units)
{
    units->clear();
    bool seen[kUnitCount + 1] = {};
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        int first = 0, last = 0;
        // A part without a dash has one element that is both first and last, so 5 is the range 5
        // to 5. A falling range such as 4-1 is refused, and so is -3, whose first end is empty.
        if (ends.size() > 2 || !CliParseUnit(ends.first(), &first) || !CliParseUnit(ends.last(), &last) || last < first)
            return false;
        for (int u = first; u <= last; ++u)
            seen[u] = true;
    }
    for (int u = 1; u <= kUnitCount; ++u)
        if (seen[u])
            units->push_back(u);
    return !units->empty();
}

bool CliReadLayout(TCliLink &link, int unit)
{
    // Records counts from 0, so unit 1 uses the first one. The three values are fixed for this
    // tool and are set before ReadControllerKinds gets the same Receive object.
    STRECEIVESETTING &r = link.Host.Receive.Records[unit - 1];
    r.NumeReceive = 1;
    r.WaveReceive = 2;
    r.ReceiveSum = 3;
    if (ReadControllerKinds(link.Comms, link.Host.Receive, unit))
        return true;
    CliFailed(qPrintable(QStringLiteral("type word of unit %1").arg(unit)));
    return false;
}

int CliFailed(const char *what)
{
    // Read before anything else touches the link, as a later access may replace it. A negative
    // code means the line was never free, and a code of 10 or more has no text and shows a
    // question mark. The fixed result 1 lets callers return this call directly.
    const int code = TWinComms::LastCode();
    if (code < 0)
        std::fprintf(stderr, "%s failed: the line stayed busy\n", what);
    else
        std::fprintf(stderr, "%s failed: code %d (%s)\n", what, code, code < 10 ? kCodeTexts[code] : "?");
    return 1;
}

QString CliDate(double value)
{
    // nn stands for the minutes, since mm is already the month.
    return DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), value);
}

void CliLogOperation(const QString &caption, int unit, const QString &keyword)
{
    // The settings are read for each entry. Without an OperationHistory key logging is on, and
    // without a ShortDateFormat key the default of DateTextFormat stays.
    TIniFile ini(MainSettingsFile());
    const QString system = QStringLiteral("System");
    if (!ini.ReadBool(system, QStringLiteral("OperationHistory"), true))
        return;
    DateTextFormat format;
    format.ShortDateFormat = ini.ReadString(system, QStringLiteral("ShortDateFormat"), format.ShortDateFormat);
    // ddddd is replaced by the short date format set just above, so entries carry the date form
    // from the settings.
    const QString when = DateText::Format(QStringLiteral("ddddd hh:nn:ss"), QDateTime::currentDateTime(), format);
    OperationHistory::Append(OperationHistory::Line(when, caption, OperationHistory::UnitText(unit),
                                                    OperationHistory::OperationText(keyword)));
}
