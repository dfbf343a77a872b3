#pragma once
// The message table (Message.dls beside the program): numbered message boxes. Read once at
// start-up; the box itself comes through IMessageBox so tests answer it without a screen.
#include <QList>
#include <QString>
#include <QStringList>

// Box flags and answers as the message file's users have always passed and tested them.
namespace MessageBoxFlags {
constexpr int Ok = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int IconError = 16;
constexpr int IconQuestion = 32;
constexpr int IconExclamation = 48;
constexpr int IconInformation = 64;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
constexpr int SetForeground = 65536;
constexpr int ButtonMask = 0x0F;
constexpr int IconMask = 0xF0;
constexpr int DefaultMask = 0xF00;
}
namespace MessageBoxResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // A modal box: title, text (line feeds break lines), flags as above; returns the answer.
    virtual int Show(const QString &title, const QString &text, int flags) = 0;
};

// The box the message table uses when it is given none. The windows install the widget box
// at start-up; until then (and in programs without windows) the box answers with its default
// button, as a user pressing Enter would.
namespace MessageBoxSeam {
IMessageBox &Current();
void Set(IMessageBox *box);          // nullptr goes back to the default-button answer
// The answers of the buttons the flags ask for, left to right (Ok alone for unknown sets).
QList<int> Buttons(int flags);
int DefaultAnswer(int flags);        // the answer of the default button for these flags
}

class TMsge {
public:
    explicit TMsge(IMessageBox *box = nullptr);   // loads Message.dls beside the program

    int Information(int n);
    int Warning(int n);
    void WarningFormat(int n, int value);
    // Message n with a line of its own below its text (the path, the ports it is about).
    int WarningDetail(int n, const QString &detail);
    int Question(int n, bool defaultNo);
    int QuestionFormat(int n, int value);
    int Show(int n, int flags);

    int Count() const { return texts_.size(); }
    // Title and text of message n; a number the table does not hold gives message 0, an
    // empty table empty texts.
    QString Title(int n) const;
    QString Text(int n) const;

    // Fills the first integer conversion of a text from the message file with the value;
    // every other "%" is shown as it stands. The text is never passed to printf whole.
    static QString FormatText(const QString &text, int value);

private:
    int Index(int n) const;
    int ShowText(int n, const QString &text, int flags);

    QStringList texts_;
    QStringList titles_;
    IMessageBox *box_ = nullptr;
};

extern TMsge *Msge;
