#include "WidgetSound.h"

#include <QApplication>

void TWidgetSound::Beep()
{
    QApplication::beep();
}
