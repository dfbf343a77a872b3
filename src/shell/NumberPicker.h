#pragma once
// The number picker's decisions: which numbered buttons it shows where, what a click does to a
// button, and what OK writes back into the caller's flags. TASele only builds the buttons.
#include <QList>
#include <QString>

#include <cstdint>

struct TPickerButton {
    int number = 0;             // the number the button stands for
    QString caption;            // "%2.2d"
    int left = 0, top = 0;      // on the number panel
};

struct TPickerLayout {
    static constexpr int MaxButtons = 65;
    static constexpr int Width = 41, Height = 29;          // one button
    static constexpr int PitchX = 44, PitchY = 32;
    static constexpr int Margin = 12;
    static constexpr int PerRow = 10;
    QList<TPickerButton> buttons;   // SpeedButton1 first
    int panelHeight = 0;            // the number panel: below the last row plus the margin
    int panelWidth = 0;
};

// The buttons for first..last: at most up to number 64 and at most 65 buttons (from 0).
TPickerLayout LayoutNumberPicker(int last, int first);

// A number button's state after a click: a pressed button stays pressed unless all-up is allowed.
bool PickerButtonAfterClick(bool wasDown, bool allowAllUp);

// Single mode: the caller's number after a click on a button with that caption and state.
uint16_t PickedNumber(const QString &caption, bool downAfterClick);

// Multi mode, OK: entry i = 1 for a pressed shown button i, else 0; entries beyond the shown
// buttons (and beyond capacity) are not touched.
void WriteBackPicks(const QList<bool> &shownDown, int32_t *entries, int capacity);
