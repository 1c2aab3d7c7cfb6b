// The smallest Qt Core program, vq742-cli's yardstick. With --version it prints its version
// and ends, as vq742-cli --version does (the start); otherwise it starts its event loop and
// quits at once, its peak resident memory taken by the one that waits for it (what a command
// holds).
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("bench_core_reference 1\n");
        return 0;
    }
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
