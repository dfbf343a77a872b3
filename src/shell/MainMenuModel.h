#pragma once
// The main menu as data: every item with its component name, tag and design caption, and the
// rules the dispatcher applies to a tag before anything opens.
#include <QString>
#include <QVector>

struct TMenuEntry {
    const char *name;        // component name, e.g. "MainMenu6_1_1"
    int tag;                 // 0 for separators
    const char *caption;     // design caption, before the language file is applied
    int parentTag;           // 0 for the top-level menus
    unsigned flags;
};

enum TMenuFlag : unsigned {
    MF_SEPARATOR = 1u << 0,
    MF_CHECKABLE = 1u << 1,      // help context 1: its tool-bar button is a check button
    MF_RADIO = 1u << 2,          // Load unit kN / N
    MF_NEVER_VISIBLE = 1u << 3,
    MF_SERVO = 1u << 4,          // the five MR-J3A items, hidden at creation
    MF_DEBUG_ONLY = 1u << 5,     // visible only while the Debug menu is
    MF_CHECKED = 1u << 6,        // checked in the form (View > Toolbar, Statusbar, N)
    MF_TOGGLE = 1u << 7,         // a plain check item (Toolbar, Statusbar)
};

// What the dispatcher does with a tag.
enum class TMenuAction {
    None,           // menu headers and items without an entry of their own
    Window,         // lifecycle rule
    BackupView,     // backup-view rule, then lifecycle rule
    MotorWindow,    // motor-operation rule, then lifecycle rule
    ConvertData, SettingRead, SettingWrite, Exit,
    EditorPopup, EditorItem,
    ErrorReset, ProofreadingNew,
    Collect, PostJudge,
    ToolbarCustomise, AllIcon, AllClose, ToggleToolbar, ToggleStatusbar, LoadUnit,
    Help,
};

namespace MainMenuModel {

enum : int {
    TAG_EXIT = 1060,
    TAG_NUMERICAL = 2010, TAG_WAVE = 2020, TAG_IO_MONITOR = 2040, TAG_MULTIWAVE = 2090, TAG_WORK = 2100,
    TAG_EDITOR = 3010, TAG_EDITOR_ITEM = 30100,
    TAG_EXECUTE = 3020, TAG_EXECUTE_MULTI = 3070, TAG_IO_MANUAL = 4010, TAG_MOTOR = 4020,
    TAG_PROOFREADING = 5020,
    TAG_COLLECT = 6011, TAG_POSTJUDGE = 6017,
    TAG_ALL_CLOSE = 7030, TAG_TOOLBAR = 7040, TAG_STATUSBAR = 7050, TAG_START_DISPLAY = 7060,
    TAG_KN = 7071, TAG_N = 7072,
    TAG_DEBUG = 8000,
    TAG_WAVE_VIEWER = 10020,
};

// Every item of the main menu in menu order, top-level menus included.
const QVector<TMenuEntry> &Entries();
const TMenuEntry *Find(int tag);
const TMenuEntry *FindByName(const QString &name);

TMenuAction ActionOf(int tag);

// The global pointer a window tag is kept in ("CFMana", "CWave0" for the monitor entry of CWave,
// "CIOmo" for both I/O items). Empty for tags that open no kept window.
QString WindowKey(int tag);

// Whether the dispatcher acts on a tag in the current menu state: an item below the hidden Debug
// menu (or a debug-only item) is ignored, also when a tool-bar file names its tag. Items hidden
// for good (Simulation, SG amp test, the MR-J3A items) are reached by tag: only their menu item
// is not shown.
bool IsReachable(int tag, bool debugMenuVisible);

// The motor-operation rule: true when the requested window is not open yet and another one of
// the three motor-operation windows is (message 147, nothing opens).
bool MotorRuleRefuses(int tag, bool motorOpen, bool executeOpen, bool executeMultiOpen);

// "All close": the windows asked to close (their close query may keep them open); every other is
// destroyed after its close handlers have written its settings.
bool AllCloseAsks(const QString &componentName);

// The line below message 11 when ports could not be opened ("5004, 5006"), and below message 9
// when the help page could not be shown.
QString PortsNotOpenedText(const QString &ports);
QString HelpNotShownText(const QString &page);

// The smallest editor number 1.. not in use, so two editors never share "Editor%d".
int NextEditorNumber(const QVector<int> &numbersInUse);

}
