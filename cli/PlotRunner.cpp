#include "cli/PlotRunner.h"

#include "cli/Console.h"
#include "logging/MqttSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// A picture of a run of weeks takes a few seconds; a helper that takes far longer is stuck.
constexpr int DrawTimeoutMs = 120000;
} // namespace

PlotRunner::PlotRunner(const PlotRequest &request) : m_request(request)
{
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The helper needs no secret of the logger's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(MqttPasswordVariable);
    m_process.setProcessEnvironment(environment);
}

PlotRunner::~PlotRunner()
{
    // Destroying a running QProcess kills it, which would cut the last redraw short.
    waitForRedraw();
}

QString PlotRunner::helperPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vq742-plot.exe");
#else
    const QString name = QStringLiteral("vq742-plot");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

bool PlotRunner::helperFound(QString *error)
{
    if (QFileInfo(helperPath()).isExecutable())
        return true;
    // Packaged, vq742-plot comes with the desktop program's Qt Gui libraries, which a headless
    // vq742-cli goes without.
    *error = QStringLiteral("plot: %1 is missing; it draws the pictures and comes with the "
                            "package vq742")
                 .arg(helperPath());
    return false;
}

bool PlotRunner::draw(QString *error)
{
    waitForRedraw();
    if (!helperFound(error))
        return false;
    m_process.start(helperPath(), m_request.arguments());
    // Also false when the helper never started; finished() tells that case apart.
    if (!m_process.waitForFinished(DrawTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
    m_unreported = false;
    return finished(error);
}

void PlotRunner::redrawBeside()
{
    if (m_process.state() != QProcess::NotRunning)
        return;
    // Must come before start(), which discards the previous run's output and exit code.
    reportFinished();
    m_process.start(helperPath(), m_request.arguments());
    m_unreported = true;
}

void PlotRunner::waitForRedraw()
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(DrawTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
    reportFinished();
}

bool PlotRunner::finished(QString *error)
{
    QString said = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    said.replace(QLatin1String("vq742-plot: "), QString());
    if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 &&
        m_process.error() != QProcess::FailedToStart) {
        // Rows passed over are worth saying even when the picture was drawn.
        if (!said.isEmpty())
            Console::say(Console::Priority::Warning, QStringLiteral("plot: ") + said);
        return true;
    }
    *error = QStringLiteral("plot: %1")
                 .arg(said.isEmpty() ? QStringLiteral("%1 failed").arg(helperPath()) : said);
    return false;
}

void PlotRunner::reportFinished()
{
    if (!m_unreported)
        return;
    m_unreported = false;
    QString error;
    if (!finished(&error))
        Console::say(Console::Priority::Error, error);
}
