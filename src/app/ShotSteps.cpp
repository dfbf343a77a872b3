/*
 * Turns a step written as text into a window, an object and perhaps an item text, then carries it
 * out on the live widgets. ParseShotStep only splits the text and touches no widget; RunShotStep
 * looks the names up when it runs, so a window need only be open by then. Clicks go to the button
 * itself, choices through Choose and FindItem. Failures come back as a message for the caller to
 * print, and an empty string means success.
 */
#include "ShotSteps.h"

#include "VmkForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>

bool ParseShotStep(TShotStep::Kind kind, const QString &arg, TShotStep *step)
{
    QString target = arg;
    QString text;
    if (kind == TShotStep::Choose) {
        // Cuts at the first '=', so the text may hold more of them and any dots: "F.L=a=1.5" gives
        // target "F.L" and text "a=1.5".
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        target = arg.left(eq);
        text = arg.mid(eq + 1);
    }
    const int dot = target.indexOf(QLatin1Char('.'));
    // Refuses a missing dot, an empty window name and an empty object name. *step is written only
    // after this test, so a failed parse leaves it as it was.
    if (dot <= 0 || dot == target.size() - 1)
        return false;
    step->kind = kind;
    step->form = target.left(dot);
    step->object = target.mid(dot + 1);
    step->text = text;
    return true;
}

namespace {
// The window with that component name; a visible one first, as a dialog may share a window's name.
QWidget *FindForm(const QString &name)
{
    QWidget *hidden = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        // The widget must be the form's own, so a child control that happens to bear the name is
        // passed over.
        if (w->objectName() != name || !IVmkForm::Of(w) || IVmkForm::Of(w)->FormWidget() != w)
            continue;
        if (w->isVisible())
            return w;
        hidden = w;
    }
    return hidden;
}

// Exact text first, then the one item the text begins (a unit list's "02" for "02 TOOL-A").
template <class Text>
int FindItem(int count, const QString &wanted, Text textAt)
{
    // -1 means no prefix match yet, -2 more than one. The loop runs on after a prefix match
    // because a later exact one wins. "02" against "02 A" and "02 B" ends at -2 and is reported as
    // not found.
    int prefixed = -1;
    for (int i = 0; i < count; ++i) {
        const QString t = textAt(i);
        if (t == wanted)
            return i;
        if (t.startsWith(wanted))
            prefixed = prefixed == -1 ? i : -2;
    }
    return prefixed >= 0 ? prefixed : -1;
}

QString Choose(QWidget *control, const QString &text)
{
    if (auto *box = qobject_cast<QComboBox *>(control)) {
        const int i = FindItem(box->count(), text, [box](int k) { return box->itemText(k); });
        if (i < 0)
            return QStringLiteral("no item \"%1\"").arg(text);
        box->setCurrentIndex(i);
        // Qt sends activated and textActivated only for a user's choice, not for setCurrentIndex,
        // so they are sent by hand for handlers that listen to them.
        emit box->activated(i);
        emit box->textActivated(box->itemText(i));
        return QString();
    }
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        const int i = FindItem(list->count(), text, [list](int k) { return list->item(k)->text(); });
        if (i < 0)
            return QStringLiteral("no item \"%1\"").arg(text);
        list->setCurrentRow(i);
        emit list->itemClicked(list->item(i));
        return QString();
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        const int i = FindItem(tabs->count(), text, [tabs](int k) { return tabs->tabText(k); });
        if (i < 0)
            return QStringLiteral("no tab \"%1\"").arg(text);
        tabs->setCurrentIndex(i);
        return QString();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(text);
        // setText does not send editingFinished; without this line a handler that takes over the
        // value would not run.
        emit edit->editingFinished();
        return QString();
    }
    return QStringLiteral("is not a list, tab or edit");
}
}

QString RunShotStep(const TShotStep &step)
{
    // "Box" is a reserved window name for clicks and is tested before any search by component
    // name.
    if (step.form == QLatin1String("Box") && step.kind == TShotStep::Click) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            // Button texts may carry a shortcut mark, so "&Yes" is compared as "Yes".
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == step.object) {
                    b->click();
                    return QString();
                }
            return QStringLiteral("the box has no button %1").arg(step.object);
        }
        return QStringLiteral("no message box is open");
    }
    QWidget *form = FindForm(step.form);
    if (!form)
        return QStringLiteral("no open window %1").arg(step.form);
    QWidget *control = form->findChild<QWidget *>(step.object);
    if (!control)
        return QStringLiteral("%1 has no control %2").arg(step.form, step.object);
    // click() does nothing on a disabled button, so the step would otherwise seem done.
    if (!control->isEnabled())
        return QStringLiteral("%1.%2 is disabled").arg(step.form, step.object);
    if (step.kind == TShotStep::Choose)
        return Choose(control, step.text);
    auto *button = qobject_cast<QAbstractButton *>(control);
    if (!button)
        return QStringLiteral("%1.%2 is not a button").arg(step.form, step.object);
    // Returns only after the button's handlers have; if one runs a modal box, that is when the box
    // closes.
    button->click();
    return QString();
}
