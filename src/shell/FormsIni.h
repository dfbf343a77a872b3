#pragma once
// Forms.din: every window keeps its state in its own section of this file beside the program.
// Each pass opens the file, reads or writes its keys and releases it; nothing is cached.
#include <QString>

namespace FormsIni {
QString Path();     // ProgramFolder + "/Forms.din"
}

// Geometry of the screen as the default size of the main window needs it.
struct TScreenArea {
    int screenWidth = 1024, screenHeight = 768;
    int workWidth = 1024, workHeight = 768;     // the desktop work area (screen less the task bar)
};

// Section Main.
struct TMainFormSettings {
    int FormWidth = 0, FormHeight = 0, FormTop = 0, FormLeft = 0;
    int WindowState = 0;                 // non-zero: maximised
    bool Toolbar = true, Statusbar = true, MainMenu_Debug = false;
    int Timer2Interval = 400;
    int CollectedAfterWaitingInterval = 4000;
    int NextDataInterval = 1000;

    void Read(const TScreenArea &screen);
    // Geometry keys are written only while the window is in the normal state.
    void Write(bool normalState) const;
};

// Section StartDisplay: what the program does by itself at start.
struct TStartDisplaySettings {
    bool Collect = false, Numerical = false, Wave = false, MultiWave = false, WorkMonitor = false;
    QString CaptionString;

    void Read();
    void Write() const;
};

// FormTop / FormLeft of one window section (default 0), and FormWidth / FormHeight for windows
// that can be resized (default: the size the fields hold when read).
struct TFormPosition {
    int FormTop = 0, FormLeft = 0;
    int FormWidth = 0, FormHeight = 0;
    bool Stored = false;        // the section holds FormTop and FormLeft (Read sets it)
    void Read(const QString &section, bool withSize = false);
    void Write(const QString &section, bool withSize = false) const;
};
