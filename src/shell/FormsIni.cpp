#include "FormsIni.h"

#include "IniFile.h"
#include "ProgramFolder.h"

namespace FormsIni {
QString Path() { return ProgramFolder::File(QStringLiteral("Forms.din")); }
}

namespace {
const QString kMain = QStringLiteral("Main");
const QString kStart = QStringLiteral("StartDisplay");
}

void TMainFormSettings::Read(const TScreenArea &screen)
{
    TIniFile ini(FormsIni::Path());
    const int outW = screen.screenWidth - screen.workWidth;
    const int outH = screen.screenHeight - screen.workHeight;
    // Width and height first: the centring uses the new size.
    FormWidth = ini.ReadInteger(kMain, QStringLiteral("FormWidth"), 1024 - outW);
    FormHeight = ini.ReadInteger(kMain, QStringLiteral("FormHeight"), 768 - outH);
    FormTop = ini.ReadInteger(kMain, QStringLiteral("FormTop"),
                              (screen.screenHeight - FormHeight - outH) / 2);
    FormLeft = ini.ReadInteger(kMain, QStringLiteral("FormLeft"),
                               (screen.screenWidth - FormWidth - outW) / 2);
    WindowState = ini.ReadInteger(kMain, QStringLiteral("WindowState"), 0);
    Toolbar = ini.ReadBool(kMain, QStringLiteral("Toolbar"), true);
    Statusbar = ini.ReadBool(kMain, QStringLiteral("Statusbar"), true);
    MainMenu_Debug = ini.ReadBool(kMain, QStringLiteral("MainMenu_Debug"), false);
    Timer2Interval = ini.ReadInteger(kMain, QStringLiteral("Timer2Interval"), 400);
    CollectedAfterWaitingInterval =
        ini.ReadInteger(kMain, QStringLiteral("CollectedAfterWaitingInterval"), 4000);
    NextDataInterval = ini.ReadInteger(kMain, QStringLiteral("NextDataInterval"), 1000);
}

void TMainFormSettings::Write(bool normalState) const
{
    TMemIniFile ini(FormsIni::Path());
    if (normalState) {
        ini.WriteInteger(kMain, QStringLiteral("FormTop"), FormTop);
        ini.WriteInteger(kMain, QStringLiteral("FormLeft"), FormLeft);
        ini.WriteInteger(kMain, QStringLiteral("FormWidth"), FormWidth);
        ini.WriteInteger(kMain, QStringLiteral("FormHeight"), FormHeight);
    }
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

void TFormPosition::Read(const QString &section, bool withSize)
{
    TIniFile ini(FormsIni::Path());
    FormTop = ini.ReadInteger(section, QStringLiteral("FormTop"), 0);
    FormLeft = ini.ReadInteger(section, QStringLiteral("FormLeft"), 0);
    if (withSize) {
        FormWidth = ini.ReadInteger(section, QStringLiteral("FormWidth"), FormWidth);
        FormHeight = ini.ReadInteger(section, QStringLiteral("FormHeight"), FormHeight);
    }
}

void TFormPosition::Write(const QString &section, bool withSize) const
{
    TMemIniFile ini(FormsIni::Path());
    ini.WriteInteger(section, QStringLiteral("FormTop"), FormTop);
    ini.WriteInteger(section, QStringLiteral("FormLeft"), FormLeft);
    if (withSize) {
        ini.WriteInteger(section, QStringLiteral("FormWidth"), FormWidth);
        ini.WriteInteger(section, QStringLiteral("FormHeight"), FormHeight);
    }
    ini.UpdateFile();
}
