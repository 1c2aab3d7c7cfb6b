#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A test that ends badly leaves nothing running behind it, and CTest hears of it at once.
class TestGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void childrenEndWithTheTest_data();
    void childrenEndWithTheTest();
    void ctestReportsAPlantedAbortAtOnce();
};

namespace {
// Whether a process runs: present, and not a zombie waiting for its parent.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

qint64 simulatorIn(const QByteArray &output)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("simulator (\\d+)")).match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}
} // namespace

void TestGuardTest::childrenEndWithTheTest_data()
{
    QTest::addColumn<bool>("underGuard");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("protectedChild");
    // The guard ends what it finds, whatever the test did to start it.
    QTest::newRow("guard, SIGKILL, plain child") << true << "kill" << false;
    QTest::newRow("guard, abort, plain child") << true << "abort" << false;
    QTest::newRow("guard, SIGKILL, support child") << true << "kill" << true;
    // The support's launcher alone: the simulator is killed as its parent goes.
    QTest::newRow("no guard, SIGKILL, support child") << false << "kill" << true;
    QTest::newRow("no guard, abort, support child") << false << "abort" << true;
}

void TestGuardTest::childrenEndWithTheTest()
{
    QFETCH(bool, underGuard);
    QFETCH(QString, end);
    QFETCH(bool, protectedChild);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList command{QStringLiteral(VQ742_GUARDED_CHILD), folder.path(), end};
    if (!protectedChild)
        command << QStringLiteral("unprotected");
    if (underGuard)
        command.prepend(QStringLiteral(VQ742_TEST_GUARD));
    QProcess test;
    test.start(command.takeFirst(), command);
    QVERIFY(test.waitForStarted());
    // Its output closes when it and everything it started have gone: what CTest waits for.
    QVERIFY2(test.waitForFinished(20000), "the test's output is still open");
    const QByteArray output = test.readAllStandardOutput();
    QVERIFY2(output.contains("the last words before the end"), output.constData());
    QCOMPARE(test.exitStatus(), QProcess::CrashExit);
    const qint64 simulator = simulatorIn(output);
    QVERIFY2(simulator > 0, output.constData());
    QVERIFY2(QTest::qWaitFor([&] { return !running(simulator); }, 2000),
             qPrintable(QStringLiteral("simulator %1 still runs").arg(simulator)));
}

void TestGuardTest::ctestReportsAPlantedAbortAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile tests(QDir(folder.path()).filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(tests.open(QIODevice::WriteOnly));
    tests.write(QStringLiteral("add_test(planted \"%1\" \"%2\" \"%3\" abort unprotected)\n")
                    .arg(QStringLiteral(VQ742_TEST_GUARD), QStringLiteral(VQ742_GUARDED_CHILD),
                         folder.path())
                    .toUtf8());
    tests.close();
    QProcess ctest;
    ctest.setProcessChannelMode(QProcess::MergedChannels);
    ctest.setWorkingDirectory(folder.path());
    QElapsedTimer clock;
    clock.start();
    ctest.start(QStringLiteral(VQ742_CTEST), {"--output-on-failure", "--timeout", "120"});
    QVERIFY(ctest.waitForFinished(60000));
    const qint64 elapsed = clock.elapsed();
    const QByteArray output = ctest.readAll();
    QVERIFY2(ctest.exitCode() != 0, output.constData());
    QVERIFY2(output.contains("Subprocess aborted"), output.constData());
    QVERIFY2(output.contains("the last words before the end"), output.constData());
    // Not the entry's TIMEOUT: the simulator left behind does not keep CTest waiting.
    QVERIFY2(elapsed < 30000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

QTEST_GUILESS_MAIN(TestGuardTest)
#include "TestGuardTest.moc"
