#pragma once
// The numeric keypad's decisions: what it shows for a range, what each key does to the answer and
// what Enter hands back. The keypad window (TAKeyN) forwards typed keys and button clicks here and
// shows the state; tests drive it without a screen.
#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The range of one number field; a window keeps one per field and picks it by the field's tag.
struct STKEYRANGE {
    double Min;
    double Max;
    int32_t decimals;       // 0..5; KEYRANGE_HEX: an integer entered in hexadecimal
    char title[88];         // the keypad's caption, zero-terminated
    char unit[64];          // shown after the range, zero-terminated; may be empty
};
#pragma pack(pop)
static_assert(sizeof(STKEYRANGE) == 172);
static_assert(offsetof(STKEYRANGE, Max) == 8);
static_assert(offsetof(STKEYRANGE, decimals) == 16);
static_assert(offsetof(STKEYRANGE, title) == 20);
static_assert(offsetof(STKEYRANGE, unit) == 108);

constexpr int32_t KEYRANGE_HEX = 100;

// The codes the keypad's buttons send; typed characters arrive as their own codes.
namespace KeypadKey {
constexpr int Backspace = 8;
constexpr int Enter = 13;
constexpr int Esc = 27;
constexpr int Minus = 45;
constexpr int Clear = 126;
constexpr int Hex = 127;
}

enum class TAnswerColour { Grey, Black, Red };
enum class TKeypadResult { Open, Ok, Cancel };

class TKeypad {
public:
    static constexpr int NormalHeight = 243;
    static constexpr int HexHeight = 281;       // shows the "A" to "F" row

    // TAKeyN::FormShow: the state for the caller's range and text. separator: the user's decimal
    // separator, which the point button shows and sends.
    void Show(const STKEYRANGE &range, const QString &initial, QChar separator);
    // TAKeyN::FormKeyPress: one typed character or button code; every key is consumed.
    void KeyPress(int key);
    // The HEX toggle button was clicked: it changes state, then acts as key 127.
    void ToggleHex();

    QString Caption() const { return caption_; }
    QString RangeText() const { return rangeText_; }
    QString Answer() const { return answer_; }
    TAnswerColour Colour() const { return colour_; }
    int MaxLength() const { return maxLength_; }
    int Height() const { return hexDown_ ? HexHeight : NormalHeight; }
    QChar Separator() const { return separator_; }
    bool MinusEnabled() const { return minusEnabled_; }
    bool PointEnabled() const { return pointEnabled_; }
    bool HexEnabled() const { return hexEnabled_; }
    bool HexDown() const { return hexDown_; }
    TKeypadResult Result() const { return result_; }
    // What TAKeyN::Execute hands back: the answer after OK, else an empty text. Always decimal.
    QString ResultText() const { return result_ == TKeypadResult::Ok ? answer_ : QString(); }

private:
    QString Format(double value) const;
    QString InitialShown() const;           // the initial text as the current mode shows it
    void Append(QChar c);
    void Enter();
    void Refuse();
    void ApplyHexDisplay();

    STKEYRANGE range_ {};
    QString initial_;
    QString caption_;
    QString unit_;
    QString rangeText_;
    QString answer_;
    TAnswerColour colour_ = TAnswerColour::Grey;
    QChar separator_ = QLatin1Char('.');
    int maxLength_ = 0;
    bool minusEnabled_ = false;
    bool pointEnabled_ = false;
    bool hexEnabled_ = true;
    bool hexDown_ = false;
    TKeypadResult result_ = TKeypadResult::Open;
};

// The user's decimal separator (one character).
QChar UserDecimalSeparator();
// A value with the keypad's format for decimals 0..5 ("%1.<n>f") and the given separator.
QString FormatKeyValue(double value, int decimals, QChar separator = UserDecimalSeparator());
// The one reader of a number field's text: the user's decimal separator, "."
// or "," as the point, blanks around the number ignored. ok false (and 0) when it is no number.
double ReadNumberText(const QString &text, bool *ok = nullptr);
// A range record from its parts (title and unit cut to their fields).
STKEYRANGE MakeKeyRange(double min, double max, int decimals, const QString &title, const QString &unit);
