#pragma once
// What the numerical file window hands its list on to: another day database (Save), a CSV file,
// the line printer, and the wave slots of the waveform viewer. The window runs these under its
// wait dialog; they decide without a screen.
#include "DBModule.h"
#include "ResultList.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class IProgress;
class TPrintLayout;
class TSystemData;

// Adds listed results to a day database. A result's stored row is copied with its blobs as they
// are (the target is a day file of the same format); only what must be checked is decoded: the
// numerical part (the key) and the head of the wave (a stream of ours). Rows are written in
// short transactions, so the collection, which may store into the same file meanwhile, never
// waits long on one.
class TResultSaver {
public:
    // source: the day file the list was read from; every result is read back from it by its
    // record number with its wave (without zone lines). Empty (unit mode): the listed records
    // are stored as they are, numerical part only.
    TResultSaver(const QString &target, const QString &source);
    ~TResultSaver();
    TResultSaver(const TResultSaver &) = delete;
    TResultSaver &operator=(const TResultSaver &) = delete;

    // Makes sure the target exists with table Data and opens it for adding rows, and opens the
    // source for reading; false when the target cannot be opened (nothing can be saved).
    bool Begin();
    // The whole list, one result after the other: the main bar counts results; a Cancel is seen
    // after every result, and ends the save with what was written so far committed. False when
    // an insert failed.
    bool Save(const TResultList &list, IProgress &progress);
    // Results first .. first + n - 1 of the list in one transaction: a result whose key the
    // target holds already is left out; one whose row cannot be read back is skipped and
    // counted, never stored from another result's data. False when an insert failed: what was
    // inserted before it is kept, nothing after it is tried.
    bool SaveBatch(const TResultList &list, int first, int n);
    // Closes the target and the source.
    void End();

    int Inserted() const { return inserted_; }
    int Existing() const { return existing_; }
    int Unreadable() const { return unreadable_; }
    bool InsertFailed() const { return failed_; }
    bool Cancelled() const { return cancelled_; }
    QString LastError() const { return error_; }

    // Results per batch for callers that save in batches of their own.
    static constexpr int kBatchRows = 32;
    // A transaction of Save ends after this many results or this much time.
    int CommitRows = 4000;
    int CommitMs = 40;

private:
    enum class TRow { Inserted, Existing, Unreadable, Failed };
    TRow SaveRow(const VMKNUME &listed);
    bool BeginTransaction();
    bool Commit();

    QString target_;
    QString source_;
    TDBModule targetDb_;
    TDBModule sourceDb_;
    MDBFIND table_;
    MDBFIND reader_;            // one read connection to the source for the whole save
    TStoredRow row_;
    std::unique_ptr<VMKWAVE> wave_;
    int pending_ = 0;           // inserted in the open transaction
    int inserted_ = 0;
    int existing_ = 0;
    int unreadable_ = 0;
    bool failed_ = false;
    bool cancelled_ = false;
    QString error_;
};

// The CSV export: the titles of all 34 columns joined by the list separator, then one line per
// listed result with the numerical CSV mask, each line ended by CR LF.
QByteArray ResultCsvTitleLine(const TSystemData &data);
QByteArray ResultCsvLine(const TSystemData &data, const VMKNUME &result);
// Replaces the file whole (temporary file, then rename); false when it cannot be written.
bool WriteResultCsvFile(const QString &path, const QByteArray &bytes);

// The print-out of a list on the line printer: heading, printing date, and the shown columns
// in equal widths with "Page", the page number, rules and titles at the top of every page.
class TResultListPrint {
public:
    // columns: the grid columns shown, in order.
    TResultListPrint(TPrintLayout &print, std::vector<int> columns);
    // Opens the document (landscape) and prints the heading. False, with nothing printed, when
    // no column is shown or the print dialog was cancelled.
    bool Begin(const QString &caption, const QString &dateText);
    void PrintResult(const TSystemData &data, const VMKNUME &result);
    void End();
    int PageHeadings() const { return pageNumber_; }

private:
    void PageHeading();

    TPrintLayout &print_;
    std::vector<int> columns_;
    bool headingDue_ = true;
    int pageNumber_ = 0;
};

// Wave: the marked results from the top, each read by its record number with its wave and zone
// lines into the next free slot, until slotCount slots are filled. A row that cannot be read
// takes no slot. A row with a wave replaces the zone block with its own zone lines (zeros when it
// has none); a row without one leaves it. Slots are zeroed first; returns how many were filled.
int CollectWaveSlots(TDBModule &db, const QString &path, const TResultList &list, VMKWAVE *waveSlots,
                     int slotCount, STZONEPAIR &zone);
