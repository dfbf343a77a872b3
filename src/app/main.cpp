#include "Definition.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <clocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Numbers in files are always written and read with ".", whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow main;
    main.setObjectName(QStringLiteral("Main"));
    main.setWindowTitle(QStringLiteral(VMK_CAPTION));
    main.setCentralWidget(new QMdiArea(&main));
    main.resize(1024, 768);
    main.show();
    return app.exec();
}
