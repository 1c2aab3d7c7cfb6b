/*
 * Runs the simulator as a child process, reached through two paths in the folder: the link to its
 * line, and a control file named after the link that carries the fault lines. start() resets both,
 * launches the process and polls for the link; stop(), which the destructor also calls, ends it.
 */
#include "SimulatorProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#ifndef VQ742_SIM_PATH
#define VQ742_SIM_PATH ""
#endif

SimulatorProcess::SimulatorProcess(const QString &folder, int portNumber,
                                   const QStringList &extraArguments)
    : m_folder(folder), m_portNumber(portNumber), m_extraArguments(extraArguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    ChildProcess::diesWithTest(m_process);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

QString SimulatorProcess::executablePath()
{
    return QStringLiteral(VQ742_SIM_PATH);
}

QString SimulatorProcess::portName() const
{
    return QStringLiteral("COM%1").arg(m_portNumber);
}

QString SimulatorProcess::linkPath() const
{
    return QDir(m_folder).filePath(portName());
}

QString SimulatorProcess::controlPath() const
{
    return linkPath() + QStringLiteral(".faults");
}

bool SimulatorProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

bool SimulatorProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() is false for a process that has already been seen to end.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return false;
    // A normal exit counts whatever its code; an end by a signal gives false.
    return m_process.exitStatus() == QProcess::NormalExit;
}

int SimulatorProcess::exitCode() const
{
    return m_process.exitCode();
}

void SimulatorProcess::setErrorFile(const QString &path)
{
    // Under ForwardedChannels QProcess would leave stderr on the test's own and ignore the file;
    // this mode forwards stdout alone.
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_process.setStandardErrorFile(path);
}

bool SimulatorProcess::start(int timeoutMs)
{
    // A link left by an earlier run could lead to a pty that some other process now has.
    QFile::remove(linkPath());
    // Leaves an empty control file before the launch, so that faults from an earlier run cannot
    // reach the first reply.
    if (!clearFaults())
        return false;
    m_process.start(executablePath(),
                    QStringList{"--pty", "--link", linkPath(), "--control", controlPath()} +
                        m_extraArguments);
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // The link gets a timeoutMs of its own after the launch: with 10000, start() can take nearly
    // 20 s.
    const QDeadlineTimer deadline(timeoutMs);
    // exists() follows the link, so one whose target is not there yet keeps the loop waiting.
    while (!QFileInfo::exists(linkPath())) {
        if (!isRunning() || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void SimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QFile::remove(controlPath());
}

bool SimulatorProcess::setFaults(const QStringList &lines)
{
    // Replaced whole, so that the simulator never reads half a file.
    QSaveFile file(controlPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &line : lines)
        file.write(line.toLatin1() + '\n');
    // A failed write shows up here: commit() returns false and the earlier file stays.
    return file.commit();
}
