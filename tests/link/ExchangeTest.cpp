#include "link/Exchange.h"
#include "FakeSerialLink.h"
#include "link/Frame.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class ExchangeTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fixedLengthWaitsForTheWholeReply();
    void partialArrivalsRearmTheTimeout();
    void silenceEndsInExactlyOneTimeout();
    void noReplyTimesOutOnce();
    void otherNotificationsAreIgnored();
    void assemblyStopsTheTimerAtTheFirstChunk();
    void countedReportsProgressAndCompletesAtItsTotal();
    void closedPortSendsNothing();
    void lateReplyIsStillHandled();

private:
    FakeSerialLink *m_port = nullptr;
    Exchange *m_exchange = nullptr;
};

void ExchangeTest::init()
{
    m_port = new FakeSerialLink;
    m_port->setPortOpen(true);
    m_exchange = new Exchange(*m_port, m_port);
}

void ExchangeTest::cleanup()
{
    delete m_port;
}

void ExchangeTest::fixedLengthWaitsForTheWholeReply()
{
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    const QByteArray request = buildRequestFrame(1, "RRP", {digitField(10, 4)});
    QVERIFY(m_exchange->sendFixedLength(request, 21));
    QCOMPARE(m_port->rThreshold(), 21);
    QCOMPARE(m_port->written(), QByteArrayList{request});
    QVERIFY(m_exchange->responseTimer().isActive());

    const QByteArray reply = QByteArray("\x02"
                                        "001RRP,OK,0010,") +
                             "\x30\xD4\x03\r\n";
    QCOMPARE(reply.size(), 21);
    m_port->deliver(reply.left(20));
    QCOMPARE(blocks.count(), 0);
    // The block is every waiting byte, a following reply's first bytes included.
    m_port->deliver(reply.right(1) + "\x02");
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks[0][0].toByteArray(), reply + "\x02");
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::partialArrivalsRearmTheTimeout()
{
    m_exchange->sendFixedLength("req", 1043);
    QTest::qWait(400);
    m_port->deliver(QByteArray(100, 'x'));
    QVERIFY(m_exchange->responseTimer().remainingTime() > 900);
}

void ExchangeTest::silenceEndsInExactlyOneTimeout()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    m_exchange->sendFixedLength("req", 21);
    QTest::qWait(500);
    m_port->deliver(QByteArray(10, 'x'));
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    QVERIFY(timeouts.wait(5000));
    QVERIFY(sinceLastByte.elapsed() >= 950);
    QTest::qWait(200);
    QCOMPARE(timeouts.count(), 1);
    // The short reply stays waiting, in front of whatever comes next.
    QCOMPARE(m_port->waiting(), QByteArray(10, 'x'));
}

void ExchangeTest::noReplyTimesOutOnce()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    QElapsedTimer sinceSend;
    sinceSend.start();
    m_exchange->sendAssembled("req");
    QVERIFY(timeouts.wait(5000));
    QVERIFY(sinceSend.elapsed() >= 950);
    QTest::qWait(200);
    QCOMPARE(timeouts.count(), 1);
}

void ExchangeTest::otherNotificationsAreIgnored()
{
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    m_exchange->sendFixedLength("req", 1);
    m_port->notifyOther(3);
    QCOMPARE(blocks.count(), 0);
    QVERIFY(m_exchange->responseTimer().isActive());
}

void ExchangeTest::assemblyStopsTheTimerAtTheFirstChunk()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    QCOMPARE(m_port->rThreshold(), 1);
    m_port->deliver("\x02"
                    "001W");
    // A reply that started but never ends raises no time-out.
    QVERIFY(!m_exchange->responseTimer().isActive());
    m_port->deliver("HO,OK,V\x03\r\n");
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames[0][0].toByteArray(), QByteArray("\x02"
                                                    "001WHO,OK,V\x03\r\n"));
}

void ExchangeTest::countedReportsProgressAndCompletesAtItsTotal()
{
    QSignalSpy progress(m_exchange, &Exchange::chunkStored);
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendCounted("req", 30);
    m_port->deliver(QByteArray("\x02") + QByteArray(9, 'a') + "\n");
    m_port->deliver(QByteArray("\x02") + QByteArray(9, 'b'));
    m_port->deliver(QByteArray(7, 'c') + "\x03\r\n");
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress[0][0].toInt(), 11);
    QCOMPARE(progress[1][0].toInt(), 21);
    QCOMPARE(progress[2][0].toInt(), 31);
    QCOMPARE(frames.count(), 0);

    m_exchange->sendCounted("req", 31);
    QCOMPARE(m_exchange->assembler().count(), 0);
    m_port->deliver(QByteArray("\x02") + QByteArray(27, 'd') + "\x03\r\n");
    QCOMPARE(frames.count(), 1);
}

void ExchangeTest::closedPortSendsNothing()
{
    m_port->setPortOpen(false);
    QVERIFY(!m_exchange->sendFixedLength("req", 21));
    QVERIFY(!m_exchange->sendAssembled("req"));
    QVERIFY(m_port->written().isEmpty());
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::lateReplyIsStillHandled()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendAssembled("req");
    QVERIFY(timeouts.wait(5000));
    m_port->deliver("\x02"
                    "001WHO,OK,V\x03\r\n");
    QCOMPARE(frames.count(), 1);
}

QTEST_GUILESS_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
