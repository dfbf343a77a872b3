// The tool bar of the main window, the menu icons and the tool-bar editor offscreen.
#include "ShellWindowRig.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MainMenuModel.h"
#include "MenuIcons.h"
#include "VMKMasterCCust.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
using ToolBarWindow = ShellWindowRig;

// Collects the buttons in tool bar order and skips whatever is no QToolButton, such as the
// separators. An index into the result therefore counts buttons, not entries of the tool bar file.
QList<QToolButton *> Buttons(TMain &main)
{
    QList<QToolButton *> out;
    for (QAction *a : main.ToolBar()->actions())
        if (auto *b = qobject_cast<QToolButton *>(main.ToolBar()->widgetForAction(a)))
            out << b;
    return out;
}

QStringList RowTexts(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Makes the row both the current and the only selected one. The row must exist, as its item is
// dereferenced.
void Select(QTreeWidget *list, int row)
{
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

// The handler is called directly, so ListView1_ is refilled even if the caption was already the
// current one and the combo box has no change to report.
void ChooseMenu(TCCust &cust, const QString &caption)
{
    cust.Lst_->setCurrentText(caption);
    cust.ComboBoxChange();
}

// Opens the editor through its menu item, as a user would. The result is null if no editor came
// up, so callers assert on it first.
TCCust *OpenEditor(TMain &main)
{
    EXPECT_TRUE(main.ClickMenuItem(7010));
    return CCust.data();
}
}

TEST_F(ToolBarWindow, DefaultSetOnAFreshInstallation)
{
    InstallShippedIcons();
    Start();
    STTOOLBAR bar;
    main->GetToolBarEntries(bar);
    ASSERT_EQ(bar.count, 15);
    // Tag 0 stands for a separator. The loop derives the expected style from this table: entry 0
    // is a check button, any other non-zero tag a plain button, and 0 a separator.
    const int tags[] = {6011, 0, 2010, 2020, 2030, 2040, 0, 3010, 3020, 0, 6050, 0, 0, 7030, 0};
    const char *const captions[] = {"Collect", "", "Numerical", "Wave", "Sensor", "I/O", "", "Editor",
                                    "Execute", "", "Tool", "", "", "All close", ""};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(bar.entries[i].tag, tags[i]) << i;
        EXPECT_EQ(bar.entries[i].style, tags[i] ? (i == 0 ? TBS_CHECK : TBS_BUTTON) : TBS_SEPARATOR) << i;
        EXPECT_EQ(ToolBarFile::Caption(bar.entries[i]), QLatin1String(captions[i])) << i;
        // Every command of the default set has a picture of the shipped set.
        if (tags[i]) {
            EXPECT_EQ(bar.entries[i].image, main->MenuAction(tags[i])->property("ImageIndex").toInt()) << i;
        }
    }
    const QList<QToolButton *> buttons = Buttons(*main);
    // 15 entries less 6 separators.
    ASSERT_EQ(buttons.size(), 9);
    for (QToolButton *b : buttons) {
        EXPECT_FALSE(b->icon().isNull()) << qPrintable(b->text());
        EXPECT_EQ(b->size(), QSize(65, 55));
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(main->CollectButton(), buttons.first());
    EXPECT_TRUE(main->CollectButton()->isCheckable());
    // A separator is 8 wide, against 65 for a command button.
    EXPECT_EQ(main->ToolBar()->findChild<QWidget *>(QStringLiteral("ToolButton2"))->width(), 8);
    // The last four tags are not on the default tool bar: menu items get their icons whether or
    // not a button shows them.
    for (int tag : {2010, 2020, 3020, 6011, 6017, 10010, 9010, 1060})
        EXPECT_FALSE(main->MenuAction(tag)->icon().isNull()) << tag;
}

TEST_F(ToolBarWindow, ButtonsActThroughTheirMenuItems)
{
    // 8010 lies in the Debug menu; 7040 is a check item; 1234 names no item; image 57 is no picture.
    WriteFile("ToolBar.dls", "1,-1,6011,\"Collect\"\r\n0,57,8010,\"Memory\"\r\n4,-1,   0,\"\"\r\n"
                             "0,-1,7040,\"Bar\"\r\n0,-1,1234,\"Nothing\"\r\n0,-1,1010,\"Files\"\r\n");
    // Counts the windows really opened. The factory is registered before Start because a command
    // without a window stays disabled, as 1010 shows further down.
    int memoryWindows = 0;
    WindowRegistry().Register(8010, [&memoryWindows](QWidget *) {
        ++memoryWindows;
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("AMemory"));
        return w;
    });
    Start();
    main->FormIdle();
    const QList<QToolButton *> buttons = Buttons(*main);
    // Six rows less one separator. The indices used below are 0 Collect, 1 Memory, 2 Bar, 3
    // Nothing and 4 Files.
    ASSERT_EQ(buttons.size(), 5);
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Memory"));    // the entry's caption, not the item's
    EXPECT_TRUE(buttons[1]->icon().isNull());

    // Collect: one check state for menu item and button.
    QToolButton *collect = main->CollectButton();
    ASSERT_EQ(collect, buttons[0]);
    // The state is changed once from each side: the menu item starts collecting and checks the
    // button, then the button stops it and unchecks the item. The host must hear of both.
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    EXPECT_TRUE(collect->isChecked());
    EXPECT_EQ(host.calls.last(), QStringLiteral("start"));
    collect->click();
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    EXPECT_FALSE(collect->isChecked());
    EXPECT_EQ(host.calls.last(), QStringLiteral("stop"));
    EXPECT_EQ(collect->text(), QStringLiteral("Collect"));

    // Hidden Debug menu: its command's button does nothing.
    buttons[1]->click();
    EXPECT_EQ(memoryWindows, 0);
    // Toolbar acts as a click on its item.
    buttons[2]->click();
    // The item was checked at the start, so one click unchecks it and hides the bar. The button
    // objects live on in the hidden bar, and click() still works on them.
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_TOOLBAR));
    EXPECT_FALSE(main->ToolBar()->isVisible());
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Bar"));
    buttons[3]->click();                                        // nothing to do, nothing breaks
    // A command without a window stays disabled, as its menu item is.
    EXPECT_FALSE(main->MenuAction(1010)->isEnabled());
    EXPECT_FALSE(buttons[4]->isEnabled());

    // With the Debug menu shown (a later start), the same button opens its window.
    main->close();
    // Written between close and Restart, because the Debug menu's visibility is taken from this
    // key at a start.
    TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true);
    Restart();
    // Fetched again, as the list above belongs to the window before Restart. The registered
    // factory is still in place.
    Buttons(*main)[1]->click();
    EXPECT_EQ(memoryWindows, 1);
}

TEST_F(ToolBarWindow, MenuIconsFromTheListInMenuOrder)
{
    // Pictures and list must be on disk before Start, which loads them.
    ASSERT_TRUE(QDir().mkpath(folder.File("Icons")));
    for (const char *name : {"num.png", "servo.png"}) {
        QImage image(48, 40, QImage::Format_ARGB32);           // scaled to 32 x 32
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(folder.File(QStringLiteral("Icons/") + QLatin1String(name))));
    }
    // A section names a menu, a key the caption of an item in it, and the value a file in Icons.
    // Numerical appears in two menus, and missing.png does not exist, so that both cases are
    // covered.
    WriteFile("IconList.din", "[Monitor]\nNumerical=num.png\nMR-J3A I/O=servo.png\n"
                              "[Viewer]\nNumerical=num.png\n[Program]\nEditor=missing.png\n");
    Start();
    // The same file is loaded once per item: num.png gets index 0 for 2010 and index 1 for 10010.
    // The servo.png entry adds no picture, nor does the missing file.
    EXPECT_EQ(main->ImageList().size(), 2);
    EXPECT_EQ(main->ImageList().at(0).availableSizes().value(0), QSize(32, 32));
    struct Expect {
        int tag, index;
        bool picture;
    };
    // Two kinds of "no picture" are kept apart: kMissingIconIndex for an item whose file could not
    // be loaded, and -1 for an item that was given none.
    for (const Expect &e : {Expect{2010, 0, true}, Expect{10010, 1, true}, Expect{3010, kMissingIconIndex, false},
                            Expect{2110, -1, false}, Expect{2020, -1, false}}) {
        EXPECT_EQ(main->MenuAction(e.tag)->property("ImageIndex").toInt(), e.index) << e.tag;
        EXPECT_EQ(!main->MenuAction(e.tag)->icon().isNull(), e.picture) << e.tag;
    }
    // FindMenuItem looks for an item still without an icon.
    EXPECT_EQ(main->FindMenuItem(QStringLiteral("numerical"), main->MenuOf(10000)), nullptr);
    EXPECT_EQ(main->FindMenuItem(QStringLiteral("Wave"), main->MenuOf(10000)), main->MenuAction(10020));
    EXPECT_EQ(main->FindMenuItem(QStringLiteral("Editor"), main->MenuOf(3000)), nullptr);

    // The item whose icon failed still counts as having one: the editor lists it.
    TCCust *cust = OpenEditor(*main);
    ASSERT_NE(cust, nullptr);
    ChooseMenu(*cust, QStringLiteral("Program"));
    EXPECT_EQ(RowTexts(cust->ListView1_), QStringList{"Editor"});
    ChooseMenu(*cust, QStringLiteral("Monitor"));
    // Wave is in this menu too, but its index is -1, and the editor offers only items that were
    // given an icon index.
    EXPECT_EQ(RowTexts(cust->ListView1_), QStringList{"Numerical"});
}

TEST_F(ToolBarWindow, EditorRowsButtonsAndLimit)
{
    InstallShippedIcons();
    Start();
    // The numbers of BitBtn_ and BitBtnClick used in these tests: 1 adds the row selected in
    // ListView1_, 3 clears, 4 adds a separator, 5 renames, 6 and 7 move up and down, 8 is OK and 9
    // Cancel.
    TCCust *cust = OpenEditor(*main);
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->windowTitle(), QStringLiteral("Toolbar custumise"));
    EXPECT_EQ(cust->ListView2_->topLevelItemCount(), 15);
    EXPECT_EQ(cust->ListView2_->topLevelItem(1)->text(0), QStringLiteral("----"));
    // Nothing selected: only the list buttons that need no row.
    for (int tag : {1, 2, 5, 6, 7})
        EXPECT_FALSE(cust->BitBtn_[tag]->isEnabled()) << tag;
    for (int tag : {3, 4, 8, 9})
        EXPECT_TRUE(cust->BitBtn_[tag]->isEnabled()) << tag;

    Select(cust->ListView2_, 0);
    EXPECT_FALSE(cust->BitBtn_[6]->isEnabled());                // Up on the first row
    EXPECT_TRUE(cust->BitBtn_[7]->isEnabled());
    EXPECT_TRUE(cust->BitBtn_[5]->isEnabled());
    Select(cust->ListView2_, 14);
    EXPECT_FALSE(cust->BitBtn_[7]->isEnabled());                // Down on the last row
    EXPECT_FALSE(cust->BitBtn_[5]->isEnabled());                // no Rename on a separator
    // The flag matters besides the Rename button, because a caption can also be edited in place in
    // the list.
    EXPECT_FALSE(cust->ListView2_->topLevelItem(14)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cust->ListView2_->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    cust->BitBtnClick(6);                                       // Up: the separator moves up
    EXPECT_EQ(cust->ListView2_->topLevelItem(13)->text(0), QStringLiteral("----"));
    EXPECT_EQ(cust->ListView2_->topLevelItem(14)->text(0), QStringLiteral("All close"));
    // The moved row stays current, so pressing Up again would move the same row further.
    EXPECT_EQ(cust->ListView2_->indexOfTopLevelItem(cust->ListView2_->currentItem()), 13);

    ChooseMenu(*cust, QStringLiteral("Monitor"));
    EXPECT_EQ(RowTexts(cust->ListView1_),
              (QStringList{"Numerical", "Wave", "Sensor", "I/O", "Status", "Wave(Multi)", "Work"}));
    Select(cust->ListView1_, 1);
    EXPECT_TRUE(cust->BitBtn_[1]->isEnabled());
    // 83 clicks take the list from 15 to 98 rows. The loop ends only because the selection in
    // ListView1_ survives each add.
    while (cust->ListView2_->topLevelItemCount() < 98)
        cust->BitBtnClick(1);
    cust->BitBtnClick(4);                                       // the 99th row: a separator
    ASSERT_EQ(cust->ListView2_->topLevelItemCount(), 99);
    EXPECT_TRUE(box.texts.isEmpty());
    // Row 13 was current, yet the new rows went to the end: otherwise "All close" would stand
    // here.
    EXPECT_EQ(cust->ListView2_->topLevelItem(97)->text(0), QStringLiteral("Wave"));
    EXPECT_EQ(cust->ListView2_->topLevelItem(97)->data(0, Qt::UserRole).toInt(), 2020);
    EXPECT_TRUE(cust->ListView2_->topLevelItem(98)->isSelected());
    // 99 rows is the limit. A command and a separator are each refused with message 32, and the
    // list stays as it is.
    cust->BitBtnClick(1);
    cust->BitBtnClick(4);
    EXPECT_EQ(Messages(), (QList<int>{32, 32}));
    EXPECT_EQ(cust->ListView2_->topLevelItemCount(), 99);
}

TEST_F(ToolBarWindow, MenusFoundByCaptionWhateverIsHidden)
{
    InstallShippedIcons();
    Start();
    // The second pass shows the Debug menu. That shifts the position of menus behind it, so a
    // lookup by position would list the wrong items in one of the two passes.
    for (bool debug : {false, true}) {
        if (debug) {
            main->close();
            TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true);
            Restart();
        }
        TCCust *cust = OpenEditor(*main);
        ASSERT_NE(cust, nullptr);
        QStringList menus;
        for (int i = 0; i < cust->Lst_->count(); ++i)
            menus << cust->Lst_->itemText(i);
        EXPECT_EQ(menus.contains(QStringLiteral("Debug")), debug);
        EXPECT_EQ(menus.last(), QStringLiteral("Help"));
        EXPECT_EQ(RowTexts(cust->ListView1_), (QStringList{"File manager", "Exit"})) << "the first menu is listed";
        ChooseMenu(*cust, QStringLiteral("Help"));
        EXPECT_EQ(RowTexts(cust->ListView1_), QStringList{"Help"}) << debug;
        ChooseMenu(*cust, QStringLiteral("Setting"));
        EXPECT_EQ(RowTexts(cust->ListView1_),
                  (QStringList{"Collect", "Communication", "Folder", "Post judge", "User level", "Tool"}));
        // The row carries the style next to the tag, so that Collect is still a check button once
        // it is added to the tool bar.
        EXPECT_EQ(cust->ListView1_->topLevelItem(0)->data(0, Qt::UserRole + 2).toInt(), TBS_CHECK);
        cust->close();
        // close only schedules the deletion. The editor has to be gone before the next pass closes
        // the main window and opens a new one.
        DeleteClosed();
    }
}

TEST_F(ToolBarWindow, OkWritesTheFileAndTheNextStartShowsIt)
{
    InstallShippedIcons();
    Start();
    TCCust *cust = OpenEditor(*main);
    ASSERT_NE(cust, nullptr);
    // Starting from an empty list, the steps below give exactly three rows: Numerical, a
    // separator, Wave.
    cust->BitBtnClick(3);                                       // Clear
    ChooseMenu(*cust, QStringLiteral("Monitor"));
    Select(cust->ListView1_, 0);
    cust->BitBtnClick(1);
    cust->BitBtnClick(4);
    Select(cust->ListView1_, 1);
    cust->BitBtnClick(1);
    // A caption renamed in place, with quotes.
    cust->ListView2_->topLevelItem(2)->setText(0, QStringLiteral("Wave \"live\""));
    cust->BitBtnClick(8);
    EXPECT_EQ(Messages(), QList<int>{31});
    DeleteClosed();
    EXPECT_TRUE(CCust.isNull());
    // The indices depend on the shipped icon list, so they are read from the menu items and not
    // written into the expected text.
    const int numerical = main->MenuAction(2010)->property("ImageIndex").toInt();
    const int wave = main->MenuAction(2020)->property("ImageIndex").toInt();
    QFile file(folder.File("ToolBar.dls"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One row holds style, image, tag and quoted caption. The image is padded to two places, so 5
    // is written as " 5", and a quote inside the caption is doubled. A separator is written with
    // style 3, image -1 and tag 0.
    EXPECT_EQ(file.readAll(), QString::asprintf("0,%2d,2010,\"Numerical\"\r\n3,-1,   0,\"\"\r\n"
                                                "0,%2d,2020,\"Wave \"\"live\"\"\"\r\n", numerical, wave).toLatin1());
    // The running tool bar stays; the next start builds the new one.
    STTOOLBAR bar;
    main->GetToolBarEntries(bar);
    EXPECT_EQ(bar.count, 15);
    main->close();
    Restart();
    main->GetToolBarEntries(bar);
    ASSERT_EQ(bar.count, 3);
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[2]), QStringLiteral("Wave \"live\""));
    EXPECT_EQ(Buttons(*main).size(), 2);
    // The saved set has no entry for 6011, so there is no Collect button, and code using
    // CollectButton has to expect null.
    EXPECT_EQ(main->CollectButton(), nullptr);

    // An empty list deletes the file: the default set again at the next start.
    cust = OpenEditor(*main);
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->ListView2_->topLevelItemCount(), 3);
    cust->BitBtnClick(3);
    // OK on an empty list reports success with 31 just as a normal save does, but removes the
    // file.
    cust->BitBtnClick(8);
    EXPECT_EQ(Messages(), (QList<int>{31, 31}));
    EXPECT_FALSE(QFileInfo::exists(folder.File("ToolBar.dls")));
    main->close();
    Restart();
    main->GetToolBarEntries(bar);
    EXPECT_EQ(bar.count, 15);
    ASSERT_NE(main->CollectButton(), nullptr);
    EXPECT_TRUE(main->CollectButton()->isCheckable());
}

TEST_F(ToolBarWindow, FailedWriteKeepsTheEditorOpenAndCancelWritesNothing)
{
    InstallShippedIcons();
    Start();
    TCCust *cust = OpenEditor(*main);
    ASSERT_NE(cust, nullptr);
    // A folder where the file goes: the write fails, whoever runs the test.
    ASSERT_TRUE(QDir().mkdir(folder.File("ToolBar.dls")));
    cust->BitBtnClick(8);
    EXPECT_EQ(Messages(), QList<int>{9});
    // Carries out pending deletions. Had the failed save closed the editor, CCust would be null on
    // the next line.
    DeleteClosed();
    ASSERT_FALSE(CCust.isNull());
    EXPECT_TRUE(cust->isVisible());
    EXPECT_EQ(cust->ListView2_->topLevelItemCount(), 15);
    // With an empty list, OK takes the delete path, which fails as well because the name belongs
    // to a folder. Message 9 is the same as for a failed write.
    cust->BitBtnClick(3);
    cust->BitBtnClick(8);                                       // nor can it be deleted
    EXPECT_EQ(Messages(), (QList<int>{9, 9}));
    // rmdir removes only an empty folder, so this also shows that the failed save left nothing
    // inside.
    ASSERT_TRUE(QDir().rmdir(folder.File("ToolBar.dls")));

    // Gives the editor an unsaved row, so that Cancel has something to discard.
    cust->BitBtnClick(4);
    cust->BitBtnClick(9);                                       // Cancel
    DeleteClosed();
    EXPECT_TRUE(CCust.isNull());
    EXPECT_FALSE(QFileInfo::exists(folder.File("ToolBar.dls")));
    // Still the two earlier messages: Cancel neither asks nor reports anything.
    EXPECT_EQ(Messages(), (QList<int>{9, 9}));
}
