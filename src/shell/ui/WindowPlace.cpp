#include "WindowPlace.h"

#include "VMKMasterMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
