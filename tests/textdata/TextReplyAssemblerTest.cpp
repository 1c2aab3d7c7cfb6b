#include "textdata/TextReplyAssembler.h"
#include "TextReplies.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using TextReplies::field;
using TextReplies::rtdReply;

namespace {

constexpr int GridRows = 311;

// The grid's "Read Value" column: index r is register r, index 0 unused; empty until written.
using Grid = QStringList;
Grid emptyGrid()
{
    return Grid(GridRows + 1);
}

void show(Grid &grid, const QList<TextReplyAssembler::Row> &rows)
{
    for (const TextReplyAssembler::Row &row : rows) {
        if (row.row <= GridRows)
            grid[row.row] = row.text;
    }
}

// The all-text assembly done the plain way: every chunk ending in LF parses the whole buffer
// again, byte by byte into a scratch field.
class FullReparse
{
public:
    void start() { m_received = 0; }
    void take(const QByteArray &chunk, Grid &grid)
    {
        if (chunk.isEmpty())
            return;
        if (chunk.front() == '\x02' && m_received == 0) {
            m_buffer = chunk;
            m_received += chunk.size();
        } else {
            m_buffer += chunk;
            if (chunk.back() == '\n')
                m_received += chunk.size();
        }
        if (chunk.back() != '\n')
            return;
        QByteArray scratch(29, '\0');
        for (qsizetype p = 16; p <= m_buffer.size() - 4; ++p) {
            scratch[(p - 16) % 29] = m_buffer[p];
            if ((p - 16) % 29 == 28 && (p - 16) / 29 + 1 <= GridRows)
                grid[(p - 16) / 29 + 1] = decodeTextField(*TextField::fromBytes(scratch));
        }
    }
    const QByteArray &buffer() const { return m_buffer; }
    qsizetype received() const { return m_received; }

private:
    QByteArray m_buffer;
    qsizetype m_received = 0;
};

// Texts "Text 1", "Text 2"... where every seventh ends in a line feed and every fifth begins
// with STX, so that cutting after those bytes gives early parses and STX-led chunks inside
// the reply.
QList<TextField> awkwardTexts(int count)
{
    QList<TextField> texts;
    for (int r = 1; r <= count; ++r) {
        QByteArray text = "Text " + QByteArray::number(r);
        if (r % 5 == 0)
            text.prepend('\x02');
        if (r % 7 == 0)
            text = text.leftJustified(29, ' ').left(28) + '\n';
        texts.append(field(text));
    }
    return texts;
}

// Cuts after every line feed and before every STX inside the texts, and every `every` bytes.
QList<QByteArray> cutAwkwardly(const QByteArray &reply, int every)
{
    QList<qsizetype> cuts;
    for (qsizetype i = 16; i < reply.size() - 3; ++i) {
        if (reply[i] == '\n')
            cuts.append(i + 1);
        if (reply[i] == '\x02')
            cuts.append(i);
        if (i % every == 0)
            cuts.append(i);
    }
    cuts.append(reply.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QList<QByteArray> chunks;
    qsizetype from = 0;
    for (qsizetype to : cuts) {
        chunks.append(reply.sliced(from, to - from));
        from = to;
    }
    return chunks;
}

} // namespace

class TextReplyAssemblerTest : public QObject
{
    Q_OBJECT
private slots:
    void replyInManyChunks_data();
    void replyInManyChunks();
    void replyInOneChunk();
    void stxLedChunkOnceStartedIsData();
    void nextReplyReplacesTheBuffer();
    void shortGroupAndEmptyChunks();
    void matchesFullReparse_data();
    void matchesFullReparse();
};

void TextReplyAssemblerTest::replyInManyChunks_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("every");
    QTest::newRow("311 texts") << 311 << 9038 << 97;
    QTest::newRow("311 texts, small chunks") << 311 << 9038 << 13;
    QTest::newRow("111 texts") << 111 << 3238 << 200;
}

void TextReplyAssemblerTest::replyInManyChunks()
{
    QFETCH(int, texts);
    QFETCH(int, length);
    QFETCH(int, every);
    const QList<TextField> fields = awkwardTexts(texts);
    const QByteArray reply = rtdReply("0000", fields);
    QCOMPARE(reply.size(), length);
    const QList<QByteArray> chunks = cutAwkwardly(reply, every);
    QVERIFY(std::any_of(chunks.begin() + 1, chunks.end(),
                        [](const QByteArray &c) { return c.front() == '\x02'; }));

    TextReplyAssembler assembler;
    assembler.start();
    Grid grid = emptyGrid();
    int handedOver = 0;
    int earlyParses = 0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        QVERIFY(!assembler.isComplete());
        const QList<TextReplyAssembler::Row> rows = assembler.take(chunks[i]);
        // Each text is decoded once, in register order, whatever the number of parses.
        for (const TextReplyAssembler::Row &row : rows)
            QCOMPARE(row.row, ++handedOver);
        if (i + 1 < chunks.size() && chunks[i].back() == '\n') {
            ++earlyParses;
            QCOMPARE(handedOver, (assembler.buffer().size() - 19) / 29);
        } else if (i + 1 < chunks.size()) {
            QVERIFY(rows.isEmpty());
        }
        show(grid, rows);
    }
    QVERIFY(earlyParses > 0);
    QVERIFY(assembler.isComplete());
    QCOMPARE(assembler.buffer(), reply);
    QCOMPARE(handedOver, texts);
    for (int r = 1; r <= GridRows; ++r)
        QCOMPARE(grid[r], r <= texts ? decodeTextField(fields[r - 1]) : QString());
}

void TextReplyAssemblerTest::replyInOneChunk()
{
    const QList<TextField> fields = awkwardTexts(111);
    const QByteArray reply = rtdReply("0000", fields);
    TextReplyAssembler assembler;
    assembler.start();
    const QList<TextReplyAssembler::Row> rows = assembler.take(reply);
    QCOMPARE(rows.size(), 111);
    for (int r = 1; r <= 111; ++r)
        QCOMPARE(rows[r - 1], (TextReplyAssembler::Row{r, decodeTextField(fields[r - 1])}));
    QVERIFY(assembler.isComplete());
    QCOMPARE(assembler.receivedBytes(), 3238);
}

void TextReplyAssemblerTest::stxLedChunkOnceStartedIsData()
{
    const QList<TextField> fields = {field("\x02"
                                           "Door"),
                                     field("Fan")};
    const QByteArray reply = rtdReply("0000", fields);
    TextReplyAssembler assembler;
    assembler.start();
    QVERIFY(assembler.take(reply.left(16)).isEmpty());
    QCOMPARE(assembler.receivedBytes(), 16);
    // Byte 16 is the STX of the first text: appended, not a new frame.
    QVERIFY(assembler.take(reply.mid(16, 20)).isEmpty());
    QCOMPARE(assembler.buffer(), reply.left(36));
    QCOMPARE(assembler.receivedBytes(), 16);
    const QList<TextReplyAssembler::Row> rows = assembler.take(reply.mid(36));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (TextReplyAssembler::Row{1, decodeTextField(fields[0])}));
    QCOMPARE(rows[1], (TextReplyAssembler::Row{2, decodeTextField(fields[1])}));
    // Counted: the chunk that began the reply and the one ending in LF.
    QCOMPARE(assembler.receivedBytes(), 16 + reply.size() - 36);
    QVERIFY(assembler.isComplete());
}

void TextReplyAssemblerTest::nextReplyReplacesTheBuffer()
{
    TextReplyAssembler assembler;
    assembler.start();
    const QByteArray first = rtdReply("0000", awkwardTexts(111));
    QCOMPARE(assembler.take(first).size(), 111);

    // Until the next reply begins, the last one is not taken for it.
    assembler.start();
    QVERIFY(!assembler.isComplete());
    const QList<TextField> fields = {field("New 1"), field("New 2"), field("New 3")};
    const QByteArray second = rtdReply("0000", fields);
    QVERIFY(assembler.take(second.left(30)).isEmpty());
    QCOMPARE(assembler.buffer(), second.left(30));
    const QList<TextReplyAssembler::Row> rows = assembler.take(second.mid(30));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2], (TextReplyAssembler::Row{3, decodeTextField(fields[2])}));
    QVERIFY(assembler.isComplete());
}

void TextReplyAssemblerTest::shortGroupAndEmptyChunks()
{
    // Two texts and the first 10 bytes of a third, then the trailer: the short group is not
    // shown, and the reply does not look complete.
    const QByteArray reply =
        rtdReply("0000", {field("One"), field("Two")}).chopped(3) + "Three\0\0\0\0\0" + "\x03\r\n";
    TextReplyAssembler assembler;
    assembler.start();
    QVERIFY(assembler.take(QByteArray()).isEmpty());
    QCOMPARE(assembler.take(reply).size(), 2);
    QVERIFY(assembler.take(QByteArray()).isEmpty());
    QVERIFY(!assembler.isComplete());
    // A reply cut before its first text is complete shows nothing.
    assembler.start();
    QVERIFY(assembler.take(reply.left(40) + '\n').isEmpty());
}

void TextReplyAssemblerTest::matchesFullReparse_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 42u, 1234u, 65535u, 9038u, 3238u, 777u, 31337u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TextReplyAssemblerTest::matchesFullReparse()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Mostly the bytes that steer the assembly, and the trailer's.
    static const QByteArray awkward("\n\n\n\x02\x02\x03\r\0\0 AZaz\xB0\xC1", 16);
    const auto text = [&] {
        QByteArray bytes;
        const int length = random.bounded(30);
        for (int i = 0; i < length; ++i)
            bytes.append(awkward[random.bounded(awkward.size())]);
        return field(bytes);
    };

    TextReplyAssembler assembler;
    FullReparse reference;
    Grid shown = emptyGrid();
    Grid expected = emptyGrid();
    for (int reply = 0; reply < 5; ++reply) {
        static const int counts[] = {311, 111, 320, 4, 0};
        QList<TextField> fields;
        for (int r = counts[random.bounded(5)]; r > 0; --r)
            fields.append(text());
        QByteArray bytes = rtdReply("0000", fields);
        if (random.bounded(4) == 0) // breaks off
            bytes.truncate(random.bounded(bytes.size()));
        if (random.bounded(4) == 0) // stray bytes before it
            bytes.prepend(QByteArray(1 + random.bounded(3), awkward[random.bounded(16)]));

        assembler.start();
        reference.start();
        qsizetype from = 0;
        while (from < bytes.size()) {
            // Cut at random, often right after a line feed or before an STX.
            qsizetype to = std::min(bytes.size(), from + 1 + random.bounded(700));
            if (random.bounded(2) == 0) {
                const qsizetype lf = bytes.indexOf('\n', from);
                const qsizetype stx = bytes.indexOf('\x02', from + 1);
                if (lf >= 0 && lf < to)
                    to = lf + 1;
                else if (stx > 0 && stx < to)
                    to = stx;
            }
            const QByteArray chunk = bytes.sliced(from, to - from);
            from = to;
            show(shown, assembler.take(chunk));
            reference.take(chunk, expected);
            QCOMPARE(assembler.buffer(), reference.buffer());
            QCOMPARE(assembler.receivedBytes(), reference.received());
            QCOMPARE(shown, expected);
        }
    }
}

QTEST_GUILESS_MAIN(TextReplyAssemblerTest)
#include "TextReplyAssemblerTest.moc"
