#include "app/guimain.h"

#include <QApplication>
#include <QMainWindow>

int RunGui(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Stratovue"));
    w.resize(900, 600);
    w.showMaximized();
    return app.exec();
}
