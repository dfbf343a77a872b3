/*
 * Runs one numbered command on a tool's microcontroller through the unit's relay and returns its
 * answer as text. The command number ties everything together: it is the position in CommandNames
 * and the case in Refusal and RunCommand. Writes are 0 to 11, and the read of the same item lies
 * 12 higher, followed by the version and the two CAL switches. Run turns the relay on, lets
 * Refusal check a write value, hands over to RunCommand, commits a successful write and turns the
 * relay off. RunCommand relies on that check and does not repeat it.
 */
#include "SgAmpTest.h"

#include "ToolMcuCom.h"
#include "WinComms.h"

#include <cmath>
#include <cstring>

namespace SgAmp {

// A name's position is its command number, so inserting or moving one shifts the meaning of the
// others unless the cases and the constants in the header move with it.
QStringList CommandNames()
{
    return {
        QStringLiteral("Tool ID write"), QStringLiteral("Tool type write"), QStringLiteral("Full scale write"),
        QStringLiteral("Full scale voltage write"), QStringLiteral("CAL voltage write"),
        QStringLiteral("Proofreading date write"), QStringLiteral("Transmission efficiency write"),
        QStringLiteral("Operation number of times write"), QStringLiteral("Running distance write"),
        QStringLiteral("Coefficient A write"), QStringLiteral("Coefficient B write"),
        QStringLiteral("Coefficient C write"), QStringLiteral("Tool ID read"), QStringLiteral("Tool type read"),
        QStringLiteral("Full scale read"), QStringLiteral("Full scale voltage read"), QStringLiteral("CAL voltage read"),
        QStringLiteral("Proofreading date read"), QStringLiteral("Transmission efficiency read"),
        QStringLiteral("Operation number of times read"), QStringLiteral("Running distance read"),
        QStringLiteral("Coefficient A read"), QStringLiteral("Coefficient B read"), QStringLiteral("Coefficient C read"),
        QStringLiteral("Version read"), QStringLiteral("CAL ON"), QStringLiteral("CAL OFF"),
    };
}

// The nudge makes up for binary fractions: 0.29 * 100 comes out just below 29 and would be cut to
// 28. Further decimals are dropped, not rounded: 12.349 gives 1234.
int64_t Hundredths(double value)
{
    const double h = value * 100.0;
    return static_cast<int64_t>(std::trunc(h < 0 ? h - 0.0001 : h + 0.0001));
}

// The factor 0.4 is 1 / 2.5. Adding 0.5 before the cut rounds to the nearest count for values from
// 0 up: 1 V gives 1638.5, cut to 1638.
int VoltageCount(double volts) { return static_cast<int>(std::trunc(volts * 0.4 * 4095.0 + 0.5)); }

// One count is about 0.0006 V, so a voltage from 0 to 2.5 typed with three decimals reads back
// unchanged: 1638 gives "1.000".
QString VoltageText(int count) { return QString::asprintf("%1.3f", count / 4095.0 * 2.5); }

namespace {
const QString kOk = QStringLiteral("OK");
const QString kError = QStringLiteral("ERROR");

bool Number(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// The first six characters, in a zero-filled field of the item's size.
template <size_t N>
void FirstSix(const QString &text, char (&field)[N])
{
    std::memset(field, 0, N);
    const QByteArray six = text.left(6).toLatin1();
    // At most N - 1 bytes are copied, so the field ends in a zero whatever its size.
    std::memcpy(field, six.constData(), std::min<size_t>(six.size(), N - 1));
}

// A refused value: nothing goes to the tool.
QString Refusal(int command, const QString &value)
{
    double v = 0;
    // Returns the reason for refusing, or an empty text to let the write go ahead. Tool ID, tool
    // type, date and operation count reach the default case and are not checked.
    switch (command) {
    case 2:
    case 6: {
        if (!Number(value, &v))
            return QStringLiteral("The write value is not a number.");
        const int64_t h = Hundredths(v);
        // The range is tested on the hundredths that will be sent, not on the typed value, so the
        // limits fit the types used in RunCommand: 655.35 becomes 65535, the largest uint16_t.
        if (command == 2 && (h < 0 || h > 999999))
            return QStringLiteral("The full scale must lie between 0 and 9999.99.");
        if (command == 6 && (h < 0 || h > 65535))
            return QStringLiteral("The transmission efficiency must lie between 0 and 655.35.");
        return QString();
    }
    case 3:
    case 4:
        if (!Number(value, &v))
            return QStringLiteral("The write value is not a number.");
        // Keeps the count from VoltageCount within 0..4095, so its cast to int16_t in RunCommand
        // loses nothing.
        if (v < 0 || v > 2.5)
            return QStringLiteral("The voltage must lie between 0 and 2.5 V.");
        return QString();
    case 8:
        if (!Number(value, &v))
            return QStringLiteral("The write value is not a number.");
        if (v < 0 || v > 2147483.647)
            return QStringLiteral("The running distance must lie between 0 and 2147483.647 m.");
        return QString();
    case 9:
    case 10:
    case 11:
        // Tests the same six characters that FirstSix sends; a longer text is judged by its
        // beginning alone.
        if (!TToolMCUCom::CoefficientFits(value.left(6)))
            return QStringLiteral("The coefficient is not a number the tool can hold.");
        return QString();
    default:
        return QString();
    }
}

// The last argument of the transfers is the direction, 1 to write and 0 to read. A read fills
// *answer only when it succeeded; writes and the CAL switch leave it alone, so the caller's preset
// text stands.
bool RunCommand(TToolMCUCom &mcu, int command, const QString &value, QString *answer)
{
    double v = 0;
    switch (command) {
    case 0: {
        char text[24];
        FirstSix(value, text);
        return mcu.TransferToolId(text, 1);
    }
    case 1: {
        char text[24];
        FirstSix(value, text);
        return mcu.TransferToolType(text, 1);
    }
    case 2: {
        // The result can be ignored because Refusal has already accepted this text as a number.
        Number(value, &v);
        int32_t h = static_cast<int32_t>(Hundredths(v));
        return mcu.TransferFullScale(&h, 1);
    }
    case 3:
    case 4: {
        Number(value, &v);
        int16_t count = static_cast<int16_t>(VoltageCount(v));
        return command == 3 ? mcu.TransferFullScaleVoltage(&count, 1) : mcu.TransferCalVoltage(&count, 1);
    }
    case 5: {
        char text[12];
        FirstSix(value, text);
        return mcu.TransferProofreadDate(text, 1);
    }
    case 6: {
        Number(value, &v);
        uint16_t h = static_cast<uint16_t>(Hundredths(v));
        return mcu.TransferEfficiency(&h, 1);
    }
    case 7: {
        int32_t count = value.trimmed().toInt();   // not a number counts as 0
        return mcu.TransferOperationCount(&count, 1);
    }
    case 8: {
        Number(value, &v);
        float metres = static_cast<float>(v);
        return mcu.TransferRunningDistance(&metres, 1);
    }
    case 9:
    case 10:
    case 11: {
        char text[16];
        FirstSix(value, text);
        return command == 9 ? mcu.TransferCoefficientA(text, 1)
                            : command == 10 ? mcu.TransferCoefficientB(text, 1) : mcu.TransferCoefficientC(text, 1);
    }
    case 12:
    case 13: {
        // The zeroed buffer and the bounded strnlen keep the conversion inside the array even when
        // the text fills it completely.
        char text[24] = {};
        if (!(command == 12 ? mcu.TransferToolId(text, 0) : mcu.TransferToolType(text, 0)))
            return false;
        *answer = QString::fromLatin1(text, int(strnlen(text, sizeof text)));
        return true;
    }
    case 14: {
        // Undoes the scaling of the write: 1234 is shown as "12.34".
        int32_t h = 0;
        if (!mcu.TransferFullScale(&h, 0))
            return false;
        *answer = QString::asprintf("%1.2f", h * 0.01);
        return true;
    }
    case 15:
    case 16: {
        int16_t count = 0;
        if (!(command == 15 ? mcu.TransferFullScaleVoltage(&count, 0) : mcu.TransferCalVoltage(&count, 0)))
            return false;
        *answer = VoltageText(count);
        return true;
    }
    case 17: {
        char text[12] = {};
        if (!mcu.TransferProofreadDate(text, 0))
            return false;
        *answer = QString::fromLatin1(text, int(strnlen(text, sizeof text)));
        return true;
    }
    case 18: {
        // Unsigned, so the upper half of the range reads back as written: 65535 shows as "655.35",
        // not as a negative number.
        uint16_t h = 0;
        if (!mcu.TransferEfficiency(&h, 0))
            return false;
        *answer = QString::asprintf("%1.2f", h * 0.01);
        return true;
    }
    case 19: {
        int32_t count = 0;
        if (!mcu.TransferOperationCount(&count, 0))
            return false;
        *answer = QString::number(count);
        return true;
    }
    case 20: {
        float metres = 0;
        if (!mcu.TransferRunningDistance(&metres, 0))
            return false;
        *answer = QString::asprintf("%1.3f", double(metres));
        return true;
    }
    case 21:
    case 22:
    case 23: {
        char text[16] = {};
        const bool ok = command == 21 ? mcu.TransferCoefficientA(text, 0)
                                      : command == 22 ? mcu.TransferCoefficientB(text, 0) : mcu.TransferCoefficientC(text, 0);
        if (!ok)
            return false;
        *answer = QString::fromLatin1(text, int(strnlen(text, sizeof text)));
        return true;
    }
    case kVersionCommand: {
        char text[16] = {};
        if (!mcu.ReadVersion(text, sizeof text))
            return false;
        *answer = QString::fromLatin1(text, int(strnlen(text, sizeof text)));
        return true;
    }
    // Both switches share one call that takes on or off. They lie above kLastWriteCommand, so Run
    // sends no commit after them.
    case kCalOnCommand:
    case kCalOffCommand: return mcu.SendCalSwitch(command == kCalOnCommand);
    default: return false;
    }
}
} // namespace

TAnswer Run(IToolMcuLine &line, int unit, int command, const QString &value)
{
    TAnswer a;
    // Checked before the relay is touched, so a bad command or unit sends nothing at all.
    if (command < 0 || command >= kCommandCount || unit < 1 || unit > 32) {
        a.text = kError;
        a.reason = QStringLiteral("No such command or unit.");
        return a;
    }
    line.WriteLinkMode(unit, 2);   // relay on; its result is not needed: the command tells
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(unit);
    a.reason = IsWrite(command) ? Refusal(command, value) : QString();
    // Preset for the commands that return no data: a write or a CAL switch that succeeds shows
    // "OK", while a read replaces it.
    QString answer = kOk;
    if (a.reason.isEmpty()) {
        a.ok = RunCommand(mcu, command, value, &answer);
        // A write counts as done only once it is committed, so a failed commit also ends as
        // "ERROR".
        if (a.ok && IsWrite(command))
            a.ok = mcu.Commit();
    }
    // No return may be added between switching the relay on and this line, or the unit would stay
    // in relay mode.
    line.WriteLinkMode(unit, 0);
    a.text = a.ok ? answer : kError;
    return a;
}

TAnswer Run(TWinComms &comms, int unit, int command, const QString &value)
{
    // Wraps the unit's line for the other overload, so both follow the same steps.
    TToolMcuCommsLine line(comms);
    return Run(line, unit, command, value);
}

} // namespace SgAmp
