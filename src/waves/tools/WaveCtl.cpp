// varomek-wavectl: what the waveform window saves, made from rows of a day database: the envelope
// of some rows as a new day database (rows "Upper" and "Lower"), and one row's wave CSV file; and
// what the data-select dialog lists of a day file and exports of it. The CSV files name the extra
// channels by the channel list of the program folder (--folder DIR, else the tool's own folder).
// Exit codes: 0 done, 1 failed, 2 usage.
#include "DBModule.h"
#include "PostJudge.h"
#include "ProgramFolder.h"
#include "ResultSearchArgs.h"
#include "SystemData.h"
#include "WaveExports.h"
#include "WaveListing.h"
#include "WaveSelect.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

// WaveCtlVoltage.cpp
int VoltageVerb(const QStringList &args);

namespace {
// The program folder's extra wave channels, read before the tool moves its settings away.
std::vector<TWaveChannel> gChannels;

// The settings object the CSV files are written with: the program's list of extra channels names
// them, as in the program's own wave CSV files.
void UseProgramChannels(TSystemData &system)
{
    // The list is searched at call time, so it must be loaded before a file is written. The first
    // entry with the code wins, and name is written only when one is found.
    system.FindWaveChannel_ = [](int code, QString *name) {
        for (const TWaveChannel &c : gChannels)
            if (c.Code == code) {
                *name = c.Name;
                return true;
            }
        return false;
    };
}

// Returns the usage exit code, so a command can end with it directly.
int Usage()
{
    std::fprintf(stderr,
                 "usage: varomek-wavectl [--folder DIR] COMMAND\n"
                 "  DIR: the program folder whose extra-channel list names the CSV files' channels\n"
                 "  (default: this tool's folder)\n"
                 "  envelope DAYFILE OUT RECNO...   the envelope of the rows' waves into OUT, a new day\n"
                 "                                  database (an existing OUT is replaced)\n"
                 "  csv DAYFILE RECNO OUT [--sep S] the row's wave as a CSV file (separator S, default \",\")\n"
                 "  select DAYFILE [criteria] [--csv-dir DIR]\n"
                 "                                  the rows with a wave the data-select dialog lists (its 12\n"
                 "                                  columns, tab-separated, after a title line); with DIR one\n"
                 "                                  wave CSV file per row there\n"
                 "  voltage FILE.dvd [--r OHMS] [--scale auto|data]\n"
                 "                                  a voltage wave file: count, step, date, axis labels,\n"
                 "                                  the discharge and, with --r, the capacity\n%s",
                 SearchCriteriaArgsUsage());
    return 2;
}

// The text goes through "%s", so a percent sign in a file name is printed as it is. The returned 1
// is the exit code for failure.
int Failed(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

bool ToRecNo(const QString &text, int *out)
{
    // The whole text must be a number: "12x", "0" and a value too large for int are refused, and
    // out then keeps its value.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1)
        return false;
    *out = v;
    return true;
}

bool ReadRow(TDBModule &db, const QString &file, int recNo, VMKWAVE &wave)
{
    // A missing file is turned down here, before the database module is asked to open it.
    if (!QFileInfo(file).isFile())
        return false;
    return db.ReadRecord(file, recNo, nullptr, wave);
}

int Envelope(const QStringList &args)
{
    // The command itself is args[0], so four entries mean a day file, an output and at least one
    // row number.
    if (args.size() < 4)
        return Usage();
    const QString day = args[1];
    const QString out = args[2];
    std::vector<int> recNos;
    // All row numbers are checked before a database is opened, so a mistyped one ends the command
    // with OUT untouched.
    for (int i = 3; i < args.size(); ++i) {
        int r = 0;
        if (!ToRecNo(args[i], &r))
            return Usage();
        recNos.push_back(r);
    }
    // An existing OUT is replaced, which would destroy the rows being read. Absolute paths are
    // compared so that "day.db" and "./day.db" in one folder can be told to be the same file once
    // written alike.
    if (QFileInfo(day).absoluteFilePath() == QFileInfo(out).absoluteFilePath())
        return Failed(QStringLiteral("the envelope cannot replace the file it is made from"));
    TDBModule db;
    // Each wave has its own heap block, so the plain pointers in waves stay valid while rows
    // grows. rows must live until the envelope is saved.
    std::vector<std::unique_ptr<VMKWAVE>> rows;
    std::vector<const VMKWAVE *> waves;
    for (int r : recNos) {
        rows.push_back(std::make_unique<VMKWAVE>());
        if (!ReadRow(db, day, r, *rows.back()))
            return Failed(QStringLiteral("row %1 of %2 could not be read").arg(r).arg(day));
        waves.push_back(rows.back().get());
    }
    // The rows are all in memory by now, so the kept connection to the day file is given up before
    // the output is written.
    db.ReleaseKeptConnection();
    // A new TPostJudge serves each call, so nothing carries over from one wave or stroke to the
    // next.
    const TLoadAtStroke loadAt = [](const VMKWAVE &w, float x) { return TPostJudge().LoadAtStroke(w, x); };
    switch (WaveExports::SaveEnvelopeFile(db, out, waves.data(), int(waves.size()), loadAt)) {
    case WaveExports::TEnvelopeSave::Saved: return 0;
    case WaveExports::TEnvelopeSave::Nothing: return Failed(QStringLiteral("the waves span no stroke range"));
    case WaveExports::TEnvelopeSave::Refused: return Failed(QStringLiteral("the collection writes this file"));
    case WaveExports::TEnvelopeSave::DeleteFailed: return Failed(QStringLiteral("%1 could not be removed").arg(out));
    case WaveExports::TEnvelopeSave::StoreFailed: return Failed(QStringLiteral("%1 could not be written").arg(out));
    }
    return 1;
}

int Csv(const QStringList &args)
{
    // The separator option adds two entries, so 4 or 6 are valid; 5 would be an option without its
    // value.
    if (args.size() != 4 && args.size() != 6)
        return Usage();
    int recNo = 0;
    if (!ToRecNo(args[2], &recNo))
        return Usage();
    // The settings object writes its files back when it ends: a folder of its own keeps them away
    // from the program's.
    QTemporaryDir scratch;
    ProgramFolder::SetPath(scratch.path());
    // The path must be set before this object is made. scratch is declared earlier and so is
    // destroyed later, which means the folder still exists when the settings are written back.
    TSystemData system;
    // A fixed decimal point keeps numbers apart from the default separator: 1.5 and 2.5 give
    // "1.5,2.5", not "1,5,2,5".
    system.DecimalSeparator_ = QLatin1Char('.');
    UseProgramChannels(system);
    if (args.size() == 6) {
        if (args[4] != QLatin1String("--sep") || args[5].isEmpty())
            return Usage();
        system.ListSeparator_ = args[5];
    }
    TDBModule db;
    auto wave = std::make_unique<VMKWAVE>();
    if (!ReadRow(db, args[1], recNo, *wave))
        return Failed(QStringLiteral("row %1 of %2 could not be read").arg(recNo).arg(args[1]));
    if (!WaveExports::SaveCsvFile(system, args[3], *wave))
        return Failed(QStringLiteral("%1 could not be written").arg(args[3]));
    return 0;
}

int Select(const QStringList &args)
{
    if (args.size() < 2)
        return Usage();
    TSearchCriteria criteria;
    QString csvDir;
    // Parsing starts at index 2, after the command and the day file, and also picks up the folder
    // for the CSV files.
    if (!ParseSearchCriteriaArgs(args, 2, criteria, &csvDir, QStringLiteral("--csv-dir")))
        return Usage();
    if (!QFileInfo(args[1]).isFile())
        return Failed(QStringLiteral("%1 is not there").arg(args[1]));
    QTemporaryDir scratch;
    ProgramFolder::SetPath(scratch.path());
    // The block below ends the settings object while the scratch folder exists and is still the
    // program folder. Only then is the path reset.
    int code = 0;
    {
        TSystemData system;
        system.DecimalSeparator_ = QLatin1Char('.');
        UseProgramChannels(system);
        // The dialog's listing, run on this tool's event loop.
        TWaveListing listing;
        // Stays -1 if the loop ends without a Finished signal.
        int outcome = -1;
        // Connected before Start so that the signal cannot be missed. It has to arrive while exec
        // runs, because a quit before exec does not end the loop.
        QObject::connect(&listing, &TWaveListing::Finished, [&outcome](int o) {
            outcome = o;
            QCoreApplication::quit();
        });
        listing.Start(args[1], WaveSelectCondition(criteria));
        QCoreApplication::exec();
        QStringList titles;
        for (const char *t : kWaveSelectTitles)
            titles << QLatin1String(t);
        std::printf("%s\n", qPrintable(titles.join(QLatin1Char('\t'))));
        std::vector<int32_t> recNos;
        // Rows that were read are printed even when the listing did not complete; the exit code
        // tells the difference.
        for (const VMKNUME &row : listing.Rows()) {
            QStringList cells;
            for (int c = 0; c < WAVEF_COLUMNS; ++c)
                cells << WaveSelectCellText(system, row, c);
            std::printf("%s\n", qPrintable(cells.join(QLatin1Char('\t'))));
            // Collected in listing order, which is the order the export receives them in.
            recNos.push_back(row.RecNo);
        }
        // A listing that did not finish is reported as such. One that finished short is counted: 8
        // rows out of 10 give "2 of 10 rows could not be read".
        if (outcome != TWaveListing::Done)
            code = Failed(QStringLiteral("%1 could no longer be read").arg(args[1]));
        else if (int(listing.Rows().size()) != listing.Count())
            code = Failed(QStringLiteral("%1 of %2 rows could not be read").arg(listing.Count() - int(listing.Rows().size()))
                              .arg(listing.Count()));
        // The export runs for the listed rows even after a failure above, and a failure code set
        // there is kept when the export succeeds.
        if (!csvDir.isEmpty()) {
            TDBModule db;
            const TCsvExport e = SaveCsvFiles(db, system, args[1], recNos, csvDir);
            std::fprintf(stderr, "%d CSV files written to %s\n", e.written, qPrintable(csvDir));
            if (e.failed || e.unreadable)
                code = Failed(QStringLiteral("%1 files could not be written, %2 waves not read").arg(e.failed).arg(e.unreadable));
        }
    }
    ProgramFolder::SetPath(QString());
    return code;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // On Unix QCoreApplication takes over the user's locale, so this has to follow it. Otherwise
    // printf could write 1,5 for 1.5.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    // The folder option counts only in front of the command. Dropping its two entries puts the
    // command back at args[0], where the code below expects it.
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        if (!QFileInfo(args[1]).isDir())
            return Usage();
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    // This must come after --folder has set the path and before csv or select point it at their
    // scratch folder, where the program's channel list would not be found.
    gChannels = LoadWaveChannels(WaveChannelFileName());
    if (args.isEmpty())
        return Usage();
    if (args[0] == QLatin1String("envelope"))
        return Envelope(args);
    if (args[0] == QLatin1String("csv"))
        return Csv(args);
    if (args[0] == QLatin1String("select"))
        return Select(args);
    if (args[0] == QLatin1String("voltage")) {
        const int rc = VoltageVerb(args);
        // A 2 from the voltage command means wrong arguments, so the usage text is printed; other
        // codes pass through unchanged.
        return rc == 2 ? Usage() : rc;
    }
    return Usage();
}
