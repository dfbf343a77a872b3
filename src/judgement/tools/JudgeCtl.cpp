// varomek-judgectl: the judgement subsystem from the command line: judge tables in .djt files and
// units, and the post-judge registration list and engine. It also answers as varomek-postjudge,
// the name its post-judge verbs had first, so older scripts keep working.
#include "JudgeCtl.h"

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <clocale>
#include <cstdio>

namespace {
QString gName = QStringLiteral("varomek-judgectl");
}

int JudgeCtlUsage()
{
    std::fprintf(stderr,
                 "usage: %s [--folder DIR] COMMAND\n"
                 "%s%s%s"
                 "Settings and files come from DIR (default: the folder of this program).\n",
                 qPrintable(gName), TableVerbsUsage(), PostJudgeVerbsUsage(), ZoneVerbsUsage());
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    gName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    // The program's settings, whatever this tool is called.
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    if (args.isEmpty())
        return JudgeCtlUsage();
    for (auto family : {RunTableVerbs, RunPostJudgeVerbs, RunZoneVerbs}) {
        const int rc = family(args);
        if (rc >= 0)
            return rc;
    }
    return JudgeCtlUsage();
}
