#include "OldDataConversion.h"

#include "Compress.h"
#include "DBModule.h"
#include "Progress.h"
#include "SystemData.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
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
            PackHere(lock, i);
            return w;
        }
        while (!(w.Ready && w.Index == i)) {
            // Rather than wait idle, this thread packs a wave further on that no worker has
            // taken yet: on a busy machine the workers get less time than the waves need.
            if (!stop_ && taken_ < end_ && taken_ < handedOver_ + kSlots) {
                PackHere(lock, taken_++);
                changed_.notify_all();
                continue;
            }
            changed_.wait(lock);
        }
        return w;
    }

private:
    static constexpr int kSlots = 256;

    // What one thread needs to read and pack a wave.
    struct TPacker {
        TOldDataFiles Files;
        std::unique_ptr<VMKWAVE> Wave = std::make_unique<VMKWAVE>();
        TCompress Zip;
        std::vector<uint8_t> Blob = std::vector<uint8_t>(size_t(WAVE_BLOB_SIZE));
        std::vector<char> Packed = std::vector<char>(size_t(DB_WORK_BUFFER_SIZE));
        TPacker() { Files.KeepWaveFilesOpen(true); }
    };

    // Wave i, taken by this thread, packed outside the lock and marked ready under it again.
    void PackHere(std::unique_lock<std::mutex> &lock, int i)
    {
        TWave &w = slots_[size_t(i % kSlots)];
        lock.unlock();
        if (!own_)
            own_ = std::make_unique<TPacker>();
        Fill(*own_, i, w);
        lock.lock();
        w.Ready = true;
    }

    void Fill(TPacker &p, int i, TWave &w)
    {
        w.Index = i;
        w.Read = p.Files.ReadOldWave(path_, i, *p.Wave, &w.Why);
        w.Packed = w.Read ? TDBModule::PackWave(*p.Wave, p.Zip, p.Blob.data(), p.Packed.data()) : QByteArray();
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

namespace {

// What the day database tells rows apart by: unit, index and the date-time as stored (to the
// second).
struct TRowKey {
    int32_t Spindle = 0;
    int32_t Index = 0;
    std::array<char, 19> Stamp {};
    bool operator==(const TRowKey &o) const { return Spindle == o.Spindle && Index == o.Index && Stamp == o.Stamp; }
    bool operator!=(const TRowKey &o) const { return !(*this == o); }
};

TRowKey RowKey(const VMKNUME &n)
{
    TRowKey key;
    key.Spindle = n.Spindle;
    key.Index = n.Index;
    const QString stamp = TDBModule::TimestampText(n.Date);
    for (size_t i = 0; i < key.Stamp.size() && i < size_t(stamp.size()); ++i)
        key.Stamp[i] = char(stamp[qsizetype(i)].unicode());
    return key;
}

struct TRowKeyHash {
    size_t operator()(const TRowKey &k) const
    {
        return std::hash<std::string_view>()(std::string_view(k.Stamp.data(), k.Stamp.size()))
               ^ (size_t(uint32_t(k.Spindle)) * 0x9E3779B97F4A7C15ull) ^ (size_t(uint32_t(k.Index)) << 7);
    }
};

} // namespace

// Wave i is taken for record i while the set keeps that order. It goes into the record's row
// with the record (one insert instead of an insert and an update later) when nothing the wave
// pass does before wave i can change that row: its key is the record's, and no wave before it
// had that key. Every other wave taken is held, and the wave pass stores it as it stores any.
struct TOldDataConversion::TPairing {
    // A wave stored with its record, and its row's key.
    struct TStored {
        int Wave = 0;
        int32_t Spindle = 0;
        int32_t Index = 0;
        double Date = 0;
    };
    static constexpr size_t kMostHeld = 256;

    bool On = true;
    int Taken = 0;                                  // waves 0 .. Taken - 1 are taken
    std::map<int, TWavesAhead::TWave> Held;         // taken, not stored with a record
    std::vector<TStored> Stored;                    // in wave order
    std::vector<TWavesAhead::TWave> InBatch;        // stored in the open batch, in wave order
    std::unordered_set<TRowKey, TRowKeyHash> Keys;  // of the waves taken that were read
};

TOldDataConversion::TOldDataConversion(TDBModule &db, const QString &oldPath, const QString &target)
    : db_(db), oldPath_(oldPath), target_(target), wave_(std::make_unique<VMKWAVE>()),
      pairing_(std::make_unique<TPairing>())
{
    const QString numerical = TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dnd"));
    summary_.Records = int(TSystemData::FileSizeOf(numerical) / OLD_NUMERICAL_SIZE);
    summary_.Waves = int(TSystemData::FileSizeOf(TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dgi")))
                         / OLD_INDEX_SIZE);
    VMKNUME unused {};
    files_.ReadOldNumerical(numerical, RECORD_OPEN, unused);
    if (summary_.Waves > 0) {
        ahead_ = std::make_unique<TWavesAhead>(oldPath, summary_.Waves);
        const size_t pairs = size_t(std::min(summary_.Records, summary_.Waves));
        pairing_->Stored.reserve(pairs);
        pairing_->Keys.reserve(pairs);
    }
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
            StoreRecord(recordsRead_++);
            return true;
        }
        EndNumericalPass();
    }
    while (phase_ == Phase::Waves && ahead_ && nextWave_ < summary_.Waves) {
        const int index = nextWave_++;
        TWavesAhead::TWave held;
        if (index < pairing_->Taken) {
            const auto it = pairing_->Held.find(index);
            if (it == pairing_->Held.end()) {
                // Stored with its record; when that was in the open batch, the batch's commit
                // decides for both.
                ++summary_.WavesStored;
                if (!pairing_->InBatch.empty() && index >= pairing_->InBatch.front().Index)
                    ++batchWaves_;
                return true;
            }
            held = std::move(it->second);
            pairing_->Held.erase(it);
        }
        const TWavesAhead::TWave &w = index < pairing_->Taken ? held : ahead_->Next(index);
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
        // A wave that could not be taken out again is in its row: it counts as stored.
        const int kept = DropPairedFrom(index);
        summary_.WavesFailed -= kept;
        summary_.WavesStored += kept;
    }
    phase_ = Phase::Done;
    ahead_.reset();
    return false;
}

void TOldDataConversion::StoreRecord(int position)
{
    TPairing &p = *pairing_;
    const VMKNUME &record = wave_->Nume;
    const TWavesAhead::TWave *w = nullptr;
    bool pairs = false;
    if (p.On && ahead_ && position == p.Taken && position < summary_.Waves) {
        w = &ahead_->Next(position);
        p.Taken = position + 1;
        if (w->Read) {
            const TRowKey key = RowKey(w->Nume);
            const bool first = p.Keys.insert(key).second;
            if (key != RowKey(record))
                p.On = false;       // the set is not in that order: the wave pass pairs the rest
            else
                pairs = first && w->Samples > 0 && !w->Packed.isEmpty();
        } else if (w->Why != OLDWAVE_INVALID && w->Why != OLDWAVE_REFUSED) {
            p.On = false;           // none of the waves after it can be read
        }
    } else {
        p.On = false;
    }
    if (!p.On)
        std::unordered_set<TRowKey, TRowKeyHash>().swap(p.Keys);    // not looked at again
    // A record no pressing can have (unit, program, date) is refused, not stored.
    const bool valid = files_.LastRecordValid();
    if (valid) {
        OpenBatch();
        TDBModule::TRowStore stored = TDBModule::TRowStore::Failed;
        if (pairs)
            stored = db_.StoreNumericalWithWave(target_, record, w->Samples, w->Packed);
        if (stored == TDBModule::TRowStore::Stored) {
            p.Stored.push_back({w->Index, record.Spindle, record.Index, record.Date});
            p.InBatch.push_back(*w);
            w = nullptr;
        } else if (stored == TDBModule::TRowStore::Failed) {
            // The record alone, as it is stored without a wave; a wave of it waits for the wave pass.
            stored = db_.StoreNumerical(target_, record) ? TDBModule::TRowStore::Stored : stored;
        }
        if (stored != TDBModule::TRowStore::Failed) {
            ++summary_.RecordsStored;
            ++batchRecords_;
        } else {
            ++summary_.RecordsFailed;
        }
    } else {
        ++summary_.RecordsFailed;
    }
    if (w) {
        p.Held.emplace(w->Index, *w);
        if (p.Held.size() >= TPairing::kMostHeld)
            p.On = false;
    }
}

int TOldDataConversion::DropPairedFrom(int first)
{
    // The rows stored so far are settled first, so that the drops go in a batch of their own and
    // a failed commit of it is known to have left every one of those waves where it was.
    CommitBatch();
    BeginBatch();
    std::vector<TPairing::TStored> &stored = pairing_->Stored;
    int dropped = 0;
    int kept = 0;
    while (!stored.empty() && stored.back().Wave >= first) {
        OpenBatch();
        VMKNUME key {};
        key.Spindle = stored.back().Spindle;
        key.Index = stored.back().Index;
        key.Date = stored.back().Date;
        if (db_.DropWave(target_, key))
            ++dropped;
        else
            ++kept;
        stored.pop_back();
    }
    const bool committed = !batchOpen_ || db_.CommitBatch();
    batchOpen_ = false;
    batchWanted_ = false;
    return committed ? kept : kept + dropped;
}

void TOldDataConversion::Cancel()
{
    summary_.Cancelled = true;
    if (phase_ == Phase::Numerical) {
        VMKNUME unused {};
        files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    }
    ahead_.reset();
    // What the wave pass had not reached is not converted; a wave that could not be taken out
    // again is in its row and counts as stored.
    summary_.WavesStored += DropPairedFrom(phase_ == Phase::Numerical ? 0 : nextWave_);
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
        // The rows went with the waves stored in them: the wave pass stores those waves as it
        // stores the waves of rows that were not there.
        TPairing &p = *pairing_;
        if (phase_ != Phase::Done) {
            p.Stored.resize(p.Stored.size() - p.InBatch.size());
            for (TWavesAhead::TWave &w : p.InBatch) {
                // A wave the pass has counted already is counted as failed with the batch.
                if (w.Index >= nextWave_)
                    p.Held.emplace(w.Index, std::move(w));
            }
        }
    }
    pairing_->InBatch.clear();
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
