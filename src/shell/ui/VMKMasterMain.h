#pragma once
// VMKMasterMain.h — the MDI main window: creates and frees the global objects, the menu and its
// dispatch, the tool bar, the status bar and the three timers.
#include "CollectionTick.h"
#include "StoreWorker.h"
#include "FormsIni.h"
#include "MainHost.h"
#include "StatusTick.h"
#include "ToolBarFile.h"
#include "VmkForm.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

class TMain : public TVmkFormT<QMainWindow> {
    Q_OBJECT
public:
    // clock: the collection tick's time budget runs on it (tests pass a fake).
    TMain(IMainHost &host, IClock &clock = SystemClock(), QWidget *owner = nullptr);
    ~TMain() override;

    // The dispatcher: every menu item, tool-bar button and pop-up item comes here by tag,
    // after a checkable action has toggled itself.
    void MenuItemClick(int tag, QAction *sender = nullptr);
    // Acts as a click on the item (toggles a checkable one first). False when hidden or disabled.
    bool ClickMenuItem(int tag);
    QAction *MenuAction(int tag) const { return actions_.value(tag); }
    QMenu *MenuOf(int tag) const { return menus_.value(tag); }
    QAction *FindMenuItem(const QString &text, QMenu *below) const;
    bool IsOtherMotorFormOpen(QWidget *form) const;
    bool IsChecked(int tag) const;
    bool DebugMenuVisible() const;

    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void ShowLanAddress();
    // One warning naming the files set aside as unreadable since the last one.
    void ShowSetAsideFiles();
    void ReadWriteSettings(int mode);
    // The display-setting bundle: mode 1 exports into the file at path, mode 0 imports it.
    bool ReadWriteSettingBundle(const QString &path, int mode) { return host_.ReadWriteSettingBundle(path, mode); }
    void FormIdle();

    QString PanelText(int i) const;
    QString BaseCaption() const { return baseCaption_; }
    void SetCaptionSuffix(const QString &suffix);
    void ApplyLanguage(QWidget *form) { host_.ApplyLanguage(form); }
    QMdiArea *MdiArea() const { return mdiArea_; }
    QToolBar *ToolBar() const { return toolBar_; }
    // The tool bar's buttons as built: style, image index, tag and caption, in order.
    void GetToolBarEntries(STTOOLBAR &bar) const { bar = toolBarEntries_; }
    // The button that carries Collect's tag, if the tool bar has one.
    QToolButton *CollectButton() const { return collectButton_; }
    // The menu icons (32 x 32) by image index; an item's index is its action's "ImageIndex".
    const QList<QIcon> &ImageList() const { return imageList_; }
    // The folder window's new management area, on to the running receive threads.
    void SetAreaNumber(int area) { host_.SetAreaNumber(area); }
    QTimer *Timer(int n) const;
    QMenu *EditorPopup() const { return editorPopup_; }
    // An MDI child or a dialog: shown normal and brought to the front.
    void ShowChild(QWidget *w);
    const TStartDisplaySettings &StartFlags() const { return start_; }
    // The collection's store; its thread runs while Collect is on.
    TStoreWorker &Store() { return store_; }
    // How long Collect off, the day's housekeeping and the exit wait for the store to finish
    // what it holds (a store that keeps failing ends the wait).
    static constexpr int kStoreDrainMs = 5000;

    // Shown instead of an exception's escape (tests record it).
    static std::function<void(const QString &)> ShowException;

    // Every window of the program that derives from the form base (MDI children and the windows
    // the main window owns).
    QList<IVmkForm *> ChildForms() const;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void FormCreate();
    void FormDestroy();
    void ApplyOuterSize();
    void StorePendingResults();     // at exit: what the ring still holds goes to the day file
    bool eventFilter(QObject *watched, QEvent *event) override;
    void BuildMenu();
    void LoadMenuIcons();
    void BuildToolBar();
    void DefaultToolBar(STTOOLBAR &bar) const;
    void BuildStatusBar();
    void UpdateMenuEnabled();
    void OpenWindow(int tag);
    void CollectClick();
    void AllIcon();
    void AllClose();
    void ShowEditorPopup();
    void EditorItemClick(QAction *item);
    void SettingBundle(int mode);
    void SetPanel(int i, const QString &text);
    // Panel 6 and its tooltip from the store's state and what was lost.
    void ShowCollectionStatus();
    QWidget *WindowByKey(const QString &name) const;

    IMainHost &host_;
    TMainFormSettings settings_;
    TStartDisplaySettings start_;
    TStatusTick status_;
    TClockTick clock_;
    TStoreWorker store_;
    QString baseCaption_;
    bool idleDone_ = false;
    bool created_ = false;
    QMdiArea *mdiArea_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QList<QIcon> imageList_;
    STTOOLBAR toolBarEntries_ {};
    QPointer<QToolButton> collectButton_;
    QLabel *panels_[STATUS_PANELS] = {};
    QTimer *Timer1_ = nullptr;
    QTimer *Timer2_ = nullptr;
    QTimer *Timer3_ = nullptr;
    QMenu *editorPopup_ = nullptr;
    QHash<int, QAction *> actions_;
    QHash<int, QMenu *> menus_;
};

extern QPointer<TMain> Main;
