#include "OldDataConversion.h"

#include "DBModule.h"
#include "Progress.h"
#include "SystemData.h"

#include "Compress.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

TOldDataConversion::TOldDataConversion(TDBModule &db, const QString &oldPath, const QString &target)
    : db_(db), oldPath_(oldPath), target_(target), wave_(std::make_unique<VMKWAVE>())
{
    const QString numerical = TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dnd"));
    summary_.Records = int(TSystemData::FileSizeOf(numerical) / OLD_NUMERICAL_SIZE);
    summary_.Waves = int(TSystemData::FileSizeOf(TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dgi")))
                         / OLD_INDEX_SIZE);
    VMKNUME unused {};
    files_.ReadOldNumerical(numerical, RECORD_OPEN, unused);
    files_.KeepWaveFilesOpen(true);
}

TOldDataConversion::~TOldDataConversion()
{
    CommitBatch();
    VMKNUME unused {};
    files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
}

void TOldDataConversion::EndNumericalPass()
{
    VMKNUME unused {};
    files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    // Whole records the file held but the reader did not get (an error, or a file cut meanwhile).
    if (recordsRead_ < summary_.Records)
        summary_.RecordsFailed += summary_.Records - recordsRead_;
    phase_ = Phase::Waves;
}

bool TOldDataConversion::Step()
{
    if (phase_ == Phase::Numerical) {
        if (recordsRead_ < summary_.Records && files_.ReadOldNumerical(QString(), RECORD_NEXT, wave_->Nume)) {
            ++recordsRead_;
            // A record no pressing can have (unit, program, date) is refused, not stored.
            if (!files_.LastRecordValid()) {
                ++summary_.RecordsFailed;
                return true;
            }
            OpenBatch();
            if (db_.StoreNumerical(target_, wave_->Nume)) {
                ++summary_.RecordsStored;
                ++batchRecords_;
            }
            else
                ++summary_.RecordsFailed;
            return true;
        }
        EndNumericalPass();
    }
    while (phase_ == Phase::Waves) {
        if (ahead_.empty())
            ReadAhead();
        if (ahead_.empty())
            break;
        TAheadWave a = std::move(ahead_.front());
        ahead_.pop_front();
        if (a.Wave) {
            OpenBatch();
            if (db_.StorePackedWave(target_, *a.Wave, a.Packed)) {
                ++summary_.WavesStored;
                ++batchWaves_;
            }
            else
                ++summary_.WavesFailed;
            return true;
        }
        if (a.Why == OLDWAVE_INVALID) {
            ++summary_.WavesFailed;
            return true;
        }
        if (a.Why == OLDWAVE_REFUSED) {
            // Skipped and counted; the pass goes on with the next wave.
            ++summary_.WavesSkipped;
            return true;
        }
        // No index record or no wave data: none of the rest can be read either.
        summary_.WavesFailed += summary_.Waves - a.Index;
        ahead_.clear();
    }
    phase_ = Phase::Done;
    files_.KeepWaveFilesOpen(false);
    return false;
}

void TOldDataConversion::ReadAhead()
{
    // Packing (deflate) is most of a wave's cost; the stores themselves go one by one on this
    // thread, in the file's order, so the target gets the same rows in the same order.
    constexpr int kAhead = 128;
    while (int(ahead_.size()) < kAhead && nextWave_ < summary_.Waves) {
        TAheadWave a;
        a.Index = nextWave_++;
        a.Wave = std::make_unique<VMKWAVE>();
        const bool read = files_.ReadOldWave(oldPath_, a.Index, *a.Wave, &a.Why);
        if (!read)
            a.Wave.reset();
        const bool end = !read && a.Why != OLDWAVE_INVALID && a.Why != OLDWAVE_REFUSED;
        ahead_.push_back(std::move(a));
        if (end) {
            nextWave_ = summary_.Waves;
            break;
        }
    }
    std::vector<TAheadWave *> todo;
    for (TAheadWave &a : ahead_)
        if (a.Wave)
            todo.push_back(&a);
    if (todo.empty())
        return;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    while (int(packers_.size()) < threads)
        packers_.push_back(std::make_unique<TCompress>());
    std::atomic<size_t> next {0};
    auto work = [&todo, &next](TCompress *zip) {
        for (size_t i = next++; i < todo.size(); i = next++)
            todo[i]->Packed = TDBModule::PackWave(*todo[i]->Wave, *zip);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads && size_t(t) < todo.size(); ++t) {
        try {
            pool.emplace_back(work, packers_[size_t(t)].get());
        } catch (const std::system_error &) {
            break;   // fewer threads, or this one alone: the waves are packed all the same
        }
    }
    work(packers_[0].get());
    for (std::thread &t : pool)
        t.join();
}

void TOldDataConversion::Cancel()
{
    summary_.Cancelled = true;
    if (phase_ == Phase::Numerical) {
        VMKNUME unused {};
        files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    }
    files_.KeepWaveFilesOpen(false);
    ahead_.clear();
    phase_ = Phase::Done;
}

void TOldDataConversion::BeginBatch()
{
    batchWanted_ = true;
}

void TOldDataConversion::OpenBatch()
{
    // The first store makes the target (an old set without a record makes none); the batch
    // begins once it is there. Without a batch (a target that cannot be written) every store
    // goes alone and fails alone.
    if (!batchWanted_ || batchOpen_ || !QFileInfo::exists(target_))
        return;
    batchOpen_ = db_.BeginBatch(target_);
    batchRecords_ = 0;
    batchWaves_ = 0;
}

void TOldDataConversion::CommitBatch()
{
    if (batchOpen_ && !db_.CommitBatch()) {
        summary_.RecordsStored -= batchRecords_;
        summary_.RecordsFailed += batchRecords_;
        summary_.WavesStored -= batchWaves_;
        summary_.WavesFailed += batchWaves_;
    }
    batchOpen_ = false;
    batchWanted_ = false;
    batchRecords_ = 0;
    batchWaves_ = 0;
}

TConversionSummary ConvertOldDataSet(TDBModule &db, const QString &oldPath, const QString &target,
                                     IProgress &progress, const std::function<void()> &pump, int batchRows,
                                     int batchMs)
{
    TOldDataConversion conversion(db, oldPath, target);
    progress.StartProgress(conversion.Steps());
    conversion.BeginBatch();
    QElapsedTimer batch;
    batch.start();
    int inBatch = 0;
    for (;;) {
        if (progress.Cancelled()) {
            conversion.Cancel();
            break;
        }
        if (!conversion.Step())
            break;
        progress.StepProgress();
        if (++inBatch >= batchRows || batch.elapsed() >= batchMs) {
            conversion.CommitBatch();
            if (pump)
                pump();
            conversion.BeginBatch();
            inBatch = 0;
            batch.restart();
        }
    }
    conversion.CommitBatch();
    return conversion.Summary();
}
