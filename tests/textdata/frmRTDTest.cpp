/*
 * Drives the frmRTD window through a fake serial link: a test types a register or clicks a button,
 * checks the request bytes written, delivers reply bytes and looks at the Read Value field, the
 * grid, the response timer and the recorded messages. A read of one register fills the field and
 * leaves the grid alone; a read of all does the reverse. The timer is the sign of a pending
 * request: it runs until the awaited reply is complete or the line has been silent too long.
 * Replies are delivered after the click that asks for them.
 */
#include "textdata/frmRTD.h"
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "TextReplies.h"
#include "windows/WindowMetrics.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using TextReplies::allTextsReply;
using TextReplies::numberedText;
using TextReplies::oneTextReply;

namespace {
// Where register r's text starts in an all-text reply.
constexpr int textOffset(int r)
{
    // 16 bytes come first: STX, the ten characters "001RTD,OK,", the four-digit register and a
    // comma. Each text takes 29, so text 5 starts at 16 + 29 * 4 = 132.
    return 16 + 29 * (r - 1);
}
} // namespace

class frmRTDTest : public QObject
{
    Q_OBJECT
private slots:
    void gridByFirmware_data();
    void gridByFirmware();
    void registerEntry_data();
    void registerEntry();
    void oneReadShowsTheText_data();
    void oneReadShowsTheText();
    void allReadInManyChunks_data();
    void allReadInManyChunks();
    void replyInOneChunk();
    void moreTextsThanRows();
    void foreignAllTextReplyIsNotShown_data();
    void foreignAllTextReplyIsNotShown();
    void readWhileAnAllTextReplyArrives();
    void replyStoppingPartWayTimesOutOnce();
    void closedPortSendsNothing();

private:
    // Registers count from 1 and model rows from 0; column 1 holds the texts read, column 0 the
    // labels.
    static QString cell(const frmRTD &w, int r) { return w.gridModel()->text(r - 1, 1); }
    // The window's Exchange is found as its child object. An active timer means that a request
    // still waits for its reply.
    static QTimer &timer(frmRTD &w) { return w.findChild<Exchange *>()->responseTimer(); }
    static QLabel *readValue(QWidget &w)
    {
        return child<QLabel>(w, QStringLiteral("lblReadValue"));
    }
    static void click(QWidget &w, const char *button)
    {
        child<QPushButton>(w, QString::fromLatin1(button))->click();
    }
    static void typeRegister(QWidget &w, const QString &text)
    {
        child<QLineEdit>(w, QStringLiteral("txtRegNo"))->setText(text);
    }
    // The reply in pieces ending before each cut, then the rest; every piece fits the port's
    // buffer so that each is one read.
    static QByteArrayList pieces(const QByteArray &reply, QList<int> cuts)
    {
        // A cut at every multiple of 900 keeps each piece to 900 bytes at most, whatever cuts the
        // caller asks for.
        for (int at = 900; at < reply.size(); at += 900)
            cuts << at;
        std::sort(cuts.begin(), cuts.end());
        QByteArrayList out;
        int from = 0;
        for (int cut : std::as_const(cuts)) {
            // Cuts that repeat, or that lie at or beyond the end of the reply, are skipped, so no
            // piece is empty.
            if (cut > from && cut < reply.size()) {
                out << reply.mid(from, cut - from);
                from = cut;
            }
        }
        out << reply.mid(from);
        return out;
    }
};

void frmRTDTest::gridByFirmware_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::newRow("not identified") << 0.0 << 311;
    QTest::newRow("2.19") << 2.19 << 311;
    QTest::newRow("2.2") << 2.2 << 111;
}

void frmRTDTest::gridByFirmware()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    // Declared before the window so that it outlives it; fakes.last() is then the link this window
    // uses.
    FakeSerialLinks fakes;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRTD window(settings);
    QCOMPARE(window.objectName(), QStringLiteral("frmRTD"));
    QCOMPARE(window.windowTitle(), QStringLiteral("RTD"));
    QVERIFY(child<QLineEdit>(window, QStringLiteral("txtRegNo"))->alignment() & Qt::AlignHCenter);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblRealValue")), nullptr);

    auto *grid = child<QTableView>(window, QStringLiteral("MSFlexGrid1"));
    // The model's row count leaves out the header. With 311 registers there are 300 patterns, and
    // 300 + 12 = 312 rows with the header, so the model has 311.
    const QAbstractItemModel *model = grid->model();
    // The header row, then one row per text register.
    QCOMPARE(model->rowCount() + 1, count - 11 + 12);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Read Value"));
    const QHash<int, QString> labels = {{1, "DI Name 1"},       {8, "DI Name 8"},
                                        {9, "User Info 1"},     {11, "User Info 3"},
                                        {12, "Pattern Name 1"}, {13, "Pattern Name 2"}};
    for (auto it = labels.begin(); it != labels.end(); ++it)
        QCOMPARE(window.gridModel()->text(it.key() - 1, 0), it.value());
    // The last row follows the firmware: row 110 is Pattern Name 100 with 111 registers, row 310
    // is Pattern Name 300 with 311.
    QCOMPARE(window.gridModel()->text(count - 1, 0),
             QStringLiteral("Pattern Name %1").arg(count - 11));
    for (int r = 1; r <= count; ++r)
        QVERIFY(cell(window, r).isEmpty());

    // Column and viewport widths are measured only once the window is on screen, when its layout
    // has been applied.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(grid->columnWidth(0), twipsToPixelsX(&window, 2000));
    // The texts' column is never narrower than its own width, and never scrolls sideways.
    QVERIFY(grid->columnWidth(1) >= twipsToPixelsX(&window, 5000));
    QVERIFY(grid->columnViewportPosition(1) + grid->columnWidth(1) <= grid->viewport()->width());
    // The Read Value field holds a whole text of the widest characters.
    QVERIFY(readValue(window)->contentsRect().width() >=
            readValue(window)->fontMetrics().horizontalAdvance(QString(29, u'W')));
    const auto alignment = [&](int column) {
        return model->data(model->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    QVERIFY(alignment(0) & Qt::AlignHCenter);
    QVERIFY(alignment(1) & Qt::AlignLeft);
    QVERIFY(fakes.last()->portOpen());
}

void frmRTDTest::registerEntry_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("registerField"); // empty: refused
    QTest::addColumn<QString>("message");
    const QString upTo311 = QStringLiteral("RegNo(1 ~ 311)");
    QTest::newRow("0") << 0.0 << "0" << QByteArray() << upTo311;
    // The range is checked on the number as typed, before rounding: 0.6 would round to 1 and 311.2
    // to 311, yet both are refused.
    QTest::newRow("0.6") << 0.0 << "0.6" << QByteArray() << upTo311;
    QTest::newRow("empty") << 0.0 << "" << QByteArray() << upTo311;
    QTest::newRow("no number") << 0.0 << "abc" << QByteArray() << upTo311;
    QTest::newRow("negative") << 0.0 << "-3" << QByteArray() << upTo311;
    QTest::newRow("1") << 0.0 << "1" << QByteArray("0001") << "";
    QTest::newRow("1.4 reads 1") << 0.0 << "1.4" << QByteArray("0001") << "";
    QTest::newRow("1.5 reads 2") << 0.0 << "1.5" << QByteArray("0002") << "";
    // Halves round to the even neighbour, so 1.5 and 2.5 both read register 2.
    QTest::newRow("2.5 reads 2") << 0.0 << "2.5" << QByteArray("0002") << "";
    // Blanks are skipped even between digits, and the number ends at the first character that
    // cannot belong to it: " 1 2x" gives 12.
    QTest::newRow("blanks and text after") << 0.0 << " 1 2x" << QByteArray("0012") << "";
    QTest::newRow("311") << 0.0 << "311" << QByteArray("0311") << "";
    QTest::newRow("311.2") << 0.0 << "311.2" << QByteArray() << upTo311;
    QTest::newRow("311 at 2.19") << 2.19 << "311" << QByteArray("0311") << "";
    QTest::newRow("111 at 2.2") << 2.2 << "111" << QByteArray("0111") << "";
    // The limit, and the one named in the message, come from the firmware: 112 is valid with 311
    // registers but not with 111.
    QTest::newRow("112 at 2.2") << 2.2 << "112" << QByteArray() << "RegNo(1 ~ 111)";
}

void frmRTDTest::registerEntry()
{
    QFETCH(double, firmware);
    QFETCH(QString, text);
    QFETCH(QByteArray, registerField);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRTD window(settings);
    // A known old text tells a field that was cleared from one that was never touched.
    readValue(window)->setText(QStringLiteral("old"));
    typeRegister(window, text);
    click(window, "cmdRead");
    if (registerField.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(fakes.last()->written().isEmpty());
        // Refused before anything is cleared.
        QCOMPARE(readValue(window)->text(), QStringLiteral("old"));
        return;
    }
    QVERIFY(messages.texts().isEmpty());
    // The literal is split after \x02 because a hex escape would swallow the digits that follow
    // it.
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "001RTD," +
                                                     registerField + "\x03\r\n"});
    // 48 bytes are one whole reply with a single text: 16 before the text, 29 of text and 3 of
    // trailer.
    QCOMPARE(fakes.last()->rThreshold(), 48);
    QVERIFY(readValue(window)->text().isEmpty());
}

void frmRTDTest::oneReadShowsTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name then zeros") << QByteArray("DOOR OPEN") << "DOOR OPEN";
    QTest::newRow("29 bytes, no zero") << QByteArray(29, 'x') << QString(29, u'x');
    // The length is given because a plain C string would end at the zero. Zero bytes are dropped
    // and do not end the text, so what follows them is still shown.
    QTest::newRow("zero inside") << QByteArray("AB\0CD", 5) << "ABCD";
    QTest::newRow("spaces kept") << QByteArray(" A  ") << " A  ";
    QTest::newRow("empty") << QByteArray() << "";
}

void frmRTDTest::oneReadShowsTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    readValue(window)->setText(QStringLiteral("old"));
    // The register typed here must match the "0012" echoed in the reply below, or the reply would
    // not be taken as the answer.
    typeRegister(window, QStringLiteral("12"));
    click(window, "cmdRead");
    const QByteArray reply = oneTextReply("0012", bytes);
    QCOMPARE(reply.size(), 48);
    fakes.last()->deliver(reply);
    QCOMPARE(readValue(window)->text(), shown);
    QVERIFY(!timer(window).isActive());
    // Reading register 12 alone leaves its row in the grid empty.
    QVERIFY(cell(window, 12).isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRTDTest::allReadInManyChunks_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    // The length is 16 + 29 * 311 + 3 = 9038 bytes; with 111 texts it is 16 + 29 * 111 + 3 = 3238.
    QTest::newRow("311 texts") << 0.0 << 311 << 9038;
    QTest::newRow("111 texts") << 2.2 << 111 << 3238;
}

void frmRTDTest::allReadInManyChunks()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    QFETCH(int, length);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    settings.stationId = 1;
    frmRTD window(settings);
    click(window, "cmdAllRead");
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "001RTD,0000\x03\r\n"});
    // With a threshold of 1 the window gets whatever has arrived, unlike a read of one text, which
    // waits for 48 bytes.
    QCOMPARE(fakes.last()->rThreshold(), 1);

    // Text 5 begins with STX and text 7 holds a line feed; chunks begin and end right there.
    const QByteArray stxText = "\x02 after STX";
    const QByteArray lfText = "ab\ncd";
    const QByteArray reply = allTextsReply(count, {{5, stxText}, {7, lfText}});
    QCOMPARE(reply.size(), length);
    const int stxChunk = textOffset(5);
    const int lfChunkEnd = textOffset(7) + 3;
    // 5 cuts inside the head and 30 inside text 1; 2000 and 2001 leave a chunk of a single byte.
    // The cut at 132 makes a chunk start with STX in mid-reply, where it must count as text and
    // not as a new reply.
    const QByteArrayList chunks = pieces(reply, {5, 30, stxChunk, lfChunkEnd, 2000, 2001});
    QVERIFY(chunks.size() > 6);

    const auto expected = [&](int r) {
        // Control bytes are shown as marks on the cell's one line.
        return r == 5   ? QStringLiteral("\uFFFD after STX")
               : r == 7 ? QStringLiteral("ab\u21B5cd")
                        : QString::fromLatin1(numberedText(r));
    };
    int at = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        fakes.last()->deliver(chunks[i]);
        at += chunks[i].size();
        // 193 bytes have arrived here. Without the last three, which might be a trailer, 190
        // remain: the head and exactly 6 texts, 16 + 29 * 6. The cells are polled because partial
        // results do not appear at once.
        if (at == lfChunkEnd) {
            // The line feed inside text 7 parses early: the texts before it are whole, and
            // shown a moment later while the reply goes on arriving.
            for (int r = 1; r <= 6; ++r)
                QTRY_COMPARE_WITH_TIMEOUT(cell(window, r), expected(r), 5000);
            QVERIFY(cell(window, 7).isEmpty());
        }
        // Before the last chunk the final register must stay empty, however many chunks have been
        // taken.
        if (i + 1 < chunks.size()) {
            // Still waiting, on the silence of the line.
            QVERIFY(timer(window).isActive());
            QVERIFY(cell(window, count).isEmpty());
        }
    }
    QCOMPARE(at, length);
    // No polling here: once the reply is complete, all its texts are in the grid when deliver
    // returns.
    for (int r = 1; r <= count; ++r)
        QCOMPARE(cell(window, r), expected(r));
    // The reply is complete: no time-out follows.
    QVERIFY(!timer(window).isActive());
    QVERIFY(readValue(window)->text().isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRTDTest::replyInOneChunk()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    // The first rows are set, as after an earlier read: rows the reply has no text for keep
    // theirs.
    click(window, "cmdAllRead");
    // Register 31 gets a text that the next, shorter reply does not carry, so a grid wiped by the
    // second read would show.
    fakes.last()->deliver(allTextsReply(31, {{31, "kept"}}));
    QCOMPARE(cell(window, 31), QStringLiteral("kept"));

    // 30 texts, 889 bytes: one read of the port.
    click(window, "cmdAllRead");
    fakes.last()->deliver(allTextsReply(30, {{1, "DOOR OPEN"}}));
    QCOMPARE(cell(window, 1), QStringLiteral("DOOR OPEN"));
    QCOMPARE(cell(window, 30), QStringLiteral("Text 30"));
    QCOMPARE(cell(window, 31), QStringLiteral("kept"));
    QVERIFY(cell(window, 32).isEmpty());
    // A reply with fewer texts than the grid has rows still counts as complete and ends the wait.
    QVERIFY(!timer(window).isActive());
    QVERIFY(messages.texts().isEmpty());
}

void frmRTDTest::foreignAllTextReplyIsNotShown_data()
{
    // The test overwrites the reply with these bytes from this offset on. Offset 11 is the
    // register field, after STX and the ten characters "001RTD,OK,".
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("another station") << 0
                                     << QByteArray("\x02"
                                                   "002RTD");
    QTest::newRow("another command") << 0
                                     << QByteArray("\x02"
                                                   "001RUP");
    // A late reply to a read of one text echoes its register, not 0000.
    QTest::newRow("a register echoed") << 11 << QByteArray("0001");
}

void frmRTDTest::foreignAllTextReplyIsNotShown()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    click(window, "cmdAllRead");
    // A valid reply with one text, so that the patched bytes are the only reason to reject it.
    QByteArray reply = allTextsReply(1, {{1, "DOOR OPEN"}});
    // The patch must lie wholly inside the reply; replacing as many bytes as it brings then keeps
    // the length at 48.
    QCOMPARE(reply.sliced(at, bytes.size()).size(), bytes.size());
    reply.replace(at, bytes.size(), bytes);
    fakes.last()->deliver(reply);
    QVERIFY(cell(window, 1).isEmpty());
    // Still waiting for its own reply, which silence will end.
    QVERIFY(timer(window).isActive());
}

void frmRTDTest::moreTextsThanRows()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    // This firmware gives the grid 111 rows while the reply below carries 311 texts; the 200
    // beyond the grid are dropped without a message, and the reply still completes.
    settings.firmwareVersion = 2.2;
    frmRTD window(settings);
    click(window, "cmdAllRead");
    for (const QByteArray &chunk : pieces(allTextsReply(311), {}))
        fakes.last()->deliver(chunk);
    QCOMPARE(window.gridModel()->rowCount(), 111);
    for (int r = 1; r <= 111; ++r)
        QCOMPARE(cell(window, r), QString::fromLatin1(numberedText(r)));
    QCOMPARE(window.gridModel()->text(110, 0), QStringLiteral("Pattern Name 100"));
    QVERIFY(!timer(window).isActive());
    QVERIFY(messages.texts().isEmpty());
}

void frmRTDTest::readWhileAnAllTextReplyArrives()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    const QByteArray all = allTextsReply(311);

    // "Read" while the all-text reply is arriving: what is left of it is no reply to the
    // read, however it is cut.
    click(window, "cmdAllRead");
    // These 500 bytes hold 16 whole texts but no line feed, so nothing is parsed and the grid
    // stays empty, as the end of this test checks.
    fakes.last()->deliver(all.first(500));
    typeRegister(window, QStringLiteral("5"));
    click(window, "cmdRead");
    QCOMPARE(fakes.last()->rThreshold(), 48);
    // 30 bytes alone stay below the threshold of 48; the next 900 exceed it, and still none of
    // this may appear as register 5's text.
    fakes.last()->deliver(all.mid(500, 30));
    fakes.last()->deliver(all.mid(530, 900));
    QVERIFY(readValue(window)->text().isEmpty());
    QVERIFY(timer(window).isActive());

    // "All Read" and "Read" again before any of the reply came: its head is shorter than a
    // text's end at first, then long enough, and is still not the read's text.
    click(window, "cmdAllRead");
    // The entry still holds 5, so this read replaces the all-text request just sent.
    click(window, "cmdRead");
    fakes.last()->deliver(all.first(30));
    QVERIFY(readValue(window)->text().isEmpty());
    // Now 50 bytes have come, enough for a one-text reply, but their head echoes 0000 instead of
    // 0005.
    fakes.last()->deliver(all.mid(30, 20));
    QVERIFY(readValue(window)->text().isEmpty());
    QVERIFY(timer(window).isActive());

    // The read's own reply is shown when it comes.
    fakes.last()->deliver(oneTextReply("0005", "FAN MOTOR FAULT"));
    QCOMPARE(readValue(window)->text(), QStringLiteral("FAN MOTOR FAULT"));
    QVERIFY(!timer(window).isActive());
    // Neither of the abandoned all-text reads left anything in the grid.
    for (int r = 1; r <= 311; ++r)
        QVERIFY(cell(window, r).isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRTDTest::replyStoppingPartWayTimesOutOnce()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    click(window, "cmdAllRead");
    const QByteArray all = allTextsReply(311);
    // The first chunk ends in a line feed early in text 3: the texts before the last three
    // bytes, which could be the trailer, are shown; then the line falls silent.
    const QByteArray head = all.first(textOffset(3) + 2) + "\n";
    // The head is 77 bytes: 74 up to text 3, two bytes of it and the line feed. Without the last
    // three, 74 remain, which is 16 + 29 * 2, so two texts are shown.
    fakes.last()->deliver(head);
    QTRY_COMPARE_WITH_TIMEOUT(cell(window, 2), QStringLiteral("Text 2"), 5000);
    // The line feed stands in for one byte of text 3, so the reply goes on at offset 77 with
    // nothing shifted.
    fakes.last()->deliver(all.mid(head.size(), 900));
    QVERIFY(timer(window).isActive());
    // The whole list is compared, so a second message would fail the test. 5000 ms is only the
    // longest wait allowed.
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    QVERIFY(!timer(window).isActive());
    QVERIFY(cell(window, 311).isEmpty());
}

void frmRTDTest::closedPortSendsNothing()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRTD window(settings);
    // Losing the device reports one message by itself; the count must stay at 1 through both
    // clicks below.
    fakes.last()->loseDevice(QStringLiteral("unplugged"));
    QCOMPARE(messages.count(), 1);
    readValue(window)->setText(QStringLiteral("old"));
    typeRegister(window, QStringLiteral("3"));
    click(window, "cmdRead");
    // A valid entry clears the old text even though the closed port lets no request out.
    QVERIFY(readValue(window)->text().isEmpty());
    click(window, "cmdAllRead");
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(messages.count(), 1);
    // Nothing was sent, so no wait may start; otherwise a time-out message would follow.
    QVERIFY(!timer(window).isActive());
}

// Widgets need a full QApplication, which this macro creates, unlike the GUI-less one.
QTEST_MAIN(frmRTDTest)
#include "frmRTDTest.moc"
