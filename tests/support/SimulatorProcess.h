#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs vq742-sim on a pseudo-terminal linked at <folder>/COM<n> for one test, and lets the
// test set the faults of the replies to come. The process is stopped when the object goes.
class SimulatorProcess
{
public:
    // extraArguments go to the simulator as they are, e.g. {"--firmware", "1.60"}.
    explicit SimulatorProcess(const QString &folder, int portNumber = 1,
                              const QStringList &extraArguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Starts the simulator and waits until the link leads to its line; false if it did not
    // come up within timeoutMs (its error output is then on the test's stderr).
    bool start(int timeoutMs = 10000);
    void stop();
    bool isRunning() const;
    // For a test that makes the simulator give up: true once it has ended by itself.
    bool waitForExit(int timeoutMs);
    int exitCode() const;
    qint64 processId() const { return m_process.processId(); }
    // Before start(): the simulator's error output goes to this file instead of the test's.
    void setErrorFile(const QString &path);

    QString portName() const; // "COM1"
    QString linkPath() const; // <folder>/COM1
    QString controlPath() const;

    // Replaces the fault lines read before each reply, e.g. {"once cut 20"}; see
    // sim/README.md for the lines. Takes effect from the next request on.
    bool setFaults(const QStringList &lines);
    bool clearFaults() { return setFaults({}); }

    static QString executablePath();

private:
    QString m_folder;
    int m_portNumber;
    QStringList m_extraArguments;
    QProcess m_process;
};
