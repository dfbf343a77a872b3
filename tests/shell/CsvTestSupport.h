/*
 * Sets up the settings that CSV tests run against and supplies both ends of such a test: records
 * to write and a way to read the files back. The program base name is set before the settings
 * object is built, and TearDown undoes the two in reverse order. Wave embeds the record from
 * Result and adds computed samples and judge limits. Lines reads through ReadAll and checks the
 * line ends on the way.
 */
#pragma once
// A TSystemData on a temporary program folder with known separators and formats, and a result
// whose every column has a distinct text.
#include "DateText.h"
#include "ProgramFolder.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

struct CsvFixture : ::testing::Test {
    // Declared before sd, so it is built first and destroyed last; DataSave in sd names a path
    // below it.
    TempProgramFolder folder;
    std::unique_ptr<TSystemData> sd;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        sd = std::make_unique<TSystemData>();
        sd->DecimalSeparator_ = QLatin1Char('.');
        sd->ListSeparator_ = QStringLiteral(",");
        sd->ShortDateFormat_ = QStringLiteral("yyyy/mm/dd");
        sd->Folder_.DataSave = folder.File(QStringLiteral("Data/"));
        // A fatal failure here keeps the test body from running without its data folder.
        ASSERT_TRUE(QDir().mkpath(sd->Folder_.DataSave));
    }
    void TearDown() override
    {
        sd.reset();
        // The base name lives outside the fixture, so it is cleared for the tests that follow.
        ProgramFolder::SetProgramBaseName(QString());
    }

    static double Day(int y, int m, int d, int h = 14, int n = 25)
    {
        return DateText::Encode(QDate(y, m, d), QTime(h, n));
    }

    static VMKNUME Result()
    {
        // The braces zero every field, so what is not set below reads as 0 or as an empty text.
        VMKNUME n {};
        n.Spindle = 3;
        n.Program = 5;
        n.Index = 42;
        n.LastStep = 3;
        n.P_Load = 1.5f;
        n.P_Stroke = 2.25f;
        n.P_Loadrate = 3;
        n.F_Load = 4;
        n.F_Stroke = 5;
        n.F_Loadrate = 6;
        n.B_Load = 7;
        n.Cycle_time = 1.234f;
        n.R1_Speed = 8;
        n.R1_Stroke = 9;
        n.R1_Load = 10;
        n.R1_Loadrate = 11;
        // 26 in decimal, so hexadecimal and decimal output can be told apart.
        n.R1_PIO = 0x1A;
        n.UserHome = 12;
        n.SysHome = 13;
        n.Z_NGLoad = 14;
        n.Z_NGStroke = 15;
        n.R2_Stroke = 16;
        n.R2_Load = 17;
        n.R1_Timer = 250;
        n.ZeroValue = 0.05f;
        n.Judge = JUDGE_FLAG_OK;
        n.ItemEnable = 0x3;
        std::strcpy(n.Model_Type, "MT");
        n.Utility1 = 7;
        std::strcpy(n.Work_Pos, "WP1");
        n.PJ_No = 3;
        n.PJ_Result = 20;
        n.Date = Day(2017, 10, 19);
        return n;
    }

    // A result with a wave of count samples: load i + 0.5, stroke i / 10, Exp1 -i, Exp2 i / 1000.
    static std::unique_ptr<VMKWAVE> Wave(int count = 3, int interval = 1)
    {
        auto w = std::make_unique<VMKWAVE>();
        // Must come before the fields are filled. Samples from count onwards stay 0; count itself
        // is not checked against the array sizes.
        std::memset(static_cast<void *>(w.get()), 0, sizeof(VMKWAVE));
        w->Nume = Result();
        w->SampleCount = int16_t(count);
        w->SamplingInterval = int16_t(interval);
        for (int i = 0; i < count; ++i) {
            w->Load[i] = float(i) + 0.5f;
            w->Stroke[i] = float(i) / 10.0f;
            // Plain negation of 0.0f would give -0.0, which formats with a minus sign.
            w->Exp1[i] = i == 0 ? 0.0f : -float(i);     // 0 without a sign
            w->Exp2[i] = float(i) / 1000.0f;
        }
        for (int item = 0; item < JUDGE_ITEM_COUNT; ++item) {
            // Item 2 gets 2.25 and 20.5; the lower limit stays below the upper one for item 0 too,
            // with 0.25 and 0.5.
            w->JudgeItem[item].Lower = float(item) + 0.25f;
            w->JudgeItem[item].Upper = float(item) * 10.0f + 0.5f;
        }
        return w;
    }

    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        // The substitute text has no line feed, so a file that cannot be opened fails the
        // last-line check in Lines.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The lines of a CSV file without their CR LF; fails the test when a line lacks its CR.
    static QStringList Lines(const QString &path)
    {
        const QByteArray bytes = ReadAll(path);
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\n"));
        // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest. That rest proves the final line
        // feed and is then removed.
        EXPECT_TRUE(lines.last().isEmpty()) << "last line without its line end";
        lines.removeLast();
        for (QString &l : lines) {
            EXPECT_TRUE(l.endsWith(QLatin1Char('\r'))) << qPrintable(l);
            l.chop(1);
        }
        return lines;
    }
};
