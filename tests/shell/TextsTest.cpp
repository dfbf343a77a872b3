// The text tables: language lines, numbered messages, error-code texts, the operation history.
#include "CommaText.h"
#include "Language.h"
#include "Msge.h"
#include "OperationHistory.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString Fixture(const char *name)
{
    return QStringLiteral(VAROMEK_TEST_DATA "/texts/") + QLatin1String(name);
}

// The old file is removed first because QFile::copy does not overwrite. The result of remove is
// ignored, since there may be nothing to remove.
void CopyInto(const TempProgramFolder &folder, const char *fixture, const char *as)
{
    QFile::remove(folder.File(QLatin1String(as)));
    ASSERT_TRUE(QFile::copy(Fixture(fixture), folder.File(QLatin1String(as)))) << fixture;
}

void WriteText(const QString &path, const QByteArray &bytes)
{
    // WriteOnly alone truncates, so earlier content is replaced. Without the Text flag the bytes,
    // line ends included, reach the file unchanged.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads like an empty one, so a test that took away the read right
// has to restore it before comparing.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window as plain data: what the language table did to it can be read back.
struct FakeForm : ILanguageForm {
    // Fonts and texts are appended, not overwritten, so a test can check how many operations
    // reached a component and in which order.
    struct Component {
        QString name;
        QString cls;
        bool visual = true;
        std::vector<TLanguageFont> fonts;
        std::vector<TComponentText> texts;
    };
    QString name = QStringLiteral("Main");
    QString caption = QStringLiteral("design caption");
    std::vector<Component> components;

    void Add(const char *n, const char *c, bool visual = true)
    {
        components.push_back({QLatin1String(n), QLatin1String(c), visual, {}, {}});
    }
    // The reference points into the vector, and a later Add may invalidate it. An unknown name
    // records a failure and returns the first component, so the list must not be empty.
    Component &At(const char *n)
    {
        for (auto &c : components)
            if (c.name == QLatin1String(n))
                return c;
        ADD_FAILURE() << "no component " << n;
        return components.front();
    }
    QString FormName() const override { return name; }
    int ComponentCount() const override { return int(components.size()); }
    QString ComponentName(int i) const override { return components[i].name; }
    QString ComponentClass(int i) const override { return components[i].cls; }
    bool IsVisualControl(int i) const override { return components[i].visual; }
    void SetFormCaption(const QString &c) override { caption = c; }
    void SetComponentFont(int i, const TLanguageFont &f) override { components[i].fonts.push_back(f); }
    void SetComponentText(int i, const TComponentText &t) override { components[i].texts.push_back(t); }
};

// Builds the table from lines in memory, so these tests need no Language.dls.
TLanguage Table(std::initializer_list<const char *> lines)
{
    QStringList l;
    for (const char *s : lines)
        l << QString::fromUtf8(s);
    return TLanguage(l);
}

// ---------------------------------------------------------------- language table

TEST(Language, GetTextMatchesWholeKeysInCaseIgnoringSections)
{
    const TLanguage lang = Table({"[MAIN]", "ProgramMenu_NewFile=Open a file", "programmenu_new=lower case",
                                  "ProgramMenu_New=New program", "Empty=", "[Other]", "Other_Key=x"});
    struct Case {
        const char *section, *key, *expect;
    } cases[] = {
        {"Main", "ProgramMenu_New", "New program"},     // not the longer key above it, not lower case
        {"main", "ProgramMenu_NewFile", "Open a file"}, // header case ignored
        {"Main", "Empty", "dflt"},                      // nothing after "=": the default
        {"Main", "Missing", "dflt"},
        {"Main", "Other_Key", "dflt"},                  // the body ends at the next header
        {"Nowhere", "ProgramMenu_New", "dflt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lang.GetText(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("dflt")),
                  QLatin1String(c.expect))
            << c.section << "/" << c.key;
}

TEST(Language, HeaderMustBeTheWholeLineAndTheFirstSectionCounts)
{
    // The first two headers carry a blank behind or inside the brackets and open no section. Of
    // the two real ones, which differ only in case, the first answers.
    const TLanguage lang = Table({"[Main] ", "A=blank after header", "[ Main]", "A=blank inside", "[Main]",
                                  "A=first real", "[main]", "A=second"});
    EXPECT_EQ(lang.GetText("Main", "A", "d"), "first real");
    QStringList body;
    // The return value is the number of body lines: one here, so the second section of the same
    // name is not merged in. For an absent section it is 0, and the list left from the call before
    // is emptied.
    EXPECT_EQ(lang.ReadSection("MAIN", body), 1);
    EXPECT_EQ(lang.ReadSection("Absent", body), 0);
    EXPECT_TRUE(body.isEmpty());
}

TEST(Language, DefaultFontFromSectionFontWithFallbacks)
{
    // 384 is 0x180, and its low byte 0x80 gives 128.
    const TLanguage given = Table({"[Font]", "Name=MS Gothic", "Size=10", "Charset=384"});
    EXPECT_EQ(given.DefaultFontName(), "MS Gothic");
    EXPECT_EQ(given.DefaultFontSize(), 10);
    EXPECT_EQ(given.DefaultCharset(), 128);   // the low byte
    // Name, size and charset fall back separately: the missing name gives Arial, the two values
    // that are no numbers give 12 and 0.
    const TLanguage bad = Table({"[Font]", "Size=large", "Charset=x"});
    EXPECT_EQ(bad.DefaultFontName(), "Arial");
    EXPECT_EQ(bad.DefaultFontSize(), 12);
    EXPECT_EQ(bad.DefaultCharset(), 0);

    TempProgramFolder folder;   // no Language.dls at all
    // A table without a file holds no lines and still answers, with the built-in font and the
    // caller's own default text.
    TLanguage none;
    EXPECT_EQ(none.LineCount(), 0);
    EXPECT_EQ(none.DefaultFontName(), "Arial");
    EXPECT_EQ(none.GetText("Main", "ProgramMenu_New", "New"), "New");
}

TEST(Language, SectionOfAndSplitKeyValue)
{
    // The name is cut at the first underscore, so "Editor_3_x" gives "Editor"; without one it is
    // used whole.
    EXPECT_EQ(TLanguage::SectionOf("CFold"), "CFold");
    EXPECT_EQ(TLanguage::SectionOf("Editor_3_x"), "Editor");
    // Preset values show that a line without "=" leaves both outputs alone. With several, the
    // first one splits, so "Label1 =a=b" has the value "a=b".
    QString key = "k0", value = "v0";
    EXPECT_FALSE(TLanguage::SplitKeyValue("no equals sign", key, value));
    EXPECT_EQ(key, "k0");
    EXPECT_TRUE(TLanguage::SplitKeyValue("Label1 =a=b", key, value));
    EXPECT_EQ(key, "Label1 ");   // not trimmed: this key names nothing
    EXPECT_EQ(value, "a=b");
}

TEST(Language, TextRulesByClass)
{
    // Lists are comma text, where an unquoted blank separates just as a comma does. "Operation
    // mode,Monitor only,All operations" therefore falls into six fields: the first becomes the
    // caption, the other five the items. A grid cell takes a column and an index, while list items
    // and status panels take an index alone. A position that is no number counts as 0, but a
    // missing text field gives kind None.
    struct Case {
        const char *cls, *value;
        TComponentText::Kind kind;
        const char *text;
        const char *items;   // joined with "|"
        int column, index;
    } cases[] = {
        {"TLabel", "Load, \"kN\"", TComponentText::Caption, "Load, \"kN\"", "", 0, 0},
        {"tbitbtn", "Send", TComponentText::Caption, "Send", "", 0, 0},
        {"TMenuItem", "&File", TComponentText::Caption, "&File", "", 0, 0},
        {"TRadioGroup", "\"Operation mode\",\"Monitor only\",\"All operations\"", TComponentText::RadioGroup,
         "Operation mode", "Monitor only|All operations", 0, 0},
        {"TRadioGroup", "Operation mode,Monitor only,All operations", TComponentText::RadioGroup, "Operation",
         "mode|Monitor|only|All|operations", 0, 0},
        {"TRadioGroup", "", TComponentText::RadioGroup, "", "", 0, 0},
        {"TStringGrid", "CellString,2,3,\"a b\"", TComponentText::GridCell, "a b", "", 2, 3},
        {"TStringGrid", "CellString,x,3,t", TComponentText::GridCell, "t", "", 0, 3},
        {"TStringGrid", "CellString,2,3", TComponentText::None, "", "", 0, 0},
        {"TStringGrid", "No.,Name", TComponentText::GridRow, "", "No.|Name", 0, 0},
        {"TListView", "CaptionString,4,Item", TComponentText::ListItem, "Item", "", 0, 4},
        {"TListView", "CaptionString,4", TComponentText::None, "", "", 0, 0},
        {"TListView", "Code,Message", TComponentText::ListColumns, "", "Code|Message", 0, 0},
        {"TPageControl", "A,B", TComponentText::Pages, "", "A|B", 0, 0},
        {"TTabControl", "A", TComponentText::Tabs, "", "A", 0, 0},
        {"TComboBox", "\"1 s\",2s", TComponentText::ComboItems, "", "1 s|2s", 0, 0},
        {"TMemo", "a,b", TComponentText::MemoLines, "", "a|b", 0, 0},
        {"TStatusBar", "3,\"Ready now\"", TComponentText::StatusPanel, "Ready now", "", 0, 3},
        {"TStatusBar", "3", TComponentText::None, "", "", 0, 0},
        {"TEdit", "text", TComponentText::None, "", "", 0, 0},
        {"TCustomLabel", "derived classes do not count", TComponentText::None, "", "", 0, 0},
    };
    for (const auto &c : cases) {
        const TComponentText t = TLanguage::TextFor(QLatin1String(c.cls), QString::fromUtf8(c.value));
        EXPECT_EQ(t.kind, c.kind) << c.cls << " " << c.value;
        EXPECT_EQ(t.text, QString::fromUtf8(c.text)) << c.cls << " " << c.value;
        EXPECT_EQ(t.items.join('|'), QLatin1String(c.items)) << c.cls << " " << c.value;
        EXPECT_EQ(t.column, c.column) << c.cls << " " << c.value;
        EXPECT_EQ(t.index, c.index) << c.cls << " " << c.value;
    }
}

// The label named "Caption" collides with the form's own key, and MenuItem1 is marked as not
// visual; both are there to be passed over by the tests below.
FakeForm SmallForm()
{
    FakeForm f;
    f.Add("Label1", "TLabel");
    f.Add("Label2", "TLabel");
    f.Add("Button1", "TButton");
    f.Add("MenuItem1", "TMenuItem", false);
    f.Add("Caption", "TLabel");
    return f;
}

TEST(Language, ApplyCaptionKeysAndEndSection)
{
    // The lower-case "caption" is not taken as the form's key, and the lines behind EndSection
    // must have no effect: if they did, Button1 would get a text.
    const TLanguage lang = Table({"[main]", "caption=wrong case", "Label1=First", "Instruction=Other",
                                  "Label2=Second", "Caption=Main window", "Instruction=EndSection",
                                  "Button1=never", "Caption=never either"});
    FakeForm f = SmallForm();
    f.name = "Main_2";   // the part before "_" names the section
    lang.Apply(f);
    EXPECT_EQ(f.caption, "Main window");
    // ASSERT, because the next line indexes the first text and would read outside an empty vector.
    ASSERT_EQ(f.At("Label1").texts.size(), 1u);
    EXPECT_EQ(f.At("Label1").texts[0].text, "First");
    ASSERT_EQ(f.At("Label2").texts.size(), 1u);    // "Instruction=Other" did not stop the walk
    EXPECT_TRUE(f.At("Button1").texts.empty());
    EXPECT_TRUE(f.At("Caption").texts.empty());     // "Caption" is the form's key
}

TEST(Language, NoSectionOrEmptySectionChangesNothing)
{
    // "Main" has no header here, and "Empty" has a header with no body. In both cases even the
    // default font pass is left out, although [Font] names a font.
    const TLanguage lang = Table({"[Font]", "Name=X", "[Empty]", "[Other]", "Label1=x"});
    for (const char *name : {"Main", "Empty"}) {
        FakeForm f = SmallForm();
        f.name = QLatin1String(name);
        lang.Apply(f);
        EXPECT_EQ(f.caption, "design caption") << name;
        for (const auto &c : f.components) {
            EXPECT_TRUE(c.fonts.empty()) << name << " " << c.name.toStdString();
            EXPECT_TRUE(c.texts.empty()) << name << " " << c.name.toStdString();
        }
    }
}

TEST(Language, FontKeysAsCommaText)
{
    // Font operations accumulate: a default pass over the visual controls first, then one
    // operation for each matching font line in file order. Class names match without regard to
    // case, so "tlabel" reaches both labels of the small form and the one named "Caption".
    const TLanguage lang = Table({"[Font]", "Name=Arial", "Size=9", "Charset=1", "[Main]",
                                  "DefaultFont=MS Gothic,10,128", "ClassFont=tlabel,,14", "ClassFontSize=TButton,x",
                                  "ControlFont=Label2,\"MS Gothic\",0,-1", "ControlFont=MenuItem1,Font,8,0"});
    FakeForm f = SmallForm();
    lang.Apply(f);
    const auto &label1 = f.At("Label1").fonts;
    // Three operations: the default pass, the DefaultFont line and the ClassFont line. The later
    // lines are for a button, another label and a menu item.
    ASSERT_EQ(label1.size(), 3u);
    // Default pass with the table's defaults.
    EXPECT_EQ(label1[0].name, "Arial");
    EXPECT_EQ(label1[0].size, 9);
    EXPECT_EQ(label1[0].charset, 1);
    // Unquoted "MS Gothic": "Gothic" is taken as the size (default) and "10" as the charset.
    EXPECT_EQ(label1[1].name, "MS");
    EXPECT_EQ(label1[1].size, 9);
    EXPECT_EQ(label1[1].charset, 10);
    // ClassFont with an empty name: default name and charset, size 14.
    EXPECT_EQ(label1[2].name, "Arial");
    EXPECT_EQ(label1[2].size, 14);
    EXPECT_EQ(label1[2].charset, 1);
    // ClassFontSize keeps name and charset; a size that is not a number takes the default.
    const auto &button = f.At("Button1").fonts;
    // The ClassFont line for labels passes the button by, so its third operation is ClassFontSize.
    // An empty name is the mark for leaving the font name alone.
    ASSERT_EQ(button.size(), 3u);
    EXPECT_TRUE(button[2].name.isEmpty());
    EXPECT_EQ(button[2].size, 9);
    EXPECT_EQ(button[2].charset, -1);
    // ControlFont: quoted name whole; size 0 and charset -1 leave those parts.
    const auto &label2 = f.At("Label2").fonts;
    // Being a label too, Label2 gets the default pass, DefaultFont and ClassFont before its own
    // ControlFont line, which comes fourth.
    ASSERT_EQ(label2.size(), 4u);
    EXPECT_EQ(label2[3].name, "MS Gothic");
    EXPECT_EQ(label2[3].size, 0);
    EXPECT_EQ(label2[3].charset, -1);
    // A menu item is no visual control: no font operation touches it.
    EXPECT_TRUE(f.At("MenuItem1").fonts.empty());
}

// ---------------------------------------------------------------- message table

struct RecordingBox : IMessageBox {
    // Keeps title and flags beside the text, so a test can tell a warning from a question.
    struct Shown {
        QString title, text;
        int flags;
    };
    std::vector<Shown> shown;
    int Show(const QString &title, const QString &text, int flags) override
    {
        shown.push_back({title, text, flags});
        return MessageBoxSeam::DefaultAnswer(flags);   // the user presses Enter
    }
};

TEST(Msge, NumbersLinesFromZeroCountingBlankLines)
{
    TempProgramFolder folder;
    CopyInto(folder, "Message.dls", "Message.dls");
    RecordingBox box;
    TMsge msge(&box);
    // Six entries mean the valid numbers run from 0 to 5. The blank line holds number 1 with empty
    // title and text, which keeps the numbers behind it from shifting.
    ASSERT_EQ(msge.Count(), 6);
    EXPECT_EQ(msge.Title(0), "Title zero");
    EXPECT_EQ(msge.Title(1), "");
    EXPECT_EQ(msge.Text(1), "");
    EXPECT_EQ(msge.Title(2), "Title two");
    EXPECT_EQ(msge.Text(2), "Text two");
    EXPECT_EQ(msge.Text(3), "text");   // unquoted: the first blank ends the text
    EXPECT_EQ(msge.Text(4), "one\ntwo\nthree");
    EXPECT_EQ(msge.Text(4).split('\n').size(), 3);

    EXPECT_EQ(msge.Warning(2), MessageBoxResult::Ok);
    // 6 is the first number past the end. It and -1 are both answered with message 0, so a wrong
    // number still shows a box.
    EXPECT_EQ(msge.Warning(6), MessageBoxResult::Ok);      // beyond the table: message 0
    EXPECT_EQ(msge.Information(-1), MessageBoxResult::Ok);
    ASSERT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown[0].title, "Title two");
    // Warning passes 48 and Information 64; the 65536 is added in both.
    EXPECT_EQ(box.shown[0].flags, 48 + 65536);
    EXPECT_EQ(box.shown[1].title, "Title zero");
    EXPECT_EQ(box.shown[1].text, "Text zero");
    EXPECT_EQ(box.shown[2].title, "Title zero");
    EXPECT_EQ(box.shown[2].flags, 64 + 65536);
}

TEST(Msge, OneLineOrMissingFileGivesAnEmptyTable)
{
    TempProgramFolder folder;
    RecordingBox box;
    {
        TMsge missing(&box);
        EXPECT_EQ(missing.Count(), 0);
    }
    CopyInto(folder, "MessageOneLine.dls", "Message.dls");
    TMsge msge(&box);
    // A file with a single line yields no entry at all, not one entry.
    EXPECT_EQ(msge.Count(), 0);
    // With an empty table there is no message 0 to fall back on, so title and text are empty. The
    // box is still shown and its answer returned.
    EXPECT_EQ(msge.Question(3, false), MessageBoxResult::Yes);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "");
    EXPECT_EQ(box.shown[0].text, "");
    EXPECT_EQ(box.shown[0].flags, 36 + 65536);   // buttons and icon as usual
}

TEST(Msge, QuestionFlagsAndDefaultAnswers)
{
    TempProgramFolder folder;
    CopyInto(folder, "Message.dls", "Message.dls");
    RecordingBox box;
    TMsge msge(&box);
    // The second argument makes No the default. It adds 256 to the flags, 36 becoming 292, and
    // that moves the default to the second button.
    EXPECT_EQ(msge.Question(2, true), MessageBoxResult::No);    // Enter answers the default: No
    EXPECT_EQ(msge.Question(2, false), MessageBoxResult::Yes);
    // QuestionFormat takes the message number and the value to fill in. It has no argument for the
    // default button here and uses No.
    EXPECT_EQ(msge.QuestionFormat(5, 3), MessageBoxResult::No);
    ASSERT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown[0].flags, 292 + 65536);
    EXPECT_EQ(box.shown[1].flags, 36 + 65536);
    EXPECT_EQ(box.shown[2].flags, 292 + 65536);
    EXPECT_EQ(box.shown[2].text, "%s of SP3");
}

TEST(Msge, DefaultAnswerOfEveryButtonSet)
{
    // The low digits choose the buttons, and each further 256 moves the default one button on. Set
    // 3 offers Yes, No and Cancel, so 3 + 256 gives 7 (No) and 3 + 512 gives 2 (Cancel). 4 + 768
    // asks for a fourth button in a set of two and falls back to the first, 6. The unknown set 9
    // gives 1, and adding 48 or 65536 changes no answer.
    struct Case {
        int flags, expect;
    } cases[] = {
        {0, 1}, {48 + 65536, 1}, {1, 1}, {1 + 256, 2}, {2 + 512, 5}, {3 + 256, 7}, {3 + 512, 2},
        {4, 6}, {4 + 256, 7}, {292 + 65536, 7}, {5 + 256, 2}, {4 + 768, 6}, {9, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageBoxSeam::DefaultAnswer(c.flags), c.expect) << c.flags;
}

TEST(Msge, FormatFillsOnlyTheFirstIntegerConversion)
{
    // There is one integer to give, so one integer conversion is filled, with its sign, width and
    // alignment honoured: "%-4d|" with -3 gives "-3  |". Other conversions stay as written, and
    // "%%" is not shortened to one sign. A text from the message file can thus never ask for an
    // argument that was not passed.
    struct Case {
        const char *text;
        int value;
        const char *expect;
    } cases[] = {
        {"SP No.%d", 7, "SP No.7"},
        {"SP No.%02d", 7, "SP No.07"},
        {"%s of SP%d", 7, "%s of SP7"},          // %s is shown literally, never read
        {"%d and %d", 7, "7 and %d"},
        {"%n%p%d", 1, "%n%p1"},
        {"100% done", 7, "100% done"},           // "% d" is no placeholder in a message
        {"%+d%%", 7, "+7%%"},
        {"rate %5.2f, count %ld", 12, "rate %5.2f, count 12"},
        {"%X/%x", 255, "FF/%x"},
        {"%-4d|", -3, "-3  |"},
        {"%99999999d", 1, "%99999999d"},          // no width that large
        {"ends with %", 1, "ends with %"},
        {"no placeholder", 1, "no placeholder"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMsge::FormatText(QString::fromUtf8(c.text), c.value), QString::fromUtf8(c.expect)) << c.text;
}

TEST(Msge, WarningFormatShowsPercentSLiterally)
{
    TempProgramFolder folder;
    CopyInto(folder, "Message.dls", "Message.dls");
    RecordingBox box;
    TMsge msge(&box);
    // The number of the message comes first, then the value: 12 goes into the text of message 5,
    // and the title stays as it is.
    msge.WarningFormat(5, 12);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Count");
    EXPECT_EQ(box.shown[0].text, "%s of SP12");
    EXPECT_EQ(box.shown[0].flags, 48 + 65536);
}

TEST(Msge, ShippedMessageFileHoldsEveryNumberTheWindowsUse)
{
    TempProgramFolder folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
    TMsge msge(nullptr);
    // This list is kept by hand. A window that starts to show another number needs it added here,
    // or a gap in the shipped file goes unnoticed.
    const int used[] = {0, 6, 7, 8, 9, 10, 11, 24, 29, 30, 31, 32, 61, 87, 92, 97, 101, 102, 137, 138, 147, 148, 157};
    // 157 is the highest number in the list, so the loop below stays inside the table.
    ASSERT_GT(msge.Count(), 157);
    for (int n : used) {
        EXPECT_FALSE(msge.Title(n).isEmpty()) << n;
        EXPECT_FALSE(msge.Text(n).isEmpty()) << n;
    }
    // The two numbers shown with a value carry one integer placeholder each.
    for (int n : {138, 148}) {
        // The first check shows that a placeholder was filled, the second that it is a decimal
        // one: "%x" would turn 4242 into 1092.
        EXPECT_NE(TMsge::FormatText(msge.Text(n), 4242), msge.Text(n)) << n;
        EXPECT_TRUE(TMsge::FormatText(msge.Text(n), 4242).contains("4242")) << n;
    }
}

// ---------------------------------------------------------------- error-code texts

TEST(ErrorText, CodeDefaultAndNonIntegerKeys)
{
    TempProgramFolder folder;
    // The lookup is static and needs no object. The missing file is not remembered: once the file
    // is copied in, the same call finds its texts.
    EXPECT_EQ(TSystemData::ErrorText("Driver", 12), "");   // no file: empty
    CopyInto(folder, "ErrorCode.dls", "ErrorCode.dls");
    // Keys are compared as integers, and one that is no number counts as 0. For code 0 the order
    // of the lines therefore decides, and the first such key wins.
    struct Case {
        const char *category;
        int code;
        const char *expect;
    } cases[] = {
        {"Driver", 12, "Overcurrent"},
        {"driver", 12, "Overcurrent"},           // section names without regard to case
        {"Driver", 99, "Driver fallback"},       // no key: default
        {"Driver", 13, "Driver fallback"},       // an empty text: default
        {"Driver", 0, "Driver fallback"},        // "default" is the first key that counts as 0
        {"Application", 0, "Not a number"},      // "abc" comes before "0"
        {"Application", 7, "Quoted text"},
        {"Application", 8, ""},                  // no default in this section
        {"Empty", 1, ""},
        {"Missing", 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSystemData::ErrorText(QLatin1String(c.category), c.code), QLatin1String(c.expect))
            << c.category << " " << c.code;
}

TEST(ErrorText, ShippedFileAnswersEveryCategory)
{
    TempProgramFolder folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ErrorCode.dls"), folder.File("ErrorCode.dls")));
    // A category without a default would answer an unlisted code with an empty text, leaving the
    // user with a bare number.
    for (const char *category : {"Application", "Driver", "MR-J3Alarm"})
        EXPECT_FALSE(TSystemData::ErrorText(QLatin1String(category), 12345).isEmpty()) << category;
    // 0x31 is 49, and that is the number looked up; the hexadecimal form belongs to the display.
    EXPECT_EQ(TSystemData::ErrorText("MR-J3Alarm", 0x31), "Overspeed");   // shown as "AL.31"
    EXPECT_EQ(TSystemData::ErrorText("Application", 38), "Servo amplifier alarm");
}

// ---------------------------------------------------------------- operation history

QStringList HistoryLines(const TempProgramFolder &folder)
{
    // The line end behind the last entry adds no empty line here, so the size of the list is the
    // number of entries.
    return SplitTextLines(QString::fromUtf8(ReadBytes(folder.File("OperationHistory.txt"))));
}

// Entries are numbered from "Old 1", oldest first, so the first number left after a trim tells how
// many were dropped. A count of 0 writes an empty file.
void WriteHistory(const TempProgramFolder &folder, int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "\"2024/01/01 00:00:00\",\"Old " + QByteArray::number(i) + "\",\"01\",\"Transmit\"\r\n";
    WriteText(folder.File("OperationHistory.txt"), bytes);
}

// The order of the members matters: the folder exists before TSystemData is built and is removed
// after it is destroyed.
struct SystemDataOnFolder {
    TempProgramFolder folder;
    std::unique_ptr<TSystemData> data = std::make_unique<TSystemData>();
};

TEST(OperationHistory, KeepsTheNewest500)
{
    // The new entry counts towards the limit: 612 + 1 makes 613, so the oldest 113 go and "Old
    // 114" comes first. With 499 the total is exactly 500 and nothing is lost. A firstKept of 0
    // means there is no old entry to check.
    struct Case {
        int before, firstKept;
    } cases[] = {{0, 0}, {499, 1}, {500, 2}, {612, 114}};
    for (const auto &c : cases) {
        SystemDataOnFolder s;
        WriteHistory(s.folder, c.before);
        s.data->LogOperation("Zone", 3, "WOH_TRANSMIT");
        const QStringList lines = HistoryLines(s.folder);
        ASSERT_EQ(lines.size(), std::min(c.before + 1, 500)) << c.before;
        if (c.firstKept > 0) {
            EXPECT_EQ(CommaTextSplit(lines.first()).value(1), QStringLiteral("Old %1").arg(c.firstKept)) << c.before;
        }
        EXPECT_EQ(CommaTextSplit(lines.last()).value(1), "Zone") << c.before;
        // The file must end with a line break, or an entry added behind it would run into the last
        // one.
        EXPECT_TRUE(ReadBytes(s.folder.File("OperationHistory.txt")).endsWith("\r\n"));
    }
}

TEST(OperationHistory, LineFieldsUnitTextAndKeywordText)
{
    SystemDataOnFolder s;
    // The blanks around the key and the text are dropped here, unlike in TLanguage::SplitKeyValue,
    // which keeps them. The file is written after TSystemData was built, so the text is not fixed
    // at construction.
    WriteText(s.folder.File("Language.dls"), "[dbase]\nWOH_TRANSMIT = Transmit \n");
    // The date part follows this setting, so it is pinned to fit the pattern below.
    s.data->ShortDateFormat_ = "yyyy/mm/dd";
    s.data->LogOperation("Tool - Basic", 5, "WOH_TRANSMIT");
    s.data->LogOperation("Alarm history", 0, "WOH_CLEAR");
    const QStringList lines = HistoryLines(s.folder);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression("^\"\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\",\"Tool - Basic\",\"05\",\"Transmit\"$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    const QStringList second = CommaTextSplit(lines[1]);
    ASSERT_EQ(second.size(), 4);
    // Unit 0 is written as two dashes; other units are padded to two digits, 5 becoming "05".
    EXPECT_EQ(second[2], "--");
    EXPECT_EQ(second[3], "WOH_CLEAR");   // no DBase text: the keyword itself
}

TEST(OperationHistory, CaptionWithQuotesReadsBackWhole)
{
    SystemDataOnFolder s;
    // Quotes, a comma and blanks would each upset the fields if written raw. Splitting the line
    // must give four fields and the same caption again.
    const QString caption = QStringLiteral("Program \"Press, fit\" - Step \"1\"");
    s.data->LogOperation(caption, 12, "WOH_REGIST");
    const QStringList lines = HistoryLines(s.folder);
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = CommaTextSplit(lines[0]);
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1], caption);
    EXPECT_EQ(fields[2], "12");
}

TEST(OperationHistory, CaptionWithALineBreakStaysOneLine)
{
    SystemDataOnFolder s;
    WriteHistory(s.folder, 2);
    // Carriage return and line feed each become one blank, hence two in the result. Written raw
    // they would break the entry in two, and each half would count towards the 500.
    s.data->LogOperation(QStringLiteral("Zone\r\nTable 3"), 4, "WOH_TRANSMIT");
    const QStringList lines = HistoryLines(s.folder);
    ASSERT_EQ(lines.size(), 3);
    const QStringList fields = CommaTextSplit(lines[2]);
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1], "Zone  Table 3");
    EXPECT_EQ(fields[2], "04");
}

TEST(OperationHistory, HistoryThatCannotBeReadIsKept)
{
    SystemDataOnFolder s;
    WriteHistory(s.folder, 300);
    const QString path = s.folder.File("OperationHistory.txt");
    const QByteArray before = ReadBytes(path);
    // Root reads every file: the call is made as a user who may not read this one.
    ASSERT_TRUE(QFile::setPermissions(s.folder.Path(), QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    const uid_t was = geteuid();
    // An ordinary user is already locked out by the empty permissions and keeps its id; the id
    // changes just for root.
    if (was == 0 && seteuid(65534) != 0)
        GTEST_SKIP() << "running as root without the right to change the user id";
    s.data->LogOperation("Zone", 1, "WOH_TRANSMIT");
    // Root has to be restored before the permissions are, and a failure must end the test here, as
    // the rest of the run would go on under the wrong user.
    ASSERT_EQ(seteuid(was), 0);
    // Without the read right ReadBytes would return nothing and the comparison would fail for the
    // wrong reason.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(OperationHistory, SwitchedOffNeitherReadsNorWrites)
{
    SystemDataOnFolder s;
    // The switch is set after construction and still counts, so LogOperation looks at it when
    // called.
    s.data->OperationHistory_ = false;
    s.data->LogOperation("Zone", 1, "WOH_TRANSMIT");
    EXPECT_FALSE(QFileInfo::exists(s.folder.File("OperationHistory.txt")));
    // A file that would be trimmed stays exactly as it was.
    WriteHistory(s.folder, 612);
    const QByteArray before = ReadBytes(s.folder.File("OperationHistory.txt"));
    s.data->LogOperation("Zone", 1, "WOH_TRANSMIT");
    EXPECT_EQ(ReadBytes(s.folder.File("OperationHistory.txt")), before);
}

TEST(OperationHistory, RewriteLeavesNoTemporaryFileBehind)
{
    SystemDataOnFolder s;
    WriteHistory(s.folder, 3);
    s.data->LogOperation("Zone", 1, "WOH_TRANSMIT");
    const QStringList names = QDir(s.folder.Path()).entryList(QDir::Files);
    // Beside the history itself, files ending in .din or .ddt may be there; another name counts as
    // a leftover of the rewrite.
    for (const QString &n : names)
        EXPECT_TRUE(n == "OperationHistory.txt" || n.endsWith(".din") || n.endsWith(".ddt")) << n.toStdString();
    // Three old entries and the new one: the rewrite did take place, so the check above was not
    // passed by doing nothing.
    EXPECT_EQ(HistoryLines(s.folder).size(), 4);
}

TEST(SelectedUnit, NumberOfTheItemElseItsText)
{
    // Index -1 means nothing is selected and gives 0, whatever number and text say. Otherwise a
    // number other than 0 wins, 9 over "07". With number 0 the text is read, "07" giving 7, while
    // "All" and an empty text give 0.
    struct Case {
        int index, number;
        const char *text;
        int expect;
    } cases[] = {{-1, 5, "05", 0}, {0, 9, "07", 9}, {0, 0, "07", 7}, {3, 0, "All", 0}, {1, 0, "", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TSystemData::SelectedUnit(c.index, c.number, QLatin1String(c.text)), c.expect) << c.text;
}

} // namespace
