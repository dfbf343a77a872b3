// Operation authority without a screen: what the User page's OK does to the level and the pages,
// the password digest, the plain value of an earlier installation, the initial password, and the
// level at start.
#include "FakeClock.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "OperationAuthority.h"
#include "ProgramFolder.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

TEST(Authority, ChangeLevelTable)
{
    struct Case {
        const char *what;
        int selected;
        bool right;
        int level, atStart;
        int expectLevel, message;
        bool passwordPage, startingPage, pas2;
        int staItems, staIndex;
        bool asked;
    };
    const Case kCases[] = {
        {"wrong password", 1, false, 0, 0, 0, 30, false, false, false, 2, -1, true},
        {"wrong password at level 1", 1, false, 1, 1, 1, 30, false, false, false, 2, -1, true},
        {"right password", 1, true, 0, 0, 1, 0, true, true, true, 2, 0, true},
        {"right password, level 1 at start", 1, true, 0, 1, 1, 0, true, true, true, 2, 1, true},
        {"monitor only needs none", 0, false, 1, 0, 0, 0, false, true, false, 1, 0, false},
        {"monitor only, level 1 at start", 0, false, 1, 1, 0, 0, false, true, false, 1, 0, false},
        {"nothing selected", -1, true, 1, 0, 1, 30, false, false, false, 2, -1, false},
    };
    for (const Case &c : kCases) {
        bool asked = false;
        TAuthorityPages before = Authority::InitialPages();
        before.pas2Visible = false;
        const TLevelChange r = Authority::ChangeLevel(
            c.selected, [&] { asked = true; return c.right; }, c.level, c.atStart, before);
        EXPECT_EQ(r.level, c.expectLevel) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.pages.passwordPage, c.passwordPage) << c.what;
        EXPECT_EQ(r.pages.startingPage, c.startingPage) << c.what;
        EXPECT_EQ(r.pages.pas2Visible, c.pas2) << c.what;
        EXPECT_EQ(r.pages.staItems, c.staItems) << c.what;
        EXPECT_EQ(r.pages.staIndex, c.staIndex) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
    // After "Monitor only", a wrong password hides the pages that were shown.
    TAuthorityPages shown;
    shown.passwordPage = shown.startingPage = true;
    const TLevelChange r = Authority::ChangeLevel(1, [] { return false; }, 0, 0, shown);
    EXPECT_FALSE(r.pages.passwordPage);
    EXPECT_FALSE(r.pages.startingPage);
}

TEST(Authority, DigestIsSaltedOneWayAndCheckedBack)
{
    const QString a = Password::Digest(QStringLiteral("Press-7"));
    const QString b = Password::Digest(QStringLiteral("Press-7"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(a.startsWith(QLatin1String("$y$")));
    EXPECT_TRUE(Password::IsDigest(a));
    EXPECT_FALSE(a.contains(QLatin1String("Press-7")));
    EXPECT_NE(a, b);                                        // a fresh salt every time
    EXPECT_TRUE(Password::Matches(QStringLiteral("Press-7"), a));
    EXPECT_TRUE(Password::Matches(QStringLiteral("Press-7"), b));
    EXPECT_FALSE(Password::Matches(QStringLiteral("press-7"), a));    // letter case counts
    EXPECT_FALSE(Password::Matches(QString(), a));
    EXPECT_FALSE(Password::Matches(QStringLiteral("Press-7"), QStringLiteral("$y$broken")));
    EXPECT_TRUE(Password::Matches(QString(), Password::Digest(QString())));
    // Plain values (an earlier installation's) are compared as they stand.
    EXPECT_FALSE(Password::IsDigest(QStringLiteral("7")));
    EXPECT_TRUE(Password::Matches(QStringLiteral("7"), QStringLiteral("7")));
    EXPECT_FALSE(Password::Matches(QStringLiteral("7 "), QStringLiteral("7")));
    EXPECT_TRUE(Password::Digest(QString(Password::kMaxBytes + 1, QLatin1Char('x'))).isEmpty());
}

namespace {
struct PasswordStore : ::testing::Test {
    TempProgramFolder folder;
    void SetUp() override { ProgramFolder::SetProgramBaseName(QStringLiteral("varomek")); }
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
    QString Forms(const char *key) const
    {
        return TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CPass"), QLatin1String(key), QStringLiteral("<none>"));
    }
    QString Main(const char *key) const
    {
        return TIniFile(MainSettingsFile()).ReadString(QStringLiteral("System"), QLatin1String(key), QStringLiteral("<none>"));
    }
};
}

TEST_F(PasswordStore, PlainValueOfAnEarlierInstallationIsAcceptedOnceThenADigest)
{
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CPass"), QStringLiteral("Level2Password"), QStringLiteral("7"));
    TPasswordStore::TStored stored = TPasswordStore::Read();
    EXPECT_FALSE(stored.initial);
    EXPECT_FALSE(TPasswordStore::Check(QStringLiteral("8"), stored));
    EXPECT_EQ(Forms("Level2Password"), QStringLiteral("7"));        // a wrong entry changes nothing
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("7"), stored));
    const QString now = Forms("Level2Password");
    EXPECT_TRUE(Password::IsDigest(now));
    EXPECT_EQ(stored.value, now);
    EXPECT_TRUE(Password::Matches(QStringLiteral("7"), now));
    TPasswordStore::TStored again = TPasswordStore::Read();
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("7"), again));
    EXPECT_EQ(Forms("Level2Password"), now);                          // a digest stays as it is
}

TEST_F(PasswordStore, InitialPasswordWhileTheKeyIsMissing)
{
    // Neither key: "0".
    TPasswordStore::TStored stored = TPasswordStore::Read();
    EXPECT_TRUE(stored.initial);
    EXPECT_FALSE(TPasswordStore::Check(QStringLiteral("1"), stored));
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("0"), stored));
    EXPECT_EQ(Forms("Level2Password"), QStringLiteral("<none>"));
    EXPECT_EQ(Main("InitialPassword"), QStringLiteral("<none>"));      // the default is not written

    // The installation's setting, plain: accepted, then kept as its digest.
    TIniFile(MainSettingsFile()).WriteString(QStringLiteral("System"), QStringLiteral("InitialPassword"), QStringLiteral("line3"));
    stored = TPasswordStore::Read();
    EXPECT_FALSE(TPasswordStore::Check(QStringLiteral("0"), stored));
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("line3"), stored));
    EXPECT_TRUE(Password::IsDigest(Main("InitialPassword")));
    stored = TPasswordStore::Read();
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("line3"), stored));

    // A registered password replaces it; deleting the key brings it back.
    ASSERT_TRUE(TPasswordStore::Store(QStringLiteral("new")));
    stored = TPasswordStore::Read();
    EXPECT_FALSE(stored.initial);
    EXPECT_FALSE(TPasswordStore::Check(QStringLiteral("line3"), stored));
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("new"), stored));
    ASSERT_TRUE(TIniFile(FormsIni::Path()).DeleteKey(QStringLiteral("CPass"), QStringLiteral("Level2Password")));
    stored = TPasswordStore::Read();
    EXPECT_TRUE(TPasswordStore::Check(QStringLiteral("line3"), stored));
}

TEST_F(PasswordStore, LevelAtStartIsWrittenAtOnceAndANewStartBeginsThere)
{
    auto sd = std::make_unique<TSystemData>();
    SystemData = sd.get();
    EXPECT_FALSE(IsAllOperationsMode());
    ASSERT_TRUE(Authority::WriteLevelAtStart(LEVEL_ALL_OPERATIONS));
    EXPECT_EQ(Main("UserLevel"), QStringLiteral("1"));
    EXPECT_EQ(sd->UserLevelAtStart_, 1);
    EXPECT_EQ(sd->UserLevel_, 0);                 // the current level is not changed by it
    SystemData = nullptr;
    sd.reset();                                   // the settings written at the end keep it
    EXPECT_EQ(Main("UserLevel"), QStringLiteral("1"));

    sd = std::make_unique<TSystemData>();
    SystemData = sd.get();
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_TRUE(IsAllOperationsMode());
    SystemData = nullptr;
    EXPECT_FALSE(IsAllOperationsMode());
}

TEST_F(PasswordStore, MainSettingsFileIsItsOwnersOnly)
{
    // An earlier file readable by everyone is narrowed by the next write, whoever writes it.
    const QByteArray main = QFile::encodeName(MainSettingsFile());
    ASSERT_TRUE(TIniFile(MainSettingsFile()).WriteString(QStringLiteral("System"), QStringLiteral("X"), QStringLiteral("1")));
    struct stat st {};
    ASSERT_EQ(::stat(main.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(main.constData(), 0644), 0);
    ASSERT_TRUE(Authority::WriteLevelAtStart(LEVEL_ALL_OPERATIONS));
    ASSERT_EQ(::stat(main.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(main.constData(), 0644), 0);
    auto sd = std::make_unique<TSystemData>();
    sd.reset();                                   // the settings written at the end
    ASSERT_EQ(::stat(main.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PasswordStore, BackoffSurvivesANewStart)
{
    FakeClock clock;
    const auto state = [] { return FormsIni::Path(); };
    int checks = 0;
    const auto wrong = [&checks] { ++checks; return false; };
    {
        TPasswordBackoff backoff(clock, state);
        EXPECT_FALSE(backoff.Check(wrong));
        EXPECT_FALSE(backoff.Check(wrong));          // refused while backing off: not checked
        clock.Advance(TPasswordBackoff::kFirstMs);
        EXPECT_FALSE(backoff.Check(wrong));
        EXPECT_EQ(backoff.Failures(), 2);
        EXPECT_EQ(checks, 2);
    }
    EXPECT_EQ(Forms("PasswordFailures"), QStringLiteral("2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(FormsIni::Path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new start from the same folder: the row goes on and its whole wait runs again.
    TPasswordBackoff again(clock, state);
    EXPECT_EQ(again.Failures(), 2);
    EXPECT_EQ(again.RemainingMs(), TPasswordBackoff::DelayMs(2));
    EXPECT_FALSE(again.Check([&checks] { ++checks; return true; }));
    EXPECT_EQ(checks, 2);
    clock.Advance(TPasswordBackoff::DelayMs(2));
    EXPECT_TRUE(again.Check([] { return true; }));   // a right one ends the row, also in the file
    EXPECT_EQ(Forms("PasswordFailures"), QStringLiteral("0"));
    EXPECT_EQ(TPasswordBackoff(clock, state).RemainingMs(), 0);

    // Without a state file nothing is kept; a damaged count is taken within its range.
    EXPECT_EQ(TPasswordBackoff(clock).RemainingMs(), 0);
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CPass"), QStringLiteral("PasswordFailures"), QStringLiteral("5000"));
    EXPECT_EQ(TPasswordBackoff(clock, state).RemainingMs(), TPasswordBackoff::kMaxMs);
}
