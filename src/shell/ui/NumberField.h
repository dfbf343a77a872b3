#pragma once
// Number fields: read-only edits whose value comes from the keypad. A click, or Enter in the
// edit, opens the keypad with the range the edit's tag (property "Tag") picks from the window's
// table and the edit's text; a non-empty answer replaces the text, a cancel leaves it.
#include "Keypad.h"

#include <QVector>

class QLineEdit;

// ranges: the window's table, copied; an edit whose tag lies outside it opens nothing.
void AttachKeypad(QLineEdit *edit, const QVector<STKEYRANGE> &ranges);
// The value of a number field (the one reader: the user's separator or "."), 0 when empty.
double NumberFieldValue(const QLineEdit *edit, bool *ok = nullptr);
