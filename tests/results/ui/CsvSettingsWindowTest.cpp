// "CSV save" offscreen: what a fresh settings file shows, the grid's clicks and keypad, the time
// unit, the wave pattern edit, and what Apply, OK and Cancel leave in the settings.
#include "ProgramFolder.h"
#include "ResultsDialogs.h"
#include "ResultsWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCCsvs.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include "JointGrid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Gives each test its own program folder and a newly made SystemData, and puts a stub in place of
// the keypad, so that clicks on the grid can be checked without a dialog waiting for input. Tests
// change the settings either before Open, to see what the window shows, or through the window, to
// see what it stores.
struct CsvWindowTest : ::testing::Test {
    TempProgramFolder folder;
    // Grows in step with keypadTexts: entry i of both belongs to the same request, this one
    // holding range and title, the other the text the cell had.
    QList<CsvGrid::DigitRange> keypadAsked;
    QStringList keypadTexts;
    // Read at the moment of each request, so a test sets it just before the click; a null string
    // stands for a cancelled keypad.
    QString keypadAnswer;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        SystemData = new TSystemData;
        // The stub captures the fixture itself, so it must not outlive the test; TearDown takes it
        // out again.
        ResultsKeypad() = [this](QWidget *, const CsvGrid::DigitRange &r, const QString &text) {
            keypadAsked << r;
            keypadTexts << text;
            return keypadAnswer;
        };
    }
    void TearDown() override
    {
        // A window still open goes first, while SystemData and the hooks still exist. After Cancel
        // or OK the pointer is already null once the deferred delete has run, so nothing is
        // deleted twice.
        if (CCsvs)
            delete CCsvs.data();
        ResultsKeypad() = nullptr;
        // The dialog stub of the file button test refers to locals of that test, which are gone by
        // now.
        CsvSaveDialog() = nullptr;
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // The window has no parent and the caller does not own it: TearDown finds it through CCsvs.
    // Events are processed so that the grid is laid out before a test clicks into it.
    TCCsvs *Open()
    {
        auto *w = new TCCsvs(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    static QString Cell(TCCsvs *w, int row, int col) { return w->StringGrid_->item(row, col)->text(); }
    // Sends the press and release to the viewport, since an item view takes its mouse events there
    // and visualRect is in viewport coordinates. The release reports no button as still held.
    static void Click(TCCsvs *w, int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        QTableWidget *g = w->StringGrid_;
        const QPoint p = g->visualRect(g->model()->index(row, col)).center();
        const QPoint global = g->viewport()->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &release);
        QApplication::processEvents();
    }
    // The title cell's editor, opened by selecting the cell.
    static QLineEdit *TitleEditor(TCCsvs *w)
    {
        const auto editors = w->StringGrid_->viewport()->findChildren<QLineEdit *>();
        // An editor that was closed can remain a child until its deferred delete runs, so only a
        // visible one counts as open.
        for (QLineEdit *e : editors)
            if (e->isVisible())
                return e;
        return nullptr;
    }
};
}

TEST_F(CsvWindowTest, FreshSettingsShowTheDefaults)
{
    TCCsvs *w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("CSV save"));
    EXPECT_EQ(w->size(), QSize(429, 367));
    EXPECT_FALSE(w->Num_->isChecked());
    EXPECT_FALSE(w->Wav_->isChecked());
    EXPECT_FALSE(w->JTbl_->isChecked());
    EXPECT_FALSE(w->CheckBox_Use_->isChecked());
    EXPECT_FALSE(w->CheckBox_ZeroSuppress_->isChecked());
    EXPECT_FALSE(w->CheckBox_AbsoluteValue_->isChecked());
    EXPECT_EQ(w->WaveFileName_->text(), QStringLiteral("WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv"));
    EXPECT_FALSE(w->WaveFileName_->isEnabled());              // "Wave data" is clear
    EXPECT_FALSE(w->Label_WaveFileName_->isEnabled());
    // The columns are name, data code, title, decimals and seconds digits. Grid rows 0 and 1 are
    // titles, so the first CSV column is row 2.
    const QStringList row2 = {"Column 1", "0", "Load", "3", "2"};
    const QStringList row3 = {"Column 2", "1", "Stroke", "2", "1"};
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(Cell(w, 2, col), row2[col]);
        EXPECT_EQ(Cell(w, 3, col), row3[col]);
    }
    EXPECT_EQ(Cell(w, 0, 4), QStringLiteral("Digit Number"));
    // Joined cells: Name, Data and Title over both title rows, "Digit Number" over "Decimal" and
    // "Second".
    const auto *joint = dynamic_cast<const TJointGridDelegate *>(w->StringGrid_->itemDelegate());
    ASSERT_NE(joint, nullptr);
    QStringList blocks;
    // Each block becomes one string: "0 r0-0 c3-4" is kind 0 on row 0 across columns 3 to 4.
    // Comparing the whole list also catches extra blocks and a changed order.
    for (const TJoinBlock &b : joint->Blocks())
        blocks << QStringLiteral("%1 r%2-%3 c%4-%5").arg(int(b.kind)).arg(b.firstRow).arg(b.lastRow).arg(b.firstCol).arg(b.lastCol);
    EXPECT_EQ(blocks, (QStringList {"1 r0-1 c0-0", "1 r0-1 c1-1", "1 r0-1 c2-2", "0 r0-0 c3-4"}));
    EXPECT_EQ(w->ComboBox_TimeUnit_->currentText(), QStringLiteral("ms"));
    EXPECT_EQ(w->Edit_FileName_->text(), folder.File("sample.csv"));
    EXPECT_EQ(w->BitBtn_File_->y(), w->Edit_FileName_->y() - 1);
    EXPECT_EQ(w->BitBtn_File_->height(), w->Edit_FileName_->height());
    EXPECT_EQ(w->WaveFileName_->toolTip().split(QLatin1Char('\n')).size(), 8);
    EXPECT_EQ(w->WaveFileName_->maxLength(), 127);
    EXPECT_EQ(w->Edit_FileName_->maxLength(), 255);
}

TEST_F(CsvWindowTest, GridClicks)
{
    TCCsvs *w = Open();
    // Data cycles Load, Stroke, Time and back; the right button does nothing.
    const char *const cycle[] = {"1", "2", "0"};
    // The cell starts at 0, so three clicks give 1, 2 and 0 again; the right click below must
    // leave that 0.
    for (const char *expect : cycle) {
        Click(w, 2, 1);
        EXPECT_EQ(Cell(w, 2, 1), QLatin1String(expect));
    }
    Click(w, 2, 1, Qt::RightButton);
    EXPECT_EQ(Cell(w, 2, 1), QStringLiteral("0"));

    // Digit cells ask the keypad with their range and the title from the row above.
    keypadAnswer = QStringLiteral("5");
    Click(w, 2, 3);
    keypadAnswer = QString();                                // cancelled
    Click(w, 3, 4);
    // Stops here if a request is absent, as the entries are indexed below.
    ASSERT_EQ(keypadAsked.size(), 2);
    EXPECT_EQ(keypadAsked[0].min, 1);
    EXPECT_EQ(keypadAsked[0].max, 5);
    EXPECT_EQ(keypadAsked[0].title, QStringLiteral("Decimal"));
    EXPECT_EQ(keypadTexts[0], QStringLiteral("3"));
    EXPECT_EQ(keypadAsked[1].min, 0);
    EXPECT_EQ(keypadAsked[1].max, 3);
    EXPECT_EQ(keypadAsked[1].title, QStringLiteral("Second"));
    EXPECT_EQ(Cell(w, 2, 3), QStringLiteral("5"));
    EXPECT_EQ(Cell(w, 3, 4), QStringLiteral("1"));
    // Title and fixed cells ask nothing.
    Click(w, 2, 2);
    Click(w, 1, 3);
    EXPECT_EQ(keypadAsked.size(), 2);
}

TEST_F(CsvWindowTest, MillisecondsSetTimeColumnsAndSecondsKeepThem)
{
    TCCsvs *w = Open();
    Click(w, 3, 1);                                          // Stroke -> Time
    ASSERT_EQ(Cell(w, 3, 1), QStringLiteral("2"));
    // Changing a combo box from code does not emit activated, which is for the user's choice, so
    // the test emits it. Row 3 is Time and goes from 2 and 1 to 4 and 0; row 2 is Load and keeps
    // its 3.
    emit w->ComboBox_TimeUnit_->activated(0);
    EXPECT_EQ(Cell(w, 3, 3), QStringLiteral("4"));
    EXPECT_EQ(Cell(w, 3, 4), QStringLiteral("0"));
    EXPECT_EQ(Cell(w, 2, 3), QStringLiteral("3"));
    // The index is set as well as the signal sent, so that Apply finds seconds, 1, as the chosen
    // unit.
    w->ComboBox_TimeUnit_->setCurrentIndex(1);
    emit w->ComboBox_TimeUnit_->activated(1);
    EXPECT_EQ(Cell(w, 3, 3), QStringLiteral("4"));
    EXPECT_EQ(Cell(w, 3, 4), QStringLiteral("0"));
    w->BitBtn_Apply_->click();
    EXPECT_EQ(SystemData->CsvSetting_.SampleCSV_Data2, 2);
    EXPECT_EQ(SystemData->CsvSetting_.SampleCSV_Decimal2, 4);
    EXPECT_EQ(SystemData->CsvSetting_.SampleCSV_Second2, 0);
    EXPECT_EQ(SystemData->CsvSetting_.SampleCSV_TimeUnit, 1);
}

TEST_F(CsvWindowTest, ClearingWaveDataDisablesThePatternAndApplyStoresIt)
{
    SystemData->CsvSetting_.Wave = 1;
    SetFieldText(SystemData->CsvSetting_.WaveCSVFileName, QStringLiteral("P_[IDX].csv"));
    TCCsvs *w = Open();
    EXPECT_TRUE(w->WaveFileName_->isEnabled());
    w->Wav_->click();
    EXPECT_FALSE(w->WaveFileName_->isEnabled());
    EXPECT_FALSE(w->Label_WaveFileName_->isEnabled());
    EXPECT_EQ(SystemData->CsvSetting_.Wave, 1);              // nothing taken before Apply
    w->BitBtn_Apply_->click();
    EXPECT_EQ(SystemData->CsvSetting_.Wave, 0);
    // The pattern is stored even though its field is disabled.
    EXPECT_EQ(FieldText(SystemData->CsvSetting_.WaveCSVFileName), QStringLiteral("P_[IDX].csv"));
    EXPECT_TRUE(w->isVisible());                             // Apply keeps the window
    w->Wav_->click();
    EXPECT_TRUE(w->WaveFileName_->isEnabled());
}

TEST_F(CsvWindowTest, CancelChangesNothingAndAShowFillsAgain)
{
    // Taken before the window opens, so the comparison also covers anything that opening it might
    // write.
    const STCSVSETTING before = SystemData->CsvSetting_;
    TCCsvs *w = Open();
    w->Num_->click();
    w->CheckBox_Use_->click();
    Click(w, 2, 1);
    w->WaveFileName_->setText(QStringLiteral("changed.csv"));
    w->BitBtn_Cancel_->click();
    QApplication::processEvents();
    // processEvents does not carry out a deleteLater called outside an event loop, so the deferred
    // deletes are sent explicitly. From here w dangles until Open sets it again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CCsvs.isNull());
    EXPECT_EQ(std::memcmp(&before, &SystemData->CsvSetting_, sizeof before), 0);

    // Changed while no window exists, so the new one can only have it from the settings; its data
    // cell is back at 0, not the 1 clicked before Cancel.
    SystemData->CsvSetting_.Numerical = 1;
    w = Open();
    EXPECT_TRUE(w->Num_->isChecked());
    EXPECT_EQ(Cell(w, 2, 1), QStringLiteral("0"));
}

// An emptied title is stored empty; the title editor holds at most 31 characters.
TEST_F(CsvWindowTest, TitleEditedInPlaceAndOkStoresIt)
{
    TCCsvs *w = Open();
    w->StringGrid_->setCurrentCell(2, 2);
    QApplication::processEvents();
    QLineEdit *editor = TitleEditor(w);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Load"));
    EXPECT_EQ(editor->maxLength(), 31);
    editor->setText(QString());
    // OK is clicked with the editor still open, so the emptied text has to reach the settings
    // without the cell being left first.
    w->BitBtn_OK_->click();
    EXPECT_EQ(FieldText(SystemData->CsvSetting_.SampleCSV_Title1), QString());
    EXPECT_EQ(FieldText(SystemData->CsvSetting_.SampleCSV_Title2), QStringLiteral("Stroke"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CCsvs.isNull());                             // OK closes

    // Selecting another cell ends the editing.
    w = Open();
    w->StringGrid_->setCurrentCell(3, 2);
    QApplication::processEvents();
    ASSERT_NE(TitleEditor(w), nullptr);
    TitleEditor(w)->setText(QStringLiteral("Force"));
    // Moving to the next cell must both commit the text and close the editor.
    w->StringGrid_->setCurrentCell(3, 3);
    QApplication::processEvents();
    EXPECT_EQ(Cell(w, 3, 2), QStringLiteral("Force"));
    EXPECT_EQ(TitleEditor(w), nullptr);
}

TEST_F(CsvWindowTest, FileButtonAsksTheSaveDialog)
{
    QStringList asked;
    QString answer = QStringLiteral("/tmp/chosen.csv");
    // Captures by reference, so the later change of answer takes effect without a new stub.
    CsvSaveDialog() = [&](QWidget *, const QString &start) {
        asked << start;
        return answer;
    };
    TCCsvs *w = Open();
    w->BitBtn_File_->click();
    // The dialog starts from the name now in the edit field.
    EXPECT_EQ(asked, QStringList{folder.File("sample.csv")});
    EXPECT_EQ(w->Edit_FileName_->text(), answer);
    answer.clear();                                          // cancelled: the name stays
    w->BitBtn_File_->click();
    EXPECT_EQ(w->Edit_FileName_->text(), QStringLiteral("/tmp/chosen.csv"));
}

TEST_F(CsvWindowTest, MenuTagOpensOneWindow)
{
    // The registry is shared, so it is emptied first; an entry left in it could make the first
    // Obtain report an existing window.
    WindowRegistry().Clear();
    RegisterResultsWindows(WindowRegistry());
    bool created = false;
    QWidget *first = WindowRegistry().Obtain(6016, nullptr, &created);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(first, CCsvs.data());
    // The flag was true from the first call, so finding it false shows that Obtain writes it each
    // time.
    EXPECT_EQ(WindowRegistry().Obtain(6016, nullptr, &created), first);
    EXPECT_FALSE(created);
    WindowRegistry().Clear();
}
