/*
 * Runs the outbox against a real mosquitto broker and lets a second client, the recorder, note
 * what is delivered. Payloads are running numbers, so a lost, doubled or swapped message shows
 * when two lists are compared. The broker is restarted, paused or made to ask for a login to see
 * what the outbox keeps, drops and reports. Connection and delivery happen in the background,
 * which is why results are awaited with the QTRY macros, whose waiting also runs the event loop.
 * The last two tests check settings and addresses without starting a broker.
 */
#include "logging/MqttOutbox.h"
#include "MosquittoBroker.h"
#include "MqttRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class MqttOutboxTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyMessageArrivesOnceInOrder();
    void brokerRestartLosesAndDoublesNothing();
    void fullOutboxDropsItsOldestWaiting();
    void fullOutboxKeepsWhatTheLibraryHolds_data();
    void fullOutboxKeepsWhatTheLibraryHolds();
    void stateIsOnlineThenOffline();
    void loginTheBrokerAsks_data();
    void loginTheBrokerAsks();
    void settingsRefused_data();
    void settingsRefused();
    void brokerAddresses_data();
    void brokerAddresses();
};

namespace {
// The default limit is far above what these tests publish, so messages are dropped only where a
// test passes a smaller one.
MqttSettings settingsFor(const MosquittoBroker &broker, int queueLimit = 10000)
{
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.topic = QStringLiteral("lab/chamber3");
    settings.queueLimit = queueLimit;
    return settings;
}

// `to` is left out: numbered(10, 40) is the 30 payloads "10" to "39". With equal bounds the list
// is empty, which the test with a limit of one relies on.
QList<QByteArray> numbered(int from, int to)
{
    QList<QByteArray> list;
    for (int i = from; i < to; ++i)
        list.append(QByteArray::number(i));
    return list;
}

// The full topic as a subscriber sees it. The tests publish to "1/present" and the outbox puts the
// topic from the settings in front.
const QString Present = QStringLiteral("lab/chamber3/1/present");
} // namespace

// A missing broker fails the run instead of skipping it, so it cannot be mistaken for a pass.
void MqttOutboxTest::initTestCase()
{
    if (MosquittoBroker::executablePath().isEmpty())
        QFAIL("mosquitto is not installed (tools/deps.sh installs it)");
}

void MqttOutboxTest::everyMessageArrivesOnceInOrder()
{
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    MqttOutbox outbox(settingsFor(broker));
    QString error;
    QVERIFY2(outbox.start(&error), qPrintable(error));
    // More than the library is handed at once, so that the outbox's own queue is used.
    for (const QByteArray &payload : numbered(0, 200))
        outbox.publish(QStringLiteral("1/present"), payload);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads(Present).size(), 200, 10000);
    QCOMPARE(recorder.payloads(Present), numbered(0, 200));
    // waiting() also counts messages the library has sent but the broker has not yet acknowledged,
    // so it can reach 0 a moment after the recorder has the last one.
    QTRY_COMPARE(outbox.waiting(), 0);
    QCOMPARE(outbox.dropped(), 0);
}

void MqttOutboxTest::brokerRestartLosesAndDoublesNothing()
{
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    auto recorder = std::make_unique<MqttRecorder>(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder->start());
    MqttOutbox outbox(settingsFor(broker));
    QSignalSpy connection(&outbox, &MqttOutbox::connectionChanged);
    QString error;
    QVERIFY2(outbox.start(&error), qPrintable(error));
    QTRY_VERIFY(outbox.isConnected());
    for (const QByteArray &payload : numbered(0, 10))
        outbox.publish(QStringLiteral("1/present"), payload);
    // All ten have to be delivered before the broker stops, or the rest would arrive after the
    // restart and upset the counts below.
    QTRY_COMPARE_WITH_TIMEOUT(recorder->payloads(Present).size(), 10, 10000);

    broker.stop();
    // Copied before the recorder is destroyed. What the second recorder gets is added to it later,
    // and the two parts together must be 0 to 49 without a gap or a repeat.
    QList<QByteArray> received = recorder->payloads(Present);
    recorder.reset();
    // The outbox has to notice the loss first. Messages published before that could still be
    // handed to the library as if the connection stood.
    QTRY_VERIFY_WITH_TIMEOUT(!outbox.isConnected(), 10000);
    for (const QByteArray &payload : numbered(10, 40))
        outbox.publish(QStringLiteral("1/present"), payload);
    QCOMPARE(outbox.waiting(), 30);

    // The restarted broker knows nothing of the time before; a subscriber is there before
    // the outbox tries again.
    QVERIFY(broker.start());
    MqttRecorder after(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(after.start());
    QTRY_VERIFY_WITH_TIMEOUT(outbox.isConnected(), 20000);
    for (const QByteArray &payload : numbered(40, 50))
        outbox.publish(QStringLiteral("1/present"), payload);
    // 30 messages kept while the broker was away and the 10 published after it came back.
    QTRY_COMPARE_WITH_TIMEOUT(after.payloads(Present).size(), 40, 20000);
    received += after.payloads(Present);
    QCOMPARE(received, numbered(0, 50));
    QTRY_COMPARE(outbox.waiting(), 0);
    // Lost, then back: said once each.
    QVERIFY(connection.size() >= 3);
    QCOMPARE(connection.last().at(0).toBool(), true);
}

void MqttOutboxTest::fullOutboxDropsItsOldestWaiting()
{
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    // With the broker stopped nothing can leave the outbox, so the counts below are exact. start()
    // must succeed all the same: it does not wait for a connection.
    broker.stop();
    MqttOutbox outbox(settingsFor(broker, 25));
    QSignalSpy overflow(&outbox, &MqttOutbox::overflowed);
    QString error;
    QVERIFY2(outbox.start(&error), qPrintable(error));
    for (const QByteArray &payload : numbered(0, 40))
        outbox.publish(QStringLiteral("1/present"), payload);
    QCOMPARE(outbox.waiting(), 25);
    // 40 messages for 25 places: 0 to 14 are given up one at a time, with a signal for each, and
    // 15 to 39 remain.
    QCOMPARE(outbox.dropped(), 15);
    QCOMPARE(overflow.size(), 15);
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    // The subscription has to be in place before the outbox tries again. A later subscriber would
    // get only the last message, the one the broker retains.
    QVERIFY(recorder.start());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads(Present).size(), 25, 20000);
    QCOMPARE(recorder.payloads(Present), numbered(15, 40));
}

void MqttOutboxTest::fullOutboxKeepsWhatTheLibraryHolds_data()
{
    QTest::addColumn<int>("limit");
    // How many of the messages the library has taken when the outbox is full. With a limit of 10
    // it is 9, which leaves one place where newer messages can replace each other; with a limit of
    // 1 the only place is taken by the library.
    QTest::addColumn<int>("inFlight");
    QTest::newRow("limit above the window") << 25 << MqttOutbox::InflightLimit;
    QTest::newRow("limit below the window") << 10 << 9;
    QTest::newRow("limit of one") << 1 << 1;
}

// A broker that acknowledges nothing: the library holds the oldest, the rest wait.
void MqttOutboxTest::fullOutboxKeepsWhatTheLibraryHolds()
{
    QFETCH(int, limit);
    QFETCH(int, inFlight);
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    MqttOutbox outbox(settingsFor(broker, limit));
    QString error;
    QVERIFY2(outbox.start(&error), qPrintable(error));
    // Waits until the connection is up and its first message is through. With the broker paused
    // before that, the library would not be holding the numbered messages.
    QTRY_COMPARE(recorder.payloads(QStringLiteral("lab/chamber3/state")),
                 QList<QByteArray>{"online"});
    QVERIFY(broker.pause());
    for (const QByteArray &payload : numbered(0, 60))
        outbox.publish(QStringLiteral("1/present"), payload);
    QCOMPARE(outbox.inFlight(), inFlight);
    QCOMPARE(outbox.waiting(), limit);
    QCOMPARE(outbox.dropped(), 60 - limit);

    QVERIFY(broker.resume());
    QTRY_COMPARE_WITH_TIMEOUT(outbox.waiting(), 0, 10000);
    // The held ones from the start, then the newest that waited; nothing the library held was
    // given up for a newer one.
    const QList<QByteArray> expected = numbered(0, inFlight) + numbered(60 - limit + inFlight, 60);
    QTRY_COMPARE(recorder.payloads(Present).size(), expected.size());
    QCOMPARE(recorder.payloads(Present), expected);
}

void MqttOutboxTest::stateIsOnlineThenOffline()
{
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttRecorder recorder(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(recorder.start());
    const QString state = QStringLiteral("lab/chamber3/state");
    {
        MqttOutbox outbox(settingsFor(broker));
        QString error;
        QVERIFY2(outbox.start(&error), qPrintable(error));
        QTRY_COMPARE(recorder.payloads(state), QList<QByteArray>{"online"});
        outbox.publish(QStringLiteral("1/present"), "last");
        // Waits up to five seconds for what is still unsent, and returns true only when it got
        // through. The block then ends and destroys the outbox, so "offline" is expected after it.
        QVERIFY(outbox.finish(5000));
    }
    QTRY_COMPARE(recorder.payloads(state), (QList<QByteArray>{"online", "offline"}));
    QCOMPARE(recorder.payloads(Present), QList<QByteArray>{"last"});
    // Retained: a subscriber that comes later learns the state and the last reading at once.
    MqttRecorder later(broker.port(), QStringLiteral("lab/#"));
    QVERIFY(later.start());
    // A broker retains one message for each topic, so "online" has been replaced by "offline" and
    // two messages are left.
    QTRY_COMPARE(later.messages().size(), 2);
    for (const MqttRecorder::Message &message : later.messages()) {
        QVERIFY(message.retained);
        QCOMPARE(message.payload, message.topic == state ? QByteArray("offline") : "last");
    }
}

void MqttOutboxTest::loginTheBrokerAsks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("letIn");
    QTest::newRow("right") << "logger"
                           << "s3cret pass" << true;
    QTest::newRow("wrong password") << "logger"
                                    << "guess" << false;
    // Null strings stand for a client that gives no name or password at all.
    QTest::newRow("no login") << QString() << QString() << false;
}

void MqttOutboxTest::loginTheBrokerAsks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, letIn);
    QTemporaryDir dir;
    MosquittoBroker broker(dir.path());
    // Has to come before start(), because the broker reads its login settings when it starts.
    QVERIFY(broker.requireLogin(QStringLiteral("logger"), QStringLiteral("s3cret pass")));
    QVERIFY(broker.start());
    MqttSettings settings = settingsFor(broker);
    settings.user = user;
    settings.password = password;
    MqttOutbox outbox(settings);
    QSignalSpy connection(&outbox, &MqttOutbox::connectionChanged);
    QString error;
    // True for a wrong password as well: the refusal comes from the broker later and is reported
    // by the signal, not by start().
    QVERIFY2(outbox.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(!connection.isEmpty(), 10000);
    QCOMPARE(connection.first().at(0).toBool(), letIn);
    QCOMPARE(outbox.isConnected(), letIn);
    if (letIn)
        return;
    // The text is cut before the letter in which British and American spelling differ, so either
    // wording matches.
    QVERIFY2(connection.first().at(1).toString().contains(QLatin1String("not authori")),
             qPrintable(connection.first().at(1).toString()));
    // Tried again after 1 and 2 s, refused again: said once.
    QTest::qWait(3500);
    QCOMPARE(connection.size(), 1);
}

void MqttOutboxTest::settingsRefused_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("caFile");
    // MQTT allows + and # only in subscriptions, so a topic to publish to cannot contain them.
    QTest::newRow("wildcard topic") << "lab/+" << QString();
    QTest::newRow("no topic") << QString() << QString();
    QTest::newRow("missing CA file") << "lab/chamber3"
                                     << "/nonexistent/ca.pem";
}

void MqttOutboxTest::settingsRefused()
{
    QFETCH(QString, topic);
    QFETCH(QString, caFile);
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.topic = topic;
    settings.caFile = caFile;
    MqttOutbox outbox(settings);
    QString error;
    // No broker is running here, so the refusal has to come from start() itself, unlike a wrong
    // password, which is reported only after connecting.
    QVERIFY(!outbox.start(&error));
    QVERIFY(error.startsWith(QLatin1String("MQTT")));
}

void MqttOutboxTest::brokerAddresses_data()
{
    QTest::addColumn<QString>("address");
    // An empty host marks an address that must be refused; the port and tls values in those rows
    // are not looked at. Without a port in the address, mqtt means 1883 and mqtts 8883.
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::newRow("default port") << "mqtt://broker.lab"
                                  << "broker.lab" << 1883 << false;
    QTest::newRow("port") << "mqtt://10.0.0.5:1884"
                          << "10.0.0.5" << 1884 << false;
    QTest::newRow("tls") << "mqtts://broker.lab"
                         << "broker.lab" << 8883 << true;
    // The scheme may be in capitals and a single slash may end the address, but anything after the
    // slash is refused, as the "path" row shows.
    QTest::newRow("slash") << "MQTT://broker.lab:1883/"
                           << "broker.lab" << 1883 << false;
    QTest::newRow("http") << "http://broker.lab" << QString() << 0 << false;
    QTest::newRow("no host") << "mqtt://:1883" << QString() << 0 << false;
    QTest::newRow("path") << "mqtt://broker.lab/topic" << QString() << 0 << false;
    QTest::newRow("login in address") << "mqtt://user:pw@broker.lab" << QString() << 0 << false;
    QTest::newRow("bare host") << "broker.lab" << QString() << 0 << false;
}

void MqttOutboxTest::brokerAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QString error;
    const std::optional<MqttSettings> settings = parseMqttAddress(address, &error);
    if (host.isEmpty()) {
        QVERIFY(!settings);
        // The message repeats the address as it was given, so the user can see which one was
        // refused.
        QVERIFY(error.contains(address));
        return;
    }
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->host, host);
    QCOMPARE(settings->port, port);
    QCOMPARE(settings->tls, tls);
}

// The outbox's signals need an event loop, which the QCoreApplication made here provides without a
// display.
QTEST_GUILESS_MAIN(MqttOutboxTest)
#include "MqttOutboxTest.moc"
