/*
 * Decides the status bar's texts and when the nightly housekeeping is due. Each collecting tick
 * first refreshes the cached status of all 32 units, then moves on to the next enabled unit and
 * rebuilds panels 2 to 5 from its cache entry. The clock tick is independent of this and keeps
 * only its own latch.
 */
#include "StatusTick.h"

QString StateName(int state)
{
    static const char *const kNames[] = {"", "Error", "Initial", "Alarm", "Origin",
                                         "Action", "Battery", "Standby", "Version difference"};
    if (state < 0 || state > 8)
        return QString();
    return QLatin1String(kNames[state]);
}

bool TStatusTick::Tick(bool collectChecked, IStatusSource &source)
{
    if (!collectChecked)
        return false;
    for (int u = 1; u <= 32; ++u) {
        TStatusEntry e;
        // A unit without a valid record keeps its previous entry, so its last known status can
        // still be shown.
        if (source.UnitStatus(u, &e))
            cache_[u - 1] = e;
    }
    int u = unitShown_;
    for (int tries = 0; tries < 32; ++tries) {
        // Steps through 1 to 32 and wraps: 0 gives 1, 5 gives 6, 32 gives 1. The 32nd try comes
        // back to the unit shown last, so a single enabled unit is shown again on every tick.
        u = u % 32 + 1;
        if (source.UnitEnabled(u)) {
            unitShown_ = u;
            Show(u, source);
            return true;
        }
    }
    return false;   // no enabled unit: the panels keep what they showed
}

// The texts are rebuilt on every tick, so a unit's number never stands beside another unit's
// program number, step or alarm text.
void TStatusTick::Show(int u, IStatusSource &source)
{
    const TStatusEntry &e = cache_[u - 1];
    panels_[2] = QString::asprintf("%02d", u);
    panels_[3] = StateName(e.state);
    const bool errorState = e.state == 1;
    // State 1 blanks both error panels, whatever codes the entry carries.
    if (errorState || e.error == 0) {
        panels_[4].clear();
    } else {
        QString text = QStringLiteral("(%1): %2")
                           .arg(e.error)
                           .arg(source.ErrorText(QStringLiteral("Application"), e.error));
        // Errors 6 and 14 append the program or step number to the text. Error 38 fills panel 5
        // here with the alarm number in hex, so a subCode of 50 reads "AL.32".
        if (e.error == 6)
            text += QString::asprintf("(PrgNo:%02d)", e.program);
        else if (e.error == 14)
            text += QString::asprintf("(Step:%02d)", e.step);
        else if (e.error == 38)
            panels_[5] = QString::asprintf(" (AL.%2.2X): ", static_cast<unsigned>(e.subCode))
                         + source.ErrorText(QStringLiteral("MR-J3Alarm"), e.subCode);
        panels_[4] = text;
    }
    // Panel 5 already holds the amplifier alarm, and going on would replace or clear it by
    // treating subCode as a driver error.
    if (e.error == 38 && !errorState)
        return;
    if (errorState || e.subCode == 0)
        panels_[5].clear();
    else
        panels_[5] = QStringLiteral("(%1): %2")
                         .arg(e.subCode)
                         .arg(source.ErrorText(QStringLiteral("Driver"), e.subCode));
}

void TStatusTick::ClearUnitPanels()
{
    for (int i = 2; i < STATUS_PANELS; ++i)
        panels_[i].clear();
}

bool TClockTick::Tick(const QDateTime &now, bool regularTime)
{
    if (!regularTime)
        return false;
    const QTime t = now.time();
    // The condition holds for a whole minute, in which many ticks may fall. The first one returns
    // true and sets the latch, and the first tick outside 00:00 releases it for the next night.
    if (t.hour() == 0 && t.minute() == 0) {
        if (doneThisMidnight_)
            return false;
        doneThisMidnight_ = true;
        return true;
    }
    doneThisMidnight_ = false;
    return false;
}

QString TClockTick::ClockText(const QDateTime &now, const QString &shortDateFormat)
{
    return now.toString(shortDateFormat) + now.toString(QStringLiteral(" hh:mm"));
}

QString LanAddressText(int a, int b, int c, int d)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(
        d == 999 ? QStringLiteral("*") : QString::number(d));
}
