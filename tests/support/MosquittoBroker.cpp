#include "MosquittoBroker.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Started as root, mosquitto changes to the user named here; the test's own needs no other
// account on the machine.
QString currentUser()
{
#if defined(Q_OS_UNIX)
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return {};
}
} // namespace

MosquittoBroker::MosquittoBroker(const QString &folder) : m_folder(folder)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(QDir(m_folder).filePath(QStringLiteral("mosquitto.log")),
                                    QIODevice::Append);
    ChildProcess::diesWithTest(m_process);
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

QString MosquittoBroker::executablePath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

bool MosquittoBroker::requireLogin(const QString &user, const QString &password)
{
    m_passwordFile = QDir(m_folder).filePath(QStringLiteral("mosquitto.passwd"));
    QFile::remove(m_passwordFile);
    QProcess tool;
    tool.start(QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")),
               {QStringLiteral("-b"), QStringLiteral("-c"), m_passwordFile, user, password});
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

bool MosquittoBroker::start(int timeoutMs)
{
    if (m_port == 0)
        m_port = freeLoopbackPort();
    const QString config = QDir(m_folder).filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (m_port == 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text = QStringLiteral("listener %1 127.0.0.1\n"
                                  "log_dest stdout\n")
                       .arg(m_port);
    text += m_passwordFile.isEmpty()
                ? QStringLiteral("allow_anonymous true\n")
                : QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(m_passwordFile);
    const QString user = currentUser();
    if (!user.isEmpty())
        text += QStringLiteral("user %1\n").arg(user);
    file.write(text.toUtf8());
    file.close();
    m_process.start(executablePath(), {QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
