/*
 * Keeps window settings in one ini file, with a section for the main window, one for the start
 * options and one for each section name given to TFormPosition. Every Read and Write asks Path for
 * the file, then opens its own ini object for that one pass. Reads give each key a default, so a
 * missing file or key still fills the fields. Writes set their keys first and finish with
 * UpdateFile.
 */
#include "FormsIni.h"

#include "AtomicFile.h"

#include "IniFile.h"
#include "ProgramFolder.h"

namespace FormsIni {
QString Path()
{
    // It holds the digest of the "All operations" password: written for its owner only.
    const QString path = ProgramFolder::File(QStringLiteral("Forms.din"));
    // Done on each request for the path, so the marking comes before any opening in this code.
    MarkFilePrivate(path);
    return path;
}
}

namespace {
const QString kMain = QStringLiteral("Main");
// Window sizes and places in pixels.
constexpr int kMaxFormExtent = 100000;
const QString kStart = QStringLiteral("StartDisplay");
}

void TMainFormSettings::Read(const TScreenArea &screen)
{
    TIniFile ini(FormsIni::Path());
    // The part of the screen outside the work area, such as a task bar. On a 1920 by 1080 screen
    // with a work height of 1040, outW is 0 and outH is 40. The default size is then 1024 by 728,
    // placed at left 448 and top (1080 - 728 - 40) / 2 = 156.
    const int outW = screen.screenWidth - screen.workWidth;
    const int outH = screen.screenHeight - screen.workHeight;
    // Width and height first: the centring uses the new size.
    // Sizes and places within what a screen can hold, so the centring below cannot overflow.
    FormWidth = ini.ReadIntegerIn(kMain, QStringLiteral("FormWidth"), 1024 - outW, 0, kMaxFormExtent);
    FormHeight = ini.ReadIntegerIn(kMain, QStringLiteral("FormHeight"), 768 - outH, 0, kMaxFormExtent);
    // Places may be negative, unlike sizes: a monitor to the left of or above the primary one has
    // negative coordinates.
    FormTop = ini.ReadIntegerIn(kMain, QStringLiteral("FormTop"),
                                (screen.screenHeight - FormHeight - outH) / 2, -kMaxFormExtent, kMaxFormExtent);
    FormLeft = ini.ReadIntegerIn(kMain, QStringLiteral("FormLeft"),
                                 (screen.screenWidth - FormWidth - outW) / 2, -kMaxFormExtent, kMaxFormExtent);
    WindowState = ini.ReadInteger(kMain, QStringLiteral("WindowState"), 0);
    Toolbar = ini.ReadBool(kMain, QStringLiteral("Toolbar"), true);
    Statusbar = ini.ReadBool(kMain, QStringLiteral("Statusbar"), true);
    MainMenu_Debug = ini.ReadBool(kMain, QStringLiteral("MainMenu_Debug"), false);
    Timer2Interval = ini.ReadIntegerIn(kMain, QStringLiteral("Timer2Interval"), 400, 10, 60000);
    CollectedAfterWaitingInterval =
        ini.ReadInteger(kMain, QStringLiteral("CollectedAfterWaitingInterval"), 4000);
    NextDataInterval = ini.ReadInteger(kMain, QStringLiteral("NextDataInterval"), 1000);
}

void TMainFormSettings::Write(bool normalState) const
{
    TMemIniFile ini(FormsIni::Path());
    // While maximised, the geometry keys keep the values of the last normal state, so the window
    // can later return to that size and place.
    if (normalState) {
        ini.WriteInteger(kMain, QStringLiteral("FormTop"), FormTop);
        ini.WriteInteger(kMain, QStringLiteral("FormLeft"), FormLeft);
        ini.WriteInteger(kMain, QStringLiteral("FormWidth"), FormWidth);
        ini.WriteInteger(kMain, QStringLiteral("FormHeight"), FormHeight);
    }
    // Taken from the argument; the WindowState field is not consulted here, so changing it before
    // a Write has no effect on the file.
    ini.WriteInteger(kMain, QStringLiteral("WindowState"), normalState ? 0 : 1);
    ini.WriteBool(kMain, QStringLiteral("Toolbar"), Toolbar);
    ini.WriteBool(kMain, QStringLiteral("Statusbar"), Statusbar);
    ini.WriteBool(kMain, QStringLiteral("MainMenu_Debug"), MainMenu_Debug);
    ini.WriteInteger(kMain, QStringLiteral("Timer2Interval"), Timer2Interval);
    ini.WriteInteger(kMain, QStringLiteral("CollectedAfterWaitingInterval"), CollectedAfterWaitingInterval);
    ini.WriteInteger(kMain, QStringLiteral("NextDataInterval"), NextDataInterval);
    ini.UpdateFile();
}

void TStartDisplaySettings::Read()
{
    TIniFile ini(FormsIni::Path());
    // With nothing stored, all five switches are off and the program opens none of these by
    // itself.
    Collect = ini.ReadBool(kStart, QStringLiteral("Collect"), false);
    Numerical = ini.ReadBool(kStart, QStringLiteral("Numerical"), false);
    Wave = ini.ReadBool(kStart, QStringLiteral("Wave"), false);
    MultiWave = ini.ReadBool(kStart, QStringLiteral("MultiWave"), false);
    WorkMonitor = ini.ReadBool(kStart, QStringLiteral("WorkMonitor"), false);
    CaptionString = ini.ReadString(kStart, QStringLiteral("CaptionString"), QString());
}

void TStartDisplaySettings::Write() const
{
    TMemIniFile ini(FormsIni::Path());
    ini.WriteBool(kStart, QStringLiteral("Collect"), Collect);
    ini.WriteBool(kStart, QStringLiteral("Numerical"), Numerical);
    ini.WriteBool(kStart, QStringLiteral("Wave"), Wave);
    ini.WriteBool(kStart, QStringLiteral("MultiWave"), MultiWave);
    ini.WriteBool(kStart, QStringLiteral("WorkMonitor"), WorkMonitor);
    ini.WriteString(kStart, QStringLiteral("CaptionString"), CaptionString);
    ini.UpdateFile();
}

// Without withSize the width and height fields are left alone.
void TFormPosition::Read(const QString &section, bool withSize)
{
    TIniFile ini(FormsIni::Path());
    FormTop = ini.ReadIntegerIn(section, QStringLiteral("FormTop"), 0, -kMaxFormExtent, kMaxFormExtent);
    FormLeft = ini.ReadIntegerIn(section, QStringLiteral("FormLeft"), 0, -kMaxFormExtent, kMaxFormExtent);
    // Zero is both the default and a valid place, so the values cannot show whether anything was
    // saved. Both keys must exist: a section with only FormTop counts as not stored.
    Stored = ini.ValueExists(section, QStringLiteral("FormTop")) && ini.ValueExists(section, QStringLiteral("FormLeft"));
    if (withSize) {
        // The fields serve as their own defaults, so the caller must set the window's normal size
        // before reading.
        FormWidth = ini.ReadIntegerIn(section, QStringLiteral("FormWidth"), FormWidth, 0, kMaxFormExtent);
        FormHeight = ini.ReadIntegerIn(section, QStringLiteral("FormHeight"), FormHeight, 0, kMaxFormExtent);
    }
}

void TFormPosition::Write(const QString &section, bool withSize) const
{
    TMemIniFile ini(FormsIni::Path());
    ini.WriteInteger(section, QStringLiteral("FormTop"), FormTop);
    ini.WriteInteger(section, QStringLiteral("FormLeft"), FormLeft);
    // A window of fixed size writes only its place; size keys are not touched in this pass.
    if (withSize) {
        ini.WriteInteger(section, QStringLiteral("FormWidth"), FormWidth);
        ini.WriteInteger(section, QStringLiteral("FormHeight"), FormHeight);
    }
    ini.UpdateFile();
}
