#pragma once
// The listing of a day file's results with a wave, shared by the data-select dialog and the
// reference-wave picker: the count first, then the rows in date-time order, read in slices from
// the event loop (never a nested loop), so the user can scroll, select and Cancel meanwhile and a
// window never closes or lists again under a running slice.
#include "ResultListLoad.h"
#include "ResultSearch.h"
#include "VmkRecords.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The progress step of a listing of count rows: trunc(count x 0.01), at least 1, at most 10.
int WaveListStep(int count);

class TWaveListing : public QObject {
    Q_OBJECT
public:
    enum TOutcome {
        Done,       // every counted row was read (rows that could not be decoded are left out)
        Stopped,    // Stop: the rows read so far stay
        Failed,     // the file could no longer be read; the rows read so far stay
    };

    explicit TWaveListing(QObject *parent = nullptr);
    ~TWaveListing() override;

    // Starts the listing of path for the condition: the first pass from the event loop counts the
    // rows (Counted), the next ones read them in slices; the rows of an earlier listing go. False,
    // and nothing changed, while a listing runs: Stop it and start the next one from Finished. A
    // file that cannot be read lists as 0 rows (Finished: Done).
    bool Start(const QString &path, const SearchCondition &condition);
    // The listing ends before its next row; Finished(Stopped) follows from the event loop.
    void Stop();

    // From Start until Finished, a stopped listing included.
    bool IsListing() const { return running_; }
    QString Path() const { return path_; }
    // The rows that matched when counted (0 before, and when the file could not be read).
    int Count() const { return count_; }
    int Step() const { return step_; }
    const std::vector<VMKNUME> &Rows() const { return rows_; }

    // A slice reads at least one progress step of rows and goes on while it is within this
    // budget (0: exactly one step), then returns to the event loop.
    void SetSliceBudgetMs(int ms) { budgetMs_ = ms; }
    // The longest a slice took in this listing (benchmarks).
    qint64 LongestSliceNs() const { return longestSliceNs_; }

signals:
    void Counted(int count);
    void RowsAdded(int first, int count);
    // "%1.0f %%" at every progress step.
    void Progress(const QString &text);
    void Finished(int outcome);

private:
    void Schedule();
    void RunSlice(int generation);
    void Finish(TOutcome outcome);

    std::unique_ptr<TResultListReader> reader_;
    QString path_;
    SearchCondition condition_;
    bool counted_ = false;
    std::vector<VMKNUME> rows_;
    int count_ = 0;
    int step_ = 1;
    int index_ = 0;             // next row of the count, decoded or not
    bool running_ = false;
    bool listing_ = false;      // the flag Stop clears
    int generation_ = 0;        // a scheduled slice of an ended listing does nothing
    int budgetMs_ = 25;
    qint64 longestSliceNs_ = 0;
};
