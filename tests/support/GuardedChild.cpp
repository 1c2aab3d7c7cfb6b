// For tst_testguard: a stand-in for a test that ends badly while its simulator runs.
//   GuardedChild FOLDER kill|abort [unprotected]
// prints the simulator's process id and a line of output, then ends by SIGKILL or abort().
// "unprotected" starts the simulator without ChildProcess::diesWithTest, so that only
// vq742-test-guard can end it.
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    const QString folder = arguments[1];
    qint64 simulator = 0;
    SimulatorProcess guarded(folder, 1);
    QProcess unguarded;
    if (arguments.value(3) == QLatin1String("unprotected")) {
        const QString link = QDir(folder).filePath(QStringLiteral("COM2"));
        unguarded.setProcessChannelMode(QProcess::ForwardedChannels);
        unguarded.start(SimulatorProcess::executablePath(), {"--pty", "--link", link});
        if (!unguarded.waitForStarted())
            return 3;
        while (!QFileInfo::exists(link))
            QThread::msleep(10);
        simulator = unguarded.processId();
    } else {
        if (!guarded.start())
            return 3;
        simulator = guarded.processId();
    }
    std::printf("simulator %lld\nthe last words before the end\n", simulator);
    std::fflush(stdout);
    if (arguments[2] == QLatin1String("abort"))
        std::abort();
    std::raise(SIGKILL);
    return 4;
}
