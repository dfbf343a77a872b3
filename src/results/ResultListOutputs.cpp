/*
 * Carries listed results out in four ways: into another database, as CSV bytes, onto printed
 * pages, and as waves into the caller's slots. A save runs Begin, then SaveBatch or Save, then
 * End; both save methods put SaveRow inside transactions and stop at the first failed row, while
 * existing and unreadable rows are only counted. A print runs Begin, PrintResult for each row,
 * then End, and headingDue_ carries a page break over to the next row.
 */
#include "ResultListOutputs.h"

#include "AtomicFile.h"
#include "PrintLayout.h"
#include "Progress.h"
#include "SystemData.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstring>

// ---- Save ----

TResultSaver::TResultSaver(const QString &target, const QString &source)
    : target_(target), source_(source), wave_(std::make_unique<VMKWAVE>())
{
}

// Closes the handles also when the caller leaves without calling End.
TResultSaver::~TResultSaver()
{
    End();
}

// A false result sets failed_, after which SaveBatch and Save return false without touching the
// target.
bool TResultSaver::Begin()
{
    targetDb_.OpenOrCreate(target_);
    // The connection that made the table is not needed while the rows go in.
    targetDb_.ReleaseKeptConnection();
    if (!targetDb_.OpenTable(target_, table_)) {
        error_ = targetDb_.LastError();
        failed_ = true;
        return false;
    }
    // A source that cannot be opened leaves every result unreadable.
    if (!source_.isEmpty())
        sourceDb_.OpenReader(source_, reader_);
    return true;
}

// pending_ counts the rows of the open transaction alone. Commit must have moved the former count
// to inserted_ before this runs, or that count is lost.
bool TResultSaver::BeginTransaction()
{
    pending_ = 0;
    if (targetDb_.ExecuteOn(table_, TSqlStatement(QStringLiteral("begin"))))
        return true;
    error_ = targetDb_.LastError();
    failed_ = true;
    return false;
}

bool TResultSaver::Commit()
{
    // The rows inserted before a failed one stay.
    if (!table_.connection || sqlite3_get_autocommit(table_.connection)) {
        inserted_ += pending_;
        pending_ = 0;
        return true;
    }
    if (targetDb_.ExecuteOn(table_, TSqlStatement(QStringLiteral("commit")))) {
        inserted_ += pending_;
        pending_ = 0;
        return true;
    }
    // The message is fetched before the rollback, whose own outcome could replace it. The rollback
    // drops the pending rows, so they never reach inserted_.
    error_ = targetDb_.LastError();
    targetDb_.ExecuteOn(table_, TSqlStatement(QStringLiteral("rollback")));
    pending_ = 0;
    failed_ = true;
    return false;
}

TResultSaver::TRow TResultSaver::SaveRow(const VMKNUME &listed)
{
    TSqlStatement insert;
    VMKNUME key;
    if (!source_.isEmpty()) {
        // The stored row as it is, by its record number.
        static const QString select = QStringLiteral(
            "select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, Dttm, WaveCnt, "
            "Numerical, Wave from Data where RecNo = ?");
        const bool found = sourceDb_.QueryOn(reader_, TSqlStatement(select, {TSqlValue::Int(listed.RecNo)}));
        if (!found || !sourceDb_.ReadStoredRow(reader_, row_)) {
            sourceDb_.EndQuery(reader_);
            return TRow::Unreadable;
        }
        // The key comes from the row as stored now, not from the listed copy, so the test for an
        // existing row matches what would be inserted.
        key = row_.Nume;
    } else {
        // A unit's result as listed: its numerical part, no wave (sample count 0).
        std::memset(static_cast<void *>(wave_.get()), 0, sizeof(VMKWAVE));
        wave_->Nume = listed;
        key = listed;
    }
    TRow outcome = TRow::Inserted;
    TSqlStatement exists(QStringLiteral("select RecNo from Data"));
    if (targetDb_.RowExists(exists.Append(targetDb_.KeyClause(key)), table_)) {
        outcome = TRow::Existing;
    } else {
        // The copy's statement refers to the source row's bytes: it runs before the row is let go.
        insert = source_.isEmpty() ? targetDb_.BuildInsertSql(*wave_) : targetDb_.CopyInsertSql(row_);
        if (insert.IsEmpty() || !targetDb_.ExecuteOn(table_, insert)) {
            error_ = targetDb_.LastError();
            outcome = TRow::Failed;
        }
    }
    if (!source_.isEmpty())
        sourceDb_.EndQuery(reader_);
    return outcome;
}

// Each call is a transaction of its own. The range is cut to the list: with 100 results, first 90
// and n 20 save 10 rows. An empty range succeeds without opening a transaction.
bool TResultSaver::SaveBatch(const TResultList &list, int first, int n)
{
    if (failed_ || !table_.IsOpen())
        return false;
    if (first < 0)
        first = 0;
    // Subtracting from the size cannot overflow, as first + n could for a large n.
    if (n > list.Size() - first)
        n = list.Size() - first;
    if (n <= 0)
        return true;
    if (!BeginTransaction())
        return false;
    bool ok = true;
    for (int i = first; ok && i < first + n; ++i) {
        switch (SaveRow(list.Result(i))) {
        case TRow::Inserted: ++pending_; break;
        case TRow::Existing: ++existing_; break;
        case TRow::Unreadable: ++unreadable_; break;
        case TRow::Failed: ok = false; break;
        }
    }
    // Runs after a failed row too. ok stays false even when this commit succeeds, and failed_ then
    // shuts out later batches.
    if (!Commit())
        ok = false;
    if (!ok)
        failed_ = true;
    return ok;
}

// Goes through the whole list in one call, split into several transactions. The bar is started
// before the checks, so it is set for an empty list as well.
bool TResultSaver::Save(const TResultList &list, IProgress &progress)
{
    const int n = list.Size();
    progress.StartProgress(n);
    if (failed_ || !table_.IsOpen())
        return false;
    if (n == 0)
        return true;
    if (!BeginTransaction())
        return false;
    QElapsedTimer open;
    open.start();
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        // Cancel ends the save after the result written last.
        if (progress.Cancelled()) {
            // Cancelling is not a failure: the Commit after the loop still runs for the open
            // transaction, and Save returns true if that succeeds.
            cancelled_ = true;
            break;
        }
        switch (SaveRow(list.Result(i))) {
        case TRow::Inserted: ++pending_; break;
        case TRow::Existing: ++existing_; break;
        case TRow::Unreadable: ++unreadable_; break;
        case TRow::Failed: ok = false; break;
        }
        progress.StepProgress();
        // The time counts as well as the rows, because existing and unreadable rows do not raise
        // pending_ and could otherwise hold a transaction open for long. The last row is left to
        // the Commit after the loop, which avoids opening a transaction with nothing to do.
        if (ok && i + 1 < n && (pending_ >= CommitRows || open.elapsed() >= CommitMs)) {
            // After a failed commit no new transaction is begun.
            if (!Commit() || !BeginTransaction())
                ok = false;
            open.restart();
        }
    }
    if (!Commit())
        ok = false;
    if (!ok)
        failed_ = true;
    return ok;
}

// Each handle is closed only when it is open, so this also fits after a Begin that failed halfway.
void TResultSaver::End()
{
    if (table_.IsOpen())
        targetDb_.CloseTable(table_);
    if (reader_.IsOpen())
        sourceDb_.CloseQuery(reader_);
}

// ---- CSV ----

QByteArray ResultCsvTitleLine(const TSystemData &data)
{
    QStringList titles;
    for (int c = 0; c < kResultColumnCount; ++c)
        titles << ResultColumnTitle(c);
    return (titles.join(data.ListSeparator()) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray ResultCsvLine(const TSystemData &data, const VMKNUME &result)
{
    return (data.FormatResultText(result, kNumericalCsvMask) + QStringLiteral("\r\n")).toUtf8();
}

bool WriteResultCsvFile(const QString &path, const QByteArray &bytes)
{
    // An empty path gives false and nothing is written.
    return !path.isEmpty() && WriteFileAtomically(path, bytes, true);
}

// ---- Print ----

TResultListPrint::TResultListPrint(TPrintLayout &print, std::vector<int> columns)
    : print_(print), columns_(std::move(columns))
{
}

bool TResultListPrint::Begin(const QString &caption, const QString &dateText)
{
    // Without a shown column the width cannot be divided: nothing to print.
    if (columns_.empty())
        return false;
    if (!print_.BeginDoc(caption, 1))
        return false;
    print_.PrintHeading(caption, 14, kFontBold, true);
    print_.AdvanceLines(1);
    print_.PrintLine(QStringLiteral("The printing date : ") + dateText);
    print_.AdvanceLines(2);
    print_.SetFontSize(7);
    print_.PrintColumn(0, QString(), 3);
    print_.SetColumns(int(columns_.size()));
    // The column heading waits for the first result, so a document without results gets none.
    headingDue_ = true;
    pageNumber_ = 0;
    return true;
}

void TResultListPrint::PageHeading()
{
    const int n = int(columns_.size());
    ++pageNumber_;
    // With five columns the word goes into column 3 and the number into column 4, at the right end
    // of the line.
    if (n >= 2) {
        print_.PrintColumn(n - 2, QStringLiteral("Page"), 2);
        print_.PrintColumn(n - 1, QString::number(pageNumber_), 2);
    } else {
        // One column holds both.
        print_.PrintColumn(0, QStringLiteral("Page %1").arg(pageNumber_), 2);
    }
    print_.PrintColumn(0, QString(), 3);
    print_.DrawRule(0, n - 1, true);
    for (int k = 0; k < n; ++k)
        print_.PrintColumn(k, ResultColumnTitle(columns_[size_t(k)]), 1);
    print_.PrintColumn(0, QString(), 3);
    print_.DrawRule(0, n - 1, true);
}

void TResultListPrint::PrintResult(const TSystemData &data, const VMKNUME &result)
{
    // Without an open document this does nothing, so a caller can keep passing rows.
    if (!print_.DocumentOpen())
        return;
    if (headingDue_) {
        PageHeading();
        headingDue_ = false;
    }
    // k is the place on the paper, columns_[k] the result column shown there: with columns_ {0,
    // 7}, place 1 prints column 7.
    for (size_t k = 0; k < columns_.size(); ++k)
        print_.PrintColumn(int(k), data.FormatResultText(result, ResultColumnMask(columns_[k])), 1);
    // A page break at this line's end starts the next page with its heading.
    headingDue_ = print_.PrintColumn(0, QString(), 3);
}

void TResultListPrint::End()
{
    print_.EndDoc();
}

// ---- Wave ----

int CollectWaveSlots(TDBModule &db, const QString &path, const TResultList &list, VMKWAVE *waveSlots,
                     int slotCount, STZONEPAIR &zone)
{
    if (!waveSlots || slotCount <= 0)
        return 0;
    // Slots beyond the returned count stay all zero.
    std::memset(static_cast<void *>(waveSlots), 0, sizeof(VMKWAVE) * size_t(slotCount));
    int filled = 0;
    // Slots fill without gaps: marks on rows 2, 5 and 9 with row 5 unreadable fill slots 0 and 1
    // and give 2. Marked rows left over when the slots are full are ignored.
    for (int row = 0; row < list.Size() && filled < slotCount; ++row) {
        if (!list.Marked(row))
            continue;
        // A row that cannot be read changes neither the slot nor the zone block.
        STZONEPAIR rowZone = zone;
        VMKWAVE &slot = waveSlots[filled];
        if (db.ReadRecord(path, list.Result(row).RecNo, &rowZone, slot)) {
            zone = rowZone;
            ++filled;
        } else {
            // A failed read may have written part of the slot, and the next marked row uses the
            // same one or it stays empty.
            std::memset(static_cast<void *>(&slot), 0, sizeof slot);
        }
    }
    return filled;
}
