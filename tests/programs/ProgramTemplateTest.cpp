// Every shipped template of the program wizard, generated with values valid for the demo tool,
// passes the translator without an error, with its optional checks on and off.
#include "ProgramCode.h"
#include "ProgramFiles.h"
#include "ProgramTestSupport.h"
#include "ProgramWizard.h"
#include "ToolTable.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {
// Example values by the edit's name (after its page's prefix), ordered as a pressing needs them.
QString ExampleValue(const QString &name, int tag)
{
    static const QHash<QString, QString> values = {
        {QStringLiteral("InitialPos"), QStringLiteral("20.00")},      {QStringLiteral("InitialPosition"), QStringLiteral("20.00")},
        {QStringLiteral("SyncContactPosition"), QStringLiteral("30.00")}, {QStringLiteral("ConfContactPosition"), QStringLiteral("48.00")},
        {QStringLiteral("ContactPos"), QStringLiteral("50.00")},      {QStringLiteral("ContactPosition"), QStringLiteral("50.00")},
        {QStringLiteral("SpeedChangePosition"), QStringLiteral("60.00")}, {QStringLiteral("TargetStrk"), QStringLiteral("70.00")},
        {QStringLiteral("TargetPos"), QStringLiteral("70.00")},       {QStringLiteral("StrokeLimit"), QStringLiteral("80.00")},
        {QStringLiteral("StrkLimit"), QStringLiteral("80.00")},       {QStringLiteral("ForeignBodyLoad"), QStringLiteral("50.00")},
        {QStringLiteral("SpeedChangeLoad"), QStringLiteral("20.00")}, {QStringLiteral("TargetLoad"), QStringLiteral("100.00")},
        {QStringLiteral("LoadLower"), QStringLiteral("5.00")},        {QStringLiteral("LoadUpper"), QStringLiteral("30.00")},
        {QStringLiteral("LoadLimit"), QStringLiteral("200.00")},      {QStringLiteral("KeepTargetLoad"), QStringLiteral("150.00")},
        {QStringLiteral("TargetLoadUpper"), QStringLiteral("110.00")}, {QStringLiteral("TargetLoadLower"), QStringLiteral("90.00")},
    };
    const QString field = name.mid(name.indexOf(QLatin1Char('_')) + 1);
    if (tag == WizardTag::Speed)
        return QStringLiteral("10.00");
    if (tag == WizardTag::Time)
        return QStringLiteral("500");
    return values.value(field, QStringLiteral("40.00"));
}
} // namespace

TEST(WizardTemplates, EveryTemplateTranslatesWithTheDemoTool)
{
    ProgramFolder::SetPath(QStringLiteral(VAROMEK_SOURCE_DIR "/data"));
    STTOOLDATA tool {};
    ASSERT_TRUE(LoadToolTable(QStringLiteral("TOOL-A"), tool));
    QStringList generated;
    for (int page = WizardPage::SimpleLoad; page < kWizardPages; ++page)
        for (bool table : {false, true}) {
            if (table && WizardTableBoxCount(page) == 0)
                continue;
            for (bool ticked : {false, true}) {
                TWizardControls c = WizardDefaultControls();
                for (const TWizardEdit &e : WizardPageEdits(page))
                    c[e.name].text = ExampleValue(e.name, e.tag);
                for (const QString &box : WizardPageCheckBoxes(page))
                    c[box].ticked = ticked;
                for (const QString &io : WizardPageIoLists(page))
                    c[io].text = WizardIoItems(io).last();
                if (table)
                    for (int group = 0; group < 2; ++group)
                        for (int box = 1; box <= WizardTableBoxCount(page); ++box)
                            c[WizardTableBoxName(page, group, box)].text = WizardTableItems(group).at(box);
                c[QStringLiteral("Initial_JudgeTable")].text = QStringLiteral("JT3");
                ASSERT_EQ(WizardValueCheck(page, c), 0) << "page " << page;
                const QString name = TemplateName(page, c.value(WizardTableBoxName(page, 0, 1)).text);
                TProgramRows rows;
                ASSERT_TRUE(GenerateWizardRows(ProgramFolder::File(QStringLiteral("Template/%1.dpg").arg(name)), c, rows))
                    << name.toStdString();
                bool placeholderLeft = false;
                for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
                    for (int col = ProgramGrid::Tag; col <= ProgramGrid::Operand2; ++col)
                        placeholderLeft |= rows.Cell(r, col).contains(QLatin1Char('@'));
                EXPECT_FALSE(placeholderLeft) << name.toStdString() << ": a placeholder names no control";
                TProgCode code(&rows);
                STPROGRAM image {};
                SetProgramToolName(image, QStringLiteral("TOOL-A"));
                const int error = code.EncodeGrid(image);
                EXPECT_EQ(error, 0) << name.toStdString() << (ticked ? " ticked" : " unticked") << ": row "
                                    << (code.ErrorCell() & 0xFFFF) << ", column " << (code.ErrorCell() >> 16) << " "
                                    << rows.Cell(int(code.ErrorCell() & 0xFFFF), int(code.ErrorCell() >> 16)).toStdString();
                generated << name;
            }
        }
    generated.removeDuplicates();
    // Every template the folder holds is one of the pages' templates.
    QStringList shipped = QDir(ProgramFolder::File(QStringLiteral("Template"))).entryList({QStringLiteral("*.dpg")});
    for (QString &s : shipped)
        s.chop(4);
    shipped.sort();
    generated.sort();
    EXPECT_EQ(shipped, generated);
    EXPECT_EQ(generated.size(), 19);
    ProgramFolder::SetPath(QString());
}
