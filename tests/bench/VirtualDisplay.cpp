/*
 * Runs Xvfb as a child process: start() launches it, reads the display number from its standard
 * output and builds the name from that, and the destructor ends the process.
 */
#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    // A server that ignores the request to end is killed after 5 s, so the destructor does not
    // wait for it without limit.
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool VirtualDisplay::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("no Xvfb (Debian package xvfb)");
        return false;
    }
    // -displayfd: the server picks a free display and writes its number once it takes
    // clients; 1 is its standard output, read here.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(xvfb,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1366x768x24")});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    // The line feed marks the number as complete: without it, the "1" of a "12" still arriving
    // would pass as a display. A server that exits early ends the loop before the 10 s are over.
    while (!out.contains('\n') && !deadline.hasExpired() &&
           m_server.state() != QProcess::NotRunning) {
        if (m_server.waitForReadyRead(100))
            out += m_server.readAllStandardOutput();
    }
    bool number = false;
    out.trimmed().toInt(&number);
    if (!out.contains('\n') || !number) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // Output "99\n" gives ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    return true;
}
