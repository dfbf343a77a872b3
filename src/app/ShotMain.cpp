// Developer tool: runs the program on a given program folder and saves a picture of the main
// window after a while, then closes it. The program itself takes no arguments.
#include "Program.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

int main(int argc, char **argv)
{
    TRunOptions options;
    options.quitAfterMs = 6500;
    options.screenshotAfterMs = 6000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char *flag = argv[i];
        const char *value = argv[i + 1];
        if (!std::strcmp(flag, "--folder"))
            options.folder = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--out"))
            options.screenshot = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--after"))
            options.screenshotAfterMs = std::atoi(value);
        else {
            std::fprintf(stderr, "usage: varomek-shot --folder DIR --out FILE.png [--after MS]\n");
            return 2;
        }
    }
    if (options.folder.isEmpty() || options.screenshot.isEmpty()) {
        std::fprintf(stderr, "usage: varomek-shot --folder DIR --out FILE.png [--after MS]\n");
        return 2;
    }
    options.quitAfterMs = options.screenshotAfterMs + 500;
    options.settingsBaseName = QStringLiteral("varomek");
    int qtArgc = 1;
    return RunVaromek(qtArgc, argv, options);
}
