// The smallest Qt Core program: the yardstick for vq742-cli's start. It prints its version, as
// vq742-cli --version does.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("bench_core_reference 1\n");
    return 0;
}
