#pragma once
// The program entry: the application object that keeps exceptions out of the event loop and the
// creation of the main window. The program itself reads no command line: only developer tools
// (the screenshot tool) pass run options in code.
#include <QApplication>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class IMainHost;
class TMain;

class TVaromekApplication : public QApplication {
public:
    TVaromekApplication(int &argc, char **argv);
    // An exception from a handler is shown in a box and the loop goes on.
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs one delivery; an exception from it is shown (TMain::ShowException) and gives false.
bool DeliverGuarded(const std::function<bool()> &deliver);

// The program's own icon, in every size it is drawn in; set once on the application so every
// window shows it.
QIcon ProgramIcon();
void ApplyProgramIcon(QGuiApplication &app);

class TWindowRegistry;
// Every subsystem's windows, in subsystem order.
void RegisterWindows(TWindowRegistry &registry);

// Creates the main window (after registering every window). An exception while it is created is shown and gives exit code 1.
int CreateMainWindow(IMainHost &host, std::unique_ptr<TMain> &main);

struct TRunOptions {
    QString folder;              // program folder; empty = the executable's folder
    QString settingsBaseName;    // main settings file's base name; empty = the program file's
    QString screenshot;          // save a picture of the main window here
    int screenshotAfterMs = 5000;
    int quitAfterMs = -1;        // end the run after this long, boxes open or not; -1 = never
    QList<int> openTags;         // menu items clicked once the window has started
    std::function<void(TMain &)> show;  // a developer tool's window or dialog, after the menu items
};

// A developer tool's "open this tag": the menu item when a user could click it, else the window
// registered for the tag (one whose item stays hidden); false when neither opens anything.
bool OpenForTool(TMain &main, int tag);

int RunVaromek(int argc, char **argv, const TRunOptions &options = TRunOptions());
