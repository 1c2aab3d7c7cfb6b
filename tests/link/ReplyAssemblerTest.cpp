/*
 * Feeds a ReplyAssembler chunks of bytes, split as a serial port might split them, and checks
 * which chunk completes a frame and what the frame then holds. expect() picks the Plain or Counted
 * rules, optionally with an exact total; take() adds a chunk and returns true when that chunk
 * completes the frame; frame() and count() give the result. The table-driven test starts each row
 * with a new assembler, while the other tests keep using one assembler past a completed or
 * abandoned frame to show what carries over.
 */
#include "link/ReplyAssembler.h"
#include "link/Frame.h"

#include <QTest>

#include <optional>

using Variant = ReplyAssembler::Variant;

class ReplyAssemblerTest : public QObject
{
    Q_OBJECT
private slots:
    void assembly_data();
    void assembly();
    void frameSurvivesBetweenRequests();
    void plainFrameCompletesOnce();
    void countedCountRestartsWithEachRequest();
};

namespace {
// 2, "001WHO,OK,", then 30 letters, then ETX CR LF: 44 bytes.
QByteArray whoReply()
{
    return QByteArray("\x02"
                      "001WHO,OK,") +
           QByteArray(30, 'A') + "\x03\r\n";
}
} // namespace

// Each row feeds chunks in turn; `completeAt` is the index of the chunk that completes the
// frame (-1 for none) and `frame` the frame held then (or at the end).
void ReplyAssemblerTest::assembly_data()
{
    QTest::addColumn<int>("variant");
    // Empty means no total was given, and an LF is then enough to complete a counted frame.
    QTest::addColumn<std::optional<qint32>>("exactTotal");
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<int>("completeAt");
    QTest::addColumn<QByteArray>("frame");

    const QByteArray reply = whoReply();
    // The variant travels through the table as an int and is cast back in assembly().
    const auto plain = int(Variant::Plain);
    const auto counted = int(Variant::Counted);
    const std::optional<qint32> none;

    QTest::newRow("one chunk") << plain << none << QByteArrayList{reply} << 0 << reply;
    // The 44 bytes arrive as 5, 30 and 9; the first two chunks hold no LF, so they complete
    // nothing.
    QTest::newRow("STX+4, 30, rest")
        << plain << none << QByteArrayList{reply.left(5), reply.mid(5, 30), reply.mid(35)} << 2
        << reply;
    // These 21 bytes have neither ETX nor CR, yet LF alone ends a plain frame. The second chunk is
    // not fed, because assembly() stops at the first completion.
    QTest::newRow("plain: any chunk ending in LF completes the frame")
        << plain << none << QByteArrayList{reply.left(20) + "\n", reply.mid(20)} << 0
        << reply.left(20) + "\n";
    // The chunk is 51 bytes long and does not end in LF, so the LF must be found inside it and the
    // 7 bytes behind it dropped.
    QTest::newRow("plain: the frame ends at its first LF, a second reply behind it is cut off")
        << plain << none << QByteArrayList{reply + reply.left(7), reply.mid(7)} << 0 << reply;
    // The 3 bytes of the abandoned start are thrown away: the frame is the 44-byte reply, not 47
    // bytes.
    QTest::newRow("plain: a later STX chunk restarts the frame") << plain << none
                                                                 << QByteArrayList{"\x02"
                                                                                   "00",
                                                                                   reply}
                                                                 << 1 << reply;
    // The second chunk is the reply without its STX, so nothing restarts the frame and it grows to
    // 2 + 43 = 45 bytes.
    QTest::newRow("a chunk before any STX is kept in front")
        << plain << none << QByteArrayList{"xy", reply.mid(1)} << 1 << "xy" + reply.mid(1);
    QTest::newRow("empty chunk") << plain << none << QByteArrayList{reply.left(3), {}, reply.mid(3)}
                                 << 2 << reply;

    // Counted data may itself begin with STX, so restarting here would lose the first 12 bytes.
    // The frame keeps all 12 + 3 + 32 = 47.
    QTest::newRow("counted: a later STX chunk is data") << counted << none
                                                        << QByteArrayList{reply.left(12),
                                                                          "\x02"
                                                                          "AB",
                                                                          reply.mid(12)}
                                                        << 2
                                                        << reply.left(12) +
                                                               "\x02"
                                                               "AB" +
                                                               reply.mid(12);
    // The extra LF at index 15 closes the first 16-byte chunk. The count runs 16, 26, 45, and the
    // frame is complete at 45 in spite of the early LF.
    const QByteArray withLf = reply.left(15) + "\n" + reply.mid(15);
    QTest::newRow("counted, exact total: completes only on the chunk reaching it")
        << counted << std::optional<qint32>(withLf.size())
        << QByteArrayList{withLf.left(16), withLf.mid(16, 10), withLf.mid(26)} << 2 << withLf;
    // The count goes from 10 to 46 and steps over the total of 44. The closing LF does not
    // complete the frame, but its bytes are still held.
    QTest::newRow("counted, exact total: past the total never completes")
        << counted << std::optional<qint32>(reply.size())
        << QByteArrayList{reply.left(10), reply.mid(10) + "Z\n"} << -1
        << reply.left(10) + reply.mid(10) + "Z\n";
    QTest::newRow("14-byte frame") << plain << none
                                   << QByteArrayList{"\x02"
                                                     "001WHO,OK,\x03\r\n"}
                                   << 0
                                   << QByteArray("\x02"
                                                 "001WHO,OK,\x03\r\n");
}

void ReplyAssemblerTest::assembly()
{
    QFETCH(int, variant);
    QFETCH(std::optional<qint32>, exactTotal);
    QFETCH(QByteArrayList, chunks);
    QFETCH(int, completeAt);
    QFETCH(QByteArray, frame);

    ReplyAssembler assembler;
    assembler.expect(Variant(variant), exactTotal);
    int completedAt = -1;
    qint32 total = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        total += chunks[i].size();
        if (assembler.take(chunks[i])) {
            QCOMPARE(completedAt, -1);
            completedAt = i;
            break;
        }
    }
    QCOMPARE(completedAt, completeAt);
    QCOMPARE(assembler.frame(), frame);
    // The count covers every byte fed since expect(), also in the row that never completes.
    if (Variant(variant) == Variant::Counted)
        QCOMPARE(assembler.count(), total);
}

void ReplyAssemblerTest::frameSurvivesBetweenRequests()
{
    ReplyAssembler assembler;
    assembler.expect(Variant::Plain);
    QVERIFY(assembler.take(whoReply()));
    // Announcing a new request does not clear the old frame; it stays readable until a chunk
    // starting with STX replaces it.
    assembler.expect(Variant::Plain);
    // What follows a whole frame without STX completes nothing and is not kept: a device
    // that keeps talking costs no memory.
    QVERIFY(!assembler.take("more"));
    QCOMPARE(assembler.frame(), whoReply());
    // Even a closing LF completes nothing here, since no STX has started a frame.
    QVERIFY(!assembler.take(QByteArray(100000, 'm') + "\n"));
    QCOMPARE(assembler.frame(), whoReply());
}

void ReplyAssemblerTest::plainFrameCompletesOnce()
{
    // A reply sent twice, read as the reply and the start of its copy, then the copy's rest:
    // the rest completes nothing, so the frame is never shown with the copy inside it.
    ReplyAssembler assembler;
    assembler.expect(Variant::Plain);
    // 44 bytes of reply plus the first 7 of its copy; the remaining 37, fed below, end in LF but
    // do not begin with STX.
    QVERIFY(assembler.take(whoReply() + whoReply().left(7)));
    QCOMPARE(assembler.frame(), whoReply());
    QVERIFY(!assembler.take(whoReply().mid(7)));
    // The next reply that starts with STX is a frame again.
    QVERIFY(assembler.take(whoReply()));
    QCOMPARE(assembler.frame(), whoReply());
}

void ReplyAssemblerTest::countedCountRestartsWithEachRequest()
{
    ReplyAssembler assembler;
    assembler.expect(Variant::Counted, 20);
    QVERIFY(!assembler.take(QByteArray("\x02") + QByteArray(9, 'p')));
    QCOMPARE(assembler.count(), 10);
    // A new request: the next STX chunk starts a new frame and counts from zero.
    assembler.expect(Variant::Counted, 20);
    // The count is zeroed by expect() itself, before any new byte arrives. Otherwise the 20 bytes
    // below would bring it to 30, past the total, and the frame would never complete.
    QCOMPARE(assembler.count(), 0);
    // 1 + 16 + 3 = 20 bytes, exactly the announced total.
    const QByteArray frame = QByteArray("\x02") + QByteArray(16, 'q') + "\x03\r\n";
    QVERIFY(assembler.take(frame));
    QCOMPARE(assembler.frame(), frame);
}

QTEST_GUILESS_MAIN(ReplyAssemblerTest)
#include "ReplyAssemblerTest.moc"
