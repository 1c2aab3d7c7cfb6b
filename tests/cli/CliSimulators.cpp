/*
 * Starts simulators that log into one temporary folder, and cuts backup files, command output and
 * logged frames down to the parts the tests compare. The object keeps a share of each simulator it
 * starts, so a caller may drop its own Controller.
 */
#include "CliSimulators.h"

#include <QFile>
#include <QTest>

CliSimulators::CliSimulators() = default;

CliSimulators::Controller CliSimulators::start(int port, const QStringList &arguments)
{
    Controller c;
    c.sim = std::make_shared<SimulatorProcess>(m_folder.path(), port,
                                               QStringList{"--pace", "off", "-v"} + arguments);
    c.log = path(QStringLiteral("sim%1.log").arg(port));
    c.sim->setErrorFile(c.log);
    // qFail records the failure but does not leave start(), so the caller still gets a Controller.
    if (!c.sim->start())
        QTest::qFail("the simulator did not start", __FILE__, __LINE__);
    m_controllers.append(c);
    return c;
}

QByteArray CliSimulators::fileBytes(const QString &path)
{
    // A file that cannot be opened reads as empty, so registerRows() then gives no rows.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> CliSimulators::registerRows(const QString &path)
{
    QList<QByteArray> rows;
    for (const QByteArray &line : fileBytes(path).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("meta,"))
            rows << line;
    }
    return rows;
}

QStringList CliSimulators::differingKeys(const QString &out)
{
    QStringList keys;
    const QStringList lines = out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        keys << lines[i].section(QLatin1Char(','), 0, 3);
    return keys;
}

QStringList CliSimulators::withoutRunParameters(QStringList rows)
{
    rows.removeIf([](const QString &row) { return row.startsWith(QLatin1String("rrp,")); });
    return rows;
}

QList<QByteArray> CliSimulators::withoutRunParameters(QList<QByteArray> rows)
{
    rows.removeIf([](const QByteArray &row) { return row.startsWith("rrp,"); });
    return rows;
}

QString CliSimulators::requestText(const QByteArray &frame)
{
    // Bytes 4 to 6 are the letters, bytes 7 to 11 a comma and four digits.
    return QString::fromLatin1(frame.mid(4, 3) + frame.mid(7, 5));
}
