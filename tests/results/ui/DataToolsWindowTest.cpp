// The data-file tools' windows offscreen: "Join file" listing, deleting and joining, with the
// collection's day file refused and failures reported; "Revival data" checking emulated units in
// a job, stopping after the current unit, storing with message 8 or a warning; File > Data
// conversion with its dialogs, the refused target and the folders it keeps.
#include "CollectionDayFiles.h"
#include "CollectionRig.h"
#include "DBModule.h"
#include "DataConversion.h"
#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "PumpUntil.h"
#include "ResultColumns.h"
#include "ResultsDialogs.h"
#include "ResultsTestSupport.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "TransferHost.h"
#include "TransferJob.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCJoin.h"
#include "VMKMasterCRevi.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Works the join, revival and conversion windows by clicking their own buttons, with each question
// to the user answered by the test. Message boxes land in box_, which records them and gives the
// default answer; file dialogs go through a seam that records the request in asked_ and takes the
// next entry of answers_. The fixture sets up the global objects over a temporary folder, and the
// revival fixture adds emulated units and the link to them. Expected counts follow from the rows
// DayFile stores and the presses each unit is given.
struct RecordingBox : IMessageBox {
    QStringList titles, texts;
    int Show(const QString &title, const QString &text, int flags) override
    {
        titles << title;
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// Answers with whatever list the test has put into files, so a file can count as the collection's
// while no collection runs.
struct TFixedDayFiles : ICollectionDayFiles {
    QStringList files;
    QStringList CollectionDayFiles() override { return files; }
};

class DataToolsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        SystemData = new TSystemData;
        data_ = folder_.Path() + QStringLiteral("/Data/");
        QDir().mkpath(data_);
        SystemData->Folder_.DataSave = data_;
        DBModule = new TDBModule;
        DBModule->SetDayFiles(data_, QStringLiteral("yyyy-mm-dd"));
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder_.File(QStringLiteral("Message.dls")));
        Msge = new TMsge(&box_);
        MessageBoxSeam::Set(&box_);
        // The request is kept before it is answered, so a test can check the filter and folder of
        // a cancelled dialog too. Answers are used in order, one inner list per dialog; once none
        // is left the dialog returns an empty list, which stands for a cancel.
        DataFileDialogSeam() = [this](QWidget *, const TDataFileDialog &d) {
            asked_.push_back(d);
            return answers_.isEmpty() ? QStringList() : answers_.takeFirst();
        };
    }
    void TearDown() override
    {
        // The windows are deleted while Msge, DBModule and SystemData still exist. For a test that
        // opened no such window the pointer is null and the delete does nothing.
        delete CJoin.data();
        delete CRevi.data();
        // Carries out pending deleteLater requests now, before the globals go; no event loop runs
        // later in this teardown to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFileDialogSeam() = nullptr;
        ResultsKeypad() = nullptr;
        CollectionDayFiles::Set(nullptr);
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete DBModule;
        DBModule = nullptr;
        // Just one test creates a TLanguage. Clearing the pointer keeps its texts out of the next
        // test.
        delete Language;
        Language = nullptr;
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // Appends rows results of one unit, with the loop counter as index. Odd counters get a wave of
    // 50 and even ones 0, so 6 rows carry three waves (1, 3 and 5) and 3 rows carry one. EXPECT is
    // used since ASSERT cannot stand in a function that returns a value.
    QString DayFile(const char *name, int unit, int rows)
    {
        const QString path = data_ + QLatin1String(name);
        for (int i = 0; i < rows; ++i)
            EXPECT_TRUE(DBModule->StoreResult(path, *TestWave(unit, i, i % 2 ? 50 : 0, i)));
        return path;
    }
    int Rows(const QString &path) { return DBModule->CountRecords(path, TSqlStatement()); }
    static QStringList RowTexts(QTreeWidget *list, int row)
    {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->topLevelItem(row)->text(c);
        return texts;
    }
    static void Select(QTreeWidget *list, int row)
    {
        list->setCurrentItem(list->topLevelItem(row));
        // The explicit call leaves the row selected however the list's selection mode treats a
        // change of the current item. The row must exist, as topLevelItem returns null beyond the
        // end.
        list->topLevelItem(row)->setSelected(true);
    }

    // Declared first, so the folder is destroyed after the other members.
    TempProgramFolder folder_;
    QString data_;
    RecordingBox box_;
    QList<QStringList> answers_;
    std::vector<TDataFileDialog> asked_;
};

TEST_F(DataToolsWindow, JoinListsDeletesAndJoins)
{
    const QString a = DayFile("2024-05-01-SP.db", 1, 6);
    const QString b = DayFile("2024-05-02-SP.db", 2, 3);
    auto *w = new TCJoin(nullptr);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Join file"));
    EXPECT_FALSE(w->BitBtn3_->isEnabled()) << "Delete waits for a selection";

    // One dialog returns three files at once, the last of which does not exist.
    answers_ = {{a, b, data_ + QStringLiteral("none.db")}};
    w->BitBtn1_->click();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_FALSE(asked_[0].Save);
    EXPECT_TRUE(asked_[0].Multiple);
    EXPECT_EQ(asked_[0].Filter, QStringLiteral("VMK Data file(*.db)"));
    EXPECT_EQ(asked_[0].Folder, data_);
    QTreeWidget *list = w->ListView_;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    QStringList first = RowTexts(list, 0);
    EXPECT_EQ(first.mid(0, 4), (QStringList {QStringLiteral("2024-05-01-SP"), QStringLiteral("6"), QStringLiteral("3"),
                                             QString::number(QFileInfo(a).size())}));
    EXPECT_EQ(first[4], SystemData->FormatDateTime(QStringLiteral("ddddd hh:nn"),
                                                   DateText::Encode(QFileInfo(a).lastModified())));
    EXPECT_EQ(first[5], a);
    EXPECT_TRUE(list->isColumnHidden(TCJoin::ColPath));
    // A file that cannot be opened is still listed, with -1 for both counts and a size of 0.
    EXPECT_EQ(RowTexts(list, 2).mid(1, 3), (QStringList {QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("0")}));

    // Taking the missing file off the list also leaves only good sources, so the joins below have
    // no failure to report and box_ must stay empty.
    Select(list, 2);
    EXPECT_TRUE(w->BitBtn3_->isEnabled());
    w->BitBtn3_->click();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_FALSE(w->BitBtn3_->isEnabled());

    // Join into a new file, then again into the same name: it is replaced, not added to.
    const QString target = data_ + QStringLiteral("joined.db");
    // Both passes must give 6 + 3 = 9 rows; adding to the first result would give 18 in the
    // second.
    for (int pass = 0; pass < 2; ++pass) {
        answers_ = {{target}};
        w->BitBtn2_->click();
        EXPECT_TRUE(asked_.back().Save);
        EXPECT_EQ(Rows(target), 9) << pass;
    }
    EXPECT_TRUE(box_.texts.isEmpty()) << box_.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(list->topLevelItemCount(), 2) << "the list stays";

    w->BitBtn4_->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// The collection's day file is refused and left as it is; a source gone since it was listed is
// reported with the counts, in the text of the window's language section when it has one.
TEST_F(DataToolsWindow, JoinRefusesTheCollectionFileAndReportsFailures)
{
    const QString active = DayFile("2024-05-01-SP.db", 1, 4);
    const QString other = DayFile("2024-05-02-SP.db", 2, 2);
    TFixedDayFiles collecting;
    collecting.files = {active};
    CollectionDayFiles::Set(&collecting);
    auto *w = new TCJoin(nullptr);
    w->show();
    // Fills the list directly, without a dialog, so the entries of answers_ are used for the join
    // targets alone.
    w->ListFiles({other, active});

    // The target exists already, and a join normally replaces such a file. The refusal therefore
    // has to come before the old file is deleted, which the row count of 4 confirms.
    answers_ = {{active}};
    w->BitBtn2_->click();
    ASSERT_EQ(box_.texts.size(), 1);
    EXPECT_TRUE(box_.texts[0].contains(QStringLiteral("collection"))) << box_.texts[0].toStdString();
    EXPECT_EQ(box_.titles[0], QStringLiteral("Join file"));
    EXPECT_EQ(Rows(active), 4) << "not deleted";

    // Set only after the refusal, so the first message was shown with no language loaded. The
    // "(100%)" in the text checks that a percent sign without a digit after it survives the
    // filling in of the counts.
    Language = new TLanguage(QStringList {QStringLiteral("[CJoin]"),
                                          QStringLiteral("JoinFailed=Joined %1, lost %2, unopened %3, cut %4 (100%)")});
    // The list keeps the name while the file is gone. The join goes on with the other source: 4
    // rows joined, one file unopened.
    ASSERT_TRUE(TMdb::DeleteDatabaseFile(other));
    const QString target = data_ + QStringLiteral("out.db");
    answers_ = {{target}};
    w->BitBtn2_->click();
    ASSERT_EQ(box_.texts.size(), 2);
    EXPECT_EQ(box_.texts[1], QStringLiteral("Joined 4, lost 0, unopened 1, cut 0 (100%)"));
    EXPECT_EQ(Rows(target), 4);
}

// ---- Revival data against emulated units ----

void SetUnitClock(unitemu::EmulatedUnit &u, const QDateTime &when)
{
    // The time goes out as three BCD words from C10 on, and only then is 1 written to C9, so the
    // words are already in place. A failed ASSERT leaves just this function, not its caller.
    uint16_t w[3];
    ASSERT_EQ(EncodeBcdDateTime(when, w), 1);
    ASSERT_TRUE(u.WriteWords('C', 10, {w[0], w[1], w[2]}, true));
    ASSERT_TRUE(u.WriteWords('C', 9, {1}, true));
}

class RevivalWindow : public DataToolsWindow {
protected:
    void Start(const std::vector<int> &units)
    {
        rig_ = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(units));
        ASSERT_TRUE(rig_->started);
        for (int u : units) {
            // Units count from 1 and the records from 0, so unit 3 uses Records[2].
            STRECEIVESETTING &r = host_.Receive.Records[u - 1];
            r.NumeReceive = 1;
            r.WaveReceive = 2;
            r.ReceiveSum = 3;
            // The clock is set before the presses, so the 25 results of each unit fall on 1 May
            // 2024, the day in the file name the store test expects.
            SetUnitClock(rig_->emu.Unit(u), QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
            rig_->emu.Unit(u).PressMany(unitemu::PressSpec {}, 25);
        }
        rig_->comms->SetTransferHost(&host_);
        WinComms = rig_->comms.get();
    }
    void TearDown() override
    {
        // The base teardown runs first because it deletes the windows; only then may the link
        // pointer be cleared and the rig behind it destroyed.
        DataToolsWindow::TearDown();
        WinComms = nullptr;
        rig_.reset();
    }
    // The Check button is disabled while its job runs, so its being enabled again marks the end of
    // the job.
    static bool CheckDone(TCRevi *w) { return w->BitBtn1_->isEnabled(); }

    TTransferHostValues host_;
    std::unique_ptr<CollectionRig> rig_;
};

TEST_F(RevivalWindow, ChecksInAJobAndStoresWithMessage8)
{
    Start({1, 2});
    const QString day = data_ + QStringLiteral("2024-05-01-SP.db");
    auto *w = new TCRevi(nullptr);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Revival data"));
    EXPECT_EQ(w->CCnt_->text(), QStringLiteral("5"));
    EXPECT_TRUE(w->BitBtn2_->isEnabled()) << "Start is enabled at first";

    // The keypad for Corrections: 1 to the wave ring size.
    CsvGrid::DigitRange asked;
    ResultsKeypad() = [&](QWidget *, const CsvGrid::DigitRange &r, const QString &) {
        asked = r;
        return QStringLiteral("25");
    };
    // Only a left button release is sent, with no press before it; that alone opens the keypad.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w->CCnt_, &press);
    EXPECT_EQ(asked.min, 1);
    EXPECT_EQ(asked.max, 25);
    EXPECT_EQ(w->CCnt_->text(), QStringLiteral("25"));

    w->BitBtn1_->click();
    EXPECT_FALSE(w->BitBtn1_->isEnabled()) << "Check waits for its job";
    ASSERT_TRUE(PumpUntil([w] { return CheckDone(w); }));
    QTreeWidget *list = w->ListView_;
    // Two units with 25 results each give 50 rows.
    ASSERT_EQ(list->topLevelItemCount(), 50);
    const VMKNUME &n = w->Kept().Records[0].Nume;
    // The expected text comes from the formatter itself; the literal in the next check keeps two
    // equally wrong texts from passing.
    EXPECT_EQ(list->topLevelItem(0)->text(0), SystemData->FormatResultText(n, 1));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("01-01"));
    EXPECT_EQ(list->topLevelItem(0)->text(5), QStringLiteral("OK"));
    EXPECT_EQ(list->topLevelItem(0)->text(7), SystemData->FormatResultText(n, uint64_t(1) << kResultBitDateTime));
    EXPECT_FALSE(QFile::exists(day)) << "a check writes nothing";

    Select(list, 3);
    EXPECT_TRUE(w->BitBtn2_->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(w->BitBtn2_->isEnabled()) << "Start only while a row is selected";
    Select(list, 3);
    w->BitBtn2_->click();
    EXPECT_EQ(Rows(day), 50) << "every kept record, whichever row is selected";
    ASSERT_EQ(box_.texts.size(), 1);
    EXPECT_EQ(box_.texts[0], QStringLiteral("The operation has been completed."));
    EXPECT_EQ(list->topLevelItemCount(), 50) << "the list stays";
    w->BitBtn2_->click();
    EXPECT_EQ(Rows(day), 50) << "a second Start adds no rows";
    EXPECT_EQ(box_.texts.size(), 2);

    // Stores that fail are counted: the day file replaced by a file of another program.
    ASSERT_TRUE(TMdb::DeleteDatabaseFile(day));
    // The file opens as a database but has only the table Other, so each of the 50 stores fails.
    // Deleting alone would not do, since a store creates a file that is missing.
    ASSERT_TRUE(RawSql(day, "create table Other (x integer)"));
    w->BitBtn2_->click();
    ASSERT_EQ(box_.texts.size(), 3);
    EXPECT_TRUE(box_.texts[2].contains(QStringLiteral("Failed: 50"))) << box_.texts[2].toStdString();
    EXPECT_TRUE(box_.texts[2].contains(QStringLiteral("Stored: 0")));

    // The store's work ends once control is back in the event loop; then the window closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->WorkRunning());
    w->close();
    // Closing the window writes the value picked on the keypad, not the 5 it started with.
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CRevi"), QStringLiteral("Corrections"), QString()),
              QStringLiteral("25"));
}

// Cancel in the wait dialog lets the unit being read finish and stops after it.
TEST_F(RevivalWindow, CancelStopsAfterTheCurrentUnit)
{
    Start({1, 2, 3});
    // Slowing the emulated answers leaves time for the Cancel to arrive while unit 1 is still
    // being read.
    for (int u : {1, 2, 3})
        rig_->emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 4; });
    auto *w = new TCRevi(nullptr);
    w->show();
    w->CCnt_->setText(QStringLiteral("25"));
    // Called directly instead of through the button, because the test needs the job to watch its
    // progress.
    TTransferJob *job = w->CheckUnits(25);
    ASSERT_NE(job, nullptr);
    // Unit 1 is being read: the second bar has moved, the first not yet.
    ASSERT_TRUE(PumpUntil([job] {
        // One copy is taken so that both positions are compared from the same state.
        const TProgressState s = job->State();
        return s.subPosition >= 2 && s.mainPosition == 0;
    }));
    ASSERT_TRUE(AWait);
    AWait->BitBtn1_->click();
    ASSERT_TRUE(PumpUntil([w] { return CheckDone(w); }));
    EXPECT_TRUE(w->Kept().Cancelled);
    // Units 2 and 3 are never asked, which leaves the 25 rows of unit 1.
    EXPECT_EQ(w->Kept().UnitsAsked, 1);
    EXPECT_EQ(w->ListView_->topLevelItemCount(), 25) << "unit 1 read to its end";
}

// ---- File > Data conversion ----

TEST_F(DataToolsWindow, ConversionAsksRefusesAndKeepsItsFolders)
{
    const QString oldFolder = folder_.Path() + QStringLiteral("/old/");
    TOldSetSpec spec;
    spec.Records = 5;
    spec.Waves = 5;
    spec.OversizeWave = 2;
    // One call writes the whole old set; line3.dnd, opened in the last part of this test, comes
    // from here too.
    ASSERT_TRUE(WriteOldDataSet(oldFolder + QStringLiteral("line3.dgi"), spec));
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Main"));

    // No file chosen: nothing happens, nothing is written.
    TDataConversionRun run = ConvertDataFiles(&owner);
    EXPECT_FALSE(run.Converted);
    // With no file chosen the run ends after the open dialog, so no save dialog was asked for.
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Filter, QStringLiteral("Old data file(*.dnd, *.dgi)"));
    EXPECT_EQ(asked_[0].Patterns, (QStringList {QStringLiteral("*.dnd"), QStringLiteral("*.dgi")}));
    EXPECT_EQ(asked_[0].Folder, data_);
    EXPECT_FALSE(TIniFile(FormsIni::Path()).ValueExists(QStringLiteral("Main"), QStringLiteral("ConversionOpenFolder")));

    // The collection's day file as the target: refused, untouched.
    const QString active = DayFile("2024-05-01-SP.db", 1, 3);
    TFixedDayFiles collecting;
    collecting.files = {active};
    CollectionDayFiles::Set(&collecting);
    // The first answer is for the open dialog, the second for the save dialog.
    answers_ = {{oldFolder + QStringLiteral("line3.dgi")}, {active}};
    run = ConvertDataFiles(&owner);
    EXPECT_FALSE(run.Converted);
    EXPECT_TRUE(asked_.back().Save);
    EXPECT_EQ(asked_.back().Filter, QStringLiteral("New data file(*.db)"));
    EXPECT_EQ(asked_.back().FileName, QStringLiteral("line3-SPV1"));
    EXPECT_EQ(Rows(active), 3);
    ASSERT_EQ(box_.texts.size(), 1);
    EXPECT_TRUE(box_.texts[0].contains(QStringLiteral("collection")));

    // An existing file is replaced; the skipped wave is reported; the folders are kept.
    const QString saveFolder = folder_.Path() + QStringLiteral("/new/");
    QDir().mkpath(saveFolder);
    // DayFile puts the data folder in front, so "../new/" leads to saveFolder, which must exist
    // before this call.
    const QString target = DayFile("../new/line3-SPV1.db", 9, 2);
    answers_ = {{oldFolder + QStringLiteral("line3.dgi")}, {target}};
    run = ConvertDataFiles(&owner);
    EXPECT_TRUE(run.Converted);
    // All 5 records are stored, including the one whose wave is too large; only that wave is left
    // out, so 4 of 5 waves remain.
    EXPECT_EQ(run.Summary.RecordsStored, 5);
    EXPECT_EQ(run.Summary.WavesStored, 4);
    EXPECT_EQ(run.Summary.WavesSkipped, 1);
    EXPECT_EQ(Rows(target), 5) << "the old rows went with the old file";
    ASSERT_EQ(box_.texts.size(), 2);
    EXPECT_TRUE(box_.texts[1].contains(QStringLiteral("skipped (more than 1,000 samples): 1")))
        << box_.texts[1].toStdString();
    TIniFile forms(FormsIni::Path());
    EXPECT_EQ(forms.ReadString(QStringLiteral("Main"), QStringLiteral("ConversionOpenFolder"), QString()), oldFolder);
    // QDir compares the directories themselves, which matters here because the target was given by
    // way of "Data/../new".
    EXPECT_EQ(QDir(forms.ReadString(QStringLiteral("Main"), QStringLiteral("ConversionSaveFolder"), QString())),
              QDir(saveFolder));
    answers_ = {};
    ConvertDataFiles(&owner);
    EXPECT_EQ(asked_.back().Folder, oldFolder) << "the next open starts where the last one was";

    // Cancel in the numerical pass: no wave is converted, and the folders are still kept.
    ASSERT_TRUE(TIniFile(FormsIni::Path()).EraseSection(QStringLiteral("Main")));
    answers_ = {{oldFolder + QStringLiteral("line3.dnd")}, {saveFolder + QStringLiteral("cut.db")}};
    // The conversion runs on a worker: after its first step it waits there until the Cancel,
    // pressed once that step is done, has come.
    std::atomic<int> steps {0};
    ConversionStepSeam() = [&steps](IProgress &progress) {
        if (++steps != 1)
            return;
        QElapsedTimer waited;
        waited.start();
        // The limit of 20 seconds lets a Cancel that never comes fail the checks below instead of
        // hanging the worker.
        while (!progress.Cancelled() && waited.elapsed() < 20000)
            QThread::msleep(1);
    };
    // Fires while ConvertDataFiles is still running, as the events go on being handled behind its
    // wait dialog.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Until the first step is done and the dialog exists, a tick does nothing and the next one
        // tries again.
        if (steps.load() >= 1 && AWait) {
            AWait->BitBtn1_->click();
            press.stop();
        }
    });
    press.start(1);
    run = ConvertDataFiles(&owner);
    press.stop();
    // The seam holds a reference to the local counter and TearDown does not reset it, so it is
    // cleared here.
    ConversionStepSeam() = nullptr;
    EXPECT_TRUE(run.Summary.Cancelled);
    // The worker was held after the first record, so exactly that one is stored and the wave pass
    // is never reached.
    EXPECT_EQ(run.Summary.RecordsStored, 1);
    EXPECT_EQ(run.Summary.WavesStored, 0);
    EXPECT_EQ(box_.texts.size(), 2) << "a cancel is no failure";
    EXPECT_EQ(forms.ReadString(QStringLiteral("Main"), QStringLiteral("ConversionOpenFolder"), QString()), oldFolder);
}

} // namespace
