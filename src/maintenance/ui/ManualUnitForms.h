#pragma once
// What the small single-command manual windows share: their unit list and fixed frame, and the
// unit list's index in their Forms.din section.
#include <QString>

class QComboBox;
class QWidget;

namespace ManualUnitForms {
QComboBox *UnitList(QWidget *parent);      // "Sp": "01".."32" carrying 1..32
void FixedFrame(QWidget *w);
int ReadIndex(const QString &section, int def);
void WriteIndex(const QString &section, int index);
}
