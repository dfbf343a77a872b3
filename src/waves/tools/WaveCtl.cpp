// varomek-wavectl: what the waveform window saves, made from rows of a day database: the envelope
// of some rows as a new day database (rows "Upper" and "Lower"), and one row's wave CSV file.
// Exit codes: 0 done, 1 failed, 2 usage.
#include "DBModule.h"
#include "PostJudge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "WaveExports.h"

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
int Usage()
{
    std::fprintf(stderr,
                 "usage: varomek-wavectl COMMAND\n"
                 "  envelope DAYFILE OUT RECNO...   the envelope of the rows' waves into OUT, a new day\n"
                 "                                  database (an existing OUT is replaced)\n"
                 "  csv DAYFILE RECNO OUT [--sep S] the row's wave as a CSV file (separator S, default \",\")\n"
                 "  voltage FILE.dvd [--r OHMS] [--scale auto|data]\n"
                 "                                  a voltage wave file: count, step, date, axis labels,\n"
                 "                                  the discharge and, with --r, the capacity\n");
    return 2;
}

int Failed(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

bool ToRecNo(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1)
        return false;
    *out = v;
    return true;
}

bool ReadRow(TDBModule &db, const QString &file, int recNo, VMKWAVE &wave)
{
    if (!QFileInfo(file).isFile())
        return false;
    return db.ReadRecord(file, recNo, nullptr, wave);
}

int Envelope(const QStringList &args)
{
    if (args.size() < 4)
        return Usage();
    const QString day = args[1];
    const QString out = args[2];
    std::vector<int> recNos;
    for (int i = 3; i < args.size(); ++i) {
        int r = 0;
        if (!ToRecNo(args[i], &r))
            return Usage();
        recNos.push_back(r);
    }
    if (QFileInfo(day).absoluteFilePath() == QFileInfo(out).absoluteFilePath())
        return Failed(QStringLiteral("the envelope cannot replace the file it is made from"));
    TDBModule db;
    std::vector<std::unique_ptr<VMKWAVE>> rows;
    std::vector<const VMKWAVE *> waves;
    for (int r : recNos) {
        rows.push_back(std::make_unique<VMKWAVE>());
        if (!ReadRow(db, day, r, *rows.back()))
            return Failed(QStringLiteral("row %1 of %2 could not be read").arg(r).arg(day));
        waves.push_back(rows.back().get());
    }
    db.ReleaseKeptConnection();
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
    if (args.size() != 4 && args.size() != 6)
        return Usage();
    int recNo = 0;
    if (!ToRecNo(args[2], &recNo))
        return Usage();
    // The settings object writes its files back when it ends: a folder of its own keeps them away
    // from the program's.
    QTemporaryDir scratch;
    ProgramFolder::SetPath(scratch.path());
    TSystemData system;
    system.DecimalSeparator_ = QLatin1Char('.');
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
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    if (args[0] == QLatin1String("envelope"))
        return Envelope(args);
    if (args[0] == QLatin1String("csv"))
        return Csv(args);
    if (args[0] == QLatin1String("voltage")) {
        const int rc = VoltageVerb(args);
        return rc == 2 ? Usage() : rc;
    }
    return Usage();
}
