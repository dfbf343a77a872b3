// The picture tool's clicks and choices: found by window and control name, acting as a user's
// would (a list's choice reaches the handler through activated), and every miss said.
#include "ShotSteps.h"
#include "VmkForm.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

// A click needs a window and a control on either side of the dot. A choice also needs the equals
// sign, but the text after it may be empty.
TEST(ShotSteps, ParsesClickAndChoose)
{
    struct Case {
        TShotStep::Kind kind;
        const char *arg;
        bool ok;
        const char *form, *object, *text;
    };
    const Case cases[] = {
        {TShotStep::Click, "CMoto.BitBtn1", true, "CMoto", "BitBtn1", ""},
        {TShotStep::Choose, "CMoto.Sp=02", true, "CMoto", "Sp", "02"},
        {TShotStep::Choose, "CMoto.Sp=", true, "CMoto", "Sp", ""},
        {TShotStep::Choose, "CMoto.Sp", false, "", "", ""},
        {TShotStep::Click, "CMoto", false, "", "", ""},
        {TShotStep::Click, ".BitBtn1", false, "", "", ""},
        {TShotStep::Click, "CMoto.", false, "", "", ""},
    };
    for (const Case &c : cases) {
        TShotStep s;
        ASSERT_EQ(ParseShotStep(c.kind, QString::fromLatin1(c.arg), &s), c.ok) << c.arg;
        // The fields are compared only for accepted steps; for a refused one the table's texts are
        // mere fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(s.form, QLatin1String(c.form)) << c.arg;
        EXPECT_EQ(s.object, QLatin1String(c.object)) << c.arg;
        EXPECT_EQ(s.text, QLatin1String(c.text)) << c.arg;
    }
}

TEST(ShotSteps, ClicksAndChoosesInTheNamedWindow)
{
    TVmkForm form(nullptr, QStringLiteral("CShotA"));
    auto *box = MakeControl<QComboBox>(&form, "Sp", "TComboBox");
    // Chosen for the matching rules: "02" begins one item, "1" begins two, and "10" is an item in
    // full.
    box->addItems({"01", "02 TOOL-A", "03", "10", "11"});
    auto *button = MakeControl<QPushButton>(&form, "BitBtn1", "TBitBtn");
    auto *off = MakeControl<QPushButton>(&form, "BitBtn2", "TBitBtn");
    off->setEnabled(false);
    auto *tabs = MakeControl<QTabWidget>(&form, "Page", "TPageControl");
    tabs->addTab(new QWidget, "Motor");
    tabs->addTab(new QWidget, "Tool");
    int clicks = 0, chosen = -1;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Setting the index from code does not emit activated, so chosen changes only if the step also
    // signals as a user's choice does.
    QObject::connect(box, &QComboBox::activated, [&](int i) { chosen = i; });
    form.show();

    // Parses and runs one step; an empty result means success, otherwise it is the reason. EXPECT
    // is used because ASSERT returns without a value, which a lambda returning a string does not
    // allow.
    auto run = [](TShotStep::Kind kind, const char *arg) {
        TShotStep s;
        EXPECT_TRUE(ParseShotStep(kind, QString::fromLatin1(arg), &s)) << arg;
        return RunShotStep(s);
    };
    EXPECT_EQ(run(TShotStep::Click, "CShotA.BitBtn1"), QString());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(run(TShotStep::Choose, "CShotA.Sp=02"), QString());       // the one item it begins
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(run(TShotStep::Choose, "CShotA.Sp=1"), QStringLiteral("no item \"1\""));  // 10 and 11
    // An ambiguous choice leaves the list and its handler alone: still index 1, from "02".
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(run(TShotStep::Choose, "CShotA.Sp=10"), QString());       // exact before prefix
    EXPECT_EQ(chosen, 3);
    // The same kind of step picks a tab by its title.
    EXPECT_EQ(run(TShotStep::Choose, "CShotA.Page=Tool"), QString());
    EXPECT_EQ(tabs->currentIndex(), 1);

    EXPECT_EQ(run(TShotStep::Click, "CShotA.BitBtn2"), QStringLiteral("CShotA.BitBtn2 is disabled"));
    EXPECT_EQ(run(TShotStep::Click, "CShotA.Sp"), QStringLiteral("CShotA.Sp is not a button"));
    EXPECT_EQ(run(TShotStep::Choose, "CShotA.BitBtn1=x"), QStringLiteral("is not a list, tab or edit"));
    EXPECT_EQ(run(TShotStep::Click, "CShotA.Nope"), QStringLiteral("CShotA has no control Nope"));
    EXPECT_EQ(run(TShotStep::Click, "CShotB.BitBtn1"), QStringLiteral("no open window CShotB"));
    // Still the one click from the start: none of the refused steps reached the enabled button.
    EXPECT_EQ(clicks, 1);
}

// A message box's button by its text, as a user answers a question the click brought up.
TEST(ShotSteps, AnswersTheOpenMessageBox)
{
    TShotStep yes;
    // "Box" stands for whichever message box is open, not for a form's name. The step is parsed
    // once and run twice, first with no box open and then with one.
    ASSERT_TRUE(ParseShotStep(TShotStep::Click, QStringLiteral("Box.Yes"), &yes));
    EXPECT_EQ(RunShotStep(yes), QStringLiteral("no message box is open"));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Transmission"), QStringLiteral("Send?"),
                    QMessageBox::Yes | QMessageBox::No);
    QString during;
    // Must be queued before exec, which blocks until the box is answered; the timer fires inside
    // the box's own event loop. If the step missed its button, exec would go on waiting.
    QTimer::singleShot(0, [&] { during = RunShotStep(yes); });
    EXPECT_EQ(box.exec(), QMessageBox::Yes);
    // An empty text alone would prove little, since during starts empty; together with the Yes
    // from exec it shows that the step ran and reported no miss.
    EXPECT_EQ(during, QString());
}
