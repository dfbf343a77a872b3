// The automatic program generation without its window: page graph and layouts, templates, the
// table boxes, the checks, placeholders and what the wizard writes into judge and program tables.
#include "ProgramFiles.h"
#include "ProgramWizard.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {
void SetText(TWizardControls &c, const QString &name, const QString &text)
{
    // Checked first because operator[] would add a missing control, and a misspelt name would then
    // go unnoticed. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(c.contains(name)) << name.toStdString();
    c[name].text = text;
}
}

TEST(WizardPages, BackAndNextFollowTheChoices)
{
    struct Case { int page; TWizardChoices choices; int next; };
    // Builds the choices of page 3, where the menu entry and the approach check box together
    // decide the next page.
    auto general = [](int menu, bool approach) {
        TWizardChoices c;
        c.generalMenu = menu;
        c.approach = approach;
        return c;
    };
    TWizardChoices simpleStroke;
    simpleStroke.simpleMenu = 1;
    TWizardChoices proofCourse;
    proofCourse.course = 2;
    TWizardChoices backlash;
    backlash.proofreadingMenu = 2;
    // From page 3 the next page is 7 + 2 * menu, plus 1 with approach: menu 2 with the box ticked
    // gives 12. Menu 3 leads to 13 either way. A result of -1 means that no page follows.
    const Case cases[] = {
        {0, {}, 1},          {1, {}, 2},          {1, proofCourse, 4},  {2, {}, 5},
        {2, simpleStroke, 6}, {3, general(0, false), 7}, {3, general(0, true), 8}, {3, general(1, false), 9},
        {3, general(1, true), 10}, {3, general(2, false), 11}, {3, general(2, true), 12},
        {3, general(3, true), 13},   // the disabled check box does not count
        {4, {}, 14},         {4, backlash, 16},   {7, {}, -1},          {16, {}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WizardNextPage(c.page, c.choices), c.next) << "page " << c.page;
    // The argument is the general menu entry and not a page number.
    EXPECT_FALSE(WizardApproachEnabled(3));
    EXPECT_TRUE(WizardApproachEnabled(2));
    // The way back depends on the page alone, without the choices: pages 7 to 13 all return to 3,
    // and page 0 stays where it is.
    const int back[kWizardPages] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4};
    for (int p = 0; p < kWizardPages; ++p)
        EXPECT_EQ(WizardBackPage(p), back[p]) << p;

    struct Layout { int page, width, height; bool back, judge, table; };
    // The three sizes go with what a page shows: the small one has no table, the middle one the
    // judge table, and the large one the program table as well.
    const Layout layouts[] = {{0, 329, 276, false, false, false}, {3, 329, 276, true, false, false},
                              {5, 418, 276, true, true, false},   {15, 418, 276, true, true, false},
                              {7, 783, 564, true, true, true},    {13, 783, 564, true, true, true},
                              {16, 329, 276, true, false, false}};
    for (const Layout &l : layouts) {
        const TWizardPageLayout got = WizardPageLayout(l.page);
        EXPECT_EQ(got.width, l.width) << l.page;
        EXPECT_EQ(got.height, l.height) << l.page;
        EXPECT_EQ(got.back, l.back) << l.page;
        EXPECT_EQ(got.judgeTable, l.judge) << l.page;
        EXPECT_EQ(got.programTable, l.table) << l.page;
    }
    // The ending "_table" needs both a page with a program table and a chosen entry; "----" counts
    // as none.
    EXPECT_EQ(TemplateName(7, QStringLiteral("PosTbl24")), QStringLiteral("General_LoadTarget_table"));
    EXPECT_EQ(TemplateName(7, QStringLiteral("----")), QStringLiteral("General_LoadTarget"));
    EXPECT_EQ(TemplateName(5, QStringLiteral("PosTbl1")), QStringLiteral("Simple_LoadTarget")) << "no table page";
    EXPECT_EQ(TemplateName(13, QStringLiteral("PosTbl2")), QStringLiteral("General_LoadKeep_table"));
    EXPECT_TRUE(TemplateName(3, QString()).isEmpty());
    // "GeneralLoad" is also the beginning of "GeneralLoadA", so the name must be matched up to the
    // underscore to tell page 8 from page 7.
    EXPECT_EQ(WizardPageOfControl(QStringLiteral("GeneralLoadA_TargetLoad")), 8);
    EXPECT_EQ(WizardPageOfControl(QStringLiteral("GeneralLoad_TargetLoad")), 7);
    // Controls of page 13 do not share one prefix: this one begins with GeneralPosiA, while the
    // table boxes of the page begin with GeneralCons.
    EXPECT_EQ(WizardPageOfControl(QStringLiteral("GeneralPosiA_TimeOfKeep")), 13);
}

TEST(WizardTableBoxes, GroupsFollowBoxOneAndThePartnerFollows)
{
    TWizardTableBoxes b;
    // The arguments are the page, the group (0 position, 1 load) and the entry for box one. The
    // result tells whether an entry is now shown, so going back to "----" gives false.
    EXPECT_TRUE(SetTableGroup(b, 7, 0, 24));
    // The boxes take consecutive entries. The third would need entry 26, which is past the end of
    // the list, so it becomes -1.
    EXPECT_EQ(b.item[0], (std::array<int, 3> {24, 25, -1})) << "PosTbl24, PosTbl25 and no entry";
    // The partner stood at "----" and so starts at its first entry. It does not copy the number
    // 24.
    EXPECT_EQ(b.item[1], (std::array<int, 3> {1, 2, 3})) << "the load group from LoadTbl1";
    const QStringList pos = WizardTableItems(0);
    EXPECT_EQ(pos.at(24), QStringLiteral("PosTbl24"));
    // The list counts "----" as item 0, so 24 items mean LoadTbl1 to LoadTbl23. That is why 22
    // below gives 22, 23 and -1.
    EXPECT_EQ(WizardTableItems(1).size(), 24);

    // The load group moves on its own; back to "----" takes the partner along.
    EXPECT_TRUE(SetTableGroup(b, 7, 1, 22));
    EXPECT_EQ(b.item[1], (std::array<int, 3> {22, 23, -1}));
    EXPECT_EQ(b.item[0][0], 24) << "a partner showing an entry stays";
    EXPECT_FALSE(SetTableGroup(b, 7, 1, 0));
    EXPECT_EQ(b.item[1], (std::array<int, 3> {0, 0, 0}));
    EXPECT_EQ(b.item[0], (std::array<int, 3> {0, 0, 0}));

    // Page 13 has two boxes per group.
    TWizardTableBoxes c;
    SetTableGroup(c, 13, 0, 5);
    // Here -1 means that the page has no third box, although entry 7 exists in the list.
    EXPECT_EQ(c.item[0], (std::array<int, 3> {5, 6, -1}));
    EXPECT_EQ(PartnerTableBox(QStringLiteral("GeneralCons_PositionTable1")), QStringLiteral("GeneralCons_LoadTable1"));
    EXPECT_EQ(PartnerTableBox(QStringLiteral("GeneralStrk_LoadTable1")), QStringLiteral("GeneralStrk_PositionTable1"));
    // The hint names the edit whose value belongs in the box. The box number counts from 1, while
    // page 9 and group 0 are passed as in SetTableGroup.
    EXPECT_EQ(WizardTableBoxHint(9, 0, 3), QStringLiteral("GeneralStrk_TargetStrk"));
    EXPECT_EQ(WizardTableBoxHint(13, 1, 1), QStringLiteral("GeneralCons_TargetLoadLower"));
}

TEST(WizardChecks, InTheirOrderPerPage)
{
    TWizardControls c = WizardDefaultControls();
    // Page 7: 161 before 162 before 141.
    SetText(c, QStringLiteral("GeneralLoad_StrokeLimit"), QStringLiteral("10.00"));
    SetText(c, QStringLiteral("GeneralLoad_ContactPosition"), QStringLiteral("12.00"));
    EXPECT_EQ(WizardValueCheck(7, c), 161);
    SetText(c, QStringLiteral("GeneralLoad_StrokeLimit"), QStringLiteral("15.00"));
    EXPECT_EQ(WizardValueCheck(7, c), 162);
    SetText(c, QStringLiteral("GeneralLoad_TargetLoad"), QStringLiteral("5.00"));
    EXPECT_EQ(WizardValueCheck(7, c), 141);
    // All three speeds of the page must be set before 141 goes away.
    for (const char *speed : {"GeneralLoad_ApproachSpeed", "GeneralLoad_InitialLoadSpeed", "GeneralLoad_FinalPressSpeed"})
        SetText(c, QLatin1String(speed), QStringLiteral("5.00"));
    EXPECT_EQ(WizardValueCheck(7, c), 0);
    // Pages 9..12: the load limit; page 5 has no speed and no check.
    EXPECT_EQ(WizardValueCheck(11, c), 163);
    SetText(c, QStringLiteral("GeneralPosi_LoadLimit"), QStringLiteral("abc"));
    EXPECT_EQ(WizardValueCheck(11, c), 163) << "no number counts as 0";
    SetText(c, QStringLiteral("GeneralPosi_LoadLimit"), QStringLiteral("3"));
    // With the load limit set, the speeds of page 11 come next. Those entered for page 7 belong to
    // other controls and do not help.
    EXPECT_EQ(WizardValueCheck(11, c), 141);
    EXPECT_EQ(WizardValueCheck(5, c), 0);

    EXPECT_FALSE(WizardAsksProgramTable(7, c));
    SetText(c, QStringLiteral("GeneralLoad_LoadTable1"), QStringLiteral("LoadTbl2"));
    EXPECT_TRUE(WizardAsksProgramTable(7, c));
    // Page 8 looks at its own boxes, which still show their default, and not at those of page 7.
    EXPECT_FALSE(WizardAsksProgramTable(8, c));
}

TEST(WizardPlaceholders, ArithmeticKeepsTheEditsDecimals)
{
    struct Case { const char *p, *edit, *want; };
    // The result takes as many decimals as the edit shows: 20.00 * 1.1 gives "22.00", but 20 * 1.1
    // gives "22".
    const Case cases[] = {
        {"SimpleLoad_TargetLoad*1.1", "20.00", "22.00"},
        {"SimpleLoad_TargetLoad*1.1", "20", "22"},
        {"GeneralLoad_ContactPosition-0.5", "12.30", "11.80"},
        {"A+2", "1.5", "3.5"},
        {"A/4", "1.000", "0.250"},
        {"A/4", "1.0000", "0"},         // more than 3 decimals: none
        {"A-1+2", "5.0", "4.0"},        // "-" wins, wherever it stands: "1+2" is no number
        {"A", "abc", "abc"},            // no operator: the text as it stands
        {"A*2", "abc", "0"},            // an edit that is no number counts as 0
    };
    for (const Case &c : cases) {
        const QString got = PlaceholderValue(QLatin1String(c.p), QLatin1String(c.edit));
        // The row with two operators expects a null string and so cannot use the text compare.
        // Splitting at "-" leaves "1+2", which does not read as a number.
        if (QLatin1String(c.p) == QLatin1String("A-1+2"))
            EXPECT_TRUE(got.isNull()) << c.p;
        else
            EXPECT_EQ(got, QLatin1String(c.want)) << c.p << " on " << c.edit;
    }
    EXPECT_EQ(PlaceholderName(QStringLiteral("X_Y*2")), QStringLiteral("X_Y"));
    // The name is what stands before the operator that wins. As "-" goes before "+", the plus
    // stays part of the name.
    EXPECT_EQ(PlaceholderName(QStringLiteral("X+1-2")), QStringLiteral("X+1"));
    // Null, unlike an empty or zero text, tells the caller that there is no value and the cell
    // must stay as it is.
    EXPECT_TRUE(PlaceholderValue(QStringLiteral("A/0"), QStringLiteral("5.00")).isNull());
    EXPECT_TRUE(PlaceholderValue(QStringLiteral("A/x"), QStringLiteral("5.00")).isNull());
    EXPECT_EQ(PlaceholderValue(QStringLiteral("A*2"), QStringLiteral("1,25"), QLatin1Char(',')), QStringLiteral("2.50"))
        << "the cell takes '.' whatever the user's separator";
    EXPECT_EQ(IoPlaceholderValue(QStringLiteral("U_OUT3")), QStringLiteral("#3"));
    // List texts become operand names with the number kept. A text without a valid number, such as
    // "JTx", passes through unchanged.
    EXPECT_EQ(WizardListOperand(QStringLiteral("LoadTbl23")), QStringLiteral("ptbl_load23"));
    EXPECT_EQ(WizardListOperand(QStringLiteral("JT32")), QStringLiteral("judge32"));
    EXPECT_EQ(WizardListOperand(QStringLiteral("----")), QStringLiteral("----"));
    EXPECT_EQ(WizardListOperand(QStringLiteral("JTx")), QStringLiteral("JTx"));
}

TEST(WizardPlaceholders, CellsByControlKind)
{
    TWizardControls c = WizardDefaultControls();
    SetText(c, QStringLiteral("SimpleLoad_TargetLoad"), QStringLiteral("20.00"));
    SetText(c, QStringLiteral("GeneralLoadA_SyncOutput"), QStringLiteral("U_OUT5"));
    SetText(c, QStringLiteral("GeneralLoad_PositionTable2"), QStringLiteral("PosTbl3"));
    TProgramRows rows;
    rows.SetCell(1, ProgramGrid::Tag, QStringLiteral("@GeneralLoad_WorkConf"));
    rows.SetCell(1, ProgramGrid::Opcode, QStringLiteral("judge"));
    // Blanks after the "@" and around the operator do not matter.
    rows.SetCell(2, ProgramGrid::Operand1, QStringLiteral("@ SimpleLoad_TargetLoad * 1.1"));
    rows.SetCell(3, ProgramGrid::Operand2, QStringLiteral("@GeneralLoadA_SyncOutput"));
    rows.SetCell(4, ProgramGrid::Operand1, QStringLiteral("@GeneralLoad_PositionTable2"));
    rows.SetCell(5, ProgramGrid::Operand1, QStringLiteral("@NoSuchControl"));
    rows.SetCell(6, ProgramGrid::Operand1, QStringLiteral("@SimpleLoad_TargetLoad/0"));
    rows.SetCell(7, ProgramGrid::Comment, QStringLiteral("@SimpleLoad_TargetLoad"));
    rows.SetCell(128, ProgramGrid::Operand1, QStringLiteral("@SimpleLoad_TargetLoad"));
    // Rows 1 to 4 and row 128 are filled. Rows 5 and 6 cannot be resolved, and row 7 holds its
    // mark in the comment column.
    EXPECT_EQ(FillPlaceholders(rows, c), 5);
    // -32768 is the signed form of 0x8000, a tag with only the remark bit set.
    EXPECT_EQ(rows.Cell(1, ProgramGrid::Tag), QStringLiteral("-32768")) << "unticked: the row is a remark";
    EXPECT_EQ(rows.Cell(2, ProgramGrid::Operand1), QStringLiteral("#22.00"));
    EXPECT_EQ(rows.Cell(3, ProgramGrid::Operand2), QStringLiteral("#5"));
    EXPECT_EQ(rows.Cell(4, ProgramGrid::Operand1), QStringLiteral("ptbl_pos3")) << "the entry's operand";
    // A mark that cannot be resolved stays visible in the cell instead of being blanked.
    EXPECT_EQ(rows.Cell(5, ProgramGrid::Operand1), QStringLiteral("@NoSuchControl"));
    EXPECT_EQ(rows.Cell(6, ProgramGrid::Operand1), QStringLiteral("@SimpleLoad_TargetLoad/0"));
    EXPECT_EQ(rows.Cell(7, ProgramGrid::Comment), QStringLiteral("@SimpleLoad_TargetLoad")) << "comments are not filled";
    EXPECT_EQ(rows.Cell(128, ProgramGrid::Operand1), QStringLiteral("#20.00"));
    c[QStringLiteral("GeneralLoad_WorkConf")].ticked = true;
    // A ticked box clears the tag cell, so the row runs as a normal step.
    EXPECT_EQ(FillPlaceholderCell(QStringLiteral("@GeneralLoad_WorkConf"), c), QString());
}

TEST(WizardFills, JudgeLimitsAndTableEntries)
{
    TWizardControls c = WizardDefaultControls();
    SetText(c, QStringLiteral("SimpleStrk_TargetPos"), QStringLiteral("100.00"));
    // The format string sets the decimals of both limits. The item counts from 0, one less than
    // the row in the judge table.
    const TWizardJudgeFill stroke = FillJudgeTable(6, c, QStringLiteral("%1.2f"));
    EXPECT_EQ(stroke.item, 5) << "F_STRK, row 6 of the judge table";
    EXPECT_EQ(stroke.lower, QStringLiteral("99.80"));
    EXPECT_EQ(stroke.upper, QStringLiteral("100.20"));
    SetText(c, QStringLiteral("GeneralLoad_TargetLoad"), QStringLiteral("20"));
    const TWizardJudgeFill load = FillJudgeTable(7, c, QStringLiteral("%1.3f"));
    EXPECT_EQ(load.item, 2);
    // For a load the target itself is the lower limit and only the upper one lies above it; the
    // stroke limits above lie on both sides.
    EXPECT_EQ(load.lower, QStringLiteral("20.000"));
    EXPECT_EQ(load.upper, QStringLiteral("21.000"));
    SetText(c, QStringLiteral("GeneralCons_TargetLoadLower"), QStringLiteral("3"));
    SetText(c, QStringLiteral("GeneralCons_TargetLoadUpper"), QStringLiteral("x"));
    const TWizardJudgeFill cons = FillJudgeTable(13, c, QStringLiteral("%1.2f"));
    EXPECT_EQ(cons.lower, QStringLiteral("0.00")) << "both 0 when either is no number";
    // An item of -1 tells the caller that the page has nothing for the judge table.
    EXPECT_EQ(FillJudgeTable(16, c, QStringLiteral("%1.2f")).item, -1);

    // Entries only while PositionTable1 shows one; each box its own edit.
    EXPECT_TRUE(FillProgramTable(9, c, QStringLiteral("%1.2f"), QStringLiteral("%1.1f")).empty());
    SetText(c, QStringLiteral("GeneralStrk_PositionTable1"), QStringLiteral("PosTbl24"));
    SetText(c, QStringLiteral("GeneralStrk_PositionTable2"), QStringLiteral("PosTbl25"));
    SetText(c, QStringLiteral("GeneralStrk_LoadTable1"), QStringLiteral("LoadTbl1"));
    SetText(c, QStringLiteral("GeneralStrk_InitialPosition"), QStringLiteral("5.5"));
    SetText(c, QStringLiteral("GeneralStrk_ContactPosition"), QStringLiteral("9.25"));
    SetText(c, QStringLiteral("GeneralStrk_LoadLimit"), QStringLiteral("30"));
    // The first format is for positions and the second for loads, so 5.5 becomes "5.50" and 30
    // becomes "30.0".
    const auto fills = FillProgramTable(9, c, QStringLiteral("%1.2f"), QStringLiteral("%1.1f"));
    // Three boxes show an entry, so there are three fills; a box left at "----" adds none.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].list, 0);
    EXPECT_EQ(fills[0].entry, 24);
    EXPECT_EQ(fills[0].text, QStringLiteral("5.50"));
    EXPECT_EQ(fills[1].entry, 25);
    EXPECT_EQ(fills[1].text, QStringLiteral("9.25"));
    // The list number is 0 for the position table and 2 for the load table, unlike the group
    // numbers 0 and 1 of the table boxes.
    EXPECT_EQ(fills[2].list, 2);
    EXPECT_EQ(fills[2].entry, 1);
    EXPECT_EQ(fills[2].text, QStringLiteral("30.0"));
}

TEST(WizardFills, KeypadRangesAndStoredControls)
{
    struct Case { int tag, page; const char *maxLoad, *maxStroke, *maxSpeed; double min, max; int decimals; const char *unit; };
    // The tags stand for speed, stroke, load and time. Speed and load ranges reach equally far
    // below zero, while stroke and time start at 0. A maximum that is no number falls back to 500,
    // 999.99 or 2000.
    const Case cases[] = {
        {0, 7, "100", "150", "35.5", -35.5, 35.5, 2, "mm/s"},
        {0, 7, "100", "150", "--", -500, 500, 2, "mm/s"},
        {1, 7, "100", "150.25", "35", 0, 150.25, 2, "mm"},
        {1, 7, "100", "", "35", 0, 999.99, 2, "mm"},
        {2, 5, "12.5", "150", "35", -12.5, 12.5, 2, "N"},
        {2, 5, "x", "150", "35", -2000, 2000, 2, "N"},
        {3, 7, "1", "1", "1", 0, 30000, 0, "ms"},
        {3, 16, "1", "1", "1", 0, 30000, 0, "s"},
    };
    for (const Case &c : cases) {
        const STKEYRANGE k = WizardKeyRange(c.tag, c.page, QLatin1String(c.maxLoad), QLatin1String(c.maxStroke),
                                            QLatin1String(c.maxSpeed), QStringLiteral("N"));
        EXPECT_DOUBLE_EQ(k.Min, c.min) << c.tag << " " << c.maxSpeed;
        EXPECT_DOUBLE_EQ(k.Max, c.max) << c.tag;
        EXPECT_EQ(k.decimals, c.decimals) << c.tag;
        EXPECT_STREQ(k.unit, c.unit) << c.tag;
    }
    // These names are left out when the controls are stored, and the approach box is among them
    // although it is a choice of the user.
    for (const char *name : {"Initial_MaxLoad", "Initial_MaxStroke", "Initial_MaxSpeed", "GeneralMenu_Approach"})
        EXPECT_FALSE(WizardStoresControl(QLatin1String(name))) << name;
    for (const char *name : {"Initial_ProgramNo", "GeneralLoad_WorkConf", "SimpleLoad_DwellTime"})
        EXPECT_TRUE(WizardStoresControl(QLatin1String(name))) << name;
    const TWizardControls all = WizardDefaultControls();
    EXPECT_EQ(all.value(QStringLiteral("GeneralPosiA_TimeOfKeep")).text, QStringLiteral("0"));
    EXPECT_EQ(all.value(QStringLiteral("GeneralPosi_StrkOutput")).text, QStringLiteral("U_OUT0"));
    EXPECT_EQ(all.value(QStringLiteral("GeneralCons_PositionTable2")).text, QStringLiteral("----"));
    // Page 13 has two boxes in each group, so a third control must not exist, not even with a
    // default text.
    EXPECT_FALSE(all.contains(QStringLiteral("GeneralCons_PositionTable3")));
}
