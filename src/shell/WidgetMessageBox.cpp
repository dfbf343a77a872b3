/*
 * Turns combined flag bits into a modal message box and the user's answer into a result code.
 * Build reads the icon, the buttons and the default button through separate masks; Show runs the
 * box until it closes, deletes it and maps the button pressed.
 */
#include "WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

QMessageBox *TWidgetMessageBox::Build(const QString &title, const QString &text, int flags)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setWindowTitle(title);
    box->setText(text);
    // Forced to plain text so that a message containing tags is shown literally instead of being
    // rendered as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    switch (flags & MessageBoxFlags::IconMask) {
    case MessageBoxFlags::IconInformation:
        box->setIcon(QMessageBox::Information);
        break;
    case MessageBoxFlags::IconExclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case MessageBoxFlags::IconQuestion:
        box->setIcon(QMessageBox::Question);
        break;
    case 16:
        box->setIcon(QMessageBox::Critical);
        break;
    default:
        break;
    }
    // Any button choice other than YesNo gets a single Ok button. With YesNo, Enter answers Yes
    // unless DefaultButton2 is set.
    if ((flags & MessageBoxFlags::ButtonMask) == MessageBoxFlags::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton((flags & MessageBoxFlags::DefaultMask) == MessageBoxFlags::DefaultButton2
                                  ? QMessageBox::No
                                  : QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }
    return box;
}

int TWidgetMessageBox::Show(const QString &title, const QString &text, int flags)
{
    QMessageBox *box = Build(title, text, flags);
    if (flags & MessageBoxFlags::SetForeground) {
        box->raise();
        box->activateWindow();
    }
    // exec runs a nested event loop, so timers and queued calls are still handled while the caller
    // waits here.
    const int answer = box->exec();
    delete box;
    switch (answer) {
    case QMessageBox::Yes:
        return MessageBoxResult::Yes;
    case QMessageBox::No:
        return MessageBoxResult::No;
    case QMessageBox::Ok:
        return MessageBoxResult::Ok;
    default:
        // Closed without a button (Escape): what the box's escape button would have answered.
        return (flags & MessageBoxFlags::ButtonMask) == MessageBoxFlags::YesNo ? MessageBoxResult::No
                                                                              : MessageBoxResult::Ok;
    }
}
