// varomek-demofolder DIR [--net 127.0.55] [--units 1-8] [--local 127.<t>.0.1] [--no-collect]
//                        [--csv] [--postjudge N] [--debug-menu] [--all-operations] [--numerical] [--multi-wave]
//                        [--work-layout]
// Writes a program folder for units of varomek-unitemu on the loopback network.
#include "DemoFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>

namespace {
// Expands a list such as "1-3,7" to 1, 2, 3, 7, in the order written and with repeats kept. The
// old contents of *units are dropped first, also when parsing then fails.
bool ParseUnits(const QString &text, QVector<int> *units)
{
    units->clear();
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        // ok2 starts true because a single number has no upper end to parse: "5" gives lo and hi
        // both 5.
        bool ok1 = false, ok2 = true;
        const int lo = range.value(0).trimmed().toInt(&ok1);
        const int hi = range.size() > 1 ? range.value(1).trimmed().toInt(&ok2) : lo;
        // "8-1" fails on order, "1-2-3" on its three pieces, and "-3" because the piece before the
        // dash is empty. With lo at least 1, hi at most 32 and lo not above hi, both ends lie in
        // 1..32.
        if (!ok1 || !ok2 || range.size() > 2 || lo < 1 || hi > 32 || lo > hi)
            return false;
        for (int u = lo; u <= hi; ++u)
            units->append(u);
    }
    // Empty parts are skipped above, so "1,,2" passes, but "," alone yields no unit and is refused
    // here.
    return !units->isEmpty();
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must follow the application object, which on Unix sets the C locale from the environment.
    // With "C", the C library's number functions use a decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Program folder to write."));
    const QCommandLineOption net(QStringLiteral("net"), QStringLiteral("a.b.c of the units (127.0.0.0/8)."),
                                 QStringLiteral("net"), QStringLiteral("127.0.55"));
    const QCommandLineOption units(QStringLiteral("units"), QStringLiteral("Units, e.g. 1-8."),
                                   QStringLiteral("list"), QStringLiteral("1-8"));
    // Has no default value here, since the fallback depends on --net and is worked out after
    // parsing.
    const QCommandLineOption local(QStringLiteral("local"),
                                   QStringLiteral("Address the program binds (default a.b.0.1 of --net)."),
                                   QStringLiteral("ip"));
    const QCommandLineOption noCollect(QStringLiteral("no-collect"), QStringLiteral("Do not collect at start."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Write the numerical (with judge limits), wave and sample CSV files."));
    const QCommandLineOption postJudge(QStringLiteral("postjudge"),
                                       QStringLiteral("Register the demo post-judge file under N (1..255) and "
                                                      "switch post-judgement on."),
                                       QStringLiteral("N"));
    const QCommandLineOption debugMenu(QStringLiteral("debug-menu"), QStringLiteral("Show the Debug menu."));
    const QCommandLineOption allOperations(QStringLiteral("all-operations"),
                                           QStringLiteral("Start in the \"All operations\" user level (Transmit "
                                                          "and Write shown)."));
    const QCommandLineOption numerical(QStringLiteral("numerical"),
                                       QStringLiteral("Open the live numerical view at start, with the work "
                                                      "positions named after the units (POS1, POS2, ...)."));
    const QCommandLineOption multiWave(QStringLiteral("multi-wave"),
                                       QStringLiteral("Open the multi-wave monitor at start: one layout bound to "
                                                      "the units, the other by work position (POS1, ...)."));
    const QCommandLineOption workLayout(QStringLiteral("work-layout"),
                                        QStringLiteral("Open the work monitor at start on a drawn workpiece: "
                                                       "Spindles.dws (units 1-8) and WorkPositions.dws."));
    parser.addOptions(
        {net, units, local, noCollect, csv, postJudge, debugMenu, allOperations, numerical, multiWave, workLayout});
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    TDemoFolderOptions o;
    o.net = parser.value(net);
    o.localAddress = parser.isSet(local) ? parser.value(local) : DemoLocalAddress(o.net);
    // The option is a negative, so its presence turns collecting off.
    o.collectAtStart = !parser.isSet(noCollect);
    o.csv = parser.isSet(csv);
    o.debugMenu = parser.isSet(debugMenu);
    o.allOperations = parser.isSet(allOperations);
    o.numericalAtStart = parser.isSet(numerical);
    o.multiWave = parser.isSet(multiWave);
    o.workLayout = parser.isSet(workLayout);
    // An empty derived address marks a malformed --net. This is tested even when --local is given,
    // because the units' addresses still come from --net.
    if (DemoLocalAddress(o.net).isEmpty()) {
        std::fprintf(stderr, "varomek-demofolder: bad --net\n");
        return 2;
    }
    // Both are tested, as --local may name an address unrelated to --net. This keeps the written
    // folder pointed at the loopback network.
    if (!o.net.startsWith(QStringLiteral("127.")) || !o.localAddress.startsWith(QStringLiteral("127."))) {
        std::fprintf(stderr, "varomek-demofolder: the demo runs on 127.0.0.0/8 only\n");
        return 2;
    }
    // The default "1-8" takes the same path as a typed list and gives eight units.
    if (!ParseUnits(parser.value(units), &o.units)) {
        std::fprintf(stderr, "varomek-demofolder: bad --units\n");
        return 2;
    }
    // Without the option, o.postJudge keeps the default of its struct; the range test applies only
    // to a number that was given.
    if (parser.isSet(postJudge)) {
        bool ok = false;
        o.postJudge = parser.value(postJudge).toInt(&ok);
        if (!ok || o.postJudge < 1 || o.postJudge > 255) {
            std::fprintf(stderr, "varomek-demofolder: --postjudge must be 1..255\n");
            return 2;
        }
    }
    // Tables are taken from the directory of this executable, not from the current one, so the
    // tool can be started from anywhere.
    o.tablesFrom = QCoreApplication::applicationDirPath();
    const QString dir = parser.positionalArguments().first();
    if (!WriteDemoFolder(dir, o)) {
        std::fprintf(stderr, "varomek-demofolder: could not write %s\n", qPrintable(dir));
        // Exit code 1 means the folder could not be written; 2 is kept for bad arguments.
        return 1;
    }
    // Error messages above go to stderr, so a script can read the folder's path from stdout.
    std::printf("%s\n", qPrintable(dir));
    return 0;
}
