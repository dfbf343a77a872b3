// The "Disagreement list" offscreen, alone and as the editors open it in the main window.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "TempFolder.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Processing events does not by itself carry out deletions queued by deleteLater, so they are
// delivered here. Tests call this before they check that a closed window or its frame is gone.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Takes the place of the message box: it keeps each text and answers at once with the default, so
// no test waits for a click.
struct RecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// A missing row gives an empty list, so a comparison fails with a message instead of reading
// through a null pointer.
QStringList Row(QTreeWidget *list, int i)
{
    QTreeWidgetItem *item = list->topLevelItem(i);
    return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList();
}

} // namespace

TEST(CollationList, ShowsEachLineInItsColumns)
{
    TempProgramFolder folder;
    QStringList lines = {QStringLiteral(R"("Speed",1.23,1.24)"), QStringLiteral(R"("Tool type","TYPE A","TYPE B")"),
                         QStringLiteral(R"("Program3 Flag",0,3)")};
    std::unique_ptr<TCCollationList> w(TCCollationList::CreateWithList(lines, nullptr));
    // The unique_ptr owns this window; if closing deleted it as well, it would be destroyed twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    lines.clear();      // the window keeps its own copy
    w->show();

    EXPECT_EQ(w->objectName(), QStringLiteral("CCollationList"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Disagreement list"));
    EXPECT_EQ(w->minimumSize(), QSize(481, 97));
    EXPECT_EQ(w->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(w->font().pixelSize(), 13);
    QTreeWidget *list = w->ListView1_;
    ASSERT_EQ(list->columnCount(), 3);
    const char *const headers[] = {"Name", "Display", "SRAM"};
    const int widths[] = {260, 90, 110};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), QLatin1String(headers[c]));
        EXPECT_EQ(list->columnWidth(c), widths[c]);
        // The first column has no horizontal alignment set, which reads as 0. The mask removes any
        // vertical flags, so that only left or right is compared.
        const Qt::Alignment expect = c == 0 ? Qt::Alignment() : Qt::Alignment(Qt::AlignRight);
        EXPECT_EQ(Qt::Alignment(list->headerItem()->textAlignment(c)) & Qt::AlignHorizontal_Mask, expect) << c;
        EXPECT_EQ(Qt::Alignment(list->topLevelItem(0)->textAlignment(c)) & Qt::AlignHorizontal_Mask, expect) << c;
    }
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The quotes only hold a field together and are not shown; numbers appear exactly as they
    // stood in the line.
    EXPECT_EQ(Row(list, 0), (QStringList{"Speed", "1.23", "1.24"}));
    EXPECT_EQ(Row(list, 1), (QStringList{"Tool type", "TYPE A", "TYPE B"}));
    EXPECT_EQ(Row(list, 2), (QStringList{"Program3 Flag", "0", "3"}));
    EXPECT_EQ(w->BitBtn1_->text(), QStringLiteral("Close"));
    // The button sits at the right edge of the bottom panel; the status bar is below it.
    EXPECT_GT(w->BitBtn1_->geometry().right(), w->Panel1_->width() - 20);
    // QRect::bottom() is the last row inside, so a widget directly below starts at bottom + 1; the
    // check also lets the two share one row.
    EXPECT_GT(w->Panel1_->geometry().top(), list->geometry().bottom() - 1);
    EXPECT_GT(w->StatusBar1_->geometry().top(), w->Panel1_->geometry().bottom() - 1);
}

namespace {
// Provides the main window, the messages and a plain widget in the part of the editor. The box,
// host and clock are declared before the objects that receive them and so are destroyed after
// them.
struct EditorFixture : ::testing::Test {
    TempProgramFolder folder;
    FakeMainHost host;
    FakeClock clock;
    RecordingBox box;
    std::unique_ptr<TMsge> msge;
    std::unique_ptr<TMain> main;
    std::unique_ptr<QWidget> editor = std::make_unique<QWidget>();

    void SetUp() override
    {
        // The message file has to be in the folder before TMsge is made, as the tests compare with
        // one of its texts.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
        msge = std::make_unique<TMsge>(&box);
        // The global pointer does not own the object; TearDown sets it to null before the fixture
        // destroys the messages.
        Msge = msge.get();
        WindowRegistry().Clear();
        main = std::make_unique<TMain>(host, clock);
        main->show();
        QFile def(folder.File("TestCheck.dls"));
        ASSERT_TRUE(def.open(QIODevice::WriteOnly));
        // Defines the two fields that Record() fills, a number and a text; their names appear in
        // the first column of the list.
        def.write("1,7,0,Count\n4,8,0,\"Tool type\"\n");
    }
    void TearDown() override
    {
        // The editor goes first, because an open list closes with it and should do so while the
        // main window still exists. Deletions still queued are then carried out before the shared
        // pointers are cleared.
        editor.reset();
        main.reset();
        DeleteClosedWindows();
        Msge = nullptr;
        WindowRegistry().Clear();
    }
    // A record of the definition above.
    static std::vector<char> Record(int16_t count, const char *type)
    {
        // Two bytes for the number and eight for the text. "TYPE A" takes six of these and leaves
        // two zeros; a text of eight characters or more fills the field with no zero at its end.
        std::vector<char> r(10, 0);
        std::memcpy(r.data(), &count, 2);
        std::memcpy(r.data() + 2, type, std::min<size_t>(std::strlen(type), 8));
        return r;
    }
    bool Check(const std::vector<char> &pc, const std::vector<char> &unit, const QString &definition = QStringLiteral("TestCheck.dls"))
    {
        QStringList results;
        // One size is passed for both records, so they must be equally long. The first record
        // appears under "Display" and the second under "SRAM"; the result is true only when they
        // agree.
        return TCCollationList::CollateAndShow(editor.get(), definition, pc.data(), results, unit.data(), int(pc.size()));
    }
    // A window opened in the main window has its MDI frame as parent; the result is null if the
    // parent is something else.
    QMdiSubWindow *FrameOf(QWidget *w) const { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); }
};
} // namespace

TEST_F(EditorFixture, DifferencesOpenTheListInTheMainWindow)
{
    // Both fields differ, so the check returns false and the list itself is the notice, with no
    // message box.
    EXPECT_FALSE(Check(Record(5, "TYPE A"), Record(6, "TYPE B")));
    ASSERT_TRUE(CCollationList);
    EXPECT_TRUE(box.texts.isEmpty());
    QMdiSubWindow *frame = FrameOf(CCollationList);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(main->MdiArea()->subWindowList().contains(frame));
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    QTreeWidget *list = CCollationList->ListView1_;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(Row(list, 0), (QStringList{"Count", "5", "6"}));
    // Texts with a blank stay whole, each in its own column.
    EXPECT_EQ(Row(list, 1), (QStringList{"Tool type", "TYPE A", "TYPE B"}));
}

TEST_F(EditorFixture, CloseWritesThePositionAndClearsThePointer)
{
    ASSERT_FALSE(Check(Record(5, "A"), Record(6, "A")));
    // A QPointer turns null when its window is deleted, so it shows the deletion separately from
    // the clearing of the global pointer.
    QPointer<TCCollationList> w = CCollationList.data();
    // The frame is moved, not the window inside it, because the saved position is that of the
    // frame.
    FrameOf(w)->move(37, 21);
    w->BitBtn1_->click();
    DeleteClosedWindows();
    EXPECT_FALSE(w);
    EXPECT_FALSE(CCollationList);
    TIniFile ini(FormsIni::Path());
    // The default of -1 would show a missing entry, which could not be mistaken for the 37
    // expected here.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CCollationList"), QStringLiteral("FormLeft"), -1), 37);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CCollationList"), QStringLiteral("FormTop"), -1), 21);

    // The next list opens where the last one was.
    ASSERT_FALSE(Check(Record(5, "A"), Record(6, "A")));
    EXPECT_EQ(FrameOf(CCollationList)->pos(), QPoint(37, 21));
}

TEST_F(EditorFixture, ASecondCheckClosesTheOpenListFirst)
{
    ASSERT_FALSE(Check(Record(5, "A"), Record(6, "A")));
    QPointer<TCCollationList> first = CCollationList.data();
    ASSERT_FALSE(Check(Record(7, "A"), Record(8, "A")));
    // No queued deletions have been carried out yet, so the second check must have deleted the old
    // window itself; only its frame is still waiting.
    EXPECT_FALSE(first);
    ASSERT_TRUE(CCollationList);
    EXPECT_EQ(Row(CCollationList->ListView1_, 0), (QStringList{"Count", "7", "8"}));
    DeleteClosedWindows();      // the old frame follows its window
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);

    // Agreement: the open list is closed too and message 92 says so.
    QPointer<TCCollationList> second = CCollationList.data();
    EXPECT_TRUE(Check(Record(7, "A"), Record(7, "A")));
    DeleteClosedWindows();
    EXPECT_FALSE(second);
    EXPECT_FALSE(CCollationList);
    // Exactly one text: the two checks before it found differences and added none.
    EXPECT_EQ(box.texts, QStringList{msge->Text(92)});
}

TEST_F(EditorFixture, AnUnreadableDefinitionIsShownNotReportedAsAgreement)
{
    // The two records are equal, so the false result can come only from the definition that cannot
    // be read.
    EXPECT_FALSE(Check(Record(5, "A"), Record(5, "A"), QStringLiteral("NoSuchCheck.dls")));
    EXPECT_TRUE(box.texts.isEmpty());
    ASSERT_TRUE(CCollationList);
    ASSERT_EQ(CCollationList->ListView1_->topLevelItemCount(), 1);
    // value(0) gives an empty string if the row is missing, so the check fails instead of reading
    // past the end.
    EXPECT_TRUE(Row(CCollationList->ListView1_, 0).value(0).contains(QStringLiteral("NoSuchCheck.dls")));
}

TEST_F(EditorFixture, TheListClosesWithItsEditor)
{
    ASSERT_FALSE(Check(Record(5, "A"), Record(6, "A")));
    QPointer<TCCollationList> w = CCollationList.data();
    // Moved before the editor goes, so that finding 11 in the file proves the position is also
    // saved when the list is closed this way.
    FrameOf(w)->move(11, 12);
    editor.reset();
    DeleteClosedWindows();
    EXPECT_FALSE(w);
    EXPECT_FALSE(CCollationList);
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CCollationList"), QStringLiteral("FormLeft"), -1), 11);
}
