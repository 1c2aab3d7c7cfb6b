// The simulator on a real pseudo-terminal, reached through its link with a plain serial port.
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QByteArray frame(const char *station, const char *command, const QByteArray &fields = {})
{
    return QByteArray(1, '\x02') + station + command + fields + "\x03\r\n";
}

// Reads until `length` bytes have come, or, with length 0, until a chunk ends in LF; `readEnds`
// gets where each read ended. The deadline only keeps a broken simulator from hanging the test.
QByteArray receive(QSerialPort &port, int length, QList<qsizetype> *readEnds = nullptr)
{
    QByteArray data;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (length > 0 ? data.size() >= length : data.endsWith('\n'))
            break;
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(deadline.remainingTime())))
            break;
        data += port.readAll();
        if (readEnds)
            readEnds->append(data.size());
    }
    return data;
}

} // namespace

class TestSimSmoke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repliesOverThePty_data();
    void repliesOverThePty();
    void replyTakesTheWireTimeBothWays_data();
    void replyTakesTheWireTimeBothWays();
    void otherStationsAreIgnored();
    void faultsFromTheControlFile();
    void newFaultsOverThePty_data();
    void newFaultsOverThePty();
    void echoOverThePty_data();
    void echoOverThePty();
    void hangUpWithNoWayBackEndsTheSimulator();
    void linksIntoAFolderItMakes();

private:
    bool openPort(qint32 baud = 115200);

    QTemporaryDir m_dir;
    std::unique_ptr<SimulatorProcess> m_sim;
    QSerialPort m_port;
};

void TestSimSmoke::init()
{
    QVERIFY(m_dir.isValid());
    m_sim = std::make_unique<SimulatorProcess>(
        m_dir.path(), 3, QStringList{"--station", "1,485", "--firmware", "2.09"});
    QVERIFY(m_sim->start());
    QVERIFY(openPort());
}

void TestSimSmoke::cleanup()
{
    m_port.close();
    m_sim.reset();
    QVERIFY(!QFileInfo::exists(m_dir.filePath("COM3")));
}

bool TestSimSmoke::openPort(qint32 baud)
{
    m_port.close();
    m_port.setPortName(m_sim->linkPath());
    m_port.setBaudRate(baud);
    return m_port.open(QIODevice::ReadWrite);
}

void TestSimSmoke::repliesOverThePty_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");

    QTest::newRow("RRP all") << 115200 << frame("485", "RRP", ",0000") << 45;
    QTest::newRow("RUP all at 9600") << 9600 << frame("001", "RUP", ",0000") << 1003;
    QTest::newRow("RTD all") << 115200 << frame("001", "RTD", ",0000") << 9038;
    QTest::newRow("RCS") << 115200 << frame("001", "RCS") << 76814;
}

void TestSimSmoke::repliesOverThePty()
{
    QFETCH(int, baud);
    QFETCH(QByteArray, request);
    QFETCH(int, length);
    QVERIFY(openPort(baud));

    m_port.write(frame("001", "WHO"));
    const QByteArray who = receive(m_port, 0);
    QVERIFY(who.startsWith(QByteArray("\x02"
                                      "001WHO,OK,")));
    QVERIFY(who.contains(" F/W V2.09\x03\r\n"));

    m_port.write(request);
    QList<qsizetype> reads;
    const QByteArray reply = receive(m_port, length, &reads);
    QCOMPARE(reply.size(), length);
    QCOMPARE(reply.left(7), request.left(7));
    QVERIFY(reply.endsWith("\x03\r\n"));
    // Paced at the line's speed, a long reply cannot arrive in one piece.
    if (length > 1000)
        QVERIFY(reads.size() > 1);
}

void TestSimSmoke::replyTakesTheWireTimeBothWays_data()
{
    QTest::addColumn<QString>("pace");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replyLength");

    // The reply fits in one piece of the pacing.
    QTest::newRow("WHO at 115200") << "115200" << frame("001", "WHO") << 50;
    QTest::newRow("RRP at 1200") << "1200" << frame("001", "RRP", ",0010") << 21;
    // The pseudo-terminal hands the request over at once, as the program wrote it.
    QTest::newRow("RRP at the line's 1200") << "line" << frame("001", "RRP", ",0010") << 21;
}

void TestSimSmoke::replyTakesTheWireTimeBothWays()
{
    QFETCH(QString, pace);
    QFETCH(QByteArray, request);
    QFETCH(int, replyLength);
    m_port.close();
    m_sim.reset();
    m_sim = std::make_unique<SimulatorProcess>(m_dir.path(), 3, QStringList{"--pace", pace});
    QVERIFY(m_sim->start());
    const int baud = pace == QLatin1String("line") ? 1200 : pace.toInt();
    QVERIFY(openPort(baud));

    // A UART takes 10 bits a byte to bring the request in, and then the reply: no reply byte
    // comes sooner than the request's wire time, nor the whole reply sooner than both.
    const auto wireNs = [baud](qsizetype bytes) {
        return qint64(bytes) * 10 * 1'000'000'000 / baud;
    };
    QElapsedTimer clock;
    clock.start();
    m_port.write(request);
    QVERIFY(m_port.waitForBytesWritten(5000));
    QVERIFY(m_port.waitForReadyRead(5000));
    const qint64 firstByteNs = clock.nsecsElapsed();
    const QByteArray reply = receive(m_port, replyLength);
    const qint64 lastByteNs = clock.nsecsElapsed();
    QCOMPARE(reply.size(), replyLength);
    QCOMPARE(reply.left(7), request.left(7));
    QVERIFY2(firstByteNs >= wireNs(request.size()),
             qPrintable(QStringLiteral("first byte after %1 ns, the request's wire time %2 ns")
                            .arg(firstByteNs)
                            .arg(wireNs(request.size()))));
    QVERIFY2(lastByteNs >= wireNs(request.size() + replyLength),
             qPrintable(QStringLiteral("last byte after %1 ns, the wire time both ways %2 ns")
                            .arg(lastByteNs)
                            .arg(wireNs(request.size() + replyLength))));
}

void TestSimSmoke::otherStationsAreIgnored()
{
    // Only the second request is answered, so the first bytes to come are its reply.
    m_port.write(frame("002", "WHO") + frame("001", "RRP", ",0010"));
    const QByteArray reply = receive(m_port, 21);
    QCOMPARE(reply.left(11), QByteArray("\x02"
                                        "001RRP,OK,"));
    QCOMPARE(reply.size(), 21);
}

void TestSimSmoke::faultsFromTheControlFile()
{
    const QByteArray request = frame("001", "RPD", ",0001,0000");
    QVERIFY(m_sim->setFaults({"once RPD garbage 3"}));
    m_port.write(request);
    const QByteArray noisy = receive(m_port, 189);
    QCOMPARE(noisy.size(), 189);
    QVERIFY(!noisy.left(3).contains('\x02'));
    QCOMPARE(noisy.mid(3, 7), request.left(7));

    // A hang-up part-way through takes the line away; the link then leads to a fresh one.
    QVERIFY(m_sim->setFaults({"once hangup 30"}));
    m_port.write(request);
    receive(m_port, 186);
    // The port reports a read or resource error, depending on when it notices.
    QTRY_VERIFY_WITH_TIMEOUT(m_port.error() != QSerialPort::NoError, 30000);
    QVERIFY(openPort());
    m_port.write(request);
    QCOMPARE(receive(m_port, 186).size(), 186);
}

void TestSimSmoke::newFaultsOverThePty_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("sent");

    const QByteArray wsd = frame("001", "WSD", ",0001,0002,0001,\x30\xD4");
    const QByteArray wtd = frame("001", "WTD", ",0012,ABC" + QByteArray(26, '\0'));
    QTest::newRow("one byte short") << "once WSD short 1" << wsd
                                    << QByteArray("\x02"
                                                  "001WSD,OK,0001,0002,0001\x03\r");
    QTest::newRow("double") << "once WTD double" << wtd
                            << QByteArray("\x02"
                                          "001WTD,OK,0012\x03\r\n"
                                          "\x02"
                                          "001WTD,OK,0012\x03\r\n");
    QTest::newRow("other station") << "once WTD station 485" << wtd
                                   << QByteArray("\x02"
                                                 "485WTD,OK,0012\x03\r\n");
    QTest::newRow("other command")
        << "once WPD command RPD" << frame("001", "WPD", QByteArray(",0012,0071,\x7F\x26"))
        << QByteArray("\x02"
                      "001RPD,OK,0012,0071\x03\r\n");
    QTest::newRow("stx and lf in a write reply") << "once WSD stx-lf-in-data" << wsd
                                                 << QByteArray("\x02"
                                                               "001WSD,OK,0001,0\n\x02"
                                                               "2,0001\x03\r\n");
}

void TestSimSmoke::newFaultsOverThePty()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, sent);
    // A plain request follows, so that its reply marks where the spoiled one ended.
    const QByteArray next = frame("001", "RRP", ",0010");
    QVERIFY(m_sim->setFaults({fault}));
    m_port.write(request);
    QVERIFY(m_port.waitForBytesWritten(5000));
    const QByteArray first = receive(m_port, int(sent.size()));
    m_port.write(next);
    const QByteArray rest = receive(m_port, 21);
    QCOMPARE(first, sent);
    QCOMPARE(rest.left(11), QByteArray("\x02"
                                       "001RRP,OK,"));
    QCOMPARE(rest.size(), 21);
}

void TestSimSmoke::echoOverThePty_data()
{
    QTest::addColumn<bool>("echoOn");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<QByteArray>("replyStart");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<QList<qsizetype>>("pieceEnds");

    using P = QList<qsizetype>;
    const QByteArray rrp = frame("001", "RRP", ",0010");
    const QByteArray rrpReply = "\x02"
                                "001RRP,OK,0010,";
    const QByteArray rrpDamaged = frame("001", "RRP", ",0011");
    const QByteArray rcv = frame("001", "RCV");
    const QByteArray rcvDamaged = rcv.chopped(1) + '\x0B';
    const QByteArray other = frame("002", "WHO");
    const QByteArray otherDamaged = other.chopped(1) + '\x0B';

    QTest::newRow("answered") << true << QStringList{} << rrp << rrp << rrpReply << 21 << P{};
    QTest::newRow("another station's request")
        << true << QStringList{} << other << other << QByteArray() << 0 << P{};
    QTest::newRow("no reply by fault")
        << true << QStringList{"once RRP noreply"} << rrp << rrp << QByteArray() << 0 << P{};
    // The reply's faults count from the reply's first byte, after the echo.
    QTest::newRow("reply cut") << true << QStringList{"once RRP cut 12"} << rrp << rrp
                               << rrpReply.left(12) << 12 << P{};
    // The controller heard the request right: it answers for register 10.
    QTest::newRow("damaged") << true << QStringList{"once RRP echo-damage"} << rrp << rrpDamaged
                             << rrpReply << 21 << P{};
    QTest::newRow("damaged LF") << true << QStringList{"once echo-damage"} << rcv << rcvDamaged
                                << QByteArray("\x02"
                                              "001RCV,OK,")
                                << 59 << P{};
    QTest::newRow("another station's request damaged")
        << true << QStringList{"once echo-damage"} << other << otherDamaged << QByteArray() << 0
        << P{};
    QTest::newRow("in pieces") << true << QStringList{"once RRP echo-chunks 4,6 250"} << rrp << rrp
                               << rrpReply << 21 << P{4, 10};
    QTest::newRow("echo fault without --echo") << false << QStringList{"once RRP echo-damage"}
                                               << rrp << QByteArray() << rrpReply << 21 << P{};
}

void TestSimSmoke::echoOverThePty()
{
    QFETCH(bool, echoOn);
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, echo);
    QFETCH(QByteArray, replyStart);
    QFETCH(int, replyLength);
    QFETCH(QList<qsizetype>, pieceEnds);
    if (echoOn) {
        m_port.close();
        m_sim.reset();
        m_sim = std::make_unique<SimulatorProcess>(
            m_dir.path(), 3, QStringList{"--station", "1,485", "--firmware", "2.09", "--echo"});
        QVERIFY(m_sim->start());
        QVERIFY(openPort());
    }
    QVERIFY(m_sim->setFaults(faults));

    m_port.write(request);
    QVERIFY(m_port.waitForBytesWritten(5000));
    QList<qsizetype> reads;
    const QByteArray got = receive(m_port, int(echo.size()) + replyLength, &reads);
    QCOMPARE(got.left(echo.size()), echo);
    QCOMPARE(got.size(), echo.size() + replyLength);
    QVERIFY(got.mid(echo.size()).startsWith(replyStart));
    if (replyLength > replyStart.size())
        QVERIFY(got.endsWith("\x03\r\n"));
    if (!pieceEnds.isEmpty()) {
        // Each piece is one write: a read may take in several, but never ends inside one, and
        // with 250 ms between them the reads cannot all miss the pauses.
        const auto inEcho = [&](qsizetype end) {
            return end < echo.size();
        };
        QVERIFY(std::any_of(reads.begin(), reads.end(), inEcho));
        for (const qsizetype end : reads) {
            if (inEcho(end))
                QVERIFY2(pieceEnds.contains(end), qPrintable(QString::number(end)));
        }
    }

    // The next request is echoed and answered plainly, so nothing else came and the fault
    // was used up.
    const QByteArray next = frame("001", "RRP", ",0010");
    const QByteArray nextEcho = echoOn ? next : QByteArray();
    m_port.write(next);
    const QByteArray rest = receive(m_port, int(nextEcho.size()) + 21);
    QCOMPARE(rest.left(nextEcho.size()), nextEcho);
    QVERIFY(rest.mid(nextEcho.size())
                .startsWith("\x02"
                            "001RRP,OK,0010,"));
    QCOMPARE(rest.size(), nextEcho.size() + 21);
    // The echo uses up a "once" echo fault; without --echo it does nothing and its line stays.
    QFile control(m_sim->controlPath());
    QVERIFY(control.open(QIODevice::ReadOnly));
    QCOMPARE(control.readAll().contains("echo-"), !echoOn);
}

void TestSimSmoke::hangUpWithNoWayBackEndsTheSimulator()
{
    // The link's folder is removed under the simulator, so after the hang-up there is
    // nowhere to link the fresh line: it must end rather than wait on a dead one.
    const QString folder = m_dir.filePath("going");
    QVERIFY(QDir().mkpath(folder));
    SimulatorProcess sim(folder, 4, {"--fault", "once WHO hangup 5"});
    const QString log = m_dir.filePath("going.log");
    sim.setErrorFile(log);
    QVERIFY(sim.start());
    QSerialPort port;
    port.setPortName(sim.linkPath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QVERIFY(QDir(folder).removeRecursively());

    port.write(frame("001", "WHO"));
    QVERIFY(port.waitForBytesWritten(5000));
    QVERIFY(sim.waitForExit(30000));
    QVERIFY(sim.exitCode() != 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("cannot open the line again"));
}

void TestSimSmoke::linksIntoAFolderItMakes()
{
    // A user's port folder that is not there yet, as ~/.config/vq742 on a fresh account.
    const QString link = m_dir.filePath("home/.config/vq742/COM3");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedChannels);
    sim.start(SimulatorProcess::executablePath(), {"--pty", "--link", link});
    QVERIFY(sim.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink() && QFileInfo::exists(link), 10000);
    QSerialPort port;
    port.setPortName(link);
    QVERIFY(port.open(QIODevice::ReadWrite));
    port.write(frame("001", "WHO"));
    QVERIFY(receive(port, 0).startsWith(QByteArray("\x02"
                                                   "001WHO,OK,")));
    port.close();
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    // It takes its link away, and leaves the folder for the user's other links.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(m_dir.filePath("home/.config/vq742")).isDir());
}

QTEST_GUILESS_MAIN(TestSimSmoke)
#include "tst_simsmoke.moc"
