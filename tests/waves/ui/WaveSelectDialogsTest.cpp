// The stored-wave windows offscreen: the viewer's Open, reopen and Skip through the data-select
// dialog and the record navigator; the data-select dialog's listing (Cancel, Search during a
// listing, closing refused), its hand-back and refusals; the reference-wave picker.
#include "DBModule.h"
#include "DataFileDialogs.h"
#include "DateText.h"
#include "DemoResults.h"
#include "Keypad.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "Utils.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveF.h"
#include "VMKMasterCWaveS.h"
#include "VMKMasterCZoneF.h"
#include "WaveRowModel.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"
#include "WidgetMessageBox.h"
#include "ZoneFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The unnamed namespace keeps this type apart from one of the same name in another test source
// linked into the same program. Default answers mean that no message can hold up a modal dialog
// under test.
struct RecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// A time on one fixed day as a double in which 1.0 is a whole day, so a second is 1/86400.
double Day(int hour, int minute)
{
    return DateText::Encode(QDate(2026, 12, 17), QTime(hour, minute));
}

// Runs the event loop until the condition holds, and gives up with false after 60 seconds. The
// listings work in slices from that loop, so a plain sleep would not move them on. A condition
// that already holds returns at once, without handling events.
bool WaitFor(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each test stores demo results in a day file in a temporary folder, sets what the file dialog
// will answer and then works the windows through their own handlers. Where a dialog runs modally,
// the test's steps come from a timer set beforehand.
struct WaveSelectDialogs : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    RecordingBox box;
    TDBModule db;
    // Read at the time of the call, so a test can change it between two opens. An empty list
    // stands for a cancelled file dialog.
    QStringList dialogAnswer;           // what the file dialog answers
    // Shows whether a file was asked for at all, which is how the reopen without a file dialog is
    // proved.
    int fileDialogs = 0;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
        SystemData = new TSystemData;
        SystemData->Folder_.DataSave = folder.File(QStringLiteral("Data/"));
        Msge = new TMsge(&box);
        MessageBoxSeam::Set(&box);
        WaveSources::Set(TWaveSources {history.get(), [](int, QString *) { return false; }});
        DataFileDialogSeam() = [this](QWidget *, const TDataFileDialog &) {
            ++fileDialogs;
            return dialogAnswer;
        };
    }
    void TearDown() override
    {
        // The dialogs and viewers are deleted before the message and system objects they work
        // with. The pointers may be null by now, which delete accepts.
        delete CWaveF.data();
        delete CZoneF.data();
        delete CWaveS.data();
        for (auto &w : CWave)
            delete w.data();
        DataFileDialogSeam() = nullptr;
        // Several tests put in callbacks that hold references to their own locals. Those are gone
        // by now, so no callback may stay behind.
        WaveSelectKeypadSeam() = nullptr;
        WaveSelectPickerSeam() = nullptr;
        FolderDialogSeam() = nullptr;
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        WaveSources::Clear();
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    QString DayFile(const QString &name = QStringLiteral("2026-12-17.db")) const { return folder.File(name); }

    // n demo results, each a second apart from 06:00; change alters result i before it is stored.
    void Store(const QString &path, int n, const std::function<void(int, VMKWAVE &)> &change = {})
    {
        auto w = std::make_unique<VMKWAVE>();
        STZONEPAIR zone {};
        for (int i = 0; i < n; ++i) {
            MakeDemoResult(i, Day(6, 0), 20, w.get(), &zone);
            // Result i is stored i seconds after 06:00, so result 60 falls on 06:01:00. Its row in
            // the listing is i and its RecNo is i + 1, a difference the checks below rely on.
            w->Nume.Date = Day(6, 0) + i / 86400.0;
            if (change)
                change(i, *w);
            // A failed ASSERT leaves this helper but not the test that called it, so the test then
            // goes on with fewer rows.
            ASSERT_TRUE(db.StoreResult(path, *w));
            ASSERT_TRUE(db.StoreZoneData(path, *w, zone));
        }
    }

    static TCWave *Viewer()
    {
        TCWave *w = TCWave::CreateWithMode(nullptr, 1);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // Runs act on the data-select dialog once it is shown and not listing, while the caller's
    // modal exec runs.
    static void WhenDialogIdle(std::function<void(TCWaveF &)> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            // Visible is not enough: right after the show the dialog may not have begun its first
            // listing yet, and act would then find no rows.
            if (!CWaveF || !CWaveF->isVisible() || CWaveF->IsListing() || !CWaveF->FirstShowDone())
                return;
            // Stopped before act runs, because act can handle events itself and a further tick
            // would start it a second time.
            timer->stop();
            timer->deleteLater();
            act(*CWaveF);
        });
        timer->start();
    }

    // Both ends count: 5 to 44 is 40 rows.
    static void SelectAll(TCWaveF &d, int from, int to)
    {
        std::vector<int> rows;
        for (int r = from; r <= to; ++r)
            rows.push_back(r);
        d.SelectRows(rows);
    }
};

} // namespace

TEST_F(WaveSelectDialogs, ViewerOpenOkLoadsTheFirstThirtySelectedAndNamesTheSource)
{
    Store(DayFile(), 45);
    TCWave *viewer = Viewer();
    EXPECT_TRUE(viewer->Button(2)->isVisible() && viewer->Button(2)->isEnabled());
    dialogAnswer = {DayFile()};
    WhenDialogIdle([](TCWaveF &d) {
        EXPECT_EQ(d.Panel_[1]->text(), QStringLiteral("45"));
        EXPECT_EQ(d.Model_->rowCount(), 45);
        EXPECT_FALSE(d.BitBtn_[3]->isEnabled());       // nothing selected yet
        SelectAll(d, 5, 44);                            // 40 rows
        EXPECT_TRUE(d.BitBtn_[3]->isEnabled());
        // Button 3 is OK in this dialog and button 4 is Cancel.
        d.BitBtnClick(3);
    });
    EXPECT_TRUE(viewer->OpenWaveFile(QString()));
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(viewer->SourceFile(), DayFile());
    EXPECT_EQ(viewer->SourceRecNo(), 6);               // RecNo of row 5
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Index, 5);
    // Slot 29 holds index 5 + 29 = 34. The last 10 of the 40 selected rows find no place among the
    // 30 wave slots and are dropped in listing order.
    EXPECT_EQ(viewer->Slots().Slot[29].Nume.Index, 34);
    EXPECT_EQ(viewer->Slots().Slot[29].SampleCount, 20);

    // Reopen: the source file is listed at once and the same rows (by position) are selected again.
    WhenDialogIdle([this](TCWaveF &d) {
        EXPECT_EQ(d.CurrentFile(), DayFile());
        const std::vector<int> rows = d.SelectedRows();
        // Just the 30 rows that were loaded come back selected, not the 40 selected in the first
        // dialog.
        ASSERT_EQ(rows.size(), 30u);
        EXPECT_EQ(rows.front(), 5);
        EXPECT_EQ(rows.back(), 34);
        d.BitBtnClick(4);
    });
    viewer->BitBtnClick(9);
    EXPECT_EQ(fileDialogs, 1);          // no file dialog for the source file
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Index, 5);   // Cancel: the viewer keeps its waves
}

TEST_F(WaveSelectDialogs, AdditionalFillsTheEmptySlotsOnly)
{
    Store(DayFile(), 12);
    TCWave *viewer = Viewer();
    auto held = std::make_unique<VMKWAVE[]>(30);
    // These waves have 10 samples and those in the file have 20, so the sample count tells later
    // where a slot's wave came from. 25 of them leave slots 25 to 29 empty.
    for (int i = 0; i < 25; ++i)
        MakeWave(held[i], 1 + i % 32, 10);
    viewer->LoadWaves(held.get(), 0, nullptr);
    dialogAnswer = {DayFile()};
    WhenDialogIdle([](TCWaveF &d) {
        SelectAll(d, 0, 11);
        // Entry 1 is the additional mode, which adds to the viewer's waves instead of replacing
        // them.
        d.Option_->setCurrentIndex(1);
        d.BitBtnClick(3);
    });
    ASSERT_TRUE(viewer->OpenWaveFile(QString()));
    int fromFile = 0;
    for (int s = 0; s < 30; ++s)
        fromFile += viewer->Slots().Slot[s].SampleCount == 20;
    // Twelve rows are selected but five slots are free, so indexes 0 to 4 go into slots 25 to 29
    // and the other seven are left out.
    EXPECT_EQ(fromFile, 5);
    EXPECT_EQ(viewer->Slots().Slot[25].Nume.Index, 0);
    EXPECT_EQ(viewer->Slots().Slot[29].Nume.Index, 4);
    EXPECT_EQ(viewer->Slots().Slot[0].SampleCount, 10);
}

TEST_F(WaveSelectDialogs, OkWhenNoSelectedWaveCanBeReadStaysOpen)
{
    Store(DayFile(), 6);
    TCWave *viewer = Viewer();
    auto held = std::make_unique<VMKWAVE[]>(30);
    MakeWave(held[0], 7, 10);
    viewer->LoadWaves(held.get(), 0, nullptr);
    dialogAnswer = {DayFile()};
    int stage = 0;
    WhenDialogIdle([&](TCWaveF &d) {
        SelectAll(d, 0, 1);
        // The rows go after they were listed (a day file replaced meanwhile).
        ASSERT_TRUE(db.Execute(DayFile(), TSqlStatement(QStringLiteral("delete from Data where RecNo <> 3"))));
        d.BitBtnClick(3);
        EXPECT_TRUE(d.isVisible());
        stage = 1;
        SelectAll(d, 0, 0);
        d.BitBtnClick(3);
        EXPECT_TRUE(d.isVisible());
        stage = 2;
        // Some can be read: they are handed back after the warning.
        SelectAll(d, 0, 3);
        d.BitBtnClick(3);
    });
    const int before = int(box.texts.size());
    ASSERT_TRUE(viewer->OpenWaveFile(QString()));
    // Proves that both refused attempts ran to their end; a failed ASSERT inside the callback
    // would leave the callback alone and not stop this test.
    EXPECT_EQ(stage, 2);
    // One message for each of the three OK clicks, however many of the selected rows could not be
    // read.
    ASSERT_EQ(int(box.texts.size()), before + 3);
    EXPECT_TRUE(box.texts.last().contains(QStringLiteral("could not be read")));
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Index, 2);
    EXPECT_EQ(viewer->Slots().Slot[1].Nume.Spindle, 0);
    // The source record is that of the first selected row, RecNo 1, even though this row could not
    // be read and slot 0 holds another one.
    EXPECT_EQ(viewer->SourceRecNo(), 1);
}

TEST_F(WaveSelectDialogs, ZoneFileBecomesTheReferences)
{
    TCWave *viewer = Viewer();
    // A zone file is taken by its exact size, so the pair is put at the start of an image of that
    // size and the rest stays zero.
    QByteArray image(ZONE_FILE_SIZE, '\0');
    STZONEPAIR pair {};
    pair.Lower = MakeZoneLine(5, 10.0f);
    pair.Upper = MakeZoneLine(1, 20.0f);
    std::memcpy(image.data(), &pair, sizeof pair);
    const QString zone = folder.File(QStringLiteral("ref.DZD"));
    QFile f(zone);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    dialogAnswer = {zone};
    // No dialog step is queued: a good zone file is taken without the listing. The result is false
    // because no waves were loaded, although the references were.
    EXPECT_FALSE(viewer->OpenWaveFile(QString()));
    // The lower line goes to slot 30 as unit 252 with its 5 points, and the upper line to slot 31
    // as unit 251.
    EXPECT_EQ(viewer->Slots().Slot[30].Nume.Spindle, 252);
    EXPECT_EQ(viewer->Slots().Slot[30].SampleCount, 5);
    EXPECT_EQ(viewer->Slots().Slot[31].Nume.Spindle, 251);
    EXPECT_EQ(viewer->SourceFile(), QString());

    // A zone file of another size: message 9, the dialog stays; Cancel then ends it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One byte short is enough for a refusal. The dialog then stays open, so this time a queued
    // Cancel is needed to end it.
    f.write(image.left(ZONE_FILE_SIZE - 1));
    f.close();
    WhenDialogIdle([](TCWaveF &d) { d.BitBtnClick(4); });
    const int before = int(box.texts.size());
    EXPECT_FALSE(viewer->OpenWaveFile(QString()));
    EXPECT_EQ(int(box.texts.size()), before + 1);
}

TEST_F(WaveSelectDialogs, ListingCancelSearchAndClose)
{
    Store(DayFile(), 400);
    QString path = DayFile();
    int option = 0, recNo = 0;
    STZONEPAIR zone {};
    auto waves = std::make_unique<VMKWAVE[]>(30);
    // With a path given, the dialog lists that file as soon as it is shown and asks for none. The
    // dialog is not run modally here, so the test drives the event loop itself.
    TCWaveF *d = TCWaveF::CreateWithBuffers(path, nullptr, option, recNo, zone, waves.get());
    // With no time budget a slice ends as early as it can, so RowsAdded comes many times and the
    // test can act in the middle of a listing.
    d->Listing().SetSliceBudgetMs(0);
    int finished = 0, stopped = 0;
    QObject::connect(&d->Listing(), &TWaveListing::Finished, [&](int o) {
        ++finished;
        stopped += o == TWaveListing::Stopped;
    });
    // What the user does while the first listing runs, between two of its slices.
    bool acted = false;
    QObject::connect(&d->Listing(), &TWaveListing::RowsAdded, d, [&] {
        // The signal comes again with each slice, so the flag limits the steps to one run. Waiting
        // for 20 rows makes sure that the listing is under way.
        if (acted || d->Listing().Rows().size() < 20)
            return;
        acted = true;
        EXPECT_TRUE(d->IsListing());
        EXPECT_EQ(d->BitBtn_[0]->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(d->SNo_->isEnabled());
        EXPECT_FALSE(d->BitBtn_[3]->isEnabled());
        // Closing is refused while listing: Escape, Cancel, the close box.
        d->reject();
        d->BitBtnClick(4);
        d->close();
        EXPECT_TRUE(d->isVisible());
        // Search during the listing: the running one stops, one whole listing follows.
        d->BitBtnClick(1);
        // The second click must not add another listing. Two Finished signals are expected in
        // total, one for the stopped listing and one for the complete listing after it.
        d->BitBtnClick(1);
    });
    d->show();
    ASSERT_TRUE(WaitFor([&] { return acted && !d->IsListing(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(stopped, 1);
    ASSERT_EQ(d->Model_->rowCount(), 400);
    EXPECT_EQ(d->Listing().Rows().back().Index, 399);
    EXPECT_EQ(d->BitBtn_[0]->text(), QStringLiteral("Open"));

    // Cancel keeps the rows read; panel 1 still shows the count.
    bool cancelled = false;
    QObject::connect(&d->Listing(), &TWaveListing::RowsAdded, d, [&] {
        // Acts on the third listing, started by the Search click below. The first handler is still
        // connected but returns at once, since acted is already true.
        if (!cancelled && acted && d->IsListing() && d->Listing().Rows().size() >= 100) {
            cancelled = true;
            d->BitBtnClick(0);
        }
    });
    d->BitBtnClick(1);
    ASSERT_TRUE(WaitFor([&] { return cancelled && !d->IsListing(); }));
    const int kept = d->Model_->rowCount();
    EXPECT_GE(kept, 100);
    EXPECT_LT(kept, 400);
    // The total comes from counting the file and not from the rows read, so it stays 400 when the
    // listing is cut short.
    EXPECT_EQ(d->Panel_[1]->text(), QStringLiteral("400"));
    EXPECT_EQ(d->Listing().Rows().size(), size_t(kept));

    // "Lower side" on row 90 offers at most min(kept - 90, 30); the keypad's 3 adds rows 90..92.
    double offered = 0;
    WaveSelectKeypadSeam() = [&](QWidget *, const STKEYRANGE &range, const QString &initial) {
        offered = range.Max;
        EXPECT_EQ(initial, QStringLiteral("0"));
        EXPECT_STREQ(range.title, "Value");
        return QStringLiteral("3");
    };
    d->SelectRows({10, 90});
    // NoUpdate moves the current row to 90 without touching the selection, so both rows are still
    // selected when the menu opens. Opening it reduces the selection to the current row.
    d->ListView_->selectionModel()->setCurrentIndex(d->Model_->index(90, 0), QItemSelectionModel::NoUpdate);
    d->PopupMenuOpen();
    EXPECT_EQ(d->SelectedRows(), (std::vector<int> {90}));
    d->SideClick(false);
    // The number counts the clicked row itself. With 100 rows kept, 10 could be taken from row 90
    // on; with 120 or more the limit of 30 applies.
    EXPECT_EQ(offered, std::min(kept - 90, 30));
    EXPECT_EQ(d->SelectedRows(), (std::vector<int> {90, 91, 92}));
    d->SideClick(true);
    EXPECT_EQ(offered, 30);
    // The upper side takes row 90 and the two above it and adds them to the rows already selected.
    // 91 rows lie from the top down to row 90, so the limit of 30 applies.
    EXPECT_EQ(d->SelectedRows(), (std::vector<int> {88, 89, 90, 91, 92}));

    // Escape now gives Cancel.
    d->reject();
    // 2 is the Cancel result. The same call was refused while the listing ran.
    EXPECT_EQ(d->result(), 2);
}

TEST_F(WaveSelectDialogs, AbandonedDuringAListingEndsWhenTheListingHasStopped)
{
    Store(DayFile(), 200);
    QString path = DayFile();
    int option = 0, recNo = 0;
    STZONEPAIR zone {};
    auto waves = std::make_unique<VMKWAVE[]>(30);
    QPointer<TCWaveF> d = TCWaveF::CreateWithBuffers(path, nullptr, option, recNo, zone, waves.get());
    d->Listing().SetSliceBudgetMs(0);
    int result = -1, rowsAtEnd = -1;
    // Finished must come after the listing has ended, so the handler checks IsListing at that very
    // moment and notes how many rows had been read.
    QObject::connect(d, &QDialog::finished, [&](int r) {
        result = r;
        rowsAtEnd = int(d->Listing().Rows().size());
        EXPECT_FALSE(d->IsListing());
    });
    bool abandoned = false;
    QObject::connect(&d->Listing(), &TWaveListing::RowsAdded, d, [&] {
        if (!abandoned && d->Listing().Rows().size() >= 20) {
            abandoned = true;
            // Called from inside a signal of the listing itself. Ending the dialog here would take
            // it away under code that is still running, so the request is just noted and carried
            // out once the listing has stopped.
            d->Abandon();
            EXPECT_TRUE(d->isVisible());        // not under its running listing
        }
    });
    d->show();
    ASSERT_TRUE(WaitFor([&] { return result >= 0; }));
    EXPECT_EQ(result, 2);
    EXPECT_GE(rowsAtEnd, 20);
    // Fewer than 200 rows show that the listing was stopped early and not waited out.
    EXPECT_LT(rowsAtEnd, 200);
}

TEST_F(WaveSelectDialogs, FiltersFromTheControls)
{
    Store(DayFile(), 64, [](int i, VMKWAVE &w) {
        if (i == 3)
            std::strcpy(w.Nume.Model_Type, "AB12");
    });
    QString path;
    int option = 0, recNo = 0;
    STZONEPAIR zone {};
    auto waves = std::make_unique<VMKWAVE[]>(30);
    // The path is empty this time, so the dialog asks for a file when it is shown and gets this
    // answer.
    dialogAnswer = {DayFile()};
    TCWaveF *d = TCWaveF::CreateWithBuffers(path, nullptr, option, recNo, zone, waves.get());
    d->show();
    ASSERT_TRUE(WaitFor([&] { return d->Model_->rowCount() == 64 && !d->IsListing(); }));
    // Runs one search with the controls as they stand and gives the number of rows, so each check
    // below tests one change of the filter.
    const auto search = [&] {
        d->BitBtnClick(1);
        EXPECT_TRUE(WaitFor([&] { return !d->IsListing(); }));
        return d->Model_->rowCount();
    };
    // "Select" with nothing ticked in the picker: no row, panel 1 "0".
    WaveSelectPickerSeam() = [](QWidget *, int32_t *, int) {};
    d->ChkSno_->setChecked(true);
    d->SNo_->setCurrentIndex(0);
    d->SelectTableClick(true);
    EXPECT_EQ(search(), 0);
    EXPECT_EQ(d->Panel_[1]->text(), QStringLiteral("0"));
    WaveSelectPickerSeam() = [](QWidget *, int32_t *flags, int last) {
        EXPECT_EQ(last, 32);
        flags[1] = flags[2] = 1;
    };
    d->SelectTableClick(true);
    EXPECT_EQ(search(), 4);     // units 2 and 3, twice each in 64
    d->ChkSno_->setChecked(false);
    d->ChkMod_->setChecked(true);
    // The star stands for any run of characters and the question mark for one, so the pattern fits
    // AB12 with B for the star and 2 for the question mark. Result 3 is the one that was given
    // this model.
    d->ModelType_->setText(QStringLiteral("A*1?"));
    EXPECT_EQ(search(), 1);
    d->ChkMod_->setChecked(false);
    d->ChkSta_->setChecked(true);
    d->StaHou_->setText(QStringLiteral("6"));
    d->StaMin_->setText(QStringLiteral("1"));
    EXPECT_EQ(search(), 4);     // 06:01:00 .. 06:01:03
    d->ChkEnd_->setChecked(true);
    // Read as hour 0, the end lies before the start at 06:01, so no row can fit.
    d->EndHou_->setText(QStringLiteral("x"));      // not a number: 0
    EXPECT_EQ(search(), 0);

    // The filter is kept in Forms.din and read on the next show; the unit box is not kept.
    d->ChkSno_->setChecked(true);
    // The filter is kept on Cancel too, not just on OK.
    d->BitBtnClick(4);
    QApplication::processEvents();
    path = DayFile();
    d = TCWaveF::CreateWithBuffers(path, nullptr, option, recNo, zone, waves.get());
    d->show();
    ASSERT_TRUE(WaitFor([&] { return !d->IsListing(); }));
    EXPECT_TRUE(d->ChkSta_->isChecked());
    EXPECT_TRUE(d->ChkEnd_->isChecked());
    EXPECT_FALSE(d->ChkSno_->isChecked());
    EXPECT_EQ(d->StaMin_->text(), QStringLiteral("1"));
    // The units ticked in the picker come back although the box that switches the unit filter on
    // does not.
    EXPECT_EQ(d->UnitTable()[2], 1);
    // The restored start and end times are already applied to the first listing, which is why it
    // is empty again.
    EXPECT_EQ(d->Model_->rowCount(), 0);
}

TEST_F(WaveSelectDialogs, CsvExportOfTheSelectedRows)
{
    Store(DayFile(), 5, [](int i, VMKWAVE &w) {
        w.Nume.Spindle = 4;
        // Results 0 and 1 get the same unit and index on purpose, so that their file names would
        // collide.
        w.Nume.Index = i < 2 ? 9 : i;       // two rows with the same unit and index
    });
    const QString out = folder.File(QStringLiteral("csv"));
    ASSERT_TRUE(QDir().mkpath(out));
    QString asked;
    FolderDialogSeam() = [&](QWidget *, const QString &title, const QString &) {
        asked = title;
        return out;
    };
    QString path = DayFile();
    int option = 0, recNo = 0;
    STZONEPAIR zone {};
    auto waves = std::make_unique<VMKWAVE[]>(30);
    TCWaveF *d = TCWaveF::CreateWithBuffers(path, nullptr, option, recNo, zone, waves.get());
    d->show();
    ASSERT_TRUE(WaitFor([&] { return d->Model_->rowCount() == 5 && !d->IsListing(); }));
    d->SelectRows({0, 1, 3});
    d->BitBtnClick(2);
    EXPECT_EQ(asked, QStringLiteral("Select data save folder"));
    const QStringList files = QDir(out).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // A name is made of the data file's name, the unit in two digits and the index in four. The
    // second of two equal names gets _2 at its end, so neither export overwrites the other.
    EXPECT_EQ(files, (QStringList {QStringLiteral("2026-12-17_04_0003.csv"), QStringLiteral("2026-12-17_04_0009.csv"),
                                   QStringLiteral("2026-12-17_04_0009_2.csv")}));
}

TEST_F(WaveSelectDialogs, SkipStepsTheViewerThroughTheFile)
{
    Store(DayFile(), 10);
    TCWave *viewer = Viewer();
    viewer->BitBtnClick(4);
    EXPECT_FALSE(CWaveS);           // no source file: nothing
    // Record numbers start at 1, so record 3 is the result with index 2.
    viewer->SetSourceFile(DayFile(), 3);
    viewer->BitBtnClick(4);
    ASSERT_TRUE(CWaveS);
    QApplication::processEvents();
    EXPECT_EQ(CWaveS->Info_->text(), QStringLiteral("3 / 10"));
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Index, 2);
    // Button 2 goes one record on and button 3 to the last one. Both are disabled there, while
    // button 0 stays usable for going back.
    CWaveS->BitBtnClick(2);
    EXPECT_EQ(CWaveS->Info_->text(), QStringLiteral("4 / 10"));
    EXPECT_EQ(CWaveS->Indx_->text(), QStringLiteral("3"));
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Index, 3);
    EXPECT_EQ(viewer->Slots().Slot[0].SampleCount, 20);
    CWaveS->BitBtnClick(3);
    EXPECT_EQ(CWaveS->Info_->text(), QStringLiteral("10 / 10"));
    EXPECT_FALSE(CWaveS->BitBtn_[2]->isEnabled());
    EXPECT_FALSE(CWaveS->BitBtn_[3]->isEnabled());
    EXPECT_TRUE(CWaveS->BitBtn_[0]->isEnabled());

    // Opening another file closes the navigator first.
    dialogAnswer.clear();
    viewer->OpenWaveFile(QString());
    QApplication::processEvents();
    EXPECT_FALSE(CWaveS);
}

TEST_F(WaveSelectDialogs, PickerChoosesAndReadsAgain)
{
    Store(DayFile(), 40);
    const QString other = DayFile(QStringLiteral("2026-12-18.db"));
    Store(other, 3);
    // A caller's list of 3 whose waves are only named (RecNo and path).
    auto list = std::make_unique<STREFERENCEWAVELIST>();
    std::memset(static_cast<void *>(list.get()), 0, sizeof *list);
    list->Count = 3;
    for (int i = 0; i < 3; ++i) {
        list->Wave[i].Wave.Nume.RecNo = 10 + i;
        list->Wave[i].Wave.Nume.Spindle = 1;
        // The list holds its paths as UTF-8 bytes in a fixed array; this short one fits.
        std::strcpy(list->Wave[i].Path, DayFile().toUtf8().constData());
    }
    TCZoneF *d = TCZoneF::CreateWithList(nullptr, *list);
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->ChosenModel_->rowCount(), 3);
    EXPECT_EQ(d->ChosenModel_->data(d->ChosenModel_->index(0, 7), Qt::DisplayRole).toString(),
              QStringLiteral("2026-12-17.db"));
    // OK with no change reads the three waves again from their file.
    d->BitBtnClick(4);
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(list->Count, 3);
    // The list named record 12, and RecNo is one more than the index, hence 11. The samples were
    // not in the list before, so they must have come from the file.
    EXPECT_EQ(list->Wave[2].Wave.Nume.Index, 11);
    EXPECT_EQ(list->Wave[2].Wave.SampleCount, 20);
    QApplication::processEvents();

    // Empty chosen list: OK does nothing.
    list->Count = 0;
    d = TCZoneF::CreateWithList(nullptr, nullptr, *list);
    d->show();
    QApplication::processEvents();
    d->BitBtnClick(4);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->BitBtn_[2]->isEnabled(), false);

    // Open lists the file; 15 ticked and Add: 10 chosen.
    dialogAnswer = {DayFile()};
    d->BitBtnClick(0);
    ASSERT_TRUE(WaitFor([&] { return !d->IsListing() && d->Found_->rowCount() == 40; }));
    EXPECT_EQ(d->Panel_[2]->text(), QStringLiteral("40"));
    for (int r = 0; r < 15; ++r)
        d->SetFoundTicked(r, true);
    d->BitBtnClick(1);
    // Ten is the most the chosen list holds; the last five of the 15 ticked rows are left out
    // without closing the dialog.
    EXPECT_EQ(d->Chosen().size(), 10u);
    // Delete follows the chosen list's selection; rows of a second file keep their path.
    EXPECT_FALSE(d->BitBtn_[2]->isEnabled());
    d->SelectChosen(9);
    EXPECT_TRUE(d->BitBtn_[2]->isEnabled());
    d->BitBtnClick(2);
    // Row 9 is gone by now, so 8 is the last row. Removing both makes room for a wave of the
    // second file.
    d->SelectChosen(8);
    d->BitBtnClick(2);
    EXPECT_EQ(d->Chosen().size(), 8u);
    dialogAnswer = {other};
    d->BitBtnClick(0);
    ASSERT_TRUE(WaitFor([&] { return !d->IsListing() && d->Found_->rowCount() == 3; }));
    d->SetFoundTicked(2, true);
    d->BitBtnClick(1);
    ASSERT_EQ(d->Chosen().size(), 9u);
    EXPECT_EQ(d->Chosen()[8].Path, other);

    // "NG" lists the file again with its NG rows only.
    d->Jud_->setCurrentIndex(2);
    // Setting the index from code does not send activated, so the signal is sent by hand to start
    // the new listing.
    emit d->Jud_->activated(2);
    ASSERT_TRUE(WaitFor([&] { return !d->IsListing(); }));
    for (const VMKNUME &r : d->Listing().Rows())
        EXPECT_EQ(r.Judge, 8);

    // A chosen wave that cannot be read: warning, that row selected, the caller's list untouched.
    const auto before = std::make_unique<STREFERENCEWAVELIST>(*list);
    // Empties the second file, so that the chosen wave at position 8 can no longer be read while
    // the eight before it still can.
    ASSERT_TRUE(db.Execute(other, TSqlStatement(QStringLiteral("delete from Data"))));
    const int messages = int(box.texts.size());
    d->BitBtnClick(4);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(int(box.texts.size()), messages + 1);
    // Compared byte for byte: had the waves been written as they were read, the first eight would
    // already have changed the list. It is filled after all of them could be read.
    EXPECT_EQ(std::memcmp(before.get(), list.get(), sizeof *list), 0);
    const QModelIndexList selected = d->ListView2_->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 8);
    // Delete works on the row the warning selected, so the user can remove the unreadable wave at
    // once and OK then succeeds with the other eight.
    d->BitBtnClick(2);
    d->BitBtnClick(4);
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(list->Count, 8);
    EXPECT_EQ(ReferenceWavePath(list->Wave[7]), DayFile());
}

TEST_F(WaveSelectDialogs, PickerRefusesAPathTooLongForTheList)
{
    QString deep = folder.Path();
    // Each round adds a slash and 60 letters, which keeps the single folder names short while the
    // whole path grows past 270 bytes. The length is measured in UTF-8, the form in which the list
    // holds it.
    while (deep.toUtf8().size() < 270)
        deep += QStringLiteral("/") + QString(60, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/2026-12-17.db");
    Store(path, 2);
    auto list = std::make_unique<STREFERENCEWAVELIST>();
    std::memset(static_cast<void *>(list.get()), 0, sizeof *list);
    TCZoneF *d = TCZoneF::CreateWithList(nullptr, *list);
    d->show();
    // Lists the file directly, without the file dialog. Listing works with a path of this length;
    // the limit belongs to the list's path field and applies when a wave is added.
    d->ListFile(path);
    ASSERT_TRUE(WaitFor([&] { return !d->IsListing(); }));
    ASSERT_EQ(d->Found_->rowCount(), 2);
    d->SetFoundTicked(0, true);
    const int messages = int(box.texts.size());
    d->BitBtnClick(1);
    // The wave is refused whole instead of being added with a cut path, which would name another
    // file or none.
    EXPECT_TRUE(d->Chosen().empty());
    ASSERT_EQ(int(box.texts.size()), messages + 1);
    EXPECT_TRUE(box.texts.last().contains(QStringLiteral("too long")));
}
