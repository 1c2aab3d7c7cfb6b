// The smallest Qt Widgets program: the yardstick for the program's start-up time and memory.
// With --memory it prints its peak resident memory once its window is up and quits.
#include "PeakMemory.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A window"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Close"), &window));
    window.show();
    if (memory) {
        QTimer::singleShot(100, &app, [] {
            std::printf("started VmHWM %lld\n", peakResidentKiB());
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
