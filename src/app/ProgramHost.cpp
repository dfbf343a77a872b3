#include "ProgramHost.h"
#include "WorkerJob.h"

#include "DBModule.h"
#include "DataFiles.h"
#include "CollectOffNote.h"
#include "DataManager.h"
#include "DateText.h"
#include "Language.h"
#include "LiveViewHooks.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "PostJudgeAdapter.h"
#include "ProgramResultsHost.h"
#include "ProgramFolder.h"
#include "ProgramTransferHost.h"
#include "ReceiveThread.h"
#include "ResultHistory.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "UnitWordAddress.h"
#include "Utils.h"
#include "WaveSources.h"
#include "WaveUtil.h"
#include "WinComms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <vector>
#include <cstring>
#include <QUrl>

namespace {
// The longest the program end waits for the monitors' last unit accesses.
}

TProgramHost::TProgramHost(const TProgramOptions &options) : options_(options), guiThread_(std::this_thread::get_id())
{
    if (!options_.csv)
        options_.csv = &csvWriters_;
    // The live windows are reached through the hooks their subsystems set when they register.
    if (!options_.views)
        options_.views = &LiveViewHooks();
}

TProgramHost::~TProgramHost()
{
    // Start-up may have failed half way: free what was made.
    DestroyGlobalObjects();
}

void TProgramHost::CreateGlobalObjects()
{
    created_ = true;
    Utils = new TUtils;
    SystemData = new TSystemData;
    configuredDataFolder_ = SystemData->Folder_.DataSave;
    runDataFolder_.clear();
    receive_ = std::make_unique<TReceiveSettingTable>();
    bool unreadable = false;
    receive_->Load(TReceiveSettingTable::FileName(), &unreadable);
    receiveWritable_ = !unreadable;
    history_ = std::make_unique<TResultHistory>();
    work_ = std::make_unique<VMKWAVE>();
    sampleWave_ = std::make_unique<VMKWAVE>();
    owedWave_ = std::make_unique<VMKWAVE>();
    sampleWaveValid_ = false;

    TLinkSettings link = ReadLinkSettings();
    link.Communication = SystemData->Communication_;
    comms_ = std::make_unique<TWinComms>(link);
    WinComms = comms_.get();
    // The wave CSV files name the extra channels by the link's channel list.
    SystemData->FindWaveChannel_ = [comms = comms_.get()](int code, QString *name) {
        return comms->FindWaveChannel(code, nullptr, name);
    };
    transferHost_ = std::make_unique<TProgramTransferHost>(*receive_);
    transferHost_->SetArea(SystemData->Folder_.AreaNumber);
    comms_->SetTransferHost(transferHost_.get());
    // The waveform windows read the collected waves and the channel names while these exist.
    WaveSources::Set(TWaveSources{history_.get(), SystemData->FindWaveChannel_});
    Msge = new TMsge;
    Language = new TLanguage;
    WaveUtil = new TWaveUtil;
    DBModule = new TDBModule;
    DBModule->SetDayFiles(SystemData->Folder_.DataSave, SystemData->FileDateFormat());
    storeDb_ = std::make_unique<TDBModule>();
    storeSettings_ = SystemData->SettingsCopy();
    CollectionDayFiles::Set(this);

    // The threads keep a pointer to the ring from their creation, so it is made just before them.
    std::vector<TWaveChannelScale> channels;
    for (const TWaveChannel &c : comms_->WaveChannels())
        channels.push_back(TWaveChannelScale{c.Code, c.Scale});
    DataManager = new TDataManager(*receive_, channels);

    TCollectionSetup setup;
    setup.Comms = comms_.get();
    setup.Ring = DataManager;
    setup.Receive = receive_.get();
    setup.Settings = TReceiveThreadSettings::ReadWrite(MainSettingsFile());
    setup.PostjudgeUse = SystemData->PostjudgeUse_;
    setup.AreaNumber = SystemData->Folder_.AreaNumber;
    setup.Clock = options_.threadClock;
    setup.MakePostJudge = [] { return std::make_unique<TPostJudgeAdapter>(); };
    // A layout a thread read at a unit's collection start goes into the unit's record on this
    // thread (the records belong to it); pending ones are dropped with the context.
    layoutContext_ = std::make_unique<QObject>();
    QObject *context = layoutContext_.get();
    TReceiveSettingTable *records = receive_.get();
    setup.LayoutRead = [context, records](int unit, TResultLayout layout) {
        QMetaObject::invokeMethod(context, [records, unit, layout] {
            if (unit >= 1 && unit <= kReceiveUnitCount)
                records->Records[unit - 1].Version = layout;
        }, Qt::QueuedConnection);
    };
    group_ = std::make_unique<TReceiveThreadGroup>(*comms_, options_.threadClock ? *options_.threadClock
                                                                                 : SystemClock());
    for (int line = 0; line < 4; ++line) {
        threads_[line] = std::make_unique<TReceiveThread>(setup, line, group_.get());
        group_->Add(threads_[line].get());
    }
    LinkHost = this;
    resultsHost_ = std::make_unique<TProgramResultsHost>(*this);
    SetResultsHost(resultsHost_.get());
}

void TProgramHost::CreateResultRing()
{
    // Made with the threads (above), which hold it from their creation.
}

void TProgramHost::DestroyGlobalObjects()
{
    if (!created_)
        return;
    created_ = false;
    if (LinkHost == this)
        LinkHost = nullptr;
    if (ResultsHost() == resultsHost_.get())
        SetResultsHost(nullptr);
    resultsHost_.reset();
    WaveSources::Clear();
    for (auto &t : threads_)
        t.reset();
    layoutContext_.reset();
    group_.reset();
    delete DataManager;
    DataManager = nullptr;
    if (CollectionDayFiles::Source() == this)
        CollectionDayFiles::Set(nullptr);
    storeDb_.reset();
    storeSettings_.reset();
    givenSettings_.reset();
    showQueue_.clear();
    delete DBModule;
    DBModule = nullptr;
    delete WaveUtil;
    WaveUtil = nullptr;
    delete Utils;
    Utils = nullptr;
    delete Language;
    Language = nullptr;
    delete Msge;
    Msge = nullptr;
    // Monitor polls and releases the windows left behind reach their end before the link goes.
    EndDetachedJobs();
    // So do the jobs a window started while it closed (an amplifier released at its close).
    WaitForAllWorkerJobs();
    if (WinComms == comms_.get())
        WinComms = nullptr;
    if (SystemData)
        SystemData->FindWaveChannel_ = nullptr;
    comms_.reset();
    transferHost_.reset();
    // The receive settings go back with the other settings at every end (collection start may
    // have set a unit's result layout; a missing or wrongly sized file is written as the zeros it
    // was read as); a file that is there but could not be read is not replaced.
    if (receive_ && receiveWritable_)
        receive_->Save(TReceiveSettingTable::FileName());
    if (SystemData) {
        // A data folder replaced at start for this run is not written back; one the user chose
        // since (the folder window) is.
        if (!runDataFolder_.isEmpty() && SystemData->Folder_.DataSave == runDataFolder_)
            SystemData->Folder_.DataSave = configuredDataFolder_;
        delete SystemData;
        SystemData = nullptr;
    }
}

void TProgramHost::ApplyLanguage(QWidget *form)
{
    if (Language)
        Language->Apply(form);
}

QString TProgramHost::LanguageText(const QString &section, const QString &key, const QString &def)
{
    return Language ? Language->GetText(section, key, def) : def;
}

bool TProgramHost::Message(int number, TMessageKind kind)
{
    if (!Msge)
        return false;
    switch (kind) {
    case TMessageKind::Information: Msge->Information(number); return true;
    case TMessageKind::Warning: Msge->Warning(number); return true;
    case TMessageKind::Question: return Msge->Question(number, false) == MessageBoxResult::Yes;
    }
    return false;
}

void TProgramHost::WarningDetail(int number, const QString &detail)
{
    if (Msge)
        Msge->WarningDetail(number, detail);
}

bool TProgramHost::OpenSockets() { return comms_ && comms_->OpenSockets(); }

QString TProgramHost::UnopenedPorts() { return comms_ ? comms_->UnopenedPorts() : QString(); }

bool TProgramHost::ReadLanAddress(int *a, int *b, int *c, int *d)
{
    return comms_ && comms_->ReadLanAddress(a, b, d, c);
}

TReceiveThread *TProgramHost::Thread(int line) const
{
    return line >= 0 && line < 4 ? threads_[line].get() : nullptr;
}

void TProgramHost::StartCollection()
{
    collecting_ = true;
    // The units' layouts and the skip of their older results are done by each line's thread at
    // its first visit of a unit: a unit that does not answer never holds up the window. What a
    // unit holds after the newest result stored from it is collected as far as its newest index
    // when collection was last switched off (the note); with no note the last run ended without
    // Collect off, and all of it is collected. A unit the note leaves out was not collected.
    const QString folder = DataFolder();
    int held[kReceiveUnitCount + 1];
    const bool noted = ReadCollectOffNote(folder, held);
    RemoveCollectOffNote(folder);
    if (!noted)
        for (int &v : held)
            v = -1;
    else
        for (int &v : held)
            if (v < 0)
                v = kNotCollected;
    ArmResumingStarts(true, held);
    for (auto &t : threads_)
        t->Start(true);
    transferHost_->SetCollecting(true);
}

void TProgramHost::ArmResumingStarts(bool readKind, const int *heldUpTo, bool lastKnown)
{
    int last[kReceiveUnitCount + 1];
    if (!lastKnown || !LastStoredIndexes(DataFolder(), last))
        for (int &v : last)
            v = -1;
    TUnitStart starts[kReceiveUnitCount];
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if (!receive_->IsEnabled(u))
            continue;
        starts[u - 1].Armed = true;
        starts[u - 1].ReadKind = readKind;
        starts[u - 1].Skip = true;
        const bool collected = heldUpTo[u] != kNotCollected;
        starts[u - 1].LastStored = collected ? last[u] : -1;
        starts[u - 1].HeldUpTo = collected ? heldUpTo[u] : -1;
    }
    ArmUnitStarts(starts);
}

void TProgramHost::UnitsNewest(int *newest)
{
    for (int u = 0; u <= kReceiveUnitCount; ++u)
        newest[u] = -1;
    if (!comms_)
        return;
    for (int u = 1; u <= kReceiveUnitCount; ++u)
        if (receive_->IsEnabled(u))
            if (TReceiveThread *t = Thread(comms_->LineOfUnit(u)))
                newest[u] = t->NewestIndex(u - 1);
}

bool TProgramHost::UnitStartPending(int unit) const
{
    if (!comms_ || unit < 1 || unit > kReceiveUnitCount)
        return false;
    const TReceiveThread *t = Thread(comms_->LineOfUnit(unit));
    return t && t->UnitStartPending(unit - 1);
}

void TProgramHost::ArmUnitStarts(const TUnitStart *starts)
{
    for (int line = 0; line < 4; ++line) {
        if (!threads_[line])
            continue;
        TUnitStart own[kReceiveUnitCount];
        for (int u = 1; u <= kReceiveUnitCount; ++u)
            if (comms_->LineOfUnit(u) == line)
                own[u - 1] = starts[u - 1];
        threads_[line]->ArmUnitStarts(own);
    }
}

void TProgramHost::StopCollection()
{
    const bool was = collecting_;
    collecting_ = false;
    transferHost_->SetCollecting(false);
    for (auto &t : threads_)
        t->Stop();
    if (!was)
        return;
    // Switched off on purpose: the next start collects what the units hold now and skips only
    // what they press from here on.
    int newest[kReceiveUnitCount + 1];
    UnitsNewest(newest);
    WriteCollectOffNote(DataFolder(), newest);
}

void TProgramHost::PrepareThreads()
{
    for (auto &t : threads_)
        t->Start(false);
}

QString TProgramHost::DataFolder() { return SystemData ? SystemData->Folder_.DataSave : QString(); }

void TProgramHost::UseDataFolderForThisRun(const QString &folder)
{
    if (!SystemData)
        return;
    runDataFolder_ = folder;
    SystemData->Folder_.DataSave = folder;
    if (DBModule)
        DBModule->SetDayFiles(folder, SystemData->FileDateFormat());
}

bool TProgramHost::PostjudgeUse() { return SystemData && SystemData->PostjudgeUse_; }

void TProgramHost::SetPostjudgeUse(bool on)
{
    if (SystemData)
        SystemData->PostjudgeUse_ = on;
    // Running threads answer post-judge requests by the switch as it is now.
    for (auto &t : threads_)
        if (t)
            t->SetPostjudgeUse(on);
}

void TProgramHost::SetAreaNumber(int area)
{
    // The settings keep only the four areas; the collection start reads the same value.
    const int checked = area >= 0 && area < kAreaCount ? area : 0;
    if (SystemData)
        SystemData->Folder_.AreaNumber = checked;
    if (transferHost_)
        transferHost_->SetArea(checked);
    for (auto &t : threads_)
        if (t)
            t->SetAreaNumber(checked);
}

QString TProgramHost::LoadUnit(int mode, const QString &text)
{
    return SystemData ? SystemData->LoadUnit(mode, text) : QString();
}

QString TProgramHost::ShortDateFormat()
{
    return SystemData ? SystemData->DateFormat() : QStringLiteral("yyyy/mm/dd");
}

IMainHost::Maintenance TProgramHost::MaintenanceSettings()
{
    Maintenance m;
    if (!SystemData)
        return m;
    const FMAINTENANCE &f = SystemData->Maintenance_;
    m.atStart = f.AtStart != 0;
    m.flg1 = f.Flg1 != 0;
    m.flg2 = f.Flg2 != 0;
    m.optimizationStarting = f.OptimizationStarting != 0;
    m.optimizationFileType = f.OptimizationFileType;
    m.regularTime = f.RegularTime != 0;
    return m;
}

void TProgramHost::DeleteOldDataFiles()
{
    if (!SystemData)
        return;
    THousekeeping rules;
    rules.Flg1 = SystemData->Maintenance_.Flg1 != 0;
    rules.Flg2 = SystemData->Maintenance_.Flg2 != 0;
    rules.SpecifiedDays = SystemData->Maintenance_.SpecifiedDays;
    rules.TotalFileSize = SystemData->Maintenance_.TotalFileSize;
    ::DeleteOldDataFiles(DataFolder(), rules, Now(), ActiveDayFile(),
                         MemoListFolder(ProgramFolder::Path() + QLatin1Char('/')));
}

void TProgramHost::OptimizeMemoList(int fileType)
{
    TFileTypes types;
    types.GetFileTypeInfo(0, 0, DataFolder(), ProgramFolder::Path() + QLatin1Char('/'));
    const QString extension = types.Extension(fileType);
    if (!extension.isEmpty())
        ::OptimizeMemoList(MemoListFolder(ProgramFolder::Path() + QLatin1Char('/')), extension);
}

QDateTime TProgramHost::Now() { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

bool TProgramHost::OpenDocument(const QString &path)
{
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TProgramHost::UnitStatus(int unit, TStatusEntry *entry)
{
    if (unit < 1 || unit > 32)
        return false;
    for (auto &t : threads_) {
        if (!t)
            continue;
        const STUNITSTATUS s = t->UnitStatus(unit - 1);
        if (s.Valid) {
            *entry = TStatusEntry{s.State, s.Error, s.SubCode, s.Program, s.Step};
            return true;
        }
    }
    return false;
}

bool TProgramHost::UnitEnabled(int unit) { return receive_ && receive_->IsEnabled(unit); }

QString TProgramHost::ErrorText(const QString &category, int code) { return TSystemData::ErrorText(category, code); }

void TProgramHost::BroadcastResetRequest()
{
    // The write to all units gets no answer: it is sent three times and nothing more is known.
    constexpr int kErrorResetCode = 2;
    if (comms_)
        comms_->BroadcastResetRequest(kErrorResetCode);
}

// ---- collection ----

int TProgramHost::PendingCount() { return DataManager ? DataManager->PendingCount() : 0; }

int64_t TProgramHost::DroppedCount() { return DataManager ? int64_t(DataManager->LostResultCount()) : 0; }

int64_t TProgramHost::LostWaveCount() { return DataManager ? int64_t(DataManager->LostWaveCount()) : 0; }

QString TProgramHost::LostDetail()
{
    return DataManager ? LostDetailText(*DataManager) : QString();
}

bool TProgramHost::Take()
{
    workProductionKnown_ = false;
    if (std::this_thread::get_id() != guiThread_) {
        // The store's thread takes the settings given since its last result.
        std::lock_guard<std::mutex> lock(settingsMutex_);
        if (givenSettings_)
            storeSettings_ = std::move(givenSettings_);
    }
    if (DataManager && DataManager->Take(*work_, workZone_))
        return true;
    std::memset(static_cast<void *>(work_.get()), 0, sizeof(VMKWAVE));
    workZone_ = STZONEPAIR{};
    return false;
}

const TSystemData &TProgramHost::StoreSettings() const
{
    if (std::this_thread::get_id() == guiThread_ || !storeSettings_)
        return *SystemData;
    return *storeSettings_;
}

void TProgramHost::TakeSettings()
{
    if (!SystemData)
        return;
    std::unique_ptr<TSystemData> copy = SystemData->SettingsCopy();
    std::lock_guard<std::mutex> lock(settingsMutex_);
    givenSettings_ = std::move(copy);
}

QString TProgramHost::ActiveDayFile() const
{
    std::lock_guard<std::mutex> lock(dayFileMutex_);
    return activeDayFile_;
}

void TProgramHost::LoadWorkRecord(const VMKWAVE &wave, const STZONEPAIR &zone)
{
    *work_ = wave;
    workZone_ = zone;
    workProductionKnown_ = false;
}

TResultKey TProgramHost::WorkKey()
{
    return TResultKey{work_->Nume.Spindle, work_->Nume.Index, work_->Nume.Date};
}

int TProgramHost::WorkSampleCount() { return ClampedSampleCount(*work_); }

QString TProgramHost::DayDatabaseName(const QDateTime &collectionTime, const VMKNUME &nume)
{
    const FFOLDER &f = SystemData->Folder_;
    const double production = productionDate_.GetProductionDate(DateText::Encode(collectionTime), nume,
                                                                f.FileUpdateCheck != 0, f.FileUpdateTime);
    return DayFilePath(f.DataSave, SystemData->FileDateFormat(), production);
}

double TProgramHost::WorkProductionDate(const QDateTime &collectionTime)
{
    if (!workProductionKnown_) {
        const FFOLDER &f = StoreSettings().Folder_;
        workProduction_ = productionDate_.GetProductionDate(DateText::Encode(collectionTime), work_->Nume,
                                                            f.FileUpdateCheck != 0, f.FileUpdateTime);
        workProductionKnown_ = true;
    }
    return workProduction_;
}

TStoreOutcome TProgramHost::StoreResult(const QDateTime &collectionTime)
{
    const TSystemData &settings = StoreSettings();
    const QString path = DayFilePath(settings.Folder_.DataSave, settings.FileDateFormat(),
                                     WorkProductionDate(collectionTime));
    const TStoreOutcome outcome = storeDb_->StoreCollected(path, *work_);
    if (outcome == TStoreOutcome::Failed)
        return outcome;
    workDayFile_ = path;
    storeDb_->StoreZoneData(path, *work_, workZone_);
    {
        std::lock_guard<std::mutex> lock(dayFileMutex_);
        activeDayFile_ = path;
    }
    const bool numerical = outcome == TStoreOutcome::Stored;
    const bool withWave = outcome != TStoreOutcome::AlreadyStored && ClampedSampleCount(*work_) > 1;
    if (withWave) {
        *sampleWave_ = *work_;
        sampleWaveValid_ = true;
    }
    if (numerical || withWave) {
        auto entry = std::make_unique<TStoredEntry>();
        entry->wave = *work_;
        entry->zone = workZone_;
        entry->numerical = numerical;
        entry->withWave = withWave;
        std::lock_guard<std::mutex> lock(showMutex_);
        showQueue_.push_back(std::move(entry));
        if (showQueue_.size() > kShowQueueMax)
            showQueue_.pop_front();
    }
    return outcome;
}

void TProgramHost::ShowStored()
{
    std::deque<std::unique_ptr<TStoredEntry>> entries;
    {
        std::lock_guard<std::mutex> lock(showMutex_);
        entries.swap(showQueue_);
    }
    if (entries.empty() || !history_)
        return;
    bool numerical = false;
    int lastSeen[33] = {};     // the position of each unit's newest wave in this pass, from 1
    int position = 0;
    for (const auto &e : entries) {
        ++position;
        if (e->numerical) {
            history_->PushResultHistory(e->wave.Nume);
            options_.views->UpdateWorkMonitor(e->wave);
            numerical = true;
        }
        if (e->withWave) {
            history_->PushWaveHistory(e->wave, e->zone);
            const int unit = e->wave.Nume.Spindle;
            if (unit >= 1 && unit <= 32)
                lastSeen[unit] = position;
        }
    }
    // Each window once per pass: it shows the newest of what it was given. The monitors get
    // their units in the order of their newest waves, so the last one named is the newest.
    if (numerical)
        options_.views->UpdateNumericalView();
    std::vector<std::pair<int, int>> units;
    for (int unit = 1; unit <= 32; ++unit)
        if (lastSeen[unit] > 0)
            units.emplace_back(lastSeen[unit], unit);
    std::sort(units.begin(), units.end());
    for (const auto &u : units) {
        options_.views->UpdateWaveMonitor(u.second);
        options_.views->UpdateMultiWave(u.second);
    }
}

void TProgramHost::SetStoreFailing(bool failing)
{
    if (DataManager && DataManager->StoreFailing() != failing)
        DataManager->SetStoreFailing(failing);
}

bool TProgramHost::WriteNumericalCsv(const QDateTime &t, QString *file)
{
    const TSystemData &settings = StoreSettings();
    const double production = WorkProductionDate(t);
    // The default writers on the store's settings; a given set as it is.
    TCsvWriters own(&settings);
    ICsvWriters &csv = options_.csv == &csvWriters_ ? own : *options_.csv;
    if (csv.WriteNumericalCsv(QString(), *work_, work_->Nume, production))
        return true;
    if (file)
        *file = settings.NumericalCsvPath(production);
    return false;
}

bool TProgramHost::WriteWaveCsv(const QDateTime &t, QString *file)
{
    const TSystemData &settings = StoreSettings();
    const double production = WorkProductionDate(t);
    // The default writers on the store's settings; a given set as it is.
    TCsvWriters own(&settings);
    ICsvWriters &csv = options_.csv == &csvWriters_ ? own : *options_.csv;
    if (csv.WriteWaveCsv(*work_, production))
        return true;
    if (file)
        *file = TSystemData::WaveCsvPath(settings.WaveCsvDayFolder(production),
                                         settings.MakeWaveCsvName(work_->Nume, production));
    return false;
}

TCsvOwed TProgramHost::WorkCsvOwed(bool wave)
{
    const TSystemData &settings = StoreSettings();
    const QString file = wave ? TSystemData::WaveCsvPath(settings.WaveCsvDayFolder(workProduction_),
                                                         settings.MakeWaveCsvName(work_->Nume, workProduction_))
                              : settings.NumericalCsvPath(workProduction_);
    return TCsvOwed{workDayFile_, WorkKey(), workProduction_, file};
}

TCsvCatchUp TProgramHost::WriteOwedCsv(const TCsvOwed &owed, bool wave, QString *file)
{
    // The row as it is now: a wave added to it since is in it.
    VMKNUME key {};
    key.Spindle = owed.key.unit;
    key.Index = owed.key.index;
    key.Date = owed.key.date;
    int32_t recNo = 0;
    if (owed.dayFile.isEmpty() || storeDb_->ListRecNos(owed.dayFile, storeDb_->KeyClause(key), 1, &recNo) != 1
        || !storeDb_->ReadRecord(owed.dayFile, recNo, nullptr, *owedWave_))
        return TCsvCatchUp::Gone;
    const TSystemData &settings = StoreSettings();
    TCsvWriters own(&settings);
    ICsvWriters &csv = options_.csv == &csvWriters_ ? own : *options_.csv;
    if (wave ? csv.WriteWaveCsv(*owedWave_, owed.productionDate)
             : csv.WriteNumericalCsv(QString(), *owedWave_, owedWave_->Nume, owed.productionDate))
        return TCsvCatchUp::Written;
    if (file)
        *file = wave ? TSystemData::WaveCsvPath(settings.WaveCsvDayFolder(owed.productionDate),
                                                settings.MakeWaveCsvName(owedWave_->Nume, owed.productionDate))
                     : settings.NumericalCsvPath(owed.productionDate);
    return TCsvCatchUp::Failed;
}

bool TProgramHost::WriteSampleCsv(QString *file)
{
    if (!sampleWaveValid_)
        return true;
    const TSystemData &settings = StoreSettings();
    // The default writers on the store's settings; a given set as it is.
    TCsvWriters own(&settings);
    ICsvWriters &csv = options_.csv == &csvWriters_ ? own : *options_.csv;
    if (csv.WriteSampleCsv(*sampleWave_))
        return true;
    if (file)
        *file = FieldText(settings.CsvSetting_.SampleCSV_FileName);
    return false;
}

bool TProgramHost::NumericalCsvOn() { return StoreSettings().CsvSetting_.Numerical != 0; }
bool TProgramHost::WaveCsvOn() { return StoreSettings().CsvSetting_.Wave != 0; }
bool TProgramHost::SampleCsvOn() { return StoreSettings().CsvSetting_.SampleCSV_Use != 0; }
bool TProgramHost::DiskCheckOn() { return SystemData->Folder_.WriteStepCheck != 0; }
int TProgramHost::StopSizeMB() { return SystemData->Folder_.WriteStopRemainderSize; }

bool TProgramHost::FreeSpaceMB(int64_t *freeMB)
{
    return GetDiskSpaceMB(DataFolder(), nullptr, freeMB);
}
