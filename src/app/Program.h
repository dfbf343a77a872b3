#pragma once
// The program entry: the application object that keeps exceptions out of the event loop, the
// creation of the main window, and the command line.
#include <QApplication>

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

// Creates the main window. An exception while it is created is shown and gives exit code 1.
int CreateMainWindow(IMainHost &host, std::unique_ptr<TMain> &main);

// varomek [--folder DIR] [--screenshot FILE] [--screenshot-after MS] [--quit-after MS]
int RunVaromek(int argc, char **argv);
