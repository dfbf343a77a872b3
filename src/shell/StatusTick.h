#pragma once
// The status bar's decisions: which collecting unit is shown on this tick and what the seven
// panels say, and the clock panel with its once-a-night housekeeping latch.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// One unit's status as the status bar shows it (the main window's cache entry).
struct TStatusEntry {
    int32_t state = 0;
    int32_t error = 0;       // application error code
    int32_t subCode = 0;     // driver error, or amplifier alarm when error is 38
    int32_t program = 0;
    int32_t step = 0;
};

// What the status tick reads; the main window supplies the receive threads' records.
class IStatusSource {
public:
    virtual ~IStatusSource() = default;
    // The unit's record from the first line whose record is valid; false when none is.
    virtual bool UnitStatus(int unit, TStatusEntry *entry) = 0;
    virtual bool UnitEnabled(int unit) = 0;      // receive sum not 0
    virtual QString ErrorText(const QString &category, int code) = 0;
};

enum { STATUS_PANELS = 7 };

QString StateName(int state);

class TStatusTick {
public:
    // One tick. Returns true when any panel text was set (texts in Panel()).
    bool Tick(bool collectChecked, IStatusSource &source);
    void ClearUnitPanels();                 // Collect switched on or off: panels 2 to 6 emptied
    const QString &Panel(int i) const { return panels_[i]; }
    void SetPanel(int i, const QString &text) { panels_[i] = text; }
    int UnitShown() const { return unitShown_; }
    const TStatusEntry &Cache(int unit) const { return cache_[unit - 1]; }

private:
    void Show(int unit, IStatusSource &source);
    TStatusEntry cache_[32];
    QString panels_[STATUS_PANELS];
    int unitShown_ = 0;            // none yet: the first tick starts with unit 1
};

// Clock panel and the midnight housekeeping.
class TClockTick {
public:
    // Returns true when the housekeeping is to run now.
    bool Tick(const QDateTime &now, bool regularTime);
    static QString ClockText(const QDateTime &now, const QString &shortDateFormat);

private:
    bool doneThisMidnight_ = false;
};

// Panel 1: "a.b.c.*" or "a.b.c.d" (a "*" reads as 999).
QString LanAddressText(int a, int b, int c, int d);
