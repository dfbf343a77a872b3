#include "ResultListOutputs.h"

#include "AtomicFile.h"
#include "PrintLayout.h"
#include "SystemData.h"

#include <cstring>

// ---- Save ----

TResultSaver::TResultSaver(const QString &target, const QString &source)
    : target_(target), source_(source), wave_(std::make_unique<VMKWAVE>())
{
}

TResultSaver::~TResultSaver()
{
    End();
}

bool TResultSaver::Run(const char *sql)
{
    return targetDb_.ExecuteOn(table_, TSqlStatement(QLatin1String(sql)));
}

bool TResultSaver::Begin()
{
    targetDb_.OpenOrCreate(target_);
    if (!targetDb_.OpenTable(target_, table_)) {
        error_ = targetDb_.LastError();
        failed_ = true;
        return false;
    }
    return true;
}

void TResultSaver::ReadSources(const TResultList &list, int first, int n)
{
    sourceAt_.clear();
    sources_.clear();
    sources_.reserve(size_t(n));
    QString markers;
    std::vector<TSqlValue> values;
    for (int i = first; i < first + n; ++i) {
        markers += i == first ? QStringLiteral("?") : QStringLiteral(", ?");
        values.push_back(TSqlValue::Int(list.Result(i).RecNo));
    }
    // The source file's own cursor of this saver: a walk on the program's module cursor is left
    // alone.
    bool more = sourceDb_.OpenQuery(source_, TSqlStatement(QStringLiteral("where RecNo in (") + markers
                                                               + QLatin1Char(')'),
                                                           std::move(values)));
    while (more) {
        sources_.emplace_back();
        VMKWAVE &w = sources_.back();
        std::memset(static_cast<void *>(&w), 0, sizeof w);
        if (sourceDb_.ReadNumericalAndWave(w))
            sourceAt_.insert(w.Nume.RecNo, int(sources_.size()) - 1);
        else
            sources_.pop_back();
        more = sourceDb_.NextRecord();
    }
    sourceDb_.CloseQuery();
}

bool TResultSaver::SaveBatch(const TResultList &list, int first, int n)
{
    if (failed_ || !table_.IsOpen())
        return false;
    if (first < 0)
        first = 0;
    if (n > list.Size() - first)
        n = list.Size() - first;
    if (n <= 0)
        return true;
    const bool fileMode = !source_.isEmpty();
    if (fileMode)
        ReadSources(list, first, n);
    if (!Run("begin")) {
        error_ = targetDb_.LastError();
        failed_ = true;
        return false;
    }
    int inserted = 0;
    bool ok = true;
    VMKWAVE &w = *wave_;
    for (int i = first; i < first + n; ++i) {
        const VMKNUME &listed = list.Result(i);
        if (fileMode) {
            const auto at = sourceAt_.constFind(listed.RecNo);
            if (at == sourceAt_.constEnd()) {
                ++unreadable_;
                continue;
            }
            w = sources_[size_t(at.value())];
        } else {
            // A unit's result as listed: its numerical part, no wave (sample count 0).
            std::memset(static_cast<void *>(&w), 0, sizeof w);
            w.Nume = listed;
        }
        TSqlStatement exists(QStringLiteral("select RecNo from Data"));
        if (targetDb_.RowExists(exists.Append(targetDb_.KeyClause(w.Nume)), table_)) {
            ++existing_;
            continue;
        }
        const TSqlStatement insert = targetDb_.BuildInsertSql(w);
        if (insert.IsEmpty() || !targetDb_.ExecuteOn(table_, insert)) {
            error_ = targetDb_.LastError();
            ok = false;
            break;
        }
        ++inserted;
    }
    // The rows inserted before a failed one stay.
    if (!Run("commit")) {
        error_ = targetDb_.LastError();
        Run("rollback");
        inserted = 0;
        ok = false;
    }
    inserted_ += inserted;
    if (!ok)
        failed_ = true;
    return ok;
}

void TResultSaver::End()
{
    if (table_.IsOpen())
        targetDb_.CloseTable(table_);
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
    headingDue_ = true;
    pageNumber_ = 0;
    return true;
}

void TResultListPrint::PageHeading()
{
    const int n = int(columns_.size());
    ++pageNumber_;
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
    if (!print_.DocumentOpen())
        return;
    if (headingDue_) {
        PageHeading();
        headingDue_ = false;
    }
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
    std::memset(static_cast<void *>(waveSlots), 0, sizeof(VMKWAVE) * size_t(slotCount));
    int filled = 0;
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
            std::memset(static_cast<void *>(&slot), 0, sizeof slot);
        }
    }
    return filled;
}
