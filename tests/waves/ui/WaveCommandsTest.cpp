// The waveform window's Save and Clear: the data file of the shown waves, its failure, the
// envelope refused on the collection's day file, the CSV of the legend's column, and Clear in the
// viewer emptying the monitor's collected waves too.
#include "CollectionDayFiles.h"
#include "DBModule.h"
#include "Msge.h"
#include "PostJudge.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveDc.h"
#include "VMKMasterCWaveM.h"
#include "Print.h"
#include "VMKMasterCWaveN.h"
#include "WaveExports.h"
#include "WaveSaveDialog.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Takes the place of the message box so that no modal window stops a test. It answers with the
// default for the given flags and keeps each text, so a test can check both how many messages came
// and what they said.
struct RecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

struct DayFiles : ICollectionDayFiles {
    QStringList files;
    QStringList CollectionDayFiles() override { return files; }
};

// SetUp builds the globals the viewer works with and puts callbacks in the place of the dialogs;
// TearDown takes them away again. A test sets the answer, clicks a button and then looks at the
// files, the box texts and the slots.
struct WaveCommands : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    RecordingBox box;
    // The save dialog's answer, read at the moment of the click because the callback holds this
    // and not a copy. An empty path stands for Cancel.
    TWaveSaveChoice answer;
    QString askedFolder;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
        SystemData = new TSystemData;
        Msge = new TMsge(&box);
        MessageBoxSeam::Set(&box);
        // The viewer's sources point at the fixture's own history, so the Clear test can fill it
        // beforehand and look into it afterwards.
        WaveSources::Set(TWaveSources{history.get(), [](int, QString *) { return false; }});
        WaveExports::SetLoadAtStroke([](const VMKWAVE &w, float x) { return TPostJudge().LoadAtStroke(w, x); });
        WaveSaveDialogSeam() = [this](QWidget *, const QString &start) {
            askedFolder = start;
            return answer;
        };
    }
    void TearDown() override
    {
        // The windows go first, while SystemData, Msge and the wave sources still exist. Deleting
        // a null pointer does nothing, so a test that opened no result table passes through here
        // too.
        for (auto &w : CWave)
            delete w.data();
        delete CWaveN.data();
        WaveSaveDialogSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        WaveExports::SetLoadAtStroke(nullptr);
        CollectionDayFiles::Set(nullptr);
        WaveSources::Clear();
        // The box is a member of the fixture and Msge was built with its address, so both
        // references are dropped before the fixture itself is destroyed.
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // A viewer holding waves of units 1..n in slots 0..n-1.
    static TCWave *Viewer(int n)
    {
        TCWave *w = TCWave::CreateWithMode(nullptr, 1);
        w->show();
        auto waves = std::make_unique<VMKWAVE[]>(30);
        // All 30 entries are filled, but from n on they get unit 0, which marks an empty slot.
        // With n = 3, slots 0 to 2 hold units 1, 2 and 3. The values differ from slot to slot, so
        // the waves are not copies of each other.
        for (int i = 0; i < 30; ++i)
            MakeWave(waves[i], i < n ? i + 1 : 0, 100, 10.0f + float(i), 30.0f + float(i));
        w->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, nullptr);
        QApplication::processEvents();
        return w;
    }
    // The answer must be set before the click, because click() runs the whole command, the dialog
    // callback included, before it returns. Results can be checked right after this call.
    void Save(TCWave *w, int kind, const QString &path)
    {
        answer = TWaveSaveChoice{path, kind};
        w->Button(3)->click();
    }
    // Counts with a database module of its own and an empty statement, which sets no condition, so
    // the figure comes from the file and not from anything the test's module holds.
    static int Rows(const QString &path)
    {
        TDBModule db;
        return db.CountRecords(path, TSqlStatement());
    }
};
}

TEST_F(WaveCommands, SavesTheShownWavesAndReportsAFailedStore)
{
    TCWave *v = Viewer(4);
    EXPECT_TRUE(v->Button(3)->isEnabled());
    // Line has the same index as Slot, so entry 1 is the wave of unit 2. Four waves less this one
    // leave the three rows expected below.
    v->Slots().Setting.Line[1].Shown = 0;   // unit 2 hidden
    const QString path = folder.File(QStringLiteral("out/w.db"));
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("out"))));
    Save(v, WAVE_SAVE_WAVES, path);
    EXPECT_TRUE(box.texts.isEmpty()) << box.texts.join('|').toStdString();
    ASSERT_EQ(Rows(path), 3);
    TDBModule db;
    auto row = std::make_unique<VMKWAVE>();
    // The shown waves are units 1, 3 and 4. Record 2 holding unit 3 proves that a hidden wave
    // leaves no gap in the record numbers.
    ASSERT_TRUE(db.ReadRecord(path, 2, nullptr, *row));
    EXPECT_EQ(row->Nume.Spindle, 3);
    EXPECT_EQ(v->FormSettings().FileSaveFolder, folder.File(QStringLiteral("out")));
    // The answer is unchanged, so this click stores to the same file once more. That it succeeds
    // shows further down, where the failed store must be the first message in the box.
    v->Button(3)->click();      // the next dialog starts in the file's folder
    EXPECT_EQ(askedFolder, folder.File(QStringLiteral("out")));

    // A store that fails says so once and stores nothing after it.
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("taken.db"))));
    // A folder already has the name of the data file, so no database can be opened there. Three
    // waves are still shown, and a store that went on after the first failure would give more than
    // one message.
    Save(v, WAVE_SAVE_WAVES, folder.File(QStringLiteral("taken.db")));
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_EQ(box.texts[0], Msge->Text(87));

    // Cancel: nothing written, the folder kept.
    box.texts.clear();
    Save(v, WAVE_SAVE_WAVES, QString());
    EXPECT_TRUE(box.texts.isEmpty());
    // The folder is the one of the failed save, since taken.db lies directly in the program
    // folder. The folder is thus remembered even when the store fails, and Cancel does not change
    // it.
    EXPECT_EQ(v->FormSettings().FileSaveFolder, folder.Path());
}

TEST_F(WaveCommands, EnvelopeIsRefusedOnTheCollectionsDayFileAndWrittenElsewhere)
{
    TCWave *v = Viewer(3);
    const QString day = folder.File(QStringLiteral("day.db"));
    TDBModule db;
    const VMKWAVE *keep[] = {&v->Slots().Slot[0]};
    // Puts one wave into the day file directly, past the viewer's command, so that a refused
    // envelope can be told from a written one by the row count staying 1.
    ASSERT_EQ(WaveExports::SaveWaveFile(db, day, keep, 1), -1);
    // Lets go of the connection kept from the store before the viewer and Rows open the same file.
    db.ReleaseKeptConnection();
    DayFiles files;
    files.files = {day};
    // The callback object is a local of this test; TearDown sets the pointer back to null.
    CollectionDayFiles::Set(&files);

    Save(v, WAVE_SAVE_ENVELOPE, day);
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains(QStringLiteral("collection"))) << box.texts[0].toStdString();
    EXPECT_EQ(Rows(day), 1);

    box.texts.clear();
    const QString env = folder.File(QStringLiteral("env.db"));
    Save(v, WAVE_SAVE_ENVELOPE, env);
    EXPECT_TRUE(box.texts.isEmpty());
    // Just the return value counts here, so the record goes into a temporary wave. With the count
    // of 2 below it shows that the envelope of three waves is two records, not one for each wave.
    ASSERT_TRUE(db.ReadRecord(env, 2, nullptr, *std::make_unique<VMKWAVE>()));
    EXPECT_EQ(Rows(env), 2);

    // Nothing shown: no file and no message.
    const QString none = folder.File(QStringLiteral("none.db"));
    for (auto &line : v->Slots().Setting.Line)
        line.Shown = 0;
    Save(v, WAVE_SAVE_ENVELOPE, none);
    EXPECT_TRUE(box.texts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(WaveCommands, CsvOfTheLegendsCurrentColumnOnlyOnAWave)
{
    TCWave *v = Viewer(3);
    const QString path = folder.File(QStringLiteral("w.csv"));
    // The column number is the slot number. With three waves loaded, column 1 holds unit 2, column
    // 5 is an empty slot, and 32 lies past the last slot, where a missing range check would read
    // beyond the array.
    const struct {
        int column;
        bool written;
    } cases[] = {{1, true}, {5, false}, {30, false} /* Ref1, empty */, {32, false} /* Z.Lower */};
    for (const auto &c : cases) {
        box.texts.clear();
        // Without this the file of the first case would still be there, and the refused cases
        // would look as if they had written it.
        QFile::remove(path);
        v->StringGrid_->setCurrentCell(0, c.column);
        Save(v, WAVE_SAVE_CSV, path);
        EXPECT_EQ(QFileInfo::exists(path), c.written) << c.column;
        if (c.written) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), WaveExports::WaveCsvText(*SystemData, v->Slots().Slot[1]));
            EXPECT_TRUE(box.texts.isEmpty());
        } else {
            ASSERT_EQ(box.texts.size(), 1) << c.column;
            EXPECT_EQ(box.texts[0], Msge->Text(36));
        }
    }
    // A file that cannot be written: the file message.
    box.texts.clear();
    // Column 0 holds a wave, so the wave check passes and the missing folder is the sole reason
    // for the failure. The command does not create the folder.
    v->StringGrid_->setCurrentCell(0, 0);
    Save(v, WAVE_SAVE_CSV, folder.File(QStringLiteral("missing/w.csv")));
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_EQ(box.texts[0], Msge->Text(9));
}

TEST_F(WaveCommands, ClearInTheViewerEmptiesItsSlotsAndTheCollectedWaves)
{
    STZONEPAIR zone {};
    zone.Lower = MakeZoneLine(3, 1.0f);
    // Unit 4 goes to index 3 of the history, and the newest entry is at index 0, hence [3][0] in
    // the checks below.
    history->PushWaveHistory(*NewWave(4, 50), zone);
    TCWave *v = Viewer(5);
    v->Button(5)->click();      // the result table of the slots
    ASSERT_TRUE(CWaveN);
    ASSERT_FALSE(CWaveN->CellText(1, 1).isEmpty());
    const int drawsBefore = v->DrawCount();
    v->Button(7)->click();
    EXPECT_TRUE(box.texts.isEmpty());       // asks nothing
    EXPECT_GT(v->DrawCount(), drawsBefore);
    for (int s = 0; s < WAVE_SLOT_COUNT; ++s)
        EXPECT_TRUE(TWaveSlots::IsEmpty(v->Slots().Slot[s])) << s;
    EXPECT_EQ(history->WaveHistory[3][0].Nume.Spindle, 0);
    // Clear takes the collected waves but leaves the zone history: the lower line pushed above
    // still has its 3 points.
    EXPECT_EQ(history->ZoneHistory[3][0].Lower.Count, 3);
    EXPECT_EQ(v->LastPlan().DrawnCount, 0);
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(CWaveN->CellText(1, c).isEmpty()) << c;
}

TEST_F(WaveCommands, ManualScaleFromTheKeypadAndXAllChannels)
{
    TCWave *v = Viewer(2);
    // Known start values: Y min is 1 and X min is 3, so the checks below can tell a limit that was
    // kept from one that was taken. ManualCommand counts charts from 1, so command 4 edits this
    // entry.
    v->Slots().Setting.Scale[3] = {1, 2, 3, 4, WAVE_XSCALE_AUTO, 0};
    const FCHARTSCALE chart6 = v->Slots().Setting.Scale[5];
    // The keypad gives "abc" for Y min: the new Y max is kept, nothing after it.
    WaveScaleKeypadSeam() = [](QWidget *, const QString &title, const QString &) {
        return title == QStringLiteral("Y min") ? QStringLiteral("abc") : QStringLiteral("50");
    };
    // ManualCommand does not return while its dialog is open, so the steps are queued first and
    // run from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveM);
        EXPECT_EQ(CWaveM->YMin_->text(), QStringLiteral("1.00"));
        for (QLineEdit *e : {CWaveM->YMax_, CWaveM->YMin_, CWaveM->XMin_, CWaveM->XMax_})
            CWaveM->EditClick(e);
        // Ticked, yet XAllCh stays 0 below: OK takes the fields in turn and ends at the first one
        // that is not a number, here Y min, before it reaches the X limits and this box.
        CWaveM->All_->setChecked(true);
        CWaveM->OK_->click();
    });
    v->ManualCommand(4);
    FCHARTSCALE s = v->Slots().Setting.Scale[3];
    EXPECT_EQ(s.YMax, 50.0f);
    EXPECT_EQ(s.YMin, 1.0f);
    EXPECT_EQ(s.XMin, 3.0f);
    EXPECT_EQ(s.XAllCh, 0);

    // All four numbers with "X All CH": every chart takes the X limits and mode.
    WaveScaleKeypadSeam() = [](QWidget *, const QString &title, const QString &) {
        return title == QStringLiteral("X min") ? QStringLiteral("-7") : QStringLiteral("70");
    };
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveM);
        for (QLineEdit *e : {CWaveM->YMax_, CWaveM->YMin_, CWaveM->XMin_, CWaveM->XMax_})
            CWaveM->EditClick(e);
        CWaveM->XAuto_->setCurrentIndex(WAVE_XSCALE_DATA);
        CWaveM->All_->setChecked(true);
        CWaveM->OK_->click();
    });
    // Chosen by the user in the chart's scale box.
    QComboBox *box = v->ScaleBox(4);
    box->setCurrentIndex(2);
    // Setting the index from code does not send Qt's activated signal, which is kept for a choice
    // by the user, so the handler is called directly. The call opens the dialog that the queued
    // steps fill in.
    v->ComboBoxChange(box, true);
    for (const FCHARTSCALE &c : v->Slots().Setting.Scale) {
        EXPECT_EQ(c.XMin, -7.0f);
        EXPECT_EQ(c.XMax, 70.0f);
        EXPECT_EQ(c.XScaleMode, WAVE_XSCALE_DATA);
    }
    // Chart 6 was not the one edited. It took the X limits with the others, but its Y limit must
    // be the one saved at the start.
    EXPECT_EQ(v->Slots().Setting.Scale[5].YMax, chart6.YMax);

    // Cancel leaves the record.
    const FCHARTSCALE before = v->Slots().Setting.Scale[0];
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveM);
        CWaveM->EditClick(CWaveM->YMax_);
        CWaveM->Cancel_->click();
    });
    v->ManualCommand(1);
    EXPECT_EQ(std::memcmp(&v->Slots().Setting.Scale[0], &before, sizeof before), 0);
    // Put back here because TearDown does not reset this callback, and it would stay in force for
    // later tests.
    WaveScaleKeypadSeam() = nullptr;
}

namespace {
// Counts the page objects in the raw bytes. The character after "/Type /Page" is part of each
// pattern so that the page tree's "/Type /Pages" is not counted. A file that cannot be opened or
// is no PDF gives -1, which fails the page checks.
int PdfPages(const QString &pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
}
}

TEST_F(WaveCommands, PrintThroughTheCommentDialog)
{
    TCWave *v = Viewer(30);
    v->PageControl1_->setCurrentIndex(2);       // "4 CH"
    const QString pdf = folder.File(QStringLiteral("wave.pdf"));
    // Sends the print to a PDF file instead of a printer and returns true, as if the user had
    // confirmed the print dialog.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Cancel prints nothing.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveDc);
        CWaveDc->Cancel_->click();
    });
    v->Button(6)->click();
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // The default 13 items: a 14th is refused in the grid; OK with a comment prints.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveDc);
        EXPECT_EQ(CWaveDc->StringGrid_->item(0, 1)->text(), QStringLiteral("Yes"));
        EXPECT_EQ(CWaveDc->StringGrid_->item(1, 1)->text(), QStringLiteral("-"));
        CWaveDc->GridClick(1, 1);       // Model_Type: a 14th
        EXPECT_EQ(CWaveDc->StringGrid_->item(1, 1)->text(), QStringLiteral("-"));
        // Turning one item off brings the count from 13 to 12, so the click refused a moment ago
        // is now accepted.
        CWaveDc->GridClick(8, 1);       // P.Load off
        CWaveDc->GridClick(1, 1);       // now Model_Type fits
        CWaveDc->Memo_->setPlainText(QStringLiteral("line one\nline two"));
        CWaveDc->OK_->click();
    });
    v->Button(6)->click();
    EXPECT_EQ(v->FormSettings().PrintItems[1], 1);
    EXPECT_EQ(v->FormSettings().PrintItems[8], 0);
    const int pages = PdfPages(pdf);
    EXPECT_GE(pages, 2) << "30 waves in the legend and the table run past the first page";
    const QByteArray out = qgetenv("VAROMEK_SHOT_DIR");
    if (!out.isEmpty()) {
        // QFile::copy does not overwrite, so the picture of an earlier run has to go first. This
        // copy is made just when the environment variable names a folder.
        QFile::remove(QString::fromLocal8Bit(out) + QStringLiteral("/wave-print.pdf"));
        QFile::copy(pdf, QString::fromLocal8Bit(out) + QStringLiteral("/wave-print.pdf"));
    }

    // Ignore: the window's choice, no comment; a few waves fit on one page.
    ASSERT_TRUE(QFile::remove(pdf));
    for (int s = 3; s < 30; ++s)
        v->Slots().Setting.Line[s].Shown = 0;
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveDc);
        // Turns Model_Type off in the dialog. PrintItems[1] still being 1 afterwards shows that
        // Ignore prints without taking over the changes made in the grid.
        CWaveDc->GridClick(1, 1);
        CWaveDc->Ignore_->click();
    });
    v->Button(6)->click();
    EXPECT_EQ(v->FormSettings().PrintItems[1], 1) << "Ignore keeps the window's choice";
    EXPECT_EQ(PdfPages(pdf), 1);
}
