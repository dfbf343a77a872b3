// The program editor offscreen over the shipped vocabulary: the main window's editors and their
// settings, the menus and keypads by column, the script checker, options, closing, files and
// the clipboard, macros, the backup view, operation authority and the print-out.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "MainMenuModel.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramCode.h"
#include "ProgramFolder.h"
#include "ProgramsWindows.h"
#include "ShellWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ToolTable.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCProgM.h"
#include "VMKMasterCProgO.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace ProgramGrid;

namespace {

// Message boxes numbered by their titles ("m26"); answers from a queue, else the default button.
class TAnsweringBox : public IMessageBox {
public:
    // The number comes from the title, not the text: "m26" loses its first letter and is recorded
    // as 26, and a title that is no number after that letter is recorded as 0. Queued answers are
    // used up front to back, so a test must queue them in the order in which the boxes appear.
    int Show(const QString &title, const QString &, int flags) override
    {
        shown.push_back(title.mid(1).toInt());
        // With the queue empty the box answers as its flags say by default, so a test that forgets
        // an answer goes on without blocking.
        if (answers.empty())
            return MessageBoxSeam::DefaultAnswer(flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<int> shown;
    std::deque<int> answers;
};

// The translator's boxes: the numbers of the texts shown.
class TRecordingPrompter : public IProgramPrompter {
public:
    // Finds the number by rebuilding the candidate texts and comparing whole strings, since the
    // interface passes no number. The answer is false in every case, also when a question is
    // asked.
    bool ShowMessage(const QString &caption, const QString &text, bool ask) override
    {
        (void)ask;
        for (int n : {0, 1, 2, 3, 4, 5, 6, 19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 100, 101, 102, 200, 201, 202})
            if (TProgCode::ProgramMessageText(n, QStringLiteral("title")) == text) {
                shown.push_back(n);
                return false;
            }
        // A text outside the list is recorded as -1, so an unexpected message still makes an exact
        // comparison of the recorded numbers fail.
        shown.push_back(-1);
        (void)caption;
        return false;
    }
    std::vector<int> shown;
};

// Creates the target's folder first, which lets the rig copy into subfolders such as "ToolTable/"
// that need not exist yet. The result is false when the source can't be copied; the rig does not
// check it.
bool CopyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an old target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A program folder with the shipped vocabulary, tool tables and demo program, numbered messages,
// and every question of the editor answered without a screen.
struct EditorRig {
    // Members are destroyed in reverse order, so the folder outlives the objects declared below
    // it. The box likewise outlives the TMsge that is given its address.
    TempProgramFolder folder;
    TAnsweringBox box;
    std::unique_ptr<TMsge> messages;
    // The global Msge as it was before this rig, put back by the destructor so that no pointer to
    // the rig's own table stays behind.
    TMsge *previous = nullptr;
    TRecordingPrompter prompter;
    std::unique_ptr<TSystemData> sd;
    // Menus the editor wanted to pop up, oldest first. They are not owned here: the pointers
    // dangle once the editor that owns the menus is deleted.
    std::vector<QMenu *> popups;
    // The range of each keypad opened, recorded whether or not an answer is queued, so its size
    // counts the openings.
    std::vector<STKEYRANGE> keypadRanges;
    // Typed values handed out front to back; an empty queue gives a null string.
    std::deque<QString> keypadAnswers;
    // Paths handed to the open and save dialogs alike, front to back. An entry left in the queue
    // proves that no dialog was opened for it.
    std::deque<QString> fileAnswers;
    // The start folder passed to each file dialog, which shows where the editor would have begun
    // browsing.
    std::vector<QString> fileFolders;
    // Stands in for running a modal dialog: it gets the dialog, may work its controls, and returns
    // the result code. While it is empty, dialogs end with 2.
    std::function<int(QDialog *)> dialog;

    // The order matters: files first, then the message table, then the system data with its user
    // level, and the seams last. An editor may be opened only after this has run, since it works
    // through these globals.
    explicit EditorRig(int level = LEVEL_ALL_OPERATIONS)
    {
        const QString data = QStringLiteral(VAROMEK_SOURCE_DIR "/data/");
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din",
                                 "ProgramErrorMessage.din", "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot",
                                 "Program/TOOL-A/Demo.dpg", "Program/TOOL-A/Demo.dpc"})
            CopyFile(data + QLatin1String(name), folder.File(QLatin1String(name)));
        // Writes 200 lines from "m0","text 0" to "m199","text 199". The title thus carries the
        // message number, which is what TAnsweringBox reads back: message 80 shows up with the
        // title "m80" and is recorded as 80.
        QFile f(folder.File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        messages = std::make_unique<TMsge>(&box);
        previous = Msge;
        Msge = messages.get();
        ProgramPrompterSeam() = &prompter;
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        // Reset before the rig's own functions are set; done afterwards it would throw them away.
        ResetEditorSeams();
        TEditorSeams &s = EditorSeams();
        // Records the menu instead of running it. Choosing an item is then up to the test, through
        // MenuItemClick or the action's trigger.
        s.popup = [this](QMenu *menu, const QPoint &) { popups.push_back(menu); };
        s.keypad = [this](QWidget *, const STKEYRANGE &range, const QString &) {
            keypadRanges.push_back(range);
            if (keypadAnswers.empty())
                return QString();
            const QString a = keypadAnswers.front();
            keypadAnswers.pop_front();
            return a;
        };
        s.fileDialog = [this](QWidget *, bool, const QString &folder, const QString &) {
            fileFolders.push_back(folder);
            if (fileAnswers.empty())
                return QString();
            const QString a = fileAnswers.front();
            fileAnswers.pop_front();
            return a;
        };
        s.unitPicker = nullptr;
        // Looks at the dialog member when it is called, not now, so a test can set or replace it
        // at any time after the rig is built. The lambdas hold the rig's address, so the rig must
        // stay where it is while they are installed.
        s.exec = [this](QDialog *d) { return dialog ? dialog(d) : 2; };
    }
    // Editors go first, while the globals and seams they may use are still set; then the seams,
    // whose lambdas point into this rig; then the global pointers, before the members behind them
    // are destroyed.
    ~EditorRig()
    {
        // Deleting an editor deletes its menus, which are top-level widgets too.
        QList<QPointer<TCProg>> editors;
        // The editors are gathered as QPointer before any is deleted. The list of top-level
        // widgets holds plain pointers, and deleting one editor takes other entries with it, so
        // deleting while walking that list could touch a dead widget.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TCProg *>(w))
                editors << e;
        for (const QPointer<TCProg> &e : editors)
            delete e.data();
        // Deletions put off with deleteLater are carried out now, while SystemData and Msge still
        // point to live objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetEditorSeams();
        PrintDialogSeam() = nullptr;
        ProgramPrompterSeam() = nullptr;
        SystemData = nullptr;
        Msge = previous;
    }

    // Opens a free-standing editor, without the main window. Events are processed once after show
    // so that the layout is settled before a test asks for positions or visibility.
    TCProg *Open(int number = 1)
    {
        TCProg *w = TCProg::CreateEditor(nullptr, number);
        w->show();
        QApplication::processEvents();
        return w;
    }
    QString Demo() const { return folder.File(QStringLiteral("Program/TOOL-A/Demo.dpg")); }
    // Closes the window as its close box does: true when it went.
    static bool Close(TCProg *w)
    {
        // The window may delete itself on closing, so it is watched through a QPointer. If the
        // close is refused, the window lives on and is visible, and the result is false.
        QPointer<TCProg> p(w);
        p->close();
        // A deferred delete is not carried out by a plain processEvents call, so it is sent
        // explicitly; without this a closed window would still exist here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !p || !p->isVisible();
    }
};

} // namespace

// An editor has two independent identities: its number, seen in the object name "Editor1", and its
// settings section, "CProg" or "CProg_1". Both are handed out again after a close, which the third
// editor shows.
TEST(ProgramEditorWindow, MainWindowEditorsTakeTheFirstFreeSection)
{
    EditorRig r;
    FakeMainHost host;
    FakeClock clock;
    // The registry is global, so it is emptied before the windows are registered and again at the
    // end, leaving no entries for later tests.
    WindowRegistry().Clear();
    RegisterShellWindows(WindowRegistry());
    RegisterProgramsWindows(WindowRegistry());
    {
        TMain main(host, clock);
        main.show();
        // Goes the way of a user: the main menu's editor item fills the popup and its first action
        // makes a new editor. The new window is then taken from the global CProg, so the result is
        // the latest editor.
        auto clickNew = [&main] {
            main.ClickMenuItem(MainMenuModel::TAG_EDITOR);
            main.EditorPopup()->actions().first()->trigger();
            QApplication::processEvents();
            return CProg.data();
        };
        TCProg *first = clickNew();
        TCProg *second = clickNew();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->objectName(), QStringLiteral("Editor1"));
        EXPECT_EQ(second->property("EditorNumber").toInt(), 2);
        EXPECT_EQ(first->FormSection(), QStringLiteral("CProg"));
        EXPECT_EQ(second->FormSection(), QStringLiteral("CProg_1"));
        // Clicked again before the popup is read, because the second editor was created after the
        // last click.
        main.ClickMenuItem(MainMenuModel::TAG_EDITOR);
        QStringList listed;
        for (QAction *a : main.EditorPopup()->actions())
            listed << a->text();
        EXPECT_TRUE(listed.contains(QStringLiteral("Editor1")));
        EXPECT_TRUE(listed.contains(QStringLiteral("Editor2")));

        // Editor 1 held both number 1 and section "CProg". The second editor keeps number 2 and
        // "CProg_1", so the third gets 1 and "CProg" back.
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TCProg *third = clickNew();
        ASSERT_TRUE(third);
        EXPECT_EQ(third->EditorNumber(), 1) << "the smallest free number";
        EXPECT_EQ(third->FormSection(), QStringLiteral("CProg")) << "the first free section, whatever the number";
        const TIniFile ini(FormsIni::Path());
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("CProg"), QStringLiteral("CommentLength")));

        // "All close" asks an editor with unsaved rows as its own close does: No keeps it and its
        // rows, Yes closes it; an unmodified editor goes without a question.
        third->Rows().TypeCell(1, Opcode, QStringLiteral("home"));
        TCProg *fourth = clickNew();
        ASSERT_TRUE(fourth);
        ASSERT_FALSE(fourth->Rows().Modified());
        // The recorded numbers are cleared before each close so that the comparison below counts
        // this round alone.
        r.box.shown.clear();
        r.box.answers = {MessageBoxResult::No};
        main.ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Three editors are open, the second, third and fourth, but just one question appears, for
        // the third with its typed "home". The other two are closed although the answer was No.
        EXPECT_EQ(r.box.shown, (std::vector<int> {80}));
        ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(main.MdiArea()->subWindowList().first()->widget(), third);
        EXPECT_EQ(third->Rows().Cell(1, Opcode), QStringLiteral("home"));
        r.box.shown.clear();
        r.box.answers = {MessageBoxResult::Yes};
        main.ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(r.box.shown, (std::vector<int> {80}));
        EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty());
    }
    WindowRegistry().Clear();
}

// Settings are checked in both directions: values placed in the ini must reach the window, and
// closing must write them back with two exceptions, spindle index 0 and the program index of a
// backup view.
TEST(ProgramEditorWindow, SettingsKeysOfTheWindowAndTheBackupView)
{
    EditorRig r;
    {
        // The inner block ends the ini object before the editor is opened and reads the same
        // section.
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CProg"), QStringLiteral("CommentLength"), 12);
        ini.WriteInteger(QStringLiteral("CProg"), QStringLiteral("ProgramIndex"), 4);
        ini.WriteInteger(QStringLiteral("CProg"), QStringLiteral("StringGridColWidth6"), 200);
    }
    TCProg *w = r.Open();
    EXPECT_EQ(w->Rows().CommentLength(), 12);
    EXPECT_EQ(w->ProgramIndex(), 4);
    // Grid columns are numbered from 0 for the step cell, but the step cells are the table's
    // vertical header. A table column is therefore one less than the grid column: Comment is 6 and
    // its table column 5, while the ini key keeps the 6.
    EXPECT_EQ(w->StringGrid_->columnWidth(Comment - 1), 200);
    EXPECT_EQ(w->Sp_->currentIndex(), 1) << "SpindleIndex defaults to 1";
    w->Sp_->setCurrentIndex(0);
    ASSERT_TRUE(EditorRig::Close(w));
    {
        const TIniFile ini(FormsIni::Path());
        // The default -5 can't be a combo box index, so getting it back proves that the key is
        // absent; a default of 0 could not be told from a stored 0.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("CProg"), QStringLiteral("SpindleIndex"), -5), -5)
            << "index 0 is not written";
        for (const char *key : {"ProgramIndex", "StringGridDefaultRowHeight", "StringGridColWidth0",
                                "StringGridColWidth6", "CommentLength", "ExecutionMonitorInterval", "FileOpenFolder",
                                "DefaultTransmitCheck", "FormWidth", "FormTop"})
            EXPECT_TRUE(ini.ValueExists(QStringLiteral("CProg"), QLatin1String(key))) << key;
        // Wiped so that the checks at the end see what the backup view wrote, not what the first
        // editor left.
        TIniFile(FormsIni::Path()).EraseSection(QStringLiteral("CProg"));
    }

    // A backup view of the demo program: decoded, no unit chosen, no transfer buttons, no
    // ProgramIndex written.
    TProgramEditorModel demo;
    // The image for the backup view is made by encoding the demo program with a model of its own,
    // so the view has to decode real program data. A result of 0 from EncodeGrid means no error.
    ASSERT_TRUE(demo.Open(r.Demo(), nullptr));
    STPROGRAM image {};
    SetProgramToolName(image, QStringLiteral("TOOL-A"));
    ASSERT_EQ(demo.Code().EncodeGrid(image), 0);
    SetProgramToolName(image, QStringLiteral("TOOL-A"));
    TCProg *view = TCProg::CreateBackupView(5, nullptr, image);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Backup view"));
    EXPECT_EQ(view->EditorNumber(), TCProg::kBackupTag);
    EXPECT_EQ(view->Rows().Cell(3, Opcode), QStringLiteral("spd_run"));
    EXPECT_EQ(view->Rows().Cell(3, Operand1), QStringLiteral("#20.00"));
    EXPECT_EQ(view->ToolTypeName(), QStringLiteral("TOOL-A"));
    // The section was erased above, so this 4 is not the one written to the ini at the start.
    EXPECT_EQ(view->ProgramIndex(), 4);
    EXPECT_EQ(view->Sp_->currentIndex(), -1);
    EXPECT_FALSE(view->Button(3)->isEnabled());
    EXPECT_FALSE(view->Button(4)->isEnabled());
    EXPECT_FALSE(view->Rows().Modified());
    // Choosing a unit enables them.
    view->Sp_->setCurrentIndex(3);
    view->ComboBoxChange(view->Sp_);
    EXPECT_TRUE(view->Button(3)->isEnabled());
    EXPECT_TRUE(view->Button(4)->isEnabled());
    ASSERT_TRUE(EditorRig::Close(view));
    const TIniFile ini(FormsIni::Path());
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("CProg"), QStringLiteral("ProgramIndex")));
    // Read with default 0, so a 3 can only come from the file: the view stores its unit although
    // it leaves out the program index.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CProg"), QStringLiteral("SpindleIndex"), 0), 3);
}

// A right click is played through StringGridRightClick, which picks a menu or a keypad by column.
// The rig records what would open, and the test then chooses the item itself.
TEST(ProgramEditorWindow, MenusAndKeypadsByColumn)
{
    EditorRig r;
    TCProg *w = r.Open();
    // The opcode menu: sections in file order, items "key : value" whose hint is the key.
    const TVocabularyFile opcd(VocabularyFiles::Opcodes);
    const QList<QAction *> sections = w->PopupMenu1()->actions();
    ASSERT_EQ(sections.size(), opcd.Sections().size());
    EXPECT_EQ(sections[0]->text(), opcd.Sections()[0]);
    const QList<QAction *> control = sections[0]->menu()->actions();
    EXPECT_EQ(control[1]->text(), QStringLiteral("end : ends the program"));

    // Column 2: the opcode menu; its item writes the key and sets modified.
    w->StringGridRightClick(4, Opcode);
    // Opening the menu makes row 4 current but changes no cell, so the program stays unmodified
    // until an item is chosen.
    ASSERT_EQ(r.popups.size(), 1u);
    EXPECT_EQ(r.popups.back(), w->PopupMenu1());
    EXPECT_EQ(w->Row(), 4);
    EXPECT_FALSE(w->Rows().Modified());
    w->MenuItemClick(control[1]);
    EXPECT_EQ(w->Rows().Cell(4, Opcode), QStringLiteral("end"));
    EXPECT_TRUE(w->Rows().Modified());

    // Columns 3 and 4: the operand menu of the row's opcode, when it has one.
    w->StringGridRightClick(4, Operand1);
    // The count stays at 1: for an opcode without operands no menu is shown at all, not even an
    // empty one.
    EXPECT_EQ(r.popups.size(), 1u) << "\"end\" has no operands";
    w->Rows().SetCell(5, Opcode, QStringLiteral("spd_run"));
    w->StringGridRightClick(5, Operand1);
    ASSERT_EQ(r.popups.size(), 2u);
    EXPECT_EQ(r.popups.back(), w->PopupMenu2());
    // The item for a typed value is found by its "immediate" property, because its text and place
    // depend on the vocabulary file.
    QAction *immediate = nullptr;
    for (QAction *a : w->PopupMenu2()->actions())
        if (a->property("immediate").toBool())
            immediate = a;
    ASSERT_TRUE(immediate);
    // The immediate item opens the keypad with the translator's range.
    QString cells[Columns];
    for (int c = 0; c < Columns; ++c)
        cells[c] = w->Rows().Cell(5, c);
    STKEYRANGE expected {};
    ASSERT_TRUE(TProgCode::GetOperandInput(Operand1, cells, expected));
    r.keypadAnswers = {QStringLiteral("25.5")};
    w->MenuItemClick(immediate);
    ASSERT_EQ(r.keypadRanges.size(), 1u);
    EXPECT_DOUBLE_EQ(double(r.keypadRanges[0].Max), double(expected.Max));  // packed: copied
    EXPECT_STREQ(r.keypadRanges[0].title, expected.title);
    // The keypad's "25.5" is stored with a leading "#", the mark of a value as against a name.
    EXPECT_EQ(w->Rows().Cell(5, Operand1), QStringLiteral("#25.5"));
    w->StringGridRightClick(5, Operand2);
    EXPECT_EQ(r.popups.back(), w->PopupMenu2());
    EXPECT_FALSE(w->PopupMenu2()->actions().isEmpty());

    // Columns 1 and 5: the tag keypad 0..1023 with the value without bit 15.
    w->Rows().SetCell(6, Tag, QStringLiteral("32775"));
    r.keypadAnswers = {QStringLiteral("9"), QStringLiteral("3")};
    w->StringGridRightClick(6, Tag);
    w->StringGridRightClick(6, JumpTag);
    // Index 1 because the keypad for the immediate operand was the first to open.
    EXPECT_EQ(double(r.keypadRanges[1].Max), 1023);
    EXPECT_STREQ(r.keypadRanges[1].title, "tag number");
    EXPECT_EQ(w->Rows().Cell(6, Tag), QStringLiteral("32777"));
    EXPECT_EQ(w->Rows().Cell(6, JumpTag), QStringLiteral("3"));

    // Column 6: nothing; column 0: the row menu with "Remark" checked on a remark row.
    const size_t before = r.popups.size();
    w->StringGridRightClick(6, Comment);
    EXPECT_EQ(r.popups.size(), before);
    w->StringGridRightClick(6, Step);
    ASSERT_EQ(r.popups.back(), w->PopupMenu3());
    EXPECT_TRUE(w->RemarkItem()->isChecked());
    // Unchecking "Remark" takes bit 15 away again, so 32777 becomes 9.
    w->RemarkItem()->trigger();
    EXPECT_EQ(w->Rows().Cell(6, Tag), QStringLiteral("9"));
}

// The operand file may refer to itself in a circle. The menu is built by following section names
// downwards, and without a stop at a section already on the path the building would never end.
TEST(ProgramEditorWindow, OperandSubmenusStopAtASectionAlreadyOnThePath)
{
    EditorRig r;
    QFile f(r.folder.File(QStringLiteral("oplnd1.din")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An item with "*" opens the section named after "=". The path here is copy, Regs, More, and
    // "*back" would lead to Regs once more. Writing replaces the shipped file, and it is done
    // before the editor is opened.
    f.write("[copy]\n*regs=Regs\n#value=\n[Regs]\nreg1=\n*more=More\n[More]\nptbl1=\n*back=Regs\n");
    f.close();
    TCProg *w = r.Open();
    w->Rows().SetCell(1, Opcode, QStringLiteral("copy"));
    ASSERT_TRUE(w->BuildOperandMenu(1, Operand1));
    const QList<QAction *> top = w->PopupMenu2()->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), QStringLiteral("regs"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("value"));
    QMenu *regs = top[0]->menu();
    ASSERT_TRUE(regs);
    ASSERT_EQ(regs->actions().size(), 2);
    QMenu *more = regs->actions()[1]->menu();
    ASSERT_TRUE(more);
    ASSERT_EQ(more->actions().size(), 1) << "\"*back\" leads into Regs again: no submenu";
    EXPECT_EQ(more->actions()[0]->text(), QStringLiteral("ptbl1"));
    // Same letters, different case: the lookup must fail instead of falling back to "[copy]".
    w->Rows().SetCell(2, Opcode, QStringLiteral("Copy"));
    EXPECT_FALSE(w->BuildOperandMenu(2, Operand1)) << "the section must be named exactly like the opcode";
}

// Button 0 runs the checker. Its result is seen in three places: the window's own boxes in r.box,
// the translator's messages in r.prompter, and the error cell kept by the translator.
TEST(ProgramEditorWindow, ScriptChecker)
{
    EditorRig r;
    TCProg *w = r.Open();
    ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
    // Without a tool type the check ends at box 26 and the translator reports nothing.
    w->SetToolTypeName(QString());
    w->BitBtnClick(0);
    EXPECT_EQ(r.box.shown, (std::vector<int> {26}));
    EXPECT_TRUE(r.prompter.shown.empty());

    // "...": the tool type of the chosen tool table; a cancelled pick changes nothing.
    ToolTableDialogSeam() = [](const QString &) { return QString(); };
    w->BitBtnClick(8);
    EXPECT_EQ(w->ToolTypeName(), QString());
    ToolTableDialogSeam() = [&r](const QString &) { return r.folder.File(QStringLiteral("ToolTable/TOOL-A.tlst")); };
    w->BitBtnClick(8);
    // The rig's destructor does not reset this seam, and the lambda refers to the local rig, so it
    // has to be removed here.
    ToolTableDialogSeam() = nullptr;
    EXPECT_EQ(w->ToolTypeName(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Tty_->toolTip(), QStringLiteral("TOOL-A.tlst"));
    w->BitBtnClick(0);
    EXPECT_EQ(r.prompter.shown, (std::vector<int> {0})) << "a clean program";

    // No judging step: warning 101 shown as its notice.
    r.prompter.shown.clear();
    w->Rows().SetCell(10, Opcode, QStringLiteral("nop"));
    w->Rows().SetCell(10, Operand1, QString());
    w->BitBtnClick(0);
    // The number recorded is 201, not 101: the prompter sees the notice's text, which has a number
    // of its own, 100 higher.
    EXPECT_EQ(r.prompter.shown, (std::vector<int> {201}));

    // A motion step inside a loop closed by "jmp": notice 202, its opcode cell marked.
    ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
    r.prompter.shown.clear();
    w->Rows().SetCell(12, Opcode, QStringLiteral("jmp"));
    w->Rows().SetCell(12, JumpTag, QStringLiteral("1"));
    w->Rows().SetCell(13, Opcode, QStringLiteral("end"));
    w->BitBtnClick(0);
    EXPECT_EQ(r.prompter.shown, (std::vector<int> {202}));
    // The mark is not on the "jmp" in row 12 that closes the loop but on the step inside it, row
    // 5.
    EXPECT_EQ(w->Rows().Code().ErrorCell(), TProgCode::MakeCell(5, Opcode)) << "the stop step after tag 1";

    // An error in row 100 scrolls it to the top with its cell drawn purple.
    ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
    r.prompter.shown.clear();
    // Rows 12 to 99 are filled with "nop" so that the program runs on to row 100 and the unknown
    // opcode there is the first error met.
    for (int row = 12; row < 100; ++row)
        w->Rows().SetCell(row, Opcode, QStringLiteral("nop"));
    w->Rows().SetCell(100, Opcode, QStringLiteral("bogus"));
    w->Rows().SetCell(101, Opcode, QStringLiteral("end"));
    w->BitBtnClick(0);
    EXPECT_EQ(r.prompter.shown, (std::vector<int> {5}));
    EXPECT_EQ(w->Rows().Code().ErrorCell(), TProgCode::MakeCell(100, Opcode));
    EXPECT_EQ(w->TopRow(), 100);
    // PlanCell computes how a cell is drawn, so the colour is checked without reading pixels.
    EXPECT_EQ(PlanCell(w->Rows(), 100, Opcode, TCellColours()).background, EditorColour::ErrorCell);
    // Selecting a cell clears it.
    w->SetCurrentCell(3, Opcode);
    EXPECT_EQ(w->Rows().Code().ErrorCell(), 0u);
}

// The options dialog is replaced by a function that works its controls. The flags are checked in
// the translator, where they take effect, not in the dialog.
TEST(ProgramEditorWindow, OptionsReachTheTranslatorAndCloseAsksWhenModified)
{
    EditorRig r;
    TCProg *w = r.Open();
    EXPECT_TRUE(w->Rows().Code().LoadInputCheck());
    r.dialog = [](QDialog *d) {
        auto *o = static_cast<TCProgO *>(d);
        d->show();
        EXPECT_TRUE(o->LoadInputCheck_->isChecked());
        o->LoadInputCheck_->setChecked(false);
        o->DefaultTransmitCheck_->setChecked(false);
        // The OK handler sets the dialog's result, which is returned just as a modal run would do.
        o->BitBtnClick();
        return d->result();
    };
    w->BitBtnClick(20);
    EXPECT_FALSE(w->Rows().Code().LoadInputCheck());
    EXPECT_FALSE(w->Rows().Code().DefaultTransmitCheck());
    // Closed without OK: the flags as they were still reach the translator.
    r.dialog = [](QDialog *d) {
        // The box is ticked but the dialog ends with 2, so the tick must be dropped: the flag is
        // false before and has to be false after.
        static_cast<TCProgO *>(d)->LoadInputCheck_->setChecked(true);
        return 2;
    };
    w->BitBtnClick(20);
    EXPECT_FALSE(w->Rows().Code().LoadInputCheck());

    w->Rows().TypeCell(1, Opcode, QStringLiteral("home"));
    r.box.answers = {MessageBoxResult::No};
    EXPECT_FALSE(EditorRig::Close(w));
    EXPECT_EQ(r.box.shown, (std::vector<int> {80}));
    EXPECT_TRUE(w->isVisible()) << "No keeps the editor open";
    r.box.answers = {MessageBoxResult::Yes};
    EXPECT_TRUE(EditorRig::Close(w));
}

// Insert moves row 3 down to 4. Ctrl+Delete pulls rows 4 and 5 up, so "jmp_lt" and "stop" take
// their places. The other two keys leave the rows where they are and empty row 3 or its current
// cell.
TEST(ProgramEditorWindow, RowCommandKeysOnTheGrid)
{
    // Rows 3 and 4 of the demo program hold "spd_run" and "jmp_lt".
    struct Case {
        const char *what;
        Qt::KeyboardModifiers modifiers;
        int key;
        // The opcodes expected in rows 3 and 4 after the key; an empty string means an empty cell.
        const char *row3, *row4;
    };
    const Case cases[] = {
        {"Ctrl+Insert inserts", Qt::ControlModifier, Qt::Key_Insert, "", "spd_run"},
        {"Ctrl+Delete deletes", Qt::ControlModifier, Qt::Key_Delete, "jmp_lt", "stop"},
        {"Shift+Delete clears", Qt::ShiftModifier, Qt::Key_Delete, "", "jmp_lt"},
        {"Delete empties the cell", Qt::NoModifier, Qt::Key_Delete, "", "jmp_lt"},
    };
    for (const Case &c : cases) {
        // A new rig for each case, so that neither rows nor undo steps pass from one key to the
        // next.
        EditorRig r;
        TCProg *w = r.Open();
        ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
        // Cleared before the key is sent, so that a set flag below must come from the key.
        w->Rows().SetModified(false);
        w->SetCurrentCell(3, Opcode);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(w->StringGrid_, &press);
        EXPECT_EQ(w->Rows().Cell(3, Opcode), QLatin1String(c.row3)) << c.what;
        EXPECT_EQ(w->Rows().Cell(4, Opcode), QLatin1String(c.row4)) << c.what;
        EXPECT_TRUE(w->Rows().Modified()) << c.what;
        // Button 14 is Undo. One step has to bring "spd_run" back, whichever key was pressed.
        w->BitBtnClick(14);
        EXPECT_EQ(w->Rows().Cell(3, Opcode), QStringLiteral("spd_run")) << c.what << ": Undo";
        w->Rows().SetModified(false);
    }
}

// Each case makes one edit on the opened demo program and is then closed with the answer No. The
// close must ask exactly once and the window must stay.
TEST(ProgramEditorWindow, EditsThatUsedToBeLostAtCloseAsk80)
{
    struct Case {
        const char *what;
        // Must leave the program modified and the list of shown boxes empty, because the loop
        // afterwards expects that list to hold 80 alone.
        std::function<void(TCProg *, EditorRig &)> edit;
    };
    const Case cases[] = {
        {"Delete key",
         [](TCProg *w, EditorRig &) {
             w->SetCurrentCell(2, Opcode);
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             QApplication::sendEvent(w->StringGrid_, &press);
             EXPECT_EQ(w->Rows().Cell(2, Opcode), QString());
         }},
        {"tag keypad",
         [](TCProg *w, EditorRig &r) {
             r.keypadAnswers = {QStringLiteral("7")};
             w->StringGridRightClick(2, Tag);
             EXPECT_EQ(w->Rows().Cell(2, Tag), QStringLiteral("7"));
         }},
        {"Cut",
         [](TCProg *w, EditorRig &) {
             // Pressing on a step cell starts a selection and moving to row 3 extends it, so rows
             // 2 and 3 are cut. The old row 4, "jmp_lt", moves up by two to row 2.
             w->Rows().MousePress(2, Step);
             w->SetCurrentCell(3, Tag);
             w->Rows().MouseRelease();
             w->BitBtnClick(11);
             EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("VMKProgramData")));
             EXPECT_EQ(w->Rows().Cell(2, Opcode), QStringLiteral("jmp_lt"));
         }},
        {"failed Save",
         [](TCProg *w, EditorRig &r) {
             const QString blocked = r.folder.File(QStringLiteral("Program/TOOL-A/Blocked.dpg"));
             // A folder is created under the name of the file to be saved, so opening it for
             // writing fails and box 9 follows.
             QDir().mkpath(blocked);
             w->Rows().TypeCell(2, Comment, QStringLiteral("mine"));
             r.fileAnswers = {blocked};
             w->BitBtnClick(2);
             EXPECT_EQ(r.box.shown, (std::vector<int> {9}));
             EXPECT_EQ(w->windowTitle(), QStringLiteral("Demo.dpg")) << "the caption keeps the old name";
             r.box.shown.clear();
         }},
        {"failed Open",
         [](TCProg *w, EditorRig &r) {
             // Has the wrong extension and nothing beyond a header line, so the load fails after
             // the user has agreed to give up the rows.
             const QString wrong = r.folder.File(QStringLiteral("Program/Wrong.txt"));
             QFile f(wrong);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("<SP_Program_Header>\r\n");
             f.close();
             w->Rows().TypeCell(2, Comment, QStringLiteral("mine"));
             w->Rows().SetModified(true);
             r.fileAnswers = {wrong};
             // Answers box 80. Box 9 comes next with the queue empty and gets its default answer.
             r.box.answers = {MessageBoxResult::Yes};
             w->BitBtnClick(1);
             EXPECT_EQ(r.box.shown, (std::vector<int> {80, 9}));
             EXPECT_EQ(w->windowTitle(), QStringLiteral("Demo.dpg"));
             // The remembered folder is still that of the demo program, not "Program" where the
             // refused file lies.
             EXPECT_EQ(w->FileOpenFolder_, r.folder.File(QStringLiteral("Program/TOOL-A")));
             r.box.shown.clear();
         }},
    };
    for (const Case &c : cases) {
        EditorRig r;
        TCProg *w = r.Open();
        r.fileAnswers = {r.Demo()};
        // Opened by the button rather than LoadProgramFile, so that the caption and the remembered
        // folder are set as in real use.
        w->BitBtnClick(1);
        ASSERT_EQ(w->windowTitle(), QStringLiteral("Demo.dpg")) << c.what;
        ASSERT_FALSE(w->Rows().Modified()) << c.what;
        c.edit(w, r);
        r.box.answers = {MessageBoxResult::No};
        EXPECT_FALSE(EditorRig::Close(w)) << c.what;
        EXPECT_EQ(r.box.shown, (std::vector<int> {80})) << c.what;
    }
}

// Open over unsaved rows asks 80 first: No keeps the rows and opens no dialog; Yes opens the file.
TEST(ProgramEditorWindow, OpenOverUnsavedRowsAsks80)
{
    EditorRig r;
    TCProg *w = r.Open();
    r.fileAnswers = {r.Demo()};
    w->BitBtnClick(1);
    ASSERT_EQ(w->windowTitle(), QStringLiteral("Demo.dpg"));
    // The comment as it is in the file, kept so that a reload can be told from the typed "mine".
    const QString opened = w->Rows().Cell(2, Comment);
    w->Rows().TypeCell(2, Comment, QStringLiteral("mine"));
    ASSERT_TRUE(w->Rows().Modified());

    // Queued although it should not be used: after No the path must still be there, and the
    // following Yes takes this same entry.
    r.fileAnswers = {r.Demo()};
    r.box.answers = {MessageBoxResult::No};
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {80}));
    EXPECT_EQ(r.fileAnswers.size(), 1u) << "no file dialog after No";
    EXPECT_EQ(w->Rows().Cell(2, Comment), QStringLiteral("mine"));
    EXPECT_TRUE(w->Rows().Modified());

    r.box.shown.clear();
    r.box.answers = {MessageBoxResult::Yes};
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, (std::vector<int> {80}));
    EXPECT_TRUE(r.fileAnswers.empty());
    EXPECT_EQ(w->Rows().Cell(2, Comment), opened);
    EXPECT_FALSE(w->Rows().Modified());

    // Nothing unsaved: no question.
    r.box.shown.clear();
    r.fileAnswers = {r.Demo()};
    w->BitBtnClick(1);
    EXPECT_TRUE(r.box.shown.empty());
}

// The clipboard is shared by the whole application, so rows copied in editor 1 can be inserted in
// editor 2. Undo has to work for the insert and for "Clear" as well.
TEST(ProgramEditorWindow, SaveIntoTheToolFolderAndPasteIntoAnotherEditor)
{
    EditorRig r;
    TCProg *w = r.Open();
    ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
    w->SetToolTypeName(QStringLiteral("TYPE/B"));
    // The "/" of the tool type can't be part of a folder name and becomes "_", so "TYPE/B" is
    // saved under "TYPE_B". A save writes two files there, the .dpg and a .dpc of the same name.
    const QString saved = r.folder.File(QStringLiteral("Program/TYPE_B/Copy.dpg"));
    r.fileAnswers = {saved};
    w->BitBtnClick(2);
    ASSERT_EQ(r.fileFolders.size(), 1u);
    EXPECT_EQ(r.fileFolders[0], r.folder.File(QStringLiteral("Program/TYPE_B")));
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_TRUE(QFileInfo(r.folder.File(QStringLiteral("Program/TYPE_B/Copy.dpc"))).isFile());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Copy.dpg"));
    EXPECT_FALSE(w->Rows().Modified());

    // Rows 3 to 5 copied by Ctrl+C, inserted at row 2 of a second editor by its button.
    w->Rows().MousePress(3, Step);
    w->SetCurrentCell(4, Tag);
    w->SetCurrentCell(5, Tag);
    w->Rows().MouseRelease();
    // A release, not a press: the grid copies when the key comes up.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(w->StringGrid_, &release);
    TCProg *other = r.Open(2);
    other->Rows().SetCell(2, Opcode, QStringLiteral("end"));
    other->SetCurrentCell(2, Opcode);
    other->BitBtnClick(13);
    EXPECT_EQ(other->Rows().Cell(2, Opcode), QStringLiteral("spd_run"));
    EXPECT_EQ(other->Rows().Cell(4, Opcode), QStringLiteral("stop"));
    // Three rows were inserted at row 2, so the "end" that stood there is now in row 2 + 3 = 5.
    EXPECT_EQ(other->Rows().Cell(5, Opcode), QStringLiteral("end"));
    EXPECT_EQ(other->Rows().Mark(2), EditorRowMark::Inserted);
    EXPECT_TRUE(other->Rows().Modified());
    other->BitBtnClick(14);
    EXPECT_EQ(other->Rows().Cell(2, Opcode), QStringLiteral("end")) << "Undo";

    // "Clear": every row emptied, not modified, the first step cell current; Undo brings it back.
    other->SetCurrentCell(40, Comment);
    other->BitBtnClick(5);
    EXPECT_TRUE(ProgramRowEmpty(other->Rows(), 2));
    EXPECT_FALSE(other->Rows().Modified());
    EXPECT_EQ(other->Row(), 1);
    EXPECT_EQ(other->Col(), Tag);
    EXPECT_EQ(other->TopRow(), 1);
    other->BitBtnClick(14);
    EXPECT_EQ(other->Rows().Cell(2, Opcode), QStringLiteral("end"));
}

TEST(ProgramEditorWindow, MacroDialogInsertsItsRows)
{
    EditorRig r;
    // The macro file is in place before the editor is opened, so that its name can appear in the
    // macro menu.
    QDir().mkpath(r.folder.File(QStringLiteral("Macro")));
    QFile f(r.folder.File(QStringLiteral("Macro/Approach.dmc")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The fields follow the grid columns: step, tag, opcode, two operands, jump tag, comment.
    // Names with "@" are filled in by the dialog. "@Sta" stands twice, as tag and as jump tag, and
    // both get the same value.
    f.write(",,spd_run,@Spd,down,,approach\r\n,@Sta,jmp_lt,load,@Loa,@Sta,\r\n");
    f.close();
    TCProg *w = r.Open();
    ASSERT_EQ(w->MacroMenu()->actions().size(), 1);
    EXPECT_EQ(w->MacroMenu()->actions()[0]->text(), QStringLiteral("Approach"));
    w->Rows().SetCell(4, Opcode, QStringLiteral("end"));
    w->SetCurrentCell(4, Tag);
    // In the order in which the dialog code below opens the keypads: Spd, Loa, Sta.
    r.keypadAnswers = {QStringLiteral("12.5"), QStringLiteral("30"), QStringLiteral("3")};
    r.dialog = [&r](QDialog *d) {
        auto *m = static_cast<TCProgM *>(d);
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Approach"));
        EXPECT_TRUE(m->Edit(MacroField::Spd)->isEnabled());
        EXPECT_TRUE(m->Edit(MacroField::Loa)->isEnabled());
        EXPECT_TRUE(m->UnitLabel(MacroField::Loa)->isEnabled());
        // Str and Err do not occur in this macro, so their fields are disabled; Spd and Loa occur
        // and are enabled.
        EXPECT_FALSE(m->Edit(MacroField::Str)->isEnabled());
        EXPECT_FALSE(m->Edit(MacroField::Err)->isEnabled());
        m->EditClick(m->Edit(MacroField::Spd));
        m->EditClick(m->Edit(MacroField::Loa));
        // Return in a field opens the keypad just as a click does.
        m->EditKeyPress(m->Edit(MacroField::Sta), Qt::Key_Return);
        m->EditClick(m->Edit(MacroField::Str));      // disabled: no keypad
        EXPECT_EQ(r.keypadRanges.size(), 3u);
        EXPECT_STREQ(r.keypadRanges[2].title, "tag");
        m->BitBtnClick(1);
        return 1;
    };
    w->MacroMenu()->actions()[0]->trigger();
    // Operands get the "#" of a value, "12.5" becoming "#12.5", while tags are written as the bare
    // number.
    EXPECT_EQ(w->Rows().Cell(4, Operand1), QStringLiteral("#12.5"));
    EXPECT_EQ(w->Rows().Cell(5, Tag), QStringLiteral("3"));
    EXPECT_EQ(w->Rows().Cell(5, Operand2), QStringLiteral("#30"));
    EXPECT_EQ(w->Rows().Cell(5, JumpTag), QStringLiteral("3"));
    // The two macro rows go in at row 4 and push "end" from there to row 6.
    EXPECT_EQ(w->Rows().Cell(6, Opcode), QStringLiteral("end"));
    EXPECT_EQ(w->Rows().Mark(4), EditorRowMark::Macro);
    EXPECT_TRUE(w->Rows().Modified());
}

// Two conditions are kept apart: the user level decides whether button 3 is visible, the unit
// choice whether buttons 3 and 4 are enabled. The level must still hold after tracing has switched
// the controls off and on.
TEST(ProgramEditorWindow, TransmitFollowsTheLevelAndTheUnitChoice)
{
    for (int level : {LEVEL_ALL_OPERATIONS, LEVEL_MONITOR_ONLY}) {
        EditorRig r(level);
        TCProg *w = r.Open();
        EXPECT_EQ(w->Button(3)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(w->Button(4)->isVisible()) << level;
        int32_t picked = 0;
        // Stands for the dialog in which several units are marked. Entry 0 of the combo box calls
        // it, and the mark it sets for index 4 must arrive in UnitFlags_.
        EditorSeams().unitPicker = [&picked](QWidget *, int32_t flags[32]) {
            flags[4] = 1;
            picked = 1;
        };
        w->Sp_->setCurrentIndex(0);
        w->ComboBoxChange(w->Sp_);
        EXPECT_EQ(picked, 1);
        EXPECT_EQ(w->UnitFlags_[4], 1);
        EXPECT_TRUE(w->Button(3)->isEnabled());
        EXPECT_FALSE(w->Button(4)->isEnabled()) << "Rec/Del needs a single unit";
        // "Step" over "Select" follows nothing: it comes up again and editing stays on.
        w->SpeedButton(0)->setChecked(true);
        w->SpeedButtonClick(w->SpeedButton(0));
        EXPECT_FALSE(w->SpeedButton(0)->isChecked());
        EXPECT_TRUE(w->StringGrid_->isEnabled());
        // A trace button down disables the editing controls; up enables them again.
        w->SpeedButton(1)->setChecked(true);
        w->SpeedButtonClick(w->SpeedButton(1));
        EXPECT_FALSE(w->StringGrid_->isEnabled());
        EXPECT_FALSE(w->Button(7)->isEnabled());
        w->SpeedButton(1)->setChecked(false);
        w->SpeedButtonClick(w->SpeedButton(1));
        EXPECT_TRUE(w->Button(7)->isEnabled());
        EXPECT_EQ(w->Button(3)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
    }
}

// The print dialog is replaced by one that directs the printer into a PDF file, so the result can
// be examined without a device.
TEST(ProgramEditorWindow, PrintsTheRowsUpToTheLastOpcode)
{
    EditorRig r;
    const QString pdf = r.folder.File(QStringLiteral("program.pdf"));
    PrintDialogSeam() = [&pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    TCProg *w = r.Open();
    w->Rows().SetCell(1, Opcode, QStringLiteral("home"));
    // 32771 is 32768 + 3, a remark row with tag 3, so printing meets a remark as well. Row 7 holds
    // the last opcode.
    w->Rows().SetCell(3, Tag, QStringLiteral("32771"));
    w->Rows().SetCell(3, Opcode, QStringLiteral("nop"));
    w->Rows().SetCell(7, Opcode, QStringLiteral("end"));
    w->SetToolTypeName(QStringLiteral("TOOL-A"));
    w->BitBtnClick(6);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts the page objects in the PDF. The look-ahead keeps "/Type /Pages", the page tree, from
    // being counted as a page.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))), 1);
    // With the environment variable set, the print-out is kept at that path for viewing, since the
    // rig's folder is temporary. QFile::copy does not replace a file that is already there.
    if (qEnvironmentVariableIsSet("VAROMEK_PRINT_SAMPLE"))
        QFile::copy(pdf, qEnvironmentVariable("VAROMEK_PRINT_SAMPLE"));
}

// Real mouse events are sent to two widgets, because the step cells belong to the table's header
// and the other cells to its viewport. Where a drag goes decides its meaning: into the cells
// selects rows, along the header moves a row.
TEST(ProgramEditorWindow, StepCellsSelectByDraggingIntoTheCellsAndMoveAlongTheirColumn)
{
    EditorRig r;
    TCProg *w = r.Open();
    ASSERT_TRUE(w->LoadProgramFile(r.Demo()));
    QHeaderView *steps = w->StringGrid_->verticalHeader();
    QWidget *cells = w->StringGrid_->viewport();
    // Rows count from 1 but header sections from 0, hence row - 1. The 9 pixels bring the point
    // inside the row instead of onto its border.
    auto stepPoint = [steps](int row) { return QPoint(steps->width() / 2, steps->sectionViewportPosition(row - 1) + 9); };
    auto cellPoint = [w](int row, int column) {
        return QPoint(w->StringGrid_->columnViewportPosition(column - 1) + 5,
                      w->StringGrid_->rowViewportPosition(row - 1) + 9);
    };
    // In a move event no button has changed, so the button is NoButton and the held ones are
    // passed separately. On a release the held set is already empty.
    auto send = [](QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };

    // Step cell of row 3, into the cells down to row 5: rows 3 to 5 selected.
    send(steps->viewport(), QEvent::MouseButtonPress, stepPoint(3), Qt::LeftButton);
    send(cells, QEvent::MouseMove, cellPoint(4, Opcode), Qt::LeftButton);
    send(cells, QEvent::MouseMove, cellPoint(5, Opcode), Qt::LeftButton);
    send(cells, QEvent::MouseButtonRelease, cellPoint(5, Opcode), Qt::NoButton);
    int first = 0, last = 0;
    ASSERT_TRUE(w->Rows().SelectedRows(first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(w->Rows().SelectionState(), EditorSelection::Finished);
    EXPECT_FALSE(w->Rows().Modified());

    // A plain click on a step cell selects nothing (and ends the finished selection at the next
    // cell change).
    w->SetCurrentCell(8, Opcode);
    send(steps->viewport(), QEvent::MouseButtonPress, stepPoint(7), Qt::LeftButton);
    send(steps->viewport(), QEvent::MouseButtonRelease, stepPoint(7), Qt::NoButton);
    EXPECT_EQ(w->Rows().SelectionState(), EditorSelection::None);

    // Along the step column from row 2 to row 6: the row moves, modified.
    send(steps->viewport(), QEvent::MouseButtonPress, stepPoint(2), Qt::LeftButton);
    send(steps->viewport(), QEvent::MouseMove, stepPoint(6), Qt::LeftButton);
    send(steps->viewport(), QEvent::MouseButtonRelease, stepPoint(6), Qt::NoButton);
    // Row 2, whose operand is "begin", lands in row 6. Rows 3 to 6 close the gap by moving up one,
    // so "spd_run" goes from row 3 to row 2.
    EXPECT_EQ(w->Rows().Cell(6, Operand1), QStringLiteral("begin"));
    EXPECT_EQ(w->Rows().Cell(2, Opcode), QStringLiteral("spd_run"));
    EXPECT_TRUE(w->Rows().Modified());

    // Hand input: typed cells go through the rows and set modified.
    w->Rows().SetModified(false);
    // The button switches hand input on, which makes the cells editable; the second click at the
    // end switches it off again.
    w->Han_->click();
    QAbstractItemModel *model = w->StringGrid_->model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    // Model index 9 is row 10, and Comment - 1 leaves out the step column, which is not part of
    // the model.
    EXPECT_TRUE(model->setData(model->index(9, Comment - 1), QStringLiteral("typed")));
    EXPECT_EQ(w->Rows().Cell(10, Comment), QStringLiteral("typed"));
    EXPECT_TRUE(w->Rows().Modified());
    // A right click while a cell is typed in keeps the typing and acts on that cell.
    w->SetCurrentCell(11, Opcode);
    w->StringGrid_->edit(model->index(10, Opcode - 1));
    auto *editor = w->StringGrid_->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("nop"));
    // Sent to the open line edit, which covers the cell and so receives the click first. Its own
    // text menu must not appear; the typed "nop" is stored and the opcode menu comes up.
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor, &context);
    EXPECT_EQ(w->Rows().Cell(11, Opcode), QStringLiteral("nop"));
    ASSERT_FALSE(r.popups.empty());
    EXPECT_EQ(r.popups.back(), w->PopupMenu1());
    // Esc ends the typing and keeps the text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);     // the last cell editor goes
    w->StringGrid_->edit(model->index(11, Comment - 1));
    editor = w->StringGrid_->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("kept"));
    // Qt's usual item editing throws the text away on Escape; here it must be stored.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &esc);
    EXPECT_EQ(w->Rows().Cell(12, Comment), QStringLiteral("kept"));
    w->Han_->click();
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
}
