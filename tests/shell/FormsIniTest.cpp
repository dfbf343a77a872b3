/*
 * Checks what the main window and start display settings read when no file exists, what they
 * write, and what comes back. Each test works in its own temporary program folder, so none sees
 * another's file. The round trips read through a fresh object, so a value left in memory cannot
 * pass for a stored one.
 */
#include "FormsIni.h"
#include "IniFile.h"
#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(FormsIni, FirstStartUsesTheWorkAreaDefaults)
{
    TempProgramFolder folder;
    TScreenArea screen;
    screen.screenWidth = 1280;
    screen.screenHeight = 1024;
    screen.workWidth = 1280;
    screen.workHeight = 984;        // a 40-pixel task bar at the bottom
    TMainFormSettings s;
    s.Read(screen);
    EXPECT_EQ(s.FormWidth, 1024);
    EXPECT_EQ(s.FormHeight, 728);
    // Both offsets come to 128: (1024 - 728 - 40) / 2 from the top and (1280 - 1024) / 2 from the
    // left.
    EXPECT_EQ(s.FormTop, (1024 - 728 - 40) / 2);
    EXPECT_EQ(s.FormLeft, (1280 - 1024) / 2);
    EXPECT_EQ(s.WindowState, 0);
    EXPECT_TRUE(s.Toolbar);
    EXPECT_TRUE(s.Statusbar);
    EXPECT_FALSE(s.MainMenu_Debug);
    EXPECT_EQ(s.Timer2Interval, 400);
    // Reading the defaults must not create the file.
    EXPECT_FALSE(QFile::exists(folder.File("Forms.din")));
}

TEST(FormsIni, MainSectionIsWrittenInKeyOrderAndKeepsGeometryWhenNotNormal)
{
    TempProgramFolder folder;
    TMainFormSettings s;
    s.FormTop = 10; s.FormLeft = 20; s.FormWidth = 800; s.FormHeight = 600;
    s.MainMenu_Debug = true; s.Timer2Interval = 250;
    s.Write(true);
    QFile f(folder.File("Forms.din"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList keys;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0).trimmed();
    EXPECT_EQ(keys, (QStringList{"FormTop", "FormLeft", "FormWidth", "FormHeight", "WindowState", "Toolbar",
                                 "Statusbar", "MainMenu_Debug", "Timer2Interval",
                                 "CollectedAfterWaitingInterval", "NextDataInterval"}));
    // Maximised or minimised: state 1, the last normal geometry stays.
    TMainFormSettings moved = s;
    // Must not reach the file: the read below expects the 800 of the first write.
    moved.FormWidth = 2000;
    moved.Write(false);
    TMainFormSettings back;
    // A default screen area is enough here, since the stored values must win over those worked out
    // from the screen.
    back.Read(TScreenArea());
    EXPECT_EQ(back.WindowState, 1);
    EXPECT_EQ(back.FormWidth, 800);
    EXPECT_EQ(back.FormTop, 10);
    EXPECT_TRUE(back.MainMenu_Debug);
    EXPECT_EQ(back.Timer2Interval, 250);
}

TEST(FormsIni, StartDisplayRoundTrip)
{
    TempProgramFolder folder;
    TStartDisplaySettings s;
    s.Read();
    EXPECT_FALSE(s.Collect);
    EXPECT_TRUE(s.CaptionString.isEmpty());
    s.Collect = true; s.MultiWave = true; s.CaptionString = QStringLiteral("Line 3, press A");
    s.Write();
    TStartDisplaySettings r;
    r.Read();
    EXPECT_TRUE(r.Collect);
    EXPECT_FALSE(r.Numerical);
    EXPECT_TRUE(r.MultiWave);
    EXPECT_EQ(r.CaptionString, QStringLiteral("Line 3, press A"));
    // Checks the stored form of a switch; "x" would come back if the key were missing.
    EXPECT_EQ(TIniFile(folder.File("Forms.din")).ReadString("StartDisplay", "Collect", "x"), "1");
}
