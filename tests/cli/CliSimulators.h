#pragma once

#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Simulators in a scratch folder for the backup tests, each with its request log, and what the
// tests read from backup files and command output.
class CliSimulators
{
public:
    // One simulator, unpaced, logging every request.
    struct Controller
    {
        std::shared_ptr<SimulatorProcess> sim;
        QString log;
        QStringList port() const { return {QStringLiteral("--port"), sim->linkPath()}; }
        QList<QByteArray> writes() const { return CliProcess::simulatorWrites(log); }
    };

    CliSimulators();
    bool isValid() const { return m_folder.isValid(); }
    // Started on COM<port> with `arguments` besides "--pace off -v"; fails the test when it
    // does not come up.
    Controller start(int port, const QStringList &arguments);
    QString path(const QString &name) const { return m_folder.filePath(name); }

    static QByteArray fileBytes(const QString &path);
    // A backup's heading and register rows, the header and closing rows left out: the date
    // and port may differ.
    static QList<QByteArray> registerRows(const QString &path);
    // "kind,pattern,segment,register" of each CSV row a diff or restore printed.
    static QStringList differingKeys(const QString &out);
    // Run parameters are the run's state, not configuration: the run time counts while the
    // chamber runs, so two backups of one controller differ there.
    static QStringList withoutRunParameters(QStringList rows);
    static QList<QByteArray> withoutRunParameters(QList<QByteArray> rows);
    // The letters and first address field of a logged request, e.g. "WUP,0003".
    static QString requestText(const QByteArray &frame);

private:
    QTemporaryDir m_folder;
    QList<Controller> m_controllers;
};
