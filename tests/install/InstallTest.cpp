#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// cmake --install of this build into a scratch prefix lays out the Debian-style tree.
class InstallTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void installsTheDebianLayout();
    void installedProgramAnswersItsVersion_data();
    void installedProgramAnswersItsVersion();
    void installedProgramLoadsItsModules_data();
    void installedProgramLoadsItsModules();
    void installedPlotFindsItsHelper();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void packageIsCleanUnderLintian();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    QTemporaryDir m_prefix;
};

void InstallTest::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(VQ742_BUILD_DIR),
                   QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.waitForFinished(120000), qPrintable(install.errorString()));
    const QByteArray log = install.readAll();
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             log.constData());
}

void InstallTest::installsTheDebianLayout()
{
    QStringList expected{QStringLiteral("bin/vq742"),
                         QStringLiteral("bin/vq742-cli"),
                         QStringLiteral("bin/vq742-plot"),
                         QStringLiteral("lib/vq742/modules/vq742-mqtt.so"),
                         QStringLiteral("lib/vq742/modules/vq742-serialport.so"),
                         QStringLiteral("share/applications/vq742.desktop"),
                         QStringLiteral("share/icons/hicolor/scalable/apps/vq742.svg"),
                         QStringLiteral("share/metainfo/vq742.metainfo.xml"),
                         QStringLiteral("share/doc/vq742/README.md"),
                         QStringLiteral("share/doc/vq742/copyright"),
                         QStringLiteral("share/lintian/overrides/vq742")};
    // Compressed by the build when it has gzip.
    if (!QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
        expected << QStringLiteral("share/doc/vq742/changelog.Debian.gz")
                 << QStringLiteral("share/man/man1/vq742.1.gz")
                 << QStringLiteral("share/man/man1/vq742-cli.1.gz")
                 << QStringLiteral("share/man/man1/vq742-plot.1.gz");
#ifdef VQ742_HAS_SIM
    expected << QStringLiteral("bin/vq742-sim");
    if (!QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
        expected << QStringLiteral("share/man/man1/vq742-sim.1.gz");
#endif
    // Whichever name lists the source's data/ folder holds.
    const QDir data(QStringLiteral(VQ742_SOURCE_DIR "/data"));
    for (const QString &name : data.entryList({QStringLiteral("UP*.TXT")}, QDir::Files))
        expected << QStringLiteral("share/vq742/") + name;

    QStringList found;
    QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(m_prefix.path()).relativeFilePath(it.next());
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    // Even without name lists: it tells the program it is installed.
    QVERIFY(QFileInfo(installed(QStringLiteral("share/vq742"))).isDir());

    for (const QString &program : expected.filter(QStringLiteral("bin/")))
        QVERIFY2(QFileInfo(installed(program)).isExecutable(), qPrintable(program));
}

void InstallTest::installedProgramAnswersItsVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("vq742") << "vq742";
    QTest::newRow("vq742-cli") << "vq742-cli";
    QTest::newRow("vq742-plot") << "vq742-plot";
}

void InstallTest::installedProgramAnswersItsVersion()
{
    QFETCH(QString, program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(installed(QStringLiteral("bin/") + program), {QStringLiteral("--version")});
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith((program + QLatin1Char(' ')).toLatin1()));
}

void InstallTest::installedProgramLoadsItsModules_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("serial port") << QStringList{QStringLiteral("read"), QStringLiteral("who")};
    // The MQTT module is loaded before the port is opened.
    QTest::newRow("MQTT") << QStringList{QStringLiteral("log"), QStringLiteral("--mqtt"),
                                         QStringLiteral("mqtt://127.0.0.1:1"), QStringLiteral("-o"),
                                         m_prefix.filePath(QStringLiteral("run.csv"))};
}

void InstallTest::installedProgramLoadsItsModules()
{
    // A device that is not there: the installed program reaches Qt Serial Port through its
    // module, which answers that the device is missing, having found every module it needs.
    QFETCH(QStringList, arguments);
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QString device = m_prefix.filePath(QStringLiteral("no-such-port"));
    program.start(installed(QStringLiteral("bin/vq742-cli")),
                  arguments + QStringList{QStringLiteral("--port"), device});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString said = QString::fromLocal8Bit(program.readAll());
    QCOMPARE(program.exitCode(), 2);
    QVERIFY2(said.contains(QStringLiteral("No such file or directory")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("module")), qPrintable(said));
}

void InstallTest::installedPlotFindsItsHelper()
{
    // Without a display: vq742-cli plot runs vq742-plot from its own folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.csv"));
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("time,station,T.SV,T.PV,T.MV,H.SV,H.PV,H.MV,status\n"
               "2026-12-25T08:00:00.000Z,1,25.00,21.50,0,50.0,38.0,0,ok\n"
               "2026-12-25T08:00:01.000Z,1,25.00,21.60,0,50.0,38.2,0,ok\n");
    file.close();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(installed(QStringLiteral("bin/vq742-cli")),
                  {QStringLiteral("plot"), log, QStringLiteral("-o"), dir.filePath("run.png")});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    QVERIFY2(program.exitCode() == 0, program.readAll().constData());
    QCOMPARE(QImageReader(dir.filePath("run.png")).size(), QSize(1200, 600));
}

void InstallTest::desktopEntryIsValid()
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {installed(QStringLiteral("share/applications/vq742.desktop"))});
    QVERIFY2(validate.waitForFinished(60000), qPrintable(validate.errorString()));
    const QByteArray report = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && report.isEmpty(), report.constData());
}

void InstallTest::metainfoIsValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (Debian package appstream)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // --no-net: the test runs offline; --pedantic: the smallest remarks fail it too.
    validate.start(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                               QStringLiteral("--pedantic"),
                               installed(QStringLiteral("share/metainfo/vq742.metainfo.xml"))});
    QVERIFY2(validate.waitForFinished(60000), qPrintable(validate.errorString()));
    const QByteArray report = validate.readAll();
    QVERIFY2(validate.exitCode() == 0, report.constData());
}

void InstallTest::packageIsCleanUnderLintian()
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        QSKIP("lintian is not installed (Debian package lintian)");
    const QString cpack =
        QFileInfo(QStringLiteral(CMAKE_COMMAND)).dir().filePath(QStringLiteral("cpack"));
    QVERIFY2(QFileInfo(cpack).isExecutable(), qPrintable(cpack));

    // The package as README says to make it, into a folder of its own.
    QTemporaryDir output;
    QVERIFY(output.isValid());
    QProcess pack;
    pack.setProcessChannelMode(QProcess::MergedChannels);
    pack.start(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                       QStringLiteral(VQ742_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                       output.path()});
    QVERIFY2(pack.waitForFinished(300000), qPrintable(pack.errorString()));
    const QByteArray packLog = pack.readAll();
    QVERIFY2(pack.exitStatus() == QProcess::NormalExit && pack.exitCode() == 0,
             packLog.constData());
    const QStringList packages =
        QDir(output.path()).entryList({QStringLiteral("vq742_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);

    // Errors and warnings fail it; informational tags are shown in the log only.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                          QStringLiteral("--info"), QStringLiteral("--display-info"),
                          QDir(output.path()).filePath(packages.first())});
    QVERIFY2(check.waitForFinished(300000), qPrintable(check.errorString()));
    const QByteArray report = check.readAll();
    qInfo("lintian:\n%s", report.constData());
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             report.constData());
    for (const QByteArray &line : report.split('\n'))
        QVERIFY2(!line.startsWith("E: ") && !line.startsWith("W: "), report.constData());
}

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
