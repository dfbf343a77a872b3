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
    batchStart_ = 0;
    batch_.clear();
    decoded_.clear();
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
    return int(recNos_.size());
}

bool TResultListReader::ReadBatch()
{
    batchStart_ = next_;
    const size_t n = std::min(recNos_.size() - next_, size_t(kBatchRows));
    batch_.assign(n, VMKNUME());
    decoded_.assign(n, 0);
    QHash<int32_t, int> place;
    QString markers;
    std::vector<TSqlValue> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t recNo = recNos_[batchStart_ + i];
        place.insert(recNo, int(i));
        markers += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        values.push_back(TSqlValue::Int(recNo));
    }
    // Only the columns a list decodes: the rows' waves stay where they are.
    const TSqlStatement statement(
        QStringLiteral("select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
                       "Dttm, WaveCnt, Numerical from Data where RecNo in (")
            + markers + QLatin1Char(')'),
        std::move(values));
    // The statement ends with the batch: no read stays open between two batches.
    bool more = db_.QueryOn(reader_, statement);
    if (!more && db_.LastErrorCode() != TMdbError::None) {
        error_ = db_.LastError();
        db_.CloseQuery(reader_);
        return false;
    }
    while (more) {
        const auto it = place.constFind(db_.FieldInt(0, reader_));
        if (it != place.constEnd())
            decoded_[size_t(it.value())] = db_.DecodeRow(batch_[size_t(it.value())], reader_) ? 1 : 0;
        more = db_.MoveNext(reader_);
    }
    if (CursorFailed(reader_)) {
        error_ = db_.LastError();
        db_.CloseQuery(reader_);
        return false;
    }
    db_.EndQuery(reader_);
    // The connection goes with the last batch.
    if (batchStart_ + n >= recNos_.size())
        db_.CloseQuery(reader_);
    return true;
}

TResultListReader::TStep TResultListReader::Next(VMKNUME &result)
{
    if (next_ >= recNos_.size())
        return End;
    if (next_ == 0 || next_ - batchStart_ >= batch_.size()) {
        if (!ReadBatch()) {
            next_ = recNos_.size();
            return Failed;
        }
    }
    const size_t i = next_ - batchStart_;
    ++next_;
    if (!decoded_[i])
        return Skipped;
    result = batch_[i];
    return Row;
}
