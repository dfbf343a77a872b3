// simulate: a program run on the simulation engine against a workpiece curve, from files or with
// a unit's program, table and tool.
#include "AtomicFile.h"
#include "ProgCtlVerbs.h"
#include "ProgramTables.h"
#include "Simulation.h"
#include "SimulationFiles.h"
#include "ProgramLanguage.h"
#include "ToolTable.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// True means only that the file was read; it says nothing about how many points the text held. The
// fault text is used for a file that is too large or not a regular one, and a general message for
// the rest.
bool ReadCurve(const QString &path, STSIMCURVE &curve)
{
    QByteArray text;
    TFileFault fault = TFileFault::None;
    if (!ReadFileBytes(path, &text, kTextFileLimit, &fault)) {
        if (fault == TFileFault::TooLarge || fault == TFileFault::NotRegular)
            std::fprintf(stderr, "%s\n", qUtf8Printable(FileFaultText(fault, path)));
        else
            std::fprintf(stderr, "cannot read %s\n", qUtf8Printable(path));
        return false;
    }
    ReadSimulationCurveText(text, curve);
    return true;
}

// A tool table file when TOOL names one, else the tool type's table in the ToolTable folder.
bool ReadTool(const QString &tool, STTOOLDATA &data)
{
    // An existing file of that name wins over a tool type spelled the same.
    const bool file = QFileInfo(tool).isFile();
    if (file ? ReadToolTableFile(tool, data) : LoadToolTable(tool, data))
        return true;
    std::fprintf(stderr, "no tool table %s\n", qUtf8Printable(tool));
    return false;
}

// Ticks count from 1, so sample 0 is written as tick 1. The loop stops at the size limit of the
// sample array even if Count were larger.
bool WriteSamples(const QString &path, const STSIMRESULT &result)
{
    QByteArray out = "Tick,Speed,Stroke,Load\r\n";
    char line[96];
    for (int i = 0; i < result.Count && i < SIM_MAX_SAMPLES; ++i) {
        const STSIMSAMPLE &s = result.Samples[i];
        std::snprintf(line, sizeof line, "%d,%.2f,%.2f,%.2f\r\n", i + 1, double(s.Speed), double(s.Stroke),
                      double(s.Load));
        out += line;
    }
    if (WriteFileAtomically(path, out))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
    return false;
}

// Runs the engine once and prints how the run ended; 0 for an end step, else 3.
int Simulate(const STPROGRAM &program, const STPROGTABLE &table, const STTOOLDATA &tool, const STSIMCURVE &curve,
             const QString &csv)
{
    // The engine gets its program, table, tool and curve first, then the judge tables, and only
    // then runs. LoadSimulationJudgeTables must precede Run because it also notes the judgement
    // count, against which the run's own judgement is recognised.
    auto sim = std::make_unique<TSimulation>();
    sim->SetProgram(program);
    sim->SetProgramTable(table);
    sim->SetToolData(tool);
    sim->SetWorkpieceCurve(curve);
    const TSimJudgeTables tables = LoadSimulationJudgeTables(*sim, program);
    // A missing judge table is reported but does not stop the run; it only affects the judgement
    // shown at the end.
    for (int n : tables.missing)
        std::printf("no judge table file %s\n", qUtf8Printable(SimulationJudgeTablePath(ProgramToolName(program), n)));
    sim->Run();
    const STSIMRESULT &r = sim->GetResult();
    switch (sim->LastEnd()) {
    case TSimEnd::EndStep: std::printf("end at step %d\n", sim->LastStepNumber()); break;
    case TSimEnd::Error: std::printf("error at step %d\n", sim->LastStepNumber()); break;
    case TSimEnd::SampleLimit: std::printf("sample limit\n"); break;
    case TSimEnd::NotRun: std::printf("not run\n"); break;
    }
    std::printf("samples %d\n", r.Count);
    // The first sample seeds both peaks, so a run with only negative values still shows its true
    // maximum. The strict comparison keeps the earliest of equal loads: with 5, 9, 9 the stroke
    // shown is that of the second sample. Without samples all three stay 0.
    float peakLoad = 0, peakStroke = 0, loadStroke = 0;
    for (int i = 0; i < r.Count; ++i) {
        const STSIMSAMPLE &s = r.Samples[i];
        if (i == 0 || s.Load > peakLoad) {
            peakLoad = s.Load;
            loadStroke = s.Stroke;
        }
        if (i == 0 || s.Stroke > peakStroke)
            peakStroke = s.Stroke;
    }
    std::printf("peak load %.2f at stroke %.2f\n", double(peakLoad), double(loadStroke));
    std::printf("peak stroke %.2f\n", double(peakStroke));
    // The cast to 16 bits keeps a negative word to four hex digits: -1 prints as 0xFFFF, not
    // 0xFFFFFFFF.
    std::printf("judgement %s, masks upper 0x%04X lower 0x%04X judged 0x%04X\n",
                qUtf8Printable(SimulationJudgementText(*sim, tables)), unsigned(uint16_t(sim->D(8573))),
                unsigned(uint16_t(sim->D(8574))), unsigned(uint16_t(sim->D(8575))));
    // The samples are also written for a run that ended in an error. If the writing fails, kFailed
    // replaces the result of the run.
    if (!csv.isEmpty() && !WriteSamples(csv, r))
        return ProgCtl::kFailed;
    // Only the way the run ended decides the exit code; a judgement of NG still gives kDone after
    // an end step.
    return sim->LastEnd() == TSimEnd::EndStep ? ProgCtl::kDone : ProgCtl::kProgramError;
}

// "--csv OUT" at the end of the arguments, taken off them; false when it is malformed.
bool TakeCsv(QStringList &args, QString *csv)
{
    // The option must be the last but one argument. In "simulate P T TOOL C --csv OUT" it stands
    // at 5 of 7 and passes. Once it is removed, the callers can compare the argument count with
    // one fixed number.
    const int at = args.indexOf(QStringLiteral("--csv"));
    if (at < 0)
        return true;
    if (at != args.size() - 2)
        return false;
    *csv = args[at + 1];
    args = args.mid(0, at);
    return true;
}

// Both simulate functions ask this, so each command belongs to exactly one of them. The file form
// returns -1 for "--unit", which lets main go on to build the link.
bool IsUnitForm(const QStringList &args) { return args.size() > 1 && args[1] == QLatin1String("--unit"); }

} // namespace

// After --csv is taken off, five arguments remain: the verb, program, table, tool and curve. All
// four inputs are loaded before the engine starts, so a bad path never leaves a half-finished run.
int RunSimulateFileVerbs(const QStringList &arguments)
{
    if (arguments[0] != QLatin1String("simulate") || IsUnitForm(arguments))
        return -1;
    QStringList args = arguments;
    QString csv;
    if (!TakeCsv(args, &csv) || args.size() != 5)
        return ProgCtl::kBadUse;
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(args[1], rows, header))
        return ProgCtl::kFailed;
    STPROGRAM program {};
    // A translation error shares exit code 3 with a run that does not reach its end step.
    if (ProgCtl::Translate(rows, header, program) != 0)
        return ProgCtl::kProgramError;
    STPROGTABLE table {};
    if (!ProgCtl::ReadTable(args[2], table))
        return ProgCtl::kFailed;
    STTOOLDATA tool {};
    STSIMCURVE curve {};
    if (!ReadTool(args[3], tool) || !ReadCurve(args[4], curve))
        return ProgCtl::kFailed;
    return Simulate(program, table, tool, curve, csv);
}

// The program comes from the unit as a finished image, so no translation takes place. The judge
// tables are still loaded from files, as in the file form.
int RunSimulateUnitVerbs(TCliLink &link, const QStringList &arguments)
{
    if (arguments[0] != QLatin1String("simulate") || !IsUnitForm(arguments))
        return -1;
    QStringList args = arguments;
    QString csv;
    int unit = 0;
    bool ok = false;
    if (!TakeCsv(args, &csv) || args.size() != 6 || !CliParseUnit(args[2], &unit)
        || args[3] != QLatin1String("--program"))
        return ProgCtl::kBadUse;
    const int n = args[4].toInt(&ok, 10);
    if (!ok || n < 1 || n > PROGRAM_SLOT_COUNT)
        return ProgCtl::kBadUse;
    STSIMCURVE curve {};
    // The curve is read before the link is opened, so a wrong path is reported without contacting
    // the unit.
    if (!ReadCurve(args[5], curve))
        return ProgCtl::kFailed;
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    STPROGRAM program {};
    // Result 1 means that the slot is not used and gets its own message; any other value except 0
    // is a failed transfer. The tool read below follows the same pattern.
    const int r = link.Comms.TransferProgram(unit, n, 0, &program);
    if (r == 1) {
        std::fprintf(stderr, "program %d of unit %d is not used\n", n, unit);
        return ProgCtl::kFailed;
    }
    if (r != 0)
        return CliFailed("program read");
    STPROGTABLE table {};
    // This call reports the other way round from its neighbours: true is success here, while they
    // return 0 for it.
    if (!link.Comms.TransferProgramTables(unit, &table, 0))
        return CliFailed("program table read");
    STTOOLDATA tool {};
    const int t = link.Comms.TransferToolParameters(unit, 1, 0, &tool);
    if (t == 1) {
        std::fprintf(stderr, "unit %d has no tool set\n", unit);
        return ProgCtl::kFailed;
    }
    if (t != 0)
        return CliFailed("tool read");
    return Simulate(program, table, tool, curve, csv);
}
