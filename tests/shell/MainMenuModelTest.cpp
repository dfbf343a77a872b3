/*
 * Checks the menu table and the rules that start from a menu tag: finding an entry, choosing its
 * action, naming the window it shares, and deciding whether it can be reached or is refused. The
 * closing rule and the numbering of editors are tested beside them. Each test feeds plain values
 * to free functions and compares the answers, so no menu or window is built. The tests keep no
 * state between them and can run in any order. The table loops add the tag or name to a failure,
 * which tells the failing row.
 */
#include "MainMenuModel.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace MainMenuModel;

// Captions are compared character by character, spaces and spelling included. "I/O " with its
// trailing space, " File " with both spaces and "JOG spped" must stay as they are in the table,
// and tidying one of them fails here.
TEST(MainMenuModel, NamesTagsAndCaptionsAsTheFormHasThem)
{
    struct Row { const char *name; int tag; const char *caption; };
    const Row rows[] = {
        {"MainMenu6_1_1", 6011, "Collect"}, {"MainMenu6_1_7", 6017, "Post judge"},
        {"MainMenu2_11", 2110, "MR-J3A I/O"}, {"MainMenu5_7", 5070, "MR-J3A alarm history"},
        {"MainMenu5_8", 5080, "MR-J3A torque"}, {"MainMenu8_12", 8120, "MR-J3A test"},
        {"MainMenu8_13", 8130, "MR-J3A Pulse reset"}, {"MainMenu5_2", 5020, "Proofreading of I/V amp."},
        {"MainMenu6_6", 6060, "JOG spped"}, {"MainMenu7_1", 7010, "Toolbar custumise"},
        {"MainMenu4_1", 4010, "I/O "}, {"MainMenu1", 1000, " File "}, {"MainMenu11", 11000, "Statistics"},
        {"MainMenu10_2", 10020, "Wave"}, {"MainMenu7_7_1", 7071, "kN"},
    };
    for (const Row &r : rows) {
        const TMenuEntry *e = Find(r.tag);
        // Stops the test when the tag is unknown, because the next lines read through the pointer.
        ASSERT_NE(e, nullptr) << r.tag;
        EXPECT_STREQ(e->name, r.name) << r.tag;
        EXPECT_STREQ(e->caption, r.caption) << r.tag;
        // Compares addresses: both lookups must end at the same table entry, not merely at one
        // with equal text.
        EXPECT_EQ(FindByName(QString::fromLatin1(r.name)), e);
    }
    QSet<QString> names;
    QSet<int> tags;
    for (const TMenuEntry &e : Entries()) {
        EXPECT_FALSE(names.contains(QLatin1String(e.name))) << e.name;
        names.insert(QLatin1String(e.name));
        // Tag 0 is exempt from the uniqueness check, so several entries may carry it. Names have
        // no such exception.
        if (e.tag) {
            EXPECT_FALSE(tags.contains(e.tag)) << e.tag;
            tags.insert(e.tag);
        }
        // A parent tag of 0 is not looked up. Any other value must lead to an entry, or the item
        // would hang under a menu that does not exist.
        if (e.parentTag) {
            EXPECT_NE(Find(e.parentTag), nullptr) << e.name;
        }
    }
}

TEST(MainMenuModel, DispatchActions)
{
    struct Row { int tag; TMenuAction action; };
    // Neighbouring tags can differ in kind: 6010 gives None, while 6011 gives Collect and 6017
    // PostJudge. The action therefore cannot be worked out from a range of tags.
    const Row rows[] = {
        {2000, TMenuAction::None}, {1050, TMenuAction::None}, {6010, TMenuAction::None},
        {6020, TMenuAction::None}, {7070, TMenuAction::None}, {12345, TMenuAction::None},
        {1010, TMenuAction::Window}, {7060, TMenuAction::Window}, {10010, TMenuAction::Window},
        {3030, TMenuAction::BackupView}, {3040, TMenuAction::BackupView}, {3050, TMenuAction::BackupView},
        {6050, TMenuAction::BackupView}, {3020, TMenuAction::MotorWindow}, {3070, TMenuAction::MotorWindow},
        {4020, TMenuAction::MotorWindow}, {6011, TMenuAction::Collect}, {6017, TMenuAction::PostJudge},
        {3010, TMenuAction::EditorPopup}, {30100, TMenuAction::EditorItem}, {7030, TMenuAction::AllClose},
        {9010, TMenuAction::Help}, {7071, TMenuAction::LoadUnit}, {7072, TMenuAction::LoadUnit},
        {1060, TMenuAction::Exit}, {5020, TMenuAction::ProofreadingNew},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ActionOf(r.tag), r.action) << r.tag;
    EXPECT_EQ(WindowKey(2040), WindowKey(4010));          // one shared I/O pointer
    EXPECT_EQ(WindowKey(2040), QStringLiteral("CIOmo"));
    EXPECT_NE(WindowKey(2020), WindowKey(10020));         // monitor and viewer entries of CWave
}

TEST(MainMenuModel, HiddenItemsAreNotReachable)
{
    struct Row { int tag; bool debugVisible; bool reachable; };
    // The flag decides for 8010, 5020 and 8160, while 2010, 6011 and 30100 are reached without it.
    // 99999 stays unreachable even with the flag set.
    const Row rows[] = {
        {8010, false, false}, {8010, true, true}, {8110, true, true},
        {5020, false, false}, {5020, true, true},
        // Never visible and the servo items: reached by tag, as long as their menu is.
        {8160, true, true}, {8160, false, false}, {3090, true, true}, {3090, false, true},
        {2110, false, true}, {5070, true, true}, {8120, true, true}, {8120, false, false},
        {6011, false, true}, {2010, false, true}, {30100, false, true}, {99999, true, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(IsReachable(r.tag, r.debugVisible), r.reachable) << r.tag << " debug " << r.debugVisible;
}

TEST(MainMenuModel, MotorRuleAndAllClose)
{
    EXPECT_TRUE(MotorRuleRefuses(TAG_EXECUTE, true, false, false));      // Motor open, Execute asked
    EXPECT_FALSE(MotorRuleRefuses(TAG_MOTOR, true, false, false));       // Motor again: brought back
    // The rule works in the other direction too: asking for Motor is refused on the last flag
    // alone.
    EXPECT_TRUE(MotorRuleRefuses(TAG_MOTOR, false, false, true));
    EXPECT_FALSE(MotorRuleRefuses(TAG_EXECUTE_MULTI, false, false, false));
    // A tag outside the rule passes even with all three flags set.
    EXPECT_FALSE(MotorRuleRefuses(2010, true, true, true));
    for (const char *n : {"CMoto", "CZone", "CWave", "CWaveO"})
        EXPECT_TRUE(AllCloseAsks(QLatin1String(n))) << n;
    // "cmoto" shows that the comparison is case-sensitive, since "CMoto" asks and this does not.
    for (const char *n : {"CProg", "CNume", "CStartDisp", "cmoto"})
        EXPECT_FALSE(AllCloseAsks(QLatin1String(n))) << n;
}

// The numbers count from 1 and the order of the list does not matter. Taking the highest number
// plus one would fail on {2} and {1, 3}, where the gap has to be filled first.
TEST(MainMenuModel, EditorNumberIsSmallestFree)
{
    EXPECT_EQ(NextEditorNumber({}), 1);
    EXPECT_EQ(NextEditorNumber({1, 2}), 3);
    EXPECT_EQ(NextEditorNumber({2}), 1);            // editor 1 was closed first
    EXPECT_EQ(NextEditorNumber({1, 3}), 2);
    EXPECT_EQ(NextEditorNumber({3, 1, 2}), 4);
}
