// "Filter" offscreen: a receive settings file shown and written back byte for byte, the cell
// clicks and the program picker, and what OK and Cancel hand to the program.
#include "FakeResultsHost.h"
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "VMKMasterASele.h"
#include "VMKMasterCRese.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Plays a user of the receive settings window and checks what reaches the grid, the window's
// working copy, the host and the disk. A test opens the window on the host's records, changes
// cells, presses OK or Cancel, and compares the host's list of steps and the settings file. Pump
// has to run before a check that a closed window is gone, because processEvents alone leaves
// deferred deletes undelivered while no event loop is running.
void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void Click(QTableWidget *grid, int row, int col)
{
    const QModelIndex index = grid->model()->index(row, col);
    // visualRect answers in viewport coordinates, so without the scroll a cell out of view would
    // put the click outside the viewport.
    grid->scrollTo(index);
    const QPoint p = grid->visualRect(index).center();
    const QPoint global = grid->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // An item view takes its mouse input through the viewport, so both events go there and not to
    // the grid itself.
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QApplication::processEvents();
}

// Records with every reserved byte and program flag set to noise, and codes in range.
QByteArray NoisyFile()
{
    TReceiveSettingTable t;
    // The fixed seed gives the same noise on each run, so a failed comparison can be repeated.
    QRandomGenerator rng(21);
    auto *bytes = reinterpret_cast<quint32 *>(&t);
    // Fills whole four-byte words, which reaches the end of the table only while its size is a
    // multiple of four: 9216 bytes are 2304 words.
    for (size_t i = 0; i < sizeof t / 4; ++i)
        bytes[i] = rng.generate();
    // The differing divisors vary the codes from column to column, so a swapped column shows up.
    // Index 31 gets 31 % 3 = 1 as its numerical judge.
    for (int u = 0; u < kReceiveUnitCount; ++u) {
        STRECEIVESETTING &r = t.Records[u];
        r.NumeReceive = u % 2;
        r.NumeJudge = u % 3;
        r.WaveReceive = (u / 2) % 3;
        r.WaveJudge = (u / 3) % 3;
        r.PrgFilter = (u / 4) % 2;
        r.Zone = int16_t((u / 5) % 2);
        // Has to agree with the two receive codes, as it does in the records OK hands over; index
        // 11 gives 1 + 2 = 3.
        r.ReceiveSum = r.NumeReceive + r.WaveReceive;
        r.Version = (u / 6) % 2;
    }
    // QByteArray copies the bytes, so the result outlives the local table.
    return QByteArray(reinterpret_cast<const char *>(&t), sizeof t);
}

struct ReceiveWindowTest : ::testing::Test {
    TempProgramFolder folder;
    FakeResultsHost host;

    void SetUp() override { ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek")); }
    // Also serves tests that closed their window: CRese is null by then and deleting null does
    // nothing. The base name is cleared last, after the window is gone.
    void TearDown() override
    {
        delete CRese.data();
        Pump();
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The window has no parent. Once OK or Cancel has closed it and Pump has run, the returned
    // pointer dangles; CRese is the one to ask.
    TCRese *Open()
    {
        auto *w = new TCRese(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A file that cannot be opened reads as empty, which fails a comparison with expected content.
    static QByteArray ReadFile()
    {
        QFile f(TReceiveSettingTable::FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
}

TEST_F(ReceiveWindowTest, AFileIsShownAndWrittenBackByteForByte)
{
    const QByteArray file = NoisyFile();
    ASSERT_EQ(file.size(), 9216);
    {
        QFile f(TReceiveSettingTable::FileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    ASSERT_TRUE(host.records.Load(TReceiveSettingTable::FileName()));
    // A code from a foreign file shows as its number.
    host.records.Records[31].NumeJudge = 7;
    TCRese *w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Filter"));
    QStringList header, titles;
    for (int c = 0; c < 8; ++c)
        header << w->CellLabel(0, c);
    for (int c = 0; c < 4; ++c)
        titles << w->StringGridH_->item(0, c)->text();
    EXPECT_EQ(header, (QStringList {"SP No.", "Receive", "Judge", "Receive", "Judge", "PrgNo", "Zone", "Version"}));
    EXPECT_EQ(titles, (QStringList {"", "Numerical", "Wave", "VMK"}));
    // Unit 12 (index 11): numerical 1, judge 2, wave 2, judge 0, program filter 0, zone 0, version 1.
    QStringList row12;
    for (int c = 0; c < 8; ++c)
        row12 << w->CellLabel(12, c);
    EXPECT_EQ(row12, (QStringList {"12", "Yes", "NG", "4", "ALL", "ALL", "No", "1.01"}));
    // CellText is the stored code and CellLabel its wording: code 2 in this column reads "4".
    EXPECT_EQ(w->CellText(12, 3), QStringLiteral("2"));
    EXPECT_EQ(w->CellLabel(32, 2), QStringLiteral("7"));

    // Index 31 had 31 % 3 = 1 before the 7 was put in; leaving the 7 would make the saved file
    // differ from the original.
    w->StringGrid_->item(32, 2)->setText(QStringLiteral("1"));    // the file's own code again
    // With the old file gone, the bytes read below can only come from the save that OK triggers.
    QFile::remove(TReceiveSettingTable::FileName());
    w->BitBtn1_->click();
    Pump();
    EXPECT_TRUE(CRese.isNull());
    EXPECT_EQ(host.steps, (QStringList {"replace", "save"}));   // Collect off: nothing restarted
    EXPECT_EQ(ReadFile(), file);
}

TEST_F(ReceiveWindowTest, ClicksToggleCycleAndPickPrograms)
{
    host.records.Records[2].PrgFlag[6] = 1;     // unit 3, program 7
    TCRese *w = Open();
    // Toggles and cycles, as the user clicks them.
    Click(w->StringGrid_, 3, 1);
    EXPECT_EQ(w->CellLabel(3, 1), QStringLiteral("Yes"));
    Click(w->StringGrid_, 3, 1);
    EXPECT_EQ(w->CellLabel(3, 1), QStringLiteral("No"));
    // Three clicks make a full round from "ALL" back to "ALL", so the judge code ends at 0.
    for (const char *label : {"OK", "NG", "ALL"}) {
        Click(w->StringGrid_, 3, 2);
        EXPECT_EQ(w->CellLabel(3, 2), QString::fromLatin1(label));
    }
    // Four clicks are one more than the round of three, so the cell rests on "2", which is code 1.
    for (const char *label : {"2", "4", "No", "2"}) {
        Click(w->StringGrid_, 3, 3);
        EXPECT_EQ(w->CellLabel(3, 3), QString::fromLatin1(label));
    }
    Click(w->StringGrid_, 3, 6);
    EXPECT_EQ(w->CellLabel(3, 6), QStringLiteral("Yes"));
    Click(w->StringGrid_, 3, 7);
    EXPECT_EQ(w->CellLabel(3, 7), QStringLiteral("1.01"));
    Click(w->StringGrid_, 0, 3);                // fixed cells stay
    EXPECT_EQ(w->CellLabel(0, 3), QStringLiteral("Receive"));

    // "Select" opens the picker on the row's program flags; its OK writes them.
    QStringList down;
    // Queued before the click because the picker is answered from an event loop running inside
    // Click; down is filled by the time Click returns.
    QTimer::singleShot(0, [&down] {
        ASSERT_FALSE(ASele.isNull());
        for (int k = 1; k <= 31; ++k)
            if (ASele->SpeedButton(k)->isChecked())
                down << ASele->SpeedButton(k)->text();
        EXPECT_FALSE(ASele->SpeedButton(32)->isVisible());
        // The buttons toggle: 3 goes down and 7, down from the record's flag, comes up. Button k
        // belongs to PrgFlag[k - 1].
        ASele->SpeedButton(3)->click();
        ASele->SpeedButton(7)->click();
        ASele->BitBtn1_->click();
    });
    Click(w->StringGrid_, 3, 5);
    EXPECT_EQ(down, QStringList {"07"});
    EXPECT_EQ(w->CellLabel(3, 5), QStringLiteral("Select"));
    EXPECT_EQ(w->WorkingCopy().Records[2].PrgFlag[2], 1);
    EXPECT_EQ(w->WorkingCopy().Records[2].PrgFlag[6], 0);
    // "ALL" keeps the flags; "Select" again and a cancelled picker leaves them.
    Click(w->StringGrid_, 3, 5);
    EXPECT_EQ(w->CellLabel(3, 5), QStringLiteral("ALL"));
    // Button 3 is released here, but Cancel discards that, so PrgFlag[2] stays 1.
    QTimer::singleShot(0, [] {
        ASele->SpeedButton(3)->click();
        ASele->BitBtn2_->click();
    });
    Click(w->StringGrid_, 3, 5);
    EXPECT_EQ(w->WorkingCopy().Records[2].PrgFlag[2], 1);
    // Nothing reached the program yet: the working copy is the window's.
    EXPECT_EQ(host.records.Records[2].PrgFlag[6], 1);
    EXPECT_TRUE(host.steps.isEmpty());

    // Switched on only now, so that OK has to stop collecting before it replaces the records and
    // start it again after the save.
    host.collecting = true;
    w->BitBtn1_->click();
    EXPECT_EQ(host.steps, (QStringList {"stop", "replace", "save", "skip", "start"}));
    const STRECEIVESETTING &r = host.records.Records[2];
    EXPECT_EQ(r.NumeReceive, 0);
    EXPECT_EQ(r.NumeJudge, 0);
    EXPECT_EQ(r.WaveReceive, 1);
    EXPECT_EQ(r.PrgFilter, 1);
    EXPECT_EQ(r.Zone, 1);
    EXPECT_EQ(r.Version, 1);
    // No cell was clicked for this one: it follows from numerical 0 plus wave 1.
    EXPECT_EQ(r.ReceiveSum, 1);
    EXPECT_EQ(r.PrgFlag[2], 1);
    TReceiveSettingTable saved;
    ASSERT_TRUE(saved.Load(TReceiveSettingTable::FileName()));
    // Compares whole tables, so reserved bytes and flags must match between file and host too, not
    // just the fields checked above.
    EXPECT_EQ(std::memcmp(&saved, &host.records, sizeof saved), 0);
}

// The click shows "Yes" in the grid only. After Cancel the host still has unit 1 off, has recorded
// no step, and no settings file has been created.
TEST_F(ReceiveWindowTest, CancelDropsTheWorkingCopy)
{
    TCRese *w = Open();
    Click(w->StringGrid_, 1, 1);
    EXPECT_EQ(w->CellLabel(1, 1), QStringLiteral("Yes"));
    w->BitBtn2_->click();
    Pump();
    EXPECT_TRUE(CRese.isNull());
    EXPECT_TRUE(host.steps.isEmpty());
    EXPECT_FALSE(host.records.IsEnabled(1));
    EXPECT_FALSE(QFile::exists(TReceiveSettingTable::FileName()));
}
