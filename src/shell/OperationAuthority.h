#pragma once
// Operation authority: the two user levels, the password of "All operations" kept as a salted
// one-way digest, and what the authority window's OK buttons do to the level and its pages.
//
// Windows that can change a unit call IsAllOperationsMode() when shown and show their Transmit or
// Write controls only while it is true; the widget helper in OperationAuthorityUi.h does that for
// every window through the form base's shown hook.
#include "Clock.h"

#include <QString>

#include <functional>

enum : int { LEVEL_MONITOR_ONLY = 0, LEVEL_ALL_OPERATIONS = 1 };

// True while the current level of TSystemData is "All operations" (false without TSystemData).
bool IsAllOperationsMode();

namespace Password {
// yescrypt cost: one check takes tens of milliseconds, so guessing stays slow.
constexpr unsigned long kCost = 3;
// A password longer than this (in UTF-8 bytes) is refused by the digest.
constexpr int kMaxBytes = 256;

// A stored value in the digest form, told by the scheme's prefix ("$y$").
bool IsDigest(const QString &value);
// The digest of the password with a fresh salt; empty when it could not be made.
QString Digest(const QString &password);
// Whether typed is the password stored: against a digest through the same scheme, against a
// plain value (an earlier installation's) as it stands; compared in constant time.
bool Matches(const QString &typed, const QString &stored);
}

// Where the password lives: Level2Password of section CPass in Forms.din; while that key is
// missing, the installation's initial password, InitialPassword of section System in the main
// settings file ("0" when that is missing too). Either may be plain or a digest.
class TPasswordStore {
public:
    struct TStored {
        QString value;
        bool initial = false;               // the initial password applies
        bool initialKeyPresent = false;     // ... and the main settings file names it
    };
    static TStored Read();
    // The digest of the password as Level2Password; false when the digest or the write failed.
    static bool Store(const QString &password);
    // Checks typed against what was read. A plain value that matches is replaced by its digest at
    // once, so no plain text stays in the file.
    static bool Check(const QString &typed, TStored &stored);
};

// Wrong passwords in a row make guessing slow: after the n-th failure in a row no check is made
// for DelayMs(n) (0.5 s, doubling up to 4 s); a right password ends the row. The program keeps
// one, so closing and reopening the window does not reset it, and the row is kept in a state
// file (PasswordFailures of section CPass in Forms.din, which is its owner's only), so a new
// start does not reset it either: a row read back waits its whole delay again from the start.
class TPasswordBackoff {
public:
    // stateFile gives the file that keeps the row (nothing kept when it is empty or not given);
    // the row it holds now is read back at once.
    explicit TPasswordBackoff(IClock &clock = SystemClock(), std::function<QString()> stateFile = {});
    // The program's one, kept in the Forms.din of the program folder.
    static TPasswordBackoff &Shared();
    // The wait still to run stays as long on the new clock.
    void SetClock(IClock &clock);

    static constexpr int64_t kFirstMs = 500;
    static constexpr int64_t kMaxMs = 4000;
    static int64_t DelayMs(int failures);
    // How long checks are still refused (0: a check may run now).
    int64_t RemainingMs() const;
    int Failures() const { return failures_; }
    // Runs check unless backing off. False without running it while backing off (that try does
    // not lengthen the wait), false after a failed check (which does), true after a right one.
    bool Check(const std::function<bool()> &check);
    // Forgets the row in memory (the state file is left as it is).
    void Reset();

    static constexpr int kMaxKeptFailures = 1000;   // a count read back beyond it is taken as it

private:
    void Arm();
    void Keep() const;

    IClock *clock_;
    std::function<QString()> stateFile_;
    int failures_ = 0;
    int64_t until_ = 0;
};

// What the authority window shows besides the User page.
struct TAuthorityPages {
    bool passwordPage = false;  // "Password": registration of a new password
    bool startingPage = false;  // "Starting": the level at start
    bool pas2Visible = false;   // Pas2 and its label
    int staItems = 2;           // 1: Sta offers only "Monitor only"
    int staIndex = -1;          // Sta's selection, -1 none
};

struct TLevelChange {
    int level = LEVEL_MONITOR_ONLY;
    int message = 0;            // 30 after a wrong password or no selection, else 0
    TAuthorityPages pages;
};

namespace Authority {
// The pages when the window is shown: only the User page.
TAuthorityPages InitialPages();
// The User page's OK. selected: Usr's item (-1 none, 0 "Monitor only", 1 "All operations");
// passwordRight is asked only for "All operations".
TLevelChange ChangeLevel(int selected, const std::function<bool()> &passwordRight, int level, int levelAtStart,
                         const TAuthorityPages &pages);
// The Starting page's OK: UserLevel of section System written at once and kept as the level at
// start. False when the file could not be written.
bool WriteLevelAtStart(int level);
}
