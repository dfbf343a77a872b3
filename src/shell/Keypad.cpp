/*
 * Holds the logic of a number keypad apart from its window. Show sets up the range, texts and
 * mode, KeyPress edits the answer, and Enter checks it against the range. Keys count only while
 * result_ is Open; an accepted Enter or an Esc on grey text ends that. The colour is state too:
 * grey means the next character replaces the text, black that it is being edited, red that Enter
 * refused it. hexDown_ decides how the answer is both shown and read.
 */
#include "Keypad.h"

#include "Sound.h"
#include "Utils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
QString FieldText(const char *field, size_t size)
{
    // A range filled by hand may lack its terminator: never read past the field.
    const char *end = static_cast<const char *>(std::memchr(field, 0, size));
    return QString::fromUtf8(field, end ? int(end - field) : int(size));
}

// Truncation toward zero, held inside the 64-bit range.
int64_t Trunc(double v)
{
    if (std::isnan(v))
        return 0;
    // The bound lies just below 2 to the 63rd, about 9.223e18, because converting a double outside
    // the integer's range is undefined.
    if (v >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// "%X" of an integer: a negative one as its 32-bit two's complement, as the unit words are.
QString HexText(int64_t v)
{
    // So -1 gives "FFFFFFFF" and 255 gives "FF".
    if (v < 0)
        return QString::number(static_cast<uint32_t>(static_cast<int32_t>(v)), 16).toUpper();
    return QString::number(static_cast<qulonglong>(v), 16).toUpper();
}
}

QChar UserDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QString FormatKeyValue(double value, int decimals, QChar separator)
{
    const int d = std::clamp(decimals, 0, 5);
    QString text = QString::number(value, 'f', d);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

double ReadNumberText(const QString &text, bool *ok)
{
    // Keypad texts hold no group separators: a comma is always the point (a text written under a
    // comma locale reads the same under a point locale).
    QString t = text.trimmed();
    const QChar sep = UserDecimalSeparator();
    if (sep != QLatin1Char('.'))
        t.replace(sep, QLatin1Char('.'));
    // "12,5" reads as 12.5, and "1,234" as 1.234, not as a thousand.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    double v = QLocale::c().toDouble(t, &good);
    // Unreadable text yields 0, so a caller that passes no ok cannot tell it from a typed 0.
    if (!good || !std::isfinite(v))
        v = 0;
    if (ok)
        *ok = good && std::isfinite(v);
    return v;
}

STKEYRANGE MakeKeyRange(double min, double max, int decimals, const QString &title, const QString &unit)
{
    STKEYRANGE r {};
    r.Min = min;
    r.Max = max;
    r.decimals = decimals;
    TUtils::CopyText(r.title, title, int(sizeof r.title) - 1);
    TUtils::CopyText(r.unit, unit, int(sizeof r.unit) - 1);
    return r;
}

QString TKeypad::Format(double value) const
{
    return FormatKeyValue(value, range_.decimals, separator_);
}

QString TKeypad::InitialShown() const
{
    if (!hexDown_)
        return initial_;
    // The initial text is decimal even in HEX; "255" shows as "FF", and a text that is no integer
    // shows as "0".
    bool ok = false;
    const qlonglong v = initial_.trimmed().toLongLong(&ok, 10);
    return HexText(ok ? v : 0);
}

void TKeypad::Show(const STKEYRANGE &range, const QString &initial, QChar separator)
{
    range_ = range;
    // Noted before decimals is reset, since the marker for HEX is itself a decimals value and is
    // lost on the next step.
    const bool hex = range_.decimals == KEYRANGE_HEX;
    if (hex || range_.decimals < 0 || range_.decimals > 5)
        range_.decimals = 0;
    initial_ = initial;
    separator_ = separator;
    caption_ = FieldText(range_.title, sizeof range_.title);
    unit_ = FieldText(range_.unit, sizeof range_.unit);
    result_ = TKeypadResult::Open;
    hexDown_ = false;

    minusEnabled_ = range_.Min < 0;
    pointEnabled_ = range_.decimals != 0;
    const QString lo = Format(range_.Min);
    const QString hi = Format(range_.Max);
    rangeText_ = lo + QStringLiteral(" to ") + hi + QLatin1Char(' ') + unit_;
    answer_ = initial_;
    colour_ = TAnswerColour::Grey;
    // The longer limit sets how much can be typed: 0.00 to 150.00 allows 6 characters.
    maxLength_ = int(std::max(lo.size(), hi.size()));
    hexEnabled_ = true;
    if (hex) {
        // Set before the key press, which rebuilds the range text and answer from it; result_ must
        // already be Open or the key would be ignored.
        hexDown_ = true;
        KeyPress(KeypadKey::Hex);
    } else if (range_.decimals != 0) {
        hexEnabled_ = false;
    }
}

void TKeypad::ToggleHex()
{
    if (!hexEnabled_ || result_ != TKeypadResult::Open)
        return;
    // The key press then shows the initial value in the new base, so anything typed before the
    // switch is dropped.
    hexDown_ = !hexDown_;
    KeyPress(KeypadKey::Hex);
}

void TKeypad::Append(QChar c)
{
    // Cleared before the length test, so a digit can replace a grey text that already fills the
    // maximum.
    if (colour_ == TAnswerColour::Grey)
        answer_.clear();
    if (answer_.size() >= maxLength_)
        return;
    colour_ = TAnswerColour::Black;
    answer_.append(c);
}

void TKeypad::KeyPress(int key)
{
    if (result_ != TKeypadResult::Open)
        return;
    if (key >= '0' && key <= '9') {
        Append(QChar(key));
    } else if (key >= 'A' && key <= 'F') {
        // Hexadecimal digits only while the keypad is in HEX: in decimal mode a letter would make
        // a text that reads as 0 and is then accepted as 0.
        if (hexDown_)
            Append(QChar(key));
    } else if (key == '.' || key == ',') {
        if (pointEnabled_) {
            // A number takes one separator. One in a grey text does not count, because Append is
            // about to clear that text.
            if (!(answer_.contains(separator_) && colour_ != TAnswerColour::Grey))
                Append(separator_);
        }
    } else if (key == KeypadKey::Minus) {
        if (minusEnabled_)
            answer_ = QStringLiteral("-");
    } else if (key == KeypadKey::Clear) {
        answer_.clear();
    } else if (key == KeypadKey::Backspace) {
        answer_.chop(1);
        // Black even when the text was grey, so the next digit extends the shortened initial value
        // instead of replacing it.
        colour_ = TAnswerColour::Black;
    } else if (key == KeypadKey::Esc) {
        // Esc works in two steps: the first brings back the initial value in grey, the next one
        // cancels.
        if (colour_ == TAnswerColour::Grey) {
            result_ = TKeypadResult::Cancel;
            return;
        }
        answer_ = InitialShown();
        colour_ = TAnswerColour::Grey;
    } else if (key == KeypadKey::Enter) {
        Enter();
        if (colour_ == TAnswerColour::Red)
            return;                     // a refused Enter keeps its red
    } else if (key == KeypadKey::Hex) {
        ApplyHexDisplay();
    }
    // Minus and Clear set no colour themselves; this keeps the digit that follows them from wiping
    // the text as if it were untouched.
    if (answer_ != InitialShown())
        colour_ = TAnswerColour::Black;
}

void TKeypad::Refuse()
{
    colour_ = TAnswerColour::Red;
    SystemBeep();
}

void TKeypad::Enter()
{
    if (hexDown_) {
        bool ok = false;
        const QString t = answer_.trimmed();
        qulonglong u = t.size() <= 8 ? t.toULongLong(&ok, 16) : 0;
        if (!ok)
            u = 0;
        const auto word = static_cast<uint32_t>(u);
        const auto value = static_cast<int32_t>(word);
        const int64_t max = Trunc(range_.Max);
        const uint32_t maxWord = max < 0 ? static_cast<uint32_t>(static_cast<int32_t>(max))
                                         : static_cast<uint32_t>(std::min<int64_t>(max, UINT32_MAX));
        // The lower limit is tested on the signed reading and the upper on the unsigned one. In 0
        // to 255, "FF" passes, "100" is 256 and too large, and "FFFFFFFF" reads as -1 and is too
        // small.
        if (double(value) < range_.Min || word > maxWord) {
            Refuse();
            return;
        }
        // The result is decimal text in HEX mode too: "FF" is handed back as "255".
        answer_ = QString::number(value);
        result_ = TKeypadResult::Ok;
        return;
    }
    if (range_.decimals != 0) {
        const double v = ReadNumberText(answer_);
        if (v < range_.Min || v > range_.Max) {
            Refuse();
            return;
        }
        // Rewritten with the range's decimals: with two of them "5" becomes "5.00".
        answer_ = Format(v);
        result_ = TKeypadResult::Ok;
        return;
    }
    bool ok = false;
    // An empty answer or a lone "-" counts as 0 and is accepted if the range includes 0.
    qlonglong v = answer_.trimmed().toLongLong(&ok, 10);
    if (!ok)
        v = 0;
    if (double(v) < range_.Min || double(v) > range_.Max) {
        Refuse();
        return;
    }
    answer_ = QString::number(v);
    result_ = TKeypadResult::Ok;
}

void TKeypad::ApplyHexDisplay()
{
    if (hexDown_) {
        // Limits are cut toward zero for display, so 99.9 appears as "63".
        rangeText_ = HexText(Trunc(range_.Min)) + QStringLiteral(" to ") + HexText(Trunc(range_.Max))
                     + QLatin1Char(' ') + unit_;
    } else if (range_.decimals == 0) {
        rangeText_ = QString::number(Trunc(range_.Min)) + QStringLiteral(" to ")
                     + QString::number(Trunc(range_.Max)) + QLatin1Char(' ') + unit_;
    } else {
        rangeText_ = Format(range_.Min) + QStringLiteral(" to ") + Format(range_.Max) + QLatin1Char(' ') + unit_;
    }
    answer_ = InitialShown();
}
