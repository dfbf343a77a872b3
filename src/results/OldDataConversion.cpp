#include "OldDataConversion.h"

#include "Compress.h"
#include "DBModule.h"
#include "Progress.h"
#include "SystemData.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The waves of an old set, read and packed (deflate, most of a wave's cost) on worker threads
// ahead of their stores and handed to the storing thread one by one in the file's order, so the
// target gets the same rows in the same order as storing each wave in turn would give. The
// workers start with the conversion: the waves are packed while the records are stored.
class TWavesAhead {
public:
    struct TWave {
        int Index = -1;
        bool Ready = false;
        bool Read = false;
        TOldWaveRead Why = OLDWAVE_READ;
        VMKNUME Nume {};            // the wave's own record: its key
        int Samples = 0;
        QByteArray Packed;          // empty when it could not be packed
    };

    TWavesAhead(const QString &oldPath, int waves)
        : path_(oldPath), end_(waves), slots_(kSlots)
    {
        const int workers = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 7);
        for (int t = 0; t < workers; ++t) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error &) {
                break;   // fewer workers, or none: Next packs what no worker has taken
            }
        }
    }

    ~TWavesAhead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

    TWavesAhead(const TWavesAhead &) = delete;
    TWavesAhead &operator=(const TWavesAhead &) = delete;

    // Wave i, the one after the last one asked for (0 first); valid until the next call.
    const TWave &Next(int i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (i > 0) {
            // The previous wave's place is free for a wave kSlots further on.
            slots_[size_t((i - 1) % kSlots)].Ready = false;
            handedOver_ = i;
            changed_.notify_all();
        }
        TWave &w = slots_[size_t(i % kSlots)];
        if (taken_ <= i) {
            // No worker has it (none could start, or they are all behind): this thread packs it.
            taken_ = i + 1;
            lock.unlock();
            if (!own_)
                own_ = std::make_unique<TPacker>();
            Fill(*own_, i, w);
            lock.lock();
            w.Ready = true;
            return w;
        }
        changed_.wait(lock, [&w, i] { return w.Ready && w.Index == i; });
        return w;
    }

private:
    static constexpr int kSlots = 256;

    // What one thread needs to read and pack a wave.
    struct TPacker {
        TOldDataFiles Files;
        std::unique_ptr<VMKWAVE> Wave = std::make_unique<VMKWAVE>();
        TCompress Zip;
        TPacker() { Files.KeepWaveFilesOpen(true); }
    };

    void Fill(TPacker &p, int i, TWave &w)
    {
        w.Index = i;
        w.Read = p.Files.ReadOldWave(path_, i, *p.Wave, &w.Why);
        w.Packed = w.Read ? TDBModule::PackWave(*p.Wave, p.Zip) : QByteArray();
        w.Nume = p.Wave->Nume;
        w.Samples = w.Read ? ClampedSampleCount(*p.Wave) : 0;
        // No index record or no wave data: none of the rest can be read either.
        if (!w.Read && w.Why != OLDWAVE_INVALID && w.Why != OLDWAVE_REFUSED) {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = std::min(end_, i + 1);
        }
    }

    void Work()
    {
        TPacker p;
        for (;;) {
            int i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || taken_ >= end_ || taken_ < handedOver_ + kSlots; });
                if (stop_ || taken_ >= end_)
                    return;
                i = taken_++;
            }
            // The place of wave i is this thread's alone until it is marked ready: the wave
            // kSlots before it has been handed over and nobody asks for i before it is ready.
            TWave &w = slots_[size_t(i % kSlots)];
            Fill(p, i, w);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                w.Ready = true;
            }
            changed_.notify_all();
        }
    }

    const QString path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int taken_ = 0;             // the next wave a thread takes
    int handedOver_ = 0;        // waves before this one are done with
    int end_;                   // no wave from here on is read
    std::vector<TWave> slots_;
    std::vector<std::thread> threads_;
    std::unique_ptr<TPacker> own_;
};

TOldDataConversion::TOldDataConversion(TDBModule &db, const QString &oldPath, const QString &target)
    : db_(db), oldPath_(oldPath), target_(target), wave_(std::make_unique<VMKWAVE>())
{
    const QString numerical = TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dnd"));
    summary_.Records = int(TSystemData::FileSizeOf(numerical) / OLD_NUMERICAL_SIZE);
    summary_.Waves = int(TSystemData::FileSizeOf(TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dgi")))
                         / OLD_INDEX_SIZE);
    VMKNUME unused {};
    files_.ReadOldNumerical(numerical, RECORD_OPEN, unused);
    if (summary_.Waves > 0)
        ahead_ = std::make_unique<TWavesAhead>(oldPath, summary_.Waves);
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
    while (phase_ == Phase::Waves && ahead_ && nextWave_ < summary_.Waves) {
        const int index = nextWave_++;
        const TWavesAhead::TWave &w = ahead_->Next(index);
        if (w.Read) {
            OpenBatch();
            if (db_.StorePackedWave(target_, w.Nume, w.Samples, w.Packed)) {
                ++summary_.WavesStored;
                ++batchWaves_;
            }
            else
                ++summary_.WavesFailed;
            return true;
        }
        if (w.Why == OLDWAVE_INVALID) {
            ++summary_.WavesFailed;
            return true;
        }
        if (w.Why == OLDWAVE_REFUSED) {
            // Skipped and counted; the pass goes on with the next wave.
            ++summary_.WavesSkipped;
            return true;
        }
        // No index record or no wave data: none of the rest can be read either.
        summary_.WavesFailed += summary_.Waves - index;
        nextWave_ = summary_.Waves;
    }
    phase_ = Phase::Done;
    ahead_.reset();
    return false;
}

void TOldDataConversion::Cancel()
{
    summary_.Cancelled = true;
    if (phase_ == Phase::Numerical) {
        VMKNUME unused {};
        files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    }
    ahead_.reset();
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
