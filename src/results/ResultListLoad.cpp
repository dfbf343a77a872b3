#include "ResultListLoad.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>

bool CursorFailed(const MDBFIND &cursor)
{
    if (!cursor.connection)
        return true;
    const int rc = sqlite3_errcode(cursor.connection);
    return rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE;
}

int TResultListReader::Open(const QString &path, const SearchCondition &condition)
{
    path_ = path;
    error_.clear();
    recNos_.clear();
    next_ = 0;
    unreached_ = 0;
    rows_.clear();
    state_.clear();
    scan_ = false;
    byRecNo_.clear();
    scanned_ = 0;
    // One connection for the whole load: opening a file and reading its schema again for every
    // batch cost more than the batch's rows.
    db_.CloseQuery(reader_);
    if (!db_.OpenReader(path, reader_)) {
        error_ = db_.LastError();
        return -1;
    }
    // RecNo breaks ties of equal time stamps, so a load always lists in one order.
    TSqlStatement statement(QStringLiteral("select RecNo from Data"));
    statement.Append(condition.WhereClause());
    statement.Append(TSqlStatement(QStringLiteral("order by Dttm, RecNo")));
    bool more = db_.QueryOn(reader_, statement);
    if (!more && db_.LastErrorCode() != TMdbError::None) {
        error_ = db_.LastError();
        db_.CloseQuery(reader_);
        return -1;
    }
    while (more) {
        recNos_.push_back(db_.FieldInt(0, reader_));
        more = db_.MoveNext(reader_);
    }
    if (CursorFailed(reader_)) {
        error_ = db_.LastError();
        recNos_.clear();
        db_.CloseQuery(reader_);
        return -1;
    }
    db_.EndQuery(reader_);
    rows_.resize(recNos_.size());
    state_.assign(recNos_.size(), 0);
    if (!std::is_sorted(recNos_.begin(), recNos_.end())) {
        // Rows looked up one by one all over the file cost several times a walk through it. The
        // walk pays when the listed rows are most of the rows it passes.
        byRecNo_.reserve(recNos_.size());
        for (size_t i = 0; i < recNos_.size(); ++i)
            byRecNo_.emplace_back(recNos_[i], uint32_t(i));
        std::sort(byRecNo_.begin(), byRecNo_.end());
        const int64_t span = int64_t(byRecNo_.back().first) - byRecNo_.front().first + 1;
        scan_ = int64_t(byRecNo_.size()) * 2 >= span;
        if (!scan_)
            std::vector<std::pair<int32_t, uint32_t>>().swap(byRecNo_);
    }
    if (recNos_.empty())
        db_.CloseQuery(reader_);
    return int(recNos_.size());
}

bool TResultListReader::Fail()
{
    error_ = db_.LastError();
    db_.CloseQuery(reader_);
    return false;
}

bool TResultListReader::ScanStep()
{
    // The next rows in the order of the file, from the first one the walk has not passed to the
    // last one listed: rows stored since the count are not listed.
    const int32_t from = byRecNo_[scanned_].first;
    const TSqlStatement statement(
        QStringLiteral("select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
                       "Dttm, WaveCnt, Numerical from Data where RecNo >= ? and RecNo <= ? order by RecNo limit ?"),
        {TSqlValue::Int(from), TSqlValue::Int(byRecNo_.back().first), TSqlValue::Int(scanRows_)});
    bool more = db_.QueryOn(reader_, statement);
    if (!more && db_.LastErrorCode() != TMdbError::None)
        return Fail();
    int read = 0;
    while (more) {
        ++read;
        const int32_t recNo = db_.FieldInt(0, reader_);
        // Listed rows the walk has passed without meeting them went meanwhile.
        for (; scanned_ < byRecNo_.size() && byRecNo_[scanned_].first < recNo; ++scanned_) {
            char &state = state_[byRecNo_[scanned_].second];
            if (state == 0)
                state = 2;
        }
        if (scanned_ < byRecNo_.size() && byRecNo_[scanned_].first == recNo) {
            const uint32_t at = byRecNo_[scanned_++].second;
            if (state_[at] == 0)
                state_[at] = db_.DecodeRow(rows_[at], reader_) ? 1 : 2;
        }
        more = db_.MoveNext(reader_);
    }
    if (CursorFailed(reader_))
        return Fail();
    db_.EndQuery(reader_);
    if (read < scanRows_) {
        // The walk has reached the last listed row: what it did not meet is gone.
        for (; scanned_ < byRecNo_.size(); ++scanned_) {
            char &state = state_[byRecNo_[scanned_].second];
            if (state == 0)
                state = 2;
        }
    }
    return true;
}

bool TResultListReader::ReadBatch()
{
    // The next rows of the list not read yet, by their row numbers.
    QHash<int32_t, uint32_t> place;
    QString markers;
    std::vector<TSqlValue> values;
    values.reserve(size_t(kBatchRows));
    for (size_t i = next_; i < recNos_.size() && values.size() < size_t(kBatchRows); ++i) {
        if (state_[i] != 0)
            continue;
        place.insert(recNos_[i], uint32_t(i));
        markers += values.empty() ? QStringLiteral("?") : QStringLiteral(", ?");
        values.push_back(TSqlValue::Int(recNos_[i]));
    }
    if (values.empty())
        return true;
    // Only the columns a list decodes: the rows' waves stay where they are.
    const TSqlStatement statement(
        QStringLiteral("select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
                       "Dttm, WaveCnt, Numerical from Data where RecNo in (")
            + markers + QLatin1Char(')'),
        std::move(values));
    // The statement ends with the batch: no read stays open between two batches.
    bool more = db_.QueryOn(reader_, statement);
    if (!more && db_.LastErrorCode() != TMdbError::None)
        return Fail();
    while (more) {
        const auto it = place.constFind(db_.FieldInt(0, reader_));
        if (it != place.constEnd() && state_[it.value()] == 0)
            state_[it.value()] = db_.DecodeRow(rows_[it.value()], reader_) ? 1 : 2;
        more = db_.MoveNext(reader_);
    }
    if (CursorFailed(reader_))
        return Fail();
    db_.EndQuery(reader_);
    // A row the batch asked for and did not get went meanwhile.
    for (auto it = place.constBegin(); it != place.constEnd(); ++it) {
        if (state_[it.value()] == 0)
            state_[it.value()] = 2;
    }
    return true;
}

bool TResultListReader::ReadMore()
{
    if (scan_ && scanned_ < byRecNo_.size() && !ScanStep())
        return false;
    return state_[next_] != 0 || ReadBatch();
}

TResultListReader::TStep TResultListReader::Next(VMKNUME &result)
{
    if (next_ >= recNos_.size())
        return End;
    if (state_[next_] == 0 && !ReadMore()) {
        unreached_ = int(recNos_.size() - next_);
        next_ = recNos_.size();
        return Failed;
    }
    const size_t i = next_++;
    // The connection goes with the last row.
    if (next_ >= recNos_.size())
        db_.CloseQuery(reader_);
    if (state_[i] != 1)
        return Skipped;
    result = rows_[i];
    return Row;
}
