// Every shipped template of the program wizard, generated with values valid for the demo tool,
// passes the translator without an error, with its optional checks on and off, and runs on the
// simulation against the demo curve to its end step.
#include "ProgramCode.h"
#include "ProgramFiles.h"
#include "ProgramTestSupport.h"
#include "ProgramTables.h"
#include "ProgramWizard.h"
#include "Simulation.h"
#include "SimulationFiles.h"
#include "ToolTable.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace {
// Example values by the edit's name (after its page's prefix), ordered as a pressing needs them
// and fitted to the demo curve (strokes in millimetres of the ram, whatever the tool's lead):
// the contact lies where the curve's load rises, the work check's band (5..150 at 0.12 mm) lies
// below the foreign-body limit, every target load is reached before the stroke limit.
QString ExampleValue(const QString &name, int tag)
{
    static const QHash<QString, QString> values = {
        {QStringLiteral("InitialPos"), QStringLiteral("0.00")},       {QStringLiteral("InitialPosition"), QStringLiteral("0.00")},
        {QStringLiteral("SyncContactPosition"), QStringLiteral("0.08")}, {QStringLiteral("ContactPos"), QStringLiteral("0.10")},
        {QStringLiteral("ContactPosition"), QStringLiteral("0.10")},  {QStringLiteral("ConfContactPosition"), QStringLiteral("0.12")},
        {QStringLiteral("SpeedChangePosition"), QStringLiteral("2.00")}, {QStringLiteral("TargetStrk"), QStringLiteral("3.00")},
        {QStringLiteral("TargetPos"), QStringLiteral("3.00")},        {QStringLiteral("StrokeLimit"), QStringLiteral("6.00")},
        {QStringLiteral("StrkLimit"), QStringLiteral("6.00")},        {QStringLiteral("ForeignBodyLoad"), QStringLiteral("200.00")},
        {QStringLiteral("SpeedChangeLoad"), QStringLiteral("250.00")}, {QStringLiteral("TargetLoad"), QStringLiteral("300.00")},
        {QStringLiteral("LoadLower"), QStringLiteral("5.00")},        {QStringLiteral("LoadUpper"), QStringLiteral("150.00")},
        {QStringLiteral("LoadLimit"), QStringLiteral("400.00")},      {QStringLiteral("KeepTargetLoad"), QStringLiteral("350.00")},
        {QStringLiteral("TargetLoadUpper"), QStringLiteral("320.00")}, {QStringLiteral("TargetLoadLower"), QStringLiteral("280.00")},
    };
    const QString field = name.mid(name.indexOf(QLatin1Char('_')) + 1);
    if (tag == WizardTag::Speed)
        return name.endsWith(QLatin1String("FinalPressSpeed")) ? QStringLiteral("1.00") : QStringLiteral("5.00");
    if (tag == WizardTag::Time)
        return name.startsWith(QLatin1String("ProofreadingBacklash_")) ? QStringLiteral("1") : QStringLiteral("100");
    return values.value(field, QStringLiteral("40.00"));
}

// The unit's table as the wizard's "Program Table" leaves it: the page's values in its entries.
STPROGTABLE TableOfPage(int page, const TWizardControls &c)
{
    STPROGTABLE t {};
    for (const TWizardTableFill &f : FillProgramTable(page, c, QStringLiteral("%1.2f"), QStringLiteral("%1.2f"))) {
        float *list = f.list == ProgramTableList::Position ? t.Position : t.Load;
        list[f.entry - 1] = f.text.toFloat();
    }
    return t;
}
} // namespace

TEST(WizardTemplates, EveryTemplateTranslatesWithTheDemoToolAndRunsOnTheSimulation)
{
    ProgramFolder::SetPath(QStringLiteral(VAROMEK_SOURCE_DIR "/data"));
    STTOOLDATA tool {};
    ASSERT_TRUE(LoadToolTable(QStringLiteral("TOOL-A"), tool));
    STSIMCURVE curve {};
    QFile curveFile(ProgramFolder::File(QStringLiteral("Simulation/Demo.dsd")));
    ASSERT_TRUE(curveFile.open(QIODevice::ReadOnly));
    ReadSimulationCurveText(curveFile.readAll(), curve);
    auto sim = std::make_unique<TSimulation>();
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
                c[QStringLiteral("Initial_JudgeTable")].text = QStringLiteral("JT1");   // the demo judge table
                c[QStringLiteral("Initial_MaxStroke")].text = QString::number(double(tool.Maxmum_stroke), 'f', 2);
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
                // On the simulation against the demo curve the pressing runs its main road to the
                // end step, through the judgement. A page with an output to a partner and an input
                // from it sets its output and then waits for the partner, which a run without a
                // line never answers: it runs on to the sample limit.
                const bool handshake = !WizardPageIoLists(page).filter(QStringLiteral("Output")).isEmpty();
                // A template generates a program that checks clean: no warning either.
                if (error == 0) {
                    EXPECT_EQ(code.FindWarning(image), 0) << name.toStdString() << (ticked ? " ticked" : " unticked")
                                                          << (table ? " table" : "");
                }
                TSimJudgeTables tables;
                if (error == 0) {
                    sim->SetProgram(image);
                    sim->SetProgramTable(TableOfPage(page, c));
                    sim->SetToolData(tool);
                    sim->SetWorkpieceCurve(curve);
                    tables = LoadSimulationJudgeTables(*sim, image);
                    sim->Run();
                }
                if (error == 0 && handshake) {
                    EXPECT_EQ(sim->LastEnd(), TSimEnd::SampleLimit)
                        << name.toStdString() << (ticked ? " ticked" : " unticked") << ": step " << sim->LastStepNumber();
                }
                if (error == 0 && !handshake) {
                    EXPECT_EQ(sim->LastEnd(), TSimEnd::EndStep)
                        << name.toStdString() << (ticked ? " ticked" : " unticked") << ": step " << sim->LastStepNumber();
                    EXPECT_NE(SimulationJudgementText(*sim, tables), QStringLiteral("not judged"))
                        << name.toStdString() << (ticked ? " ticked" : " unticked") << ": ended without its judgement";
                    EXPECT_NE(sim->D(8575), 0) << name.toStdString() << ": the table judged no item";
                }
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
