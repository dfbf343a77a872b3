/*
 * Decides who may switch to all operations: it reads the stored password, checks a typed one,
 * slows repeated wrong tries and works out the resulting level and pages. TPasswordStore::Read
 * supplies the stored value that its Check compares through Password::Matches, replacing a
 * matching plain value with a digest. TPasswordBackoff wraps whatever check it is given and keeps
 * its failure count in memory and in a state file. ChangeLevel only returns the new level and
 * pages; the caller has to apply them.
 */
#include "OperationAuthority.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "SettingsRecords.h"
#include "SystemData.h"

#include <crypt.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QString kCPass = QStringLiteral("CPass");
const QString kLevel2Password = QStringLiteral("Level2Password");
const QString kSystem = QStringLiteral("System");
const QString kInitialPassword = QStringLiteral("InitialPassword");
const QString kUserLevel = QStringLiteral("UserLevel");
const QString kPasswordFailures = QStringLiteral("PasswordFailures");
const char kPrefix[] = "$y$";

// Equal bytes, in a time that does not depend on where they differ.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    const int n = std::max(a.size(), b.size());
    // A difference in length sets diff at once, yet the loop still runs over the longer array,
    // with 0 standing in for the missing bytes.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// crypt(3) of the phrase with the setting (a salt or a whole digest); empty on failure.
QByteArray Crypt(const QByteArray &phrase, const QByteArray &setting)
{
    // crypt reads a C string, so a phrase with a zero byte would be cut there and match its
    // shorter beginning.
    if (phrase.size() > Password::kMaxBytes || phrase.contains('\0'))
        return QByteArray();
    // crypt_data takes tens of kilobytes, so it goes on the heap rather than the stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *out = crypt_rn(phrase.constData(), setting.constData(), data.get(), int(sizeof(crypt_data)));
    // Failure tokens begin with "*"; a digest of the scheme begins with its prefix.
    if (!out || !QByteArray(out).startsWith(kPrefix))
        return QByteArray();
    return QByteArray(out);
}
}

bool IsAllOperationsMode()
{
    return SystemData && SystemData->UserLevel_ == LEVEL_ALL_OPERATIONS;
}

namespace Password {

bool IsDigest(const QString &value)
{
    return value.startsWith(QLatin1String(kPrefix));
}

QString Digest(const QString &password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    // No random bytes given: the library takes them from the system's source.
    if (!crypt_gensalt_rn(kPrefix, kCost, nullptr, 0, salt, int(sizeof salt)))
        return QString();
    return QString::fromLatin1(Crypt(password.toUtf8(), QByteArray(salt)));
}

bool Matches(const QString &typed, const QString &stored)
{
    if (!IsDigest(stored))
        return SameBytes(typed.toUtf8(), stored.toUtf8());
    // The whole digest serves as the setting: it holds the cost and salt it was made with, so
    // hashing the right password with it gives the same digest again.
    const QByteArray expected = stored.toLatin1();
    const QByteArray got = Crypt(typed.toUtf8(), expected);
    return !got.isEmpty() && SameBytes(got, expected);
}

}

TPasswordStore::TStored TPasswordStore::Read()
{
    TStored s;
    const TIniFile forms(FormsIni::Path());
    // The presence of the key decides, not its content: once it exists, the initial password no
    // longer applies.
    if (forms.ValueExists(kCPass, kLevel2Password)) {
        s.value = forms.ReadString(kCPass, kLevel2Password, QString());
        return s;
    }
    s.initial = true;
    const TIniFile main(MainSettingsFile());
    s.initialKeyPresent = main.ValueExists(kSystem, kInitialPassword);
    s.value = main.ReadString(kSystem, kInitialPassword, QStringLiteral("0"));
    return s;
}

bool TPasswordStore::Store(const QString &password)
{
    const QString digest = Password::Digest(password);
    // An empty digest means failure and must not be written, or it would replace the password in
    // force.
    if (digest.isEmpty())
        return false;
    return TIniFile(FormsIni::Path()).WriteString(kCPass, kLevel2Password, digest);
}

bool TPasswordStore::Check(const QString &typed, TStored &stored)
{
    if (!Password::Matches(typed, stored.value))
        return false;
    if (Password::IsDigest(stored.value))
        return true;
    // The plain value of an earlier installation: its digest takes its place now.
    const QString digest = Password::Digest(typed);
    // The password was right, so a digest that cannot be made, or a write that fails below, does
    // not change the answer; the plain value then stays and the next right check tries again.
    if (digest.isEmpty())
        return true;
    if (!stored.initial) {
        if (TIniFile(FormsIni::Path()).WriteString(kCPass, kLevel2Password, digest))
            stored.value = digest;
    } else if (stored.initialKeyPresent) {
        // The digest goes back to the key the value came from. When the main settings file names
        // no initial password, neither branch runs and nothing is written.
        if (TIniFile(MainSettingsFile()).WriteString(kSystem, kInitialPassword, digest))
            stored.value = digest;
    }
    return true;
}

TPasswordBackoff::TPasswordBackoff(IClock &clock, std::function<QString()> stateFile)
    : clock_(&clock), stateFile_(std::move(stateFile))
{
    const QString path = stateFile_ ? stateFile_() : QString();
    if (path.isEmpty())
        return;
    failures_ = TIniFile(path).ReadIntegerIn(kCPass, kPasswordFailures, 0, 0, kMaxKeptFailures);
    // The time of the last failure is not kept, only the count, so the full delay starts now: a
    // count of 3 waits 2000 ms.
    Arm();
}

TPasswordBackoff &TPasswordBackoff::Shared()
{
    // Read at first use, which is after the program folder is known.
    static TPasswordBackoff shared(SystemClock(), [] { return FormsIni::Path(); });
    return shared;
}

void TPasswordBackoff::SetClock(IClock &clock)
{
    // Taken from the old clock before the switch, because until_ means nothing on another clock's
    // scale. With 1500 ms left, the new end is the new clock's now plus 1500.
    const int64_t left = RemainingMs();
    clock_ = &clock;
    until_ = left > 0 ? clock_->NowMs() + left : 0;
}

void TPasswordBackoff::Arm()
{
    until_ = failures_ > 0 ? clock_->NowMs() + DelayMs(failures_) : 0;
}

void TPasswordBackoff::Keep() const
{
    const QString path = stateFile_ ? stateFile_() : QString();
    if (path.isEmpty())
        return;
    TIniFile ini(path);
    // Written only when it changes: a right password with no row behind it writes nothing.
    const QString kept = ini.ReadString(kCPass, kPasswordFailures, QStringLiteral("0"));
    // The count is compared as text, so a stored value written in another form, such as "03" for
    // 3, is written anew.
    if (kept != QString::number(failures_))
        ini.WriteInteger(kCPass, kPasswordFailures, failures_);
}

int64_t TPasswordBackoff::DelayMs(int failures)
{
    if (failures <= 0)
        return 0;
    int64_t delay = kFirstMs;
    // Failures 1 to 4 give 500, 1000, 2000 and 4000 ms. Stopping at the maximum also keeps the
    // doubling from overflowing at high counts.
    for (int i = 1; i < failures && delay < kMaxMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxMs);
}

int64_t TPasswordBackoff::RemainingMs() const
{
    const int64_t left = until_ - clock_->NowMs();
    return left > 0 ? left : 0;
}

bool TPasswordBackoff::Check(const std::function<bool()> &check)
{
    if (RemainingMs() > 0)
        return false;
    // The count is cleared before Keep runs, so the state file gets the 0 and a new start does not
    // wait.
    if (check()) {
        Reset();
        Keep();
        return true;
    }
    if (failures_ < kMaxKeptFailures)
        ++failures_;
    // Arm comes after the increment, so the first failure already waits 500 ms.
    Arm();
    Keep();
    return false;
}

void TPasswordBackoff::Reset()
{
    failures_ = 0;
    until_ = 0;
}

namespace Authority {

TAuthorityPages InitialPages()
{
    return TAuthorityPages();
}

// Starts from the current level and pages and changes only what the selection calls for. A refused
// change therefore keeps the level, pas2Visible and staItems as they were and only hides the
// Password and Starting pages.
TLevelChange ChangeLevel(int selected, const std::function<bool()> &passwordRight, int level, int levelAtStart,
                         const TAuthorityPages &pages)
{
    TLevelChange c;
    c.level = level;
    c.pages = pages;
    switch (selected) {
    case LEVEL_MONITOR_ONLY:
        c.level = LEVEL_MONITOR_ONLY;
        c.pages.passwordPage = false;
        c.pages.pas2Visible = false;
        c.pages.staItems = 1;
        break;
    case LEVEL_ALL_OPERATIONS:
        // A missing passwordRight function counts as a wrong password.
        if (!passwordRight || !passwordRight()) {
            c.message = 30;
            c.pages.passwordPage = false;
            c.pages.startingPage = false;
            return c;
        }
        c.pages.pas2Visible = true;
        c.pages.staItems = 2;
        c.level = LEVEL_ALL_OPERATIONS;
        break;
    default:
        c.message = 30;
        c.pages.passwordPage = false;
        c.pages.startingPage = false;
        return c;
    }
    // Reached only after an accepted selection; the Password page then shows for all operations
    // alone, the Starting page for both levels.
    c.pages.passwordPage = c.level == LEVEL_ALL_OPERATIONS;
    c.pages.startingPage = true;
    // A level at start that Sta does not offer selects its last item, as a radio group does.
    c.pages.staIndex = std::clamp(levelAtStart, 0, c.pages.staItems - 1);
    return c;
}

bool WriteLevelAtStart(int level)
{
    const bool ok = TIniFile(MainSettingsFile()).WriteInteger(kSystem, kUserLevel, level);
    // The copy in memory follows only a successful write, so it does not run ahead of the file.
    if (ok && SystemData)
        SystemData->UserLevelAtStart_ = level;
    return ok;
}

}
