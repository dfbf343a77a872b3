// The unit of a unit combo box: the widget half of TSystemData::SelectedUnit.
#include "SystemData.h"

#include <QComboBox>

int TSystemData::SelectedUnit(const QComboBox *box)
{
    if (!box)
        return 0;
    const int index = box->currentIndex();
    if (index < 0)
        return 0;
    return SelectedUnit(index, box->itemData(index).toInt(), box->itemText(index));
}
