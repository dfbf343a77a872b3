#pragma once
// The rows of a day file for a search condition, in date-time order, read for a list that a
// window fills while the program goes on between rows. The row numbers come first, in order, from
// the key index (no wave is carried through the sort), so their number is the count of the
// load; the rows then come in small batches, each read whole on the reader's one connection. No
// read stays open between two batches: the collection stores into the file meanwhile (also where
// the journal would make a reader block it), and no other walk, of this window or another one,
// is disturbed.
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

    TResultListReader() = default;
    TResultListReader(const TResultListReader &) = delete;
    TResultListReader &operator=(const TResultListReader &) = delete;

    // Lists the rows of table Data for the condition: their count, or -1 when the file or the
    // statement failed (LastError says why).
    int Open(const QString &path, const SearchCondition &condition);
    TStep Next(VMKNUME &result);
    int Count() const { return int(recNos_.size()); }
    int Position() const { return int(next_); }
    QString LastError() const { return error_; }

    // Rows read per batch.
    static constexpr int kBatchRows = 256;

private:
    bool ReadBatch();

    TDBModule db_;              // decodes with DecodeRow; its own buffers and zlib states
    MDBFIND reader_;            // the load's one read connection, from Open to the last batch
    QString path_;
    QString error_;
    std::vector<int32_t> recNos_;
    size_t next_ = 0;
    size_t batchStart_ = 0;
    std::vector<VMKNUME> batch_;
    std::vector<char> decoded_;
};
