/*
 * Opens a pseudo-terminal pair and gathers what arrives at the master side into a buffer as the
 * event loop runs. Both descriptors are -1 when opening failed and after hangUp, so sending, or
 * hanging up again from the destructor, then has nothing to act on.
 */
#include "PtyPeer.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer(QObject *parent) : QObject(parent)
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    termios raw{};
    tcgetattr(m_slave, &raw);
    // Raw mode turns off echo and CR/LF translation, so framed bytes pass unchanged.
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    // onReadable reads until nothing is left; a blocking master would stall the test there.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPeer::onReadable);
}

PtyPeer::~PtyPeer()
{
    hangUp();
}

bool PtyPeer::linkAs(const QString &folder, int portNumber)
{
    const QString link = QDir(folder).filePath(QStringLiteral("COM%1").arg(portNumber));
    // QFile::link does not replace an existing file.
    QFile::remove(link);
    return QFile::link(m_slaveName, link);
}

void PtyPeer::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    tcdrain(m_master);
}

void PtyPeer::hangUp()
{
    // Disabled first, so the notifier never watches a closed descriptor.
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slave = -1;
}

void PtyPeer::onReadable()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, n);
    }
    emit bytesReceived();
}
