/*
 * Keeps a table of numbered titles and texts and shows them through an exchangeable message box.
 * The constructor fills the table, and the show methods all end in ShowText, which takes the box
 * given to the constructor or else the one installed in MessageBoxSeam at that moment. With
 * neither, the answer is computed from the flags and nothing is shown. Texts that carry a number
 * pass through FormatText first, which hands printf only a pattern it has checked itself.
 */
#include "Msge.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "Language.h"
#include "ProgramFolder.h"

TMsge *Msge = nullptr;

namespace {

class TDefaultAnswerBox : public IMessageBox {
public:
    int Show(const QString &, const QString &, int flags) override
    {
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

TDefaultAnswerBox defaultBox;
// Not owned: a box given to Set must stay alive until another one or nullptr replaces it.
IMessageBox *currentBox = nullptr;

// ASCII digits only, because the digits accepted here are copied into the pattern with toLatin1;
// QChar::isDigit would also let in digits of other scripts.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Parses an integer conversion at text[at] == '%'. On success gives its length and a pattern
// made only of the characters checked here (flags, width, precision, conversion).
bool ParseIntegerConversion(const QString &text, int at, int *length, QByteArray *pattern)
{
    const int n = text.size();
    int i = at + 1;
    QByteArray s("%");
    // No blank flag: "100% done" is text, not a conversion.
    while (i < n && QStringLiteral("-+#0").contains(text[i]))
        s += text[i++].toLatin1();
    int width = 0;
    while (i < n && IsDigit(text[i])) {
        // Testing the limit after each digit also keeps the sum small: at most 64 * 10 + 9 is
        // computed before the return, so a long run of digits cannot overflow.
        width = width * 10 + text[i].digitValue();
        if (width > 64)            // a width or precision this large is no display format
            return false;
        s += text[i++].toLatin1();
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        s += '.';
        ++i;
        int precision = 0;
        while (i < n && IsDigit(text[i])) {
            precision = precision * 10 + text[i].digitValue();
            if (precision > 64)
                return false;
            s += text[i++].toLatin1();
        }
    }
    // Length modifiers are read and dropped: the value is always a 32-bit integer.
    while (i < n && (text[i] == QLatin1Char('h') || text[i] == QLatin1Char('l')))
        ++i;
    // A text that ends too early, or a conversion such as %s or %f, is refused here and stays
    // plain text; length and pattern are then left untouched.
    if (i >= n || !QStringLiteral("diuxXo").contains(text[i]))
        return false;
    s += text[i].toLatin1();
    *length = i + 1 - at;
    *pattern = s;
    return true;
}

} // namespace

namespace MessageBoxSeam {

IMessageBox &Current() { return currentBox ? *currentBox : defaultBox; }
void Set(IMessageBox *box) { currentBox = box; }

QList<int> Buttons(int flags)
{
    using namespace MessageBoxResult;
    // The icon, default-button and foreground bits are masked off, so only the button set picks
    // the list.
    switch (flags & MessageBoxFlags::ButtonMask) {
    case MessageBoxFlags::OkCancel:
        return {Ok, Cancel};
    case MessageBoxFlags::AbortRetryIgnore:
        return {Abort, Retry, Ignore};
    case MessageBoxFlags::YesNoCancel:
        return {Yes, No, Cancel};
    case MessageBoxFlags::YesNo:
        return {Yes, No};
    case MessageBoxFlags::RetryCancel:
        return {Retry, Cancel};
    default:
        return {Ok};
    }
}

int DefaultAnswer(int flags)
{
    const QList<int> buttons = Buttons(flags);
    // The default-button field counts in steps of 256. YesNo with DefaultButton2 is 4 + 256, which
    // gives 1 and so No; DefaultButton3 on the same two buttons gives 2, which is out of range and
    // falls back to Yes.
    const int which = (flags & MessageBoxFlags::DefaultMask) / MessageBoxFlags::DefaultButton2;
    return which < buttons.size() ? buttons[which] : buttons.first();
}

} // namespace MessageBoxSeam

TMsge::TMsge(IMessageBox *box) : box_(box)
{
    QByteArray bytes;
    // Without a readable file the table stays empty, Index gives -1 and boxes get an empty title
    // and text.
    if (!ReadFileBytes(ProgramFolder::File(QStringLiteral("Message.dls")), &bytes, kTextFileLimit))
        return;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = SplitTextLines(QString::fromUtf8(bytes));
    if (lines.size() < 2)
        return;
    for (const QString &line : lines) {
        const QStringList items = CommaTextSplit(line);
        // value() gives an empty string for a missing field, so each line adds one entry to both
        // lists. They must stay equally long, since Index checks only texts_ and its result is
        // used for titles_ as well.
        titles_ << items.value(0);
        QString text = items.value(1);
        // A message takes one line of the file, so its line breaks are written there as a
        // backslash and an n.
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        texts_ << text;
    }
}

int TMsge::Index(int n) const
{
    if (texts_.isEmpty())
        return -1;
    // With 10 messages, 3 gives 3, while 10 and -1 both give 0.
    return n < 0 || n >= texts_.size() ? 0 : n;
}

QString TMsge::Title(int n) const
{
    const int i = Index(n);
    return i < 0 ? QString() : titles_[i];
}

QString TMsge::Text(int n) const
{
    const int i = Index(n);
    return i < 0 ? QString() : texts_[i];
}

int TMsge::ShowText(int n, const QString &text, int flags)
{
    // Chosen at each call, so a box installed after this table was built is still used.
    IMessageBox &box = box_ ? *box_ : MessageBoxSeam::Current();
    return box.Show(Title(n), text, flags);
}

int TMsge::Show(int n, int flags)
{
    return ShowText(n, Text(n), flags);
}

int TMsge::Information(int n)
{
    return Show(n, MessageBoxFlags::IconInformation | MessageBoxFlags::SetForeground);
}

int TMsge::Warning(int n)
{
    return Show(n, MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

void TMsge::WarningFormat(int n, int value)
{
    ShowText(n, FormatText(Text(n), value), MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

int TMsge::WarningDetail(int n, const QString &detail)
{
    const QString text = detail.isEmpty() ? Text(n) : Text(n) + QStringLiteral("\n\n") + detail;
    return ShowText(n, text, MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

int TMsge::Question(int n, bool defaultNo)
{
    int flags = MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion | MessageBoxFlags::SetForeground;
    if (defaultNo)
        flags |= MessageBoxFlags::DefaultButton2;
    return Show(n, flags);
}

int TMsge::QuestionFormat(int n, int value)
{
    // No is the default button here, so it is also the answer when no box is installed.
    return ShowText(n, FormatText(Text(n), value),
                    MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion | MessageBoxFlags::DefaultButton2 |
                        MessageBoxFlags::SetForeground);
}

QString TMsge::FormatText(const QString &text, int value)
{
    QString out;
    out.reserve(text.size() + 16);
    bool filled = false;
    for (int i = 0; i < text.size(); ++i) {
        int length = 0;
        QByteArray pattern;
        // "Unit %03d: 50%" with 7 becomes "Unit 007: 50%": the conversion is 4 characters long, so
        // i moves on by 3 and the loop's own step passes the d. The last percent sign is copied as
        // text.
        if (!filled && text[i] == QLatin1Char('%') && ParseIntegerConversion(text, i, &length, &pattern)) {
            const char conv = pattern.back();
            // The argument type must match the conversion: u, x, X and o take an unsigned value,
            // so -1 under %x shows as ffffffff.
            if (conv == 'd' || conv == 'i')
                out += QString::asprintf(pattern.constData(), value);
            else
                out += QString::asprintf(pattern.constData(), static_cast<unsigned int>(value));
            filled = true;
            i += length - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}
