/*
 * Drives the two segment register windows through their widgets and compares what they send, show
 * and report. A FakeSerialLinks object is created before each window, so the window gets a fake
 * port, and fakes.last() is that window's link. A typical test fills the pattern, segment and
 * register boxes, clicks a button, checks the frame and the reply length the link waits for, then
 * delivers a reply and reads the labels or the grid. Where messages matter, a MessageRecorder is
 * also in place before the window. The _data slots let one test body run for both windows or for
 * many inputs.
 */
#include "Controls.h"
#include "DecimalText.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "ProgramDataReplies.h"
#include "RegisterWindowControls.h"
#include "programdata/frmRSD.h"
#include "programdata/frmWSD.h"
#include "windows/WindowMetrics.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using DecimalText::shown;
using ProgramDataReplies::rowWords;
using ProgramDataReplies::rsdReply;
using ProgramDataReplies::wsdAck;
using namespace RegisterWindowControls;

namespace {
// Returns the reader for "RSD" and the writer for any other name, both through their common base,
// so one test body can run against either. With the default firmware of 0 the pattern limit of a
// single read is 300; 2.2 lowers it to 100.
std::unique_ptr<RegisterWindow> openWindow(const QString &command, double firmware = 0)
{
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    if (command == QLatin1String("RSD"))
        return std::make_unique<frmRSD>(settings);
    return std::make_unique<frmWSD>(settings);
}
} // namespace

// The segment windows: "RSD" reads one register or the whole segment into a grid, "WSD" reads
// and writes one register.
class SegmentWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row it added, so the two names must stay in step.
    void controls_data();
    void controls();
    void readerGrid();
    void checksRunInOrder_data();
    void checksRunInOrder();
    void allReadChecks_data();
    void allReadChecks();
    void boxLengths();
    void wholeSegmentFillsTheGrid();
    void oneRegisterReply_data();
    void oneRegisterReply();
    void realValueFollowsTheRegisterBox_data();
    void realValueFollowsTheRegisterBox();
    void writeSendsTheRawWord_data();
    void writeSendsTheRawWord();
    void acknowledgementChangesNothing();
    void closedPortSendsNothing_data();
    void closedPortSendsNothing();
};

void SegmentWindowsTest::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("RSD") << "RSD";
    QTest::newRow("WSD") << "WSD";
}

// The row's text does three jobs: it picks the window, it is the expected title, and with "frm" in
// front it is the expected object name.
void SegmentWindowsTest::controls()
{
    QFETCH(QString, window);
    FakeSerialLinks fakes;
    // Declared after fakes, so the window is destroyed before the fake links.
    const std::unique_ptr<RegisterWindow> owned = openWindow(window);
    RegisterWindow &w = *owned;
    w.show();
    // Positions are compared below, and the layout is only settled once the window has been shown
    // and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("frm") + window);
    QCOMPARE(w.windowTitle(), window);
    // No button has been clicked yet: the window opens its port by itself.
    QVERIFY(fakes.last()->portOpen());

    // Pattern and segment side by side above the frames.
    auto *pattern = child<QLineEdit>(w, "Text3");
    auto *segment = child<QLineEdit>(w, "Text4");
    QCOMPARE(captionOf(w, pattern), QStringLiteral("PtnNo"));
    QCOMPARE(captionOf(w, segment), QStringLiteral("SegNo"));
    // Pattern and segment start at 1, which is why other tests can set just the register and still
    // send a valid request.
    QCOMPARE(pattern->text(), QStringLiteral("1"));
    QCOMPARE(segment->text(), QStringLiteral("1"));
    // Rectangles are taken relative to the window, so widgets with different parents can be
    // compared.
    const QRect patternRect = geometryIn(w, pattern);
    const QRect segmentRect = geometryIn(w, segment);
    QCOMPARE(segmentRect.top(), patternRect.top());
    QVERIFY(segmentRect.left() > patternRect.right());

    auto *oneRead = child<QGroupBox>(w, "fraOneRead");
    QCOMPARE(oneRead->title(), QStringLiteral("One Read"));
    QVERIFY(geometryIn(w, oneRead).top() > patternRect.bottom());
    auto *reg = child<QLineEdit>(w, "Text2");
    QCOMPARE(reg->parentWidget(), oneRead);
    QCOMPARE(captionOf(w, reg), QStringLiteral("RegNo"));
    QVERIFY(reg->text().isEmpty());
    QCOMPARE(child<QPushButton>(w, "cmdRead")->parentWidget(), oneRead);
    QCOMPARE(child<QPushButton>(w, "cmdRead")->text(), QStringLiteral("Read"));
    // Only the first pair spells out its type; the list type is deduced from it and the second
    // pair is converted to match.
    for (const auto &[name, caption] :
         {std::pair{"Label6", "Read Value"}, {"Label7", "Real Value"}}) {
        auto *field = child<QLabel>(w, QString::fromLatin1(name));
        QCOMPARE(field->parentWidget(), oneRead);
        QCOMPARE(captionOf(w, field), QString::fromLatin1(caption));
        QVERIFY(field->text().isEmpty());
    }

    // Ends up as the bottom frame of the window under test: "All Read" in the reader, "One Read"
    // in the writer. The checks on "Close" after the branches then fit both.
    QWidget *lowest = oneRead;
    if (window == QLatin1String("RSD")) {
        auto *allRead = child<QGroupBox>(w, "fraAllRead");
        QCOMPARE(allRead->title(), QStringLiteral("All Read"));
        QVERIFY(geometryIn(w, allRead).top() > geometryIn(w, oneRead).bottom());
        QCOMPARE(child<QPushButton>(w, "cmdAllRead")->parentWidget(), allRead);
        QCOMPARE(child<QPushButton>(w, "cmdAllRead")->text(), QStringLiteral("All Read"));
        QCOMPARE(child<QTableView>(w, "MSFlexGrid1")->parentWidget(), allRead);
        // Searched with findChild directly, because null is the expected result here.
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("cmdWrite")));
        lowest = allRead;
    } else {
        // Writing sits in the "One Read" frame too.
        auto *value = child<QLineEdit>(w, "Text5");
        QCOMPARE(value->parentWidget(), oneRead);
        QCOMPARE(captionOf(w, value), QStringLiteral("Write Value"));
        QVERIFY(value->text().isEmpty());
        QCOMPARE(child<QPushButton>(w, "cmdWrite")->parentWidget(), oneRead);
        QCOMPARE(child<QPushButton>(w, "cmdWrite")->text(), QStringLiteral("Write"));
        // Without a name findChild matches any table, so this rules out a grid under whatever
        // name.
        QVERIFY(!w.findChild<QTableView *>());
    }
    // "Close" across the bottom.
    auto *close = child<QPushButton>(w, "cmdClose");
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(geometryIn(w, close).top() > geometryIn(w, lowest).bottom());
    // The width has only a lower bound, so the exact size may vary with style and layout.
    QVERIFY(close->width() > lowest->width() / 2);
    QVERIFY(w.rect().contains(geometryIn(w, close)));
}

// Checks the reader's grid before any reply: headings, parameter names, column width, and value
// columns that are blank rather than 0.
void SegmentWindowsTest::readerGrid()
{
    FakeSerialLinks fakes;
    frmRSD w(LinkSettings{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *grid = child<QTableView>(w, "MSFlexGrid1");
    const QAbstractItemModel *model = grid->model();
    QVERIFY(grid->horizontalHeader()->isVisible());
    // The model holds 29 rows, one per register, and the heading counts as one more to make 30.
    // cell() counts the same way, so row 1 is register 1.
    QCOMPARE(model->rowCount() + 1, 30);
    QCOMPARE(model->columnCount(), 3);
    const QStringList headers = {"Parameter", "Read Value", "Real Value"};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The width is set in twips, 1440 to the inch, and converted for this window, so the pixel
    // value depends on the display.
    QCOMPARE(grid->columnWidth(0), twipsToPixelsX(&w, 2400));
    // A sample of the labels. From row 6 on they fit groups of three, RMODE, DTIME and OTIME, so
    // TSn RMODE is row 6 + 3 * (n - 1). TS8 gives 27, and its OTIME is row 29, the last one.
    const QList<std::pair<int, const char *>> labels = {{1, "TempSV"},
                                                        {2, "HumiSV"},
                                                        {3, "Wait/Alarm"},
                                                        {4, "SEG(Hour/Min)"},
                                                        {5, "RESERVED"},
                                                        {6, "TS1 RMODE"},
                                                        {7, "TS1 DTIME(Hour/Min)"},
                                                        {8, "TS1 OTIME(Hour/Min)"},
                                                        {27, "TS8 RMODE"},
                                                        {29, "TS8 OTIME(Hour/Min)"}};
    for (const auto &[row, label] : labels)
        QCOMPARE(cell(w, row, 0), QString::fromLatin1(label));
    for (int r = 1; r <= 29; ++r) {
        QVERIFY(cell(w, r, 1).isEmpty());
        QVERIFY(cell(w, r, 2).isEmpty());
    }
    // The fixed width must also hold this label in the grid's own font, or its text would be cut
    // short.
    QVERIFY(grid->columnWidth(0) >
            grid->fontMetrics().horizontalAdvance(QStringLiteral("TS8 OTIME(Hour/Min)")));
}

// Builds the rows for the operations on one register. They pin the order of the checks: pattern
// empty, pattern range, segment empty, segment range, register empty, register range. A case with
// several bad boxes expects the message of the first failing check alone, so pattern 0 with an
// empty segment gives the pattern range message.
void SegmentWindowsTest::checksRunInOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("message");   // empty: the request goes out
    QTest::addColumn<QByteArray>("fields"); // pattern, segment and register fields

    // One set of inputs with its outcome: either a message and no fields, or an empty message and
    // the fields of the request that goes out.
    struct Case
    {
        const char *name;
        double firmware;
        const char *pattern;
        const char *segment;
        const char *reg;
        const char *message;
        const char *fields;
    };
    // Fractions are accepted, but the boxes do not treat them alike. Pattern 1.5 goes out as 0002.
    // Segment 100.4 passes as 100, while 100.6 fails as 101. The register is compared before it is
    // rounded: 29.4 is refused although it would round to 29, while 28.5 passes and goes out as
    // 0028, its even neighbour.
    const Case cases[] = {
        {"all empty", 0, "", "", "", "Input PtnNo.", ""},
        {"pattern empty", 0, "", "1", "1", "Input PtnNo.", ""},
        {"pattern 0 before an empty segment", 0, "0", "", "", "PtnNo(1 ~ 300)", ""},
        {"pattern 301", 0, "301", "1", "1", "PtnNo(1 ~ 300)", ""},
        {"2.2, pattern 101", 2.2, "101", "1", "1", "PtnNo(1 ~ 100)", ""},
        {"2.2, pattern 150", 2.2, "150", "1", "1", "PtnNo(1 ~ 100)", ""},
        {"2.2, pattern 100", 2.2, "100", "1", "1", "", "0100,0001,0001"},
        {"pattern 1.5", 0, "1.5", "1", "1", "", "0002,0001,0001"},
        {"segment empty before an empty register", 0, "1", "", "", "Input SegNo.", ""},
        {"segment 0 before an empty register", 0, "1", "0", "", "SegNo(1 ~ 100)", ""},
        {"segment 100.4", 0, "1", "100.4", "1", "", "0001,0100,0001"},
        {"segment 100.6", 0, "1", "100.6", "1", "SegNo(1 ~ 100)", ""},
        {"segment 101", 0, "1", "101", "1", "SegNo(1 ~ 100)", ""},
        // The segment is tested as the whole number it is sent as.
        {"segment 0.5 is 0", 0, "1", "0.5", "1", "SegNo(1 ~ 100)", ""},
        {"segment 0.6 is 1", 0, "1", "0.6", "1", "", "0001,0001,0001"},
        {"segment 2.5, half to even", 0, "1", "2.5", "1", "", "0001,0002,0001"},
        {"register empty", 0, "1", "1", "", "Input RegNo.", ""},
        {"register 0", 0, "1", "1", "0", "RegNo(1 ~ 29)", ""},
        {"register 30", 0, "1", "1", "30", "RegNo(1 ~ 29)", ""},
        {"register 29.4", 0, "1", "1", "29.4", "RegNo(1 ~ 29)", ""},
        {"register 29", 0, "1", "1", "29", "", "0001,0001,0029"},
        {"register 28.5", 0, "1", "1", "28.5", "", "0001,0001,0028"},
    };
    // The buttons that use the register box. Each of the 22 cases is added once per pair, and the
    // pair is part of the row name so that a failing row can be told apart. "All Read" is covered
    // by allReadChecks, where different rules apply.
    const std::pair<const char *, const char *> operations[] = {
        {"RSD", "cmdRead"}, {"WSD", "cmdRead"}, {"WSD", "cmdWrite"}};
    for (const auto &[window, button] : operations) {
        for (const Case &c : cases) {
            QTest::addRow("%s %s: %s", window, button, c.name)
                << window << button << c.firmware << c.pattern << c.segment << c.reg << c.message
                << QByteArray(c.fields);
        }
    }
}

// Fills the three boxes, clicks, and checks either the refusal or the frame. The Write Value box
// stays empty, which is accepted, so the write rows check the frame up to the word and its total
// length, not the word itself.
void SegmentWindowsTest::checksRunInOrder()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(double, firmware);
    QFETCH(QString, pattern);
    QFETCH(QString, segment);
    QFETCH(QString, reg);
    QFETCH(QString, message);
    QFETCH(QByteArray, fields);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window, firmware);
    setText(*w, "Text3", pattern);
    setText(*w, "Text4", segment);
    setText(*w, "Text2", reg);
    // The marker text shows which action clears the labels. A refused click and a write must leave
    // it, while a read that goes out must remove it, so an old value cannot pass for the new
    // answer.
    child<QLabel>(*w, "Label6")->setText(QStringLiteral("old"));
    child<QLabel>(*w, "Label7")->setText(QStringLiteral("old"));
    click(*w, button);

    // The list must hold exactly this one text: a failed check ends the sequence, and no second
    // message follows.
    if (!message.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(fakes.last()->written().isEmpty());
        QCOMPARE(text(*w, "Label6"), QStringLiteral("old"));
        return;
    }
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(fakes.last()->written().size(), 1);
    const QByteArray sent = fakes.last()->lastWritten();
    if (button == QLatin1String("cmdWrite")) {
        // The literal is split after \x02 because a hex escape takes in every hex digit that
        // follows, and "001" would become part of it.
        QVERIFY2(sent.startsWith("\x02"
                                 "001WSD," +
                                 fields + ","),
                 sent.toHex(' ').constData());
        // 8 bytes up to the first comma, 14 for the fields, a comma, 2 data bytes and 3 closing
        // bytes make 28. The threshold below is the same number, but it counts the bytes awaited
        // in return.
        QCOMPARE(sent.size(), 28);
        QCOMPARE(fakes.last()->rThreshold(), 28);
        QCOMPARE(text(*w, "Label6"), QStringLiteral("old"));
        QCOMPARE(text(*w, "Label7"), QStringLiteral("old"));
    } else {
        // Both windows read with the RSD command, so the expected frame does not depend on the
        // window.
        QCOMPARE(sent, "\x02"
                       "001RSD," +
                           fields + "\x03\r\n");
        // A reply takes 29 bytes plus 2 for each word: 29 + 2 = 31 for one register, and 29 + 2 *
        // 29 = 87 for a whole segment.
        QCOMPARE(fakes.last()->rThreshold(), 31);
        QVERIFY(text(*w, "Label6").isEmpty());
        QVERIFY(text(*w, "Label7").isEmpty());
    }
}

// Rows for "All Read", which has a pattern and a segment check but none for the register. Pattern
// 150 with firmware 2.2 is sent here, although "Read" refuses it.
void SegmentWindowsTest::allReadChecks_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("message"); // empty: the request goes out
    QTest::addColumn<QByteArray>("fields");
    QTest::newRow("pattern empty") << 0.0 << ""
                                   << ""
                                   << "Input PtnNo." << QByteArray();
    QTest::newRow("pattern 0") << 0.0 << "0"
                               << ""
                               << "PtnNo(1 ~ 300)" << QByteArray();
    QTest::newRow("pattern 301, the same text") << 0.0 << "301"
                                                << "1"
                                                << "PtnNo(1 ~ 300)" << QByteArray();
    QTest::newRow("segment empty") << 0.0 << "1"
                                   << ""
                                   << "Input SegNo." << QByteArray();
    QTest::newRow("segment 100.6") << 0.0 << "1"
                                   << "100.6"
                                   << "SegNo(1 ~ 100)" << QByteArray();
    // The whole-segment limit is 300 whatever the firmware.
    QTest::newRow("2.2, pattern 150") << 2.2 << "150"
                                      << "3"
                                      << "" << QByteArray("0150,0003");
    QTest::newRow("segment 100.4") << 0.0 << "5"
                                   << "100.4"
                                   << "" << QByteArray("0005,0100");
}

void SegmentWindowsTest::allReadChecks()
{
    QFETCH(double, firmware);
    QFETCH(QString, pattern);
    QFETCH(QString, segment);
    QFETCH(QString, message);
    QFETCH(QByteArray, fields);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRSD w(settings);
    w.show();
    // The focus is checked later, and a widget only holds the application's focus while its window
    // is active.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    setText(w, "Text3", pattern);
    setText(w, "Text4", segment);
    // The register box is not looked at, even when empty.
    auto *reg = child<QLineEdit>(w, "Text2");
    reg->clear();
    reg->setFocus();
    // The focus may arrive through the event loop, so the comparison is retried for a while. It
    // must hold before the click, or the last check of this test would prove nothing.
    QTRY_COMPARE(QApplication::focusWidget(), reg);
    click(w, QStringLiteral("cmdAllRead"));

    if (message.isEmpty()) {
        QVERIFY(messages.texts().isEmpty());
        // Comparing the whole list also proves that one click sends one frame. Register 0000 asks
        // for the whole segment.
        QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                         "001RSD," +
                                                         fields + ",0000\x03\r\n"});
        QCOMPARE(fakes.last()->rThreshold(), 87);
        return;
    }
    QCOMPARE(messages.texts(), QStringList{message});
    QVERIFY(fakes.last()->written().isEmpty());
    // No message here moves the focus.
    QCOMPARE(QApplication::focusWidget(), reg);
}

// Shows that the pattern box limits its length and the segment box does not, while both values
// leave as four digits.
void SegmentWindowsTest::boxLengths()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmWSD w(LinkSettings{});
    auto *pattern = child<QLineEdit>(w, "Text3");
    auto *segment = child<QLineEdit>(w, "Text4");
    QCOMPARE(pattern->maxLength(), 3);
    pattern->clear();
    // Sent key by key, as when typing. The limit of 3 drops the last key, and the remaining "012"
    // goes out as 0012.
    QTest::keyClicks(pattern, QStringLiteral("0123"));
    QCOMPARE(pattern->text(), QStringLiteral("012"));
    // The segment box takes any length.
    segment->clear();
    // Ten characters, but the number is 100, so it passes the range check and goes out as 0100:
    // the check goes by value, not by length.
    QTest::keyClicks(segment, QStringLiteral("0000000100"));
    QCOMPARE(segment->text(), QStringLiteral("0000000100"));
    setText(w, "Text2", QStringLiteral("4"));
    click(w, QStringLiteral("cmdRead"));
    QCOMPARE(fakes.last()->lastWritten(), "\x02"
                                          "001RSD,0012,0100,0004\x03\r\n");
    QVERIFY(messages.texts().isEmpty());
}

void SegmentWindowsTest::wholeSegmentFillsTheGrid()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmRSD w(LinkSettings{});
    setText(w, "Text3", QStringLiteral("5"));
    setText(w, "Text4", QStringLiteral("3"));
    click(w, QStringLiteral("cmdAllRead"));
    // rowWords gives row r the word 1000 + r, so a shifted row would show up in the loop below.
    // Rows 1 and 2 get words of their own because their real values are scaled: 12500 / 100 - 100
    // = 25.00 and 655 / 10 = 65.5.
    QList<quint16> values = rowWords(29);
    values[0] = 12500;
    values[1] = 655;
    // The register echo 0000 marks the answer to "All Read"; 0005 and 0003 repeat the pattern and
    // segment that were requested.
    const QByteArray reply = rsdReply("0000", values, "0005", "0003");
    QCOMPARE(reply.size(), 87);
    fakes.last()->deliver(reply);

    QCOMPARE(cell(w, 1, 1), QStringLiteral("12500"));
    QCOMPARE(cell(w, 1, 2), shown("25.00"));
    QCOMPARE(cell(w, 2, 1), QStringLiteral("655"));
    QCOMPARE(cell(w, 2, 2), shown("65.5"));
    for (int r = 3; r <= 29; ++r) {
        const QString raw = QString::number(1000 + r);
        QCOMPARE(cell(w, r, 1), raw);
        QCOMPARE(cell(w, r, 2), raw);
    }
    // A whole-segment reply fills the grid and leaves the read value of the "One Read" frame
    // empty.
    QVERIFY(text(w, "Label6").isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void SegmentWindowsTest::oneRegisterReply_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("real");
    QTest::newRow("RSD, temperature") << "RSD"
                                      << "cmdRead"
                                      << "1" << rsdReply("0001", {12500}) << "12500"
                                      << "25.00";
    // Raw 0 is a reading like any other: 0 / 100 - 100 = -100.00. It must be shown, not taken for
    // a missing value.
    QTest::newRow("RSD, temperature at 0") << "RSD"
                                           << "cmdRead"
                                           << "1" << rsdReply("0001", {0}) << "0"
                                           << "-100.00";
    // Register 4 is not scaled, so both labels show the same number.
    QTest::newRow("RSD, hours and minutes") << "RSD"
                                            << "cmdRead"
                                            << "4" << rsdReply("0004", {1230}) << "1230"
                                            << "1230";
    // The length does not make a reply to "All Read": one that echoes another register is
    // no answer, and nothing is shown.
    QTest::newRow("RSD, 87 bytes, echo not 0000") << "RSD"
                                                  << "cmdAllRead"
                                                  << "2" << rsdReply("0002", rowWords(29)) << ""
                                                  << "";
    // The writer takes the same RSD reply as the reader and applies the same rule, 655 / 10 =
    // 65.5.
    QTest::newRow("WSD, humidity") << "WSD"
                                   << "cmdRead"
                                   << "2" << rsdReply("0002", {655}) << "655"
                                   << "65.5";
}

void SegmentWindowsTest::oneRegisterReply()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, reg);
    QFETCH(QByteArray, reply);
    QFETCH(QString, read);
    QFETCH(QString, real);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    setText(*w, "Text2", reg);
    click(*w, button);
    // The link must wait for exactly as many bytes as the reply has. This holds for the 87-byte
    // row too, so its length cannot be the reason it is ignored.
    QCOMPARE(fakes.last()->rThreshold(), int(reply.size()));
    fakes.last()->deliver(reply);
    QCOMPARE(text(*w, "Label6"), read);
    QCOMPARE(text(*w, "Label7"), shown(real));
    // A single read must not touch the grid, and the reply with the wrong echo must not fill it
    // either.
    if (window == QLatin1String("RSD")) {
        for (int r = 1; r <= 29; ++r)
            QVERIFY(cell(*w, r, 1).isEmpty());
    }
    QVERIFY(messages.texts().isEmpty());
}

void SegmentWindowsTest::realValueFollowsTheRegisterBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("RSD") << "RSD";
    QTest::newRow("WSD") << "WSD";
}

// Changes the register box between request and reply. The reply echoes the register that was asked
// for and is accepted, but the real value is worked out from what the box holds when the reply
// arrives: 12500 / 10 = 1250.0.
void SegmentWindowsTest::realValueFollowsTheRegisterBox()
{
    QFETCH(QString, window);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    setText(*w, "Text2", QStringLiteral("1"));
    click(*w, QStringLiteral("cmdRead"));
    // Register 2's rule, raw / 10, instead of register 1's raw / 100 - 100.
    setText(*w, "Text2", QStringLiteral("2"));
    fakes.last()->deliver(rsdReply("0001", {12500}));
    QCOMPARE(text(*w, "Label6"), QStringLiteral("12500"));
    QCOMPARE(text(*w, "Label7"), shown("1250.0"));
    QVERIFY(messages.texts().isEmpty());
}

// A write reverses the read scaling and sends the word high byte first. Register 1 uses (value +
// 100) * 100, so 25 becomes 12500, or 0x30D4. Register 2 uses value * 10, so 65.5 becomes 655, or
// 0x028F. Register 4 is sent as typed, so 130 becomes 0x0082.
void SegmentWindowsTest::writeSendsTheRawWord_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("sent"); // empty: refused
    QTest::addColumn<QString>("message"); // the refusal
    // An empty box counts as 0 in real units, not as raw 0: (0 + 100) * 100 = 10000, or 0x2710.
    QTest::newRow("empty on the temperature is 0.00")
        << "1"
        << "1"
        << ""
        << QByteArray("\x02"
                      "001WSD,0001,0001,0001,\x27\x10\x03\r\n")
        << "";
    // The size is passed because the data contains zero bytes; without it QByteArray would stop at
    // the first one.
    QTest::newRow("empty on the humidity is raw 0")
        << "1"
        << "2"
        << ""
        << QByteArray("\x02"
                      "001WSD,0001,0001,0002,\x00\x00\x03\r\n",
                      28)
        << "";
    QTest::newRow("temperature 25 in segment 2")
        << "2"
        << "1"
        << "25"
        << QByteArray("\x02"
                      "001WSD,0001,0002,0001,\x30\xD4\x03\r\n")
        << "";
    QTest::newRow("humidity 65.5") << "1"
                                   << "2"
                                   << "65.5"
                                   << QByteArray("\x02"
                                                 "001WSD,0001,0001,0002,\x02\x8F\x03\r\n")
                                   << "";
    QTest::newRow("hours and minutes 130") << "1"
                                           << "4"
                                           << "130"
                                           << QByteArray("\x02"
                                                         "001WSD,0001,0001,0004,\x00\x82\x03\r\n",
                                                         28)
                                           << "";
    // The limits are the ends of a 16-bit word in real units: 0 / 100 - 100 = -100.00 and 65535 /
    // 100 - 100 = 555.35. A value of -101 would need a negative word.
    QTest::newRow("temperature below -100") << "1"
                                            << "1"
                                            << "-101" << QByteArray() << "-100.00 ~ 555.35";
    // An unscaled register has the range of the word itself.
    QTest::newRow("plain below 0") << "1"
                                   << "3"
                                   << "-1" << QByteArray() << "0 ~ 65535";
}

void SegmentWindowsTest::writeSendsTheRawWord()
{
    QFETCH(QString, segment);
    QFETCH(QString, reg);
    QFETCH(QString, value);
    QFETCH(QByteArray, sent);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmWSD w(LinkSettings{});
    setText(w, "Text4", segment);
    setText(w, "Text2", reg);
    setText(w, "Text5", value);
    click(w, QStringLiteral("cmdWrite"));
    // An empty frame in the row stands for a refusal, which names the allowed range and sends
    // nothing.
    if (sent.isEmpty()) {
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Write Value out of range: ") + shown(message)});
        QVERIFY(fakes.last()->written().isEmpty());
        return;
    }
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(fakes.last()->written(), QByteArrayList{sent});
    QCOMPARE(fakes.last()->rThreshold(), 28);
}

// Reads a register, writes to it and checks that the acknowledgement only ends the wait. The
// labels must keep the last value read, 12500 and 25.00, although the 30 just written would be raw
// 13000.
void SegmentWindowsTest::acknowledgementChangesNothing()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmWSD w(LinkSettings{});
    setText(w, "Text2", QStringLiteral("1"));
    click(w, QStringLiteral("cmdRead"));
    fakes.last()->deliver(rsdReply("0001", {12500}));
    setText(w, "Text5", QStringLiteral("30"));
    click(w, QStringLiteral("cmdWrite"));
    // The timer runs while an answer is due. Checking it on both sides of the delivery proves that
    // the acknowledgement is what stops it.
    QVERIFY(exchangeOf(w).responseTimer().isActive());
    fakes.last()->deliver(wsdAck("0001"));
    QVERIFY(!exchangeOf(w).responseTimer().isActive());
    QCOMPARE(text(w, "Label6"), QStringLiteral("12500"));
    QCOMPARE(text(w, "Label7"), shown("25.00"));
    QVERIFY(messages.texts().isEmpty());
}

void SegmentWindowsTest::closedPortSendsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("RSD Read") << "RSD"
                              << "cmdRead";
    QTest::newRow("RSD All Read") << "RSD"
                                  << "cmdAllRead";
    QTest::newRow("WSD Read") << "WSD"
                              << "cmdRead";
    QTest::newRow("WSD Write") << "WSD"
                               << "cmdWrite";
}

// A window whose port could not be opened still takes clicks, but it sends nothing and waits for
// nothing.
void SegmentWindowsTest::closedPortSendsNothing()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    FakeSerialLinks fakes;
    // Must come before the window is created, since the window tries to open its port at once.
    fakes.refuseOpens(QStringLiteral("in use"));
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("COM1 could not be opened.\nin use")});
    // This register, the value 25 and the starting pattern and segment of 1 are all valid, so no
    // input check can be what stops the request.
    setText(*w, "Text2", QStringLiteral("1"));
    // The reader has no such box, so null is normal here and skipped.
    if (QLineEdit *value = w->findChild<QLineEdit *>(QStringLiteral("Text5")))
        value->setText(QStringLiteral("25"));
    click(*w, button);
    QVERIFY(fakes.last()->written().isEmpty());
    // Still the one message from opening the window; the click adds none.
    QCOMPARE(messages.count(), 1);
    QVERIFY(!exchangeOf(*w).responseTimer().isActive());
}

// Creates the QApplication that widgets need. The .moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SegmentWindowsTest)
#include "SegmentWindowsTest.moc"
