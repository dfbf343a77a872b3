// Developer tool: runs the program on a given program folder, opens windows by their menu item,
// saves a picture of the main window after a while and then ends the run, boxes open or not. The
// program itself takes no arguments.
#include "Program.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterMain.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// --show NAME: a window the menu cannot open by itself, shown with sample contents.
void ShowCollation(TMain &main)
{
    // These lines are built in code, so the window can be shown without any file or unit data.
    // They mix the value forms it lists: decimals, quoted names, a flag and hex words.
    const QStringList lines = {
        QStringLiteral("\"Full scale\",500.00,250.00"),
        QStringLiteral("\"Tool type name\",\"TYPE A\",\"TYPE B\""),
        QStringLiteral("\"Program1 Value\",12.50,12.00"),
        QStringLiteral("\"Program3 Flag\",1,0"),
        QStringLiteral("\"Gain word\",FF00,0F00"),
    };
    CCollationList = TCCollationList::CreateWithList(lines, &main);
    main.ShowChild(CCollationList);
}

struct TShowCase {
    const char *name;
    void (*show)(TMain &main);
};
// Both Usage and ParseShow walk this table, so a new row is at once accepted by --show and listed
// in the help.
const TShowCase kShows[] = {
    {"collation", ShowCollation},
};

// Returns 2 so that main can end with it directly as the exit code for bad arguments.
int Usage()
{
    std::fprintf(stderr, "usage: varomek-shot --folder DIR --out FILE.png [--after MS] [--open TAG[,TAG...]]"
                         " [--show NAME]\n  NAME:");
    for (const TShowCase &c : kShows)
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// The name must match exactly, case included; with no match *show keeps its old value.
bool ParseShow(const char *text, std::function<void(TMain &)> *show)
{
    for (const TShowCase &c : kShows)
        if (!std::strcmp(text, c.name)) {
            *show = c.show;
            return true;
        }
    return false;
}

// Appends, so a second --open adds to the first. "12, 30" gives 12 and 30, while "12,,30" fails
// because the empty part is no number.
bool ParseTags(const char *text, QList<int> *tags)
{
    for (const QString &part : QString::fromLocal8Bit(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int tag = part.trimmed().toInt(&ok);
        if (!ok || tag <= 0)
            return false;
        tags->append(tag);
    }
    return true;
}
}

int main(int argc, char **argv)
{
    TRunOptions options;
    options.screenshotAfterMs = 6000;
    // Flags and values go in pairs, hence the step of two; a last flag without its value ends in
    // the usage text.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const char *flag = argv[i];
        const char *value = argv[i + 1];
        if (!std::strcmp(flag, "--folder"))
            options.folder = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--out"))
            options.screenshot = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--after"))
            options.screenshotAfterMs = std::atoi(value);
        else if (!std::strcmp(flag, "--open")) {
            if (!ParseTags(value, &options.openTags))
                return Usage();
        } else if (!std::strcmp(flag, "--show")) {
            if (!ParseShow(value, &options.show))
                return Usage();
        } else
            return Usage();
    }
    if (options.folder.isEmpty() || options.screenshot.isEmpty() || options.screenshotAfterMs < 0)
        return Usage();
    // The run must outlast the picture: with the default 6000 ms it quits at 6500.
    options.quitAfterMs = options.screenshotAfterMs + 500;
    options.settingsBaseName = QStringLiteral("varomek");
    // Counts the program name alone, so this tool's own flags are not handed on as arguments.
    int qtArgc = 1;
    return RunVaromek(qtArgc, argv, options);
}
