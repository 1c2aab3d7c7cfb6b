/*
 * Runs the built vq742 program as a child process and judges it from outside, by its exit status,
 * its output and whether it keeps running. Rows from the _data functions supply the arguments and
 * what to expect. Options that ask for information must end with status 0 and need no display,
 * unknown ones must end with status 2, and Qt's own must let the program start normally. The test
 * itself has no GUI application, so it can run without a display too.
 */
#include "link/BuildInfo.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {
// An unset variable and an empty one both come back as an empty string, which the caller takes as
// not set.
QString fromEnvironment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}
} // namespace

// vq742 answers --version and --help on the terminal: no window, and no display needed.
class TerminalOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void takesQtsOwnOptions();
};

// An empty exactOutput means that the output is not compared as a whole; expectedInOutput then
// lists pieces it has to contain. The paths of the programs are macros that the build defines, and
// the row for vq742-sim exists only when its macro does.
void TerminalOptionsTest::answersWithoutADisplay_data()
{
    const QString program = QString::fromUtf8(VQ742_PATH);
    const QString version = QStringLiteral("vq742 %1\n").arg(QLatin1String(BuildInfo::version));
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("exactOutput");
    QTest::addColumn<QStringList>("expectedInOutput");
    QTest::newRow("--version") << program << QStringList{"--version"} << version << QStringList();
    QTest::newRow("-v") << program << QStringList{"-v"} << version << QStringList();
    // A Qt option before it is left alone, and -reverse is not read as -v.
    QTest::newRow("Qt option, then --version")
        << program << QStringList{"-reverse", "--version"} << version << QStringList();
    QTest::newRow("--help") << program << QStringList{"--help"} << QString()
                            << QStringList{"Usage: ", "VQ742", "--version", "--help"};
    QTest::newRow("-h") << program << QStringList{"-h"} << QString()
                        << QStringList{"Usage: ", "--version"};
    // Where this user's program looks for ports and name lists and where it writes: the
    // places of the environment the test runs in.
    const QString programFolder = QFileInfo(program).absolutePath();
    // The row on places is added only when both variables are set. The value of XDG_DATA_DIRS is
    // used as one folder and not split at colons.
    const QString config = fromEnvironment("XDG_CONFIG_HOME");
    const QString systemData = fromEnvironment("XDG_DATA_DIRS");
    if (!config.isEmpty() && !systemData.isEmpty())
        QTest::newRow("--help names the places")
            << program << QStringList{"--help"} << QString()
            << QStringList{config + "/vq742/COMn\n",
                           programFolder + "/COMn\n",
                           "/dev/ttyS{n-1}",
                           "ln -sf /dev/ttyUSB0 " + config + "/vq742/COM3",
                           "UP220.TXT",
                           programFolder + "\n",
                           systemData + "/vq742\n",
                           "/DispScr.BMP\n",
                           "-platform"};
#ifdef VQ742_SIM_PATH
    QTest::newRow("vq742-sim --version")
        << QString::fromUtf8(VQ742_SIM_PATH) << QStringList{"--version"}
        << QStringLiteral("vq742-sim %1\n").arg(QLatin1String(BuildInfo::version)) << QStringList();
#endif
}

void TerminalOptionsTest::answersWithoutADisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, exactOutput);
    QFETCH(QStringList, expectedInOutput);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed from the child's copy of the environment only. With these gone, a program that made
    // its window system connection before reading the options would have nothing to connect to.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The child's error output becomes the failure message, so a failing row shows what the
    // program said.
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    if (!exactOutput.isEmpty())
        QCOMPARE(output, exactOutput);
    for (const QString &expected : expectedInOutput)
        QVERIFY2(output.contains(expected), qPrintable(output));
}

// Each row begins with the offscreen platform, so the program can start without a display and the
// refusal is about the argument alone. In the last row the misspelt option is the one to be named,
// not the value "fusion" behind it.
void TerminalOptionsTest::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refused");
    // With Qt's platform option before it: taken by Qt, while what follows is refused.
    QTest::newRow("unknown option")
        << QStringList{"-platform", "offscreen", "--frobnicate"} << "--frobnicate";
    QTest::newRow("a port given as an argument")
        << QStringList{"-platform", "offscreen", "COM3"} << "COM3";
    QTest::newRow("misspelt Qt option")
        << QStringList{"-platform", "offscreen", "-stlye", "fusion"} << "-stlye";
}

void TerminalOptionsTest::refusesWhatItDoesNotKnow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refused);
    QProcess process;
    process.start(QString::fromUtf8(VQ742_PATH), arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Status 2 tells a refusal from the 0 of an answered option.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("unknown option or argument '%1'").arg(refused)),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("vq742 --help")), qPrintable(errors));
    // The complaint belongs on the error channel, so a script that reads the output gets nothing.
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TerminalOptionsTest::takesQtsOwnOptions()
{
    // Qt's options only: the program paints its window (Qt's painting log says when) and keeps
    // running until it is ended.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.widgets.painting=true"));
    // Makes Qt write its log to standard error even though that is a pipe here; some builds of Qt
    // would otherwise send it to the system log and the loop below would wait in vain.
    environment.insert(QStringLiteral("QT_ASSUME_STDERR_HAS_CONSOLE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // waitForReadyRead() watches the current read channel, which is standard output unless
    // changed, and the log arrives on the other one.
    process.setReadChannel(QProcess::StandardError);
    process.start(QString::fromUtf8(VQ742_PATH),
                  {"-platform", "offscreen", "-style", "fusion", "-reverse"});
    QVERIFY2(process.waitForStarted(60000), qPrintable(process.errorString()));
    QByteArray errors;
    const QDeadlineTimer deadline(60000);
    // Ends at the first painted window, at the deadline or when the program exits. The short waits
    // inside let all three be checked again about ten times a second.
    while (!errors.contains("qt.widgets.painting: Flushing") && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        if (process.waitForReadyRead(100))
            errors += process.readAllStandardError();
    }
    // Has to be noted before kill(), after which the state says nothing about the program's own
    // behaviour.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(60000);
    // The checks come after the kill, so a failure does not leave the program running.
    QVERIFY2(running, errors.constData());
    QVERIFY2(errors.contains("qt.widgets.painting: Flushing"), errors.constData());
    QVERIFY2(!errors.contains("unknown option"), errors.constData());
}

QTEST_GUILESS_MAIN(TerminalOptionsTest)
#include "TerminalOptionsTest.moc"
