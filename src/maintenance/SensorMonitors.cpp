/*
 * Turns unit readings into the strings the monitors show; a failed read gives empty texts or an
 * error state instead of stale numbers. Only ChooseSystemHome talks to a unit, and the offset it
 * yields is what FormatAd takes off the stroke.
 */
#include "SensorMonitors.h"

#include "DisplayFormat.h"
#include "StatusMonitor.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

namespace SensorMonitors {

TAdTexts FormatAd(bool ok, const STMOTIONMONITOR &m, float offset, const TAdFormats &formats)
{
    TAdTexts t;
    if (!ok) {
        t.state = StatusMonitor::StateName(UNIT_CODE_NO_ANSWER);
        return t;
    }
    t.load = FormatDisplayValue(formats.load, m.Monitor.Load);
    t.speed = FormatDisplayValue(formats.speed, m.Speed);
    t.stroke = FormatDisplayValue(formats.stroke, double(m.Stroke) - double(offset));
    t.current = QString::asprintf("%1.2f", double(m.Monitor.Current));
    t.voltage = QString::asprintf("%1.2f", double(m.Voltage));
    t.temperature = QString::asprintf("%1.1f", double(m.Monitor.Temperature));
    t.thermal = QString::asprintf("%1.0f", double(m.ThermalCounter));
    t.state = StatusMonitor::StateName(m.State & 0xFFFF);
    return t;
}

bool ChooseSystemHome(TWinComms &comms, int unit, float *offset, int32_t *selection, bool write)
{
    STSTANDARDPOSITION position{};
    if (!comms.TransferStandardPosition(unit, &position, 0))
        return false;
    if (!write) {
        *selection = position.Selection;
        *offset = position.Selection == 1 ? position.SystemHome : 0.0f;
        return true;
    }
    // The record just read goes back with only Selection changed, so its other fields keep the
    // unit's values. The outputs are set only after the write succeeded.
    position.Selection = 1;
    if (!comms.TransferStandardPosition(unit, &position, 1))
        return false;
    *selection = position.Selection;
    *offset = position.SystemHome;
    return true;
}

TOriginTexts FormatOrigin(bool ok, const int32_t values[3])
{
    TOriginTexts t;
    if (!ok)
        return t;
    t.distance = QString::asprintf("%1.0f", double(values[0]));
    // Tenths become degrees: 455 shows "45.5".
    t.position = QString::asprintf("%1.1f", values[1] * 0.1);
    t.sensor = values[2] != 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
    return t;
}

QString IndexText(bool ok, int32_t value)
{
    // Only the low 16 bits count, read as unsigned: -1 shows 65535, so a successful read never
    // gives a negative text that IndexEditable would refuse.
    return ok ? QString::number(uint32_t(value) & 0xFFFFu) : QStringLiteral("Error");
}

bool IndexEditable(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok && v >= 0;
}
}
