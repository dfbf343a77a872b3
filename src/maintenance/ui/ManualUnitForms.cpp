/*
 * Builds the unit list and frame of the small manual windows and stores the list's index under the
 * section the caller names.
 */
#include "ManualUnitForms.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "VmkForm.h"

#include <QComboBox>

namespace ManualUnitForms {
QComboBox *UnitList(QWidget *parent)
{
    auto *sp = MakeControl<QComboBox>(parent, "Sp", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        sp->addItem(QString::asprintf("%2.2d", u), u);
    return sp;
}

void FixedFrame(QWidget *w)
{
    // Keeps only the window type bits, so no maximize button remains.
    w->setWindowFlags((w->windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

int ReadIndex(const QString &section, int def)
{
    // 0 to 31 fits the 32 entries: index 4 is unit 5.
    return TIniFile(FormsIni::Path()).ReadIntegerIn(section, QStringLiteral("SpindleIndex"), def, 0, 31);
}

void WriteIndex(const QString &section, int index)
{
    TIniFile(FormsIni::Path()).WriteInteger(section, QStringLiteral("SpindleIndex"), index);
}
}

