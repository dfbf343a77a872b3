/*
 * Switches the user between the monitor-only and all-operations levels, registers a password and
 * sets the level a start begins with. The constructor builds three tabs and gives each button a
 * tag, by which its clicks reach BitBtnClick. Showing the window loads the stored password into
 * stored_ and the layout into pages_, which ShowPages turns into visible tabs and controls. The
 * User page's OK runs ChangeLevel: Authority decides, the resulting level goes to SystemData and
 * the pages it returns are shown. Text left in Pas2 is stored on closing.
 */
#include "VMKMasterCPass.h"

#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

QPointer<TCPass> CPass;

namespace {
// Tab positions in the order the constructor calls page(). ShowPages hides tabs by these numbers,
// so both must change together.
enum { kUserPage = 0, kPasswordPage = 1, kStartingPage = 2 };

// Without a Msge object the message is dropped, so callers must not depend on the user having seen
// it.
void ShowMessage(int n, bool warning)
{
    if (!Msge)
        return;
    if (warning)
        Msge->Warning(n);
    else
        Msge->Information(n);
}
}

TCPass::TCPass(QWidget *owner) : TVmkForm(owner, QStringLiteral("CPass"))
{
    setWindowTitle(QStringLiteral("Operation authority"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    PageControl1_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl1_->setGeometry(8, 8, 300, 214);
    auto page = [this](const char *name, const char *caption) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        w->setProperty("vclClass", QStringLiteral("TTabSheet"));
        PageControl1_->addTab(w, QString::fromLatin1(caption));
        return w;
    };
    // The ids 0 and 1 given to the two buttons are used as level values: UsrIndex is compared with
    // LEVEL_ALL_OPERATIONS and StaIndex is passed to WriteLevelAtStart. Reordering the buttons
    // means keeping these ids.
    auto radioGroup = [](QWidget *parent, const char *name, const char *caption, QRadioButton **first,
                         QRadioButton **second, QButtonGroup **group) {
        auto *box = MakeControl<QGroupBox>(parent, name, "TRadioGroup", QString::fromLatin1(caption));
        *first = new QRadioButton(QStringLiteral("Monitor only"), box);
        (*first)->setGeometry(14, 22, 240, 20);
        *second = new QRadioButton(QStringLiteral("All operations"), box);
        (*second)->setGeometry(14, 46, 240, 20);
        *group = new QButtonGroup(box);
        (*group)->addButton(*first, 0);
        (*group)->addButton(*second, 1);
        return box;
    };

    QWidget *user = page("TabSheet1", "User");
    Usr_ = radioGroup(user, "Usr", "Operation mode", &Usr0_, &Usr1_, &usrGroup_);
    Usr_->setGeometry(10, 8, 276, 76);
    Label_Pas_ = MakeControl<QLabel>(user, "Label1", "TLabel", QStringLiteral("Password:"));
    Label_Pas_->setGeometry(12, 98, 100, 20);
    Pas_ = MakeControl<QLineEdit>(user, "Pas", "TEdit");
    Pas_->setEchoMode(QLineEdit::Password);
    // The edit counts characters while the limit is in bytes. A quarter of it leaves four bytes
    // for each character, the most UTF-8 needs for one.
    Pas_->setMaxLength(Password::kMaxBytes / 4);
    Pas_->setGeometry(112, 96, 174, 24);
    BitBtn_UserOK_ = MakeControl<QPushButton>(user, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn_UserOK_->setGeometry(202, 140, 84, 28);
    BitBtn_UserOK_->setProperty("Tag", 1);
    // idClicked comes from the user's clicks, not from setChecked, which is why SetUsrIndex calls
    // RadioGroupClick itself.
    connect(usrGroup_, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });

    QWidget *password = page("TabSheet2", "Password");
    auto *group = MakeControl<QGroupBox>(password, "GroupBox1", "TGroupBox", QStringLiteral("Password registration"));
    group->setGeometry(10, 8, 276, 76);
    Label_Pas2_ = MakeControl<QLabel>(group, "Label2", "TLabel", QStringLiteral("All operations:"));
    Label_Pas2_->setGeometry(12, 32, 100, 20);
    Pas2_ = MakeControl<QLineEdit>(group, "Pas2", "TEdit");
    Pas2_->setEchoMode(QLineEdit::Password);
    Pas2_->setMaxLength(Password::kMaxBytes / 4);
    Pas2_->setGeometry(112, 30, 150, 24);
    BitBtn_PasswordOK_ = MakeControl<QPushButton>(password, "BitBtn2", "TBitBtn", QStringLiteral("OK"));
    BitBtn_PasswordOK_->setGeometry(202, 140, 84, 28);
    BitBtn_PasswordOK_->setProperty("Tag", 2);

    QWidget *starting = page("TabSheet3", "Starting");
    Sta_ = radioGroup(starting, "Sta", "User level at the time of starting", &Sta0_, &Sta1_, &staGroup_);
    Sta_->setGeometry(10, 8, 276, 76);
    BitBtn_StartingOK_ = MakeControl<QPushButton>(starting, "BitBtn3", "TBitBtn", QStringLiteral("OK"));
    BitBtn_StartingOK_->setGeometry(202, 140, 84, 28);
    BitBtn_StartingOK_->setProperty("Tag", 3);

    BitBtn_Close_ = MakeControl<QPushButton>(this, "BitBtn4", "TBitBtn", QStringLiteral("Close"));
    BitBtn_Close_->setGeometry(224, 230, 84, 28);
    BitBtn_Close_->setProperty("Tag", 4);
    for (QPushButton *b : {BitBtn_UserOK_, BitBtn_PasswordOK_, BitBtn_StartingOK_, BitBtn_Close_}) {
        // The tag is read once and captured by value, so changing a button's Tag property later
        // does not change what it does.
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }

    // Single border, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(316, 266);
    CPass = this;
    FormCreated();
}

TCPass::~TCPass()
{
    // The test keeps an older window from clearing the pointer of a newer one that has taken its
    // place.
    if (CPass == this)
        CPass = nullptr;
}

void TCPass::FormShow()
{
    ReadWriteSettings(0);
    pages_ = Authority::InitialPages();
    ShowPages();
    SetUsrIndex(SystemData ? SystemData->UserLevel_ : LEVEL_MONITOR_ONLY);
    // FormCloseQuery stores whatever Pas2 holds, so the field must start empty; leftover text
    // would become the password on closing.
    Pas2_->clear();
}

// A failed store is reported with message 9 but does not hold the window open: the answer is true
// either way.
bool TCPass::FormCloseQuery()
{
    // A password typed into Pas2 is kept even without the page's OK.
    if (!ReadWriteSettings(1))
        ShowMessage(9, true);
    return true;
}

bool TCPass::ReadWriteSettings(int mode)
{
    if (mode == 0) {
        stored_ = TPasswordStore::Read();
        return true;
    }
    // Here an empty field means that nothing was typed and counts as success. The Password page's
    // OK does not pass this test and does store an empty text.
    if (Pas2_->text().isEmpty())
        return true;
    if (!TPasswordStore::Store(Pas2_->text()))
        return false;
    // Read back so that stored_, which ChangeLevel checks against, matches the password just
    // registered without reopening the window.
    stored_ = TPasswordStore::Read();
    return true;
}

// Gives -1 when no button of the group is checked; the Starting page's OK relies on that.
int TCPass::Checked(QButtonGroup *group)
{
    return group->checkedId();
}

// An index that no button has, such as -1, leaves the whole group unchecked.
void TCPass::Select(QButtonGroup *group, int index)
{
    // An exclusive group cannot uncheck its last button by itself.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == index);
    group->setExclusive(true);
}

int TCPass::UsrIndex() const { return Checked(usrGroup_); }
int TCPass::StaIndex() const { return Checked(staGroup_); }

void TCPass::SetUsrIndex(int index)
{
    Select(usrGroup_, index);
    RadioGroupClick();
}

void TCPass::RadioGroupClick()
{
    const bool asks = UsrIndex() == LEVEL_ALL_OPERATIONS;
    Label_Pas_->setVisible(asks);
    Pas_->setVisible(asks);
}

void TCPass::ShowPages()
{
    PageControl1_->setTabVisible(kPasswordPage, pages_.passwordPage);
    PageControl1_->setTabVisible(kStartingPage, pages_.startingPage);
    Label_Pas2_->setVisible(pages_.pas2Visible);
    Pas2_->setVisible(pages_.pas2Visible);
    Sta1_->setVisible(pages_.staItems > 1);
    // An index outside the offered items selects nothing: with staItems 1 and staIndex 1, 1 < 1
    // fails, -1 is passed, and the Starting page's OK then returns without writing.
    Select(staGroup_, pages_.staIndex < pages_.staItems ? pages_.staIndex : -1);
}

void TCPass::ChangeLevel()
{
    const int level = SystemData ? SystemData->UserLevel_ : LEVEL_MONITOR_ONLY;
    const int atStart = SystemData ? SystemData->UserLevelAtStart_ : LEVEL_MONITOR_ONLY;
    const QString typed = Pas_->text();
    // The password check is handed over as a callback, so it runs only if Authority::ChangeLevel
    // asks for it. The callback refers to the local text typed and must not be kept beyond this
    // call.
    const TLevelChange c = Authority::ChangeLevel(
        UsrIndex(),
        [this, &typed] {
            return TPasswordBackoff::Shared().Check([this, &typed] { return TPasswordStore::Check(typed, stored_); });
        },
        level, atStart, pages_);
    // After a wrong password the OK stays greyed while the next check would be refused anyway.
    const int64_t wait = TPasswordBackoff::Shared().RemainingMs();
    if (wait > 0) {
        BitBtn_UserOK_->setEnabled(false);
        // The timer is tied to this window, so closing it before the wait ends drops the callback
        // instead of touching a deleted button.
        QTimer::singleShot(int(wait), this, [this] { BitBtn_UserOK_->setEnabled(true); });
    }
    // The level is stored before the call below, which is given no level of its own.
    if (SystemData)
        SystemData->UserLevel_ = c.level;
    // The open windows follow the new level now, not only when next shown.
    ApplyOperationAuthorityEverywhere();
    pages_ = c.pages;
    ShowPages();
    if (c.message)
        ShowMessage(c.message, true);
}

void TCPass::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        ChangeLevel();
        return;
    case 2:
        // An empty text makes the empty text the password.
        if (TPasswordStore::Store(Pas2_->text())) {
            stored_ = TPasswordStore::Read();
            ShowMessage(10, false);
        } else {
            ShowMessage(9, true);
        }
        return;
    case 3: {
        const int level = StaIndex();
        // Nothing is selected, so there is no level to write and no message to show.
        if (level < 0)
            return;
        if (Authority::WriteLevelAtStart(level))
            ShowMessage(10, false);
        else
            ShowMessage(9, true);
        return;
    }
    case 4:
        close();
        return;
    default:
        return;
    }
}
