/*
 * Stores each control's mark and its window's own wish as dynamic properties on the control, so no
 * separate list has to be kept. Marking, a changed wish, a shown window and a changed level all
 * end in Apply, which works out the state afresh from wish and level.
 */
#include "OperationAuthorityUi.h"

#include "VmkForm.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {
const char kHow[] = "UnitChanging";             // 1 hide, 2 disable
const char kWanted[] = "UnitChangingWanted";

void Apply(QObject *control)
{
    const int how = control->property(kHow).toInt();
    // An unmarked control reads as 0 and is left alone, so callers can pass every child of a
    // window.
    if (how == 0)
        return;
    const QVariant wanted = control->property(kWanted);
    // A wish never set counts as true. A wish of false keeps the control off at either level.
    const bool on = (!wanted.isValid() || wanted.toBool()) && IsAllOperationsMode();
    if (auto *w = qobject_cast<QWidget *>(control)) {
        if (how == 1)
            w->setVisible(on);
        else
            w->setEnabled(on);
    } else if (auto *a = qobject_cast<QAction *>(control)) {
        if (how == 1)
            a->setVisible(on);
        else
            a->setEnabled(on);
    }
}
}

void MarkUnitChanging(QObject *control, TUnitChanging how)
{
    if (!control)
        return;
    control->setProperty(kHow, how == TUnitChanging::Hide ? 1 : 2);
    Apply(control);
}

void SetUnitChangingWanted(QObject *control, bool on)
{
    if (!control)
        return;
    control->setProperty(kWanted, on);
    Apply(control);
}

void ApplyOperationAuthority(QWidget *form)
{
    if (!form)
        return;
    for (QObject *o : form->findChildren<QObject *>())
        Apply(o);
}

void ApplyOperationAuthorityEverywhere()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        ApplyOperationAuthority(top);
}

void InstallOperationAuthority()
{
    TVmkFormT<QWidget>::ShownHook() = ApplyOperationAuthority;
    TVmkFormT<QDialog>::ShownHook() = ApplyOperationAuthority;
}
