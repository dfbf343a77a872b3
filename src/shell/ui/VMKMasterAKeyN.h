#pragma once
// VMKMasterAKeyN.h — the numeric keypad: every number field of the system takes its value here,
// within the field's range. Modal; keeps its design texts (no language table).
#include "Keypad.h"
#include "VmkForm.h"

#include <QPointer>

class QKeyEvent;
class QLabel;
class QPushButton;

class TAKeyN : public TVmkDialog {
    Q_OBJECT
public:
    // Its colour is the owner's. The caller frees it after Execute.
    explicit TAKeyN(QWidget *owner);
    ~TAKeyN() override;

    // Shows the keypad modally for the range and the caller's text: the typed value (decimal,
    // with the user's separator) after OK, an empty text after a cancel.
    QString Execute(const STKEYRANGE &range, const QString &initial);
    // Creates a keypad over owner, runs it and frees it.
    static QString Ask(QWidget *owner, const STKEYRANGE &range, const QString &initial);

    // Every typed character and every button's code comes here.
    void FormKeyPress(int key);
    void SpeedButtonClick(QPushButton *button);

    const TKeypad &State() const { return keypad_; }
    QLabel *Ran_ = nullptr;
    QLabel *Ans_ = nullptr;
    // By component name ("SpeedButton15" is Enter); null when there is none.
    QPushButton *Button(const QString &name) const;
    QPushButton *PointButton() const { return point_; }

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPushButton *AddButton(int number, const QString &caption, int key, int x, int y, int w, int h);
    void Refresh();
    void CloseWhenDecided();

    TKeypad keypad_;
    STKEYRANGE range_ {};
    QString initial_;
    QPushButton *point_ = nullptr;
    QPushButton *hex_ = nullptr;
    QPushButton *minus_ = nullptr;
};

extern QPointer<TAKeyN> AKeyN;

// Maps a key event to the keypad's code: Enter 13, ESC 27, Backspace 8, else its character
// (0 for a key without one).
int KeypadCodeOf(const QKeyEvent *e);
