// The trend window alone, as the program shows it, for the accessibility-bus test until the
// main window opens it: on COM1 beside this program, firmware 2.20, ended by closing it.
#include "app/TrendWindow.h"
#include "windows/GroupFrameStyle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vq742-trend"));
    QApplication app(argc, argv);
    GroupFrameStyle::installOverFusion();
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    TrendWindow window(settings);
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
