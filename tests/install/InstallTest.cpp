#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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
    void installedProgramAnswersItsVersion();
    void desktopEntryIsValid();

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
                         QStringLiteral("share/applications/vq742.desktop"),
                         QStringLiteral("share/icons/hicolor/scalable/apps/vq742.svg")};
#ifdef VQ742_HAS_SIM
    expected << QStringLiteral("bin/vq742-sim");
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

void InstallTest::installedProgramAnswersItsVersion()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(installed(QStringLiteral("bin/vq742")), {QStringLiteral("--version")});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardOutput().startsWith("vq742 "));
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

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
