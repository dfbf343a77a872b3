// The folder settings window and the operation authority window offscreen, and how windows that
// can change a unit follow the level.
#include "ShellWindowRig.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "OperationAuthorityUi.h"
#include "Sound.h"
#include "Utils.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCFold.h"
#include "VMKMasterCPass.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <cstring>
#include <sys/stat.h>

namespace {
using FolderWindow = ShellWindowRig;
using AuthorityWindow = ShellWindowRig;

// Takes the place of the real sound, so a refused entry can be checked by its count of beeps.
struct TCountingSound : ISound {
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// Opens the window the way a user does, through its menu item. The result is null if no window
// came up, so callers check it before use.
TCFold *OpenFolder(TMain &main)
{
    EXPECT_TRUE(main.ClickMenuItem(6014));
    return CFold.data();
}

TCPass *OpenAuthority(TMain &main)
{
    EXPECT_TRUE(main.ClickMenuItem(6040));
    return CPass.data();
}

// Sends a left button release without a press, which is enough to bring up the keypad. The event
// is handled inside sendEvent, so with a modal keypad this returns only after the keypad has
// closed.
void Release(QWidget *w)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
}

TEST_F(FolderWindow, OkStoresTheControlsAndPassesTheArea)
{
    // Set before the window opens, because it fills its controls from the settings at that time.
    // Areas are stored from 0 and shown from 1, so the stored 1 appears as "2".
    sd->Folder_.WriteStopRemainderSize = 500;
    sd->Folder_.AreaNumber = 1;
    Start();
    TCFold *fold = OpenFolder(*main);
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->windowTitle(), QStringLiteral("Folder"));
    EXPECT_EQ(fold->DataSave_->text(), sd->Folder_.DataSave);
    EXPECT_EQ(fold->WSSize_->text(), QStringLiteral("500"));
    EXPECT_TRUE(fold->WSSize_->isReadOnly());
    EXPECT_EQ(fold->AreaNumber_->currentText(), QStringLiteral("2"));

    const QString data2 = folder.File("Data2");
    // Typed without a final "/". OK has to create the folder and add the "/" to the stored name.
    fold->DataSave_->setText(data2);
    fold->WSCheck_->setChecked(true);
    fold->FUCheck_->setChecked(true);
    fold->FUTime_->setText(QStringLiteral("6"));
    fold->AreaNumber_->setCurrentIndex(2);                     // shown as "3"
    // Button 1 is OK, 2 is Cancel and 3 opens the folder dialog.
    fold->BitBtnClick(1);
    EXPECT_TRUE(box.texts.isEmpty());
    EXPECT_EQ(sd->Folder_.DataSave, data2 + QLatin1Char('/'));
    EXPECT_TRUE(QDir(data2).exists());
    EXPECT_EQ(sd->Folder_.WriteStepCheck, 1);
    // Not edited here, so 500 has made the trip from the settings to the text and back unchanged.
    EXPECT_EQ(sd->Folder_.WriteStopRemainderSize, 500);
    EXPECT_EQ(sd->Folder_.FileUpdateCheck, 1);
    EXPECT_EQ(sd->Folder_.FileUpdateTime, 6);
    EXPECT_EQ(sd->Folder_.AreaNumber, 2);
    // The host gets the stored number, not the shown "3".
    EXPECT_EQ(host.calls.last(), QStringLiteral("area 2"));
    // A closed window is freed only later; this carries out the deletion, after which CFold is
    // null and the window can be opened anew.
    DeleteClosed();
    EXPECT_TRUE(CFold.isNull());
    // Stored in the settings object only; FolderSetting.din follows at the program's end.
    EXPECT_FALSE(QFileInfo::exists(folder.File("FolderSetting.din")));

    // A folder given with its "/" is stored as it stands; the area list shows the stored area.
    fold = OpenFolder(*main);
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->AreaNumber_->currentText(), QStringLiteral("3"));
    const QString data3 = folder.File("Data3/");
    fold->DataSave_->setText(data3);
    fold->BitBtnClick(1);
    // The name already ended in "/", so no second one is added.
    EXPECT_EQ(sd->Folder_.DataSave, data3);
}

TEST_F(FolderWindow, UnusableFolderGives29AndChangesNothing)
{
    // An ordinary file where a folder is expected: "plain" itself is no folder, and nothing can be
    // created below it.
    WriteFile("plain", "not a folder");
    Start();
    // A copy, so the checks below compare with the values from before the first try.
    const FFOLDER before = sd->Folder_;
    TCFold *fold = OpenFolder(*main);
    ASSERT_NE(fold, nullptr);
    const char *const bad[] = {"plain/Data", "plain", "Data/relative"};
    for (const char *b : bad) {
        // The relative name goes in as it stands, since being relative is what makes it unusable.
        // The other two become full paths in the test folder.
        fold->DataSave_->setText(strcmp(b, "Data/relative") == 0 ? QString::fromLatin1(b) : folder.File(QLatin1String(b)));
        // Other controls are changed along with the bad folder, to show that OK stores all of them
        // or none.
        fold->WSCheck_->setChecked(true);
        fold->AreaNumber_->setCurrentIndex(3);
        fold->BitBtnClick(1);
    }
    EXPECT_EQ(Messages(), (QList<int>{29, 29, 29}));
    DeleteClosed();
    // After message 29 the window stays open, so the user can correct the folder.
    ASSERT_FALSE(CFold.isNull());
    EXPECT_TRUE(fold->isVisible());
    EXPECT_EQ(sd->Folder_.DataSave, before.DataSave);
    EXPECT_EQ(sd->Folder_.WriteStepCheck, 0);
    EXPECT_EQ(sd->Folder_.AreaNumber, 0);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("area 3")));

    // Cancel stores nothing either.
    fold->DataSave_->setText(folder.File("Data4"));
    fold->BitBtnClick(2);
    DeleteClosed();
    EXPECT_TRUE(CFold.isNull());
    EXPECT_EQ(sd->Folder_.DataSave, before.DataSave);
    // The folder is created by OK, not while its name is being typed.
    EXPECT_FALSE(QDir(folder.File("Data4")).exists());
}

TEST_F(FolderWindow, NumberEditsUseTheKeypadAndTheFolderDialog)
{
    TCountingSound sound;
    // The seam keeps a pointer to this local object, so it has to be reset before the test ends.
    SoundSeam::Set(&sound);
    Start();
    TCFold *fold = OpenFolder(*main);
    ASSERT_NE(fold, nullptr);
    QString shown;
    bool stillOpen = false;
    // Armed before the release below, because the keypad holds up the test while it is open. The
    // timer fires inside the keypad's own event loop and types from there.
    QTimer::singleShot(0, [&] {
        ASSERT_FALSE(AKeyN.isNull());
        shown = AKeyN->windowTitle() + QLatin1Char('|') + AKeyN->Ran_->text();
        // One above the upper limit of 21000, so Enter has to beep once and leave the keypad open.
        for (char c : QByteArray("21001"))
            AKeyN->FormKeyPress(c);
        AKeyN->FormKeyPress(KeypadKey::Enter);
        stillOpen = AKeyN && AKeyN->isVisible();
        AKeyN->FormKeyPress(KeypadKey::Esc);
        AKeyN->FormKeyPress(KeypadKey::Esc);
    });
    Release(fold->WSSize_);
    EXPECT_EQ(shown, QStringLiteral("Size|0 to 21000 MB"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(sound.beeps, 1);
    // The refused 21001 was left with Esc, so the edit still has its old value.
    EXPECT_EQ(fold->WSSize_->text(), QStringLiteral("0"));
    QTimer::singleShot(0, [&] {
        shown = AKeyN ? AKeyN->windowTitle() + QLatin1Char('|') + AKeyN->Ran_->text() : QString();
        // 12 is the upper limit itself, which is accepted.
        for (char c : QByteArray("12"))
            AKeyN->FormKeyPress(c);
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    Release(fold->FUTime_);
    // The unit comes after the range; there is none here, so only the space before it remains.
    EXPECT_EQ(shown, QStringLiteral("Time|0 to 12 "));
    EXPECT_EQ(fold->FUTime_->text(), QStringLiteral("12"));
    SoundSeam::Set(nullptr);

    QString title, start;
    QString answer = folder.File("Chosen");
    // Stands in for the folder dialog and records what it was given. It holds references to locals
    // of this test, so it is removed at the end; answer is read at each call and can change in
    // between.
    FolderDialogSeam() = [&](QWidget *, const QString &t, const QString &s) {
        title = t;
        start = s;
        return answer;
    };
    fold->DataSave_->setText(folder.File("Old/"));
    fold->BitBtnClick(3);
    EXPECT_EQ(title, QStringLiteral("Select folder"));
    // The dialog gets its start folder without the final "/", and the chosen folder gets one
    // added.
    EXPECT_EQ(start, folder.File("Old"));
    EXPECT_EQ(fold->DataSave_->text(), folder.File("Chosen/"));
    answer.clear();                                             // cancelled
    fold->BitBtnClick(3);
    EXPECT_EQ(fold->DataSave_->text(), folder.File("Chosen/"));
    FolderDialogSeam() = nullptr;
}

// Both have a single border: minimise and close, never maximise.
TEST_F(FolderWindow, SingleBorderWindowsOfferMinimiseAndCloseOnly)
{
    Start();
    // The casts give both entries one type, which the braced list needs.
    for (QWidget *w : {static_cast<QWidget *>(OpenFolder(*main)), static_cast<QWidget *>(OpenAuthority(*main))}) {
        ASSERT_NE(w, nullptr);
        const Qt::WindowFlags f = w->windowFlags();
        EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint)) << qPrintable(w->objectName());
        EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint)) << qPrintable(w->objectName());
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint)) << qPrintable(w->objectName());
    }
}

TEST_F(AuthorityWindow, PagesFollowTheLevelAndThePassword)
{
    Start();
    TCPass *pass = OpenAuthority(*main);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->windowTitle(), QStringLiteral("Operation authority"));
    // At level 0 only the User page is offered at first.
    EXPECT_FALSE(pass->PageControl1_->isTabVisible(1));
    EXPECT_FALSE(pass->PageControl1_->isTabVisible(2));
    EXPECT_EQ(pass->UsrIndex(), 0);
    EXPECT_FALSE(pass->Pas_->isVisible());
    EXPECT_EQ(pass->Pas_->echoMode(), QLineEdit::Password);

    pass->Usr1_->click();
    EXPECT_TRUE(pass->Pas_->isVisible());
    pass->Pas_->setText(QStringLiteral("1"));
    pass->BitBtnClick(1);
    // A wrong password gives message 30 and leaves the level alone.
    EXPECT_EQ(Messages(), QList<int>{30});
    EXPECT_EQ(sd->UserLevel_, 0);
    EXPECT_FALSE(pass->PageControl1_->isTabVisible(1));
    // The wrong password started a wait in which no other is accepted. Moving the clock by the
    // longest wait ends it, whatever its length.
    clock.Advance(TPasswordBackoff::kMaxMs);

    // Without Level2Password the initial password applies: "0".
    pass->Pas_->setText(QStringLiteral("0"));
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_TRUE(IsAllOperationsMode());
    EXPECT_TRUE(pass->PageControl1_->isTabVisible(1));
    EXPECT_TRUE(pass->PageControl1_->isTabVisible(2));
    // Asked relative to its group, because isVisible would also be false just for being on a page
    // that is not in front.
    EXPECT_TRUE(pass->Sta1_->isVisibleTo(pass->Sta_));
    EXPECT_EQ(pass->StaIndex(), 0);
    EXPECT_EQ(Messages(), QList<int>{30});

    // A new password, stored as a digest only.
    pass->Pas2_->setText(QStringLiteral("Line-3"));
    // Button 2 stores the new password and message 10 confirms it; button 3 does the same for the
    // level at start.
    pass->BitBtnClick(2);
    EXPECT_EQ(Messages(), (QList<int>{30, 10}));
    // Read back from the file through a new object, so this is what was really written.
    const QString stored = TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CPass"), QStringLiteral("Level2Password"), QString());
    EXPECT_TRUE(Password::IsDigest(stored));
    EXPECT_FALSE(stored.contains(QLatin1String("Line-3")));

    // "All operations" at start: written at once.
    pass->Sta1_->click();
    pass->BitBtnClick(3);
    EXPECT_EQ(Messages(), (QList<int>{30, 10, 10}));
    EXPECT_EQ(TIniFile(MainSettingsFile()).ReadInteger(QStringLiteral("System"), QStringLiteral("UserLevel"), -1), 1);

    // A wrong password at level 1 keeps level 1.
    pass->Pas_->setText(QStringLiteral("0"));
    // "0" was right until "Line-3" was stored, and is now a wrong password like any other.
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_EQ(Messages().last(), 30);

    // Back to "Monitor only": no password, and Sta offers only "Monitor only".
    pass->Usr0_->click();
    EXPECT_FALSE(pass->Pas_->isVisible());
    // The wait from the wrong password above is still running, but going down to level 0 needs no
    // password and is not held up by it.
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 0);
    EXPECT_FALSE(pass->PageControl1_->isTabVisible(1));
    // Unlike at the first opening, page 2 stays, with its choice cut down to "Monitor only".
    EXPECT_TRUE(pass->PageControl1_->isTabVisible(2));
    EXPECT_FALSE(pass->Sta1_->isVisibleTo(pass->Sta_));
    EXPECT_EQ(pass->StaIndex(), 0);
    // The four are 30, 10, 10 and 30, so the step down gave no message.
    EXPECT_EQ(Messages().size(), 4);

    // Nothing selected on the User page: message 30.
    pass->SetUsrIndex(-1);
    // No choice gives the same message as a wrong password.
    pass->BitBtnClick(1);
    EXPECT_EQ(Messages().last(), 30);
    EXPECT_EQ(Messages().size(), 5);
}

TEST_F(AuthorityWindow, ClosingStoresATypedPasswordAndAPlainOneBecomesADigest)
{
    // A password in plain text, written before the program starts, as an existing file may hold
    // it.
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CPass"), QStringLiteral("Level2Password"), QStringLiteral("7"));
    Start();
    TCPass *pass = OpenAuthority(*main);
    ASSERT_NE(pass, nullptr);
    pass->Usr1_->click();
    pass->Pas_->setText(QStringLiteral("0"));                  // the initial password no longer applies
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 0);
    // Without this the right password below would fall into the wait from the wrong one.
    clock.Advance(TPasswordBackoff::kMaxMs);
    pass->Pas_->setText(QStringLiteral("7"));
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 1);
    auto storedNow = [] {
        return TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CPass"), QStringLiteral("Level2Password"), QString());
    };
    // The plain text has been replaced by a digest of the same password, so "7" still fits.
    EXPECT_TRUE(Password::IsDigest(storedNow()));
    EXPECT_TRUE(Password::Matches(QStringLiteral("7"), storedNow()));

    pass->Pas2_->setText(QStringLiteral("typed"));
    // Button 2 was not used, so it is the closing itself that has to store the typed password.
    pass->BitBtnClick(4);
    DeleteClosed();
    EXPECT_TRUE(CPass.isNull());
    EXPECT_TRUE(Password::Matches(QStringLiteral("typed"), storedNow()));
    // Position written beside it; the current level stays as set and is not written.
    EXPECT_TRUE(TIniFile(FormsIni::Path()).ValueExists(QStringLiteral("CPass"), QStringLiteral("FormTop")));
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_FALSE(TIniFile(MainSettingsFile()).ValueExists(QStringLiteral("System"), QStringLiteral("UserLevel")));

    // Closing with an empty Pas2 stores nothing.
    const QString before = storedNow();
    pass = OpenAuthority(*main);
    ASSERT_NE(pass, nullptr);
    // The window opens on the level now in force, not on the first choice.
    EXPECT_EQ(pass->UsrIndex(), 1);
    EXPECT_TRUE(pass->Pas2_->text().isEmpty());
    pass->close();
    // The stored text itself is compared, so even a new digest of the same password would be
    // noticed.
    EXPECT_EQ(storedNow(), before);
}

namespace {
// A window with a Transmit button, as every window that changes a unit has.
class TTransmitWindow : public TVmkForm {
public:
    explicit TTransmitWindow(QWidget *owner) : TVmkForm(owner, QStringLiteral("CTransmitTest"))
    {
        Transmit = MakeControl<QPushButton>(this, "BitBtn_Transmit", "TBitBtn", QStringLiteral("Transmit"));
        Write = MakeControl<QPushButton>(this, "BitBtn_Write", "TBitBtn", QStringLiteral("Write"));
        Write->move(0, 40);
        // Without a second argument the control is hidden when the level does not allow it; with
        // Disable it stays in sight but greyed. One button of each kind covers both.
        MarkUnitChanging(Transmit);
        MarkUnitChanging(Write, TUnitChanging::Disable);
        FormCreated();
    }
    QPushButton *Transmit = nullptr;
    QPushButton *Write = nullptr;
};
}

TEST_F(AuthorityWindow, UnitChangingControlsFollowTheLevelWhenShown)
{
    Start();                                                    // installs the shown hook
    // Builds a new window each time, because the level is applied when a window is shown.
    auto shown = [this] {
        auto *w = new TTransmitWindow(main.get());
        main->ShowChild(w);
        return w;
    };
    TTransmitWindow *w = shown();
    EXPECT_FALSE(w->Transmit->isVisible());
    EXPECT_TRUE(w->Write->isVisible());
    EXPECT_FALSE(w->Write->isEnabled());

    // A change of level reaches the windows shown after it.
    sd->UserLevel_ = LEVEL_ALL_OPERATIONS;
    // Setting the level tells no one, so the window already open keeps its buttons as they were.
    EXPECT_FALSE(w->Transmit->isVisible());
    w->close();
    DeleteClosed();
    w = shown();
    EXPECT_TRUE(w->Transmit->isVisible());
    EXPECT_TRUE(w->Write->isEnabled());
    // What the window wants for itself still holds.
    SetUnitChangingWanted(w->Transmit, false);
    EXPECT_FALSE(w->Transmit->isVisible());
    // Showing the window again applies the level once more, which must not bring back a button the
    // window does not want.
    w->hide();
    w->show();
    EXPECT_FALSE(w->Transmit->isVisible());
    SetUnitChangingWanted(w->Transmit, true);
    EXPECT_TRUE(w->Transmit->isVisible());
    sd->UserLevel_ = LEVEL_MONITOR_ONLY;
    // The button is wanted, but the level no longer allows it, and it appears only when both
    // agree. The call looks at the current level at once, so no new showing is needed here.
    SetUnitChangingWanted(w->Transmit, true);
    EXPECT_FALSE(w->Transmit->isVisible());
}

TEST_F(AuthorityWindow, WrongPasswordsInARowWaitLongerAndTheRightOneWaitsToo)
{
    Start();
    TCPass *pass = OpenAuthority(*main);
    ASSERT_NE(pass, nullptr);
    pass->Usr1_->click();
    int64_t waited = 0;
    // The wait starts at 500 ms and doubles with each wrong password up to 4000, where it stays:
    // 500, 1000, 2000, 4000, 4000.
    for (int64_t want : {500, 1000, 2000, 4000, 4000}) {
        pass->Pas_->setText(QStringLiteral("wrong"));
        pass->BitBtnClick(1);
        EXPECT_EQ(sd->UserLevel_, 0);
        EXPECT_EQ(TPasswordBackoff::Shared().RemainingMs(), want);
        EXPECT_FALSE(pass->BitBtn_UserOK_->isEnabled());
        // The right password is not even checked while the wait runs.
        pass->Pas_->setText(QStringLiteral("0"));
        // One millisecond short of the end, so even the right password is refused with message 30.
        // That try does not count as a failure; if it did, the second wait would already be longer
        // than 1000.
        clock.Advance(want - 1);
        pass->BitBtnClick(1);
        EXPECT_EQ(sd->UserLevel_, 0) << want;
        EXPECT_EQ(Messages().last(), 30);
        // The last millisecond ends the wait, so the next wrong password is checked and starts the
        // next, longer one.
        clock.Advance(1);
        waited += want;
    }
    EXPECT_EQ(waited, 11500);
    // Closing and opening the window again does not end the wait.
    pass->Pas_->setText(QStringLiteral("wrong"));
    pass->BitBtnClick(1);
    // The wait is kept in the shared TPasswordBackoff, not in the window, so the new window is
    // bound by it too.
    pass->close();
    DeleteClosed();
    pass = OpenAuthority(*main);
    ASSERT_NE(pass, nullptr);
    pass->Usr1_->click();
    pass->Pas_->setText(QStringLiteral("0"));
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 0);
    clock.Advance(TPasswordBackoff::kMaxMs);
    pass->BitBtnClick(1);
    EXPECT_EQ(sd->UserLevel_, 1);
    EXPECT_EQ(TPasswordBackoff::Shared().Failures(), 0);   // a right one ends the row
}

TEST_F(AuthorityWindow, FormsFileKeepsThePasswordForItsOwnerOnly)
{
    // stat and chmod take the name as bytes in the file system's encoding.
    const QByteArray path = QFile::encodeName(FormsIni::Path());
    // An earlier file readable by everyone is narrowed by the next write; a new one starts narrow.
    ASSERT_TRUE(TIniFile(FormsIni::Path()).WriteString(QStringLiteral("Main"), QStringLiteral("FormTop"), QStringLiteral("1")));
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // The mask leaves out the file type bits. 0600 lets the owner read and write and gives others
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Opened up on purpose, to stand for the earlier file; storing the password has to close it
    // again.
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    ASSERT_TRUE(TPasswordStore::Store(QStringLiteral("Line-3")));
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Every later rewrite keeps it so.
    ASSERT_TRUE(TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CPass"), QStringLiteral("FormTop"), QStringLiteral("5")));
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Settings files without a secret keep the mode they have.
    const QString otherPath = ProgramFolder::File(QStringLiteral("Input.din"));
    const QByteArray other = QFile::encodeName(otherPath);
    ASSERT_TRUE(TIniFile(otherPath).WriteString(QStringLiteral("System"), QStringLiteral("X"), QStringLiteral("1")));
    // The same mode as the forms file was given above, but here the next write has to leave it
    // alone.
    ASSERT_EQ(::chmod(other.constData(), 0644), 0);
    ASSERT_TRUE(TIniFile(otherPath).WriteString(QStringLiteral("System"), QStringLiteral("X"), QStringLiteral("2")));
    ASSERT_EQ(::stat(other.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}
