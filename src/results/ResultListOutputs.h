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

class TPrintLayout;
class TSystemData;

// Adds listed results to a day database, a batch at a time. Each batch is one transaction,
// committed before the batch ends, so the collection (which stores into today's file between
// two batches) never waits on it.
class TResultSaver {
public:
    // source: the day file the list was read from; every result is read back from it by its
    // record number with its wave (without zone lines). Empty (unit mode): the listed records
    // are stored as they are, numerical part only.
    TResultSaver(const QString &target, const QString &source);
    ~TResultSaver();
    TResultSaver(const TResultSaver &) = delete;
    TResultSaver &operator=(const TResultSaver &) = delete;

    // Makes sure the target exists with table Data and opens it for adding rows; false when it
    // cannot be opened (nothing can be saved).
    bool Begin();
    // Results first .. first + n - 1 of the list: a result whose key the target holds already is
    // left out; one whose row cannot be read back is skipped and counted, never stored from
    // another result's data. False when an insert failed: what was inserted before it is kept,
    // nothing after it is tried.
    bool SaveBatch(const TResultList &list, int first, int n);
    // Closes the target.
    void End();

    int Inserted() const { return inserted_; }
    int Existing() const { return existing_; }
    int Unreadable() const { return unreadable_; }
    bool InsertFailed() const { return failed_; }
    QString LastError() const { return error_; }

    // Results per batch (and per transaction).
    static constexpr int kBatchRows = 32;

private:
    // The source rows of the batch with their waves, by record number.
    void ReadSources(const TResultList &list, int first, int n);
    bool Run(const char *sql);

    QString target_;
    QString source_;
    TDBModule targetDb_;
    TDBModule sourceDb_;        // its own module cursor reads the source rows
    MDBFIND table_;
    QHash<int32_t, int> sourceAt_;
    std::vector<VMKWAVE> sources_;
    std::unique_ptr<VMKWAVE> wave_;
    int inserted_ = 0;
    int existing_ = 0;
    int unreadable_ = 0;
    bool failed_ = false;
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
