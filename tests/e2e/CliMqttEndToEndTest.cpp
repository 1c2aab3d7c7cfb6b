// vq742-cli log as a technician meets its stations and its broker going wrong: the real program
// on a pseudo-terminal to the simulator, a real broker on loopback (TLS with certificates made
// for the test), what the program says on standard error while it runs, what it refuses before
// it starts, and what the programs it starts get to see.
#include "ChildProcess.h"
#include "MosquittoBroker.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#ifndef VQ742_CLI_PATH
// cliPath() wraps this in QStringLiteral, so a build that sets the path must pass it as a quoted
// string literal.
#define VQ742_CLI_PATH ""
#endif

// Qt Test runs each private slot as a test in the order declared here, after initTestCase(). A
// slot named like a test plus _data fills that test's rows and is not a test itself.
// saysBrokerStateOnce() stays outside the slots because it fetches columns that exist only while
// one of its two callers runs with a row.
class CliMqttEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void silentStationSaidOnceAndItsReturn();
    void tlsBrokerStateSaidOnce_data();
    void tlsBrokerStateSaidOnce();
    void brokerOutOfReachSaidOnce_data();
    void brokerOutOfReachSaidOnce();
    void tlsBrokerMendedIsConnectedTo();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void passwordFileOthersMayRead_data();
    void passwordFileOthersMayRead();
    void plotHelperGetsNoPassword();
    void withoutItsMqttModule();

private:
    // A log against the broker of the row, TLS with its certificate (without one, nobody
    // listens on the port): the broker's state is said once, however often it was tried.
    void saysBrokerStateOnce();

    // Filled once by initTestCase() and read by the tests after it. The folder and its keys are
    // removed with the test object.
    QTemporaryDir m_certificates;
};

namespace {
QString cliPath()
{
    return QStringLiteral(VQ742_CLI_PATH);
}

// A program and what it says on standard error, read as it comes.
class Cli
{
public:
    // Done in the constructor, so it is in place before start() can run the program.
    Cli() { ChildProcess::diesWithTest(m_process); }

    // `program` is replaced by the tests that run a copy of the program from a folder of their
    // own.
    void start(const QStringList &arguments, const QString &program = cliPath())
    {
        // Standard output must stay out of errors(): some tests compare standard error to the last
        // character, and one reads standard output by itself.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
        QVERIFY(m_process.waitForStarted());
    }
    QProcess &process() { return m_process; }
    // Reading empties the buffer of QProcess, so each piece is added to m_errors and the whole
    // text since the start is returned. A check can therefore be repeated, and a failure message
    // still shows everything said.
    QByteArray errors()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }
    // How many lines of standard error contain `text`.
    qsizetype linesWith(const QByteArray &text)
    {
        // Counts lines, not occurrences: a line that holds the text twice adds one. Text after the
        // last line break counts as a line too, even if the program has not finished writing it.
        qsizetype count = 0;
        for (const QByteArray &line : errors().split('\n'))
            count += line.contains(text) ? 1 : 0;
        return count;
    }
    // qWaitFor() handles events between its checks, which lets QProcess take in new output. Text
    // that was said before the call ends the wait at once.
    bool waitForLine(const QByteArray &text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return linesWith(text) > 0; }, timeoutMs);
    }
    // Ctrl+C, which ends the log after its row.
    bool interrupt(int timeoutMs = 20000)
    {
        ::kill(pid_t(m_process.processId()), SIGINT);
        // A program that dies of the signal, rather than handling it and returning from main, does
        // not count as a normal exit, so this gives false for it.
        return finished(timeoutMs);
    }
    // False means a time-out or an end by a signal. The exit code is not looked at here: tests of
    // refusals expect 1, the others 0.
    bool finished(int timeoutMs = 20000)
    {
        if (!m_process.waitForFinished(timeoutMs)) {
            // A program that hangs is ended and waited for, so that it does not go on writing into
            // the test's temporary folder.
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        // Takes what was written between the last look and the exit, so counts made afterwards
        // cover the whole run.
        errors();
        return m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

// The time (hh:mm:ss, UTC) and status of each row of `station` in the log so far.
QList<std::pair<QString, QString>> rowsOf(const QString &log, int station)
{
    // A log that does not exist yet gives no rows, so a test can start polling before the program
    // has created it.
    QList<std::pair<QString, QString>> rows;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // The first line holds the column headings.
    file.readLine();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The program may be in the middle of writing this row. Without its line break it is left
        // for the next call, so a cut-off status is never compared.
        if (!line.endsWith('\n'))
            break;
        // trimmed() takes off the line break, which would otherwise stick to the status in the
        // last cell.
        const QStringList cells = QString::fromUtf8(line).trimmed().split(u',');
        // value(1) is empty for a line with too few cells and becomes 0, which matches no station
        // asked for here. In a time such as yyyy-mm-ddThh:mm:ss the first 11 characters are the
        // date and its separator, so mid(11, 8) is hh:mm:ss. The status is taken from the back,
        // whatever number of columns stands between.
        if (cells.value(1).toInt() == station)
            rows.append({cells.front().mid(11, 8), cells.back()});
    }
    return rows;
}

// How many rows of `station` at the end of the log have `status`, one after another.
qsizetype trailing(const QString &log, int station, const QString &status)
{
    // The file is read afresh on each call, so polling sees the log grow.
    const auto rows = rowsOf(log, station);
    qsizetype count = 0;
    // Counts back from the newest row to the first other status: ok, no reply, ok, ok gives 2 for
    // "ok". The size is compared first, so a log with nothing but this status stops at its oldest
    // row.
    while (count < rows.size() && rows[rows.size() - 1 - count].second == status)
        ++count;
    return count;
}

// Runs openssl in `folder`, so the bare file names in `arguments` are read and written there.
// Output and errors are merged so that the warning shows why a command failed.
bool run(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when openssl could not be started, so that case is reported
    // as a failure like a bad exit code.
    const bool done = process.waitForFinished(30000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done)
        qWarning("openssl %s: %s", qPrintable(arguments.join(u' ')), process.readAll().constData());
    return done;
}

// A key and a certificate for `subject`, signed by the CA `issuer` (its .pem and .key), or
// signing itself when `issuer` is empty: <name>.pem and <name>.key.
bool makeCertificate(const QString &folder, const QString &name, const QString &subject,
                     const QString &altName, const QString &issuer)
{
    // Shared by both ways below: each makes a new P-256 key along with its request or certificate.
    // -nodes leaves the key without a passphrase, as nobody is there to type one when it is used.
    const QStringList key{"-newkey",       "ec",      "-pkeyopt",    "ec_paramgen_curve:prime256v1",
                          "-nodes",        "-keyout", name + ".key", "-subj",
                          "/CN=" + subject};
    // The self-signed way makes a CA for the tests; `altName` is not used for it.
    if (issuer.isEmpty())
        return run(folder, QStringList{"req", "-x509", "-days", "2", "-out", name + ".pem"} + key);
    // The name a client checks is the subjectAltName. It is given to the signing step in a file,
    // which must be closed, and so written out, before openssl reads it.
    QFile extensions(QDir(folder).filePath(name + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=" + altName.toUtf8() + "\n");
    extensions.close();
    // First the request with its key, then the CA's signature on it; if the first fails, the
    // second is not run. -CAcreateserial makes the CA's serial number file when there is none yet.
    return run(folder, QStringList{"req", "-out", name + ".csr"} + key) &&
           run(folder, {"x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey",
                        issuer + ".key", "-CAcreateserial", "-days", "2", "-extfile", name + ".ext",
                        "-out", name + ".pem"});
}

// Returns `path`, or an empty string when opening, writing or setting the permissions failed,
// which callers check with isEmpty(). The permissions are set explicitly, so the umask of whoever
// runs the tests does not change them.
QString writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(permissions))
        return {};
    return path;
}

// The same as chmod 600. Tests add single bits to it, such as reading by the group or running by
// the owner.
const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

// A failure here keeps Qt Test from running the other tests. A missing tool is a failure and not a
// skip, so a machine without it cannot pass unnoticed.
void CliMqttEndToEndTest::initTestCase()
{
    if (MosquittoBroker::executablePath().isEmpty())
        QFAIL("mosquitto is not installed (tools/deps.sh installs it)");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QFAIL("openssl is not installed (Debian's openssl package)");
    QVERIFY(m_certificates.isValid());
    // A lab's CA and its broker's certificate, another CA, and a certificate for another host.
    const QString folder = m_certificates.path();
    // The CA comes first: the last two certificates are signed with its ca.pem and ca.key.
    QVERIFY(makeCertificate(folder, "ca", "vq742 test CA", QString(), QString()));
    QVERIFY(makeCertificate(folder, "other-ca", "another CA", QString(), QString()));
    QVERIFY(makeCertificate(folder, "broker", "127.0.0.1", "IP:127.0.0.1", "ca"));
    QVERIFY(makeCertificate(folder, "other-host", "other.example", "DNS:other.example", "ca"));
}

// Station 1 stops answering and answers again; station 3 never answers.
void CliMqttEndToEndTest::silentStationSaidOnceAndItsReturn()
{
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    const QString log = dir.filePath("run.csv");
    Cli cli;
    // Time-outs long enough that a station that answers is never late on a busy machine:
    // there a 50 ms one once saw a second silence of station 1.
    cli.start({"log", "--port", sim.linkPath(), "--station", "1,3", "--interval", "400ms",
               "--timeout", "250", "--retries", "0", "-o", log});
    // Three good rows first, so the silence that follows is a change from a station that answered.
    // Each wait below asks for three rows in a row, which gives a message that repeats with every
    // row the chance to show itself.
    QVERIFY(QTest::qWaitFor([&] { return trailing(log, 1, "ok") >= 3; }, 20000));
    QVERIFY(sim.setFaults({"RCV noreply"}));
    QVERIFY(QTest::qWaitFor([&] { return trailing(log, 1, "no reply") >= 3; }, 20000));
    QVERIFY(sim.clearFaults());
    QVERIFY(QTest::qWaitFor([&] { return trailing(log, 1, "ok") >= 3; }, 20000));
    QVERIFY(cli.interrupt());
    QVERIFY2(cli.process().exitCode() == 0, cli.errors().constData());

    // The time in the message must be that of the first "no reply" row in the log: a row at
    // 12:00:05 calls for "no reply since 12:00:05 UTC". The 250 ms in the same line is the
    // --timeout given above.
    QString silentSince;
    for (const auto &[time, status] : rowsOf(log, 1)) {
        if (status == QLatin1String("no reply")) {
            silentSince = time;
            break;
        }
    }
    const QByteArray saidSilent =
        QStringLiteral("station 1: no reply since %1 UTC (no reply within 250 ms)")
            .arg(silentSince)
            .toUtf8();
    QVERIFY2(cli.linesWith(saidSilent) == 1, cli.errors().constData());
    // Shorter than the text above on purpose: a second message with a later time would pass that
    // check and be counted here.
    QVERIFY2(cli.linesWith("station 1: no reply") == 1, cli.errors().constData());
    QVERIFY2(cli.linesWith("station 1 answers again") == 1, cli.errors().constData());
    QVERIFY2(cli.linesWith("station 3: no reply since ") == 1, cli.errors().constData());
    QVERIFY2(cli.linesWith("station 3 answers") == 0, cli.errors().constData());
    // In that order.
    const QByteArray errors = cli.errors();
    // Both texts were found above, so neither position is -1 and the comparison really tells their
    // order.
    QVERIFY(errors.indexOf("station 1: no reply") < errors.indexOf("station 1 answers again"));
}

namespace {
// A log of the simulator's station 1 that publishes to `broker` at `address`, with the CA file
// `caFile` of `certificates` unless empty.
void startLog(Cli &cli, const SimulatorProcess &sim, const QString &folder, const QString &address,
              const QDir &certificates, const QString &caFile)
{
    // There is no --duration, so the log runs until the test calls interrupt().
    QStringList arguments{"log",
                          "--port",
                          sim.linkPath(),
                          "--interval",
                          "200ms",
                          "-o",
                          QDir(folder).filePath("run.csv"),
                          "--mqtt",
                          address,
                          "--topic",
                          "lab/c1"};
    if (!caFile.isEmpty())
        arguments << "--mqtt-cafile" << certificates.filePath(caFile + ".pem");
    cli.start(arguments);
}

// The columns that saysBrokerStateOnce() fetches, kept in one place for both tests that use it. An
// empty brokerCertificate means that no broker listens, an empty reason that the connection is
// expected to succeed.
void brokerStateColumns()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("brokerCertificate");
    QTest::addColumn<QByteArray>("reason");
}
} // namespace

void CliMqttEndToEndTest::tlsBrokerStateSaidOnce_data()
{
    brokerStateColumns();
    QTest::newRow("trusted") << "mqtts"
                             << "ca"
                             << "broker" << QByteArray();
    // The broker's certificate is signed by "ca" while the program is told to trust "other-ca", so
    // the chain does not verify.
    QTest::newRow("wrong CA") << "mqtts"
                              << "other-ca"
                              << "broker"
                              << QByteArray("MQTT away (TLS: certificate verify failed)");
    // Here the chain verifies against "ca", but the certificate is for other.example and the
    // program connects to 127.0.0.1.
    QTest::newRow("another host's certificate")
        << "mqtts"
        << "ca"
        << "other-host"
        << QByteArray("MQTT away (TLS: certificate verify failed (host name verification failed))");
}

void CliMqttEndToEndTest::tlsBrokerStateSaidOnce()
{
    // The checks are shared, but each test needs a slot of its own for Qt Test to pair it with its
    // _data slot.
    saysBrokerStateOnce();
}

void CliMqttEndToEndTest::brokerOutOfReachSaidOnce_data()
{
    brokerStateColumns();
    // A port nobody listens on: the library's tries again say nothing more.
    QTest::newRow("no broker") << "mqtt" << QString() << QString()
                               << QByteArray("MQTT away (Connection refused)");
    // The broker expects a TLS handshake and gets a plain MQTT packet. With no TLS on the
    // program's side there is no certificate error to report, so the message hints at the scheme
    // instead.
    QTest::newRow("plain MQTT to a TLS port")
        << "mqtt" << QString() << "broker"
        << QByteArray("MQTT away (the broker closed the connection before it answered (a TLS "
                      "port? mqtts:// speaks TLS))");
}

void CliMqttEndToEndTest::brokerOutOfReachSaidOnce()
{
    saysBrokerStateOnce();
}

void CliMqttEndToEndTest::saysBrokerStateOnce()
{
    QFETCH(QString, scheme);
    QFETCH(QString, caFile);
    QFETCH(QString, brokerCertificate);
    QFETCH(QByteArray, reason);
    const QDir certificates(m_certificates.path());
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    if (!brokerCertificate.isEmpty())
        broker.useTls(certificates.filePath(brokerCertificate + ".pem"),
                      certificates.filePath(brokerCertificate + ".key"));
    // Started even for the row without a broker: that gives a port number, and stopping the broker
    // again leaves the port with nobody listening.
    QVERIFY(broker.start());
    if (brokerCertificate.isEmpty())
        broker.stop();
    Cli cli;
    startLog(cli, sim, dir.path(),
             QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(broker.port()), certificates,
             caFile);
    // What to wait for depends on the row. A stopped broker sees no connections, so there the
    // message is the one sign; a running broker that refuses must have seen two connections, or
    // "said once" would be true merely because there was one try.
    if (reason.isEmpty()) {
        QVERIFY2(cli.waitForLine("MQTT connected"), cli.errors().constData());
    } else if (brokerCertificate.isEmpty()) {
        QVERIFY2(cli.waitForLine(reason), cli.errors().constData());
    } else {
        // Refused, and tried again.
        QVERIFY2(QTest::qWaitFor([&] { return broker.connectionsSeen() >= 2; }, 30000),
                 cli.errors().constData());
        QVERIFY2(cli.waitForLine(reason), cli.errors().constData());
    }
    QVERIFY(cli.interrupt());
    QVERIFY2(cli.process().exitCode() == 0, cli.errors().constData());
    // Said once, however often it was tried.
    QVERIFY2(cli.linesWith("MQTT connected") == (reason.isEmpty() ? 1 : 0),
             cli.errors().constData());
    // Counted without its reason, so a second message with a different reason fails here; the next
    // line then checks that the one message gives the reason of the row.
    QVERIFY2(cli.linesWith("MQTT away") == (reason.isEmpty() ? 0 : 1), cli.errors().constData());
    QVERIFY2(reason.isEmpty() || cli.linesWith(reason) == 1, cli.errors().constData());
}

// The library gives up on a refused TLS handshake; the log goes on trying, and connects once
// the broker has its right certificate.
void CliMqttEndToEndTest::tlsBrokerMendedIsConnectedTo()
{
    const QDir certificates(m_certificates.path());
    QTemporaryDir dir;
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    // Signed by the CA the program trusts, but for another host, so each handshake is refused
    // until the broker is started again with its own certificate.
    broker.useTls(certificates.filePath("other-host.pem"), certificates.filePath("other-host.key"));
    QVERIFY(broker.start());
    Cli cli;
    startLog(cli, sim, dir.path(), QStringLiteral("mqtts://127.0.0.1:%1").arg(broker.port()),
             certificates, "ca");
    // A second connection shows that the program keeps trying after a refused handshake. Without
    // this the broker might be mended before the first try had failed for good.
    QVERIFY2(QTest::qWaitFor([&] { return broker.connectionsSeen() >= 2; }, 30000),
             cli.errors().constData());
    QVERIFY2(cli.waitForLine("host name verification failed"), cli.errors().constData());
    // The program got the address once, at its start, so the broker has to come back on the same
    // port to be found again.
    broker.stop();
    broker.useTls(certificates.filePath("broker.pem"), certificates.filePath("broker.key"));
    QVERIFY(broker.start());
    QVERIFY2(cli.waitForLine("MQTT connected"), cli.errors().constData());
    QVERIFY(cli.interrupt());
    QVERIFY2(cli.process().exitCode() == 0, cli.errors().constData());
    // Still one message, although the reason changes on the way: first a refused certificate, then
    // nobody listening while the broker is down.
    QVERIFY2(cli.linesWith("MQTT away") == 1, cli.errors().constData());
    QVERIFY2(cli.linesWith("MQTT connected") == 1, cli.errors().constData());
    // Everything the broker missed reached it at the end.
    QVERIFY2(cli.linesWith("MQTT 0 waiting, 0 dropped") == 1, cli.errors().constData());
}

void CliMqttEndToEndTest::refusedBeforeAnythingIsSent_data()
{
    // `options` follow the common arguments, and `said` is all of standard error except its last
    // line break. Relative paths in them are resolved in the test's temporary folder, where
    // "password" and "ca.pem" exist.
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    QTest::newRow("password file without a user")
        << "mqtt" << QStringList{"--mqtt-password-file", "password"}
        << "vq742-cli: --mqtt-password-file needs --mqtt-user";
    QTest::newRow("CA file for plain MQTT")
        << "mqtt" << QStringList{"--mqtt-cafile", "ca.pem"}
        << "vq742-cli: --mqtt-cafile needs a TLS broker address, mqtts://";
    // Uses mqtts, as the refusal of the row above would otherwise come into play and the missing
    // file would not be what is tested.
    QTest::newRow("missing CA file")
        << "mqtts" << QStringList{"--mqtt-cafile", "missing/ca.pem"}
        << "vq742-cli: --mqtt-cafile missing/ca.pem: No such file or directory";
}

void CliMqttEndToEndTest::refusedBeforeAnythingIsSent()
{
    QFETCH(QString, scheme);
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // The files named by the first two rows are really there, so those refusals come from the
    // combination of options and not from a missing file.
    QVERIFY(!writeFile(dir.filePath("password"), "s3cret\n", OwnerOnly).isEmpty());
    QVERIFY(QFile::copy(QDir(m_certificates.path()).filePath("ca.pem"), dir.filePath("ca.pem")));
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    Cli cli;
    // Has to be set before the start; run.csv and the paths in `options` are relative to it.
    cli.process().setWorkingDirectory(dir.path());
    cli.start(QStringList{"log", "--port", sim.linkPath(), "--duration", "1s", "-o", "run.csv",
                          "--mqtt",
                          QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(broker.port())} +
              options);
    QVERIFY(cli.finished());
    QCOMPARE(cli.process().exitCode(), 1);
    // Compared whole, so a further message or warning fails the test as well.
    QCOMPARE(QString::fromUtf8(cli.errors()), said + u'\n');
    QVERIFY(!QFile::exists(dir.filePath("run.csv")));
    // The broker is running, so a connection made before the refusal would have been counted.
    QCOMPARE(broker.connectionsSeen(), 0);
}

void CliMqttEndToEndTest::passwordFileOthersMayRead_data()
{
    // The permissions travel as a plain int and are turned back into QFile::Permissions when the
    // file is written.
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("warned");
    QTest::newRow("owner only") << int(OwnerOnly) << false;
    QTest::newRow("group may read") << int(OwnerOnly | QFile::ReadGroup) << true;
    QTest::newRow("anyone may read")
        << int(OwnerOnly | QFile::ReadGroup | QFile::ReadOther) << true;
}

void CliMqttEndToEndTest::passwordFileOthersMayRead()
{
    QFETCH(int, permissions);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    const QString password =
        writeFile(dir.filePath("password"), "s3cret\n", QFile::Permissions(permissions));
    QVERIFY(!password.isEmpty());
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    // The file holds "s3cret" and a line break, the broker expects "s3cret" alone, so connecting
    // also shows that the line break is not taken as part of the password.
    QVERIFY(broker.requireLogin(QStringLiteral("logger"), QStringLiteral("s3cret")));
    QVERIFY(broker.start());
    Cli cli;
    cli.start({"log", "--port", sim.linkPath(), "--interval", "200ms", "--duration", "1s", "-o",
               dir.filePath("run.csv"), "--mqtt", broker.address(), "--mqtt-user", "logger",
               "--mqtt-password-file", password});
    QVERIFY(cli.finished());
    QVERIFY2(cli.process().exitCode() == 0, cli.errors().constData());
    // Still used: a warning, no refusal.
    QVERIFY2(cli.linesWith("MQTT connected") == 1, cli.errors().constData());
    const QByteArray warning = "vq742-cli: --mqtt-password-file " + password.toUtf8() +
                               ": readable by other users; chmod 600 it";
    QVERIFY2(cli.linesWith(warning) == (warned ? 1 : 0), cli.errors().constData());
    // The bare word as well as the full line: in the owner-only row this also catches a warning in
    // other words about who can read the file.
    QVERIFY2(cli.linesWith("readable") == (warned ? 1 : 0), cli.errors().constData());
}

// log --plot starts vq742-plot beside it: here a stand-in that notes its environment and hands
// over to the real one.
void CliMqttEndToEndTest::plotHelperGetsNoPassword()
{
    QTemporaryDir dir;
    const QDir bin(dir.filePath("bin"));
    QVERIFY(QDir().mkpath(bin.path()));
    // The program with its serial-port and MQTT modules, as a copy of it elsewhere would be.
    const QDir built = QFileInfo(cliPath()).dir();
    const QString cli = bin.filePath("vq742-cli");
    // QFile::copy() takes the permissions along, so the copy can be run.
    QVERIFY(QFile::copy(cliPath(), cli));
    for (const QString &module : built.entryList({"vq742-serialport*", "vq742-mqtt*"}, QDir::Files))
        QVERIFY(QFile::copy(built.filePath(module), bin.filePath(module)));
    const QString realHelper = built.filePath("vq742-plot");
    const QString seen = dir.filePath("helper-environment");
    // The script writes its environment to `seen`, then exec replaces the shell with the real
    // helper and the same arguments, so the caller gets the real helper's exit status. It needs
    // the owner's execute bit to be started.
    QVERIFY(!writeFile(bin.filePath("vq742-plot"),
                       QStringLiteral("#!/bin/sh\nenv > '%1'\nexec '%2' \"$@\"\n")
                           .arg(seen, realHelper)
                           .toUtf8(),
                       OwnerOnly | QFile::ExeOwner)
                 .isEmpty());

    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.requireLogin(QStringLiteral("logger"), QStringLiteral("s3cret")));
    QVERIFY(broker.start());
    Cli log;
    // setProcessEnvironment() replaces the whole environment, so the password is added to a copy
    // of the test's own; PATH and the rest stay as they were.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VQ742_MQTT_PASSWORD"), QStringLiteral("s3cret"));
    log.process().setProcessEnvironment(environment);
    log.start({"log", "--port", sim.linkPath(), "--interval", "200ms", "--duration", "1s", "-o",
               dir.filePath("run.csv"), "--plot", dir.filePath("run.png"), "--mqtt",
               broker.address(), "--mqtt-user", "logger"},
              cli);
    QVERIFY(log.finished());
    QVERIFY2(log.process().exitCode() == 0, log.errors().constData());
    // The logger had the password, and the helper drew the picture.
    QVERIFY2(log.linesWith("MQTT connected") == 1, log.errors().constData());
    QVERIFY(QFile::exists(dir.filePath("run.png")));
    QFile file(seen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray helperEnvironment = file.readAll();
    // Shows that the file really holds an environment. Without this, an empty file would pass the
    // two checks below.
    QVERIFY(helperEnvironment.contains("PATH="));
    QVERIFY(!helperEnvironment.contains("VQ742_MQTT_PASSWORD"));
    // Looks for the value too, in case it is handed on under another variable name.
    QVERIFY(!helperEnvironment.contains("s3cret"));
}

// A copy of the program with its serial-port module but not its MQTT module, as on a PC without
// libmosquitto: it reads as ever, and a log to a broker is refused, saying why, before anything
// is sent or written.
void CliMqttEndToEndTest::withoutItsMqttModule()
{
    // The check below expects the module to be missing, which it is not when the copy can load an
    // installed one.
    if (QFileInfo::exists(QStringLiteral("/usr/lib/vq742/modules/vq742-mqtt.so")))
        QSKIP("a package is installed here, whose module a copy of the program finds");
    QTemporaryDir dir;
    const QDir bin(dir.filePath("bin"));
    QVERIFY(QDir().mkpath(bin.path()));
    const QDir built = QFileInfo(cliPath()).dir();
    const QString copy = bin.filePath("vq742-cli");
    QVERIFY(QFile::copy(cliPath(), copy));
    // Copies the serial-port module alone; that vq742-mqtt is absent from `bin` is the condition
    // under test.
    for (const QString &module : built.entryList({"vq742-serialport*"}, QDir::Files))
        QVERIFY(QFile::copy(built.filePath(module), bin.filePath(module)));
    SimulatorProcess sim(dir.path(), 1, {"--baud", "115200", "--pace", "off"});
    QVERIFY(sim.start());
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());

    // A command without MQTT options must work as usual, which shows that the module is not needed
    // just to start the program.
    Cli read;
    read.start({"read", "who", "--port", sim.linkPath(), "--format", "csv"}, copy);
    QVERIFY(read.finished());
    QVERIFY2(read.process().exitCode() == 0, read.errors().constData());
    QVERIFY(read.process().readAllStandardOutput().contains("VQ742 TEMP/HUMI CONTROLLER"));

    Cli log;
    log.process().setWorkingDirectory(dir.path());
    log.start({"log", "--port", sim.linkPath(), "--duration", "1s", "-o", "run.csv", "--mqtt",
               broker.address()},
              copy);
    QVERIFY(log.finished());
    QCOMPARE(log.process().exitCode(), 1);
    const QByteArray said = log.errors();
    // The end of the message is the loader's own and is not compared. It must name the module's
    // path in `bin`, given here without a file suffix so that one may follow.
    QVERIFY2(said.startsWith("vq742-cli: --mqtt: MQTT is not available: the MQTT module could "
                             "not be loaded: ") &&
                 said.contains(bin.filePath("vq742-mqtt").toUtf8()),
             said.constData());
    // One line break in all, and it is the last character: the refusal is exactly one line.
    QCOMPARE(said.count('\n'), 1);
    QVERIFY(said.endsWith('\n'));
    QVERIFY(!QFile::exists(dir.filePath("run.csv")));
    QCOMPARE(broker.connectionsSeen(), 0);
}

// The class is declared in this .cpp file, so the code moc generates for it has to be included
// here, after the class.
QTEST_MAIN(CliMqttEndToEndTest)
#include "CliMqttEndToEndTest.moc"
