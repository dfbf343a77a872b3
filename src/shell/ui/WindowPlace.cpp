/*
 * Works out positions from frame geometry, title bar and borders included. PlaceOnScreen first
 * moves the window, then reads the frame back and corrects it against the available area of the
 * screen under its centre.
 */
#include "WindowPlace.h"

#include "VMKMasterMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void CentreOverMainWindow(QWidget *dialog)
{
    if (!dialog)
        return;
    QRect over;
    if (Main && Main->isVisible())
        over = Main->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    else
        return;
    const QSize size = dialog->frameGeometry().size();
    dialog->move(over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2);
}

void PlaceOnScreen(QWidget *window, bool stored, int left, int top)
{
    if (!window)
        return;
    if (stored)
        window->move(left, top);
    else
        CentreOverMainWindow(window);
    // A place stored on a larger or another screen must not leave the window out of reach.
    const QRect frame = window->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    // The centre lies on no screen, so the main window's screen or the primary one takes over.
    if (!screen)
        screen = Main && Main->isVisible() ? Main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside, hence the + 1: with an area 0 to 1919, an 800 wide frame
    // at 1500 moves to 1120. The outer max lets the left edge win when the frame is too wide.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        window->move(window->pos() + QPoint(x - frame.left(), y - frame.top()));
}
