/*
 * Computes the number picker's button layout, click results and written-back flags from plain
 * values, without touching a widget.
 */
#include "NumberPicker.h"

#include <algorithm>

TPickerLayout LayoutNumberPicker(int last, int first)
{
    TPickerLayout layout;
    const int n = std::min(last, 64);
    // Both ends count: 0 to 10 gives 11 buttons. A last number below first gives none, and the
    // panel is then just two margins high or less.
    const int count = std::clamp(n - first + 1, 0, TPickerLayout::MaxButtons);
    for (int i = 0; i < count; ++i) {
        TPickerButton b;
        b.number = first + i;
        b.caption = QString::asprintf("%2.2d", b.number);
        b.left = TPickerLayout::Margin + (i % TPickerLayout::PerRow) * TPickerLayout::PitchX;
        b.top = TPickerLayout::Margin + (i / TPickerLayout::PerRow) * TPickerLayout::PitchY;
        layout.buttons << b;
    }
    // The panel ends below the last shown button (a range from 0 shows one button more than its
    // last number, whose row must not be cut off).
    const int bottom = layout.buttons.isEmpty() ? 0 : layout.buttons.last().top + TPickerLayout::Height;
    layout.panelHeight = bottom + TPickerLayout::Margin;
    layout.panelWidth = TPickerLayout::Margin * 2 + (TPickerLayout::PerRow - 1) * TPickerLayout::PitchX
                        + TPickerLayout::Width;
    return layout;
}

bool PickerButtonAfterClick(bool wasDown, bool allowAllUp)
{
    return wasDown ? !allowAllUp : true;
}

uint16_t PickedNumber(const QString &caption, bool downAfterClick)
{
    if (!downAfterClick)
        return 0;
    bool ok = false;
    const int v = caption.trimmed().toInt(&ok);
    // A caption that is no number, or one outside 16 bits, gives 0, the same result as a released
    // button.
    return ok && v >= 0 && v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

void WriteBackPicks(const QList<bool> &shownDown, int32_t *entries, int capacity)
{
    if (!entries)
        return;
    // The shorter of the two lengths limits the loop, so neither the list nor the caller's array
    // is overrun.
    const int n = std::min<int>(int(shownDown.size()), capacity);
    for (int i = 0; i < n; ++i)
        entries[i] = shownDown[i] ? 1 : 0;
}
