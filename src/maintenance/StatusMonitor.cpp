/*
 * Turns a unit's state code into the two texts of the status monitor and reads one unit's identity
 * for the scan. ReadStatus does the communication and Apply makes the texts. The caller passes
 * LastShown() to ReadStatus before handing the result to Apply, so both compare with the same
 * earlier code.
 */
#include "StatusMonitor.h"

#include "UnitStateRecords.h"
#include "WinComms.h"

namespace StatusMonitor {
namespace {
constexpr int kStandbyError = 17;       // shown with the standby name
constexpr int kStepError = 14;
constexpr int kProgramError = 6;
}

QString StateName(int state)
{
    // The index is the state code, and both 0 and 5 read "Standby".
    static const char *const names[] = {"Standby", "Action", "Alarm", "Error", "Initial", "Standby", "Origin"};
    if (state < 0 || state >= int(sizeof names / sizeof names[0]))
        return QString();
    return QLatin1String(names[state]);
}

TStatusPoll ReadStatus(TWinComms &comms, int unit, int lastShown)
{
    TStatusPoll p;
    int program = 0;
    const int code = comms.ReadUnitState(unit, &program);
    // The code 0x00060002 splits into state 2 and error 6, which Apply shows as "Alarm(006)".
    p.state = code & 0xFFFF;
    p.error = (code >> 16) & 0xFFFF;
    p.program = program;
    if (p.error == kStandbyError)
        p.state = UNIT_CODE_STANDBY;
    p.fetchText = p.error != 0 && p.error != lastShown;
    if (!p.fetchText)
        return p;
    // The program (shown with error 6) comes as ReadUnitState reports it: on an 80-word unit
    // that of its execution position, not the version word the status block holds there.
    uint16_t word = 0;
    if (p.error == kStepError && comms.ReadWords(unit, 1, 1, "D008550", &word)) {
        p.stepOk = true;
        p.step = word;
    }
    word = 0;
    if (comms.ReadWords(unit, 1, 1, "C000339", &word)) {
        p.driverOk = true;
        p.driverAlarm = word;
    }
    return p;
}

void TStatusTexts::Apply(const TStatusPoll &poll, const ErrorTextFn &errorText, QString *panel1, QString *panel2,
                         bool *panel2Changed)
{
    *panel2Changed = false;
    const QString name = StateName(poll.state);
    *panel1 = poll.error == 0 ? name : QString::asprintf("%s(%3.3d)", qPrintable(name), poll.error);
    if (poll.error == 0) {
        panel2->clear();
        *panel2Changed = true;
    } else if (poll.error != lastShown_) {
        QString text = errorText(QStringLiteral("Application"), poll.error);
        if (poll.error == kStepError && poll.stepOk)
            text += QString::asprintf(" (Step:%d)", poll.step + 1);
        if (poll.error == kProgramError)
            text += QString::asprintf(" (Prg:%d)", poll.program);
        // A driver alarm replaces the whole application text, including a step or program suffix.
        if (poll.driverOk && poll.driverAlarm != 0)
            text = errorText(QStringLiteral("Driver"), poll.driverAlarm);
        *panel2 = text;
        *panel2Changed = true;
    }
    // Stored on each poll, zero included, so an alarm that clears and comes back is read and shown
    // afresh.
    lastShown_ = poll.error;
}

QString TScanLine::VersionText() const
{
    return QString::asprintf("%d.%2.2d.%2.2d", version / 10000, (version / 100) % 100, version % 100);
}

int TScanLine::Result() const
{
    if (!ok)
        return 0;
    // For 10254 the middle pair is 102 % 100 = 2, so the result is 1; 10354 gives 2.
    return (version / 100) % 100 == 2 ? 1 : 2;
}

TScanLine ScanUnit(TWinComms &comms, int unit)
{
    TScanLine line;
    // The version is the unit's type word (R000010): its middle pair also tells the layout.
    line.ok = comms.ReadUnitIdentity(unit, &line.toolType, &line.version);
    if (!line.ok) {
        // Clears what a failed read may have left, so an unanswered unit carries no type or
        // version.
        line.toolType.clear();
        line.version = 0;
    }
    return line;
}
}
