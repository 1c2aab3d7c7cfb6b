// The smallest Qt Core program: the yardstick for what a vq742-cli command holds. It starts its
// event loop and quits at once; its peak resident memory is taken by the one that waits for it.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
