/*
 * Checks how an Exchange sends a request over a serial link and decides which of the arriving
 * bytes are its reply. The tests send through sendFixedLength, sendAssembled, sendCounted or
 * sendStreamed, play the other end of the line with deliver() on a fake port, and read the outcome
 * from signal spies, the response timer and the exchange's own state. The port is simulated but
 * time is real, so tests that wait for silence last a second or more. Spies have to exist before
 * the bytes that matter arrive, because a spy records only what is emitted after its construction.
 */
#include "link/Exchange.h"
#include "FakeSerialLink.h"
#include "link/Frame.h"
#include "link/ResponseTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// Qt Test finds the private slots by name through the meta-object, so a new test needs a
// declaration here and a body below, and no registration. A slot ending in _data is not run as a
// test: it fills a table for the slot of the same name without the suffix, which then runs once
// per row.
class ExchangeTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and cleanup() after it, and does so again for
    // each row of a table, so no request, timer or leftover byte passes from one row to the next.
    void init();
    void cleanup();
    void timeoutIsOneShotOfOneSecond();
    void fixedLengthWaitsForTheWholeReply();
    void partialArrivalsRearmTheTimeout();
    void silenceEndsInExactlyOneTimeout();
    void noReplyTimesOutOnce();
    void otherNotificationsAreIgnored();
    void assemblyWaitsOnSilenceUntilTheFrameIsComplete();
    void countedReportsProgressAndCompletesAtItsTotal();
    void closedPortSendsNothing();
    void lateReplyIsStillHandled();
    void staleBytesAreDiscardedBeforeASend();
    void onlyThisWindowsRepliesAreUsed_data();
    void onlyThisWindowsRepliesAreUsed();
    void assembledFrameFromAnotherStationIsDropped();
    void frameLeftFromAnEarlierRequestIsNoReply();
    void lostPortEndsTheWaitWithoutATimeout();
    void foreignPartialArrivalsDoNotRearm_data();
    void foreignPartialArrivalsDoNotRearm();
    void shortHeadOfOwnReplyRearms_data();
    void shortHeadOfOwnReplyRearms();
    void bytesWhileNoRequestWaitsAreDropped();
    void replyPastItsCeilingEndsTheRequestOnce_data();
    void replyPastItsCeilingEndsTheRequestOnce();
    void ceilingAfterATimeoutAddsNoMessage();
    void foreignTrafficDoesNotKeepARequestAlive_data();
    void foreignTrafficDoesNotKeepARequestAlive();
    void foreignFrameBeforeACountedReplyIsForgotten();
    void failedWriteLosesThePort();
    void countedRequestsOnACutReplyHoldNoMoreThanTheirCeiling();
    void echoOfTheRequestIsNoReply_data();
    void echoOfTheRequestIsNoReply();
    void echoThatDiffersEndsTheRequestOnce_data();
    void echoThatDiffersEndsTheRequestOnce();
    void timeoutCountsFromTheEndOfTheEcho();
    void echoAloneIsNotHeard();

private:
    // Owned by the fixture: made in init(), deleted in cleanup().
    FakeSerialLink *m_port = nullptr;
    // Belongs to m_port as its child object and must not be deleted separately.
    Exchange *m_exchange = nullptr;
};

void ExchangeTest::init()
{
    m_port = new FakeSerialLink;
    m_port->setPortOpen(true);
    // The port is passed twice, first as the link to talk through and then as the parent object
    // that owns the exchange.
    m_exchange = new Exchange(*m_port, m_port);
}

void ExchangeTest::cleanup()
{
    // Deletes the exchange as well, since the port is its parent.
    delete m_port;
}

// The one place the reply time-out's length is pinned; every other test waits for it by
// polling, with room.
void ExchangeTest::timeoutIsOneShotOfOneSecond()
{
    // The request need not be a well-formed frame here: the timer starts with the send, whatever
    // the bytes are.
    m_exchange->sendFixedLength("req", 21);
    const QTimer &timer = m_exchange->responseTimer();
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 1000);
    QVERIFY(timer.isSingleShot());
    QCOMPARE(timer.timerType(), Qt::PreciseTimer);
}

void ExchangeTest::fixedLengthWaitsForTheWholeReply()
{
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    const QByteArray request = buildRequestFrame(1, "RRP", {digitField(10, 4)});
    QVERIFY(m_exchange->sendFixedLength(request, 21));
    // With no third argument the receive threshold equals the expected length, so the exchange is
    // not told of a reply until all 21 bytes are there.
    QCOMPARE(m_port->rThreshold(), 21);
    QCOMPARE(m_port->written(), QByteArrayList{request});
    QVERIFY(m_exchange->responseTimer().isActive());

    // The literal is split after \x02 because a hex escape takes in every hex digit that follows
    // it; written as one, the station digits 001 would become part of the escape. The same split
    // recurs throughout. The size adds up as 1 for STX, 6 for station and command, 4 for ",OK,", 5
    // for "0010,", 2 check bytes and 3 for ETX CR LF, 21 in all.
    const QByteArray reply = QByteArray("\x02"
                                        "001RRP,OK,0010,") +
                             "\x30\xD4\x03\r\n";
    QCOMPARE(reply.size(), 21);
    // 20 bytes are one short of the threshold, so nothing may be handed on yet.
    m_port->deliver(reply.left(20));
    QCOMPARE(blocks.count(), 0);
    // The block is the reply; bytes behind its end are no part of it.
    m_port->deliver(reply.right(1) + "\x02");
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks[0][0].toByteArray(), reply);
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::partialArrivalsRearmTheTimeout()
{
    // The third argument sets the threshold to 1, so the exchange sees partial arrivals. With the
    // default it would hear nothing before byte 1043 and could not restart its timer.
    m_exchange->sendFixedLength(buildRequestFrame(1, "RUP", {digitField(0, 4)}), 1043, 1);
    // Lets at least 300 ms of the 1000 run off first. A reading above 900 afterwards can then only
    // come from a restart, not from a timer that has barely begun.
    QTRY_VERIFY(m_exchange->responseTimer().remainingTime() < 700);
    m_port->deliver("\x02"
                    "001RUP" +
                    QByteArray(100, 'x'));
    QVERIFY(m_exchange->responseTimer().remainingTime() > 900);
}

void ExchangeTest::foreignPartialArrivalsDoNotRearm_data()
{
    // Each row is a partial arrival that cannot be the start of a reply to RUP from station 001:
    // the first differs in the station, the second in the command, the third has no STX at all.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("another station") << QByteArray("\x02"
                                                   "002RUP,OK,0000");
    QTest::newRow("another command") << QByteArray("\x02"
                                                   "001RPD,OK,0000");
    QTest::newRow("noise") << QByteArray(100, 'x');
}

void ExchangeTest::foreignPartialArrivalsDoNotRearm()
{
    QFETCH(QByteArray, bytes);
    m_exchange->sendFixedLength(buildRequestFrame(1, "RUP", {digitField(0, 4)}), 1043, 1);
    QTRY_VERIFY(m_exchange->responseTimer().remainingTime() < 700);
    m_port->deliver(bytes);
    // The remaining time can only have fallen since the poll above unless the timer was restarted,
    // so the same bound of 700 proves that these bytes bought the request no extra time.
    QVERIFY(m_exchange->responseTimer().remainingTime() < 700);
}

void ExchangeTest::shortHeadOfOwnReplyRearms_data()
{
    // A head too short to show whose reply it is gets the benefit of the doubt, as long as the
    // bytes that are there agree with the expected beginning.
    QTest::addColumn<QByteArray>("head");
    // Heads that stop before the command letters, or inside the station digits.
    QTest::newRow("STX alone") << QByteArray("\x02");
    QTest::newRow("STX and two digits") << QByteArray("\x02"
                                                      "00");
    QTest::newRow("STX and the station") << QByteArray("\x02"
                                                       "001");
}

void ExchangeTest::shortHeadOfOwnReplyRearms()
{
    QFETCH(QByteArray, head);
    m_exchange->sendFixedLength(buildRequestFrame(1, "RUP", {digitField(0, 4)}), 1043, 1);
    QTRY_VERIFY(m_exchange->responseTimer().remainingTime() < 700);
    m_port->deliver(head);
    QVERIFY(m_exchange->responseTimer().remainingTime() > 900);
}

void ExchangeTest::silenceEndsInExactlyOneTimeout()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    m_exchange->sendFixedLength(buildRequestFrame(1, "RRP", {digitField(10, 4)}), 21, 1);
    // At least 400 ms must have passed since the send, so the two possible starting points of the
    // time-out can be told apart. Counted from the send it would come at most 600 ms after the
    // head below; counted from the last byte it comes after about 1000.
    QTRY_VERIFY(m_exchange->responseTimer().remainingTime() < 600);
    const QByteArray head("\x02"
                          "001RRP,OK");
    m_port->deliver(head);
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    QVERIFY(timeouts.wait(5000));
    // The 50 ms below the nominal second leave room for timer granularity and for the moment
    // between the delivery and the start of this clock.
    QVERIFY(sinceLastByte.elapsed() >= 950);
    QTest::qWait(200);
    QCOMPARE(timeouts.count(), 1);
    // The short reply stays waiting, in front of whatever comes next.
    QCOMPARE(m_port->waiting(), head);
}

void ExchangeTest::noReplyTimesOutOnce()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    QElapsedTimer sinceSend;
    sinceSend.start();
    m_exchange->sendAssembled("req");
    QVERIFY(timeouts.wait(5000));
    // The clock was started before the send, so the measured time can only be longer than the
    // timer's own, never shorter through the order of the calls.
    QVERIFY(sinceSend.elapsed() >= 950);
    QTest::qWait(200);
    QCOMPARE(timeouts.count(), 1);
}

void ExchangeTest::otherNotificationsAreIgnored()
{
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    // An expected length of 1 is the easiest to satisfy, so a notification wrongly treated as
    // received data would have the best chance of showing.
    m_exchange->sendFixedLength("req", 1);
    m_port->notifyOther(3);
    QCOMPARE(blocks.count(), 0);
    QVERIFY(m_exchange->responseTimer().isActive());
}

void ExchangeTest::assemblyWaitsOnSilenceUntilTheFrameIsComplete()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    // The length of an assembled reply is not known beforehand, so each arrival is looked at, and
    // the end of the frame is recognised by its content.
    QCOMPARE(m_port->rThreshold(), 1);
    m_port->deliver("\x02"
                    "001W");
    // A reply that started is still waited for: if it stops, silence ends it.
    QVERIFY(m_exchange->responseTimer().isActive());
    QVERIFY(m_exchange->responseTimer().remainingTime() > 900);
    m_port->deliver("HO,OK,V\x03\r\n");
    QVERIFY(!m_exchange->responseTimer().isActive());
    QCOMPARE(frames.count(), 1);
    // The frame is handed on as one piece with its STX and its ETX CR LF, although it came in two
    // arrivals.
    QCOMPARE(frames[0][0].toByteArray(), QByteArray("\x02"
                                                    "001WHO,OK,V\x03\r\n"));
}

void ExchangeTest::countedReportsProgressAndCompletesAtItsTotal()
{
    QSignalSpy progress(m_exchange, &Exchange::chunkStored);
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    QSignalSpy failures(m_exchange, &Exchange::timedOut);
    const QByteArray request = buildRequestFrame(1, "RCS");
    // The total is one byte less than what arrives below: 7 + 3 + 1 = 11 bytes, then 1 + 9 = 10,
    // then 7 + 3 = 10, which makes 31 against 30.
    m_exchange->sendCounted(request, 30);
    const QByteArray head = "\x02"
                            "001RCS";
    m_port->deliver(head + QByteArray(3, 'a') + "\n");
    // The STX at the start of this arrival is payload. It must not restart the capture, or the
    // second progress value would be 10 instead of 21.
    m_port->deliver(QByteArray("\x02") + QByteArray(9, 'b'));
    m_port->deliver(QByteArray(7, 'c') + "\x03\r\n");
    // The third arrival passes the total, so it reports a failure and no progress.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress[0][0].toInt(), 11);
    QCOMPARE(progress[1][0].toInt(), 21);
    // Past its total the capture never completes: it ends there and then, in one failure.
    QCOMPARE(frames.count(), 0);
    QCOMPARE(failures.count(), 1);
    QVERIFY(!m_exchange->responseTimer().isActive());

    // Now the same size is allowed: 7 + 21 + 3 = 31 bytes, exactly the total, in a single arrival.
    m_exchange->sendCounted(request, 31);
    // The 21 bytes counted for the failed capture must be gone as soon as the new request is sent,
    // or this one would overrun its total as well.
    QCOMPARE(m_exchange->assembler().count(), 0);
    m_port->deliver(head + QByteArray(21, 'd') + "\x03\r\n");
    QCOMPARE(frames.count(), 1);
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::closedPortSendsNothing()
{
    m_port->setPortOpen(false);
    // A send tells its caller through the return value that nothing went out. The timer must stay
    // stopped too, as there is no reply whose absence it could report.
    QVERIFY(!m_exchange->sendFixedLength("req", 21));
    QVERIFY(!m_exchange->sendAssembled("req"));
    QVERIFY(!m_exchange->sendStreamed("req", 100));
    QVERIFY(m_port->written().isEmpty());
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::lateReplyIsStillHandled()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    // A time-out reports silence but does not close the door: the assembler keeps its request, so
    // the frame delivered next is still recognised as the answer.
    QVERIFY(timeouts.wait(5000));
    m_port->deliver("\x02"
                    "001WHO,OK,V\x03\r\n");
    QCOMPARE(frames.count(), 1);
    QCOMPARE(timeouts.count(), 1);
}

void ExchangeTest::staleBytesAreDiscardedBeforeASend()
{
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    const QByteArray request = buildRequestFrame(1, "RRP", {digitField(10, 4)});
    const QByteArray reply = QByteArray("\x02"
                                        "001RRP,OK,0010,") +
                             "\x30\xD4\x03\r\n";
    m_exchange->sendFixedLength(request, 21);
    // A reply cut short stays in the port...
    m_port->deliver(reply.left(20));
    QCOMPARE(m_port->waiting().size(), 20);
    // ...until the next request, whose reply is then read from its own first byte.
    m_exchange->sendFixedLength(request, 21);
    // Without the discard, the 20 old bytes and the first byte of the new reply would together
    // reach the threshold of 21, and the block would be cut in the wrong place.
    QVERIFY(m_port->waiting().isEmpty());
    m_port->deliver(reply);
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks[0][0].toByteArray(), reply);
}

void ExchangeTest::onlyThisWindowsRepliesAreUsed_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("used");
    // The last 10 bytes of a good reply: 5 for the register and its comma, 2 check bytes and 3 for
    // the end. With the 11 bytes of STX, station, command and ",OK," they make the expected 21.
    const QByteArray tail = QByteArray("0010,") + "\x30\xD4\x03\r\n";
    QTest::newRow("own") << QByteArray("\x02"
                                       "485RRP,OK," +
                                       tail)
                         << true;
    // A late reply to a writer's other request answers nothing it waits for now.
    QTest::newRow("the writer's other command") << QByteArray("\x02"
                                                              "485WRP,OK," +
                                                              tail)
                                                << false;
    // These 26 bytes hold a complete reply from offset 5, but a fixed-length reply is judged from
    // the first byte waiting; it is not searched for.
    QTest::newRow("noise before STX") << QByteArray("noise\x02"
                                                    "485RRP,OK," +
                                                    tail)
                                      << false;
    QTest::newRow("another station") << QByteArray("\x02"
                                                   "002RRP,OK," +
                                                   tail)
                                     << false;
    QTest::newRow("another command") << QByteArray("\x02"
                                                   "485RUP,OK," +
                                                   tail)
                                     << false;
    QTest::newRow("too short for a header") << QByteArray("\x02"
                                                          "485RR")
                                            << false;
    // A longer reply keeps working: its end is looked for at the expected length.
    QTest::newRow("longer than expected") << QByteArray("\x02"
                                                        "485RRP,OK," +
                                                        tail + "extra")
                                          << true;
    // 12 bytes and 9 of noise make exactly 21, so the length and the header are right and only the
    // missing end gives the row away.
    QTest::newRow("cut after 12 bytes, then noise") << QByteArray("\x02"
                                                                  "485RRP,OK,0" +
                                                                  QByteArray(9, 'n'))
                                                    << false;
    QTest::newRow("no ETX CR LF at its end") << QByteArray("\x02"
                                                           "485RRP,OK,0010,\x30\xD4\x03\r\x02")
                                             << false;
    // Everything but the register field fits. The request asked for 10, sent as 0010, and a reply
    // that names 0011 must not be taken for it.
    QTest::newRow("for another register") << QByteArray("\x02"
                                                        "485RRP,OK,0011,\x30\xD4\x03\r\n")
                                          << false;
}

void ExchangeTest::onlyThisWindowsRepliesAreUsed()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, used);
    QSignalSpy blocks(m_exchange, &Exchange::blockReceived);
    // The threshold of 1 lets the exchange judge rows shorter than 21 bytes as well, such as the
    // 6-byte one.
    m_exchange->sendFixedLength(buildRequestFrame(485, "RRP", {digitField(10, 4)}), 21, 1);
    m_port->deliver(reply);
    QCOMPARE(blocks.count(), used ? 1 : 0);
    // Only the first 21 bytes are handed on, so in the longer row "extra" is left out.
    if (used)
        QCOMPARE(blocks[0][0].toByteArray(), reply.first(21));
    // A dropped reply leaves the request waiting, to end as one without a reply.
    QCOMPARE(m_exchange->responseTimer().isActive(), !used);
}

void ExchangeTest::assembledFrameFromAnotherStationIsDropped()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    m_port->deliver("\x02"
                    "002WHO,OK,F/W V9.99\x03\r\n");
    // A complete, well-ended frame is not enough: its station has to be the one asked. The request
    // stays open, and the right station can still answer it.
    QCOMPARE(frames.count(), 0);
    QVERIFY(m_exchange->responseTimer().isActive());
    m_port->deliver("\x02"
                    "001WHO,OK,F/W V2.20\x03\r\n");
    QCOMPARE(frames.count(), 1);
}

void ExchangeTest::frameLeftFromAnEarlierRequestIsNoReply()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    const QByteArray request = buildRequestFrame(1, "WHO");
    m_exchange->sendAssembled(request);
    m_port->deliver("\x02"
                    "001WHO,OK,FIRST\x03\r\n");
    QCOMPARE(frames.count(), 1);
    // Noise ending in LF would complete the earlier frame again, with the noise inside.
    m_exchange->sendAssembled(request);
    m_port->deliver("noise\n");
    QCOMPARE(frames.count(), 1);
    QVERIFY(m_exchange->responseTimer().isActive());
}

void ExchangeTest::lostPortEndsTheWaitWithoutATimeout()
{
    QSignalSpy timeouts(m_exchange, &Exchange::timedOut);
    // 59 bytes are expected and 7 arrive, so the request is in the middle of its reply when the
    // device goes.
    m_exchange->sendFixedLength(buildRequestFrame(1, "RCV"), 59);
    m_port->deliver("\x02"
                    "001RCV");
    m_port->loseDevice(QStringLiteral("gone"));
    QVERIFY(!m_exchange->responseTimer().isActive());
    // Waits half a second beyond a full time-out, so a timer that was still running would have
    // fired by then.
    QTest::qWait(ResponseTimer::IntervalMs + 500);
    QCOMPARE(timeouts.count(), 0);
}

void ExchangeTest::failedWriteLosesThePort()
{
    QSignalSpy lost(m_port, &SerialLink::portLost);
    m_port->refuseWrites(QStringLiteral("Input/output error"));
    // The port is open when this send begins and the write itself fails. The failure is reported
    // once through portLost, closes the port and makes the send return false, without starting a
    // wait.
    QVERIFY(!m_exchange->sendFixedLength(buildRequestFrame(1, "RCV"), 59));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!m_port->portOpen());
    QCOMPARE(m_port->errorString(), QStringLiteral("Input/output error"));
    QVERIFY(!m_exchange->responseTimer().isActive());
}

void ExchangeTest::bytesWhileNoRequestWaitsAreDropped()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    QSignalSpy chunks(m_exchange, &Exchange::chunkReceived);
    const QByteArray who("\x02"
                         "001WHO,OK,V\x03\r\n");
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    m_port->deliver(who);
    QCOMPARE(frames.count(), 1);
    // A device that keeps talking after its reply: nothing of it is kept.
    for (int i = 0; i < 2000; ++i)
        m_port->deliver(QByteArray(1000, 'z'));
    QCOMPARE(m_exchange->assembler().frame(), who);
    QVERIFY(m_port->waiting().isEmpty());

    m_exchange->sendStreamed(buildRequestFrame(1, "RTD", {digitField(0, 4)}), 100);
    // Far enough to be told from the request's echo, so it goes to the window at once.
    m_port->deliver("\x02"
                    "001RTD,OK,");
    // A stream has no completion signal among those watched here; finish() is how the caller ends
    // it. The bytes after it must not reach the window, which leaves the one chunk from before.
    m_exchange->finish();
    m_port->deliver("more");
    QCOMPARE(chunks.count(), 1);
}

void ExchangeTest::replyPastItsCeilingEndsTheRequestOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("ceiling");
    // The mode column holds an Exchange::Mode cast to int. A counted capture runs in
    // Mode::Assembly just as identification does, so the enum cannot tell the two apart, and -1
    // selects sendCounted.
    QTest::newRow("identification") << int(Exchange::Mode::Assembly)
                                    << QByteArray("\x02"
                                                  "001WHO,OK,")
                                    << int(Exchange::IdentificationCeiling);
    // Bytes that never begin a frame count towards the ceiling too; otherwise noise without an STX
    // could pile up for ever.
    QTest::newRow("identification, no STX") << int(Exchange::Mode::Assembly) << QByteArray("zz")
                                            << int(Exchange::IdentificationCeiling);
    QTest::newRow("capture") << -1
                             << QByteArray("\x02"
                                           "001RCS,OK,")
                             << 5000;
    QTest::newRow("all texts") << int(Exchange::Mode::Streamed)
                               << QByteArray("\x02"
                                             "001RTD,OK,0000,")
                               << 3238;
}

void ExchangeTest::replyPastItsCeilingEndsTheRequestOnce()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, head);
    QFETCH(int, ceiling);
    QSignalSpy failures(m_exchange, &Exchange::timedOut);
    QSignalSpy chunks(m_exchange, &Exchange::chunkReceived);
    if (mode == int(Exchange::Mode::Assembly))
        m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    else if (mode == int(Exchange::Mode::Streamed))
        m_exchange->sendStreamed(buildRequestFrame(1, "RTD", {digitField(0, 4)}), ceiling);
    else
        m_exchange->sendCounted(buildRequestFrame(1, "RCS"), ceiling);
    m_port->deliver(head);
    // Up to the ceiling the reply is still taken...
    m_port->deliver(QByteArray(ceiling - head.size(), 'd'));
    QCOMPARE(failures.count(), 0);
    QVERIFY(m_exchange->waiting());
    // ...one byte more ends it, at once, and frees what was held.
    m_port->deliver("d");
    QCOMPARE(failures.count(), 1);
    QVERIFY(!m_exchange->waiting());
    QVERIFY(!m_exchange->responseTimer().isActive());
    QVERIFY(m_exchange->assembler().frame().isEmpty());
    // Taken only now because a streamed reply has rightly handed on chunks on its way to the
    // ceiling. From here the number must not change.
    const qsizetype streamedChunks = chunks.count();
    m_port->deliver(QByteArray(5000, 'd') + "\x03\r\n");
    // Longer than the 1000 ms time-out, so a timer left running would add a second failure and be
    // noticed.
    QTest::qWait(1100);
    QCOMPARE(failures.count(), 1);
    QCOMPARE(chunks.count(), streamedChunks);
    QVERIFY(m_exchange->assembler().frame().isEmpty());
}

void ExchangeTest::ceilingAfterATimeoutAddsNoMessage()
{
    QSignalSpy failures(m_exchange, &Exchange::timedOut);
    m_exchange->sendAssembled(buildRequestFrame(1, "WHO"));
    QVERIFY(failures.wait(5000));
    // The timed-out request still accepts a late reply, so its ceiling still has to hold. These
    // 2007 bytes pass it; the request ends and its bytes are freed, but the user has already had
    // one failure and gets no other.
    m_port->deliver("\x02"
                    "001WHO" +
                    QByteArray(2000, 'd'));
    QCOMPARE(failures.count(), 1);
    QVERIFY(!m_exchange->waiting());
    QVERIFY(m_exchange->assembler().frame().isEmpty());
}

void ExchangeTest::foreignTrafficDoesNotKeepARequestAlive_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("fixed-length") << int(Exchange::Mode::FixedLength);
    QTest::newRow("assembly") << int(Exchange::Mode::Assembly);
    QTest::newRow("counted") << -1;
    QTest::newRow("streamed") << int(Exchange::Mode::Streamed);
}

void ExchangeTest::foreignTrafficDoesNotKeepARequestAlive()
{
    QFETCH(int, mode);
    QSignalSpy failures(m_exchange, &Exchange::timedOut);
    const QByteArray request = buildRequestFrame(1, "RUP", {digitField(0, 4)});
    if (mode == int(Exchange::Mode::FixedLength))
        m_exchange->sendFixedLength(request, 1043, 1);
    else if (mode == int(Exchange::Mode::Assembly))
        m_exchange->sendAssembled(request);
    else if (mode == int(Exchange::Mode::Streamed))
        m_exchange->sendStreamed(request, 100000);
    else
        m_exchange->sendCounted(request, 1043);
    // Another station's 16-byte frames, one every 400 ms.
    const QByteArray foreign("\x02"
                             "002RUP,NG,01\x03\r\n");
    // The arrivals come at about 400, 800, 1200 and 1600 ms, and the time-out is due at 1000. If
    // each foreign frame restarted it, the earliest end would be a second after the last one, at
    // 2600, and the count below would be 0.
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(400);
        m_port->deliver(foreign);
    }
    QCOMPARE(failures.count(), 1);
}

void ExchangeTest::foreignFrameBeforeACountedReplyIsForgotten()
{
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    // The total is that of the reply alone: 11 + 6 + 3 = 20 bytes. Had the 16 foreign bytes stayed
    // in the count, the sum of 36 would have ended the request as an overrun.
    m_exchange->sendCounted(buildRequestFrame(1, "RCS"), 20);
    m_port->deliver("\x02"
                    "002RCS,NG,01\x03\r\n");
    const QByteArray reply = "\x02"
                             "001RCS,OK," +
                             QByteArray(6, 'p') + "\x03\r\n";
    m_port->deliver(reply);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames[0][0].toByteArray(), reply);
}

// A capture cut short, then "Read" after "Read" while the line brings pixel bytes but never a
// new start: what is held stays within one reply's ceiling instead of growing with each press;
// a request whose bytes would pass it ends there.
void ExchangeTest::countedRequestsOnACutReplyHoldNoMoreThanTheirCeiling()
{
    constexpr qint32 Total = 2000;
    QSignalSpy frames(m_exchange, &Exchange::frameCompleted);
    m_exchange->sendCounted(buildRequestFrame(1, "RCS"), Total);
    m_port->deliver("\x02"
                    "001RCS,OK," +
                    QByteArray(1000, 'p'));
    // If everything were kept, ten presses would add 15000 bytes to the 1011 already there. The
    // bound is checked after each press, not only at the end.
    for (int press = 0; press < 10; ++press) {
        m_exchange->sendCounted(buildRequestFrame(1, "RCS"), Total);
        m_port->deliver(QByteArray(1500, 'p'));
        QVERIFY2(m_exchange->assembler().frame().size() <= Total,
                 qPrintable(QString::number(m_exchange->assembler().frame().size())));
    }
    QCOMPARE(frames.count(), 0);
    // The next whole reply is taken as it came.
    m_exchange->sendCounted(buildRequestFrame(1, "RCS"), Total);
    const QByteArray reply = "\x02"
                             "001RCS,OK," +
                             QByteArray(Total - 14, 'p') + "\x03\r\n";
    m_port->deliver(reply);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames[0][0].toByteArray(), reply);
}

namespace {
// One request of each receive mode, with a good reply to it.
struct EchoCase
{
    Exchange::Mode mode;
    QByteArray request;
    QByteArray reply;
};

// Accepts "fixed", "assembled" and "counted"; any other name gives the streamed case. The names
// have to match those in sendCase() and in the two tables below.
EchoCase echoCase(const QString &mode)
{
    if (mode == QLatin1String("fixed"))
        return {Exchange::Mode::FixedLength, buildRequestFrame(1, "RRP", {digitField(10, 4)}),
                QByteArray("\x02"
                           "001RRP,OK,0010,") +
                    "\x30\xD4\x03\r\n"};
    if (mode == QLatin1String("assembled"))
        return {Exchange::Mode::Assembly, buildRequestFrame(1, "WHO"),
                "\x02"
                "001WHO,OK,VQ742 V2.20\x03\r\n"};
    if (mode == QLatin1String("counted"))
        return {Exchange::Mode::Assembly, buildRequestFrame(1, "RCS"),
                QByteArray("\x02"
                           "001RCS,OK,") +
                    QByteArray(40, '\x02') + "\x03\r\n"};
    return {Exchange::Mode::Streamed, buildRequestFrame(1, "RTD", {digitField(7, 4)}),
            "\x02"
            "001RTD,OK,0007,NAME OF TEXT\x03\r\n"};
}

// The length, total or ceiling given is exactly the size of the reply. An echo counted as part of
// the reply would therefore overrun it or push its end out of place.
void sendCase(Exchange &exchange, const QString &mode, const EchoCase &c)
{
    if (mode == QLatin1String("fixed"))
        exchange.sendFixedLength(c.request, int(c.reply.size()), 1);
    else if (mode == QLatin1String("assembled"))
        exchange.sendAssembled(c.request);
    else if (mode == QLatin1String("counted"))
        exchange.sendCounted(c.request, qint32(c.reply.size()));
    else
        exchange.sendStreamed(c.request, c.reply.size());
}

// What the exchange hands on of a reply, in whichever mode, and its failures.
struct ReplySpies
{
    explicit ReplySpies(Exchange &exchange)
        : blocks(&exchange, &Exchange::blockReceived), frames(&exchange, &Exchange::frameCompleted),
          streamed(&exchange, &Exchange::chunkReceived), failures(&exchange, &Exchange::timedOut)
    {}
    // Joins what was handed on, in order of arrival within each signal. As one request delivers
    // through one signal only, the result equals the reply even when a stream comes in many
    // chunks.
    QByteArray taken() const
    {
        QByteArray bytes;
        for (const QSignalSpy *spy : {&blocks, &frames, &streamed}) {
            // An entry is the argument list of one emission, and its first argument holds the
            // bytes.
            for (const QList<QVariant> &signal : *spy)
                bytes += signal[0].toByteArray();
        }
        return bytes;
    }
    qsizetype replies() const { return blocks.count() + frames.count() + streamed.count(); }

    QSignalSpy blocks;
    QSignalSpy frames;
    QSignalSpy streamed;
    QSignalSpy failures;
};

// The chunk must be at least 1, since a step of 0 would never reach the end. The last piece may be
// shorter: 21 bytes in chunks of 5 go as 5, 5, 5, 5 and 1.
void deliverInChunks(FakeSerialLink &port, const QByteArray &bytes, int chunk)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        port.deliver(bytes.mid(at, chunk));
}
} // namespace

void ExchangeTest::echoOfTheRequestIsNoReply_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("echoed");
    QTest::addColumn<int>("chunk");
    // 4 modes, with and without echo, in 4 ways of cutting give 32 rows. With 4096 the echo and
    // the reply arrive together in one piece; with 1 and 5 a chunk border can fall anywhere,
    // including inside the echo.
    for (const char *mode : {"fixed", "assembled", "counted", "streamed"}) {
        for (const bool echoed : {true, false}) {
            // 0: the echo and the reply each in one piece.
            for (const int chunk : {0, 1, 5, 4096})
                QTest::addRow("%s, %s, %s", mode, echoed ? "echoed" : "no echo",
                              chunk == 0 ? "echo then reply"
                                         : qPrintable(QString::number(chunk) + " B chunks"))
                    << QString::fromLatin1(mode) << echoed << chunk;
        }
    }
}

// Through an adapter that echoes, and without one, the reply is the same, however the bytes
// come; a reply that begins as its request does is still the reply.
void ExchangeTest::echoOfTheRequestIsNoReply()
{
    QFETCH(QString, mode);
    QFETCH(bool, echoed);
    QFETCH(int, chunk);
    const EchoCase c = echoCase(mode);
    ReplySpies spies(*m_exchange);
    sendCase(*m_exchange, mode, c);
    const QByteArray echo = echoed ? c.request : QByteArray();
    // 0 is not a chunk size and must not reach deliverInChunks().
    if (chunk == 0) {
        if (echoed)
            m_port->deliver(echo);
        m_port->deliver(c.reply);
    } else {
        deliverInChunks(*m_port, echo + c.reply, chunk);
    }
    QCOMPARE(spies.taken(), c.reply);
    QCOMPARE(spies.failures.count(), 0);
    QCOMPARE(m_exchange->failure(), Exchange::Failure::None);
    QVERIFY(m_exchange->heardSinceSend());
    // The stream is left out because it ends with finish(), which is not called here.
    if (c.mode != Exchange::Mode::Streamed)
        QVERIFY(!m_exchange->waiting());
}

void ExchangeTest::echoThatDiffersEndsTheRequestOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("spoiledByte");
    for (const char *mode : {"fixed", "assembled", "counted", "streamed"}) {
        // A byte past those a reply shares with its request, and the echo's last byte.
        QTest::addRow("%s, first telling byte", mode) << QString::fromLatin1(mode) << 9;
        QTest::addRow("%s, last byte", mode) << QString::fromLatin1(mode) << -1;
    }
}

// A collision on the bus: one failure, no value, and the reply behind it answers nothing.
void ExchangeTest::echoThatDiffersEndsTheRequestOnce()
{
    QFETCH(QString, mode);
    QFETCH(int, spoiledByte);
    const EchoCase c = echoCase(mode);
    ReplySpies spies(*m_exchange);
    sendCase(*m_exchange, mode, c);
    QByteArray echo = c.request;
    const qsizetype at = spoiledByte < 0 ? echo.size() - 1 : spoiledByte;
    // Flipping one bit guarantees a byte that differs from the one sent, whatever it was; an LF,
    // 0x0A, becomes 0x2A.
    echo[at] = char(echo[at] ^ 0x20);
    m_port->deliver(echo);
    // The reply is good in itself, but the request has already ended with the spoiled echo, so it
    // must raise neither a signal nor a second failure.
    m_port->deliver(c.reply);
    QCOMPARE(spies.failures.count(), 1);
    QCOMPARE(m_exchange->failure(), Exchange::Failure::EchoDiffers);
    QCOMPARE(spies.replies(), 0);
    QVERIFY(!m_exchange->waiting());
    QVERIFY(!m_exchange->responseTimer().isActive());

    // The next request is read as ever.
    sendCase(*m_exchange, mode, c);
    // The count of failures stays at the 1 from before, and the spies hold only this reply, which
    // shows that nothing of the spoiled exchange was kept.
    m_port->deliver(c.request + c.reply);
    QCOMPARE(spies.taken(), c.reply);
    QCOMPARE(spies.failures.count(), 1);
}

void ExchangeTest::timeoutCountsFromTheEndOfTheEcho()
{
    const EchoCase c = echoCase(QStringLiteral("fixed"));
    sendCase(*m_exchange, QStringLiteral("fixed"), c);
    QTest::qWait(400);
    // Confirms that the wait before the echo has used up time, about 400 of the 1000 ms, so the
    // jump to above 900 means a restart.
    QVERIFY(m_exchange->responseTimer().remainingTime() < 700);
    m_port->deliver(c.request);
    // Restarted at the echo's end: the controller has its whole time-out from here.
    QVERIFY2(m_exchange->responseTimer().remainingTime() > 900,
             qPrintable(QString::number(m_exchange->responseTimer().remainingTime())));
}

// An absent station behind an echoing adapter sends nothing of its own.
void ExchangeTest::echoAloneIsNotHeard()
{
    const EchoCase c = echoCase(QStringLiteral("assembled"));
    sendCase(*m_exchange, QStringLiteral("assembled"), c);
    m_port->deliver(c.request);
    // The echo is complete and correct, yet it counts as the request's own bytes. A caller can
    // thus tell a silent station from one that has begun to answer.
    QVERIFY(!m_exchange->heardSinceSend());
    QVERIFY(m_exchange->waiting());
    // A single byte behind the echo is enough to count as heard, well before the reply is
    // complete.
    m_port->deliver("\x02");
    QVERIFY(m_exchange->heardSinceSend());
}

// Supplies a main() with an event loop but no GUI, which the timers need and which runs without a
// display. The moc include after it must stay, because a Q_OBJECT class defined in a source file
// needs its generated code in the same file.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
