#pragma once
// What the unit transfers take from the program: the receive records (result layout, enabled
// units, two-channel waves), the area the receive threads use and whether they collect, and the
// operation history. The link never reaches the program itself: the program host sets one.
#include "ReceiveSetting.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// Called on the thread the transfer runs on (a job's worker, or the caller's).
class ITransferHost {
public:
    virtual ~ITransferHost() = default;
    // The receive record of unit 1..32; a zero record (80-word layout, not enabled) otherwise.
    virtual STRECEIVESETTING ReceiveRecord(int unit) = 0;
    // The area status block 0..3 the receive threads read and acknowledge.
    virtual int AreaNumber() = 0;
    // True while the receive threads collect (Setting > Data collect > Collect).
    virtual bool Collecting() = 0;
    // One line of the operation history: the window's caption, the unit, the keyword.
    virtual void LogOperation(const QString &caption, int unit, const QString &keyword) = 0;
};

// A host of plain values, for tools and tests (and the link before the program sets its own).
// Set the values before a transfer starts; the history lines are kept and may be read any time.
class TTransferHostValues : public ITransferHost {
public:
    TReceiveSettingTable Receive;
    int Area = 0;
    bool CollectionOn = false;
    // Also called for every history line when set.
    std::function<void(const QString &caption, int unit, const QString &keyword)> OnLog;

    struct TLogged {
        QString Caption;
        int Unit;
        QString Keyword;
    };
    std::vector<TLogged> Logged() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return logged_;
    }

    STRECEIVESETTING ReceiveRecord(int unit) override
    {
        const STRECEIVESETTING *r = Receive.OfUnit(unit);
        return r ? *r : STRECEIVESETTING {};
    }
    int AreaNumber() override { return Area; }
    bool Collecting() override { return CollectionOn; }
    void LogOperation(const QString &caption, int unit, const QString &keyword) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            logged_.push_back({caption, unit, keyword});
        }
        if (OnLog)
            OnLog(caption, unit, keyword);
    }

private:
    mutable std::mutex mutex_;
    std::vector<TLogged> logged_;
};
