#include "MosquittoBroker.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {
QString brokerLogPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("mosquitto.log"));
}

// Port 0 lets the system choose a free port. The probe gives it up on return, so that the broker
// can bind it; 0 as the result means that listening failed.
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
    // What it says before its log is open (a configuration it refuses); the log itself is
    // written by the broker, line by line, so that a test can read it while it runs.
    m_process.setStandardOutputFile(brokerLogPath(m_folder), QIODevice::Append);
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
    // A user's PATH often leaves out the sbin folders, so they are searched as a second try.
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

void MosquittoBroker::useTls(const QString &certificateFile, const QString &keyFile)
{
    m_certificateFile = certificateFile;
    m_keyFile = keyFile;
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
                                  "log_dest file %2\n")
                       .arg(m_port)
                       .arg(brokerLogPath(m_folder));
    if (!m_certificateFile.isEmpty())
        text += QStringLiteral("certfile %1\nkeyfile %2\n").arg(m_certificateFile, m_keyFile);
    text += m_passwordFile.isEmpty()
                ? QStringLiteral("allow_anonymous true\n")
                : QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(m_passwordFile);
    const QString user = currentUser();
    if (!user.isEmpty())
        text += QStringLiteral("user %1\n").arg(user);
    file.write(text.toUtf8());
    file.close();
    // Ready once its log says so, after its listener is open: a probe of the port would be a
    // connection of its own in the log.
    const qsizetype startsBefore = logText().count(" running\n");
    m_process.start(executablePath(), {QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (logText().count(" running\n") > startsBefore)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A frozen broker would not act on SIGTERM.
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool MosquittoBroker::pause()
{
#if defined(Q_OS_UNIX)
    m_paused = m_process.state() == QProcess::Running &&
               ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
#endif
    return m_paused;
}

bool MosquittoBroker::resume()
{
#if defined(Q_OS_UNIX)
    if (m_paused && ::kill(pid_t(m_process.processId()), SIGCONT) == 0)
        m_paused = false;
#endif
    return !m_paused;
}

qsizetype MosquittoBroker::connectionsSeen() const
{
    // "New connection from 127.0.0.1:..." once the socket is taken, or "Client connection
    // from 127.0.0.1 failed: ..." when the TLS handshake fails before that.
    return logText().count("connection from 127.0.0.1");
}

QByteArray MosquittoBroker::logText() const
{
    QFile file(brokerLogPath(m_folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
