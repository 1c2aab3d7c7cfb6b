/*
 * Installs the build once into a scratch prefix, packs it as Debian packages, and then tests the
 * result from outside, running the installed programs and the system's own validators as child
 * processes. The first step fills the prefix and the map of packages; the tests after it work on
 * these two and do not install again. Nearly every child goes through one helper that returns how
 * the program ended together with its merged output, so that a failed check can print what the
 * program said. Tests that need a tool the machine lacks are skipped, not failed.
 */
#include "ChildProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// What a program said and how it ended.
struct Run
{
    // True only when the program started, ended within the time limit and did not crash. The exit
    // code means something only then, so callers check this first.
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end, standard error merged into its output.
Run runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // Has to come before start(), while the process can still be configured.
    ChildProcess::diesWithTest(process);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    // waitForFinished() gives false for a program that could not be started as well as for one
    // still running after 50 seconds. A crash does count as finished there, so the exit status is
    // asked too.
    run.finished = process.waitForFinished(50000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    // A program that never started has written nothing; the error string keeps the failure message
    // from being empty.
    if (!run.finished)
        run.output += process.errorString().toLocal8Bit();
    return run;
}

// The environment of a program that must not need a display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a value such as "offscreen" inherited from the test's own
    // environment would hide that a program needs a display.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

// A log of two rows for vq742-cli plot.
bool writeLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file is flushed and closed when QFile goes out of scope on return, so a program started
    // afterwards reads both rows.
    file.write("time,station,T.SV,T.PV,T.MV,H.SV,H.PV,H.MV,status\n"
               "2026-12-25T08:00:00.000Z,1,25.00,21.50,0,50.0,38.0,0,ok\n"
               "2026-12-25T08:00:01.000Z,1,25.00,21.60,0,50.0,38.2,0,ok\n");
    return true;
}
} // namespace

// cmake --install of this build into a scratch prefix lays out the Debian-style tree, and
// cpack makes the packages vq742-cli, vq742 and vq742-sim from it.
class InstallTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others, and skips them all if it fails. The others
    // run in the order declared here.
    void initTestCase();
    // Stays ahead of the tests that name files inside the prefix: it compares the whole tree, so
    // one stray file there would fail it.
    void installsTheDebianLayout();
    void installedProgramAnswersItsVersion_data();
    void installedProgramAnswersItsVersion();
    void desktopProgramHelpNamesTheCli();
    void installedProgramLoadsItsModules_data();
    void installedProgramLoadsItsModules();
    void installedPlotFindsItsHelper();
    void installedCompletionIsTheProgramsOwn();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void logServiceIsValid();
    void logServiceIsSandboxed();
    void exampleConfigurationNamesLogOptions();
    void logrotateSnippetIsValid();
    void packageIsCleanUnderLintian_data();
    void packageIsCleanUnderLintian();
    void cliPackageNeedsNoGui();
    void cliPackageWorksAlone();

private:
    // The path must be relative, without a leading slash: QTemporaryDir::filePath() gives an empty
    // string for an absolute one.
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    QString unitPath() const
    {
        // The template itself, with nothing between "@" and the suffix. A test that needs an
        // instance puts its name there.
        return installed(QStringLiteral("lib/systemd/system/vq742-log@.service"));
    }
    // Shared by all tests and deleted with the test object. Its path differs from run to run, so
    // no expected value may contain it as fixed text.
    QTemporaryDir m_prefix;
    // Kept apart from the prefix, where the packages would show up as unexpected files in the
    // layout test.
    QTemporaryDir m_packageFolder;
    // Each package's file, by package name.
    QMap<QString, QString> m_packages;
};

void InstallTest::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    // --prefix overrides the prefix the build was configured with, so nothing is written to the
    // system's folders and no root rights are needed.
    const Run install = runProgram(QStringLiteral(CMAKE_COMMAND),
                                   {QStringLiteral("--install"), QStringLiteral(VQ742_BUILD_DIR),
                                    QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.finished && install.exitCode == 0, install.output.constData());

    // The packages as README says to make them, into a folder of their own.
    QVERIFY(m_packageFolder.isValid());
    // Taken from the folder of the cmake that made the build, not from PATH, where a cpack of
    // another installation might come first.
    const QString cpack =
        QFileInfo(QStringLiteral(CMAKE_COMMAND)).dir().filePath(QStringLiteral("cpack"));
    QVERIFY2(QFileInfo(cpack).isExecutable(), qPrintable(cpack));
    // -G and -B override the generator and the output folder the configuration file may name, so
    // the packages end up in the scratch folder whatever it says.
    const Run pack =
        runProgram(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                           QStringLiteral(VQ742_BUILD_DIR "/CPackConfig.cmake"),
                           QStringLiteral("-B"), m_packageFolder.path()});
    QVERIFY2(pack.finished && pack.exitCode == 0, pack.output.constData());
    // A Debian package file is called name_version_architecture.deb, so the part before the first
    // underscore is the package name: "vq742-cli_VERSION_ARCH.deb" is stored under "vq742-cli".
    const QDir folder(m_packageFolder.path());
    for (const QString &file : folder.entryList({QStringLiteral("*.deb")}, QDir::Files))
        m_packages.insert(file.section(QLatin1Char('_'), 0, 0), folder.filePath(file));
    QStringList expected{QStringLiteral("vq742"), QStringLiteral("vq742-cli")};
#ifdef VQ742_HAS_SIM
    expected << QStringLiteral("vq742-sim");
#endif
    // QMap::keys() comes in ascending order, and QCOMPARE on lists depends on order. The
    // comparison is exact, so an additional package fails it just as a missing one does.
    expected.sort();
    QCOMPARE(m_packages.keys(), expected);
}

void InstallTest::installsTheDebianLayout()
{
    // A file newly installed by the build has to be added here too, since the comparison below
    // fails on extra files as well as on missing ones.
    QStringList expected{QStringLiteral("bin/vq742"),
                         QStringLiteral("bin/vq742-cli"),
                         QStringLiteral("bin/vq742-plot"),
                         QStringLiteral("lib/vq742/modules/vq742-mqtt.so"),
                         QStringLiteral("lib/vq742/modules/vq742-serialport.so"),
                         QStringLiteral("lib/systemd/system/vq742-log@.service"),
                         QStringLiteral("etc/vq742/log/example.conf"),
                         QStringLiteral("etc/logrotate.d/vq742-cli"),
                         QStringLiteral("share/bash-completion/completions/vq742-cli"),
                         QStringLiteral("share/applications/vq742.desktop"),
                         QStringLiteral("share/icons/hicolor/scalable/apps/vq742.svg"),
                         QStringLiteral("share/metainfo/org.example.vq742.metainfo.xml"),
                         QStringLiteral("share/doc/vq742-cli/README.md"),
                         QStringLiteral("share/doc/vq742-cli/copyright"),
                         QStringLiteral("share/doc/vq742/copyright")};
    // Compressed by the build when it has gzip.
    if (!QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
        expected << QStringLiteral("share/doc/vq742/changelog.Debian.gz")
                 << QStringLiteral("share/doc/vq742-cli/changelog.Debian.gz")
                 << QStringLiteral("share/man/man1/vq742.1.gz")
                 << QStringLiteral("share/man/man1/vq742-cli.1.gz")
                 << QStringLiteral("share/man/man1/vq742-plot.1.gz");
#ifdef VQ742_HAS_SIM
    expected << QStringLiteral("bin/vq742-sim") << QStringLiteral("share/doc/vq742-sim/copyright");
    if (!QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
        expected << QStringLiteral("share/man/man1/vq742-sim.1.gz")
                 << QStringLiteral("share/doc/vq742-sim/changelog.Debian.gz");
#endif
    // Whichever name lists the source's data/ folder holds.
    const QDir data(QStringLiteral(VQ742_SOURCE_DIR "/data"));
    // Read from the source folder at run time, so a list added there is expected at once. With no
    // list the loop adds nothing.
    for (const QString &name : data.entryList({QStringLiteral("UP*.TXT")}, QDir::Files))
        expected << QStringLiteral("share/vq742/") + name;

    QStringList found;
    // Walks files only. An empty folder leaves no trace in the result, which is why share/vq742
    // gets a check of its own below.
    QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(m_prefix.path()).relativeFilePath(it.next());
    // The iterator promises no order, so both lists are sorted before they are compared.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    // Even without name lists: it tells the program it is installed.
    QVERIFY(QFileInfo(installed(QStringLiteral("share/vq742"))).isDir());

    // filter() keeps the entries that contain "bin/", which here are just the programs; the
    // simulator is among them when it is built.
    for (const QString &program : expected.filter(QStringLiteral("bin/")))
        QVERIFY2(QFileInfo(installed(program)).isExecutable(), qPrintable(program));
}

void InstallTest::installedProgramAnswersItsVersion_data()
{
    // The column name must be the one QFETCH uses in the test function, which runs once for each
    // row.
    QTest::addColumn<QString>("program");
    QTest::newRow("vq742") << "vq742";
    QTest::newRow("vq742-cli") << "vq742-cli";
    QTest::newRow("vq742-plot") << "vq742-plot";
}

void InstallTest::installedProgramAnswersItsVersion()
{
    QFETCH(QString, program);
    // Run without a display, so the window program too has to answer before it tries to open one.
    const Run run = runProgram(installed(QStringLiteral("bin/") + program),
                               {QStringLiteral("--version")}, withoutDisplay());
    QVERIFY2(run.finished, run.output.constData());
    QCOMPARE(run.exitCode, 0);
    // The space after the name matters: "vq742 " does not match an answer that starts with
    // "vq742-cli ", so one program installed under another's name is noticed.
    QVERIFY2(run.output.startsWith((program + QLatin1Char(' ')).toLatin1()),
             run.output.constData());
}

void InstallTest::desktopProgramHelpNamesTheCli()
{
    // Whoever finds the window first learns of the tool for scripts and loggers.
    const Run run = runProgram(installed(QStringLiteral("bin/vq742")), {QStringLiteral("--help")},
                               withoutDisplay());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    QVERIFY2(run.output.contains("vq742-cli"), run.output.constData());
}

// The completion installed is the one the installed program writes from its command table.
void InstallTest::installedCompletionIsTheProgramsOwn()
{
    // Not run through runProgram(), which merges the channels: a warning on standard error would
    // then become part of the script and break the comparison.
    QProcess process;
    process.start(installed(QStringLiteral("bin/vq742-cli")),
                  {QStringLiteral("completion"), QStringLiteral("bash")});
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QCOMPARE(process.exitCode(), 0);
    QFile completion(installed(QStringLiteral("share/bash-completion/completions/vq742-cli")));
    QVERIFY(completion.open(QIODevice::ReadOnly));
    const QByteArray script = process.readAllStandardOutput();
    // Checked before the comparison, because two empty scripts would be equal and pass.
    QVERIFY(script.contains("complete -F _vq742_cli vq742-cli"));
    QCOMPARE(completion.readAll(), script);
}

void InstallTest::installedProgramLoadsItsModules_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row gets "--port" and a missing device appended by the test, so both are expected to
    // end with the same error. The prefix can be used here because initTestCase() has already run.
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
    ChildProcess::diesWithTest(program);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // A name inside the scratch prefix, where no such device exists, so the test does not depend
    // on the machine's real ports.
    const QString device = m_prefix.filePath(QStringLiteral("no-such-port"));
    program.start(installed(QStringLiteral("bin/vq742-cli")),
                  arguments + QStringList{QStringLiteral("--port"), device});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString said = QString::fromLocal8Bit(program.readAll());
    QCOMPARE(program.exitCode(), 2);
    // The exit code alone would not tell which step failed, so the text must name the missing
    // device and must not speak of a module.
    QVERIFY2(said.contains(QStringLiteral("No such file or directory")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("module")), qPrintable(said));
}

void InstallTest::installedPlotFindsItsHelper()
{
    // Without a display: vq742-cli plot runs vq742-plot from its own folder.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeLog(log));
    const Run run = runProgram(installed(QStringLiteral("bin/vq742-cli")),
                               {QStringLiteral("plot"), log, QStringLiteral("-o"),
                                dir.filePath(QStringLiteral("run.png"))},
                               withoutDisplay());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // A picture that is missing or unreadable gives an invalid size, so this one comparison also
    // shows that the file was written.
    QCOMPARE(QImageReader(dir.filePath(QStringLiteral("run.png"))).size(), QSize(1200, 600));
}

void InstallTest::desktopEntryIsValid()
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
    const Run run =
        runProgram(validator, {installed(QStringLiteral("share/applications/vq742.desktop"))});
    // The validator can print warnings and hints and still exit with 0, so its output has to be
    // empty as well.
    QVERIFY2(run.finished && run.exitCode == 0 && run.output.isEmpty(), run.output.constData());
}

void InstallTest::metainfoIsValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (Debian package appstream)");
    // The whole tree, as Debian's AppStream generator reads it: the metainfo, its file name
    // against its id and its desktop entry. --no-net: the test runs offline; --pedantic: the
    // smallest remarks fail it too.
    const Run run =
        runProgram(validator, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                               QStringLiteral("--pedantic"), m_prefix.path()});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // Remarks below the level of an error can leave the exit code at 0, so their marks (warning,
    // info, pedantic) are looked for in the text.
    QVERIFY2(!run.output.contains("W:") && !run.output.contains("I:") && !run.output.contains("P:"),
             run.output.constData());
}

void InstallTest::logServiceIsValid()
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed (Debian package systemd)");
    // An instance of the installed template; its Documentation= page is looked up among the
    // installed pages.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANPATH"), installed(QStringLiteral("share/man")));
    // No file of this name is installed. systemd finds the template beside it and fills in
    // "example" as the instance name.
    const QString instance =
        installed(QStringLiteral("lib/systemd/system/vq742-log@example.service"));
    const Run run = runProgram(analyze, {QStringLiteral("verify"), instance}, environment);
    // verify can report a problem and still exit with 0, so any output counts as a failure.
    QVERIFY2(run.finished && run.exitCode == 0 && run.output.isEmpty(), run.output.constData());

    // The instance "example" reads the installed example configuration.
    QFile unit(unitPath());
    QVERIFY(unit.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(unit.readAll());
    // MultilineOption lets ^ and $ match at each line of the unit. The first group is the program,
    // the second the configuration path, in which %i still stands.
    const QRegularExpressionMatch start =
        QRegularExpression(QStringLiteral("^ExecStart=(\\S+) log --config (\\S+)$"),
                           QRegularExpression::MultilineOption)
            .match(text);
    QVERIFY2(start.hasMatch(), qPrintable(text));
    // The prefix is new in every run, so the path matches only if the installation wrote its own
    // prefix into the unit.
    QCOMPARE(start.captured(1), installed(QStringLiteral("bin/vq742-cli")));
    // %i is systemd's placeholder for the instance name. Replacing it by hand turns a path ending
    // in "%i.conf" into one ending in "example.conf". The captured text is copied first because
    // replace() changes the string in place.
    QCOMPARE(QString(start.captured(2)).replace(QStringLiteral("%i"), QStringLiteral("example")),
             installed(QStringLiteral("etc/vq742/log/example.conf")));
}

void InstallTest::logServiceIsSandboxed()
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed (Debian package systemd)");
    // systemd's exposure score of the unit as written, 0 (none) to 10: 1.4 with systemd 252, so
    // that a setting lost from the sandbox (ProtectSystem=strict, ProtectHome=, PrivateTmp=,
    // NoNewPrivileges=, DevicePolicy=, the system-call filter...) raises it above.
    const Run run =
        runProgram(analyze, {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                             QStringLiteral("--threshold=14"), unitPath()});
    // --threshold counts in tenths of the score, so 14 means 1.4, and a higher score gives a
    // non-zero exit code. That code is checked only after the score has been logged, so the log
    // has it either way.
    QVERIFY2(run.finished, run.output.constData());
    // If the summary line is missing, lastIndexOf() gives -1 and mid(-1) returns the whole output,
    // which then serves as the failure message.
    const QByteArray score = run.output.mid(run.output.lastIndexOf("Overall exposure level"));
    qInfo("%s", score.trimmed().constData());
    QVERIFY2(run.exitCode == 0, score.constData());
}

void InstallTest::exampleConfigurationNamesLogOptions()
{
    // The keys vq742-cli log takes: its long options, as its help lists them.
    const Run help = runProgram(installed(QStringLiteral("bin/vq742-cli")),
                                {QStringLiteral("log"), QStringLiteral("--help")});
    QVERIFY2(help.finished && help.exitCode == 0, help.output.constData());
    QSet<QString> options;
    // Matches indented lines with or without a short option: "  -o, --output" gives "output", "
    // --mqtt" gives "mqtt". An option mentioned in the middle of a sentence is not taken.
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?--([a-z][a-z-]*)"),
                                    QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : option.globalMatch(QString::fromUtf8(help.output)))
        options.insert(match.captured(1));
    // Shows that the pattern still fits the layout of the help. Otherwise the set could be empty
    // and every key below would look wrong.
    QVERIFY2(options.contains(QStringLiteral("output")), help.output.constData());

    // Every setting, the ones a user is to uncomment as well, is "key = value" with such a key;
    // the rest is comment.
    QFile file(installed(QStringLiteral("etc/vq742/log/example.conf")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // One comment mark and one space may precede the key, so "output = x", "#output = x" and "#
    // output = x" all count as settings. Ordinary prose does not fit, as it lacks a single
    // lower-case word followed by " = ".
    const QRegularExpression setting(QStringLiteral("^[#;]? ?([a-z][a-z-]*) = (\\S.*)$"));
    int active = 0;
    int settings = 0;
    while (!file.atEnd()) {
        // readLine() keeps the line end and chopped(1) removes it, so the last line of the file
        // needs one too.
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const QRegularExpressionMatch match = setting.match(line);
        if (!match.hasMatch()) {
            // Catches a mistyped setting: "output=x" without spaces is neither a setting by the
            // pattern nor a comment, and fails here.
            QVERIFY2(line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
                         line.startsWith(QLatin1Char(';')),
                     qPrintable(line));
            continue;
        }
        QVERIFY2(options.contains(match.captured(1)), qPrintable(line));
        // Counts settings in use and commented out alike; active counts only the former. "#mqtt =
        // x" raises settings alone, "output = x" raises both.
        ++settings;
        if (!line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1Char(';')))
            ++active;
    }
    // The instance runs as it stands: a port and a file to write.
    QCOMPARE(active, 2);
    // At least one setting must be commented out, which also shows that the pattern recognizes
    // those.
    QVERIFY(settings > active);
}

void InstallTest::logrotateSnippetIsValid()
{
    // With folders given, findExecutable() searches only these and not PATH, where an ordinary
    // user often has no sbin folder.
    const QString logrotate = QStandardPaths::findExecutable(
        QStringLiteral("logrotate"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (logrotate.isEmpty())
        QSKIP("logrotate is not installed (Debian package logrotate)");
    // -d reads the snippet and rotates nothing; its state file is a scratch one.
    QTemporaryDir state;
    const Run run = runProgram(logrotate, {QStringLiteral("-d"), QStringLiteral("-s"),
                                           state.filePath(QStringLiteral("status")),
                                           installed(QStringLiteral("etc/logrotate.d/vq742-cli"))});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    QVERIFY2(!run.output.contains("error:"), run.output.constData());
    // In debug mode logrotate names the patterns it considers, so this shows that the snippet was
    // read and covers the log files.
    QVERIFY2(run.output.contains("/var/lib/vq742/*.csv"), run.output.constData());
}

void InstallTest::packageIsCleanUnderLintian_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("vq742-cli") << "vq742-cli";
    QTest::newRow("vq742") << "vq742";
#ifdef VQ742_HAS_SIM
    // Only with the simulator built: without it there is no such package in the map, and the row
    // would fail.
    QTest::newRow("vq742-sim") << "vq742-sim";
#endif
}

void InstallTest::packageIsCleanUnderLintian()
{
    QFETCH(QString, package);
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        QSKIP("lintian is not installed (Debian package lintian)");
    // value() gives an empty string for an unknown name, which lintian would get as its file, so
    // the package is looked for first.
    QVERIFY2(m_packages.contains(package), qPrintable(package));
    // Errors and warnings fail it; informational tags are shown in the log only.
    const Run run =
        runProgram(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                             QStringLiteral("--info"), QStringLiteral("--display-info"),
                             m_packages.value(package)});
    qInfo("lintian %s:\n%s", qPrintable(package), run.output.constData());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // Looks for the marks at the start of a line only, so an explanation that quotes one further
    // in does no harm.
    for (const QByteArray &line : run.output.split('\n'))
        QVERIFY2(!line.startsWith("E: ") && !line.startsWith("W: "), run.output.constData());
}

void InstallTest::cliPackageNeedsNoGui()
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed (Debian package dpkg)");
    // A headless logger installs without the window's libraries.
    const Run run =
        runProgram(dpkgDeb, {QStringLiteral("-f"), m_packages.value(QStringLiteral("vq742-cli")),
                             QStringLiteral("Depends")});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // A library the tool must need. Without this check an empty Depends field would pass the
    // search below.
    QVERIFY2(run.output.contains("libqt6core6"), run.output.constData());
    // These are beginnings of package names: "libqt6gui" also finds "libqt6gui6", whatever number
    // or suffix follows.
    for (const char *gui : {"libqt6gui", "libqt6widgets", "qt6-qpa-plugins"})
        QVERIFY2(!run.output.contains(gui), run.output.constData());
}

void InstallTest::cliPackageWorksAlone()
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed (Debian package dpkg)");
    // vq742-cli's package unpacked on its own, as the test's user, not installed by root: the
    // tool reaches its serial-port module, and says in one line which package draws its
    // pictures.
    QTemporaryDir root;
    // -x only unpacks the files. It runs no package scripts and checks no dependencies, so the
    // window's package stays absent.
    const Run unpack =
        runProgram(dpkgDeb, {QStringLiteral("-x"), m_packages.value(QStringLiteral("vq742-cli")),
                             root.path()});
    QVERIFY2(unpack.finished && unpack.exitCode == 0, unpack.output.constData());
    // Files in the package lie below usr/, unlike in the scratch prefix, where bin/ is at the top.
    // The tool has to find its module from this place too.
    const QString cli = root.filePath(QStringLiteral("usr/bin/vq742-cli"));

    const Run read =
        runProgram(cli, {QStringLiteral("read"), QStringLiteral("who"), QStringLiteral("--port"),
                         root.filePath(QStringLiteral("no-such-port"))});
    // The same outcome as from the full installation: exit code 2 and the missing device named.
    QVERIFY2(read.finished && read.exitCode == 2, read.output.constData());
    QVERIFY2(read.output.contains("No such file or directory") && !read.output.contains("module"),
             read.output.constData());

    const QString log = root.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeLog(log));
    const Run plot = runProgram(cli,
                                {QStringLiteral("plot"), log, QStringLiteral("-o"),
                                 root.filePath(QStringLiteral("run.png"))},
                                withoutDisplay());
    // The exit code is 1 here, not the 2 of a port that cannot be opened.
    QVERIFY2(plot.finished && plot.exitCode == 1, plot.output.constData());
    // The output holds both channels, so one line end means one line in all, with no further
    // message from Qt or the loader.
    QCOMPARE(plot.output.count('\n'), 1);
    QVERIFY2(plot.output.contains("vq742-plot is missing") && plot.output.contains("package vq742"),
             plot.output.constData());
    // A failed plot must not leave a picture behind, not even an empty one.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("run.png"))));
}

// Creates a QCoreApplication, so the test itself needs no display. The include after it is needed
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
