/*
 * Answers the window's and the store's calls from fields that a test sets beforehand, and keeps
 * what was asked in lists and counters it can read afterwards. FakeCollection is a queue with one
 * work slot: Push fills the queue, Take moves its front entry into the slot, and StoreResult adds
 * the slot's key to the stored list. FakeMainHost owns one such collection and hands it out by
 * reference. Many of its methods add a word to one shared list, so a test can check their order as
 * well as their occurrence.
 */
#pragma once
// A main-window host that records what the window asked of the program.
#include "MainHost.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

// The store runs on its own thread: what the test and the store both touch is locked or atomic.
struct FakeCollection : ICollectionSteps {
    // The default sample count lets a test push a result by its key alone.
    struct Result { TResultKey key; int samples = 500; };
    void Push(const Result &r)
    {
        std::lock_guard<std::mutex> lock(m);
        ring.push_back(r);
    }
    // Returns a copy taken under the lock, so the caller can go through it while the store adds
    // more keys.
    QList<TResultKey> Stored()
    {
        std::lock_guard<std::mutex> lock(m);
        return stored;
    }
    bool RingEmpty()
    {
        std::lock_guard<std::mutex> lock(m);
        return ring.empty();
    }
    // Counts waiting entries only: after two pushes and one Take it gives 1, whether or not the
    // taken result has been stored.
    int PendingCount() override
    {
        std::lock_guard<std::mutex> lock(m);
        return int(ring.size());
    }
    int64_t DroppedCount() override { return dropped; }
    bool Take() override
    {
        // Thrown before the queue is touched, so no entry is lost and a later Take still finds it.
        if (throwOnTake)
            throw std::runtime_error("ring broken");
        std::lock_guard<std::mutex> lock(m);
        if (ring.empty())
            return false;
        // The slot keeps this entry until the next successful Take, so a failed StoreResult can be
        // repeated for the same result.
        work = ring.front();
        ring.pop_front();
        return true;
    }
    TResultKey WorkKey() override { return work.key; }
    int WorkSampleCount() override { return work.samples; }
    TStoreOutcome StoreResult(const QDateTime &) override
    {
        // Counts down to success: with 2, the first two calls fail without storing and the third
        // stores.
        if (failStores > 0) {
            --failStores;
            return TStoreOutcome::Failed;
        }
        std::lock_guard<std::mutex> lock(m);
        stored << work.key;
        return TStoreOutcome::Stored;
    }
    void PushResultHistory() override {}
    // Writes no file. The name is handed out even when failCsv makes the call fail, and it matches
    // the one in WorkCsvOwed: index 42 gives /data/NUM_42.csv in both.
    bool WriteNumericalCsv(const QDateTime &, QString *file) override
    {
        *file = QStringLiteral("/data/NUM_%1.csv").arg(work.key.index);
        return !failCsv;
    }
    TCsvOwed WorkCsvOwed(bool) override
    {
        return TCsvOwed{QString(), work.key, 0, QStringLiteral("/data/NUM_%1.csv").arg(work.key.index)};
    }
    void UpdateNumericalView() override {}
    void UpdateWorkMonitor() override {}
    void PushWaveHistory() override {}
    bool WriteWaveCsv(const QDateTime &, QString *) override { return true; }
    bool WriteSampleCsv(QString *) override { return true; }
    void UpdateWaveMonitor(int) override {}
    void UpdateMultiWave(int) override {}
    bool NumericalCsvOn() override { return numCsv; }
    bool WaveCsvOn() override { return false; }
    bool SampleCsvOn() override { return false; }
    bool DiskCheckOn() override { return diskCheck; }
    int StopSizeMB() override { return 100; }
    // The query itself succeeds every time. By default 1000 MB are free against a stop size of 100
    // MB.
    bool FreeSpaceMB(int64_t *f) override { *f = freeMB; return true; }
    // A fixed clock, half an hour after the default one of FakeMainHost, so a time shows which of
    // the two it came from.
    QDateTime Now() override { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); }
    void SetStoreFailing(bool failing) override { storeFailing = failing; }
    void ShowStored() override { ++shown; }

    std::atomic<int> failStores {0};
    std::atomic<bool> throwOnTake {false};
    std::atomic<int64_t> dropped {0};
    std::atomic<bool> numCsv {false};
    std::atomic<bool> failCsv {false};
    std::atomic<bool> storeFailing {false};
    // GUI thread only.
    bool diskCheck = false;
    int64_t freeMB = 1000;
    int shown = 0;

private:
    std::mutex m;
    std::deque<Result> ring;
    QList<TResultKey> stored;
    Result work;                // the store's thread only
};

struct FakeMainHost : IMainHost {
    // Shared by the logging methods in call order. Some entries carry an argument, such as "area
    // 3".
    QStringList calls;
    QList<int> messages;
    bool answerYes = true;
    bool socketsOpen = true;
    bool throwOnCreate = false;
    QString dataFolder;
    QString runDataFolder;
    bool postjudge = false;
    QString loadUnit = QStringLiteral("N");
    Maintenance maintenance;
    FakeCollection collection;
    QMap<int, TStatusEntry> status;
    QSet<int> enabled;
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30));

    void CreateGlobalObjects() override
    {
        // Logged before the throw, so a failed start still shows the attempt.
        calls << "create";
        if (throwOnCreate)
            throw std::runtime_error("settings file unreadable");
    }
    void CreateResultRing() override { calls << "ring"; }
    void DestroyGlobalObjects() override { calls << "destroy"; }
    void ApplyLanguage(QWidget *) override { calls << "language"; }
    QString LanguageText(const QString &, const QString &, const QString &def) override { return def; }
    // Gives the same answer for every number and kind; a test that needs another answer changes
    // answerYes between calls.
    bool Message(int number, TMessageKind) override
    {
        messages << number;
        return answerYes;
    }
    QStringList details;                // the lines below warnings shown with one
    void WarningDetail(int number, const QString &detail) override
    {
        // Shares the number list with Message, while details grows only here, so the positions in
        // the two lists need not match.
        messages << number;
        details << detail;
    }
    // Logged whether or not the sockets open. OpenDocument logs "open " with a path, which keeps
    // the two entries apart.
    bool OpenSockets() override { calls << "open"; return socketsOpen; }
    QString unopenedPorts;
    QString UnopenedPorts() override { return unopenedPorts; }
    bool ReadLanAddress(int *a, int *b, int *c, int *d) override
    {
        *a = 127; *b = 9; *c = 55; *d = 999;
        return true;
    }
    void StartCollection() override { calls << "start"; }
    void StopCollection() override { calls << "stop"; }
    void PrepareThreads() override { calls << "prepare"; }
    bool canReset = false;
    bool CanBroadcastResetRequest() override { return canReset; }
    void BroadcastResetRequest() override { calls << "reset"; }
    // The folder for this run wins while it is not empty; dataFolder stays unchanged and applies
    // again once an empty one is set.
    QString DataFolder() override { return runDataFolder.isEmpty() ? dataFolder : runDataFolder; }
    void UseDataFolderForThisRun(const QString &f) override { runDataFolder = f; }
    bool PostjudgeUse() override { return postjudge; }
    void SetPostjudgeUse(bool on) override { postjudge = on; calls << QStringLiteral("postjudge %1").arg(on); }
    void SetAreaNumber(int area) override { calls << QStringLiteral("area %1").arg(area); }
    // Reads and writes through one call: an empty text returns the current unit, any other text
    // replaces it and returns an empty string. After "kN" is passed, the next read gives "kN". The
    // number is ignored, so one unit serves all.
    QString LoadUnit(int, const QString &text) override
    {
        if (text.isEmpty())
            return loadUnit;
        loadUnit = text;
        return QString();
    }
    QString ShortDateFormat() override { return QStringLiteral("yyyy/mm/dd"); }
    Maintenance MaintenanceSettings() override { return maintenance; }
    void DeleteOldDataFiles() override { calls << "housekeeping"; }
    // Refers to a member, so a store thread that uses it must have ended before this host is
    // destroyed.
    ICollectionSteps &Collection() override { return collection; }
    QDateTime Now() override { return now; }
    bool documentOpens = true;
    bool OpenDocument(const QString &path) override
    {
        calls << "open " + path;
        return documentOpens;
    }
    bool UnitStatus(int unit, TStatusEntry *e) override
    {
        // Looked up first because operator[] would insert an entry for an unknown unit. *e stays
        // untouched when the result is false.
        if (!status.contains(unit))
            return false;
        *e = status[unit];
        return true;
    }
    bool UnitEnabled(int unit) override { return enabled.contains(unit); }
    QString ErrorText(const QString &category, int code) override
    {
        return QStringLiteral("%1 %2").arg(category).arg(code);
    }
};
