#include "link/BuildInfo.h"

#include <QProcess>
#include <QTest>

// vq742 answers --version and --help on the terminal: no window, and no display needed.
class TerminalOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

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
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    if (!exactOutput.isEmpty())
        QCOMPARE(output, exactOutput);
    for (const QString &expected : expectedInOutput)
        QVERIFY2(output.contains(expected), qPrintable(output));
}

QTEST_GUILESS_MAIN(TerminalOptionsTest)
#include "TerminalOptionsTest.moc"
