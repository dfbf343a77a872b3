#pragma once
// The live feed of the waveform monitor: the collection timer reports every collected wave's
// unit; the monitor refills and redraws once after the tick, with the last unit reported. The
// screen then shows what a refill per result would have left (each refills from the history as it
// stands; the last one wins), and the tick spends its time storing.
class TWaveMonitorFeed {
public:
    // Records a unit; true for the first report since the last Take (the caller schedules Take
    // for after the tick).
    bool Record(int unit)
    {
        last_ = unit;
        ++reports_;
        if (pending_)
            return false;
        pending_ = true;
        return true;
    }
    // The last unit reported since the previous Take, 0 when none.
    int Take()
    {
        pending_ = false;
        const int unit = last_;
        last_ = 0;
        return unit;
    }
    long long Reports() const { return reports_; }

private:
    bool pending_ = false;
    int last_ = 0;
    long long reports_ = 0;
};
