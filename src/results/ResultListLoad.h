#pragma once
// The rows of a day file for a search condition, in date-time order, read for a list that a
// window fills while the program goes on between rows. The row numbers come first, in order, from
// the key index (no wave is carried through the sort), so their number is the count of the
// load; the rows then come in small batches, each read whole on the reader's one connection (a
// file whose rows are not in time order is walked in the order of its rows instead, a step at a
// time). No read stays open between two batches: the collection stores into the file meanwhile
// (also where the journal would make a reader block it), and no other walk, of this window or
// another one, is disturbed.
#include "DBModule.h"
#include "ResultSearch.h"

#include <QString>

#include <cstdint>
#include <vector>

// After MoveNext gave false: whether the cursor failed rather than ran out of rows.
bool CursorFailed(const MDBFIND &cursor);

class TResultListReader {
public:
    enum TStep {
        Row,        // the next result
        Skipped,    // the next row could not be decoded (or went meanwhile)
        End,        // no row left
        Failed,     // the file could no longer be read; the load ends here
    };

    // scanRows: rows per step of the walk through a file out of time order.
    explicit TResultListReader(int scanRows = kScanRows) : scanRows_(scanRows > 0 ? scanRows : kScanRows) {}
    TResultListReader(const TResultListReader &) = delete;
    TResultListReader &operator=(const TResultListReader &) = delete;

    // Lists the rows of table Data for the condition: their count, or -1 when the file or the
    // statement failed (LastError says why).
    int Open(const QString &path, const SearchCondition &condition);
    TStep Next(VMKNUME &result);
    int Count() const { return int(recNos_.size()); }
    int Position() const { return int(next_); }
    // Rows the walk did not reach because the file could not be read further (0 unless a step
    // gave Failed): a failed load is never taken for a whole one.
    int Unreached() const { return unreached_; }
    QString LastError() const { return error_; }

    // Rows read per batch by their row numbers.
    static constexpr int kBatchRows = 256;
    // Rows read per step of the walk through a file out of time order.
    static constexpr int kScanRows = 4096;

private:
    // Reads what the row at next_ needs: a step of the walk, then its batch when it is still
    // not read.
    bool ReadMore();
    bool ReadBatch();
    bool ScanStep();
    bool Fail();

    TDBModule db_;              // decodes with DecodeRow; its own buffers and zlib states
    MDBFIND reader_;            // the load's one read connection, from Open to the last batch
    QString path_;
    QString error_;
    std::vector<int32_t> recNos_;
    size_t next_ = 0;
    int unreached_ = 0;
    // Per row in list order: its result, and whether it is not read yet (0), read (1), or gone
    // or not decodable (2).
    std::vector<VMKNUME> rows_;
    std::vector<char> state_;
    // A file out of time order is read in the order of its rows, a step at a time, instead of
    // looking each row up where it lies: the rows' places by row number, and how far the walk is.
    bool scan_ = false;
    std::vector<std::pair<int32_t, uint32_t>> byRecNo_;
    size_t scanned_ = 0;        // entries of byRecNo_ the walk has passed
    int scanRows_ = kScanRows;
};
