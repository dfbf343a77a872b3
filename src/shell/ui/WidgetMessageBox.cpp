/*
 * Turns the message flags into a QMessageBox and its result back into a MessageBoxResult. Show has
 * Build make the box, runs it modally, deletes it and then looks for the answer whose Qt button
 * was returned. Both directions go through ButtonOf and the same MessageBoxSeam::Buttons list, so
 * they cannot disagree.
 */
#include "WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

// An answer without a Qt counterpart gives NoButton, which is zero and so adds nothing when Build
// combines the buttons.
QMessageBox::StandardButton ButtonOf(int answer)
{
    switch (answer) {
    case MessageBoxResult::Ok:
        return QMessageBox::Ok;
    case MessageBoxResult::Cancel:
        return QMessageBox::Cancel;
    case MessageBoxResult::Abort:
        return QMessageBox::Abort;
    case MessageBoxResult::Retry:
        return QMessageBox::Retry;
    case MessageBoxResult::Ignore:
        return QMessageBox::Ignore;
    case MessageBoxResult::Yes:
        return QMessageBox::Yes;
    case MessageBoxResult::No:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

} // namespace

// The caller deletes the box, as Show does.
QMessageBox *TWidgetMessageBox::Build(const QString &title, const QString &text, int flags)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setWindowTitle(title);
    box->setText(text);
    // Keeps text that looks like markup from being rendered as rich text.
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
    case MessageBoxFlags::IconError:
        box->setIcon(QMessageBox::Critical);
        break;
    default:
        break;
    }
    const QList<int> answers = MessageBoxSeam::Buttons(flags);
    QMessageBox::StandardButtons buttons;
    for (int a : answers)
        buttons |= ButtonOf(a);
    box->setStandardButtons(buttons);
    box->setDefaultButton(ButtonOf(MessageBoxSeam::DefaultAnswer(flags)));
    return box;
}

int TWidgetMessageBox::Show(const QString &title, const QString &text, int flags)
{
    QMessageBox *box = Build(title, text, flags);
    if (flags & MessageBoxFlags::SetForeground) {
        box->raise();
        box->activateWindow();
    }
    const int answer = box->exec();
    delete box;
    // exec returns Qt's button value, not ours: for a click on Retry it is QMessageBox::Retry,
    // which matches ButtonOf(Retry) and yields MessageBoxResult::Retry.
    for (int a : MessageBoxSeam::Buttons(flags))
        if (ButtonOf(a) == answer)
            return a;
    // Closed without a button: Cancel or No where the box has one, else its only answer.
    const QList<int> answers = MessageBoxSeam::Buttons(flags);
    if (answers.contains(MessageBoxResult::Cancel))
        return MessageBoxResult::Cancel;
    if (answers.contains(MessageBoxResult::No))
        return MessageBoxResult::No;
    // first() needs a non-empty list, so Buttons must give at least one answer for the flags.
    return answers.first();
}
