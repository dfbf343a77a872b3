#include "WaveListing.h"

#include "ResultList.h"

#include <QTimer>

#include <algorithm>

int WaveListStep(int count)
{
    return std::clamp(int(count * 0.01), 1, 10);
}

TWaveListing::TWaveListing(QObject *parent) : QObject(parent) {}

TWaveListing::~TWaveListing() = default;

bool TWaveListing::Start(const QString &path, const SearchCondition &condition)
{
    if (running_)
        return false;
    ++generation_;
    running_ = true;
    listing_ = true;
    path_ = path;
    condition_ = condition;
    rows_.clear();
    index_ = 0;
    count_ = 0;
    counted_ = false;
    step_ = 1;
    longestSliceNs_ = 0;
    reader_ = std::make_unique<TResultListReader>();
    Schedule();
    return true;
}

void TWaveListing::Stop()
{
    // Only the flag: the listing notices it at its next slice, in the event loop.
    listing_ = false;
}

void TWaveListing::Schedule()
{
    QTimer::singleShot(0, this, [this, g = generation_] { RunSlice(g); });
}

void TWaveListing::RunSlice(int generation)
{
    if (generation != generation_)
        return;
    if (!listing_) {
        Finish(Stopped);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    if (!counted_) {
        // The count (the row numbers in date-time order) is a pass of its own: on a large day file
        // it takes as long as a slice of rows.
        counted_ = true;
        count_ = std::max(reader_->Open(path_, condition_), 0);
        step_ = WaveListStep(count_);
        rows_.reserve(size_t(count_));
        emit Counted(count_);
        longestSliceNs_ = std::max(longestSliceNs_, timer.nsecsElapsed());
        if (generation != generation_)
            return;         // a handler of Counted ended the listing
        Schedule();
        return;
    }
    const int first = int(rows_.size());
    bool failed = false, end = false;
    while (listing_) {
        if (index_ >= count_) {
            end = true;
            break;
        }
        VMKNUME row;
        const TResultListReader::TStep got = reader_->Next(row);
        if (got == TResultListReader::End) {
            end = true;
            break;
        }
        if (got == TResultListReader::Failed) {
            failed = true;
            break;
        }
        // A row whose numerical part cannot be decoded (or that went meanwhile) is left out.
        if (got == TResultListReader::Row)
            rows_.push_back(row);
        const int i = index_++;
        if (IsLoadRefreshRow(i, count_, step_)) {
            emit Progress(LoadProgressText(i, count_));
            if (timer.elapsed() >= budgetMs_)
                break;
        }
    }
    if (int(rows_.size()) > first)
        emit RowsAdded(first, int(rows_.size()) - first);
    // With what the window did with the rows: the slice is the time the event loop waited.
    longestSliceNs_ = std::max(longestSliceNs_, timer.nsecsElapsed());
    if (failed)
        Finish(Failed);
    else if (end)
        Finish(Done);
    else if (!listing_)
        Finish(Stopped);
    else
        Schedule();
}

void TWaveListing::Finish(TOutcome outcome)
{
    ++generation_;
    running_ = false;
    listing_ = false;
    reader_.reset();        // its connection goes with it
    emit Finished(outcome);
}
