// The numeric keypad's decisions, without a screen: answer and colour, enabled keys, range text,
// input length, HEX, and what Enter hands back.
#include "Keypad.h"
#include "Sound.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Counting the beeps tells a refused Enter from a key that is silently ignored.
struct TCountingSound : ISound {
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// Keys as typed: characters stand for themselves; E Enter, X ESC, K clear (126), B Backspace.
std::vector<int> Keys(const char *typed)
{
    // "K100E" becomes Clear, 1, 0, 0, Enter. Since E and B are taken for Enter and Backspace, a
    // script cannot type them as HEX digits; A, C, D and F pass through.
    std::vector<int> keys;
    for (const char *c = typed; *c; ++c) {
        switch (*c) {
        case 'E': keys.push_back(KeypadKey::Enter); break;
        case 'X': keys.push_back(KeypadKey::Esc); break;
        case 'K': keys.push_back(KeypadKey::Clear); break;
        case 'B': keys.push_back(KeypadKey::Backspace); break;
        default: keys.push_back(*c); break;
        }
    }
    return keys;
}

// Gives failures a readable text; whatever is neither grey nor black is reported as red.
const char *ColourName(TAnswerColour c)
{
    return c == TAnswerColour::Grey ? "grey" : c == TAnswerColour::Black ? "black" : "red";
}

// One pad serves all cases of a test, so each case also relies on Show to clear what the one
// before left behind.
struct KeypadTest : ::testing::Test {
    TCountingSound sound;
    TKeypad pad;
    void SetUp() override { SoundSeam::Set(&sound); }
    // The seam holds a pointer into this fixture, so it must be withdrawn before sound is
    // destroyed.
    void TearDown() override { SoundSeam::Set(nullptr); }
    // Does not stop at Enter or ESC: later keys still reach the pad, which the cases with two
    // Enters or two ESCs need.
    void Type(const char *typed)
    {
        for (int k : Keys(typed))
            pad.KeyPress(k);
    }
};

// One keypad session from Show to the last key. The initial text is decimal even for a HEX field,
// and decimals holds either a number of places or KEYRANGE_HEX.
struct Case {
    const char *what;
    double min, max;
    int decimals;
    const char *initial;
    const char *typed;
    const char *answer;
    TAnswerColour colour;
    TKeypadResult result;
    int beeps;
};

// The first digit replaces the initial text, while Backspace edits it: "55" becomes "5". In "red
// text goes on", 5 is below the minimum of 10, so Enter beeps and turns it red; the 0 then extends
// it to 50, which the second Enter accepts. ESC first restores a changed text and cancels only
// when nothing is left to restore. HEX 100 is 256, hence the answer "256" up to 65535 and the
// refusal up to 255.
const Case kCases[] = {
    {"sixth digit dropped", 0, 21000, 0, "0", "210015", "21001", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"out of range refused", 0, 21000, 0, "0", "21001E", "21001", TAnswerColour::Red, TKeypadResult::Open, 1},
    {"leading zeros dropped", 0, 21000, 0, "0", "00012E", "12", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"red text goes on", 10, 21000, 0, "10", "5E0E", "50", TAnswerColour::Black, TKeypadResult::Ok, 1},
    {"minus five point", -320, 320, 2, "7", "-5.", "-5.", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"second point ignored", -320, 320, 2, "7", "-5..", "-5.", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"minus five accepted", -320, 320, 2, "7", "-5.E", "-5.00", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"comma key is the point", -320, 320, 2, "7", "1,5E", "1.50", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"initial accepted at once", -320, 320, 2, "7", "E", "7.00", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"minus replaces the text", -320, 320, 2, "7", "12-", "-", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"ESC restores in grey", -320, 320, 2, "7", "12X", "7", TAnswerColour::Grey, TKeypadResult::Open, 0},
    {"second ESC cancels", -320, 320, 2, "7", "12XX", "7", TAnswerColour::Grey, TKeypadResult::Cancel, 0},
    {"ESC at once cancels", 0, 100, 0, "5", "X", "5", TAnswerColour::Grey, TKeypadResult::Cancel, 0},
    {"backspace turns black", 0, 100, 0, "55", "B", "5", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"clear empties", 0, 100, 0, "55", "K", "", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"not a number reads 0", 0, 100, 1, "5", "K.E", "0.0", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"no minus above 0", 0, 100, 0, "5", "-", "5", TAnswerColour::Grey, TKeypadResult::Open, 0},
    {"no point without decimals", 0, 100, 0, "5", "1.2", "12", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"letters only in HEX", 0, 100, 0, "5", "1AF", "1", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"hex: clear 1 0 0", 0, 65535, KEYRANGE_HEX, "255", "K100E", "256", TAnswerColour::Black, TKeypadResult::Ok, 0},
    {"hex: C is a digit", 0, 65535, KEYRANGE_HEX, "255", "C", "C", TAnswerColour::Black, TKeypadResult::Open, 0},
    {"hex: above max refused", 0, 255, KEYRANGE_HEX, "255", "100E", "100", TAnswerColour::Red, TKeypadResult::Open, 1},
    {"hex: ESC restores FF", 0, 65535, KEYRANGE_HEX, "255", "1X", "FF", TAnswerColour::Grey, TKeypadResult::Open, 0},
};
} // namespace

TEST_F(KeypadTest, KeysGiveTheAnswerTheColourAndTheResult)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        // The counter runs on across the cases, so it starts again here.
        sound.beeps = 0;
        pad.Show(MakeKeyRange(c.min, c.max, c.decimals, QStringLiteral("Value"), QString()),
                 QString::fromLatin1(c.initial), QLatin1Char('.'));
        Type(c.typed);
        EXPECT_EQ(pad.Answer(), QString::fromLatin1(c.answer));
        // Names are compared instead of enum values so that a failure prints the colour as a word.
        EXPECT_STREQ(ColourName(pad.Colour()), ColourName(c.colour));
        EXPECT_EQ(int(pad.Result()), int(c.result));
        // The result text is filled only by an accepted Enter, and then equals the answer, decimal
        // for a HEX field too.
        EXPECT_EQ(pad.ResultText(), c.result == TKeypadResult::Ok ? QString::fromLatin1(c.answer) : QString());
        EXPECT_EQ(sound.beeps, c.beeps);
    }
}

TEST_F(KeypadTest, ShowSetsRangeTextLengthAndKeys)
{
    struct Shown {
        double min, max;
        int decimals;
        const char *unit;
        const char *range;
        int maxLength;
        bool minus, point, hex, hexDown;
        int height;
    };
    // The length follows the longer limit as decimal text: "-320.00" gives 7, "-1.50000" gives 8,
    // and 65535 gives 5 although the range shows FFFF. A negative minimum enables the minus,
    // decimals enable the point, and a field without decimals offers HEX. The space before the
    // unit stays when the unit is empty.
    const Shown kShown[] = {
        {0, 21000, 0, "MB", "0 to 21000 MB", 5, false, false, true, false, 243},
        {-320, 320, 2, "", "-320.00 to 320.00 ", 7, true, true, false, false, 243},
        {0, 65535, KEYRANGE_HEX, "", "0 to FFFF ", 5, false, false, true, true, 281},
        {-1.5, 2, 5, "mm", "-1.50000 to 2.00000 mm", 8, true, true, false, false, 243},
    };
    for (const Shown &s : kShown) {
        SCOPED_TRACE(s.range);
        pad.Show(MakeKeyRange(s.min, s.max, s.decimals, QStringLiteral("Title"), QString::fromLatin1(s.unit)),
                 QStringLiteral("255"), QLatin1Char('.'));
        EXPECT_EQ(pad.Caption(), QStringLiteral("Title"));
        EXPECT_EQ(pad.RangeText(), QString::fromLatin1(s.range));
        EXPECT_EQ(pad.MaxLength(), s.maxLength);
        EXPECT_EQ(pad.MinusEnabled(), s.minus);
        EXPECT_EQ(pad.PointEnabled(), s.point);
        EXPECT_EQ(pad.HexEnabled(), s.hex);
        EXPECT_EQ(pad.HexDown(), s.hexDown);
        EXPECT_EQ(pad.Height(), s.height);
        EXPECT_EQ(pad.Colour(), TAnswerColour::Grey);
        // Show takes the initial text without a range check: 255 also appears in the field that
        // ends at 2. It adds no decimals either; HEX alone changes it, to FF.
        EXPECT_EQ(pad.Answer(), s.hexDown ? QStringLiteral("FF") : QStringLiteral("255"));
    }
}

TEST_F(KeypadTest, HexToggleOnAnIntegerFieldSwitchesDisplayAndBack)
{
    pad.Show(MakeKeyRange(0, 255, 0, QStringLiteral("Byte"), QString()), QStringLiteral("16"), QLatin1Char('.'));
    // The toggle converts the text as well as the range: 16 becomes 10, and the upper limit 255
    // becomes FF.
    pad.ToggleHex();
    EXPECT_TRUE(pad.HexDown());
    EXPECT_EQ(pad.RangeText(), QStringLiteral("0 to FF "));
    EXPECT_EQ(pad.Answer(), QStringLiteral("10"));
    EXPECT_EQ(pad.Height(), TKeypad::HexHeight);
    // Clear, F, Enter: the E is the Enter key of the script, so the value is F, which is 15.
    Type("KFE");
    EXPECT_EQ(pad.ResultText(), QStringLiteral("15"));      // handed back in decimal

    // HEX is still down from the first half; showing the field again must bring back decimal
    // display and the text 16.
    pad.Show(MakeKeyRange(0, 255, 0, QStringLiteral("Byte"), QString()), QStringLiteral("16"), QLatin1Char('.'));
    pad.ToggleHex();
    pad.ToggleHex();
    EXPECT_FALSE(pad.HexDown());
    EXPECT_EQ(pad.RangeText(), QStringLiteral("0 to 255 "));
    EXPECT_EQ(pad.Answer(), QStringLiteral("16"));
    EXPECT_EQ(pad.Height(), TKeypad::NormalHeight);

    // Decimals: no HEX at all.
    pad.Show(MakeKeyRange(0, 10, 1, QStringLiteral("x"), QString()), QStringLiteral("1"), QLatin1Char('.'));
    // With one decimal place the toggle must have no effect.
    pad.ToggleHex();
    EXPECT_FALSE(pad.HexDown());
}

TEST_F(KeypadTest, TheUsersSeparatorIsThePoint)
{
    pad.Show(MakeKeyRange(-320, 320, 2, QStringLiteral("Load"), QString()), QStringLiteral("7,25"), QLatin1Char(','));
    EXPECT_EQ(pad.RangeText(), QStringLiteral("-320,00 to 320,00 "));
    Type("E");
    EXPECT_EQ(pad.ResultText(), QStringLiteral("7,25"));
    pad.Show(MakeKeyRange(-320, 320, 2, QStringLiteral("Load"), QString()), QStringLiteral("7"), QLatin1Char(','));
    // The point key enters the separator passed to Show, here a comma.
    Type("-5.");
    EXPECT_EQ(pad.Answer(), QStringLiteral("-5,"));
    // The text already holds its separator, so this comma is ignored and Enter fills up "-5," to
    // "-5,00".
    Type(",E");
    EXPECT_EQ(pad.ResultText(), QStringLiteral("-5,00"));
}

TEST(NumberText, ReadsTheUsersSeparatorAndThePoint)
{
    // Copies the default locale, which is shared by the whole process. The checks below are
    // EXPECTs, so a failing one does not skip the line that restores it.
    const QLocale before;
    // German writes a comma and the C locale a point; each of the texts must read the same under
    // both.
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        bool ok = false;
        EXPECT_DOUBLE_EQ(ReadNumberText(QStringLiteral("-5,00"), &ok), -5.0);
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ(ReadNumberText(QStringLiteral(" 12.5 "), &ok), 12.5);
        EXPECT_TRUE(ok);
        // Text that is no number gives 0 with ok false, so ok is what tells it from a typed 0. The
        // keypad case "not a number reads 0" shows the same value from a lone point.
        EXPECT_DOUBLE_EQ(ReadNumberText(QStringLiteral("-"), &ok), 0.0);
        EXPECT_FALSE(ok);
        EXPECT_DOUBLE_EQ(ReadNumberText(QString(), &ok), 0.0);
        EXPECT_FALSE(ok);
    }
    // These two functions are given no separator, so they must take it from the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(UserDecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(FormatKeyValue(-5, 2), QStringLiteral("-5,00"));
    QLocale::setDefault(before);
}

TEST(NumberText, RangeFieldsAreBoundedAndUnterminatedOnesRead)
{
    // The 200 characters are cut to 87, which leaves index 87 for the terminator.
    STKEYRANGE r = MakeKeyRange(0, 1, 0, QString(200, QLatin1Char('t')), QStringLiteral("kN"));
    EXPECT_EQ(r.title[87], '\0');
    EXPECT_EQ(QString::fromUtf8(r.title).size(), 87);
    // The pad must show exactly the 64 characters of the field and not read on into the memory
    // behind it.
    std::memset(r.unit, 'u', sizeof r.unit);         // no terminator: read up to the field's end
    TKeypad pad;
    pad.Show(r, QStringLiteral("0"), QLatin1Char('.'));
    EXPECT_EQ(pad.RangeText(), QStringLiteral("0 to 1 ") + QString(64, QLatin1Char('u')));
}
