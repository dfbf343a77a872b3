// The file manager's logic on temporary folders: listing, hidden files with their companions and
// memo lines, rename refusals, the day file the collection writes, memo lists and sorting.
#include "CollectionDayFiles.h"
#include "FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FileManager;

namespace {
// The kind argument of the rename, delete, hide and memo calls. List takes the FILETYPE_ flags
// instead.
constexpr int kData = 0, kProgram = 1, kBackup = 2;

// A manager on two fresh folders. The temporary folders must be declared before fm, because
// members are built in order and fm's initialiser asks them for their paths.
struct Folders {
    QTemporaryDir program, data;
    TFileManager fm {program.path(), data.path()};
    QString P(const QString &name) const { return program.path() + QStringLiteral("/Program/") + name; }
    QString D(const QString &name) const { return data.path() + QLatin1Char('/') + name; }
    QString B(const QString &name) const { return program.path() + QStringLiteral("/Backup/") + name; }
    // The ASSERT needs a function returning void, and it leaves only Make: the calling test goes
    // on after a failure here.
    static void Make(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static bool Exists(const QString &path) { return QFileInfo::exists(path); }
    // Hidden files get "(h)" added, so a single list comparison checks order, names and the hidden
    // flag.
    QStringList Names(int flag, const QString &sub = QString()) const
    {
        QStringList names;
        for (const TManagedFile &f : fm.List(flag, sub))
            names << f.Name + (f.Hidden ? QStringLiteral("(h)") : QString());
        return names;
    }
};

// Stands in for the collection and names the day files it is writing. It is registered by address,
// so it must be unregistered before it goes out of scope.
struct InUse : ICollectionDayFiles {
    QStringList files;
    QStringList CollectionDayFiles() override { return files; }
};
} // namespace

TEST(FileManagerNames, CompanionsHiddenNamesAndRefusedNames)
{
    // The companion is the comment file: .dpg becomes .dpc in either letter case, and the
    // underscore that marks a hidden file is kept. Other extensions have no companion and yield an
    // empty string.
    const struct { const char *path; const char *companion; bool hidden; } cases[] = {
        {"/p/P1.dpg", "/p/P1.dpc", false}, {"/p/P1.dpg_", "/p/P1.dpc_", true},
        {"/p/a.b.DPG", "/p/a.b.dpc", false}, {"/p/A.dbk", "", false}, {"/p/A.dbk_", "", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CompanionName(QLatin1String(c.path)), QLatin1String(c.companion)) << c.path;
        EXPECT_EQ(IsHiddenName(QLatin1String(c.path)), c.hidden) << c.path;
    }
    // Blank names, the two folder names, both kinds of slash and control characters are refused.
    // Dots or spaces that are only part of a name are fine, as "..x" and " lead" show.
    for (const char *bad : {"", "   ", ".", "..", "../x", "a/b", "a\\b", "a\tb", "x\n"})
        EXPECT_FALSE(RefusedNameReason(QLatin1String(bad)).isEmpty()) << bad;
    for (const char *good : {"a", "P 2", "..x", "x.y", " lead"})
        EXPECT_TRUE(RefusedNameReason(QLatin1String(good)).isEmpty()) << good;

    Folders f;
    QString reason;
    // The new name is typed without extension. The old extension and the hidden mark carry over,
    // so renaming cannot change a file's kind or show it. A refused name gives an empty path and a
    // reason.
    EXPECT_EQ(f.fm.RenamedPath(f.P("P1.dpg_"), QStringLiteral("Q"), &reason), f.P("Q.dpg_"));
    EXPECT_EQ(f.fm.RenamedPath(f.P("P1.dpg"), QStringLiteral("../x"), &reason), QString());
    EXPECT_FALSE(reason.isEmpty());
}

TEST(FileManagerFiles, HideAndShowCarryCommentFileAndMemoLine)
{
    Folders f;
    Folders::Make(f.P("P1.dpg"));
    Folders::Make(f.P("P1.dpc"));
    Folders::Make(f.P("P2.dpg"));
    // Operation 3 sets a memo and 2 fetches one; 0 loads the lists and 1 saves them. The memo is
    // keyed by the full path, so a change of file name must move its line too.
    f.fm.MemoListOp(3, kProgram, f.P("P1.dpg"), nullptr, QStringLiteral("press 1"));
    f.fm.MemoListOp(3, kProgram, f.P("P2.dpg"), nullptr, QStringLiteral("press 2"));

    QString now;
    // Mode 2 hides by adding the underscore, mode 1 shows by removing it. The resulting path comes
    // back in the last argument.
    EXPECT_EQ(f.fm.ShowHideFile(kProgram, f.P("P1.dpg"), 2, &now), FM_DONE);
    EXPECT_EQ(now, f.P("P1.dpg_"));
    EXPECT_TRUE(Folders::Exists(f.P("P1.dpg_")) && Folders::Exists(f.P("P1.dpc_")));
    EXPECT_FALSE(Folders::Exists(f.P("P1.dpg")) || Folders::Exists(f.P("P1.dpc")));
    const QVector<TManagedFile> rows = f.fm.List(FILETYPE_PROGRAM);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Name, "P1.dpg_");
    EXPECT_TRUE(rows[0].Hidden);
    EXPECT_EQ(rows[0].Memo, "press 1");
    EXPECT_EQ(rows[1].Memo, "press 2");

    // Hide with two rows, the first hidden already: only the second moves, each memo stays with
    // its own file.
    EXPECT_EQ(f.fm.ShowHideFile(kProgram, f.P("P1.dpg_"), 2, &now), FM_NOTHING);
    // The path is filled in even when there was nothing to do, so a caller can go on with it.
    EXPECT_EQ(now, f.P("P1.dpg_"));
    // FM_FAILED does not mean that nothing changed: the program file and its memo have already
    // moved when the missing comment file is noticed. The old path is no longer valid after it.
    EXPECT_EQ(f.fm.ShowHideFile(kProgram, f.P("P2.dpg"), 2, &now), FM_FAILED) << "P2 has no comment file";
    EXPECT_TRUE(Folders::Exists(f.P("P2.dpg_"))) << "the program file is hidden all the same";
    QString memo;
    f.fm.MemoListOp(2, kProgram, f.P("P2.dpg_"), &memo);
    EXPECT_EQ(memo, "press 2");
    f.fm.MemoListOp(2, kProgram, f.P("P1.dpg_"), &memo);
    EXPECT_EQ(memo, "press 1");

    EXPECT_EQ(f.fm.ShowHideFile(kProgram, f.P("P1.dpg_"), 1, &now), FM_DONE);
    EXPECT_TRUE(Folders::Exists(f.P("P1.dpg")) && Folders::Exists(f.P("P1.dpc")));
    EXPECT_EQ(f.fm.List(FILETYPE_PROGRAM)[0].Memo, "press 1");
}

TEST(FileManagerFiles, RenameNeverReplacesAndTreatsLetterCaseAsSame)
{
    Folders f;
    Folders::Make(f.B("A.dbk"), "first");
    Folders::Make(f.B("B.dbk"), "second");
    f.fm.MemoListOp(3, kBackup, f.B("A.dbk"), nullptr, QStringLiteral("memo A"));

    // Names differing only in letter case count as the same file, so there is nothing to rename
    // and the old spelling stays on disk.
    EXPECT_EQ(f.fm.RenameManagedFile(kBackup, f.B("A.dbk"), f.B("a.dbk")), FM_NOTHING);
    EXPECT_TRUE(Folders::Exists(f.B("A.dbk")));
    // The target exists, so neither file may change. The memo has to stay with A.dbk as well,
    // since its line moves only with a file that moved.
    EXPECT_EQ(f.fm.RenameManagedFile(kBackup, f.B("A.dbk"), f.B("B.dbk")), FM_FAILED);
    QFile b(f.B("B.dbk"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "second");
    QString memo;
    f.fm.MemoListOp(2, kBackup, f.B("A.dbk"), &memo);
    EXPECT_EQ(memo, "memo A");

    EXPECT_EQ(f.fm.RenameManagedFile(kBackup, f.B("A.dbk"), f.B("C.dbk")), FM_DONE);
    f.fm.MemoListOp(2, kBackup, f.B("C.dbk"), &memo);
    EXPECT_EQ(memo, "memo A");
    // The variable still holds "memo A" here, so the empty result shows that fetching a missing
    // line clears the output.
    f.fm.MemoListOp(2, kBackup, f.B("A.dbk"), &memo);
    EXPECT_EQ(memo, "");
}

TEST(FileManagerFiles, ProgramKindWithAndWithoutToolTypeAndNoDotFiles)
{
    Folders f;
    Folders::Make(f.P("Top.dpg"));
    Folders::Make(f.P(".secret.dpg"));
    Folders::Make(f.P("Top.dpc"));
    Folders::Make(f.P("ToolA/InA.dpg"));
    Folders::Make(f.P("ToolA/InA.dpg_"));
    // A folder without files still counts as a tool type.
    QDir().mkpath(f.P("ToolB"));
    EXPECT_EQ(f.fm.ToolTypes(), (QStringList{"ToolA", "ToolB"}));
    // Without a tool type only files directly in the Program folder are listed. The dot file and
    // the .dpc companion are left out.
    EXPECT_EQ(f.Names(FILETYPE_PROGRAM), QStringList{"Top.dpg"});
    EXPECT_EQ(f.Names(FILETYPE_PROGRAM, QStringLiteral("ToolA")), (QStringList{"InA.dpg", "InA.dpg_(h)"}));
    // The tool type becomes part of a path, so ".." must not lead the listing out of the Program
    // folder.
    EXPECT_TRUE(f.Names(FILETYPE_PROGRAM, QStringLiteral("..")).isEmpty());
    // Day databases by their own extension; their logs are not listed.
    Folders::Make(f.D("2024-01-01-SP.db"));
    Folders::Make(f.D("2024-01-01-SP.db-wal"));
    Folders::Make(f.D("2024-01-02-SP.db_"));
    EXPECT_EQ(f.Names(FILETYPE_DATA), (QStringList{"2024-01-01-SP.db", "2024-01-02-SP.db_(h)"}));
}

TEST(FileManagerFiles, DayFilesCarryTheirLogsAndTheCollectionsFileIsNeverTouched)
{
    Folders f;
    // The underscore form of the busy name is a different name and not in use. The test moves the
    // idle day file there and then tries to bring it onto the busy one.
    const QString day = f.D("2024-01-01-SP.db"), busy = f.D("2024-01-02-SP.db");
    for (const QString &p : {day, day + "-wal", day + "-shm", busy, busy + "-wal"})
        Folders::Make(p);
    InUse inUse;
    inUse.files = {busy};
    // From here to the reset at the end, use EXPECT and not ASSERT: an early return would leave a
    // pointer to the destroyed local behind for later tests.
    CollectionDayFiles::Set(&inUse);

    QString now;
    // Hiding is a rename too, and the collection would go on under a name that no longer exists.
    EXPECT_EQ(f.fm.ShowHideFile(kData, busy, 2, &now), FM_IN_USE);
    EXPECT_EQ(f.fm.RenameManagedFile(kData, busy, f.D("x.db")), FM_IN_USE);
    EXPECT_EQ(f.fm.RenameManagedFile(kData, day, busy + "_"), FM_DONE) << "another name is fine";
    // The target is checked as well as the source. The file exists, yet the answer is FM_IN_USE
    // and not the FM_FAILED of an ordinary occupied name.
    EXPECT_EQ(f.fm.RenameManagedFile(kData, busy + "_", busy), FM_IN_USE) << "never onto the collection's name";
    EXPECT_EQ(f.fm.DeleteManagedFile(kData, busy), FM_IN_USE);
    EXPECT_TRUE(Folders::Exists(busy) && Folders::Exists(busy + "-wal"));
    // SQLite forms the log names by adding -wal and -shm to the whole database name, so the
    // underscore comes before the suffix. Logs left under the old name would be lost to the
    // database.
    EXPECT_TRUE(Folders::Exists(busy + "_-wal") && Folders::Exists(busy + "_-shm"));
    EXPECT_EQ(f.fm.RenameManagedFile(kData, busy + "_", day), FM_DONE);

    // Hide and show move the logs along.
    EXPECT_EQ(f.fm.ShowHideFile(kData, day, 2, &now), FM_DONE);
    EXPECT_TRUE(Folders::Exists(day + "_-wal") && Folders::Exists(day + "_-shm"));
    EXPECT_FALSE(Folders::Exists(day + "-wal"));
    EXPECT_EQ(f.fm.ShowHideFile(kData, day + "_", 1, &now), FM_DONE);
    EXPECT_TRUE(Folders::Exists(day + "-wal"));

    // A stale log under the new name would be taken up: the rename is refused.
    Folders::Make(f.D("y.db-wal"));
    // No y.db exists, only its log, so checking the target database alone would not be enough.
    EXPECT_EQ(f.fm.RenameManagedFile(kData, day, f.D("y.db")), FM_FAILED);
    EXPECT_TRUE(Folders::Exists(day));

    // Delete takes the logs too, so a later file of that name starts clean.
    EXPECT_EQ(f.fm.DeleteManagedFile(kData, day), FM_DONE);
    for (const QString &p : {day, day + "-wal", day + "-shm"})
        EXPECT_FALSE(Folders::Exists(p)) << qPrintable(p);
    CollectionDayFiles::Set(nullptr);
}

TEST(FileManagerFiles, DeleteTakesCommentFileAndMemoLine)
{
    Folders f;
    // The hidden pair checks that deletion looks for the companion with the underscore, P1.dpc_.
    Folders::Make(f.P("P1.dpg_"));
    Folders::Make(f.P("P1.dpc_"));
    f.fm.MemoListOp(3, kProgram, f.P("P1.dpg_"), nullptr, QStringLiteral("m"));
    EXPECT_EQ(f.fm.DeleteManagedFile(kProgram, f.P("P1.dpg_")), FM_DONE);
    EXPECT_FALSE(Folders::Exists(f.P("P1.dpg_")) || Folders::Exists(f.P("P1.dpc_")));
    EXPECT_EQ(f.fm.MemoList(kProgram).Count(), 0);
}

TEST(FileManagerMemo, ListsSurviveSavingWithQuotesAndCommas)
{
    Folders f;
    // There is no saved list yet, so loading starts from empty ones. The kind is 0 here, but
    // loading and saving cover the program and backup lists together.
    f.fm.MemoListOp(0, 0);
    f.fm.MemoListOp(3, kProgram, f.P("A.dpg"), nullptr, QStringLiteral("say \"hi\", twice"));
    // An empty memo still takes a line, and the next call overwrites the first one, hence a count
    // of 2 after three calls.
    f.fm.MemoListOp(3, kProgram, f.P("B.dpg"), nullptr, QString());
    f.fm.MemoListOp(3, kProgram, f.P("a.DPG"), nullptr, QStringLiteral("same file"));   // letter case: the same line
    f.fm.MemoListOp(3, kBackup, f.B("A.dbk"), nullptr, QStringLiteral("b"));
    EXPECT_EQ(f.fm.MemoList(kProgram).Count(), 2);
    // Saving empties the lists in memory, so each save in this test is followed by a load before a
    // memo is fetched.
    f.fm.MemoListOp(1, 0);
    EXPECT_EQ(f.fm.MemoList(kProgram).Count(), 0) << "saving frees the lists";
    EXPECT_TRUE(QFileInfo::exists(f.program.path() + "/FileManage/dpg.dls"));
    f.fm.MemoListOp(0, 0);
    QString memo;
    f.fm.MemoListOp(2, kProgram, f.P("A.dpg"), &memo);
    EXPECT_EQ(memo, "same file");
    f.fm.MemoListOp(3, kProgram, f.P("A.dpg"), nullptr, QStringLiteral("say \"hi\", twice"));
    f.fm.MemoListOp(1, 0);
    f.fm.MemoListOp(0, 0);
    f.fm.MemoListOp(2, kProgram, f.P("A.dpg"), &memo);
    EXPECT_EQ(memo, "say \"hi\", twice");
    f.fm.MemoListOp(2, kBackup, f.B("A.dbk"), &memo);
    EXPECT_EQ(memo, "b");

    // An optimisation drops lines of missing files and empty memos.
    Folders::Make(f.P("A.dpg"));
    // B.dpg exists, so its line can only go because its memo is empty; Gone.dpg has a memo but no
    // file. Of three lines one is left.
    Folders::Make(f.P("B.dpg"));
    f.fm.MemoListOp(3, kProgram, f.P("Gone.dpg"), nullptr, QStringLiteral("gone"));
    // OptimizeMemoList works on the saved file, so the lists are saved before it and loaded again
    // after it.
    f.fm.MemoListOp(1, 0);
    ASSERT_TRUE(OptimizeMemoList(MemoListFolder(f.program.path()), QStringLiteral("dpg")));
    f.fm.MemoListOp(0, 0);
    EXPECT_EQ(f.fm.MemoList(kProgram).Count(), 1);
    f.fm.MemoListOp(2, kProgram, f.P("A.dpg"), &memo);
    EXPECT_EQ(memo, "say \"hi\", twice");
}

TEST(FileManagerSort, EachColumnKeepsItsOwnDirection)
{
    // The directions are shared by the whole process, so they are reset before and after the test
    // to keep other sorts independent of it.
    SortDirections() = {};
    QVector<TManagedFile> files(3);
    files[0].Name = "b"; files[0].Size = 10; files[0].Memo = "z";
    files[1].Name = "a"; files[1].Size = 30; files[1].Memo = "y";
    files[2].Name = "c"; files[2].Size = 20; files[2].Memo = "x";
    auto names = [&] {
        QString s;
        for (const auto &f : files)
            s += f.Name;
        return s;
    };
    // Supplies the text of a date. No sort here uses that column, so an empty string will do.
    auto date = [](const QDateTime &) { return QString(); };
    SortFiles(files, 0, date);
    EXPECT_EQ(names(), "abc");
    // Sizes are a 30, c 20, b 10. This column starts with the largest first, and its second sort
    // below turns that round to "bca".
    SortFiles(files, 1, date);
    EXPECT_EQ(names(), "acb") << "sizes: the largest first";
    // The sort by size in between has not reset the name column, so this one runs backwards.
    SortFiles(files, 0, date);
    EXPECT_EQ(names(), "cba") << "the name column's second click";
    SortFiles(files, 1, date);
    EXPECT_EQ(names(), "bca");
    // Memos x, y, z belong to c, a, b. Each sort flips its own column's flag: two sorts bring
    // columns 0 and 1 back to false, one leaves column 3 true.
    SortFiles(files, 3, date);
    EXPECT_EQ(names(), "cab");
    // Kept for the program run: a new list (a reopened window) goes on from there.
    EXPECT_EQ(SortDirections(), (std::array<bool, 4>{false, false, false, true}));
    SortDirections() = {};
}

// The memo list read from a file's bytes (what Load reads): LF or CR LF, empty lines skipped, a
// byte order mark dropped, quoted fields with commas and quotes inside.
TEST(FileManagerMemo, ListReadFromBytes)
{
    // The path is looked up after loading and must give the memo; the first case does so in
    // another letter case.
    struct Case { const char *what; QByteArray bytes; int count; const char *path; const char *memo; };
    // Inside a quoted field a doubled quote stands for one quote, and a comma does not end the
    // field. The last line counts even without a line end.
    const Case kCases[] = {
        {"LF", "\"/p/A.dpg\",\"one\"\n\"/p/B.dpg\",\"two\"\n", 2, "/p/b.DPG", "two"},
        {"CR LF and empty lines", "\r\n\"/p/A.dpg\",\"one\"\r\n\r\n\"/p/B.dpg\",\"two\"\r\n", 2, "/p/B.dpg", "two"},
        {"byte order mark", "\xEF\xBB\xBF\"/p/A.dpg\",\"one\"\n", 1, "/p/A.dpg", "one"},
        {"quotes and commas", "\"/p/a,b.dpg\",\"say \"\"hi\"\", twice\"", 1, "/p/a,b.dpg", "say \"hi\", twice"},
        {"empty", "", 0, "/p/A.dpg", ""},
    };
    for (const Case &c : kCases) {
        FileManager::TMemoList list;
        // The old entry must be gone after loading: LoadBytes replaces the list and does not add
        // to it, even when the bytes are empty.
        list.Set(QStringLiteral("/old.dpg"), QStringLiteral("old"));
        list.LoadBytes(c.bytes);
        EXPECT_EQ(list.Count(), c.count) << c.what;
        EXPECT_EQ(list.Get(QLatin1String(c.path)), QString::fromUtf8(c.memo)) << c.what;
        EXPECT_TRUE(list.Get(QStringLiteral("/old.dpg")).isEmpty()) << c.what;
    }
}
