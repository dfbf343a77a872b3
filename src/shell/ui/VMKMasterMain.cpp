/*
 * Runs the main window: it builds the menu, tool bar and status bar, hosts the child windows and
 * drives collection. Menu items, tool-bar buttons and ClickMenuItem all end in MenuItemClick, and
 * the Collect item's check mark tells the timers whether collection is on. Start-up goes through
 * the constructor, FormShow and then FormIdle once the event loop runs. Timer1 refreshes the unit
 * panels, Timer2 shows what was stored and watches the disk, Timer3 shows the time and starts the
 * regular housekeeping. On destruction waiting results are stored first, then the child windows
 * go, then the host's global objects.
 */
#include "VMKMasterMain.h"

#include "AtomicFile.h"
#include "DateText.h"
#include "Definition.h"
#include "MainMenuModel.h"
#include "MenuIcons.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cstring>
#include <exception>

using namespace MainMenuModel;

QPointer<TMain> Main;

// A replaceable function, so errors can be routed elsewhere than to this modal box. Timer2Timer
// calls it with collection already switched off.
std::function<void(const QString &)> TMain::ShowException = [](const QString &text) {
    QMessageBox::critical(nullptr, QStringLiteral(VMK_PRODUCT_NAME), text);
};

namespace {
// Pixel widths by panel: 0 shows the date and time, 1 the LAN address, 2 to 5 the texts of
// status_, 6 the collection state. Together they take 890 pixels.
const int kPanelWidths[STATUS_PANELS] = {120, 80, 30, 100, 190, 250, 120};
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 65, kButtonHeight = 55, kSeparatorWidth = 8;

// A tool-bar button on its menu item's action (checked and enabled as the item is), which keeps
// the caption and picture of its tool-bar entry.
class TToolBarButton : public QToolButton {
public:
    explicit TToolBarButton(QWidget *parent) : QToolButton(parent) {}
    void SetLook(const QString &caption, const QIcon &icon)
    {
        caption_ = caption;
        icon_ = icon;
        ApplyLook();
    }

protected:
    void actionEvent(QActionEvent *e) override
    {
        // On a change such as a new check state the base class copies text, icon and tool tip from
        // the default action. The button's own look is therefore put back after it, not before.
        QToolButton::actionEvent(e);
        if (e->type() == QEvent::ActionChanged)
            ApplyLook();
    }

private:
    void ApplyLook()
    {
        QString text = caption_;
        // A single & would be taken as a shortcut mark, so it is doubled: "A&B" is set as "A&&B"
        // and shows as A&B. The change is made on a copy; the tool tip uses the plain caption.
        setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        setIcon(icon_);
        setToolTip(caption_);
    }
    QString caption_;
    QIcon icon_;
};

// Tells BuildMenu whether an entry needs a submenu, by looking for any entry that names it as
// parent.
bool HasChildren(int tag)
{
    for (const TMenuEntry &e : Entries())
        if (e.parentTag == tag)
            return true;
    return false;
}
}

TMain::TMain(IMainHost &host, IClock &clock, QWidget *owner)
    : TVmkFormT<QMainWindow>(owner, QStringLiteral("Main")), host_(host), store_(host.Collection(), clock)
{
    // Section Main has keys of its own (ReadWriteSettings); the language comes from the host at
    // its place in the creation order.
    SetKeepsPosition(false);
    SetLanguageApplied(false);
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdiArea_);
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(1000);
    connect(Timer1_, &QTimer::timeout, this, &TMain::Timer1Timer);
    Timer2_ = new QTimer(this);
    Timer2_->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2_, &QTimer::timeout, this, &TMain::Timer2Timer);
    Timer3_ = new QTimer(this);
    Timer3_->setObjectName(QStringLiteral("Timer3"));
    Timer3_->setInterval(10000);
    connect(Timer3_, &QTimer::timeout, this, &TMain::Timer3Timer);
    editorPopup_ = new QMenu(this);
    editorPopup_->setObjectName(QStringLiteral("PopupMenu1"));
    // Set before FormCreate, so that code called from there can already reach the window through
    // Main. The timers, MDI area and popup made above are ready by then too.
    Main = this;
    FormCreate();
}

TMain::~TMain()
{
    // Cleared first, so that a file set aside during the shutdown no longer queues a message for
    // this window.
    SetAsideNotice() = nullptr;
    FormDestroy();
}

void TMain::FormCreate()
{
    // The settings come first, because the geometry, the Timer2 interval, the Debug item and the
    // check marks of both bars are taken from them.
    ReadWriteSettings(0);
    Timer2_->setInterval(settings_.Timer2Interval > 0 ? settings_.Timer2Interval : 400);
    // The frame is not known yet, so this size is provisional; FormShow repeats the call once it
    // is.
    ApplyOuterSize();
    move(settings_.FormLeft, settings_.FormTop);
    if (settings_.WindowState != 0)
        setWindowState(Qt::WindowMaximized);
    BuildMenu();
    BuildStatusBar();
    // An exception here ends the start-up: the program entry shows it and exits non-zero.
    host_.CreateGlobalObjects();
    // Marks that the global objects exist. StorePendingResults and FormDestroy touch the host's
    // objects only when it is set.
    created_ = true;
    // Icons match the design captions; the default tool bar takes the translated ones.
    LoadMenuIcons();
    // The language is applied between the icons and the tool bar: icons are looked up by the
    // table's captions, while DefaultToolBar copies the action texts, translated by then.
    host_.ApplyLanguage(this);
    BuildToolBar();
    InstallOperationAuthority();
    host_.CreateResultRing();
    UpdateMenuEnabled();
}

void TMain::FormDestroy()
{
    // With the timers stopped, no tick can start work on objects that are about to go.
    Timer1_->stop();
    Timer2_->stop();
    Timer3_->stop();
    StorePendingResults();
    // Child windows go before the objects they use; each still open keeps its settings and has
    // its work ended first.
    for (IVmkForm *form : ChildForms())
        form->CloseAtProgramEnd();
    for (QMdiSubWindow *sub : mdiArea_->subWindowList())
        delete sub;
    // Last, since the windows deleted above may still use these objects while they close.
    if (created_)
        host_.DestroyGlobalObjects();
    created_ = false;
}

void TMain::StorePendingResults()
{
    // The units have been told these results arrived: the ring is their only copy, so they are
    // stored before it goes. A store that keeps failing ends the wait (the day file is gone).
    if (!created_)
        return;
    try {
        // Collection stops first so that the ring no longer fills. The store is started even if
        // collection was off, because its Stop is what drains the remaining results, for at most
        // kStoreDrainMs.
        host_.StopCollection();
        host_.Collection().TakeSettings();
        store_.Start();
        store_.Stop(kStoreDrainMs);
    } catch (...) {
        // nothing may escape a window's destruction
    }
}

// Mode 0 reads the window and start settings; any other mode writes the window settings back.
// Without a primary screen the area keeps its default values.
void TMain::ReadWriteSettings(int mode)
{
    if (mode == 0) {
        TScreenArea area;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            area.screenWidth = screen->geometry().width();
            area.screenHeight = screen->geometry().height();
            area.workWidth = screen->availableGeometry().width();
            area.workHeight = screen->availableGeometry().height();
        }
        settings_.Read(area);
        start_.Read();
        return;
    }
    // For a maximised, minimised or full-screen window the position and size fields keep their
    // earlier values, and Write is told so through the flag. Otherwise the screen-filling size
    // would replace the normal one.
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal) {
        // The outer size, frame included, as the defaults are measured against the work area.
        settings_.FormTop = y();
        settings_.FormLeft = x();
        settings_.FormWidth = frameGeometry().width();
        settings_.FormHeight = frameGeometry().height();
    }
    settings_.Toolbar = IsChecked(TAG_TOOLBAR);
    settings_.Statusbar = IsChecked(TAG_STATUSBAR);
    settings_.MainMenu_Debug = DebugMenuVisible();
    settings_.Timer2Interval = Timer2_->interval();
    settings_.Write(normal);
}

// Builds the menu in one pass over the entry table. A parent must stand before its children,
// because menus_.value gives null for a parent not yet made and the next call would go through
// that null pointer.
void TMain::BuildMenu()
{
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (const TMenuEntry &e : Entries()) {
        const QString caption = QString::fromLatin1(e.caption);
        QAction *action = nullptr;
        if (e.flags & MF_SEPARATOR) {
            action = menus_.value(e.parentTag)->addSeparator();
        } else if (e.parentTag == 0 || HasChildren(e.tag)) {
            QMenu *menu = e.parentTag == 0 ? menuBar()->addMenu(caption) : menus_.value(e.parentTag)->addMenu(caption);
            menu->setObjectName(QString::fromLatin1(e.name) + QStringLiteral("_Menu"));
            connect(menu, &QMenu::aboutToShow, this, &TMain::UpdateMenuEnabled);
            menus_[e.tag] = menu;
            action = menu->menuAction();
        } else {
            action = menus_.value(e.parentTag)->addAction(caption);
            const int tag = e.tag;
            // The action travels with its tag, because editor items share one tag and are told
            // apart by their action.
            connect(action, &QAction::triggered, this, [this, tag, action] { MenuItemClick(tag, action); });
        }
        action->setObjectName(QString::fromLatin1(e.name));
        action->setProperty("vclClass", QStringLiteral("TMenuItem"));
        action->setProperty("Tag", e.tag);
        // HelpContext carries the tool-button style that DefaultToolBar later reads. ImageIndex -1
        // means no picture yet, and FindMenuItem matches only items still at -1.
        action->setProperty("HelpContext", (e.flags & MF_CHECKABLE) ? TBS_CHECK : TBS_BUTTON);
        action->setProperty("ImageIndex", -1);
        if (e.flags & (MF_CHECKABLE | MF_TOGGLE | MF_RADIO))
            action->setCheckable(true);
        // Radio entries from the whole table share one exclusive group, so checking one unchecks
        // any other, whatever menu it is in.
        if (e.flags & MF_RADIO)
            group->addAction(action);
        if (e.flags & MF_CHECKED)
            action->setChecked(true);
        if (e.flags & (MF_NEVER_VISIBLE | MF_SERVO))
            action->setVisible(false);
        // Entries with tag 0, such as separators, stay out of actions_ and cannot be reached by
        // tag.
        if (e.tag)
            actions_[e.tag] = action;
    }
    actions_.value(TAG_DEBUG)->setVisible(settings_.MainMenu_Debug);
    actions_.value(TAG_TOOLBAR)->setChecked(settings_.Toolbar);
    actions_.value(TAG_STATUSBAR)->setChecked(settings_.Statusbar);
}

void TMain::LoadMenuIcons()
{
    imageList_.clear();
    QVector<TIconMenuItem> items;
    // Runs parallel to items: the index Assign returns at position i belongs to itemActions[i], so
    // both lists must be filled together.
    QVector<QAction *> itemActions;
    for (const TMenuEntry &e : Entries()) {
        QAction *action = e.tag ? actions_.value(e.tag) : nullptr;
        if (!action)
            continue;   // separators
        TIconMenuItem item;
        item.caption = QString::fromLatin1(e.caption);
        item.tag = e.tag;
        item.hasChildren = action->menu() != nullptr;
        item.visible = action->isVisible();
        items << item;
        itemActions << action;
    }
    const QVector<int> index = MenuIcons::Assign(items, MenuIcons::ReadList(MenuIcons::ListFile()),
                                                 [this](const QString &file) {
        const QString path = MenuIcons::IconPath(file);
        // The bytes through the safe opener: a FIFO named as an icon would hold the main window.
        QPixmap picture;
        QByteArray bytes;
        // Returning false adds nothing to imageList_, so image numbers count loaded pictures only.
        // If two have loaded, one fails and the next succeeds, that one gets position 2.
        if (path.isEmpty() || !ReadFileBytes(path, &bytes, kPictureFileLimit) || !picture.loadFromData(bytes))
            return false;
        if (picture.size() != QSize(kIconSize, kIconSize))
            picture = picture.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        imageList_ << QIcon(picture);
        return true;
    });
    for (int i = 0; i < itemActions.size(); ++i) {
        itemActions[i]->setProperty("ImageIndex", index[i]);
        if (index[i] >= 0 && index[i] < imageList_.size())
            itemActions[i]->setIcon(imageList_.at(index[i]));
    }
}

void TMain::DefaultToolBar(STTOOLBAR &bar) const
{
    // Append works on a bar with count 0, which the zeroing provides; STTOOLBAR must therefore
    // stay a plain structure.
    std::memset(&bar, 0, sizeof bar);
    for (const QString &name : ToolBarFile::DefaultNames()) {
        // An empty name stands for a separator. A name with no entry or no action is skipped,
        // leaving no gap.
        if (name.isEmpty()) {
            ToolBarFile::Append(bar, TBS_SEPARATOR, -1, 0, QString());
            continue;
        }
        const TMenuEntry *e = FindByName(name);
        QAction *action = e ? actions_.value(e->tag) : nullptr;
        if (action)
            ToolBarFile::Append(bar, action->property("HelpContext").toInt(), action->property("ImageIndex").toInt(),
                                e->tag, action->text());
    }
}

// Can be called again to rebuild the bar: the tool bar itself is made once, its contents each
// time. LoadMenuIcons must have run, as entries refer to pictures by their position in imageList_.
void TMain::BuildToolBar()
{
    if (!toolBar_) {
        toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
        toolBar_->setObjectName(QStringLiteral("ToolBar1"));
        toolBar_->setProperty("vclClass", QStringLiteral("TToolBar"));
        toolBar_->setMovable(false);
        toolBar_->setIconSize(QSize(kIconSize, kIconSize));
        toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    STTOOLBAR bar;
    if (!TSystemData::ReadWriteToolBar(bar, 0))
        DefaultToolBar(bar);

    for (QAction *a : toolBar_->actions()) {
        toolBar_->removeAction(a);
        // addWidget wrapped each button or gap in a widget action owned by the tool bar, so both
        // widget and action are deleted here. The parent test spares an action that belongs to
        // something else.
        if (auto *holder = qobject_cast<QWidgetAction *>(a))
            delete holder->defaultWidget();
        if (a->parent() == toolBar_)
            delete a;
    }
    // It pointed at a button that was just deleted.
    collectButton_ = nullptr;

    // The count may come from stored data, so it is limited to the size of the entries array: -3
    // becomes 0, and a count too high becomes kToolBarEntries.
    const int n = std::clamp(bar.count, 0, kToolBarEntries);
    for (int i = 0; i < n; ++i) {
        const STTOOLBARENTRY &e = bar.entries[i];
        const QString name = QStringLiteral("ToolButton%1").arg(i + 1);
        if (e.style == TBS_SEPARATOR || e.style == TBS_DIVIDER) {
            auto *gap = new QFrame(toolBar_);
            gap->setObjectName(name);
            gap->setFixedWidth(kSeparatorWidth);
            if (e.style == TBS_DIVIDER)
                gap->setFrameShape(QFrame::VLine);
            toolBar_->addWidget(gap);
            continue;
        }
        auto *button = new TToolBarButton(toolBar_);
        button->setObjectName(name);
        button->setProperty("vclClass", QStringLiteral("TToolButton"));
        button->setProperty("Tag", e.tag);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setAutoRaise(true);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        // A command item's own action: the button is clicked, enabled and checked as the item is
        // (Collect and Post judge keep one check state; Toolbar, kN ... act as a click on the item).
        QAction *item = actions_.value(e.tag);
        // A hidden item's action is disabled by being hidden: its button dispatches the tag itself.
        const TMenuEntry *entry = Find(e.tag);
        const bool hiddenItem = entry && (entry->flags & (MF_NEVER_VISIBLE | MF_SERVO));
        // A submenu's action would not run a command, so such entries and hidden items get a plain
        // button that sends the tag to MenuItemClick.
        if (item && !item->menu() && !hiddenItem) {
            button->setDefaultAction(item);
        } else {
            const int tag = e.tag;
            button->setCheckable(e.style == TBS_CHECK);
            if (hiddenItem)
                button->setEnabled(WindowRegistry().Has(tag));
            connect(button, &QToolButton::clicked, this, [this, tag] { MenuItemClick(tag); });
        }
        // An index outside the image list shows no picture.
        button->SetLook(ToolBarFile::Caption(e),
                        e.image >= 0 && e.image < imageList_.size() ? imageList_.at(e.image) : QIcon());
        toolBar_->addWidget(button);
        if (e.tag == TAG_COLLECT && !collectButton_)
            collectButton_ = button;
    }
    toolBarEntries_ = bar;
    // The kept copy has the limited count, so later loops over it stay inside the array.
    toolBarEntries_.count = n;
}

void TMain::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setProperty("vclClass", QStringLiteral("TStatusBar"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < STATUS_PANELS; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        label->setFixedWidth(kPanelWidths[i]);
        label->setAlignment((i == 4 || i == 5 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        label->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(label);
        panels_[i] = label;
    }
    // A click on the collection's panel: the user has seen "CSV NG".
    panels_[6]->installEventFilter(this);
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panels_[6] && event->type() == QEvent::MouseButtonPress) {
        store_.AcknowledgeCsvNg();
        ShowCollectionStatus();
    }
    // The click is passed on, not swallowed, so the label still gets its normal handling.
    return TVmkFormT<QMainWindow>::eventFilter(watched, event);
}

// Runs each time a menu opens, so items follow windows and host abilities as they are at that
// moment. A kind without a case below counts as enabled.
void TMain::UpdateMenuEnabled()
{
    TWindowRegistry &reg = WindowRegistry();
    for (auto it = actions_.constBegin(); it != actions_.constEnd(); ++it) {
        bool enabled = true;
        switch (ActionOf(it.key())) {
        case TMenuAction::Window:
        case TMenuAction::BackupView:
        case TMenuAction::MotorWindow:
        case TMenuAction::ProofreadingNew:
        case TMenuAction::ToolbarCustomise: enabled = reg.Has(it.key()); break;
        case TMenuAction::EditorPopup: enabled = reg.HasEditor(); break;
        case TMenuAction::ConvertData: enabled = host_.CanConvertDataFiles(); break;
        case TMenuAction::SettingRead:
        case TMenuAction::SettingWrite: enabled = host_.CanReadWriteSettingBundle(); break;
        case TMenuAction::ErrorReset: enabled = host_.CanBroadcastResetRequest(); break;
        default: break;
        }
        // Reading a bundle in replaces what the program sends; Error reset writes to every unit.
        const TMenuAction kind = ActionOf(it.key());
        // For these two the result is only recorded as wanted, not set directly, so that the
        // unit-changing rule has its say in the final state.
        if (kind == TMenuAction::SettingRead || kind == TMenuAction::ErrorReset) {
            MarkUnitChanging(it.value(), TUnitChanging::Disable);
            SetUnitChangingWanted(it.value(), enabled);
            continue;
        }
        it.value()->setEnabled(enabled);
    }
    if (QAction *proof = actions_.value(TAG_PROOFREADING))
        proof->setVisible(DebugMenuVisible());
}

void TMain::ApplyOuterSize()
{
    // FormWidth/FormHeight hold the outer size; the frame is known once the window is shown.
    const int frameW = frameGeometry().width() - width();
    const int frameH = frameGeometry().height() - height();
    resize(std::max(settings_.FormWidth - frameW, 1), std::max(settings_.FormHeight - frameH, 1));
}

void TMain::FormShow()
{
    // A maximised window is left alone, as resizing would disturb its state.
    if (windowState() == Qt::WindowNoState)
        ApplyOuterSize();
    baseCaption_ = QStringLiteral(VMK_CAPTION);
    setWindowTitle(baseCaption_);
    if (!host_.OpenSockets())
        host_.WarningDetail(11, PortsNotOpenedText(host_.UnopenedPorts()));
    for (int i = 0; i < STATUS_PANELS; ++i)
        SetPanel(i, QString());
    // Called directly for a first refresh; the tick also starts its own timer at its end.
    Timer1Timer();
    toolBar_->setVisible(IsChecked(TAG_TOOLBAR));
    statusBar()->setVisible(IsChecked(TAG_STATUSBAR));
    UpdateMenuEnabled();

    // Data folder: a folder that cannot be made is replaced for this run only, so an unmounted
    // disk at start does not move the data folder for good.
    const QString folder = host_.DataFolder();
    if (!folder.isEmpty() && !QDir(folder).exists()) {
        // mkdir makes only the last folder of the path. If the parent is missing, as with an
        // unmounted disk, it fails and the fallback below is used.
        if (QDir().mkdir(folder)) {
            host_.Message(102, TMessageKind::Information);
        } else {
            const QString fallback = ProgramFolder::File(QStringLiteral("Data")) + QLatin1Char('/');
            host_.UseDataFolderForThisRun(fallback);
            if (!QDir(fallback).exists() && QDir().mkdir(fallback))
                host_.Message(102, TMessageKind::Information);
        }
    }
    QDir().mkpath(ProgramFolder::File(QStringLiteral("Program")));
    QDir().mkpath(ProgramFolder::File(QStringLiteral("Tool")));

    // setChecked does not emit triggered, so showing the stored state here does not run the
    // command again.
    actions_.value(TAG_POSTJUDGE)->setChecked(host_.PostjudgeUse());
    // The returned unit is compared with the item texts. One that equals neither leaves the marks
    // as BuildMenu set them.
    const QString unit = host_.LoadUnit(1, QString());
    if (unit == actions_.value(TAG_KN)->text())
        actions_.value(TAG_KN)->setChecked(true);
    else if (unit == actions_.value(TAG_N)->text())
        actions_.value(TAG_N)->setChecked(true);
    // A zero timer runs once control is back in the event loop, so the start actions and their
    // questions come after the window is shown.
    QTimer::singleShot(0, this, &TMain::FormIdle);
}

void TMain::FormIdle()
{
    // FormShow queues this at each showing; the start actions must run only at the first.
    if (idleDone_)
        return;
    idleDone_ = true;
    const IMainHost::Maintenance m = host_.MaintenanceSettings();
    if (m.atStart && (m.flg1 || m.flg2) && host_.Message(97, TMessageKind::Question))
        host_.DeleteOldDataFiles();
    if (m.optimizationStarting)
        host_.OptimizeMemoList(m.optimizationFileType);
    if (start_.Collect) {
        // Triggering a checkable item flips its mark before the handler runs. Starting from
        // unticked makes sure the click switches collection on and not off.
        actions_.value(TAG_COLLECT)->setChecked(false);
        ClickMenuItem(TAG_COLLECT);
    } else {
        host_.PrepareThreads();
    }
    if (start_.Numerical)
        ClickMenuItem(TAG_NUMERICAL);
    if (start_.Wave)
        ClickMenuItem(TAG_WAVE);
    if (start_.MultiWave)
        ClickMenuItem(TAG_MULTIWAVE);
    if (start_.WorkMonitor)
        ClickMenuItem(TAG_WORK);
    SetCaptionSuffix(start_.CaptionString);
    // Shows the time at once instead of after the first ten seconds, and starts the timer.
    Timer3Timer();
    ShowLanAddress();
    // Files set aside while starting are named now; later ones as soon as they are.
    SetAsideNotice() = [self = QPointer<TMain>(this)] {
        // The notice may be raised in the middle of other work, so the message is queued to the
        // application's thread. The window can be gone by the time it runs, hence the guarded
        // pointer.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->ShowSetAsideFiles();
        }, Qt::QueuedConnection);
    };
    ShowSetAsideFiles();
}

void TMain::ShowSetAsideFiles()
{
    const QStringList files = TakeSetAsideFiles();
    // Several notices can be queued before the first one runs; a later one that finds nothing left
    // stays silent.
    if (files.isEmpty())
        return;
    MessageBoxSeam::Current().Show(windowTitle(),
                                   QStringLiteral("These files could not be read and were set aside:\n%1")
                                       .arg(files.join(QLatin1Char('\n'))),
                                   MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

// The suffix is added to the kept base caption, so a new one replaces the old instead of being
// appended to it. FormShow must have set the base first.
void TMain::SetCaptionSuffix(const QString &suffix)
{
    setWindowTitle(baseCaption_ + QLatin1Char(' ') + suffix);
}

// Gathers the forms inside MDI frames and those that are separate windows directly below this one.
// Widgets that are not an IVmkForm are left out.
QList<IVmkForm *> TMain::ChildForms() const
{
    QList<IVmkForm *> forms;
    for (QMdiSubWindow *sub : mdiArea_->subWindowList())
        if (IVmkForm *form = IVmkForm::Of(sub->widget()))
            forms << form;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow())
            if (IVmkForm *form = IVmkForm::Of(w))
                forms << form;
    return forms;
}

bool TMain::FormCloseQuery()
{
    // Work of a child window is stopped first; the close comes back once all of it has ended.
    bool waiting = false;
    for (IVmkForm *form : ChildForms()) {
        if (form->WorkRunning()) {
            form->CancelWork();
            waiting = true;
        }
    }
    if (waiting) {
        // This close is refused and asked for again after 50 ms, over and over until no form
        // reports running work. The event loop stays free meanwhile, so the cancelled work can
        // finish.
        QTimer::singleShot(50, this, [this] { close(); });
        return false;
    }
    // Each child window closes as the user would close it, so its close query keeps its settings.
    for (IVmkForm *form : ChildForms()) {
        QWidget *w = form->FormWidget();
        // An MDI child is closed through its frame, so that the frame goes as well; a separate
        // window is closed itself.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()) ? w->parentWidget() : w;
        // The first window that refuses ends the close. Those before it stay closed, and the main
        // settings are not written.
        if (frame->isVisible() && !frame->close())
            return false;
    }
    ReadWriteSettings(1);
    return true;
}

bool TMain::IsChecked(int tag) const
{
    QAction *a = actions_.value(tag);
    return a && a->isChecked();
}

bool TMain::DebugMenuVisible() const
{
    QAction *a = actions_.value(TAG_DEBUG);
    return a && a->isVisible();
}

QTimer *TMain::Timer(int n) const
{
    return n == 1 ? Timer1_ : n == 2 ? Timer2_ : n == 3 ? Timer3_ : nullptr;
}

QString TMain::PanelText(int i) const
{
    return i >= 0 && i < STATUS_PANELS ? panels_[i]->text() : QString();
}

void TMain::ShowCollectionStatus()
{
    SetPanel(6, store_.StatusText(host_.Collection().DroppedCount(), host_.Collection().LostWaveCount()));
    panels_[6]->setToolTip(TCollectionTick::StatusToolTip(store_.CsvFailedFile(), host_.Collection().LostDetail()));
}

// The text goes to the label and to status_ alike. Timer1Timer copies panels back from status_, so
// a text set on the label alone could be overwritten by an old one.
void TMain::SetPanel(int i, const QString &text)
{
    panels_[i]->setText(text);
    status_.SetPanel(i, text);
}

// Acts as a user's click: a missing, disabled or unreachable item gives false and nothing runs.
// For a checkable item the mark flips first, so the handler sees the new state.
bool TMain::ClickMenuItem(int tag)
{
    QAction *action = actions_.value(tag);
    if (!action || !action->isEnabled() || !IsReachable(tag, DebugMenuVisible()))
        return false;
    action->trigger();
    return true;
}

void TMain::MenuItemClick(int tag, QAction *sender)
{
    // Hidden items are ignored, whoever names their tag.
    if (!IsReachable(tag, DebugMenuVisible()))
        return;
    switch (ActionOf(tag)) {
    case TMenuAction::None: return;
    case TMenuAction::Window:
    case TMenuAction::ToolbarCustomise: OpenWindow(tag); return;
    case TMenuAction::BackupView: {
        QWidget *w = WindowRegistry().Window(tag);
        if (w && w->property("Tag").toInt() == 1000) {
            w->close();
            // close() only schedules the deletion, and processEvents alone does not carry out
            // deferred deletes. Sending them here gets rid of the old window before OpenWindow
            // asks the registry.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        OpenWindow(tag);
        return;
    }
    case TMenuAction::MotorWindow:
        if (MotorRuleRefuses(tag, WindowRegistry().Window(TAG_MOTOR), WindowRegistry().Window(TAG_EXECUTE),
                             WindowRegistry().Window(TAG_EXECUTE_MULTI))) {
            host_.Message(147, TMessageKind::Warning);
            return;
        }
        OpenWindow(tag);
        return;
    case TMenuAction::ConvertData: host_.ConvertDataFiles(this); return;
    case TMenuAction::SettingRead: SettingBundle(0); return;
    case TMenuAction::SettingWrite: SettingBundle(1); return;
    case TMenuAction::Exit: close(); return;
    case TMenuAction::EditorPopup: ShowEditorPopup(); return;
    case TMenuAction::EditorItem: EditorItemClick(sender); return;
    case TMenuAction::ErrorReset:
        if (host_.Message(61, TMessageKind::Question))
            host_.BroadcastResetRequest();
        return;
    case TMenuAction::ProofreadingNew: {
        QWidget *w = WindowRegistry().CreateNew(tag, this);
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once, so the dialog must delete itself on closing. A widget that
            // is no dialog is made modal by hand below.
            dialog->open();
        } else if (w) {
            w->setWindowModality(Qt::ApplicationModal);
            ShowChild(w);
        }
        return;
    }
    case TMenuAction::Collect: CollectClick(); return;
    // The click has already flipped the mark, so the handler passes the new state on; the two bar
    // toggles below work the same way.
    case TMenuAction::PostJudge: host_.SetPostjudgeUse(IsChecked(TAG_POSTJUDGE)); return;
    case TMenuAction::AllIcon: AllIcon(); return;
    case TMenuAction::AllClose: AllClose(); return;
    case TMenuAction::ToggleToolbar: toolBar_->setVisible(IsChecked(TAG_TOOLBAR)); return;
    case TMenuAction::ToggleStatusbar: statusBar()->setVisible(IsChecked(TAG_STATUSBAR)); return;
    case TMenuAction::LoadUnit:
        // The mark is set here as well, because the tag can arrive without its action having been
        // triggered.
        actions_.value(tag)->setChecked(true);
        host_.LoadUnit(1, actions_.value(tag)->text());
        return;
    case TMenuAction::Help: {
        // Without a browser (or the page) the user is told where the page is, not left wondering.
        const QString page = ProgramFolder::File(QStringLiteral("Help/help.html"));
        if (!host_.OpenDocument(page))
            host_.WarningDetail(9, HelpNotShownText(page));
        return;
    }
    }
}

void TMain::OpenWindow(int tag)
{
    QWidget *w = WindowRegistry().Obtain(tag, this);
    if (w)
        ShowChild(w);
}

// Shows a registry window in one of two ways: a dialog that is a window of its own is brought to
// the front, anything else lives in an MDI frame. An existing frame is reused, so calling this
// again restores a minimised window.
void TMain::ShowChild(QWidget *w)
{
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (w->isWindow() && qobject_cast<QDialog *>(w)) {
        w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    if (!sub) {
        // A window that asks for its own frame buttons (hint flags) gets them on its MDI frame.
        const Qt::WindowFlags hints = w->windowFlags()
                                      & (Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                         | Qt::WindowCloseButtonHint);
        // addSubWindow puts the widget into the frame, and the frame owns it from then on. Without
        // hints, empty flags leave the frame with its usual buttons.
        sub = mdiArea_->addSubWindow(w, hints ? (hints | Qt::SubWindow) : Qt::WindowFlags());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A window that closes itself takes its frame with it.
        connect(w, &QObject::destroyed, sub, &QObject::deleteLater);
    }
    sub->showNormal();
    // Showing the frame does not bring back a widget that was itself hidden, so it is shown
    // explicitly.
    w->show();
    mdiArea_->setActiveSubWindow(sub);
}

// Object names serve as window keys; with two equal names the first in the list wins.
QWidget *TMain::WindowByKey(const QString &name) const
{
    for (QMdiSubWindow *sub : mdiArea_->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name)
            return sub->widget();
    return nullptr;
}

bool TMain::IsOtherMotorFormOpen(QWidget *form) const
{
    if (form)
        return false;
    return WindowRegistry().Window(TAG_MOTOR) || WindowRegistry().Window(TAG_EXECUTE)
           || WindowRegistry().Window(TAG_EXECUTE_MULTI);
}

// Searches depth first and returns leaf items only; a submenu's own title is not compared. Case
// and spaces around the item's text are ignored, but the text passed in is not trimmed. Items that
// already have a picture are passed over.
QAction *TMain::FindMenuItem(const QString &text, QMenu *below) const
{
    if (!below)
        return nullptr;
    for (QAction *a : below->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            if (QAction *found = FindMenuItem(text, a->menu()))
                return found;
            continue;
        }
        if (a->text().trimmed().compare(text, Qt::CaseInsensitive) == 0 && a->property("ImageIndex").toInt() == -1)
            return a;
    }
    return nullptr;
}

void TMain::CollectClick()
{
    const bool on = IsChecked(TAG_COLLECT);
    if (on) {
        // Settings are taken before collection starts, so its first results are handled with
        // current ones.
        host_.Collection().TakeSettings();
        host_.StartCollection();
        store_.Start();
        Timer2_->start();
    } else {
        // Order matters: collection stops so nothing new arrives, the store drains what is held,
        // and ShowStored then displays the last of it.
        host_.StopCollection();
        // What the worker holds is stored before Collect shows off.
        store_.Stop(kStoreDrainMs);
        host_.Collection().ShowStored();
        Timer2_->stop();
    }
    store_.AcknowledgeCsvNg();
    status_.ClearUnitPanels();
    // Panels 2 to 6 are emptied through SetPanel. A text meant to remain after switching
    // collection, such as "Store NG", must therefore be set after this.
    for (int i = 2; i < STATUS_PANELS; ++i)
        SetPanel(i, QString());
}

void TMain::AllIcon()
{
    const QList<QMdiSubWindow *> subs = mdiArea_->subWindowList();
    for (int i = subs.size() - 1; i >= 0; --i)
        subs[i]->showMinimized();
}

void TMain::AllClose()
{
    // The list is a copy, so frames can be deleted inside the loop without upsetting it.
    const QList<QMdiSubWindow *> subs = mdiArea_->subWindowList();
    for (int i = subs.size() - 1; i >= 0; --i) {
        QMdiSubWindow *sub = subs[i];
        const QString name = sub->widget() ? sub->widget()->objectName() : QString();
        IVmkForm *form = sub->widget() ? IVmkForm::Of(sub->widget()) : nullptr;
        // A window whose work runs is never destroyed under it: its close stops the work and is
        // carried out when the work has ended. One with unsaved edits asks, as its own close does.
        if (AllCloseAsks(name) || (form && (form->WorkRunning() || form->HasUnsavedWork()))) {
            sub->close();       // close query and close handlers run
            continue;
        }
        // Destroyed at once, but a window still writes what its own close writes (position,
        // column choice, limits), as it does when the program ends with it open.
        if (form)
            form->CloseAtProgramEnd();
        delete sub;
    }
}

void TMain::ShowEditorPopup()
{
    editorPopup_->clear();
    QAction *item = editorPopup_->addAction(host_.LanguageText(QStringLiteral("Main"),
                                                               QStringLiteral("ProgramMenu_New"),
                                                               QStringLiteral("New")));
    // The status tip carries the object name of the editor to show. Left empty, it marks the New
    // item, and EditorItemClick decides by that.
    item->setStatusTip(QString());
    item->setProperty("Tag", TAG_EDITOR_ITEM);
    connect(item, &QAction::triggered, this, [this, item] { MenuItemClick(TAG_EDITOR_ITEM, item); });
    editorPopup_->addSeparator();
    for (QMdiSubWindow *sub : mdiArea_->subWindowList()) {
        QWidget *w = sub->widget();
        // Compares the exact class name, so a class derived from TCProg would not be listed.
        if (!w || qstrcmp(w->metaObject()->className(), "TCProg") != 0)
            continue;
        QAction *a = editorPopup_->addAction(w->windowTitle());
        a->setStatusTip(w->objectName());
        a->setProperty("Tag", TAG_EDITOR_ITEM);
        connect(a, &QAction::triggered, this, [this, a] { MenuItemClick(TAG_EDITOR_ITEM, a); });
    }
    // The menu is filled in any case, but the offscreen platform has no screen to pop it up on.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        editorPopup_->popup(QCursor::pos());
}

void TMain::EditorItemClick(QAction *item)
{
    if (!item)
        return;
    const QString hint = item->statusTip();
    if (!hint.isEmpty()) {
        // If the editor was closed while the popup was open, nothing is found and nothing happens;
        // no new editor is made in its place.
        if (QWidget *w = WindowByKey(hint))
            ShowChild(w);
        return;
    }
    // The smallest number free, so two editors never share "Editor%d" and its settings.
    QVector<int> used;
    // Only windows given the EditorNumber property below count as editors here.
    for (QMdiSubWindow *sub : mdiArea_->subWindowList())
        if (sub->widget() && sub->widget()->property("EditorNumber").isValid())
            used << sub->widget()->property("EditorNumber").toInt();
    const int number = NextEditorNumber(used);
    if (QWidget *w = WindowRegistry().CreateEditor(this, number)) {
        w->setProperty("EditorNumber", number);
        ShowChild(w);
    }
}

// Mode 0 reads a bundle in and mode 1 writes one out. The windows are closed after the question
// but before the file is chosen, so cancelling the choice leaves them closed.
void TMain::SettingBundle(int mode)
{
    if (!host_.Message(157, TMessageKind::Question))
        return;
    ClickMenuItem(TAG_ALL_CLOSE);
    const QString path = host_.ChooseSettingFile(this, mode == 1);
    if (path.isEmpty())
        return;
    if (!ReadWriteSettingBundle(path, mode))
        host_.Message(9, TMessageKind::Warning);
}

void TMain::Timer1Timer()
{
    // Stopped for the length of the tick and restarted at its end, so a slow tick cannot be
    // entered a second time.
    Timer1_->stop();
    // The labels are set directly, since the texts come from status_ and need not be stored there
    // again.
    if (status_.Tick(IsChecked(TAG_COLLECT), host_))
        for (int i = 2; i <= 5; ++i)
            panels_[i]->setText(status_.Panel(i));
    Timer1_->start();
}

void TMain::Timer2Timer()
{
    // The store runs on its own thread; this tick shows what it stored, gives it the settings
    // as they are now and watches the disk.
    Timer2_->stop();
    QString error = store_.TakeError();
    // With an error from the store already waiting, the display step is skipped and the error is
    // handled below.
    if (error.isEmpty()) {
        try {
            host_.Collection().TakeSettings();
            host_.Collection().ShowStored();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("Collection stopped by an unknown error.");
        }
    }
    if (!error.isEmpty()) {
        // Collection stops visibly rather than staying ticked while nothing is stored.
        if (IsChecked(TAG_COLLECT))
            ClickMenuItem(TAG_COLLECT);
        // Written after the click above, because CollectClick empties this panel. The timer is not
        // restarted, so no tick runs behind the message box.
        SetPanel(6, QStringLiteral("Store NG"));
        ShowException(error);
        return;
    }
    ShowCollectionStatus();
    if (TCollectionTick::DiskSpaceLow(host_.Collection(), IsChecked(TAG_COLLECT))) {
        ClickMenuItem(TAG_COLLECT);     // switches collection off; the timer stays stopped
        return;
    }
    // The timer goes on only while Collect is ticked; CollectClick starts it again when collection
    // is switched on.
    if (IsChecked(TAG_COLLECT))
        Timer2_->start();
}

void TMain::Timer3Timer()
{
    Timer3_->stop();
    const QDateTime now = host_.Now();
    DateTextFormat fmt;
    fmt.ShortDateFormat = host_.ShortDateFormat();
    // In this format ddddd is the short date, written as fmt gives it, and nn is the minutes.
    SetPanel(0, DateText::Format(QStringLiteral("ddddd hh:nn"), now, fmt));
    // The clock is asked at each tick, about every ten seconds, and decides from the time and the
    // regular setting whether housekeeping is due.
    if (clock_.Tick(now, host_.MaintenanceSettings().regularTime)) {
        // The store finishes what it holds before the housekeeping looks at the day files.
        store_.Flush(kStoreDrainMs);
        host_.DeleteOldDataFiles();
    }
    Timer3_->start();
}

void TMain::ShowLanAddress()
{
    int a = 0, b = 0, c = 0, d = 0;
    // If no address can be read, panel 1 stays empty as FormShow left it.
    if (host_.ReadLanAddress(&a, &b, &c, &d))
        SetPanel(1, LanAddressText(a, b, c, d));
}
