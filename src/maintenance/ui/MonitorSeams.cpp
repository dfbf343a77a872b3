/*
 * Hands out the dialogs as replaceable functions. Each accessor returns a reference to a local
 * static that is set to the real dialog on the first call, so assigning through the reference
 * changes what later callers get.
 */
#include "MonitorSeams.h"

#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterCSpos.h"
#include "VmkForm.h"

#include <QPointer>

namespace MonitorSeams {
Keypad &KeypadDialog()
{
    static Keypad k = [](QWidget *owner, const STKEYRANGE &range, const QString &text) {
        return TAKeyN::Ask(owner, range, text);
    };
    return k;
}

UnitPicker &PickUnits()
{
    static UnitPicker p = [](QWidget *owner, int32_t (&flags)[32]) {
        // The picker writes the flags on its OK only; a close of the window meanwhile ends it.
        ASele = TASele::CreateMulti(flags, owner, true, 32, 1, 32);
        const QPointer<TASele> picker = ASele;
        IVmkForm *form = IVmkForm::Of(owner);
        // While exec() blocks below, this callback can call reject(), which ends the dialog as not
        // accepted, so the function returns false.
        const int work = form ? form->BeginWork([picker] {
            if (picker)
                picker->reject();
        })
                              : 0;
        const bool ok = picker->exec() == QDialog::Accepted;
        if (form)
            form->EndWork(work);
        return ok;
    };
    return p;
}

StandardPosition &StandardPositionDialog()
{
    static StandardPosition d = [](QWidget *owner, int unit, float *offset, int32_t *selection) {
        TCSpos::CreateForUnit(owner, unit, offset, selection)->exec();
    };
    return d;
}
}
