// ToolBar.dls lines and files, the menu icons of IconList.din over the main menu, and the
// tool-bar editor's decisions, without a screen.
#include "MainMenuModel.h"
#include "MenuIcons.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ToolBarRows.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The file is opened without text mode, so line ends reach the disk exactly as given. A failed
// ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test runs on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The record comes back filled with 0xAB, count included. A test that appends to it must therefore
// set count to 0 first, or let a read do so.
STTOOLBAR Empty()
{
    STTOOLBAR bar;
    std::memset(&bar, 0xAB, sizeof bar);     // reading must clear what was there
    return bar;
}
}

TEST(ToolBarFile, LinesReadOrSkipped)
{
    struct Case {
        const char *line;
        bool read;
        int style, image, tag;
        const char *caption;
    };
    // The three numbers fail differently: a style that is no integer rejects the whole line, while
    // a bad image becomes -1 and a bad tag 0, and the line is kept.
    const Case kCases[] = {
        {"0,12,2010,\"Numerical\"", true, 0, 12, 2010, "Numerical"},
        {"0,1,20,\"\"", false, 0, 0, 0, ""},                       // well formed, but 9 characters
        {"0,1,200,\"\"", true, 0, 1, 200, ""},                     // 10 characters
        {"5, 1,2010,\"Wave\"", false, 0, 0, 0, ""},                // style 5
        {"-1, 1,2010,\"Wave\"", false, 0, 0, 0, ""},
        {";0, 1,2010,\"Wave\"", false, 0, 0, 0, ""},               // comment
        {"x, 1,2010,\"Wave\"", false, 0, 0, 0, ""},                // style not an integer
        {"1,ab,6011,\"Collect\"", true, 1, -1, 6011, "Collect"},  // image not an integer
        {"0, 3,zzzz,\"Name\"", true, 0, 3, 0, "Name"},            // tag not an integer
        {"3,-1,   0,\"\"", true, 3, -1, 0, ""},
        {"4,-1,   0,\"\"", true, 4, -1, 0, ""},
        {"0, 2,2020,\"Say \"\"hi\"\"\"", true, 0, 2, 2020, "Say \"hi\""},
        {"0, 2,2020,Plain words", true, 0, 2, 2020, "Plain"},       // comma text: unquoted ends at a blank
    };
    for (const Case &c : kCases) {
        STTOOLBARENTRY e;
        ASSERT_EQ(ToolBarFile::ParseLine(QByteArray(c.line), &e), c.read) << c.line;
        // For a rejected line only the return value is checked; e was never initialised here, so
        // its fields mean nothing.
        if (!c.read)
            continue;
        EXPECT_EQ(e.style, c.style) << c.line;
        EXPECT_EQ(e.image, c.image) << c.line;
        EXPECT_EQ(e.tag, c.tag) << c.line;
        EXPECT_EQ(ToolBarFile::Caption(e), QString::fromUtf8(c.caption)) << c.line;
    }
}

TEST(ToolBarFile, WrittenLinesAreTheFormatAndReadBack)
{
    STTOOLBAR bar = Empty();
    // Append adds at the position given by count, so the 0xAB filling has to be replaced before
    // the first call.
    bar.count = 0;
    ASSERT_TRUE(ToolBarFile::Append(bar, TBS_SEPARATOR, -1, 0, QString()));
    ASSERT_TRUE(ToolBarFile::Append(bar, TBS_CHECK, 0, 6011, QStringLiteral("Collect")));
    ASSERT_TRUE(ToolBarFile::Append(bar, TBS_BUTTON, 12, 2010, QStringLiteral("Say \"hi\"")));
    // Image is padded to two places and tag to four. Without the padding this separator would be
    // 3,-1,0,"" with 9 characters, which ParseLine refuses as too short; padded it has 12 and can
    // be read back.
    EXPECT_EQ(ToolBarFile::FormatLine(bar.entries[0]), QByteArray("3,-1,   0,\"\""));
    EXPECT_EQ(ToolBarFile::FormatLine(bar.entries[0]).size(), 12);
    EXPECT_EQ(ToolBarFile::FormatLine(bar.entries[1]), QByteArray("1, 0,6011,\"Collect\""));
    // A quote inside is doubled, so the caption reads back whole.
    EXPECT_EQ(ToolBarFile::FormatLine(bar.entries[2]), QByteArray("0,12,2010,\"Say \"\"hi\"\"\""));

    // ReadWriteToolBar takes no path and works on ToolBar.dls in this folder, so the object must
    // exist before the first call and outlive the last one.
    TempProgramFolder folder;
    // The second argument picks the direction: 1 writes the record to the file, 0 fills it from
    // the file.
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(bar, 1));
    EXPECT_EQ(FileBytes(folder.File("ToolBar.dls")),
              QByteArray("3,-1,   0,\"\"\r\n1, 0,6011,\"Collect\"\r\n0,12,2010,\"Say \"\"hi\"\"\"\r\n"));
    STTOOLBAR back = Empty();
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(back, 0));
    ASSERT_EQ(back.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.entries[i].style, bar.entries[i].style) << i;
        EXPECT_EQ(back.entries[i].image, bar.entries[i].image) << i;
        EXPECT_EQ(back.entries[i].tag, bar.entries[i].tag) << i;
        EXPECT_EQ(ToolBarFile::Caption(back.entries[i]), ToolBarFile::Caption(bar.entries[i])) << i;
    }
}

TEST(ToolBarFile, CaptionsAreCutTo39BytesAtAWholeCharacter)
{
    TempProgramFolder folder;
    const QString ascii = QString(45, QLatin1Char('x'));
    // Twenty characters make 40 bytes, one more than fits. A plain cut at 39 would split the last
    // character, so 19 characters, or 38 bytes, remain.
    const QString wide = QString(20, QChar(0x00C4));      // two bytes each in UTF-8
    // These lines end in a bare \n, while the writer produces \r\n; the reader has to accept both.
    WriteFile(folder.File("ToolBar.dls"), "0, 1,2010,\"" + ascii.toUtf8() + "\"\n0, 1,2020,\"" + wide.toUtf8() + "\"\n");
    STTOOLBAR bar = Empty();
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(bar, 0));
    ASSERT_EQ(bar.count, 2);
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[0]), QString(39, QLatin1Char('x')));
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[1]), QString(19, QChar(0x00C4)));
    // A caption of the full 39 bytes still needs its terminator, which takes the 40th byte.
    EXPECT_EQ(bar.entries[0].caption[39], '\0');
}

TEST(ToolBarFile, AtMost99EntriesAndSkippedLinesDoNotCount)
{
    TempProgramFolder folder;
    QByteArray text = "; the user's tool bar\r\n9, 1,2010,\"Bad style\"\r\n";
    // The buttons are numbered 0 to 99, one more than a tool bar holds, so "Button 99" is the one
    // dropped. The two lines before them are skipped and must not use up places.
    for (int i = 0; i < 100; ++i)
        text += QString::asprintf("0,%2d,%4d,\"Button %d\"\r\n", i % 10, 2010 + i, i).toLatin1();
    WriteFile(folder.File("ToolBar.dls"), text);
    STTOOLBAR bar = Empty();
    // Too many lines is not an error: the read succeeds with the first 99 valid ones.
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(bar, 0));
    EXPECT_EQ(bar.count, 99);
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[0]), QStringLiteral("Button 0"));
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[98]), QStringLiteral("Button 98"));

    // Every line skipped: read, and an empty tool bar.
    WriteFile(folder.File("ToolBar.dls"), "; nothing\n5,1,1,\"x\"\n");
    // The record still holds 99 entries from the read above, so a count of 0 shows that reading
    // resets it. The result is true because the file exists; a missing file gives false.
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(bar, 0));
    EXPECT_EQ(bar.count, 0);
}

TEST(ToolBarFile, EmptyRecordDeletesTheFileAndFailuresAreReported)
{
    TempProgramFolder folder;
    const QString path = folder.File("ToolBar.dls");
    STTOOLBAR bar = Empty();
    EXPECT_FALSE(TSystemData::ReadWriteToolBar(bar, 0));        // no file: the default set applies
    EXPECT_EQ(bar.count, 0);
    // This append relies on the failed read above having set count to 0.
    ToolBarFile::Append(bar, TBS_BUTTON, 1, 2010, QStringLiteral("Numerical"));
    ASSERT_TRUE(TSystemData::ReadWriteToolBar(bar, 1));
    ASSERT_TRUE(QFile::exists(path));
    STTOOLBAR none;
    // A count of 0 turns a write into a delete: an empty tool bar is stored as no file at all, and
    // the next read then returns false.
    std::memset(&none, 0, sizeof none);
    EXPECT_TRUE(TSystemData::ReadWriteToolBar(none, 1));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(TSystemData::ReadWriteToolBar(none, 1));         // nothing there to delete

    // A folder where the file goes: neither the write nor the delete can succeed.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(TSystemData::ReadWriteToolBar(bar, 1));
    EXPECT_FALSE(TSystemData::ReadWriteToolBar(none, 1));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

namespace {
// The main menu as the main window builds it: the five servo items and the never-visible ones
// hidden, separators left out.
QVector<TIconMenuItem> MenuItems(QVector<int> *tags)
{
    QVector<TIconMenuItem> items;
    for (const TMenuEntry &e : MainMenuModel::Entries()) {
        if (e.flags & MF_SEPARATOR)
            continue;
        TIconMenuItem item;
        item.caption = QString::fromLatin1(e.caption);
        item.tag = e.tag;
        // An item has sub-items when some other entry names its tag as parent, so the whole table
        // is searched for each item.
        for (const TMenuEntry &c : MainMenuModel::Entries())
            item.hasChildren = item.hasChildren || c.parentTag == e.tag;
        // Hidden items are marked but stay in the list, because they still take the key that
        // matches their caption.
        item.visible = !(e.flags & (MF_SERVO | MF_NEVER_VISIBLE));
        // Item and tag are added in the same pass, after separators are skipped, so one position
        // means the same entry in both vectors.
        items << item;
        *tags << e.tag;
    }
    return items;
}
}

TEST(MenuIcons, CaptionsInFileOrderGiveIconsToTheNextItemEach)
{
    TempProgramFolder folder;
    WriteFile(folder.File("IconList.din"),
              "[Monitor]\nNumerical=num.png\nwave=wave.png\nMR-J3A I/O=servo.png\nData collect=dc.png\n"
              "[Viewer]\nNumerical=num.png\nEditor=missing.png\nHelp=help.png\n[Monitor]\nSensor=sensor.png\n");
    const auto list = MenuIcons::ReadList(folder.File("IconList.din"));
    // Sections and keys in file order, the repeated key kept; a section named twice read once.
    ASSERT_EQ(list.size(), 8);
    // The second [Monitor] block is joined to the first: its Sensor follows the four earlier keys
    // at index 4, ahead of the [Viewer] keys.
    EXPECT_EQ(list[4].first, QStringLiteral("Sensor"));
    EXPECT_EQ(list[5].first, QStringLiteral("Numerical"));

    QVector<int> tags;
    const QVector<TIconMenuItem> items = MenuItems(&tags);
    QStringList loaded;
    // The callback stands in for loading a picture. Only successful loads are noted, so a file's
    // position in loaded is also the icon index its item should get.
    const QVector<int> index = MenuIcons::Assign(items, list, [&loaded](const QString &file) {
        if (file == QLatin1String("missing.png"))
            return false;
        loaded << file;
        return true;
    });
    // The result of Assign runs parallel to items, so a tag is first turned into its position. The
    // tag must be in the menu: indexOf gives -1 otherwise, which is no valid subscript.
    auto of = [&](int tag) { return index[tags.indexOf(tag)]; };
    EXPECT_EQ(of(2010), 0);            // Monitor > Numerical
    EXPECT_EQ(of(2020), 1);            // Monitor > Wave, case ignored
    EXPECT_EQ(of(2030), 2);            // Sensor
    EXPECT_EQ(of(10010), 3);           // Viewer > Numerical: the second "Numerical"
    // A failed load takes no number: Help, the next key, gets 4 directly after the 3 of the second
    // Numerical.
    EXPECT_EQ(of(3010), kMissingIconIndex);
    EXPECT_EQ(of(9010), 4);
    EXPECT_EQ(of(2110), -1);           // hidden: its key is used up, no file loaded
    EXPECT_EQ(of(6010), -1);           // a menu with sub-items is never matched
    EXPECT_EQ(of(10020), -1);
    // num.png appears twice because each matching key loads its own picture, even when the file
    // name repeats.
    EXPECT_EQ(loaded, (QStringList{"num.png", "wave.png", "sensor.png", "num.png", "help.png"}));
    // Keys are captions only: nothing of a file name leads out of the icon folder.
    EXPECT_TRUE(MenuIcons::IconPath(QStringLiteral("../Forms.din")).isEmpty());
    // An accepted name is placed in the Icons folder below the program folder.
    EXPECT_EQ(MenuIcons::IconPath(QStringLiteral("num.png")), folder.File("Icons/num.png"));
}

TEST(MenuIcons, FailedLoadGivesNoPictureIndexOnlyToTaggedItems)
{
    // The first item keeps its default tag, which counts as having none.
    QVector<TIconMenuItem> items(2);
    items[0].caption = QStringLiteral("Untagged");
    items[1].caption = QStringLiteral("Tagged");
    items[1].tag = 1010;
    const QVector<QPair<QString, QString>> list = {{QStringLiteral("Untagged"), QStringLiteral("a")},
                                                   {QStringLiteral("Tagged"), QStringLiteral("b")},
                                                   {QStringLiteral("Untagged"), QStringLiteral("c")}};
    int calls = 0;
    const QVector<int> index = MenuIcons::Assign(items, list, [&calls](const QString &) {
        ++calls;
        return false;
    });
    EXPECT_EQ(index, (QVector<int>{-1, kMissingIconIndex}));
    // Three loads are tried for two items: the third key names "Untagged" again, and that item is
    // still without an index after its first failure.
    EXPECT_EQ(calls, 3);
}

TEST(ToolBarRows, EnablingAddLimitAndRecord)
{
    QVector<TToolBarRow> rows(3);
    rows[0] = {QStringLiteral("Collect"), 0, 6011, TBS_CHECK};
    rows[1] = {SeparatorRowText(), -1, 0, TBS_SEPARATOR};
    rows[2] = {QStringLiteral("Wave"), 1, 2020, TBS_BUTTON};
    // menuRow is the selection in the menu list and row the one among the tool-bar rows; -1 means
    // nothing is selected.
    struct Case {
        int menuRow, row;
        bool add, remove, rename, up, down;
    };
    // Add depends on menuRow alone, the other four on row. Row 0 can't go up, row 2 as the last of
    // three can't go down, the separator in row 1 can't be renamed, and row 7 lies outside the
    // list, so everything is off.
    const Case kCases[] = {
        {-1, -1, false, false, false, false, false}, {0, -1, true, false, false, false, false},
        {-1, 0, false, true, true, false, true},     {-1, 1, false, true, false, true, true},
        {2, 2, true, true, true, true, false},       {-1, 7, false, false, false, false, false},
    };
    for (const Case &c : kCases) {
        const TCustEnabling e = ToolBarRows::Enabling(c.menuRow, c.row, rows);
        EXPECT_EQ(e.add, c.add) << c.menuRow << "/" << c.row;
        EXPECT_EQ(e.remove, c.remove) << c.menuRow << "/" << c.row;
        EXPECT_EQ(e.rename, c.rename) << c.menuRow << "/" << c.row;
        EXPECT_EQ(e.up, c.up) << c.menuRow << "/" << c.row;
        EXPECT_EQ(e.down, c.down) << c.menuRow << "/" << c.row;
    }
    // With 98 entries there is room for one more, which reaches the same limit of 99 that the file
    // reader keeps.
    EXPECT_TRUE(ToolBarRows::CanAppend(98));
    EXPECT_FALSE(ToolBarRows::CanAppend(99));

    rows[1].image = 5;      // a separator keeps no picture and no caption
    rows[2].caption = QString(50, QLatin1Char('w'));
    const STTOOLBAR bar = ToolBarRows::ToRecord(rows);
    ASSERT_EQ(bar.count, 3);
    EXPECT_EQ(bar.entries[1].image, -1);
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[1]), QString());
    EXPECT_EQ(ToolBarFile::Caption(bar.entries[2]), QString(39, QLatin1Char('w')));
    // The separator's display text is not stored: the record holds an empty caption, and
    // FromRecord puts the text back for the editor.
    EXPECT_EQ(ToolBarRows::FromRecord(bar)[1].caption, SeparatorRowText());
}
