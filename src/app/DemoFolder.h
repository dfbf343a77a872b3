#pragma once
// A program folder set up for emulated units on the loopback network: the network settings,
// the receive settings enabling the units with numerical and wave collection, the data folder,
// collection switched on by the start display, and the waveform monitor's settings (waves 1..30
// with judge range and post-judge figures on "Load/Stroke", unit box on the first unit).
#include <QString>
#include <QVector>

struct TDemoFolderOptions {
    QString net = QStringLiteral("127.0.55");       // a.b.c of the units
    QString localAddress;                           // the PC's address; empty: a.b.0.1 of net
    QVector<int> units = {1, 2, 3, 4, 5, 6, 7, 8};
    int lines = 4;                                  // units spread over lines 0..lines-1
    int spindleWaitingInterval = 5;                 // ms between two units of a line
    bool collectAtStart = true;
    QString caption = QStringLiteral("Demo line");
    QString tablesFrom;                             // folder whose text tables and help are copied
    bool csv = false;                               // numerical (with judge limits), wave and sample CSV
    int postJudge = 0;                              // 1..255: the demo post-judge file registered
                                                    // under it and post-judgement switched on
    bool debugMenu = false;                         // the Debug menu shown (MainMenu_Debug)
    bool allOperations = false;                     // starts in "All operations" (UserLevel 1), so
                                                    // the windows' Transmit and Write are shown
    bool numericalAtStart = false;                  // the live numerical view opens at start, and
                                                    // work position n is named "POS<n>" for each
                                                    // unit n (the emulator's automatic pressings)
    bool multiWave = false;                         // the multi-wave monitor opens at start: layout 1
                                                    // bound to the units, layout 0 by work position
                                                    // (named as numericalAtStart names them), post-
                                                    // judge overlays and display refreshing on
    bool workLayout = false;                        // the work monitor opens at start on a drawn
                                                    // workpiece: Spindles.dws (units 1..8) and
                                                    // WorkPositions.dws (POS1.., named as above)
};

// The PC's address on the units' network a.b.c: a.b.0.1, so demos on different networks each
// open their own ports. Empty when net is not three numbers.
QString DemoLocalAddress(const QString &net);

// The demo post-judge file beside the program (PostJudge/Demo.dpj).
QString DemoPostJudgeFile();

// Writes the files into folder (created when missing). Points the program folder at it while it
// writes and back at what it was afterwards. False when a file could not be written.
bool WriteDemoFolder(const QString &folder, const TDemoFolderOptions &options);
