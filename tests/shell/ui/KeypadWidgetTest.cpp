// The keypad offscreen: its heights, clicks and keys acting alike, the answer's colour, the
// user's separator, and number fields that open it.
#include "NumberField.h"
#include "Sound.h"
#include "VMKMasterAKeyN.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Takes the place of the real sound through SoundSeam, so that a refusal can be counted instead of
// heard.
struct TCountingSound : ISound {
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// Sends a key press straight to the widget, without needing the focus. The text matters as much as
// the key code: the keypad takes digits from it, which lets one test send several digits under the
// same code.
void Key(QWidget *to, int qtKey, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
}

// The ASSERT leaves only this helper, not the calling test; an unknown name is reported and the
// test goes on without the click.
void Click(TAKeyN &pad, const char *name)
{
    QPushButton *b = pad.Button(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Runs the keypad; act works on it while it is shown and must close it.
QString RunKeypad(const STKEYRANGE &range, const QString &initial, const std::function<void(TAKeyN &)> &act)
{
    TAKeyN pad(nullptr);
    // Execute blocks until the keypad closes, so the steps are queued first and run from its own
    // event loop. The references stay valid because this function cannot return before that.
    QTimer::singleShot(0, &pad, [&pad, &act] {
        act(pad);
        // Without this reject, steps that forget to close the keypad would leave Execute waiting
        // and hang the whole run.
        if (pad.isVisible()) {
            ADD_FAILURE() << "the keypad is still open";
            pad.reject();
        }
    });
    return pad.Execute(range, initial);
}

// The colour tells the state of the answer: grey (192) for the untouched initial text, black once
// something is entered, red after a refused value.
QColor AnswerColour(TAKeyN &pad)
{
    return pad.Ans_->palette().color(QPalette::WindowText);
}

struct KeypadWidgetTest : ::testing::Test {
    TCountingSound sound;
    // A default-constructed QLocale copies the default locale of that moment, which TearDown puts
    // back after the test that switches to German.
    QLocale before;
    void SetUp() override { SoundSeam::Set(&sound); }
    void TearDown() override
    {
        // The sound object dies with the fixture, so the seam must let go of it first.
        SoundSeam::Set(nullptr);
        QLocale::setDefault(before);
    }
};
}

TEST_F(KeypadWidgetTest, HeightsAndTheHexRow)
{
    // The initial text and the result are decimal even while the keypad works in hex: 255 goes in
    // and is shown as FF, and the range end 65535 as FFFF.
    const QString answer = RunKeypad(MakeKeyRange(0, 65535, KEYRANGE_HEX, QStringLiteral("Word"), QString()),
                               QStringLiteral("255"), [](TAKeyN &pad) {
        EXPECT_EQ(pad.windowTitle(), QStringLiteral("Word"));
        EXPECT_EQ(pad.height(), 281);
        EXPECT_EQ(pad.Ran_->text(), QStringLiteral("0 to FFFF "));
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("FF"));
        EXPECT_TRUE(pad.Button(QStringLiteral("SpeedButton16"))->isChecked());
        // The "A" to "F" row lies below the normal height.
        EXPECT_GE(pad.Button(QStringLiteral("SpeedButton17"))->y(), 243);
        // The row starts at 243 or lower and ends by 281, so it is out of sight at the normal
        // height and whole at the taller one.
        EXPECT_LE(pad.Button(QStringLiteral("SpeedButton22"))->geometry().bottom(), 281);
        Click(pad, "SpeedButton16");                // HEX up
        EXPECT_EQ(pad.height(), 243);
        EXPECT_EQ(pad.Ran_->text(), QStringLiteral("0 to 65535 "));
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("255"));
        Click(pad, "SpeedButton16");                // down again
        EXPECT_EQ(pad.height(), 281);
        Click(pad, "SpeedButton8");                 // clear
        Click(pad, "SpeedButton9");                 // 1
        Click(pad, "SpeedButton13");                // 0
        Key(&pad, Qt::Key_0, QStringLiteral("0"));
        Key(&pad, Qt::Key_C, QStringLiteral("C"));  // the keyboard's C is a digit here
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("100C"));
        Key(&pad, Qt::Key_Backspace, QStringLiteral("\b"));
        Click(pad, "SpeedButton15");                // Enter
    });
    // 100C without its last digit is 100 in hex, which is 1 x 256 and comes back as decimal 256.
    EXPECT_EQ(answer, QStringLiteral("256"));
}

TEST_F(KeypadWidgetTest, ClicksAndKeysActTheSame)
{
    // The third argument gives the decimals: with 2 the range reads -320.00 to 320.00 and the
    // answer gets two places.
    const STKEYRANGE range = MakeKeyRange(-320, 320, 2, QStringLiteral("Load"), QStringLiteral("kN"));
    const QString byClicks = RunKeypad(range, QStringLiteral("7"), [](TAKeyN &pad) {
        EXPECT_EQ(pad.height(), 243);
        EXPECT_EQ(pad.Ran_->text(), QStringLiteral("-320.00 to 320.00 kN"));
        EXPECT_FALSE(pad.Button(QStringLiteral("SpeedButton16"))->isEnabled());     // no HEX with decimals
        EXPECT_EQ(AnswerColour(pad), QColor(192, 192, 192));
        // The first input replaces the grey 7 instead of adding to it, so "-", "5" and the point
        // give "-5." and not "7-5.".
        Click(pad, "SpeedButton4");                 // -
        Click(pad, "SpeedButton6");                 // 5
        Click(pad, "SpeedButton14");                // the point
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("-5."));
        EXPECT_EQ(AnswerColour(pad), QColor(Qt::black));
        Click(pad, "SpeedButton15");
    });
    const QString byKeys = RunKeypad(range, QStringLiteral("7"), [](TAKeyN &pad) {
        Key(&pad, Qt::Key_Minus, QStringLiteral("-"));
        Key(&pad, Qt::Key_5, QStringLiteral("5"));
        Key(&pad, Qt::Key_Period, QStringLiteral("."));
        Key(&pad, Qt::Key_Period, QStringLiteral("."));     // a second point is ignored
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("-5."));
        Key(&pad, Qt::Key_Return);
    });
    // Enter completes the unfinished "-5." to the two decimals of the range.
    EXPECT_EQ(byClicks, QStringLiteral("-5.00"));
    EXPECT_EQ(byKeys, byClicks);
}

TEST_F(KeypadWidgetTest, ARefusedValueBeepsTurnsRedAndStaysOpen)
{
    const QString answer = RunKeypad(MakeKeyRange(0, 21000, 0, QStringLiteral("Size"), QStringLiteral("MB")),
                               QStringLiteral("0"), [this](TAKeyN &pad) {
        EXPECT_FALSE(pad.Button(QStringLiteral("SpeedButton4"))->isEnabled());      // no minus
        EXPECT_FALSE(pad.PointButton()->isEnabled());
        Key(&pad, Qt::Key_Minus, QStringLiteral("-"));
        // The first digit replaces the initial 0. Five digits are taken, as many as 21000 has, and
        // the 9 is dropped, which leaves 21001, just one above the upper end.
        for (const char *d : {"2", "1", "0", "0", "1", "9"})
            Key(&pad, Qt::Key_0, QString::fromLatin1(d));
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("21001"));
        Key(&pad, Qt::Key_Enter);
        EXPECT_TRUE(pad.isVisible());
        EXPECT_EQ(AnswerColour(pad), QColor(255, 0, 0));
        // One beep in all: the ignored minus and the dropped sixth digit made no sound, only the
        // refused Enter did.
        EXPECT_EQ(sound.beeps, 1);
        Key(&pad, Qt::Key_Escape);                  // back to the initial text, grey
        EXPECT_EQ(pad.Ans_->text(), QStringLiteral("0"));
        EXPECT_EQ(AnswerColour(pad), QColor(192, 192, 192));
        Key(&pad, Qt::Key_Escape);                  // cancels
    });
    // A cancel returns an empty string, which a caller can tell from every number entered.
    EXPECT_EQ(answer, QString());
}

TEST_F(KeypadWidgetTest, UnderACommaLocaleTheReaderReadsTheAnswerBack)
{
    // Set before the keypad is made, so that its point button, range text and answer all use the
    // comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString answer = RunKeypad(MakeKeyRange(-320, 320, 2, QStringLiteral("Load"), QString()), QStringLiteral("7"),
                               [](TAKeyN &pad) {
        EXPECT_EQ(pad.PointButton()->text(), QStringLiteral(","));
        EXPECT_EQ(pad.Ran_->text(), QStringLiteral("-320,00 to 320,00 "));
        Click(pad, "SpeedButton4");
        Click(pad, "SpeedButton6");
        Key(&pad, Qt::Key_Period, QStringLiteral("."));     // the keyboard's point is the separator too
        Click(pad, "SpeedButton15");
    });
    EXPECT_EQ(answer, QStringLiteral("-5,00"));
    QLineEdit edit(answer);
    // Starts as false, so that the reader itself has to report success.
    bool ok = false;
    EXPECT_DOUBLE_EQ(NumberFieldValue(&edit, &ok), -5.0);
    EXPECT_TRUE(ok);
}

TEST_F(KeypadWidgetTest, ANumberFieldOpensTheKeypadWithTheRangeOfItsTag)
{
    QWidget window;
    auto *size = new QLineEdit(QStringLiteral("100"), &window);
    auto *time = new QLineEdit(QStringLiteral("3"), &window);
    auto *other = new QLineEdit(QStringLiteral("9"), &window);
    // The tag is the index into the list of ranges: 0 is Size, 1 is Time, and 2 lies past the end
    // of the two entries.
    size->setProperty("Tag", 0);
    time->setProperty("Tag", 1);
    other->setProperty("Tag", 2);
    const QVector<STKEYRANGE> ranges = {MakeKeyRange(0, 21000, 0, QStringLiteral("Size"), QStringLiteral("MB")),
                                       MakeKeyRange(0, 12, 0, QStringLiteral("Time"), QString())};
    for (QLineEdit *e : {size, time, other})
        AttachKeypad(e, ranges);
    // Read-only, so that text cannot be typed past the range check of the keypad.
    EXPECT_TRUE(size->isReadOnly());
    window.show();

    // A click opens it; the answer replaces the text.
    QString seen;
    // Queued before the click, because sending the release below does not return until the keypad
    // has closed.
    QTimer::singleShot(0, [&seen] {
        ASSERT_FALSE(AKeyN.isNull());
        seen = AKeyN->windowTitle() + QLatin1Char('|') + AKeyN->Ran_->text() + QLatin1Char('|') + AKeyN->Ans_->text();
        // As with typed keys, the 7 replaces the initial 100.
        AKeyN->FormKeyPress('7');
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(size, &release);
    EXPECT_EQ(seen, QStringLiteral("Size|0 to 21000 MB|100"));
    EXPECT_EQ(size->text(), QStringLiteral("7"));
    EXPECT_TRUE(AKeyN.isNull());                    // freed after use

    // Enter opens it; a cancel leaves the text.
    QTimer::singleShot(0, [&seen] {
        // Also set when no keypad is open, so that the text left from the first part cannot pass
        // for a result.
        seen = AKeyN ? AKeyN->windowTitle() : QString();
        if (AKeyN)
            AKeyN->FormKeyPress(KeypadKey::Esc);
    });
    Key(time, Qt::Key_Return);
    EXPECT_EQ(seen, QStringLiteral("Time"));
    EXPECT_EQ(time->text(), QStringLiteral("3"));

    // A tag without a range opens nothing.
    Key(other, Qt::Key_Return);
    // No timer is waiting to close a keypad, so one opened by mistake would block the test at the
    // key press.
    EXPECT_EQ(other->text(), QStringLiteral("9"));
}
