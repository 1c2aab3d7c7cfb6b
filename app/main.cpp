#include "app/Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VQ742 Sample"));
    Form1 window;
    window.show();
    return QApplication::exec();
}
