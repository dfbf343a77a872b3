// The post-judge verbs of varomek-judgectl: the registration list, the demo post-judge file and
// judging the stored results of a day file, through the same engine as the program.
#include "JudgeCtl.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeEdit.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "StoredWaves.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

int Usage()
{
    return JudgeCtlUsage();
}

// Text goes out as UTF-8 whatever the locale, with the line end added here.
void Print(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

// On failure the message is already printed and *number is untouched, so callers just return 2.
// Text that is not entirely a number, such as "12x" or an empty argument, is refused like one out
// of range.
bool ParseNumber(const QString &text, int *number)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < PJ_NUMBER_MIN || n > PJ_NUMBER_MAX) {
        Print(QStringLiteral("post-judge number must be %1..%2: %3").arg(PJ_NUMBER_MIN).arg(PJ_NUMBER_MAX).arg(text),
              stderr);
        return false;
    }
    *number = n;
    return true;
}

// The list as the program reads it; a missing list is an empty one, a damaged one is said so.
std::unique_ptr<STPOSTJUDGEREGIST> ReadList()
{
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    // The second argument is 0 to read and 1 to write. A failed read is reported only when the
    // file exists, so the first registration in a new folder starts quietly from an empty list.
    if (!TPostJudge().LoadSaveRegistration(*list, 0) && QFileInfo::exists(TPostJudge::RegistrationPath()))
        Print(QStringLiteral("%1 is not a registration list (size); it is read as empty")
                  .arg(TPostJudge::RegistrationPath()),
              stderr);
    return list;
}

// Returns the tool's exit code, which callers pass on: 0 written, 1 failed with the message
// printed.
int WriteList(STPOSTJUDGEREGIST &list)
{
    if (!TPostJudge().LoadSaveRegistration(list, 1)) {
        Print(QStringLiteral("cannot write %1").arg(TPostJudge::RegistrationPath()), stderr);
        return 1;
    }
    return 0;
}

int List()
{
    auto list = ReadList();
    for (int n = PJ_NUMBER_MIN; n <= PJ_NUMBER_MAX; ++n) {
        const QString path = TPostJudge::RegisteredPath(*list, n);
        if (path.isEmpty())
            continue;
        // The registered path and the one actually used can differ. Existence is tested on the
        // used one, while the line shows the registered one and names the other in its note.
        const QString used = TPostJudge::ResolveRegisteredPath(path);
        QString note;
        if (!QFileInfo::exists(used))
            note = QStringLiteral("\t(missing: answered -1)");
        else if (used != path)
            note = QStringLiteral("\t(read from %1)").arg(used);
        Print(QStringLiteral("%1\t%2%3").arg(n, 3).arg(path, note));
    }
    return 0;
}

int Register(const QStringList &args)
{
    int number = 0;
    // The verb itself is args[0], so three arguments are the verb, the number and the file.
    if (args.size() != 3)
        return Usage();
    if (!ParseNumber(args[1], &number))
        return 2;
    const QFileInfo file(args[2]);
    if (!file.isFile()) {
        Print(QStringLiteral("no such file: %1").arg(args[2]), stderr);
        return 1;
    }
    // Only the size is looked at here; the content is not read. The list is not loaded until these
    // checks have passed, so a refused file leaves it as it was.
    if (file.size() < qint64(sizeof(STPOSTJUDGEFILE))) {
        Print(QStringLiteral("%1 is not a post-judge file (%2 bytes, %3 needed)")
                  .arg(args[2]).arg(file.size()).arg(sizeof(STPOSTJUDGEFILE)),
              stderr);
        return 1;
    }
    // The absolute path is stored so that the entry does not depend on the directory a later run
    // starts in.
    const QString path = file.absoluteFilePath();
    auto list = ReadList();
    // The limit counts UTF-8 bytes, not characters, so a path with accented letters reaches it
    // sooner. A refusal returns before WriteList, and the list on disk stays unchanged.
    if (!TPostJudge::SetRegisteredPath(*list, number, path)) {
        Print(QStringLiteral("path too long for the registration list (%1 bytes, at most %2): %3")
                  .arg(path.toUtf8().size()).arg(PJ_ENTRY_SIZE - 1).arg(path),
              stderr);
        return 1;
    }
    if (const int rc = WriteList(*list))
        return rc;
    Print(QStringLiteral("%1\t%2").arg(number, 3).arg(path));
    return 0;
}

int Unregister(const QStringList &args)
{
    int number = 0;
    if (args.size() != 2)
        return Usage();
    if (!ParseNumber(args[1], &number))
        return 2;
    auto list = ReadList();
    // An empty path clears the entry. A number that had none is no error: the list is written
    // again and the result is that of the write.
    TPostJudge::SetRegisteredPath(*list, number, QString());
    return WriteList(*list);
}

int MakeDemo(const QStringList &args)
{
    if (args.size() != 2)
        return Usage();
    // make_unique zeroes the record, so whatever the demo does not set is written as zero.
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    MakeDemoPostJudgeFile(*record);
    if (!TPostJudgeFiles::WriteFile(args[1], *record)) {
        Print(QStringLiteral("cannot write %1").arg(args[1]), stderr);
        return 1;
    }
    Print(args[1]);
    return 0;
}

int Judge(const QStringList &args)
{
    // The verb and two files make three, and options come in pairs, so a good count is odd. "judge
    // F D --unit 3" has five; a count of six means an option without its value.
    if (args.size() < 3 || args.size() % 2 == 0)
        return Usage();
    // The simulation's boxes: unit, program and judgement.
    TStoredWaveFilter filter;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        const QString &name = args[i];
        const QString &value = args[i + 1];
        bool ok = false;
        if (name == QLatin1String("--unit")) {
            filter.Unit = value.toInt(&ok);
            // A bad option value ends with 2 before either file is opened. Testing ok separates
            // text that is no number from a number out of range, though both get the same message.
            if (!ok || filter.Unit < 1 || filter.Unit > 32) {
                Print(QStringLiteral("--unit must be 1..32"), stderr);
                return 2;
            }
        } else if (name == QLatin1String("--program")) {
            filter.Program = value.toInt(&ok);
            if (!ok || filter.Program < 1 || filter.Program > 31) {
                Print(QStringLiteral("--program must be 1..31"), stderr);
                return 2;
            }
        } else if (name == QLatin1String("--judge")) {
            // The words are matched without regard to case, so "ng" gives 8.
            static const struct { const char *name; int value; } kJudges[] = {
                {"OK", 4}, {"NG", 8}, {"ALARM", 1}, {"STOP", 2}};
            for (const auto &j : kJudges)
                if (value.compare(QLatin1String(j.name), Qt::CaseInsensitive) == 0)
                    filter.Judge = j.value;
            if (filter.Judge == 0) {
                Print(QStringLiteral("--judge must be OK, NG, ALARM or STOP"), stderr);
                return 2;
            }
        } else {
            return Usage();
        }
    }
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    // The post-judge file is read before the walk, so a bad one is reported without touching the
    // day file.
    if (!TPostJudgeFiles::ReadFile(args[1], *record)) {
        Print(QStringLiteral("%1 is not a post-judge file (missing, or not %2 bytes)")
                  .arg(args[1]).arg(sizeof(STPOSTJUDGEFILE)),
              stderr);
        return 1;
    }
    const TPostJudge engine;
    struct BitCount { int16_t bit; const char *name; int rows; };
    // The four frame bits follow one another upwards from PJ_NG_FRAME1. A row can fail several
    // items and is counted under each: one that fails frame 2 and bottom adds to both, so these
    // counts may add up to more than the NG rows.
    BitCount counts[] = {
        {PJ_NG_FRAME1, "frame 1", 0}, {PJ_NG_FRAME1 << 1, "frame 2", 0}, {PJ_NG_FRAME1 << 2, "frame 3", 0},
        {PJ_NG_FRAME1 << 3, "frame 4", 0}, {PJ_NG_ZONE, "zone", 0}, {PJ_NG_BOTTOM, "bottom", 0},
        {PJ_NG_LOAD_RATE, "load rate", 0},
    };
    int okRows = 0;
    Print(QStringLiteral("RecNo\tSpNo\tIndx\tNG\tBottom\tLoadRate"));
    QElapsedTimer timer;
    timer.start();
    // The mask uses the same bits as a judgement result, so one constant tests both whether an
    // item is in use and whether it failed. It depends on the file alone and is worked out once
    // for the whole walk.
    const int16_t used = PostJudgeUseMask(record->Use);
    // Rows are judged and printed as the walk delivers them, without being collected first. The
    // out-values start at 0 for each row, so nothing carries over from the row before.
    const TStoredWaveWalk walk = ForEachStoredWave(args[2], filter, [&](const VMKWAVE &wave) {
        float bottom = 0.0f, rate = 0.0f;
        const int16_t ng = engine.Judge(*record, wave, &bottom, &rate);
        if (ng == 0)
            ++okRows;
        for (BitCount &c : counts)
            if (ng & c.bit)
                ++c.rows;
        // Items the file does not judge read "--", as the simulation's grid shows them.
        const QByteArray b = used & PJ_NG_BOTTOM ? QByteArray::number(double(bottom), 'f', 2) : QByteArray("--");
        const QByteArray l = used & PJ_NG_LOAD_RATE ? QByteArray::number(double(rate), 'f', 2) : QByteArray("--");
        // The cast through uint16_t keeps the hex to 16 bits. Without it a result with the top bit
        // set would be sign-extended and print as FFFF8000 instead of 8000.
        std::printf("%d\t%d\t%d\t%2.2X\t%s\t%s\n", wave.Nume.RecNo, wave.Nume.Spindle, wave.Nume.Index,
                    unsigned(uint16_t(ng)), b.constData(), l.constData());
    });
    // Taken right after the walk, so the time covers reading, judging and printing the rows but
    // not the totals below.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!walk.Opened) {
        Print(walk.Error, stderr);
        return 1;
    }
    // NG is what is left after the OK rows, which holds only while walk.Rows counts exactly the
    // rows handed to the callback.
    Print(QStringLiteral("rows %1, OK %2, NG %3").arg(walk.Rows).arg(okRows).arg(walk.Rows - okRows));
    for (const BitCount &c : counts) {
        // An item not in use shows "--" instead of 0, so it cannot be mistaken for one that was
        // judged and never failed.
        if (used & c.bit)
            std::printf("%-10s %2.2X  %d\n", c.name, unsigned(c.bit), c.rows);
        else
            std::printf("%-10s %2.2X  --\n", c.name, unsigned(c.bit));
    }
    if (walk.Unreadable > 0)
        Print(QStringLiteral("%1 rows unreadable (skipped)").arg(walk.Unreadable));
    // A time of zero gives a rate of 0 instead of a division by zero. As an example, 500 rows in
    // 0.25 s give 2000.
    Print(QStringLiteral("%1 rows in %2 s (%3 rows per second)")
              .arg(walk.Rows).arg(seconds, 0, 'f', 3).arg(seconds > 0 ? walk.Rows / seconds : 0.0, 0, 'f', 0));
    // Rows and totals gathered so far have been printed by now; the error follows on stderr.
    if (walk.Broken)
        Print(walk.Error, stderr);
    // NG rows do not make the exit code 1. Only unreadable rows or a broken walk do, so a script
    // must read the totals to learn the judgement.
    return walk.Unreadable > 0 || walk.Broken ? 1 : 0;
}

// The content of a post-judge file, as the editor would show it.
int PjShow(const QStringList &args)
{
    if (args.size() != 2)
        return Usage();
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    if (!TPostJudgeFiles::ReadFile(args[1], *record)) {
        Print(QStringLiteral("%1: not a post-judge file (%2 bytes expected) or unreadable")
                  .arg(args[1]).arg(sizeof(STPOSTJUDGEFILE)),
              stderr);
        return 1;
    }
    for (const QString &line : PostJudgeSummary(*record))
        Print(line);
    return 0;
}

} // namespace

const char *PostJudgeVerbsUsage()
{
    // JudgeCtlUsage inserts this text through %s, so a percent sign here would need no doubling,
    // but the lines must bring their own line ends. A verb added to RunPostJudgeVerbs needs its
    // line here as well.
    return "  list                               the registered post-judge numbers and their files\n"
           "  register N FILE                    register FILE (.dpj) under post-judge number N (1..255)\n"
           "  unregister N                       clear post-judge number N\n"
           "  make-demo FILE                     write the demo post-judge file\n"
           "  judge FILE.dpj DAYFILE [--unit U] [--program P] [--judge OK|NG|ALARM|STOP]\n"
           "                                     judge every stored row of DAYFILE that has a wave\n"
           "                                     (items the file does not judge read --)\n"
           "  pj-show FILE.dpj                   frames, blocking point, zone, use and reference waves of a file\n"
           "The registration list is PostJudgeRegistration.ddt in DIR (default: the folder of this program).\n";
}

int RunPostJudgeVerbs(const QStringList &args)
{
    // value(0) gives an empty string for an empty list, which matches no verb and ends in -1.
    const QString command = args.value(0);
    // List takes no arguments, so the count is checked here; the other verbs check their own.
    if (command == QLatin1String("list"))
        return args.size() == 1 ? List() : Usage();
    if (command == QLatin1String("register"))
        return Register(args);
    if (command == QLatin1String("unregister"))
        return Unregister(args);
    if (command == QLatin1String("make-demo"))
        return MakeDemo(args);
    if (command == QLatin1String("judge"))
        return Judge(args);
    if (command == QLatin1String("pj-show"))
        return PjShow(args);
    // Tells main to try the next family. It must stay distinct from the 2 of a known verb used
    // badly, since main stops at the first result of 0 or more.
    return -1;
}
