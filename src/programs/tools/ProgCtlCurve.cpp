// curve: "Make Wave" without its window — a workpiece curve through the average of a day file's
// stored waves, written as the simulation's curve file (and, on request, the editor's file).
#include "ProgCtlVerbs.h"
#include "SimulationFiles.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// "3", "3,7", "1-10" and mixes of them; false for anything else or more than ten rows.
bool ParseRecNos(const QString &text, std::vector<int> *recNos)
{
    // An empty part, as in "3,,7" or an empty text, fails in toInt and rejects the whole list.
    // Rows from earlier parts may already be in recNos by then, so the caller must not use it
    // after false.
    for (const QString &part : text.split(QLatin1Char(','))) {
        const int dash = int(part.indexOf(QLatin1Char('-')));
        bool ok1 = false, ok2 = true;
        const int first = (dash < 0 ? part : part.left(dash)).toInt(&ok1);
        const int last = dash < 0 ? first : part.mid(dash + 1).toInt(&ok2);
        // The span test comes before the loop, so a huge range adds nothing. "1-10" differs by 9
        // and passes, while "1-11" differs by 10 and fails. With first at least 1 the subtraction
        // cannot overflow.
        if (!ok1 || !ok2 || first < 1 || last < first || last - first >= REFERENCE_WAVE_MAX)
            return false;
        for (int r = first; r <= last; ++r)
            recNos->push_back(r);
        // The limit also holds for the sum of the parts: "1-6,5-9" gives 6 + 5 = 11 rows and is
        // refused. Rows named twice are kept and count twice.
        if (recNos->size() > size_t(REFERENCE_WAVE_MAX))
            return false;
    }
    return !recNos->empty();
}

// Arguments are checked completely before the day file is opened, and nothing is written until a
// usable curve exists. The .dsd file is written first, so it stays in place when the .dsi file
// then fails.
int Curve(const QStringList &args)
{
    if (args.size() < 3)
        return ProgCtl::kBadUse;
    const QString day = args[1];
    std::vector<int> recNos;
    if (!ParseRecNos(args[2], &recNos)) {
        std::fprintf(stderr, "%s: give one to ten row numbers (\"3,7\", \"1-10\")\n", qUtf8Printable(args[2]));
        return ProgCtl::kBadUse;
    }
    int points = SIM_DATA_COUNT_DEFAULT;
    QString out, dsi;
    // An option takes its value by moving i on. One without a value fails the size test and falls
    // through to bad use. When an option is repeated, the last value counts.
    for (int i = 3; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--points") && i + 1 < args.size())
            points = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--dsi") && i + 1 < args.size())
            dsi = args[++i];
        else
            return ProgCtl::kBadUse;
        // This runs after every option, but points starts at a permitted value, so only --points
        // can make it fail.
        if (!ok || points < SIM_DATA_COUNT_MIN || points > SIM_DATA_COUNT_MAX) {
            std::fprintf(stderr, "--points takes %d to %d\n", SIM_DATA_COUNT_MIN, SIM_DATA_COUNT_MAX);
            return ProgCtl::kBadUse;
        }
    }
    if (out.isEmpty())
        return ProgCtl::kBadUse;
    const QString dayPath = QFileInfo(day).absoluteFilePath();
    // The paths are made absolute so that a relative output name can match a day file given with
    // its full path.
    if (QFileInfo(out).absoluteFilePath() == dayPath || (!dsi.isEmpty() && QFileInfo(dsi).absoluteFilePath() == dayPath)) {
        std::fprintf(stderr, "the curve cannot replace the day file it is made from\n");
        return ProgCtl::kBadUse;
    }
    if (!QFileInfo(day).isFile()) {
        std::fprintf(stderr, "%s: no such day file\n", qUtf8Printable(day));
        return ProgCtl::kFailed;
    }
    // The record is about 171 KB, so it lives on the heap. make_unique also zeroes it, which makes
    // its counts start at 0.
    auto record = std::make_unique<STSIMULATE>();
    QString error;
    std::vector<QPointF> curve;
    if (!MakeCurveFromRows(dayPath, recNos, points, *record, &error, &curve)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return ProgCtl::kFailed;
    }
    // MakeCurveFromRows also succeeds when the waves give no curve, so the point count needs its
    // own test. It also keeps the index PointCount - 1 below from going negative.
    if (record->PointCount < 2) {
        std::fprintf(stderr, "the waves give no curve (no samples, one sample or no stroke range)\n");
        return ProgCtl::kFailed;
    }
    if (!SaveDataFile(out, curve)) {
        std::fprintf(stderr, "%s could not be written\n", qUtf8Printable(out));
        return ProgCtl::kFailed;
    }
    if (!dsi.isEmpty() && !SaveWaveFile(dsi, *record)) {
        std::fprintf(stderr, "%s could not be written\n", qUtf8Printable(dsi));
        return ProgCtl::kFailed;
    }
    // The comparison can be exact because a stroke without a wave gets the constant itself, not a
    // calculated load. Each match adds 1.
    int uncovered = 0;
    for (const QPointF &p : curve)
        uncovered += p.y() == SIM_NO_LOAD;
    std::printf("waves %d\npoints %d\nstroke %.4f to %.4f\n", int(record->Waves.Count), record->PointCount,
                double(record->Stroke[0]), double(record->Stroke[record->PointCount - 1]));
    if (uncovered)
        std::printf("uncovered %d (load %.0f)\n", uncovered, SIM_NO_LOAD);
    return ProgCtl::kDone;
}

}

// value(0) gives an empty string for an empty list, so this function can be called without
// arguments and then returns -1.
int RunCurveVerbs(const QStringList &args)
{
    if (args.value(0) == QLatin1String("curve"))
        return Curve(args);
    return -1;
}
