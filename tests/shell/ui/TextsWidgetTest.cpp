// The text tables on real widgets, offscreen: a language section applied to a small window,
// the message box answered with Enter, the unit of a unit combo box.
#include "Language.h"
#include "LanguageApply.h"
#include "Msge.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WidgetMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The new widget is a child of form, so form owns it and the returned pointer is only borrowed.
// Object name and vclClass property are set here, before a language section is applied, because a
// widget without them could not be matched to a table entry such as Button1 or to a class such as
// TLabel.
template <typename W>
W *Make(QWidget *form, const char *name, const char *cls)
{
    auto *w = new W(form);
    w->setObjectName(QLatin1String(name));
    w->setProperty("vclClass", QLatin1String(cls));
    if (form->layout())
        form->layout()->addWidget(w);
    return w;
}

// One widget of every class the language table knows, with design texts.
struct SampleWindow {
    // Owns every widget below through Qt's parent chain. The raw pointers are valid only as long
    // as form lives.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLabel *panel, *label;
    QPushButton *button, *bitBtn;
    QToolButton *speedButton;
    QGroupBox *groupBox, *radioGroup;
    QCheckBox *checkBox;
    QRadioButton *radioButton;
    QAction *menuItem;
    QTableWidget *grid;
    QTreeWidget *list;
    QTabWidget *pages;
    QTabBar *tabs;
    QComboBox *combo;
    QPlainTextEdit *memo;
    QStatusBar *status;

    explicit SampleWindow(const char *name)
    {
        form->setObjectName(QLatin1String(name));
        form->setWindowTitle("design");
        // Must come before the first Make, which adds its widget only if form already has a
        // layout.
        new QVBoxLayout(form.get());
        panel = Make<QLabel>(form.get(), "Panel1", "TPanel");
        label = Make<QLabel>(form.get(), "Label1", "TLabel");
        button = Make<QPushButton>(form.get(), "Button1", "TButton");
        bitBtn = Make<QPushButton>(form.get(), "BitBtn1", "TBitBtn");
        speedButton = Make<QToolButton>(form.get(), "SpeedButton1", "TSpeedButton");
        groupBox = Make<QGroupBox>(form.get(), "GroupBox1", "TGroupBox");
        checkBox = Make<QCheckBox>(form.get(), "CheckBox1", "TCheckBox");
        radioButton = Make<QRadioButton>(form.get(), "RadioButton1", "TRadioButton");
        // Menu bar and action do not go through Make, so name and class are set on the action by
        // hand. The action hangs below the menu, not directly below the form, so it is reached
        // only by a search that goes deeper than direct children.
        auto *bar = new QMenuBar(form.get());
        QMenu *menu = bar->addMenu("File");
        menuItem = menu->addAction("design");
        menuItem->setObjectName("MenuItem1");
        menuItem->setProperty("vclClass", "TMenuItem");
        radioGroup = Make<QGroupBox>(form.get(), "RadioGroup1", "TRadioGroup");
        // The radio buttons get radioGroup as their direct parent, which VisibleRadioTexts relies
        // on.
        new QVBoxLayout(radioGroup);
        for (const char *t : {"r1", "r2"})
            radioGroup->layout()->addWidget(new QRadioButton(QLatin1String(t), radioGroup));
        // The cells hold no items: item(row, column) is null until something writes a text there.
        // The tests use this to see which cells were touched.
        grid = Make<QTableWidget>(form.get(), "StringGrid1", "TStringGrid");
        grid->setColumnCount(3);
        grid->setRowCount(3);
        list = Make<QTreeWidget>(form.get(), "ListView1", "TListView");
        list->setColumnCount(3);
        for (const char *t : {"i0", "i1"})
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{QLatin1String(t)}));
        pages = Make<QTabWidget>(form.get(), "PageControl1", "TPageControl");
        for (const char *t : {"p0", "p1", "p2", "p3"})
            pages->addTab(new QWidget, QLatin1String(t));
        tabs = Make<QTabBar>(form.get(), "TabControl1", "TTabControl");
        for (const char *t : {"t0", "t1", "t2"})
            tabs->addTab(QLatin1String(t));
        combo = Make<QComboBox>(form.get(), "ComboBox1", "TComboBox");
        combo->addItems({"c0"});
        memo = Make<QPlainTextEdit>(form.get(), "Memo1", "TMemo");
        memo->setPlainText("design memo");
        status = Make<QStatusBar>(form.get(), "StatusBar1", "TStatusBar");
        // addWidget makes the label a direct child of the status bar, where StatusTexts looks for
        // it.
        for (const char *t : {"s0", "s1", "s2"})
            status->addWidget(new QLabel(QLatin1String(t)));
        // The list type is spelled out because the five pointers have different static types, from
        // which none could be deduced.
        for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{button, bitBtn, speedButton, checkBox, radioButton})
            b->setText("design");
        panel->setText("design");
        label->setText("design");
        groupBox->setTitle("design");
    }
};

// Reads the labels in the order they were added, so the position in the result is the panel's
// index.
QStringList StatusTexts(QStatusBar *bar)
{
    QStringList texts;
    for (QLabel *l : bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        texts << l->text();
    return texts;
}

// Asks isHidden, not isVisible: the sample window is never shown, so isVisible would be false for
// every button, while isHidden is true only for those hidden on purpose.
QStringList VisibleRadioTexts(QGroupBox *group)
{
    QStringList texts;
    for (QRadioButton *b : group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (!b->isHidden())
            texts << b->text();
    return texts;
}

// The table is copied before TLanguage is built, as its constructor gets no path here. If the copy
// fails, the ASSERT ends SetUp and gtest skips the test body, so lang is not used while null. The
// folder is declared first and therefore outlives lang.
struct LanguageFixture : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TLanguage> lang;
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_TEST_DATA "/texts/Language.dls"), folder.File("Language.dls")));
        lang = std::make_unique<TLanguage>();
    }
};

TEST_F(LanguageFixture, SectionReachesEveryClassOfASmallWindow)
{
    // The window is called Sample_1, yet it gets the same label text as the window called Sample
    // in the next test.
    SampleWindow w("Sample_1");
    lang->Apply(w.form.get());

    EXPECT_EQ(w.form->windowTitle(), "Sample window");   // "Caption=Not applied" follows EndSection
    EXPECT_EQ(w.panel->text(), "Panel text, with comma");
    EXPECT_EQ(w.label->text(), "Label text");
    EXPECT_EQ(w.button->text(), "OK");
    EXPECT_EQ(w.bitBtn->text(), "Transmit");
    EXPECT_EQ(w.speedButton->text(), "Open");
    EXPECT_EQ(w.groupBox->title(), "Group");
    EXPECT_EQ(w.checkBox->text(), "Check me");
    EXPECT_EQ(w.radioButton->text(), "Radio me");
    EXPECT_EQ(w.menuItem->text(), "&File");
    EXPECT_EQ(w.radioGroup->title(), "Operation mode");
    EXPECT_EQ(VisibleRadioTexts(w.radioGroup), (QStringList{"Monitor only", "All operations"}));
    ASSERT_NE(w.grid->item(0, 1), nullptr);
    EXPECT_EQ(w.grid->item(0, 0)->text(), "SP No.");
    EXPECT_EQ(w.grid->item(0, 2)->text(), "Interface Name");
    // The cell had no item before Apply, so a non-null pointer shows that one was created. ASSERT
    // stops the test before the next line would dereference null.
    ASSERT_NE(w.grid->item(2, 1), nullptr);
    EXPECT_EQ(w.grid->item(2, 1)->text(), "cell text");
    EXPECT_EQ(w.list->headerItem()->text(0), "Code");
    EXPECT_EQ(w.list->headerItem()->text(1), "Message");
    // Only the second row has a text in the table; its neighbour must keep the design text.
    EXPECT_EQ(w.list->topLevelItem(0)->text(0), "i0");
    EXPECT_EQ(w.list->topLevelItem(1)->text(0), "second item");
    EXPECT_EQ(w.pages->tabText(0), "Main");
    EXPECT_EQ(w.pages->tabText(1), "Detail");
    EXPECT_EQ(w.pages->tabText(2), "p2");   // two items for four pages
    EXPECT_EQ(w.tabs->count(), 3);
    EXPECT_EQ(w.tabs->tabText(2), "Third");
    // Unlike tabs and list rows, which are changed by index, the combo's list is replaced: it
    // began with the single c0 and ends with three other items.
    ASSERT_EQ(w.combo->count(), 3);
    EXPECT_EQ(w.combo->itemText(0), "Item one");
    EXPECT_EQ(w.combo->itemText(2), "Three");
    EXPECT_EQ(w.memo->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(StatusTexts(w.status), (QStringList{"s0", "s1", "Panel two"}));

    // Fonts: the default of section Font everywhere, TLabel 14, Button1 its own family.
    EXPECT_EQ(w.checkBox->font().family(), "DejaVu Sans");
    EXPECT_EQ(w.checkBox->font().pointSize(), 9);
    EXPECT_EQ(w.label->font().pointSize(), 14);
    EXPECT_EQ(w.panel->font().pointSize(), 9);   // a TPanel is no TLabel
    EXPECT_EQ(w.button->font().family(), "Liberation Mono");
    EXPECT_EQ(w.button->font().pointSize(), 11);
    EXPECT_EQ(w.button->property("fontCharset").toInt(), 1);   // -1 kept the default pass's charset
}

// ApplyLanguage works on the global Language pointer. While that is null the call must leave the
// window alone, which the first half checks.
TEST_F(LanguageFixture, GlobalTableAppliedOnlyWhenThereIsOne)
{
    SampleWindow w("Sample");
    ApplyLanguage(w.form.get());
    EXPECT_EQ(w.label->text(), "design");
    Language = lang.get();
    ApplyLanguage(w.form.get());
    // The global only borrows the fixture's object. Without the reset, it would dangle once lang
    // is destroyed, and later tests would use it.
    Language = nullptr;
    EXPECT_EQ(w.label->text(), "Label text");
}

// Outside quotes a blank separates just as a comma does. "Operation mode,Monitor only,All
// operations" gives six words: the first becomes the title, the other five the buttons. The group
// began with two buttons, so Apply also has to add some.
TEST_F(LanguageFixture, UnquotedRadioItemsSplitAtBlanks)
{
    SampleWindow w("Sample");
    TLanguage unquoted(QStringList{"[Sample]", "RadioGroup1=Operation mode,Monitor only,All operations"});
    unquoted.Apply(w.form.get());
    EXPECT_EQ(w.radioGroup->title(), "Operation");
    EXPECT_EQ(VisibleRadioTexts(w.radioGroup), (QStringList{"mode", "Monitor", "only", "All", "operations"}));
}

TEST_F(LanguageFixture, SectionNamingOtherComponentsChangesNoText)
{
    SampleWindow w("Other");
    lang->Apply(w.form.get());
    EXPECT_EQ(w.form->windowTitle(), "design");
    EXPECT_EQ(w.label->text(), "design");
    // Still null, so no empty cell item was created on the way.
    EXPECT_EQ(w.grid->item(1, 1), nullptr);
    EXPECT_EQ(w.combo->count(), 1);
    EXPECT_EQ(w.memo->toPlainText(), "design memo");
}

TEST_F(LanguageFixture, WindowWithoutSectionKeepsItsDesign)
{
    SampleWindow w("Nowhere");
    // The font is compared too, because a window that has a section also gets the default font.
    const QFont before = w.label->font();
    lang->Apply(w.form.get());
    EXPECT_EQ(w.label->text(), "design");
    EXPECT_EQ(w.label->font(), before);
}

// Presses a key on the modal box as soon as it is up.
void PressOnModalBox(Qt::Key key, QString *seenText)
{
    // Call this before the blocking call that opens the box: the timer fires inside the box's own
    // event loop. Each tick without a modal widget just returns and waits for the next. seenText
    // must stay valid until the key was sent.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, key, seenText] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        // Stopped before the key goes out, so that this timer cannot answer a later box as well.
        // deleteLater is used because the timer is still emitting its signal.
        poll->stop();
        poll->deleteLater();
        if (auto *mb = qobject_cast<QMessageBox *>(box))
            *seenText = mb->text();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    poll->start(0);
}

TEST(WidgetMessageBox, EnterOnQuestionWithDefaultNoGivesSeven)
{
    TempProgramFolder folder;
    QFile f(folder.File("Message.dls"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"Zero\",\"Zero text\"\n\"Ask\",\"Delete %s now?\"\n");
    // Closing flushes the two rows to disk before TMsge is built.
    f.close();
    TWidgetMessageBox widgetBox;
    TMsge msge(&widgetBox);
    QString seen;
    PressOnModalBox(Qt::Key_Return, &seen);
    // Messages count from 0, so number 1 is the "Ask" row. With true, Enter meets No as the
    // default button; with false, below, it meets Yes. The %s stays in the text, as no argument is
    // passed.
    EXPECT_EQ(msge.Question(1, true), MessageBoxResult::No);
    EXPECT_EQ(seen, "Delete %s now?");
    PressOnModalBox(Qt::Key_Return, &seen);
    EXPECT_EQ(msge.Question(1, false), MessageBoxResult::Yes);
    PressOnModalBox(Qt::Key_Escape, &seen);
    // There is no row 7, so the text of row 0 is shown. Escape gives Ok, the box's only button.
    EXPECT_EQ(msge.Warning(7), MessageBoxResult::Ok);
    EXPECT_EQ(seen, "Zero text");
}

// The number is a sum of button set, icon and default button. 292 is 4 + 32 + 256: Yes and No,
// question icon, second button as default. 3 + 512 + 16 is Yes, No and Cancel, the third button as
// default, critical icon. Adding 65536 changes none of the three. The caller owns the box that
// Build returns.
TEST(WidgetMessageBox, BuildsButtonsAndIconFromFlags)
{
    std::unique_ptr<QMessageBox> info(TWidgetMessageBox::Build("t", "x", 64 + 65536));
    EXPECT_EQ(info->icon(), QMessageBox::Information);
    EXPECT_EQ(info->standardButtons(), QMessageBox::Ok);
    std::unique_ptr<QMessageBox> ask(TWidgetMessageBox::Build("t", "x", 292 + 65536));
    EXPECT_EQ(ask->icon(), QMessageBox::Question);
    EXPECT_EQ(ask->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(ask->defaultButton(), ask->button(QMessageBox::No));
    std::unique_ptr<QMessageBox> three(TWidgetMessageBox::Build("t", "x", 3 + 512 + 16));
    EXPECT_EQ(three->icon(), QMessageBox::Critical);
    EXPECT_EQ(three->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(three->defaultButton(), three->button(QMessageBox::Cancel));
}

TEST(SelectedUnitWidget, ComboBoxNumberOrText)
{
    QComboBox combo;
    EXPECT_EQ(TSystemData::SelectedUnit(&combo), 0);
    combo.addItem("07");
    // This text is no plain number, so the 12 must come from the item data. "07" has no data, and
    // its text is read as the decimal 7.
    combo.addItem("SP 12", 12);
    // Adding to an empty combo box makes the first item current, so "nothing selected" has to be
    // set explicitly.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(TSystemData::SelectedUnit(&combo), 0);
    combo.setCurrentIndex(0);
    EXPECT_EQ(TSystemData::SelectedUnit(&combo), 7);
    combo.setCurrentIndex(1);
    EXPECT_EQ(TSystemData::SelectedUnit(&combo), 12);
}

} // namespace
