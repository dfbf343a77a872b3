#include "Program.h"

#include "CloseSignals.h"
#include "Definition.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "VMKMasterMain.h"
#include "WidgetMessageBox.h"
#include "WidgetSound.h"
#include "WindowRegistry.h"

#include "ShellWindows.h"
#include "LinkWindows.h"
#include "ResultsWindows.h"
#include "WavesWindows.h"
#include "JudgementWindows.h"
#include "ToolsWindows.h"
#include "ProgramsWindows.h"
#include "MaintenanceWindows.h"

#include <QDialog>
#include <QMessageBox>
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

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/varomek-%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyProgramIcon(QGuiApplication &app)
{
    app.setWindowIcon(ProgramIcon());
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
// A window's caption bar, as a window manager would draw it.
void DrawCaption(QPainter &p, QWidget *window, const QRect &bar)
{
    p.fillRect(bar, window->palette().color(QPalette::Highlight));
    p.setPen(window->palette().color(QPalette::HighlightedText));
    QFont f = window->font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
}

// The window as the user sees it, its caption drawn above it (no window manager draws one under
// a bare X server or offscreen), with the dialogs open over it where they stand.
QImage CaptureMainWindow(QWidget *window)
{
    const QPixmap body = window->grab();
    const int bar = 26;
    QImage image(body.width(), body.height() + bar, QImage::Format_RGB32);
    QPainter p(&image);
    DrawCaption(p, window, QRect(0, 0, body.width(), bar));
    p.drawPixmap(0, bar, body);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || !qobject_cast<QDialog *>(w))
            continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin + QPoint(0, bar);
        DrawCaption(p, w, QRect(at.x(), at.y() - bar, w->width(), bar));
        p.drawPixmap(at, w->grab());
    }
    return image;
}

// Ends a timed run whatever is open: a modal box (one shown at start when the sockets could not
// be opened, say) runs a loop of its own, so it is answered as if cancelled before the window
// closes and the loop quits. Called again until the loop has ended.
void EndTimedRun(QWidget *main)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        const auto *box = qobject_cast<QMessageBox *>(w);
        std::fprintf(stderr, "varomek: closed \"%s\" %s\n", qPrintable(w->windowTitle()),
                     box ? qPrintable(box->text()) : "");
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
    if (main)
        main->close();
    QCoreApplication::quit();
}
}

bool OpenForTool(TMain &main, int tag)
{
    if (main.ClickMenuItem(tag))
        return true;
    // Windows whose menu items stay hidden (the servo-amplifier ones, the simulation) open by
    // their tag; the menu and its dispatcher are left as they are.
    QWidget *w = WindowRegistry().Obtain(tag, &main);
    if (!w)
        return false;
    main.ShowChild(w);
    return true;
}

int RunVaromek(int argc, char **argv, const TRunOptions &options)
{
    TVaromekApplication app(argc, argv);
    // Numbers in files are always written and read with ".", whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral(VMK_PRODUCT_NAME));
    ApplyProgramIcon(app);

    if (!options.folder.isEmpty())
        ProgramFolder::SetPath(options.folder);
    // The main settings file is named after the program file (a copy named "press2" reads
    // press2.din); a developer tool runs the program under the program's name instead.
    ProgramFolder::SetProgramBaseName(options.settingsBaseName);

    TWidgetMessageBox box;
    MessageBoxSeam::Set(&box);
    TWidgetSound sound;
    SoundSeam::Set(&sound);
    TProgramHost host;
    std::unique_ptr<TMain> main;
    if (CreateMainWindow(host, main) != 0)
        return 1;
    // The timers run before the window is shown: a box shown while it starts must not stop them.
    if (!options.screenshot.isEmpty()) {
        const QString file = options.screenshot;
        QTimer::singleShot(options.screenshotAfterMs, &app, [&main, file] {
            if (!CaptureMainWindow(main.get()).save(file))
                std::fprintf(stderr, "varomek: could not save %s\n", qPrintable(file));
        });
    }
    QTimer end;
    if (options.quitAfterMs >= 0) {
        QObject::connect(&end, &QTimer::timeout, &app, [&main, &end] {
            end.setInterval(100);
            EndTimedRun(main.get());
        });
        end.start(options.quitAfterMs);
    }
    // A logout, a shutdown or Ctrl+C closes the program as File > Exit does: what the store holds
    // is stored and the settings are written.
    TCloseSignals closeSignals([&main](int signal) {
        std::fprintf(stderr, "varomek: closing on signal %d\n", signal);
        EndTimedRun(main.get());
    });
    main->show();
    // After the window's own start (its idle step), as a user's first clicks would come.
    if (!options.openTags.isEmpty())
        QTimer::singleShot(0, main.get(), [&main, tags = options.openTags] {
            for (int tag : tags)
                if (!OpenForTool(*main, tag))
                    std::fprintf(stderr, "varomek: menu item %d cannot be opened\n", tag);
        });
    if (options.show)
        QTimer::singleShot(0, main.get(), [&main, show = options.show] { show(*main); });
    const int rc = app.exec();
    main.reset();
    SoundSeam::Set(nullptr);
    MessageBoxSeam::Set(nullptr);
    return rc;
}
