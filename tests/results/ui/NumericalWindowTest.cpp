// "Numerical" and its dialogs offscreen: NG cells, hidden columns, the judge items of a result,
// the display filter, "Number of selections", the hooks to other windows, the settings kept in
// Forms.din, and a rebuild that keeps the scroll position.
#include "FakeResultsHost.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ResultTableView.h"
#include "ResultWindowHooks.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCNume.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCNumeL.h"
#include "VMKMasterCNumeRs.h"
#include "VMKMasterCNumeS.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {
// Low half of JudgeCode marks items failed on the plus side, high half the minus side: bit 1 is
// item 1 plus, bit 17 is item 1 minus. ItemEnable has one bit per item, so the default 0x0003
// enables items 0 and 1. Fields not set here stay zero through the braces.
VMKNUME Result(int unit, int index, int16_t judge = JUDGE_FLAG_OK, uint32_t code = 0, uint32_t enable = 0x0003)
{
    VMKNUME n {};
    n.Spindle = unit;
    n.Program = 1;
    n.Index = index;
    n.Judge = judge;
    n.JudgeCode = code;
    n.ItemEnable = enable;
    n.P_Load = 12.5f;
    n.F_Load = 3.25f;
    n.Date = 46373.5;
    std::strcpy(n.Work_Pos, "A");
    return n;
}

// Deferred deletes are sent explicitly because processEvents() alone does not deliver them when no
// event loop is running. A test must call this before it expects a closed dialog's pointer to be
// null.
void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// If the click opens a modal dialog, the code below may block inside sendEvent, so the answer has
// to be queued with WhenOpen before this is called.
void Click(QAbstractItemView *view, int row, int col, Qt::MouseButton button = Qt::LeftButton)
{
    const QModelIndex index = view->model()->index(row, col);
    // A cell outside the viewport has no position there that could be clicked, so it is scrolled
    // into view before its rectangle is read.
    view->scrollTo(index);
    const QPoint p = view->visualRect(index).center();
    const QPoint global = view->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    // Qt reports the buttons still held after the event, which is why the release names the button
    // as its cause but passes NoButton as the state.
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    QApplication::processEvents();
}

// The events go straight to the given widget, whatever has the focus. A key that the widget does
// not accept travels on to its parents, which is how Esc sent to a child can reach its window.
void Key(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs `answer` once the next modal dialog is up.
void WhenOpen(std::function<void()> answer)
{
    // A zero timer fires on the next turn of an event loop, normally the one the dialog itself
    // runs. Queue it right before the action that opens the dialog; if nothing opens, it fires in
    // the next processEvents() instead. Locals captured by reference must live until then.
    QTimer::singleShot(0, std::move(answer));
}

// The folder is a member, so it exists before SetUp and outlives TearDown. SystemData is a global
// that the windows and the host share, so it is created first and deleted last, after the windows
// and the host are gone.
struct NumericalWindowTest : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<FakeResultsHost> host;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        SystemData = new TSystemData;
        // These names feed the work position rows: index 0 is row 0. Result() uses "A" as its
        // position, so a pushed result belongs to the first of them.
        std::strcpy(SystemData->WorkPositionName_[0], "A");
        std::strcpy(SystemData->WorkPositionName_[1], "B");
        host = std::make_unique<FakeResultsHost>();
    }
    void TearDown() override
    {
        // Windows are closed while the host and SystemData still exist, because closing runs their
        // own code, such as storing settings.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        // CNume points to the live window and turns null when that window dies, so this does
        // nothing if a test has already got rid of it. Deleting directly also drops a deferred
        // delete still pending from the close above.
        delete CNume.data();
        // Hooks registered by a test capture its locals by reference, and those are gone by now.
        // Clearing them keeps the next test from calling into dead variables.
        ResultWindowHooks() = TResultWindowHooks();
        Pump();
        host.reset();
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    void Push(const VMKNUME &n) { host->history->PushResultHistory(n); }

    // The window has no parent and is freed by its own close or by TearDown. The resize follows
    // show(), so the requested size wins over whatever size the window came up with.
    TCNume *Open(int width = 775, int height = 306)
    {
        auto *w = new TCNume(nullptr);
        w->show();
        w->resize(width, height);
        QApplication::processEvents();
        return w;
    }
    static void ChooseType(TCNume *w, int type)
    {
        // Setting the index from code does not emit activated(), which Qt reserves for a choice by
        // the user. The signal is therefore emitted by hand so that the window reacts as it would
        // to a real selection.
        w->DisplayType_->setCurrentIndex(type);
        emit w->DisplayType_->activated(type);
    }
};
}

TEST_F(NumericalWindowTest, AFailedLoadDrawsItsCellAndTheJudgeRedAndBold)
{
    Push(Result(2, 7));                                           // a plain OK result below
    // The newest result goes on top, so this one is row 0 and the OK result moves to row 1.
    Push(Result(3, 8, JUDGE_FLAG_NG, 0x00000002));                // P.Load failed (item 1, plus side)
    // The large width brings the columns sampled further down (6, 8, 11 and 16) into the viewport,
    // since the image is taken of the visible area.
    TCNume *w = Open(2800, 306);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Numerical"));
    EXPECT_EQ(w->DisplayType(), DISPLAY_NEWLY_ARRIVED);
    ASSERT_EQ(w->StringGrid_->model()->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < 34; ++c)
        titles << w->StringGrid_->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles.join(QLatin1Char(',')), TResultTableModel::TitleCommaText());

    const QPalette palette = w->StringGrid_->palette();
    const QFont font = w->StringGrid_->font();
    QStringList red;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 34; ++c) {
            // The delegate is asked for the look of all 68 cells, so a red cell in the wrong place
            // is caught as surely as a missing one. Red and bold must come together.
            const TResultCellLook look = w->StringGrid_->Delegate()->Look(w->StringGrid_->model()->index(row, c), palette, font);
            if (look.textColour == QColor(Qt::red)) {
                EXPECT_TRUE(look.bold) << c;
                red << QStringLiteral("%1:%2").arg(row).arg(ResultColumnTitle(c));
            } else {
                EXPECT_EQ(look.textColour, palette.color(QPalette::Text)) << row << ":" << c;
                EXPECT_FALSE(look.bold) << row << ":" << c;
            }
        }
    EXPECT_EQ(red, (QStringList {"0:P.Load", "0:Judge"}));
    EXPECT_EQ(w->StringGrid_->Model()->CellText(0, 16), QStringLiteral("NG"));

    // What is painted: red text in P.Load, none in F.Load beside it.
    const QImage shot = w->StringGrid_->viewport()->grab().toImage();
    // Counts clearly red pixels in one cell of row 0. Pure red (255,0,0) counts, while a
    // half-blended edge on white, about (255,128,128), does not, so smoothed text edges cannot
    // blur the result.
    auto redPixels = [&](int col) {
        const QRect cell = w->StringGrid_->visualRect(w->StringGrid_->model()->index(0, col));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    };
    EXPECT_GT(redPixels(8), 0);
    EXPECT_GT(redPixels(16), 0);
    EXPECT_EQ(redPixels(11), 0);
    EXPECT_EQ(redPixels(6), 0);
}

TEST_F(NumericalWindowTest, HidingAColumnAndShowingItAgain)
{
    TCNume *w = Open();
    EXPECT_EQ(w->StringGrid_->ColumnWidth(0), 150);
    EXPECT_EQ(w->StringGrid_->ColumnWidth(1), 147);
    EXPECT_EQ(w->StringGrid_->ColumnWidth(17), 74);

    // "Setting": JudgeCode unticked and OK hides the column; its width stays in the choice.
    WhenOpen([] {
        // Check boxes count from 1 and columns from 0, so CheckBox(18) belongs to column 17.
        ASSERT_FALSE(CNumeS.isNull());
        EXPECT_EQ(CNumeS->windowTitle(), QStringLiteral("Setting"));
        EXPECT_EQ(CNumeS->CheckBox(18)->text(), QStringLiteral("JudgeCode"));
        EXPECT_TRUE(CNumeS->CheckBox(18)->isChecked());
        CNumeS->CheckBox(18)->setChecked(false);
        CNumeS->BitBtn1_->click();
    });
    // The call returns after the dialog has closed, so the new column state can be checked at
    // once.
    w->BitBtnClick(2);
    // The grid reports -1 for a hidden column, while the choice keeps the real width apart from
    // the shown flag. That is what lets the column come back at 74 below.
    EXPECT_EQ(w->StringGrid_->ColumnWidth(17), -1);
    // EXPECT_EQ takes its arguments by reference, which cannot bind to a field of a packed
    // structure. The cast makes a temporary copy.
    EXPECT_EQ(int32_t(w->ColumnChoice().Shown[17]), 0);   // packed: copied out
    EXPECT_EQ(int32_t(w->ColumnChoice().Width[17]), 74);

    WhenOpen([] {
        EXPECT_FALSE(CNumeS->CheckBox(18)->isChecked());
        CNumeS->CheckBox(18)->setChecked(true);
        CNumeS->BitBtn1_->click();
    });
    w->BitBtnClick(2);
    EXPECT_EQ(w->StringGrid_->ColumnWidth(17), 74);
    EXPECT_TRUE(CNumeS.isNull());                       // freed after use
}

TEST_F(NumericalWindowTest, JudgeCodeClickShowsTheItemStates)
{
    // Code 0x00020003 has bits 0, 1 and 17: item 0 plus, item 1 plus and minus. Enable 0xC003 has
    // bits 0, 1, 14 and 15, so items 14 and 15 are judged without a failure and read OK, and the
    // disabled ones read "--".
    Push(Result(4, 1, JUDGE_FLAG_NG, 0x00020003, 0xC003));    // item 0 +NG, item 1 +-NG, 14 and 15 OK
    TCNume *w = Open();
    ChooseType(w, DISPLAY_SPINDLE);
    QStringList shown;
    WhenOpen([&shown] {
        ASSERT_FALSE(CNumeJ.isNull());
        EXPECT_EQ(CNumeJ->windowTitle(), QStringLiteral("JudgeTable"));
        EXPECT_FALSE(CNumeJ->StringGrid_->isEnabled());
        // StateText counts rows from 1, the table widget's items from 0, hence the row - 1.
        for (int row = 1; row <= 16; ++row)
            shown << CNumeJ->StringGrid_->item(row - 1, 0)->text() + QLatin1Char('=') + CNumeJ->StateText(row);
        Key(CNumeJ, Qt::Key_Escape);
    });
    // In display type "Spindle" a unit has a fixed row, its number less one: unit 4 is row 3.
    // Column 17 is JudgeCode.
    Click(w->StringGrid_, 3, 17);
    EXPECT_EQ(shown, (QStringList {"ZONE_JUD=+NG", "P_LOAD=+-NG", "F_LOAD=--", "B_LOAD=--", "P_STRK=--",
                                   "F_STRK=--", "P_LDRT=--", "F_LDRT=--", "R1_LOAD=--", "R1_STRK=--", "R1_SPD=--",
                                   "R1_LDRT=--", "R2_LOAD=--", "R2_STRK=--", "P_EX_STRK=OK", "F_EX_STRK=OK"}));
    Pump();
    EXPECT_TRUE(CNumeJ.isNull());

    // An empty row opens nothing: no dialog, so nothing waits for an answer.
    bool opened = false;
    // With no dialog to run a loop, the timer fires in the event processing that follows the
    // click, and at that moment CNumeJ must still be null. Row 5 is unit 6, which has no result.
    WhenOpen([&opened] { opened = !CNumeJ.isNull(); });
    Click(w->StringGrid_, 5, 17);
    Pump();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(CNumeJ.isNull());
}

// A result that arrives between press and release moves every row down one: the click still opens
// the items of the result that was pressed, and the selection moves with that result.
TEST_F(NumericalWindowTest, AClickWhileRowsMoveOpensThePressedResult)
{
    Push(Result(1, 1, JUDGE_FLAG_NG, 0x00000001, 0x0001));    // item 0 +NG
    TCNume *w = Open();
    ASSERT_EQ(w->DisplayType(), DISPLAY_NEWLY_ARRIVED);
    QAbstractItemView *view = w->StringGrid_;
    const QModelIndex cell = view->model()->index(0, 17);
    // The point is kept for the release. Once the new result has arrived, the same point lies over
    // unit 2's row, so a handler that looked up the cell on release would pick the wrong result.
    const QPoint p = view->visualRect(cell).center();
    const QPoint global = view->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Item 0 is enabled here with no failure bit, so it would read OK. That makes "+NG" below
    // proof that unit 1's items were shown.
    Push(Result(2, 7, JUDGE_FLAG_OK, 0x00000000, 0x0001));    // the tick: the new result on row 0
    w->UpdateResults();
    ASSERT_EQ(w->StringGrid_->Model()->Result(0)->Spindle, 2);
    EXPECT_EQ(view->currentIndex().row(), 1);                 // the selection went with unit 1's result

    QString state;
    WhenOpen([&] {
        ASSERT_FALSE(CNumeJ.isNull());
        state = CNumeJ->StateText(1);
        Key(CNumeJ, Qt::Key_Escape);
    });
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    Pump();
    EXPECT_EQ(state, QStringLiteral("+NG"));                  // unit 1's items, not unit 2's
}

TEST_F(NumericalWindowTest, FilterDialogCancelsWithoutATrace)
{
    {
        // Unit 3 is stored as off before the window reads its settings. With the default of all
        // units on, ALL ON would change nothing and a change leaking through Cancel would go
        // unseen. Keys count from 1, so Scb3 is Spindle[2].
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CNume"), QStringLiteral("Scb3"), 0);
    }
    TCNume *w = Open();
    // A copy, not a reference, so that it stays as it was if the dialog does change the window's
    // filter.
    const FDISPLAYFILTER before = w->DisplayFilter();
    ASSERT_EQ(before.Spindle[2], 0);
    // Cancel, Esc and the close box, each after ALL ON and ALL OFF.
    const std::function<void(TCNumeL *)> ends[] = {
        [](TCNumeL *d) { d->BitBtn6_->click(); },
        [](TCNumeL *d) { Key(d, Qt::Key_Escape); },
        [](TCNumeL *d) { d->close(); },
    };
    for (const auto &end : ends) {
        WhenOpen([&end] {
            ASSERT_FALSE(CNumeL.isNull());
            EXPECT_EQ(CNumeL->windowTitle(), QStringLiteral("Display filter"));
            CNumeL->BitBtn1_->click();      // units all on
            // Shows that ALL ON really reached the dialog, so the comparison afterwards tests the
            // cancel and not a button that did nothing.
            EXPECT_TRUE(CNumeL->Scb(3)->isChecked());
            CNumeL->BitBtn4_->click();      // programs all off
            CNumeL->SetJudItemIndex(2);
            end(CNumeL);
        });
        w->BitBtnClick(3);
        Pump();
        EXPECT_TRUE(CNumeL.isNull());
        // A byte comparison works because the structure is packed: there is no padding whose
        // content could differ between equal filters.
        EXPECT_EQ(std::memcmp(&w->DisplayFilter(), &before, sizeof before), 0);
    }

    // The column choice the same way.
    const FCOLUMNCHOICE columns = w->ColumnChoice();
    WhenOpen([] {
        for (int k = 1; k <= 34; ++k)
            CNumeS->CheckBox(k)->setChecked(false);
        Key(CNumeS, Qt::Key_Escape);
    });
    w->BitBtnClick(2);
    EXPECT_EQ(std::memcmp(&w->ColumnChoice(), &columns, sizeof columns), 0);
    // The grid must be untouched as well as the stored choice; a hidden column would give -1 here.
    EXPECT_EQ(w->StringGrid_->ColumnWidth(5), 74);
}

TEST_F(NumericalWindowTest, AllOffActsOnItsOwnGroup)
{
    Push(Result(1, 1));
    Push(Result(2, 2));
    TCNume *w = Open();
    ChooseType(w, DISPLAY_SPINDLE);
    ASSERT_NE(w->StringGrid_->Model()->Result(0), nullptr);

    WhenOpen([] {
        for (int n = 1; n <= 32; ++n)
            EXPECT_TRUE(CNumeL->Scb(n)->isChecked()) << n;
        EXPECT_TRUE(CNumeL->Pcb(31)->isChecked());
        // There are 31 programs against 32 units, so the last program box is hidden and the loops
        // over programs stop at 31.
        EXPECT_FALSE(CNumeL->Pcb(32)->isVisible());
        EXPECT_EQ(CNumeL->JudItemIndex(), 0);
        CNumeL->BitBtn4_->click();                  // programs all off: the units stay
        for (int n = 1; n <= 32; ++n)
            EXPECT_TRUE(CNumeL->Scb(n)->isChecked()) << n;
        for (int k = 1; k <= 31; ++k)
            EXPECT_FALSE(CNumeL->Pcb(k)->isChecked()) << k;
        CNumeL->BitBtn3_->click();                  // programs all on again
        // By now the programs are on again, so this checks the other direction: turning the units
        // off must leave the programs ticked.
        CNumeL->BitBtn2_->click();                  // units all off
        for (int k = 1; k <= 31; ++k)
            EXPECT_TRUE(CNumeL->Pcb(k)->isChecked()) << k;
        CNumeL->SetJudItemIndex(1);
        CNumeL->BitBtn5_->click();                  // OK
    });
    w->BitBtnClick(3);
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(int32_t(w->DisplayFilter().Spindle[n]), 0) << n;   // packed: copied out
    EXPECT_EQ(int32_t(w->DisplayFilter().Program[30]), 1);
    EXPECT_EQ(int32_t(w->DisplayFilter().Judge), DISPLAY_JUDGE_OK);
    // Every unit off: no result, in any type.
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(w->StringGrid_->Model()->Result(r), nullptr) << r;
    // In this display type the unit number comes from the row and not from a result, so row 1
    // shows "02" even with everything filtered out.
    EXPECT_EQ(w->StringGrid_->Model()->CellText(1, 4), QStringLiteral("02"));   // the numbers stay
    ChooseType(w, DISPLAY_NEWLY_ARRIVED);
    // With no result left to list, the table keeps a single empty row instead of having none.
    EXPECT_EQ(w->StringGrid_->model()->rowCount(), 1);
    EXPECT_EQ(w->StringGrid_->Model()->Result(0), nullptr);
}

TEST_F(NumericalWindowTest, DisplayTypesShowNamesAndNumbers)
{
    Push(Result(6, 1));                     // work position "A"
    TCNume *w = Open();
    ChooseType(w, DISPLAY_WORK_POSITION);
    TResultTableModel *m = w->StringGrid_->Model();
    ASSERT_EQ(m->rowCount(), 32);
    EXPECT_EQ(m->CellText(0, 3), QStringLiteral("A"));
    EXPECT_EQ(m->CellText(1, 3), QStringLiteral("B"));
    // By work position, the name belongs to the row and the unit number comes from the result, so
    // row 1 has a name but no number. By spindle it is the other way round: row 5 is "06" anyway
    // and gets "A" from the result.
    EXPECT_EQ(m->CellText(0, 4), QStringLiteral("06"));
    EXPECT_TRUE(m->CellText(1, 4).isEmpty());
    ChooseType(w, DISPLAY_SPINDLE);
    EXPECT_EQ(m->CellText(0, 4), QStringLiteral("01"));
    EXPECT_EQ(m->CellText(31, 4), QStringLiteral("32"));
    EXPECT_EQ(m->CellText(5, 3), QStringLiteral("A"));
    EXPECT_TRUE(m->CellText(0, 3).isEmpty());
}

TEST_F(NumericalWindowTest, NumberOfSelectionsKeepsItsChoiceOnCancel)
{
    // Neither -1 can come from an accepted choice, so finding them unchanged after Cancel shows
    // that nothing was written. The dialog reports through these variables, so they must outlive
    // it.
    int unit = -1, count = -1;
    CNumeRs = TCNumeRs::CreateForChoice(unit, nullptr, count);
    // A second guarded pointer to this dialog tells when it has been freed. It is opened with
    // show(), so the test goes on without a nested event loop.
    QPointer<TCNumeRs> d = CNumeRs;
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Number of selections"));
    EXPECT_EQ(d->Sp_->count(), 32);
    EXPECT_EQ(d->Sp_->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(d->Sp_->currentText(), QStringLiteral("01"));
    EXPECT_EQ(d->Num_->text(), QStringLiteral("100"));
    EXPECT_TRUE(d->Num_->isReadOnly());

    // The count comes from the keypad, 10 to the ring size.
    QString range;
    // The field is read-only, and releasing the mouse on it opens the keypad. The answer is queued
    // before that release is sent.
    WhenOpen([&range] {
        ASSERT_FALSE(AKeyN.isNull());
        range = AKeyN->windowTitle() + QLatin1Char('|') + AKeyN->Ran_->text();
        for (char c : {'2', '5', '0'})
            AKeyN->FormKeyPress(c);
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(d->Num_, &release);
    EXPECT_EQ(range.trimmed(), QStringLiteral("Number|10 to 2700"));
    EXPECT_EQ(d->Num_->text(), QStringLiteral("250"));
    d->Sp_->setCurrentIndex(4);
    // Cancel leaves unit and count alone, yet the dialog still stores what was chosen as the
    // starting point for its next use.
    d->BitBtn2_->click();                               // Cancel
    Pump();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(unit, -1);
    EXPECT_EQ(count, -1);
    TMemIniFile ini(FormsIni::Path());
    // The fallback -9 is neither a list index nor the -1 of an empty selection, so a missing key
    // cannot pass for a stored value.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNumeRs"), QStringLiteral("SpIndex"), -9), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("CNumeRs"), QStringLiteral("ReceiveCount"), QString()), QStringLiteral("250"));

    // The next use starts from them; OK hands them over.
    CNumeRs = TCNumeRs::CreateForChoice(unit, nullptr, count);
    d = CNumeRs;
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->Sp_->currentText(), QStringLiteral("05"));
    EXPECT_EQ(d->Num_->text(), QStringLiteral("250"));
    d->BitBtn1_->click();
    Pump();
    // The unit number is the list index plus one: index 4, shown as "05", gives 5.
    EXPECT_EQ(unit, 5);
    EXPECT_EQ(count, 250);

    // A stored index outside the list chooses no unit: OK gives SP No. 0; a count that is no
    // number gives 0.
    {
        TIniFile file(FormsIni::Path());
        // The list has indexes 0 to 31, so 40 selects nothing and the index becomes -1; plus one,
        // that gives unit 0. The variables still hold 5 and 250 from the previous use, so the
        // zeros below were really written.
        file.WriteInteger(QStringLiteral("CNumeRs"), QStringLiteral("SpIndex"), 40);
        file.WriteString(QStringLiteral("CNumeRs"), QStringLiteral("ReceiveCount"), QStringLiteral("many"));
    }
    CNumeRs = TCNumeRs::CreateForChoice(unit, nullptr, count);
    d = CNumeRs;
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->Sp_->currentIndex(), -1);
    d->BitBtn1_->click();
    Pump();
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(NumericalWindowTest, LaterWindowsOpenOnceRegistered)
{
    Push(Result(9, 3));
    TCNume *w = Open();
    EXPECT_FALSE(w->BitBtn1_->isEnabled());     // WP.Setting
    EXPECT_FALSE(w->BitBtn2_->isEnabled());     // Receive
    Click(w->StringGrid_, 0, 33);               // PJ_Result: nothing registered, nothing happens
    // The window is replaced before the hooks are registered, and the new one comes up with both
    // buttons enabled.
    delete w;

    int wpCalls = 0;
    QList<int> postJudged;
    QList<QPair<int, int>> received;
    QWidget *receiveOwner = nullptr;
    ResultWindowHooks().workPositionSetting = [this, &wpCalls](QWidget *) {
        ++wpCalls;
        // The hook changes the shared name and returns true for an accepted dialog. The new name
        // can appear in the table only if the window rebuilds its rows afterwards.
        std::strcpy(SystemData->WorkPositionName_[5], "NEW");
        return true;
    };
    ResultWindowHooks().postJudgeView = [&postJudged](const VMKNUME &n, QWidget *) { postJudged << n.Index; };
    ResultWindowHooks().numericalFileForUnit = [&](QWidget *owner, int unit, int count) {
        receiveOwner = owner;
        received << qMakePair(unit, count);
    };
    w = Open();
    ChooseType(w, DISPLAY_WORK_POSITION);
    EXPECT_TRUE(w->BitBtn1_->isEnabled());
    EXPECT_TRUE(w->BitBtn2_->isEnabled());
    w->BitBtn1_->click();
    EXPECT_EQ(wpCalls, 1);
    EXPECT_EQ(w->StringGrid_->Model()->CellText(5, 3), QStringLiteral("NEW"));   // rebuilt after OK

    ChooseType(w, DISPLAY_NEWLY_ARRIVED);
    Click(w->StringGrid_, 0, 33);
    EXPECT_EQ(postJudged, QList<int> {3});

    WhenOpen([] {
        ASSERT_FALSE(CNumeRs.isNull());
        CNumeRs->Sp_->setCurrentIndex(11);
        CNumeRs->BitBtn1_->click();
    });
    w->BitBtn2_->click();
    ASSERT_EQ(received.size(), 1);
    // List index 11 is unit 12, and 100 is the count the dialog starts with when none has been
    // stored.
    EXPECT_EQ(received[0], qMakePair(12, 100));
    EXPECT_EQ(receiveOwner, w->window());

    // A cancelled choice opens nothing.
    WhenOpen([] { CNumeRs->BitBtn2_->click(); });
    w->BitBtn2_->click();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(NumericalWindowTest, SettingsSurviveCloseAndReopen)
{
    TCNume *w = Open();
    ChooseType(w, DISPLAY_SPINDLE);
    WhenOpen([] {
        // Keys for columns count from 0 and those for units and programs from 1. CheckBox(3) is
        // column 2 and is stored as ItemChecked2, while Scb(7) is stored as Scb7 and lands in
        // Spindle[6].
        CNumeS->CheckBox(3)->setChecked(false);     // Utility1
        CNumeS->BitBtn1_->click();
    });
    w->BitBtnClick(2);
    WhenOpen([] {
        CNumeL->Scb(7)->setChecked(false);
        CNumeL->Pcb(30)->setChecked(false);
        CNumeL->SetJudItemIndex(2);
        CNumeL->BitBtn5_->click();
    });
    w->BitBtnClick(3);
    Key(w->StringGrid_, Qt::Key_Escape);             // Esc closes, whichever control has the focus
    // Closing only schedules the deletion, so the pointer turns null after the deferred deletes
    // have run.
    Pump();
    ASSERT_TRUE(CNume.isNull());

    TMemIniFile ini(FormsIni::Path());
    // The default of -1 makes a key that was never written fail here, apart from a stored 0.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("ItemChecked2"), -1), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("ItemChecked3"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("DisplayType"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("Scb7"), -1), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("Pcb30"), -1), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CNume"), QStringLiteral("Judge"), -1), 2);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("CNume"), QStringLiteral("FormWidth")));

    w = Open();
    EXPECT_EQ(w->DisplayType(), DISPLAY_SPINDLE);
    EXPECT_EQ(w->StringGrid_->ColumnWidth(2), -1);
    EXPECT_EQ(int32_t(w->ColumnChoice().Width[2]), 74);
    EXPECT_EQ(int32_t(w->DisplayFilter().Spindle[6]), 0);   // packed: copied out
    EXPECT_EQ(int32_t(w->DisplayFilter().Spindle[5]), 1);
    EXPECT_EQ(int32_t(w->DisplayFilter().Program[29]), 0);
    EXPECT_EQ(int32_t(w->DisplayFilter().Judge), DISPLAY_JUDGE_NG);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));     // frees itself once closed
    // The window stays in memory until deferred deletes are delivered, so it may still be asked
    // for its visibility as long as Pump() has not run.
    w->BitBtn5_->click();                           // Close
    EXPECT_FALSE(w->isVisible());
}

TEST_F(NumericalWindowTest, ARebuildKeepsTheScrollPosition)
{
    // Units run through 1 to 32 in turn: result 1 is unit 2, result 32 is unit 1, result 100 is
    // unit 5.
    for (int i = 1; i <= 100; ++i)
        Push(Result(i % 32 + 1, i));
    UpdateLiveNumericalView();                      // no window: nothing to do
    TCNume *w = Open();
    ASSERT_EQ(w->StringGrid_->model()->rowCount(), 100);
    QScrollBar *bar = w->StringGrid_->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    w->StringGrid_->setCurrentIndex(w->StringGrid_->model()->index(60, 6));
    // Read after the current cell is set, because setting it can scroll the view by itself.
    const int value = bar->value();
    ASSERT_GT(value, 0);
    Push(Result(5, 101));
    UpdateLiveNumericalView();
    QApplication::processEvents();
    // The bar keeps its value, so the view stays at the same rows while their results move down by
    // one. The current cell goes with its result, from row 60 to 61.
    EXPECT_EQ(bar->value(), value);
    EXPECT_EQ(w->StringGrid_->currentIndex().row(), 61);   // the current cell follows its result
    EXPECT_EQ(w->StringGrid_->currentIndex().column(), 6);
    EXPECT_EQ(w->StringGrid_->Model()->Result(0)->Index, 101);
}

// A rebuild draws again only what changed and moves the rest; what the window shows afterwards
// is what a full drawing of the grid shows: after one new result, after several rebuilds with no
// paint between them, while scrolled, in display type "Spindle" and after a filter change, in a
// window taller than its rows and scrolled across.
TEST_F(NumericalWindowTest, WhatARebuildLeavesOnScreenIsTheWholeGridDrawnAgain)
{
    // Every seventh result fails in item 1, which puts red cells among the black ones. A row moved
    // to the wrong place then shows up in the pixels.
    for (int i = 1; i <= 90; ++i)
        Push(Result(i % 32 + 1, i, i % 7 == 0 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK, i % 7 == 0 ? 0x2 : 0));
    TCNume *w = Open(900, 500);
    QWidget *viewport = w->StringGrid_->viewport();
    int next = 91;
    // Adds n results but rebuilds once. Numbers run on from 91 across the calls, so no two rows
    // have the same index; 95, for instance, is unit 32 and NG.
    auto pushMore = [&](int n) {
        for (int k = 0; k < n; ++k, ++next)
            Push(Result(next % 32 + 1, next, next % 5 == 0 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK, next % 5 == 0 ? 0x2 : 0));
        UpdateLiveNumericalView();
    };
    // The pixels the window holds (its backing store) beside a fresh drawing of the grid.
    auto same = [&](const char *step) {
        // The delayed layout of the rows and the paint it asks for.
        for (int k = 0; k < 5; ++k) {
            // One round is not enough, because a delayed layout can ask for a paint that is
            // delivered only in a later round.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // The screen grab takes coordinates of the window, so the viewport's offset inside it is
        // needed to cut out the same area.
        const QPoint at = viewport->mapTo(w->window(), QPoint(0, 0));
        const QImage shown = w->window()
                                 ->screen()
                                 ->grabWindow(w->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // grab() renders the widget anew into its own image and so cannot repeat a stale area of
        // the window. Both images get the same pixel format, so the comparison depends on colours
        // alone.
        const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size()) << step;
        EXPECT_TRUE(shown == fresh) << step;
        // Set this variable to keep both images of a failing step for viewing; a later failing
        // step overwrites them.
        if (shown != fresh && qEnvironmentVariableIsSet("VMK_DUMP")) {
            shown.save(QStringLiteral("/tmp/i35-shown.png"));
            fresh.save(QStringLiteral("/tmp/i35-fresh.png"));
        }
    };
    same("opened");
    pushMore(1);
    same("a row more");
    pushMore(20);                        // the history is full: the last rows fall out
    same("history full");
    pushMore(1);
    same("one new result");
    // Adds 1, 2 and 3 results in three rebuilds. Events are not processed in between, so the row
    // moves add up before anything is painted.
    for (int k = 0; k < 3; ++k)
        pushMore(k + 1);                 // three rebuilds, no paint between them
    same("rebuilds without a paint between them");
    QScrollBar *bar = w->StringGrid_->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Lets the scrolled view be painted first, so that the rebuild starts from a window that
    // already shows the new position.
    QApplication::processEvents();
    pushMore(2);
    same("scrolled");
    ChooseType(w, DISPLAY_SPINDLE);
    // With a fixed row per unit, a new result changes its unit's row in place instead of pushing
    // the others down.
    pushMore(1);
    same("one row per unit");
    // A window taller than the rows (background below the last row, which moves out of the
    // grid), and one scrolled across: only the columns whose cells change are moved.
    ChooseType(w, DISPLAY_NEWLY_ARRIVED);
    w->resize(900, 2000);
    same("taller than the rows");
    pushMore(1);
    same("taller than the rows, one new result");
    for (int k = 0; k < 3; ++k)
        pushMore(1);
    same("taller than the rows, three rebuilds without a paint between them");
    QScrollBar *across = w->StringGrid_->horizontalScrollBar();
    // A third of the way across leaves columns cut off on the left, so areas moved by the rebuild
    // must allow for the horizontal offset too.
    across->setValue(across->maximum() / 3);
    QApplication::processEvents();
    pushMore(1);
    same("scrolled across");
}
