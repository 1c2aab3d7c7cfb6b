#include "station/StationClient.h"
#include "FakeSerialLink.h"
#include "ProgramDataReplies.h"
#include "link/RegisterCommand.h"
#include "programdata/PatternFrames.h"
#include "programdata/PatternRegisters.h"

#include <QTest>
#include <QTimer>

namespace {
using ProgramDataReplies::rpdReply;

QByteArray patternReply(int pattern)
{
    QList<quint16> words;
    for (int i = 0; i < PatternRegisterCount; ++i)
        words << quint16(pattern * 100 + i);
    return rpdReply("0000", words, QByteArray::number(pattern).rightJustified(4, '0'));
}
} // namespace

// The command line's reads of many blocks: each request goes out the moment the reply before it
// is complete, before the program handles that reply, and the line is quiet once they end.
class StationClientTest : public QObject
{
    Q_OBJECT
private slots:
    void nextRequestGoesBeforeTheReplyIsHandled_data();
    void nextRequestGoesBeforeTheReplyIsHandled();
};

void StationClientTest::nextRequestGoesBeforeTheReplyIsHandled_data()
{
    // Patterns 1 to 3 are read. `silent`: the pattern whose reply never comes (0: none).
    // `refused`: the pattern whose handling fails (0: none). `stopAt`: the pattern during whose
    // handling Ctrl+C is pressed (0: none).
    QTest::addColumn<int>("silent");
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<qsizetype>("result");
    // The requests on the line when each pattern was handled, and in all.
    QTest::addColumn<QList<int>>("sentWhenTaken");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("error");

    QTest::newRow("all read") << 0 << 0 << 0 << qsizetype(3) << QList<int>{2, 3, 3} << 3
                              << QString();
    // The request behind the silent one is dropped, never sent.
    QTest::newRow("second silent")
        << 2 << 0 << 0 << qsizetype(1) << QList<int>{2} << 2 << "no reply within 50 ms";
    // The second is on the line already; its reply is waited for, and nothing more goes.
    QTest::newRow("first refused")
        << 0 << 1 << 0 << qsizetype(0) << QList<int>{2} << 2 << QString();
    QTest::newRow("first refused, second silent")
        << 2 << 1 << 0 << qsizetype(0) << QList<int>{2} << 2 << QString();
    // The second was on the line when the stop came: it is taken, the third never goes.
    QTest::newRow("stopped") << 0 << 0 << 1 << qsizetype(2) << QList<int>{2, 2} << 2
                             << "interrupted";
}

void StationClientTest::nextRequestGoesBeforeTheReplyIsHandled()
{
    QFETCH(int, silent);
    QFETCH(int, refused);
    QFETCH(int, stopAt);
    QFETCH(qsizetype, result);
    QFETCH(QList<int>, sentWhenTaken);
    QFETCH(int, sent);
    QFETCH(QString, error);

    FakeSerialLinks links;
    LinkOptions options;
    options.timeoutMs = 50;
    options.retries = 0;
    ExchangeRunner runner(options);
    bool stop = false;
    runner.setStopCheck([&] { return stop; });
    QVERIFY(runner.open());
    FakeSerialLink *port = links.last();
    StationClient client(runner, 1);

    // The controller answers each request a turn of the event loop after it went out.
    const auto answerSoon = [&](int pattern) {
        if (pattern != silent)
            QTimer::singleShot(0, port, [port, pattern] { port->deliver(patternReply(pattern)); });
    };
    answerSoon(1);
    const QList<RegisterBlock> blocks = {
        {RegisterKind::Rpd, 1}, {RegisterKind::Rpd, 2}, {RegisterKind::Rpd, 3}};
    QList<int> taken;
    QList<int> takenBlocks;
    QList<int> onLine;
    const qsizetype read =
        client.readBlocks(blocks, [&](const RegisterBlock &block, const BlockValues &values) {
            const int pattern = values.words.value(0) / 100;
            takenBlocks << block.pattern;
            taken << pattern;
            onLine << int(port->written().size());
            if (pattern == stopAt)
                stop = true;
            if (pattern == refused)
                return false;
            if (port->written().size() > pattern)
                answerSoon(pattern + 1);
            return true;
        });
    QCOMPARE(read, result);
    QCOMPARE(onLine, sentWhenTaken);
    QCOMPARE(taken.size(), sentWhenTaken.size());
    // Each block's values are the reply to its own request.
    QCOMPARE(takenBlocks, taken);
    for (int i = 0; i < taken.size(); ++i)
        QCOMPARE(taken[i], i + 1);
    QCOMPARE(port->written().size(), sent);
    for (int i = 0; i < sent; ++i)
        QCOMPARE(port->written().at(i), buildRpdRequest(1, i + 1, AllRegisters));
    // What quieted the line is nobody's failure.
    QCOMPARE(runner.errorText(), error);
    QCOMPARE(runner.interrupted(), stopAt != 0);

    // The line is free for what comes next: the reply to that is its own.
    stop = false;
    QTimer::singleShot(0, port, [port] { port->deliver(patternReply(9)); });
    const std::optional<BlockValues> next = client.readBlock({RegisterKind::Rpd, 9});
    QVERIFY(next);
    QCOMPARE(next->words.value(0), 900);
}

QTEST_MAIN(StationClientTest)
#include "StationClientTest.moc"
