#pragma once
// The program's side of the main window: creates the global objects of every subsystem in
// their order, frees them in theirs, and carries each collected result from the ring to the
// day database, the histories, the CSV writers and the live windows.
#include "CollectionDayFiles.h"
#include "CollectionSinks.h"
#include "CsvWriters.h"
#include "LinkRestart.h"
#include "MainHost.h"
#include "ProductionDate.h"
#include "ReceiveSetting.h"

#include <QDateTime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TDBModule;
class TSystemData;
class TWinComms;
class TProgramTransferHost;
class TReceiveThread;
class TReceiveThreadGroup;
class TResultHistory;
struct TUnitStart;
class QObject;
class TProgramResultsHost;

struct TProgramOptions {
    IClock *threadClock = nullptr;                    // receive threads' pacing; null = system clock
    std::function<QDateTime()> now;                   // collection time; empty = the PC clock
    ICsvWriters *csv = nullptr;                       // null = TSystemData's writers
    ILiveViews *views = nullptr;
};

class TProgramHost : public IMainHost, public ICollectionSteps, public ILinkHost, public ICollectionDayFiles {
public:
    explicit TProgramHost(const TProgramOptions &options = TProgramOptions());
    ~TProgramHost() override;

    // IMainHost
    void CreateGlobalObjects() override;
    void CreateResultRing() override;
    void DestroyGlobalObjects() override;
    void ApplyLanguage(QWidget *form) override;
    QString LanguageText(const QString &section, const QString &key, const QString &def) override;
    bool Message(int number, TMessageKind kind) override;
    void WarningDetail(int number, const QString &detail) override;
    bool OpenSockets() override;
    QString UnopenedPorts() override;
    bool ReadLanAddress(int *a, int *b, int *c, int *d) override;
    void StartCollection() override;
    void StopCollection() override;
    void PrepareThreads() override;
    QString DataFolder() override;
    void UseDataFolderForThisRun(const QString &folder) override;
    bool PostjudgeUse() override;
    void SetPostjudgeUse(bool on) override;
    void SetAreaNumber(int area) override;
    QString LoadUnit(int mode, const QString &text) override;
    QString ShortDateFormat() override;
    Maintenance MaintenanceSettings() override;
    void DeleteOldDataFiles() override;
    void OptimizeMemoList(int fileType) override;
    ICollectionSteps &Collection() override { return *this; }
    QDateTime Now() override;
    bool OpenDocument(const QString &path) override;
    // The display-setting bundle (ProgramSettingBundle.cpp).
    bool CanReadWriteSettingBundle() override { return true; }
    QString ChooseSettingFile(QWidget *owner, bool save) override;
    bool ReadWriteSettingBundle(const QString &path, int mode) override;
    bool UnitStatus(int unit, TStatusEntry *entry) override;
    bool UnitEnabled(int unit) override;
    QString ErrorText(const QString &category, int code) override;
    // File > Data conversion and the data-file tools' guard (ProgramDataTools.cpp).
    bool CanConvertDataFiles() override { return true; }
    void ConvertDataFiles(QWidget *owner) override;
    // ICollectionDayFiles: the file the collection stored into last and, while Collect is on,
    // the files of today's production date (and of the day before until the day-change hour).
    QStringList CollectionDayFiles() override;
    // Error reset: the error reset request to every unit at once.
    bool CanBroadcastResetRequest() override { return true; }
    void BroadcastResetRequest() override;

    // ICollectionSteps
    int PendingCount() override;
    int64_t DroppedCount() override;
    int64_t LostWaveCount() override;
    QString LostDetail() override;
    bool Take() override;
    TResultKey WorkKey() override;
    int WorkSampleCount() override;
    // Stores into the day file and queues what was stored for the views.
    TStoreOutcome StoreResult(const QDateTime &collectionTime) override;
    // The histories and views are fed from the queue by ShowStored (GUI thread).
    void PushResultHistory() override {}
    bool WriteNumericalCsv(const QDateTime &collectionTime, QString *file) override;
    void UpdateNumericalView() override {}
    void UpdateWorkMonitor() override {}
    void PushWaveHistory() override {}
    bool WriteWaveCsv(const QDateTime &collectionTime, QString *file) override;
    bool WriteSampleCsv(QString *file) override;
    // CSV lines and wave files owed while CSV writing failed: written from the day file.
    TCsvOwed WorkCsvOwed(bool wave) override;
    TCsvCatchUp WriteOwedCsv(const TCsvOwed &owed, bool wave, QString *file) override;
    void UpdateWaveMonitor(int) override {}
    void UpdateMultiWave(int) override {}
    void SetStoreFailing(bool failing) override;
    void ShowStored() override;
    void TakeSettings() override;
    bool NumericalCsvOn() override;
    bool WaveCsvOn() override;
    bool SampleCsvOn() override;
    bool DiskCheckOn() override;
    int StopSizeMB() override;
    bool FreeSpaceMB(int64_t *freeMB) override;

    // The day database of a result collected at collectionTime: the file of its production date.
    QString DayDatabaseName(const QDateTime &collectionTime, const VMKNUME &nume);
    // The work record's production date: worked out at its first store attempt, then kept for
    // its retries and its CSV files, so the day-change rule sees each result once.
    double WorkProductionDate(const QDateTime &collectionTime);
    // Puts a result into the work record as Take would (benchmarks feed results without a ring).
    void LoadWorkRecord(const VMKWAVE &wave, const STZONEPAIR &zone);
    TWinComms *Comms() const { return comms_.get(); }
    TReceiveThread *Thread(int line) const;
    // Unit 1..32's collection start (layout, skip, fetching again) is still to be done by its
    // line's thread: it has not answered since Collect was switched on.
    bool UnitStartPending(int unit) const;
    // ILinkHost: the communication and thread debug windows restart and watch the threads.
    bool Collecting() override { return collecting_; }
    TReceiveThread *ReceiveThread(int line) override { return Thread(line); }
    const TResultHistory *History() const { return history_.get(); }
    const TReceiveSettingTable &Receive() const { return *receive_; }
    // Replaces the 32 receive records the threads read: the threads are stopped for it and, while
    // Collect is on, started again as Collect starts them (newly enabled units begin at their
    // newest stored result). False when a thread could not be stopped (nothing replaced then).
    bool ReplaceReceiveSettings(const TReceiveSettingTable &records);

private:
    // The settings the store works with: on the GUI thread the live ones, on the store's
    // thread the copy last given by TakeSettings.
    const TSystemData &StoreSettings() const;
    QString ActiveDayFile() const;

    // A stored result on its way to the histories and views.
    struct TStoredEntry {
        VMKWAVE wave;
        STZONEPAIR zone;
        bool numerical = false;     // a new row: result history, numerical and work views
        bool withWave = false;      // wave history and the waveform monitors
    };
    // The views keep this many results at most (the newest); older ones are only in the files.
    static constexpr size_t kShowQueueMax = 1024;

    friend class TProgramResultsHost;   // the result windows' side of the records and threads
    TProgramOptions options_;
    TCsvWriters csvWriters_;
    std::unique_ptr<TProgramResultsHost> resultsHost_;
    std::unique_ptr<TWinComms> comms_;
    std::unique_ptr<TReceiveSettingTable> receive_;
    std::unique_ptr<TProgramTransferHost> transferHost_;   // what the unit transfers take from here
    std::unique_ptr<TReceiveThreadGroup> group_;
    std::unique_ptr<TReceiveThread> threads_[4];
    std::unique_ptr<TResultHistory> history_;
    std::unique_ptr<VMKWAVE> work_;
    STZONEPAIR workZone_ {};
    TProductionDate productionDate_;
    double workProduction_ = 0;
    bool workProductionKnown_ = false;
    QString configuredDataFolder_;      // restored before the settings are written back
    QString runDataFolder_;             // the fallback used for this run, if any
    mutable std::mutex dayFileMutex_;
    QString activeDayFile_;
    std::thread::id guiThread_;
    std::unique_ptr<TDBModule> storeDb_;               // the store's own connection
    std::mutex settingsMutex_;
    std::unique_ptr<TSystemData> givenSettings_;       // from TakeSettings, not yet taken
    std::unique_ptr<TSystemData> storeSettings_;       // the store thread's copy
    std::mutex showMutex_;
    std::deque<std::unique_ptr<TStoredEntry>> showQueue_;
    std::unique_ptr<VMKWAVE> sampleWave_;              // the newest wave stored, for the sample file
    bool sampleWaveValid_ = false;
    QString workDayFile_;                              // where the work record was stored
    std::unique_ptr<VMKWAVE> owedWave_;                // an owed CSV result, read from its row
    bool created_ = false;
    bool receiveWritable_ = false;
    bool collecting_ = false;           // Collect is on: the threads were started polling
    std::unique_ptr<QObject> layoutContext_;   // receive threads' layouts reach the records here
    // Arms the collection start of the given units (unit 1..32 -> start) in the threads of
    // their lines; the threads do it at their first visit of each unit.
    void ArmUnitStarts(const TUnitStart *starts);
    // Arms every enabled unit's start with its skip: what it holds after the newest result
    // stored from it is collected first, up to heldUpTo[unit] (-1: all of it); only what it
    // pressed after that is skipped. lastKnown false: nothing is known of the units (every unit
    // keeps only its newest result). readKind: the layouts are read again too.
    void ArmResumingStarts(bool readKind, const int *heldUpTo, bool lastKnown = true);
    static constexpr int kNotCollected = -2;    // heldUpTo: the unit was not collected before
    // Each enabled unit's newest index as its thread last saw it (-1: not known); threads stopped.
    void UnitsNewest(int *newest);
};
