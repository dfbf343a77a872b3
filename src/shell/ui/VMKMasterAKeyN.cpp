/*
 * Shows the numeric keypad as a view over TKeypad, which holds the answer, its colour and the
 * result. Typed keys and button clicks meet in FormKeyPress, which passes the code to keypad_,
 * redraws everything and closes the dialog once a result stands. Only HEX takes another way,
 * through ToggleHex. Execute must store the range and the initial text before the form is shown,
 * because FormShow starts the keypad from them.
 */
#include "VMKMasterAKeyN.h"

#include "WindowPlace.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

QPointer<TAKeyN> AKeyN;

namespace {
constexpr int kWidth = 220;
constexpr int kX0 = 8, kY0 = 76, kPitchX = 52, kPitchY = 40, kButtonW = 48, kButtonH = 36;
}

TAKeyN::TAKeyN(QWidget *owner) : TVmkDialog(owner, QStringLiteral("AKeyN"))
{
    SetLanguageApplied(false);
    SetKeepsPosition(false);
    setWindowTitle(QString());
    // No close box: ESC on an untouched answer is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (owner) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, owner->palette().color(QPalette::Window));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    Ran_ = MakeControl<QLabel>(this, "Ran", "TPanel");
    Ran_->setGeometry(kX0, 8, kWidth - 2 * kX0, 22);
    Ran_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Ran_->setAlignment(Qt::AlignVCenter | Qt::AlignHCenter);
    Ans_ = MakeControl<QLabel>(this, "Ans", "TPanel");
    Ans_->setGeometry(kX0, 34, kWidth - 2 * kX0, 34);
    Ans_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Ans_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    Ans_->setAutoFillBackground(true);
    QPalette ansPal = Ans_->palette();
    ansPal.setColor(QPalette::Window, Qt::white);
    Ans_->setPalette(ansPal);
    QFont af(QStringLiteral("Arial"));
    af.setPixelSize(22);
    af.setBold(true);
    Ans_->setFont(af);

    // Four rows of four: digits left, the commands on the right; the "A" to "F" row lies below
    // the normal height and shows only in HEX.
    auto at = [](int col, int row) { return QPoint(kX0 + col * kPitchX, kY0 + row * kPitchY); };
    // The number forms the component name and key is the code a click sends. "C" at column 3, row
    // 1 lands at x = 8 + 3 * 52 = 164 and y = 76 + 1 * 40 = 116.
    const struct { int number; const char *caption; int key; int col, row; } kButtons[] = {
        {1, "7", '7', 0, 0},  {2, "8", '8', 1, 0},  {3, "9", '9', 2, 0},  {4, "-", KeypadKey::Minus, 3, 0},
        {5, "4", '4', 0, 1},  {6, "5", '5', 1, 1},  {7, "6", '6', 2, 1},  {8, "C", KeypadKey::Clear, 3, 1},
        {9, "1", '1', 0, 2},  {10, "2", '2', 1, 2}, {11, "3", '3', 2, 2}, {12, "ESC", KeypadKey::Esc, 3, 2},
        {13, "0", '0', 0, 3}, {14, ".", '.', 1, 3}, {16, "HEX", KeypadKey::Hex, 2, 3},
        {15, "Enter", KeypadKey::Enter, 3, 3},
    };
    for (const auto &b : kButtons) {
        const QPoint p = at(b.col, b.row);
        QPushButton *button = AddButton(b.number, QString::fromLatin1(b.caption), b.key, p.x(), p.y(), kButtonW, kButtonH);
        // These three are remembered because their state changes later: Refresh enables or
        // disables them, and FormShow relabels the point.
        if (b.number == 14)
            point_ = button;
        else if (b.number == 16)
            hex_ = button;
        else if (b.number == 4)
            minus_ = button;
    }
    hex_->setCheckable(true);
    // Six buttons share the width left by two margins and five gaps of 2: (220 - 16 - 10) / 6 =
    // 32.
    const int hexW = (kWidth - 2 * kX0 - 5 * 2) / 6;
    for (int i = 0; i < 6; ++i)
        AddButton(17 + i, QString(QChar('A' + i)), 'A' + i, kX0 + i * (hexW + 2), TKeypad::NormalHeight + 2, hexW, 30);

    setFixedSize(kWidth, TKeypad::NormalHeight);
    AKeyN = this;
    FormCreated();
}

TAKeyN::~TAKeyN()
{
    // A keypad built later may have taken over the global pointer, so only a pointer to this one
    // is cleared.
    if (AKeyN == this)
        AKeyN = nullptr;
}

// The code is stored on the button as "KeyCode" and read back on each click, so FormShow can
// change what the point sends without reconnecting it.
QPushButton *TAKeyN::AddButton(int number, const QString &caption, int key, int x, int y, int w, int h)
{
    const QByteArray name = "SpeedButton" + QByteArray::number(number);
    auto *b = MakeControl<QPushButton>(this, name.constData(), "TSpeedButton", caption);
    b->setGeometry(x, y, w, h);
    // The keypad's buttons never take the focus: the form sees every key first.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setProperty("KeyCode", key);
    connect(b, &QPushButton::clicked, this, [this, b] { SpeedButtonClick(b); });
    return b;
}

QPushButton *TAKeyN::Button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QString TAKeyN::Execute(const STKEYRANGE &range, const QString &initial)
{
    range_ = range;
    initial_ = initial;
    if (FirstShowDone())
        FormShow();                 // a second Execute on the same keypad starts afresh
    return exec() == QDialog::Accepted ? keypad_.ResultText() : QString();
}

// The keypad lives on the stack: exec returns only after the dialog is closed, and the result is a
// string of its own.
QString TAKeyN::Ask(QWidget *owner, const STKEYRANGE &range, const QString &initial)
{
    TAKeyN keypad(owner);
    return keypad.Execute(range, initial);
}

void TAKeyN::FormShow()
{
    const QChar separator = UserDecimalSeparator();
    keypad_.Show(range_, initial_, separator);
    point_->setText(QString(separator));
    // The code follows the caption: with a comma as separator the button sends 44, the same code
    // as the typed comma.
    point_->setProperty("KeyCode", int(separator.unicode()));
    setWindowTitle(keypad_.Caption());
    Refresh();
    CentreOverMainWindow(this);
}

// Copies the whole state of keypad_ to the widgets, so it must run after each change to it; no
// widget keeps a state of its own.
void TAKeyN::Refresh()
{
    Ran_->setText(keypad_.RangeText());
    Ans_->setText(keypad_.Answer());
    QColor colour = Qt::black;
    if (keypad_.Colour() == TAnswerColour::Grey)
        colour = QColor(192, 192, 192);
    else if (keypad_.Colour() == TAnswerColour::Red)
        colour = QColor(255, 0, 0);
    QPalette pal = Ans_->palette();
    pal.setColor(QPalette::WindowText, colour);
    Ans_->setPalette(pal);
    minus_->setEnabled(keypad_.MinusEnabled());
    point_->setEnabled(keypad_.PointEnabled());
    hex_->setEnabled(keypad_.HexEnabled());
    hex_->setChecked(keypad_.HexDown());
    // The height changes when the "A" to "F" row appears or goes. The size is fixed, so it has to
    // be set anew here.
    if (height() != keypad_.Height())
        setFixedSize(kWidth, keypad_.Height());
}

// Does nothing while the answer is undecided. An accepted keypad makes Execute return the text, a
// rejected one an empty string.
void TAKeyN::CloseWhenDecided()
{
    if (keypad_.Result() == TKeypadResult::Ok)
        accept();
    else if (keypad_.Result() == TKeypadResult::Cancel)
        reject();
}

void TAKeyN::FormKeyPress(int key)
{
    keypad_.KeyPress(key);
    Refresh();
    CloseWhenDecided();
}

void TAKeyN::SpeedButtonClick(QPushButton *button)
{
    // The click has already flipped the checkable button; Refresh sets it again from keypad_,
    // which has the last word. No result is checked for, as switching the number base is not an
    // answer.
    if (button == hex_) {
        keypad_.ToggleHex();
        Refresh();
        return;
    }
    FormKeyPress(button->property("KeyCode").toInt());
}

int KeypadCodeOf(const QKeyEvent *e)
{
    // These keys are matched first because their text can be empty or a control character that
    // differs by key.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeypadKey::Enter;
    case Qt::Key_Escape: return KeypadKey::Esc;
    case Qt::Key_Backspace: return KeypadKey::Backspace;
    default: break;
    }
    const QString text = e->text();
    // Taken from the text rather than the key number, so Shift counts: "a" gives 97 and "A" gives
    // 65. A key with no text, such as an arrow, gives 0, which keyPressEvent drops.
    return text.size() == 1 ? text.at(0).unicode() : 0;
}

void TAKeyN::keyPressEvent(QKeyEvent *e)
{
    // Every key is the keypad's: none reaches the dialog's own Enter and ESC handling.
    e->accept();
    if (const int key = KeypadCodeOf(e))
        FormKeyPress(key);
}
