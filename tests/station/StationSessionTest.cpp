#include "station/StationSession.h"
#include "FakeSerialLink.h"
#include "ProgramDataReplies.h"
#include "link/Frame.h"
#include "link/RegisterCommand.h"
#include "programdata/PatternFrames.h"
#include "programdata/PatternRegisters.h"

#include <QSignalSpy>
#include <QTest>

namespace {
using ProgramDataReplies::rpdReply;
using ProgramDataReplies::wpdAck;

QList<quint16> patternWords(quint16 first)
{
    QList<quint16> words;
    for (int i = 0; i < PatternRegisterCount; ++i)
        words << quint16(first + i);
    return words;
}
} // namespace

// The windows' station client: one request on the line at a time, each with the command
// line's retries, ended by one signal; a failure or a cancel drops what is queued.
class StationSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestsGoOneAfterAnother();
    void retriesUntilAGoodReply_data();
    void retriesUntilAGoodReply();
    void failureDropsTheQueue();
    void lostPortEndsAtOnce();
    void refusedWriteEndsAsLost();
    void cancelLetsTheRequestOnTheLineEnd_data();
    void cancelLetsTheRequestOnTheLineEnd();
    void identifyTakesTheFirmware();

private:
    FakeSerialLink *m_port = nullptr;
    Exchange *m_exchange = nullptr;
    StationSession *m_session = nullptr;
    // What the session's signals told, in order.
    struct Told
    {
        QStringList events;
        QList<BlockValues> values;
    } m_told;
};

void StationSessionTest::init()
{
    m_port = new FakeSerialLink;
    m_port->setPortOpen(true);
    m_exchange = new Exchange(*m_port, m_port);
    m_session = new StationSession(*m_port, *m_exchange, 1, QStringLiteral("COM1"), m_port);
    // Short, so that the retries cost the test little.
    m_session->setTimeoutMs(50);
    m_told = {};
    connect(m_session, &StationSession::blockRead, this,
            [this](quint64 n, const RegisterBlock &block, const BlockValues &values) {
                m_told.events << QStringLiteral("read %1 pattern %2").arg(n).arg(block.pattern);
                m_told.values << values;
            });
    connect(
        m_session, &StationSession::written, this,
        [this](quint64 n, const RegisterBlock &, int registerNumber) {
            m_told.events << QStringLiteral("written %1 register %2").arg(n).arg(registerNumber);
        });
    connect(m_session, &StationSession::failed, this,
            [this](quint64 n, const QString &reason, bool lost) {
                m_told.events << QStringLiteral("failed %1: %2%3")
                                     .arg(n)
                                     .arg(reason, lost ? QStringLiteral(" (lost)") : QString());
            });
    connect(m_session, &StationSession::idle, this, [this] { m_told.events << "idle"; });
}

void StationSessionTest::cleanup()
{
    delete m_port;
}

void StationSessionTest::requestsGoOneAfterAnother()
{
    QCOMPARE(m_session->readBlock({RegisterKind::Rpd, 1}), 1u);
    QCOMPARE(m_session->readBlock({RegisterKind::Rpd, 2}), 2u);
    QCOMPARE(m_session->writeWord({RegisterKind::Rpd, 1}, 5, 7), 3u);
    QVERIFY(m_session->busy());
    QTRY_COMPARE(m_port->written().size(), 1);
    QCOMPARE(m_port->lastWritten(), buildRpdRequest(1, 1, AllRegisters));
    // The next waits for the reply to the first.
    QTest::qWait(20);
    QCOMPARE(m_port->written().size(), 1);
    m_port->deliver(rpdReply("0000", patternWords(100)));
    QTRY_COMPARE(m_port->written().size(), 2);
    QCOMPARE(m_port->lastWritten(), buildRpdRequest(1, 2, AllRegisters));
    m_port->deliver(rpdReply("0000", patternWords(200), "0002"));
    QTRY_COMPARE(m_port->written().size(), 3);
    const quint16 seven[] = {7};
    QCOMPARE(m_port->lastWritten(), buildWpdRequest(1, 1, 5, seven));
    m_port->deliver(wpdAck("0005"));
    QTRY_COMPARE(m_told.events, QStringList({"read 1 pattern 1", "read 2 pattern 2",
                                             "written 3 register 5", "idle"}));
    QCOMPARE(m_told.values[0].words, patternWords(100));
    QCOMPARE(m_told.values[1].words, patternWords(200));
    QVERIFY(!m_session->busy());
    QCOMPARE(m_session->requestCount(), 3);
}

void StationSessionTest::retriesUntilAGoodReply_data()
{
    QTest::addColumn<int>("retries");
    // The attempt (from 1) that gets `reply`; 0 for none.
    QTest::addColumn<int>("answered");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("sends");
    QTest::addColumn<QStringList>("events");

    const QByteArray good = rpdReply("0000", patternWords(1));
    const QStringList read = {"read 1 pattern 1", "idle"};
    const QStringList silence = {"failed 1: no reply within 50 ms", "idle"};
    QTest::newRow("first") << 2 << 1 << good << 1 << read;
    QTest::newRow("third") << 2 << 3 << good << 3 << read;
    QTest::newRow("never") << 2 << 0 << good << 3 << silence;
    QTest::newRow("no retries") << 0 << 2 << good << 1 << silence;
    // Cut short: the trailer is not where the length puts it, so it is no reply.
    QTest::newRow("cut") << 2 << 1 << good.first(good.size() - 1) << 3 << silence;
    // Another pattern's reply, as a late reply to an earlier request would be.
    QTest::newRow("other pattern")
        << 1 << 1 << rpdReply("0000", patternWords(1), "0002") << 2 << silence;
}

void StationSessionTest::retriesUntilAGoodReply()
{
    QFETCH(int, retries);
    QFETCH(int, answered);
    QFETCH(QByteArray, reply);
    QFETCH(int, sends);
    QFETCH(QStringList, events);
    m_session->setRetries(retries);
    m_session->readBlock({RegisterKind::Rpd, 1});
    for (int attempt = 1; attempt <= sends; ++attempt) {
        QTRY_COMPARE(m_port->written().size(), attempt);
        QCOMPARE(m_port->lastWritten(), buildRpdRequest(1, 1, AllRegisters));
        if (attempt == answered)
            m_port->deliver(reply);
    }
    QTRY_COMPARE(m_told.events, events);
    // Nothing is sent after the end.
    QTest::qWait(80);
    QCOMPARE(m_port->written().size(), sends);
    QCOMPARE(m_session->requestCount(), sends);
}

void StationSessionTest::failureDropsTheQueue()
{
    m_session->setRetries(0);
    m_session->readBlock({RegisterKind::Rpd, 1});
    m_session->readBlock({RegisterKind::Rpd, 2});
    QTRY_COMPARE(m_told.events, QStringList({"failed 1: no reply within 50 ms", "idle"}));
    QTest::qWait(80);
    QCOMPARE(m_port->written().size(), 1);
    // The session takes new requests afterwards.
    m_session->readBlock({RegisterKind::Rpd, 3});
    QTRY_COMPARE(m_port->written().size(), 2);
    QCOMPARE(m_port->lastWritten(), buildRpdRequest(1, 3, AllRegisters));
}

void StationSessionTest::lostPortEndsAtOnce()
{
    m_session->readBlock({RegisterKind::Rpd, 1});
    m_session->readBlock({RegisterKind::Rpd, 2});
    QTRY_COMPARE(m_port->written().size(), 1);
    m_port->loseDevice(QStringLiteral("device unplugged"));
    QCOMPARE(m_told.events,
             QStringList({"failed 1: port COM1 lost: device unplugged (lost)", "idle"}));
    // No retry, and no time-out afterwards.
    QTest::qWait(80);
    QCOMPARE(m_port->written().size(), 1);
    QCOMPARE(m_told.events.size(), 2);
    // A request on a closed port fails as lost without being sent.
    m_session->readBlock({RegisterKind::Rpd, 3});
    QTRY_COMPARE(m_told.events.size(), 4);
    QCOMPARE(m_told.events[2], "failed 3: port COM1 lost: device unplugged (lost)");
    QCOMPARE(m_port->written().size(), 1);
}

// A write the device refuses closes the port in the middle of the send: the request ends once,
// as lost, and the next one finds the port closed.
void StationSessionTest::refusedWriteEndsAsLost()
{
    m_port->refuseWrites(QStringLiteral("Input/output error"));
    m_session->readBlock({RegisterKind::Rpd, 1});
    m_session->readBlock({RegisterKind::Rpd, 2});
    const QString lost = QStringLiteral(": port COM1 lost: Input/output error (lost)");
    QTRY_COMPARE(m_told.events,
                 QStringList({"failed 1" + lost, "idle", "failed 2" + lost, "idle"}));
    QTest::qWait(80);
    QCOMPARE(m_told.events.size(), 4);
    QVERIFY(!m_session->busy());
}

void StationSessionTest::cancelLetsTheRequestOnTheLineEnd_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("answered") << "answered" << QStringList{"read 1 pattern 1", "idle"};
    QTest::newRow("silent") << "silent" << QStringList{"failed 1: interrupted", "idle"};
    // The reply has come and the next request is about to go: the queue still runs empty.
    QTest::newRow("between requests") << "between" << QStringList{"read 1 pattern 1", "idle"};
}

void StationSessionTest::cancelLetsTheRequestOnTheLineEnd()
{
    QFETCH(QString, when);
    QFETCH(QStringList, events);
    m_session->readBlock({RegisterKind::Rpd, 1});
    m_session->readBlock({RegisterKind::Rpd, 2});
    m_session->readBlock({RegisterKind::Rpd, 3});
    QTRY_COMPARE(m_port->written().size(), 1);
    if (when == QLatin1String("between"))
        m_port->deliver(rpdReply("0000", patternWords(1)));
    m_session->cancel();
    QVERIFY(m_session->busy() || when == QLatin1String("between"));
    if (when == QLatin1String("answered"))
        m_port->deliver(rpdReply("0000", patternWords(1)));
    QTRY_COMPARE(m_told.events, events);
    QTest::qWait(80);
    // Neither a retry nor the requests queued behind it went out.
    QCOMPARE(m_port->written().size(), 1);
    QCOMPARE(m_told.events, events);
    QVERIFY(!m_session->busy());
}

void StationSessionTest::identifyTakesTheFirmware()
{
    QSignalSpy identified(m_session, &StationSession::identified);
    m_session->identify();
    QTRY_COMPARE(m_port->written().size(), 1);
    QCOMPARE(m_port->lastWritten(), buildRequestFrame(1, "WHO"));
    m_port->deliver("\x02"
                    "001WHO,OK,VQ742 TEMP/HUMI CONTROLLER F/W V1.60\x03\r\n");
    QTRY_COMPARE(identified.count(), 1);
    const auto id = identified.first().at(1).value<Identification>();
    QCOMPARE(id.firmwareText, QStringLiteral("1.60"));
    QCOMPARE(m_session->firmware(), 1.6);
    // The firmware shapes the requests after it: 300 patterns.
    QCOMPARE(m_session->limits().patterns, 300);
}

QTEST_MAIN(StationSessionTest)
#include "StationSessionTest.moc"
