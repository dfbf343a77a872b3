#include "Program.h"

#include "Definition.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "VMKMasterMain.h"
#include "WidgetMessageBox.h"
#include "WindowRegistry.h"

#include "ShellWindows.h"
#include "LinkWindows.h"
#include "ResultsWindows.h"
#include "WavesWindows.h"
#include "JudgementWindows.h"
#include "ToolsWindows.h"
#include "ProgramsWindows.h"
#include "MaintenanceWindows.h"

#include <QPainter>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <exception>

TVaromekApplication::TVaromekApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool DeliverGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        TMain::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TMain::ShowException(QStringLiteral("Unknown error."));
    }
    return false;
}

bool TVaromekApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void RegisterWindows(TWindowRegistry &registry)
{
    RegisterShellWindows(registry);
    RegisterLinkWindows(registry);
    RegisterResultsWindows(registry);
    RegisterWavesWindows(registry);
    RegisterJudgementWindows(registry);
    RegisterToolsWindows(registry);
    RegisterProgramsWindows(registry);
    RegisterMaintenanceWindows(registry);
}

int CreateMainWindow(IMainHost &host, std::unique_ptr<TMain> &main)
{
    RegisterWindows(WindowRegistry());
    try {
        main = std::make_unique<TMain>(host);
        return 0;
    } catch (const std::exception &e) {
        TMain::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TMain::ShowException(QStringLiteral("Unknown error during start-up."));
    }
    main.reset();
    host.DestroyGlobalObjects();
    return 1;
}

namespace {
// The window as the user sees it, its caption drawn above it (no window manager draws one under
// a bare X server or offscreen).
QImage CaptureMainWindow(QWidget *window)
{
    const QPixmap body = window->grab();
    const int bar = 26;
    QImage image(body.width(), body.height() + bar, QImage::Format_RGB32);
    image.fill(window->palette().color(QPalette::Highlight));
    QPainter p(&image);
    p.setPen(window->palette().color(QPalette::HighlightedText));
    QFont f = window->font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(8, 0, body.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    p.drawPixmap(0, bar, body);
    return image;
}
}

int RunVaromek(int argc, char **argv, const TRunOptions &options)
{
    TVaromekApplication app(argc, argv);
    // Numbers in files are always written and read with ".", whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral(VMK_PRODUCT_NAME));

    if (!options.folder.isEmpty())
        ProgramFolder::SetPath(options.folder);
    // The main settings file is named after the program file (a copy named "press2" reads
    // press2.din); a developer tool runs the program under the program's name instead.
    ProgramFolder::SetProgramBaseName(options.settingsBaseName);

    TWidgetMessageBox box;
    MessageBoxSeam::Set(&box);
    TProgramHost host;
    std::unique_ptr<TMain> main;
    if (CreateMainWindow(host, main) != 0)
        return 1;
    main->show();
    if (!options.screenshot.isEmpty()) {
        const QString file = options.screenshot;
        QTimer::singleShot(options.screenshotAfterMs, main.get(), [&main, file] {
            if (!CaptureMainWindow(main.get()).save(file))
                std::fprintf(stderr, "varomek: could not save %s\n", qPrintable(file));
        });
    }
    if (options.quitAfterMs >= 0)
        QTimer::singleShot(options.quitAfterMs, main.get(), [&main] { main->close(); });
    const int rc = app.exec();
    main.reset();
    MessageBoxSeam::Set(nullptr);
    return rc;
}
