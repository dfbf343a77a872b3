/*
 * Describes the main menu as data and answers questions about it without touching a window. Menu
 * rows are linked by tag: parentTag names the row above, and 0 marks a top-level menu. A second
 * table maps tags to window keys. From a tag, Find gives the row, IsReachable climbs the parents
 * to see whether it may be opened, ActionOf says what kind of work it starts and WindowKey names
 * the window. The remaining functions are small rules and message texts that depend only on their
 * arguments.
 */
#include "MainMenuModel.h"

#include <algorithm>

namespace MainMenuModel {

namespace {
// Captions are the form's own, spellings included.
const QVector<TMenuEntry> kEntries = {
    {"MainMenu1", 1000, " File ", 0, 0},
    {"MainMenu1_1", 1010, "File manager", 1000, 0},
    {"MainMenu1_2", 1020, "Join file", 1000, 0},
    {"MainMenu1_3", 1030, "Revival data", 1000, 0},
    {"MainMenu1_4", 1040, "Data conversion", 1000, 0},
    {"MainMenu1_5", 1050, "Setting files", 1000, 0},
    {"MainMenu1_5_1", 1051, "Setting read", 1050, 0},
    {"MainMenu1_5_2", 1052, "Setting write", 1050, 0},
    {"MainMenu1_Sep1", 0, "-", 1000, MF_SEPARATOR},
    {"MainMenu1_6", 1060, "Exit", 1000, 0},

    {"MainMenu2", 2000, " Monitor ", 0, 0},
    {"MainMenu2_1", 2010, "Numerical", 2000, 0},
    {"MainMenu2_2", 2020, "Wave", 2000, 0},
    {"MainMenu2_3", 2030, "Sensor", 2000, 0},
    {"MainMenu2_4", 2040, "I/O", 2000, 0},
    {"MainMenu2_5", 2050, "Index", 2000, 0},
    {"MainMenu2_6", 2060, "Serial", 2000, 0},
    {"MainMenu2_7", 2070, "Connected spindle", 2000, 0},
    {"MainMenu2_8", 2080, "Status", 2000, 0},
    {"MainMenu2_9", 2090, "Wave(Multi)", 2000, 0},
    {"MainMenu2_10", 2100, "Work", 2000, 0},
    {"MainMenu2_11", 2110, "MR-J3A I/O", 2000, MF_SERVO},
    {"MainMenu2_12", 2120, "Anybus", 2000, 0},

    {"MainMenu10", 10000, " Viewer ", 0, 0},
    {"MainMenu10_1", 10010, "Numerical", 10000, 0},
    {"MainMenu10_2", 10020, "Wave", 10000, 0},

    {"MainMenu3", 3000, " Program ", 0, 0},
    {"MainMenu3_1", 3010, "Editor", 3000, 0},
    {"MainMenu3_2", 3020, "Execute", 3000, 0},
    {"MainMenu3_3", 3030, "Table", 3000, 0},
    {"MainMenu3_4", 3040, "Judge", 3000, 0},
    {"MainMenu3_5", 3050, "Zone", 3000, 0},
    {"MainMenu3_6", 3060, "Wizard", 3000, 0},
    {"MainMenu3_7", 3070, "Execute multi", 3000, 0},
    {"MainMenu3_8", 3080, "Post judge", 3000, 0},
    {"MainMenu3_9", 3090, "Simulation", 3000, MF_NEVER_VISIBLE},

    {"MainMenu4", 4000, " Manual ", 0, 0},
    {"MainMenu4_1", 4010, "I/O ", 4000, 0},
    {"MainMenu4_2", 4020, "Motor", 4000, 0},
    {"MainMenu4_3", 4030, "Error reset", 4000, 0},
    {"MainMenu4_4", 4040, "Battery reset", 4000, 0},
    {"MainMenu4_5", 4050, "Brake", 4000, 0},

    {"MainMenu5", 5000, " Maintenance ", 0, 0},
    {"MainMenu5_1", 5010, "Maintenance information", 5000, 0},
    {"MainMenu5_2", 5020, "Proofreading of I/V amp.", 5000, MF_DEBUG_ONLY},
    {"MainMenu5_3", 5030, "Backup", 5000, 0},
    {"MainMenu5_4", 5040, "Alarm history", 5000, 0},
    {"MainMenu5_5", 5050, "Operation history", 5000, 0},
    {"MainMenu5_6", 5060, "Origin sensor monitor", 5000, 0},
    {"MainMenu5_7", 5070, "MR-J3A alarm history", 5000, MF_SERVO},
    {"MainMenu5_8", 5080, "MR-J3A torque", 5000, MF_SERVO},

    {"MainMenu6", 6000, " Setting ", 0, 0},
    {"MainMenu6_1", 6010, "Data collect", 6000, 0},
    {"MainMenu6_1_1", 6011, "Collect", 6010, MF_CHECKABLE},
    {"MainMenu6_1_2", 6012, "Communication", 6010, 0},
    {"MainMenu6_1_3", 6013, "Filter", 6010, 0},
    {"MainMenu6_1_4", 6014, "Folder", 6010, 0},
    {"MainMenu6_1_5", 6015, "Forgetting", 6010, 0},
    {"MainMenu6_1_6", 6016, "CSV save", 6010, 0},
    {"MainMenu6_1_7", 6017, "Post judge", 6010, MF_CHECKABLE},
    {"MainMenu6_2", 6020, "Date", 6000, 0},
    {"MainMenu6_2_1", 6021, "Watch", 6020, 0},
    {"MainMenu6_2_2", 6022, "Format", 6020, 0},
    {"MainMenu6_3", 6030, "Port", 6000, 0},
    {"MainMenu6_4", 6040, "User level", 6000, 0},
    {"MainMenu6_5", 6050, "Tool", 6000, 0},
    {"MainMenu6_6", 6060, "JOG spped", 6000, 0},
    {"MainMenu6_7", 6070, "AnyBus", 6000, 0},
    {"MainMenu6_8", 6080, "Home", 6000, 0},
    {"MainMenu6_9", 6090, "Stroke range", 6000, 0},
    {"MainMenu6_10", 6100, "Others", 6000, 0},
    {"MainMenu6_11", 6110, "Anybus item setting", 6000, 0},

    {"MainMenu7", 7000, " View ", 0, 0},
    {"MainMenu7_1", 7010, "Toolbar custumise", 7000, 0},
    {"MainMenu7_2", 7020, "All icon", 7000, 0},
    {"MainMenu7_3", 7030, "All close", 7000, 0},
    {"MainMenu7_6", 7060, "Start display", 7000, 0},
    {"MainMenu7_7", 7070, "Load unit", 7000, 0},
    {"MainMenu7_7_1", 7071, "kN", 7070, MF_RADIO},
    {"MainMenu7_7_2", 7072, "N", 7070, MF_RADIO | MF_CHECKED},
    {"MainMenu7_Sep1", 0, "-", 7000, MF_SEPARATOR},
    {"MainMenu7_4", 7040, "Toolbar", 7000, MF_TOGGLE | MF_CHECKED},
    {"MainMenu7_5", 7050, "Statusbar", 7000, MF_TOGGLE | MF_CHECKED},

    {"MainMenu11", 11000, "Statistics", 0, 0},
    {"MainMenu11_1", 11010, "Statistics", 11000, 0},

    {"MainMenu8", 8000, " Debug ", 0, 0},
    {"MainMenu8_1", 8010, "Memory control", 8000, 0},
    {"MainMenu8_2", 8020, "EEPROM map", 8000, 0},
    {"MainMenu8_3", 8030, "Simple execute", 8000, 0},
    {"MainMenu8_4", 8040, "Communication test", 8000, 0},
    {"MainMenu8_5", 8050, "Rotary switch test", 8000, 0},
    {"MainMenu8_6", 8060, "Angle/LED", 8000, 0},
    {"MainMenu8_7", 8070, "Stroke monitor", 8000, 0},
    {"MainMenu8_8", 8080, "Transmission rate", 8000, 0},
    {"MainMenu8_9", 8090, "Voltage wave", 8000, 0},
    {"MainMenu8_10", 8100, "Quadratic function", 8000, 0},
    {"MainMenu8_11", 8110, "Thread Debug", 8000, 0},
    {"MainMenu8_12", 8120, "MR-J3A test", 8000, MF_SERVO},
    {"MainMenu8_13", 8130, "MR-J3A Pulse reset", 8000, MF_SERVO},
    {"MainMenu8_14", 8140, "Program clear", 8000, 0},
    {"MainMenu8_15", 8150, "Stop control", 8000, 0},
    {"MainMenu8_16", 8160, "SG amp test", 8000, MF_NEVER_VISIBLE},
    {"MainMenu8_17", 8170, "Anybus Monitor Interval", 8000, 0},

    {"MainMenu9", 9000, " Help ", 0, 0},
    {"MainMenu9_1", 9010, "Help", 9000, 0},
};

// Ties a menu tag to a window key. Each tag stands in the table once, because WindowKey stops at
// the first hit, but a key may repeat: 2040 and 4010 both give "CIOmo", so a key does not always
// lead back to one tag.
struct TKeyRow {
    int tag;
    const char *key;
};
// Global pointer of every window row; "CWave0"/"CWave1" are the two entries of CWave.
const TKeyRow kWindowKeys[] = {
    {1010, "CFMana"}, {1020, "CJoin"}, {1030, "CRevi"},
    {2010, "CNume"}, {2020, "CWave0"}, {2030, "CADmo"}, {2040, "CIOmo"}, {2050, "CInde"},
    {2060, "CSemo"}, {2070, "CCSmo"}, {2080, "CSTmo"}, {2090, "CWaveO"}, {2100, "CWork"},
    {2110, "CM3jaI"}, {2120, "CAnybusMoni"},
    {3020, "CMope"}, {3030, "CTabl"}, {3040, "CJudg"}, {3050, "CZone"}, {3060, "CAPrg"},
    {3070, "CMopeM"}, {3080, "CPostJudge"}, {3090, "CSimulate"},
    {4010, "CIOmo"}, {4020, "CMoto"}, {4040, "CBatRst"}, {4050, "CBrak"},
    {5010, "CMainI"}, {5020, "CMainC"}, {5030, "CBack"}, {5040, "CAlar"}, {5050, "COLog"},
    {5060, "COriginMoni"}, {5070, "CM3ja"}, {5080, "CM3jaT"},
    {6012, "CComm"}, {6013, "CRese"}, {6014, "CFold"}, {6015, "CCofo"}, {6016, "CCsvs"},
    {6021, "ADate"}, {6022, "CDFmt"}, {6030, "COFmt"}, {6040, "CPass"}, {6050, "CTool"},
    {6060, "CJogs"}, {6070, "CAnyb"}, {6080, "CHome"}, {6090, "CSRng"}, {6100, "COthe"},
    {6110, "CAnybusMonitorSetting"},
    {7010, "CCust"}, {7060, "CStartDisp"},
    {8010, "AMemory"}, {8020, "CDebu2"}, {8030, "CDebu3"}, {8040, "CTcom"}, {8050, "CDebu4"},
    {8060, "CDebu5"}, {8070, "CDebu6"}, {8080, "CDebu7"}, {8090, "CWaveV"}, {8100, "CQuad"},
    {8110, "CDebugThread"}, {8120, "CM3jaDebug"}, {8130, "CM3jaPr"}, {8140, "CProgClear"},
    {8150, "CStopControl"}, {8160, "SGAmpTest"}, {8170, "CAnybusMonitorInterval"},
    {10010, "CNumeF"}, {10020, "CWave1"}, {11010, "CStatistics"},
};
}

// Rows stand in table order, which is not tag order: 10000 comes before 3000, and 7060 before
// 7040. The vector is filled during static initialisation, so other files' static initialisers
// must not rely on it.
const QVector<TMenuEntry> &Entries() { return kEntries; }

// Looks a row up by tag and returns null for an unknown one. The pointer leads into the constant
// table, so it stays valid while the program runs and must not be deleted.
const TMenuEntry *Find(int tag)
{
    // Separators carry tag 0, so without this test a search for 0 would return the first
    // separator. 0 is also the parentTag of top-level menus and so means "no row".
    if (tag == 0)
        return nullptr;
    for (const auto &e : kEntries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// Separators can be found here too, as they have names of their own although they share tag 0.
// Letter case is ignored; an unknown name gives null.
const TMenuEntry *FindByName(const QString &name)
{
    for (const auto &e : kEntries)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// The listed tags come first and the window table is asked only for the rest. 3020 therefore gives
// MotorWindow although it has the key "CMope", which WindowKey still returns for it.
TMenuAction ActionOf(int tag)
{
    switch (tag) {
    case 1040: return TMenuAction::ConvertData;
    case 1051: return TMenuAction::SettingRead;
    case 1052: return TMenuAction::SettingWrite;
    case 1060: return TMenuAction::Exit;
    case 3010: return TMenuAction::EditorPopup;
    // This tag has no row in either table, so without its own case it would end as None.
    case 30100: return TMenuAction::EditorItem;
    case 3020: case 3070: case 4020: return TMenuAction::MotorWindow;
    case 3030: case 3040: case 3050: case 6050: return TMenuAction::BackupView;
    case 4030: return TMenuAction::ErrorReset;
    case 5020: return TMenuAction::ProofreadingNew;
    case 6011: return TMenuAction::Collect;
    case 6017: return TMenuAction::PostJudge;
    case 7010: return TMenuAction::ToolbarCustomise;
    case 7020: return TMenuAction::AllIcon;
    case 7030: return TMenuAction::AllClose;
    case 7040: return TMenuAction::ToggleToolbar;
    case 7050: return TMenuAction::ToggleStatusbar;
    // Both units give the same action, so the caller must look at the tag to tell kN (7071) from N
    // (7072).
    case 7071: case 7072: return TMenuAction::LoadUnit;
    case 9010: return TMenuAction::Help;
    default: break;
    }
    // Tag 2010 has the key "CNume" and becomes Window. Tag 1000, a menu heading, has no key and
    // becomes None, as does an unknown tag. A new plain window therefore needs only a row in
    // kWindowKeys, not a case above.
    return WindowKey(tag).isEmpty() ? TMenuAction::None : TMenuAction::Window;
}

// An empty result means that the tag has no window, which ActionOf relies on.
QString WindowKey(int tag)
{
    for (const auto &row : kWindowKeys)
        if (row.tag == tag)
            return QLatin1String(row.key);
    return QString();
}

// Checks the item and then each menu above it; one refusal on the way is enough. For 5020 with the
// debug menu hidden, the item's own MF_DEBUG_ONLY flag refuses at once. With it visible, the climb
// goes on to 5000, ends there and the answer is true.
bool IsReachable(int tag, bool debugMenuVisible)
{
    if (tag == TAG_EDITOR_ITEM)     // pop-up items exist only while the pop-up is built
        return true;
    const TMenuEntry *e = Find(tag);
    while (e) {
        // A hidden item (never visible, the MR-J3A ones) keeps its window: a tool-bar button or an
        // open by tag still reaches it; only the menu item itself is not shown.
        if (e->flags & MF_SEPARATOR)
            return false;
        if ((e->flags & MF_DEBUG_ONLY) && !debugMenuVisible)
            return false;
        // Tested at every level, so hiding the debug menu also shuts off the items below it, which
        // need no flag of their own.
        if (e->tag == TAG_DEBUG && !debugMenuVisible)
            return false;
        // A parentTag of 0 ends the climb: 6011 goes to 6010, then 6000, then stops.
        e = e->parentTag ? Find(e->parentTag) : nullptr;
    }
    // An unknown tag never enters the loop and would otherwise pass as reachable; a known one that
    // gets here was refused at no level.
    return Find(tag) != nullptr;
}

// Lets only one of the three windows be opened at a time. With Execute open, a request for Motor
// has self false and others 1 and is refused. A request for a window that is itself open is not
// refused, whatever else is open. Other tags are outside the rule.
bool MotorRuleRefuses(int tag, bool motorOpen, bool executeOpen, bool executeMultiOpen)
{
    bool self = false;
    int others = 0;
    switch (tag) {
    // Adding two bools gives an int from 0 to 2, the number of rival windows open.
    case TAG_MOTOR: self = motorOpen; others = executeOpen + executeMultiOpen; break;
    case TAG_EXECUTE: self = executeOpen; others = motorOpen + executeMultiOpen; break;
    case TAG_EXECUTE_MULTI: self = executeMultiOpen; others = motorOpen + executeOpen; break;
    default: return false;
    }
    return !self && others > 0;
}

// Compares exact component names, not window keys: "CWave" asks, but the keys "CWave0" and
// "CWave1" would not match. The last entry ends in the letter O, not a zero. A name that is not
// listed gives false.
bool AllCloseAsks(const QString &componentName)
{
    static const char *const kAsked[] = {"CMoto", "CZone", "CWave", "CWaveO"};
    for (const char *n : kAsked)
        if (componentName == QLatin1String(n))
            return true;
    return false;
}

// No ports give an empty text rather than a bare heading, so the caller can test the result for
// emptiness. "COM3" gives "Ports not opened: COM3".
QString PortsNotOpenedText(const QString &ports)
{
    return ports.isEmpty() ? QString() : QStringLiteral("Ports not opened: %1").arg(ports);
}

// The page goes in by a single arg call, whose result is not scanned again, so a percent sign in
// the page's path or address stays as it is.
QString HelpNotShownText(const QString &page)
{
    return QStringLiteral("The help page could not be shown (no web browser found, or the page is missing). "
                          "Open it with a browser:\n%1")
        .arg(page);
}

// Returns the smallest number from 1 up that is not in use, so gaps are filled first: 1, 2 and 4
// in use give 3, and an empty list gives 1. The list may be unsorted or hold duplicates.
int NextEditorNumber(const QVector<int> &numbersInUse)
{
    int n = 1;
    // Each step searches the list again from its start; the loop must end because a finite list
    // cannot hold every number.
    while (std::find(numbersInUse.begin(), numbersInUse.end(), n) != numbersInUse.end())
        ++n;
    return n;
}

}
