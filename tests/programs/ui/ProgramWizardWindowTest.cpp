// The program wizard offscreen: pages and their buttons, the table boxes and question 142, the
// checks before generation, generated editors and their numbers, the judge-table and
// program-table steps, and the values kept across closing the wizard.
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "ProgramsWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ToolTable.h"
#include "TransferRig.h"
#include "VMKMasterCAPrg.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCTabl.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// The destination is removed first because QFile::copy refuses to overwrite an existing file. The
// mkpath call makes subfolders for names such as ToolTable/TOOL-A.tlst. A missing source gives
// false, and by then an earlier copy in the program folder is already gone.
bool CopyData(const QString &name)
{
    const QString to = ProgramFolder::File(name);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + name, to);
}

// Numbered messages whose questions take the answers given (Yes when none is left).
class TAnswers : public IMessageBox {
public:
    // Recovers the message number from the title: the rig's message file titles its entries m0 to
    // m199, so m142 is recorded as 142. Only Yes/No questions consume a prepared answer; other
    // messages leave the queue untouched and get the default.
    int Show(const QString &title, const QString &, int flags) override
    {
        shown.push_back(title.mid(1).toInt());
        if ((flags & MessageBoxFlags::ButtonMask) == MessageBoxFlags::YesNo && !answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> shown;
    std::deque<int> answers;
};

// Member order matters, since members are destroyed in reverse: messages holds a pointer to box
// and must go before it, and folder, declared first, outlives everything that may still use its
// files.
struct WizardRig {
    TempProgramFolder folder;
    TAnswers box;
    std::unique_ptr<TMsge> messages;
    // The global Msge found on construction, put back by the destructor.
    TMsge *previous = nullptr;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;
    std::deque<QString> keypadAnswers;
    std::vector<STKEYRANGE> keypadRanges;
    // Read by the spindle seam at the moment of the call, so a test may change it between two
    // requests of the same wizard.
    int spindleAnswer = 3;

    // Without units no communication is set up, which suits tests that only look at windows. With
    // units an emulated rig is started and WinComms points into it.
    explicit WizardRig(std::vector<int> units = {})
    {
        // EXPECT rather than ASSERT, so one missing file is reported by name and the remaining
        // files are still copied.
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din",
                                 "ProgramErrorMessage.din", "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot",
                                 "TableCheck.dls", "JudgeTableCheck.dls"})
            EXPECT_TRUE(CopyData(QLatin1String(name))) << name;
        for (const QString &t : QDir(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Template")).entryList(QDir::Files))
            EXPECT_TRUE(CopyData(QStringLiteral("Template/") + t));
        // Generated instead of copied, so that the title of each message carries its number for
        // TAnswers to read back. It is closed before TMsge is created, so the full text is on disk
        // by then.
        QFile f(ProgramFolder::File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        messages = std::make_unique<TMsge>(&box);
        previous = Msge;
        // Msge, SystemData and WinComms are plain global pointers to objects the rig owns, hence
        // the destructor must reset them before those objects die.
        Msge = messages.get();
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = LEVEL_ALL_OPERATIONS;
        InstallOperationAuthority();
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
            WinComms = rig->comms.get();
        }
        // Seams and registry are process-wide, so they are brought to a known state here whatever
        // an earlier test left in them.
        ResetEditorSeams();
        WindowRegistry().Clear();
        RegisterProgramsWindows(WindowRegistry());
        TWizardSeams &s = WizardSeams();
        // The range is recorded even when no answer is prepared, so a test can count keypad calls;
        // an empty queue gives a null string. The lambda captures the rig, which is why the seams
        // are reset in the destructor.
        s.keypad = [this](QWidget *, const STKEYRANGE &range, const QString &) {
            keypadRanges.push_back(range);
            if (keypadAnswers.empty())
                return QString();
            const QString a = keypadAnswers.front();
            keypadAnswers.pop_front();
            return a;
        };
        // Always picks TOOL-A from the copied tool table. The result is 0 when it loads and 2 when
        // it does not.
        s.selectTool = [](QString *name, STTOOLDATA *tool) {
            *name = QStringLiteral("TOOL-A");
            return LoadToolTable(*name, *tool) ? 0 : 2;
        };
        s.spindle = [this](QWidget *, int &unit) {
            unit = spindleAnswer;
            return true;
        };
        JudgeKeypadSeam() = nullptr;
        TableKeypadSeam() = nullptr;
    }
    // Tears down from the users to the used: windows first, then seams and registry, then the
    // globals and what they point to. In another order a window's destructor could reach a dead
    // SystemData, Msge or WinComms.
    ~WizardRig()
    {
        // Windows the wizard owns go with it: keep guarded pointers, delete what is left.
        QList<QPointer<QWidget>> windows;
        // Windows are gathered before any is deleted, because deleting one may delete its children
        // and would leave a plain pointer list dangling. The guarded pointers turn null instead.
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<TCProg *>(w) || qobject_cast<TCTabl *>(w) || qobject_cast<TCJudg *>(w)
                || qobject_cast<TCAPrg *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w)
                delete w.data();
        // Runs deletions that closed windows have only posted, while the objects those windows may
        // use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetWizardSeams();
        WindowRegistry().Clear();
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        Msge = previous;
    }

    // The pointer returned is not owned by the caller: the wizard is deleted by closing it or by
    // the rig's destructor.
    TCAPrg *Open()
    {
        auto *w = new TCAPrg(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Page 0 with the demo tool, through "...".
    static void ChooseTool(TCAPrg *w) { w->BitBtnClick(5); }
    // Writes the text straight into the edit, so neither the keypad nor its range takes part. The
    // ASSERT leaves only this helper; the test itself goes on.
    static void Set(TCAPrg *w, const char *edit, const char *text)
    {
        QLineEdit *e = w->Edit(QLatin1String(edit));
        ASSERT_TRUE(e) << edit;
        e->setText(QLatin1String(text));
    }
    static void Choose(TCAPrg *w, const char *box, const char *item)
    {
        QComboBox *c = w->Combo(QLatin1String(box));
        ASSERT_TRUE(c) << box;
        // An item that is not in the box gives index -1 and so clears the choice. ComboBoxChange
        // is then called directly so that the wizard reacts to the new index.
        c->setCurrentIndex(c->findText(QLatin1String(item)));
        w->ComboBoxChange(c);
    }
    // Page 0 -> General menu -> the chosen button's page.
    static void ToGeneral(TCAPrg *w, const char *menuButton)
    {
        // Expects a wizard on page 0. The tool has to come first, since Next stays disabled until
        // a tool type is chosen.
        ChooseTool(w);
        w->BitBtnClick(1);
        w->SpeedButton(QStringLiteral("Course_General"))->click();
        w->BitBtnClick(1);
        QToolButton *b = w->SpeedButton(QLatin1String(menuButton));
        b->click();
        w->BitBtnClick(1);
    }
    static int Editors()
    {
        int n = 0;
        // Without the main window's MDI area the wizard's windows are its children.
        for (QWidget *w : QApplication::allWidgets())
            n += qobject_cast<TCProg *>(w) != nullptr;
        return n;
    }
    // A set of values that passes the checks before generation: the contact position 12.30 lies
    // below the stroke limit 20.00 and no speed is zero. Tests spoil single values from here.
    static void FillGeneralLoad(TCAPrg *w)
    {
        Set(w, "GeneralLoad_ApproachSpeed", "10.00");
        Set(w, "GeneralLoad_InitialLoadSpeed", "5.00");
        Set(w, "GeneralLoad_FinalPressSpeed", "1.00");
        Set(w, "GeneralLoad_ContactPosition", "12.30");
        Set(w, "GeneralLoad_StrokeLimit", "20.00");
        Set(w, "GeneralLoad_TargetLoad", "20.00");
    }
};

} // namespace

TEST(ProgramWizardWindow, PagesButtonsAndConstantLoadKeep)
{
    WizardRig r;
    TCAPrg *w = r.Open();
    EXPECT_EQ(w->Page(), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Auto : Initialization"));
    EXPECT_FALSE(w->Button(1)->isEnabled()) << "Next waits for a tool type";
    EXPECT_FALSE(w->Button(0)->isVisible());
    WizardRig::ChooseTool(w);
    EXPECT_TRUE(w->Button(1)->isEnabled());
    EXPECT_EQ(w->Initial_ToolType_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Edit(QStringLiteral("Initial_MaxLoad"))->text(), QStringLiteral("500.00"));
    EXPECT_EQ(w->Edit(QStringLiteral("Initial_MaxSpeed"))->text(), QStringLiteral("100.00"));

    w->BitBtnClick(1);
    w->SpeedButton(QStringLiteral("Course_General"))->click();
    w->BitBtnClick(1);
    EXPECT_EQ(w->Page(), 3);
    QCheckBox *approach = w->Check(QStringLiteral("GeneralMenu_Approach"));
    // Checked before Constant is chosen, so that page 13 below proves the choice wins over a box
    // that is still checked.
    approach->setChecked(true);
    w->SpeedButton(QStringLiteral("GeneralMenu_Constant"))->click();
    EXPECT_FALSE(approach->isEnabled()) << "Constant load keep disables Approach synchronization";
    w->BitBtnClick(1);
    EXPECT_EQ(w->Page(), 13) << "whatever the check box shows";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Auto : General - Constant load keep"));
    EXPECT_EQ(w->Edit(QStringLiteral("GeneralCons_ForeignBodyLoad"))->text(), QStringLiteral("50.00"))
        << "a tenth of the tool's maximum load";
    EXPECT_EQ(w->size(), QSize(783, 564));
    EXPECT_TRUE(w->Button(2)->isVisible() && w->Button(3)->isVisible());
    w->BitBtnClick(0);
    EXPECT_EQ(w->Page(), 3);
    w->SpeedButton(QStringLiteral("GeneralMenu_Strk"))->click();
    // The box kept its check mark while disabled, so the stroke target now leads to page 10; with
    // the box unchecked the same button leads to page 9.
    EXPECT_TRUE(approach->isEnabled());
    w->BitBtnClick(1);
    EXPECT_EQ(w->Page(), 10) << "stroke target with synchronization";
}

TEST(ProgramWizardWindow, TableBoxesAskTheTableQuestionAndGenerateTheTableVariant)
{
    WizardRig r;
    TCAPrg *w = r.Open();
    WizardRig::ToGeneral(w, "GeneralMenu_Load");
    ASSERT_EQ(w->Page(), 7);
    EXPECT_FALSE(w->Button(3)->isEnabled()) << "no entry chosen yet";
    EXPECT_FALSE(w->Combo(QStringLiteral("GeneralLoad_PositionTable2"))->isEnabled());
    // One choice in the first box fills the following ones with consecutive entries: 24 gives 25,
    // and the third box stays empty. The load boxes below show entries 1 to 3 without having been
    // chosen.
    WizardRig::Choose(w, "GeneralLoad_PositionTable1", "PosTbl24");
    EXPECT_EQ(w->Combo(QStringLiteral("GeneralLoad_PositionTable2"))->currentText(), QStringLiteral("PosTbl25"));
    EXPECT_EQ(w->Combo(QStringLiteral("GeneralLoad_PositionTable3"))->currentIndex(), -1) << "no entry";
    for (int box = 1; box <= 3; ++box)
        EXPECT_EQ(w->Combo(QStringLiteral("GeneralLoad_LoadTable%1").arg(box))->currentText(),
                  QStringLiteral("LoadTbl%1").arg(box));
    EXPECT_TRUE(w->Button(3)->isEnabled());

    // No to 142: 143, then the table variant with the entries' operands.
    WizardRig::FillGeneralLoad(w);
    // One prepared answer serves 142; message 143 finds the queue empty and gets the default.
    r.box.answers = {MessageBoxResult::No};
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {142, 143}));
    ASSERT_TRUE(CProg);
    // Collects the first 40 rows with four columns each, so the checks do not depend on the row an
    // operand lands in.
    QStringList cells;
    for (int row = 1; row <= 40; ++row)
        for (int c = 1; c <= 4; ++c)
            cells << CProg->Rows().Cell(row, c);
    EXPECT_TRUE(cells.contains(QStringLiteral("ptbl_pos24"))) << cells.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("ptbl_pos25"))) << "ContactPosition through its box";
    // The target load 20.00 times 1.1 is 22.00, written as a direct operand.
    EXPECT_TRUE(cells.contains(QStringLiteral("#22.00"))) << "TargetLoad*1.1";
    EXPECT_EQ(CProg->ToolTypeName(), QStringLiteral("TOOL-A"));

    // Yes to 142: the program table instead of a program.
    const int editors = WizardRig::Editors();
    r.box.shown.clear();
    r.box.answers = {MessageBoxResult::Yes};
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {142}));
    EXPECT_EQ(WizardRig::Editors(), editors);
    ASSERT_TRUE(CTabl);
    QApplication::processEvents();
    // The contact position 12.30 goes to entry 25 because its box is the second one; the target
    // load goes to entry 1, the first load box's preset.
    EXPECT_EQ(CTabl->ValueCell(ProgramTableList::Position, 25), QStringLiteral("12.30"));
    EXPECT_EQ(CTabl->ValueCell(ProgramTableList::Load, 1), QStringLiteral("20.00"));
}

TEST(ProgramWizardWindow, ChecksStopTheGenerationAndNumbersStayDistinct)
{
    WizardRig r;
    TCAPrg *w = r.Open();
    WizardRig::ToGeneral(w, "GeneralMenu_Load");
    WizardRig::FillGeneralLoad(w);
    // The stroke limit 10.00 is now below the contact position 12.00, which gives message 161 and
    // no editor.
    WizardRig::Set(w, "GeneralLoad_StrokeLimit", "10.00");
    WizardRig::Set(w, "GeneralLoad_ContactPosition", "12.00");
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {161}));
    EXPECT_EQ(WizardRig::Editors(), 0);
    // The limit is restored first, so the zero speed is the only value left to object to.
    WizardRig::Set(w, "GeneralLoad_StrokeLimit", "20.00");
    WizardRig::Set(w, "GeneralLoad_ApproachSpeed", "0.00");
    r.box.shown.clear();
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {141}));
    WizardRig::Set(w, "GeneralLoad_ApproachSpeed", "10.00");

    // Three generations, three numbers; a closed editor's number is taken again, never a
    // number still open.
    std::vector<int> numbers;
    // No table box was chosen here, so question 142 does not come up and each click generates
    // directly.
    for (int i = 0; i < 3; ++i) {
        w->BitBtnClick(1);
        ASSERT_TRUE(CProg);
        numbers.push_back(CProg->EditorNumber());
    }
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(WizardRig::Editors(), 3);
    QPointer<TCProg> second;
    // Finds the editor numbered 1, the first one generated, by its number, since CProg now refers
    // to the latest.
    for (QWidget *x : QApplication::allWidgets())
        if (auto *e = qobject_cast<TCProg *>(x); e && e->EditorNumber() == 1)
            second = e;
    ASSERT_TRUE(second);
    // Deleted outright instead of closed, so the number is free at once. With 2 and 3 still open
    // the next editor takes 1, and the one after it must take 4.
    delete second.data();
    w->BitBtnClick(1);
    EXPECT_EQ(CProg->EditorNumber(), 1);
    w->BitBtnClick(1);
    EXPECT_EQ(CProg->EditorNumber(), 4);
    EXPECT_TRUE(r.box.shown.empty() || r.box.shown.back() == 141) << "no further message";
}

TEST(ProgramWizardWindow, JudgeTableKeypadAndValuesKeptAcrossClosing)
{
    WizardRig r;
    TCAPrg *w = r.Open();
    WizardRig::ChooseTool(w);
    w->BitBtnClick(1);
    // No course button was clicked on this page, so this also shows that Simple is the preset.
    w->BitBtnClick(1);          // Simple
    w->SpeedButton(QStringLiteral("SimpleMenu_Strk"))->click();
    w->BitBtnClick(1);
    ASSERT_EQ(w->Page(), 6);
    EXPECT_EQ(w->size(), QSize(418, 276));
    EXPECT_TRUE(w->Button(2)->isVisible());
    EXPECT_FALSE(w->Button(3)->isVisible());

    // A click on a stroke edit: the keypad bounded by the tool's maximum stroke.
    r.keypadAnswers = {QStringLiteral("100.00")};
    // The answer 100.00 ends up in the edit and is what the judge limits and the reopened wizard
    // are checked against further down.
    w->EditClick(w->Edit(QStringLiteral("SimpleStrk_TargetPos")));
    ASSERT_EQ(r.keypadRanges.size(), 1u);
    EXPECT_STREQ(r.keypadRanges[0].title, "Stroke");
    EXPECT_DOUBLE_EQ(r.keypadRanges[0].Min, 0.0);
    EXPECT_DOUBLE_EQ(r.keypadRanges[0].Max, w->Edit(QStringLiteral("Initial_MaxStroke"))->text().toDouble());
    // The maxima react to Enter only.
    w->EditClick(w->Edit(QStringLiteral("Initial_MaxLoad")));
    EXPECT_EQ(r.keypadRanges.size(), 1u);

    // The index counts from 0 and the table numbers from 1, so index 4 is table 5, in row 5 below
    // the header rows.
    w->Combo(QStringLiteral("Initial_JudgeTable"))->setCurrentIndex(4);
    r.spindleAnswer = 7;
    w->BitBtnClick(2);
    ASSERT_TRUE(CJudg);
    EXPECT_EQ(CJudg->Tn_->currentText(), QStringLiteral("5"));
    EXPECT_EQ(CJudg->Sp_->currentIndex(), 7);
    const int row = kJudgeGridHeaderRows + 5;
    // The limits lie 0.20 on either side of the target position 100.00.
    EXPECT_EQ(CJudg->Cell(row, JudgeColumn::Lower), QStringLiteral("99.80"));
    EXPECT_EQ(CJudg->Cell(row, JudgeColumn::Upper), QStringLiteral("100.20"));
    EXPECT_EQ(CJudg->Cell(row, JudgeColumn::Use), QStringLiteral("1"));
    EXPECT_EQ(w->DefaultSpindleNo_, 7);
    // A second request replaces the open judge window.
    QPointer<TCJudg> first = CJudg.data();
    w->BitBtnClick(2);
    // The guarded pointer turns null only if the first window was really destroyed, not just
    // hidden.
    EXPECT_FALSE(first);

    w->Check(QStringLiteral("GeneralLoad_WorkConf"))->setChecked(true);
    w->close();
    // Closing only posts the deletion; running it here makes sure that Open below builds a new
    // wizard from stored values.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(CAPrg);
    TCAPrg *again = r.Open();
    EXPECT_EQ(again->Edit(QStringLiteral("SimpleStrk_TargetPos"))->text(), QStringLiteral("100.00"));
    EXPECT_TRUE(again->Check(QStringLiteral("GeneralLoad_WorkConf"))->isChecked());
    EXPECT_EQ(again->Combo(QStringLiteral("Initial_JudgeTable"))->currentIndex(), 4);
    EXPECT_EQ(again->Initial_ToolType_->text(), QStringLiteral("TOOL-A"));
    EXPECT_TRUE(again->Button(1)->isEnabled()) << "the stored tool type was read";
    EXPECT_EQ(again->DefaultSpindleNo_, 7);
    const TIniFile ini(FormsIni::Path());
    // The tool's maximum load and the menu's check box are among the values that are not written
    // to the file.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("CAPrg"), QStringLiteral("Initial_MaxLoad")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("CAPrg"), QStringLiteral("GeneralMenu_Approach")));
}

TEST(ProgramWizardWindow, AStoredToolTypeThatCannotBeReadGives9)
{
    WizardRig r;
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteString(QStringLiteral("CAPrg"), QStringLiteral("Initial_ToolType"), QStringLiteral("GONE"));
    }
    TCAPrg *w = r.Open();
    EXPECT_EQ(r.box.shown, (std::vector<int> {9}));
    EXPECT_FALSE(w->Button(1)->isEnabled());
}

TEST(ProgramWizardWindow, ProgramTableReadsTheUnitThenTakesTheEntries)
{
    WizardRig r({3});
    ASSERT_TRUE(r.rig->started);
    // Entries lie two addresses apart, so entry 10 is at 46560 + 2 * 9 = 46578. The raw 4321
    // appears with two decimals as 43.21.
    r.rig->emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', 46560 + 2 * 9, 4321); });
    TCAPrg *w = r.Open();
    WizardRig::ToGeneral(w, "GeneralMenu_Strk");
    ASSERT_EQ(w->Page(), 9);
    WizardRig::Set(w, "GeneralStrk_InitialPosition", "5.50");
    WizardRig::Set(w, "GeneralStrk_LoadLimit", "30.00");
    WizardRig::Choose(w, "GeneralStrk_PositionTable1", "PosTbl2");
    r.spindleAnswer = 3;
    w->BitBtnClick(3);
    ASSERT_TRUE(CTabl);
    QPointer<TCTabl> table = CTabl.data();
    // The table is read from the unit in the background, so events are pumped until it is no
    // longer busy. The guard keeps the condition from touching a window that has gone meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return table && !table->Busy(); }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(table->Sp_->currentIndex(), 3);
    EXPECT_EQ(table->ValueCell(ProgramTableList::Speed, 10), QStringLiteral("43.21")) << "the unit's table";
    // Seeing both the unit's 43.21 and the wizard's 5.50 shows the order: entries are laid over
    // the values read, not overwritten by them.
    EXPECT_EQ(table->ValueCell(ProgramTableList::Position, 2), QStringLiteral("5.50")) << "the wizard's entry";
    EXPECT_EQ(table->ValueCell(ProgramTableList::Load, 1), QStringLiteral("30.00"));
    // Question 142 is absent because button 3 asks for the table directly instead of a generation.
    EXPECT_EQ(r.box.shown, (std::vector<int> {8}));
    EXPECT_TRUE(WizardRig::Editors() == 0) << "nothing generated";
}
