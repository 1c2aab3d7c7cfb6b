/*
 * Drives the pattern reader and writer windows against a fake serial link and checks their
 * controls, the requests they send, the replies they show and the entries they refuse. A test
 * creates the fake links first, then the message recorder if it has one, and the window last,
 * because the window opens its port while it is being constructed. It fills the boxes, clicks a
 * button, reads the bytes sent from fakes.last() and hands replies back through deliver(). The
 * tests share no state: links, recorder and window are locals, destroyed in reverse order, so the
 * window goes before the links it uses.
 */
#include "Controls.h"
#include "DecimalText.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "ProgramDataReplies.h"
#include "RegisterWindowControls.h"
#include "programdata/frmRPD.h"
#include "programdata/frmWPD.h"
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
using ProgramDataReplies::rpdReply;
using ProgramDataReplies::wpdAck;
using namespace RegisterWindowControls;

namespace {
// Returns the window through its base class, so that one test body can drive both kinds. A command
// other than "RPD" gives the writer. The default firmware 0 falls under the older rule, which
// allows patterns up to 300.
std::unique_ptr<RegisterWindow> openWindow(const QString &command, double firmware = 0)
{
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    if (command == QLatin1String("RPD"))
        return std::make_unique<frmRPD>(settings);
    return std::make_unique<frmWPD>(settings);
}

} // namespace

// The pattern windows: "RPD" reads one register or the whole pattern into a grid, "WPD" reads
// and writes one register.
class PatternWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void readerControls();
    void writerControls();
    // Qt Test calls a slot ending in _data before the slot of the same name, then runs that slot
    // once for each row it added. Renaming one of the two without the other breaks the pairing.
    void checksRunInOrder_data();
    void checksRunInOrder();
    void allReadChecks_data();
    void allReadChecks();
    void patternBoxTakesThreeCharacters_data();
    void patternBoxTakesThreeCharacters();
    void wholePatternFillsTheGrid();
    void oneRegisterReply_data();
    void oneRegisterReply();
    void realValueFollowsTheRegisterBox_data();
    void realValueFollowsTheRegisterBox();
    void replyShorterThanItsEchoSays();
    void writeSendsTheRawWord_data();
    void writeSendsTheRawWord();
    void acknowledgementChangesNothing();
    void closedPortSendsNothing_data();
    void closedPortSendsNothing();
    void silentControllerEndsInOneError();
};

// Checks the layout by comparing rectangles, so the window has to be shown first: until then the
// layouts have not placed the children, and isVisible() is false for the grid's header.
void PatternWindowsTest::readerControls()
{
    FakeSerialLinks fakes;
    // The braces matter: with LinkSettings() in parentheses the line would declare a function
    // instead of a window.
    frmRPD w(LinkSettings{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("frmRPD"));
    QCOMPARE(w.windowTitle(), QStringLiteral("RPD"));
    QVERIFY(fakes.last()->portOpen());

    auto *pattern = child<QLineEdit>(w, "Text3");
    QCOMPARE(captionOf(w, pattern), QStringLiteral("PTN No."));
    QCOMPARE(pattern->text(), QStringLiteral("1"));
    QCOMPARE(pattern->maxLength(), 3);
    // "Close" stands on the pattern box's line, to its right.
    auto *close = child<QPushButton>(w, "cmdClose");
    QCOMPARE(close->text(), QStringLiteral("Close"));
    // Rectangles are compared in window coordinates, since controls inside a group box are
    // positioned relative to that box.
    const QRect patternRect = geometryIn(w, pattern);
    const QRect closeRect = geometryIn(w, close);
    QVERIFY(closeRect.left() > patternRect.right());
    // Two vertical spans overlap when each begins above the other's end. This accepts controls of
    // different heights on one line, where comparing the tops for equality would not.
    QVERIFY(closeRect.top() < patternRect.bottom() && closeRect.bottom() > patternRect.top());

    auto *oneRead = child<QGroupBox>(w, "fraOneRead");
    QCOMPARE(oneRead->title(), QStringLiteral("One Read"));
    QVERIFY(geometryIn(w, oneRead).top() > patternRect.bottom());
    auto *reg = child<QLineEdit>(w, "Text2");
    QCOMPARE(reg->parentWidget(), oneRead);
    QCOMPARE(captionOf(w, reg), QStringLiteral("REG No."));
    QVERIFY(reg->text().isEmpty());
    QCOMPARE(child<QPushButton>(w, "cmdRead")->parentWidget(), oneRead);
    QCOMPARE(child<QPushButton>(w, "cmdRead")->text(), QStringLiteral("Read"));
    // The first element is spelled std::pair so that the type of the list can be deduced; the
    // second takes the same type. Both members become const char *, hence the fromLatin1() calls.
    for (const auto &[name, caption] :
         {std::pair{"Label6", "Read Value"}, {"Label7", "Real Value"}}) {
        auto *field = child<QLabel>(w, QString::fromLatin1(name));
        QCOMPARE(field->parentWidget(), oneRead);
        QCOMPARE(captionOf(w, field), QString::fromLatin1(caption));
        QVERIFY(field->text().isEmpty());
    }

    auto *allRead = child<QGroupBox>(w, "fraAllRead");
    QCOMPARE(allRead->title(), QStringLiteral("All Read"));
    QVERIFY(geometryIn(w, allRead).top() > geometryIn(w, oneRead).bottom());
    QCOMPARE(child<QPushButton>(w, "cmdAllRead")->parentWidget(), allRead);
    QCOMPARE(child<QPushButton>(w, "cmdAllRead")->text(), QStringLiteral("All Read"));
    // The grid fills most of the window.
    auto *grid = child<QTableView>(w, "MSFlexGrid1");
    QCOMPARE(grid->parentWidget(), allRead);
    QVERIFY(grid->height() > w.height() / 2);
    QVERIFY(w.rect().contains(geometryIn(w, allRead)));
    QVERIFY(w.rect().contains(closeRect));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("cmdWrite")));

    // A header row and 81 register rows by three columns, the labels in column 0.
    const QAbstractItemModel *model = grid->model();
    QVERIFY(grid->horizontalHeader()->isVisible());
    // The header is not a row of the model, so the model holds 81 rows and the sum counts the
    // header in. Rows passed to cell() run from 1 to 81 and equal the register numbers.
    QCOMPARE(model->rowCount() + 1, 82);
    QCOMPARE(model->columnCount(), 3);
    const QStringList headers = {"Parameter", "Read Value", "Real Value"};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // A twip is 1/1440 inch, so the pixel width depends on the screen: 2400 twips are 160 pixels
    // at 96 dots per inch.
    QCOMPARE(grid->columnWidth(0), twipsToPixelsX(&w, 2400));
    // A sample of rows, including the first and last and the places where one group of labels
    // gives way to another (69 to 70). A label list shifted by one row would fail here.
    const QList<std::pair<int, const char *>> labels = {{1, "Size"},
                                                        {7, "StartRunMode(S.SV/S.PV)"},
                                                        {9, "HumiSSV"},
                                                        {10, "Start SEG[01]"},
                                                        {69, "Repeat Count[20]"},
                                                        {70, "Alarm Type/Code[01]"},
                                                        {80, "AlarmSV[04]"},
                                                        {81, "AlarmHys[04]"}};
    for (const auto &[row, label] : labels)
        QCOMPARE(cell(w, row, 0), QString::fromLatin1(label));
    // Before a reply arrives both value columns are empty, not zero. Later tests rely on this to
    // tell that nothing was taken from a reply.
    for (int r = 1; r <= 81; ++r) {
        QVERIFY(cell(w, r, 1).isEmpty());
        QVERIFY(cell(w, r, 2).isEmpty());
    }
    // The label column is wide enough for the longest label.
    QVERIFY(grid->columnWidth(0) >
            grid->fontMetrics().horizontalAdvance(QStringLiteral("StartRunMode(S.SV/S.PV)")));
}

// The writer uses the same control names as the reader for what the two have in common, which lets
// the shared tests address either window. Its differences are checked here: the captions, the
// extra "Write Value" box, and no grid or "All Read" button.
void PatternWindowsTest::writerControls()
{
    FakeSerialLinks fakes;
    frmWPD w(LinkSettings{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("frmWPD"));
    QCOMPARE(w.windowTitle(), QStringLiteral("WPD"));

    auto *pattern = child<QLineEdit>(w, "Text3");
    QCOMPARE(captionOf(w, pattern), QStringLiteral("PtnNo"));
    QCOMPARE(pattern->text(), QStringLiteral("1"));
    QCOMPARE(pattern->maxLength(), 3);

    // A frame without caption below the pattern box holds reading and writing.
    auto *frame = child<QGroupBox>(w, "fraOneRead");
    QVERIFY(frame->title().isEmpty());
    QVERIFY(geometryIn(w, frame).top() > geometryIn(w, pattern).bottom());
    QCOMPARE(pattern->parentWidget(), &w);
    const QList<std::pair<const char *, const char *>> boxes = {{"Text2", "RegNo"},
                                                                {"Text4", "Write Value"}};
    for (const auto &[name, caption] : boxes) {
        auto *box = child<QLineEdit>(w, QString::fromLatin1(name));
        QCOMPARE(box->parentWidget(), frame);
        QCOMPARE(captionOf(w, box), QString::fromLatin1(caption));
        QVERIFY(box->text().isEmpty());
    }
    for (const auto &[name, caption] :
         {std::pair{"Label6", "Read Value"}, {"Label7", "Real Value"}}) {
        auto *field = child<QLabel>(w, QString::fromLatin1(name));
        QCOMPARE(field->parentWidget(), frame);
        QCOMPARE(captionOf(w, field), QString::fromLatin1(caption));
    }
    for (const auto &[name, caption] : {std::pair{"cmdRead", "Read"}, {"cmdWrite", "Write"}}) {
        auto *button = child<QPushButton>(w, QString::fromLatin1(name));
        QCOMPARE(button->parentWidget(), frame);
        QCOMPARE(button->text(), QString::fromLatin1(caption));
    }
    // "Close" across the bottom.
    auto *close = child<QPushButton>(w, "cmdClose");
    QVERIFY(geometryIn(w, close).top() > geometryIn(w, frame).bottom());
    // The button has to be wider than half the frame, a loose bound that leaves room for margins
    // and style.
    QVERIFY(close->width() > frame->width() / 2);
    QVERIFY(w.rect().contains(geometryIn(w, close)));
    QVERIFY(!w.findChild<QTableView *>());
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("cmdAllRead")));
}

// Each case runs for all three operations, because reading in either window and writing must apply
// the same checks in the same order: pattern empty, pattern range, register empty, register range.
// The first one that fails decides the message.
void PatternWindowsTest::checksRunInOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("message");   // empty: the request goes out
    // For a write these fields are followed by the value, which this table leaves out.
    QTest::addColumn<QByteArray>("fields"); // pattern and register fields of that request

    struct Case
    {
        const char *name;
        double firmware;
        const char *pattern;
        const char *reg;
        const char *message;
        const char *fields;
    };
    // An entry is tested against its range before it is rounded: register 81.4 would round to 81
    // but is refused. Entries within range are rounded half to even, so 1.5 and 2.5 both send 0002
    // and 80.5 sends 0080. A blank counts as 0 and so fails the range, not the empty check.
    // Firmware from 2.2 on lowers the pattern limit from 300 to 100, with 2.19 still on the old
    // side.
    const Case cases[] = {
        {"both empty", 0, "", "", "Input PtnNo.", ""},
        {"pattern empty", 0, "", "8", "Input PtnNo.", ""},
        {"pattern 0 before an empty register", 0, "0", "", "PtnNo(1 ~ 300)", ""},
        {"pattern a blank is 0, not empty", 0, " ", "8", "PtnNo(1 ~ 300)", ""},
        {"pattern 0.5", 0, "0.5", "8", "PtnNo(1 ~ 300)", ""},
        {"pattern 301", 0, "301", "8", "PtnNo(1 ~ 300)", ""},
        {"pattern 300", 0, "300", "8", "", "0300,0008"},
        {"2.19, pattern 300", 2.19, "300", "8", "", "0300,0008"},
        {"2.2, pattern 101", 2.2, "101", "8", "PtnNo(1 ~ 100)", ""},
        {"2.2, pattern 150", 2.2, "150", "8", "PtnNo(1 ~ 100)", ""},
        {"2.2, pattern 100", 2.2, "100", "8", "", "0100,0008"},
        {"pattern 1.5", 0, "1.5", "8", "", "0002,0008"},
        {"pattern 2.5, half to even", 0, "2.5", "8", "", "0002,0008"},
        {"pattern 12a", 0, "12a", "8", "", "0012,0008"},
        {"register empty", 0, "1", "", "Input RegNo.", ""},
        {"register a blank", 0, "1", " ", "RegNo(1 ~ 81)", ""},
        {"register 0", 0, "1", "0", "RegNo(1 ~ 81)", ""},
        {"register 82", 0, "1", "82", "RegNo(1 ~ 81)", ""},
        {"register 81.4", 0, "1", "81.4", "RegNo(1 ~ 81)", ""},
        {"register 81", 0, "1", "81", "", "0001,0081"},
        {"register 80.5", 0, "1", "80.5", "", "0001,0080"},
        {"register 1", 0, "1", "1", "", "0001,0001"},
    };
    const std::pair<const char *, const char *> operations[] = {
        {"RPD", "cmdRead"}, {"WPD", "cmdRead"}, {"WPD", "cmdWrite"}};
    for (const auto &[window, button] : operations) {
        for (const Case &c : cases) {
            // A plain const char * is stored in the row as a QString, which suits the text
            // columns. The fields column is declared as QByteArray, so that value has to be
            // converted explicitly or the types would not match.
            QTest::addRow("%s %s: %s", window, button, c.name)
                << window << button << c.firmware << c.pattern << c.reg << c.message
                << QByteArray(c.fields);
        }
    }
}

// Runs one row through either outcome: a refusal shows exactly one message and sends nothing, an
// accepted entry shows none and sends exactly one request.
void PatternWindowsTest::checksRunInOrder()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(double, firmware);
    QFETCH(QString, pattern);
    QFETCH(QString, reg);
    QFETCH(QString, message);
    QFETCH(QByteArray, fields);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window, firmware);
    setText(*w, "Text3", pattern);
    setText(*w, "Text2", reg);
    // Marker text in both result fields makes clearing visible; with fields that start empty,
    // cleared and untouched would look the same.
    child<QLabel>(*w, "Label6")->setText(QStringLiteral("old"));
    child<QLabel>(*w, "Label7")->setText(QStringLiteral("old"));
    click(*w, button);

    const bool write = button == QLatin1String("cmdWrite");
    if (!message.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{message});
        QVERIFY(fakes.last()->written().isEmpty());
        // A refusal comes before anything is cleared.
        QCOMPARE(text(*w, "Label6"), QStringLiteral("old"));
        return;
    }
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(fakes.last()->written().size(), 1);
    const QByteArray sent = fakes.last()->lastWritten();
    if (write) {
        // Only the front of the request is compared, since the two value bytes depend on the
        // register's scaling: with "Write Value" left empty, register 8 sends 1000. The size check
        // covers the rest: 18 bytes of front, 2 of value and 3 of ending make 23. The literal is
        // split after \x02 because the digits that follow would otherwise be read as part of the
        // hex escape.
        QVERIFY2(sent.startsWith("\x02"
                                 "001WPD," +
                                 fields + ","),
                 sent.toHex(' ').constData());
        QCOMPARE(sent.size(), 23);
        QCOMPARE(fakes.last()->rThreshold(), 23);
        // A write keeps what the fields showed.
        QCOMPARE(text(*w, "Label6"), QStringLiteral("old"));
        QCOMPARE(text(*w, "Label7"), QStringLiteral("old"));
    } else {
        QCOMPARE(sent, "\x02"
                       "001RPD," +
                           fields + "\x03\r\n");
        // A reply with one register is 26 bytes long: 24 around the data and 2 for the word. The
        // threshold has to be set for each kind of request, as their replies differ in length.
        QCOMPARE(fakes.last()->rThreshold(), 26);
        // A read empties both fields when the request goes out, so an old value cannot be mistaken
        // for the answer while the reply is pending.
        QVERIFY(text(*w, "Label6").isEmpty());
        QVERIFY(text(*w, "Label7").isEmpty());
    }
}

// "All Read" has checks of its own. Too low a pattern and an empty one move the focus to the
// pattern box, while one above 300 gives a differently worded message and leaves the focus where
// it was.
void PatternWindowsTest::allReadChecks_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");     // empty: the request goes out
    QTest::addColumn<bool>("focusToPattern"); // after the message
    QTest::addColumn<QByteArray>("patternField");
    // The firmware is written 0.0, not 0, because a value streamed into a row must have exactly
    // the type of its column.
    QTest::newRow("empty") << 0.0 << ""
                           << "Input PtnNo." << true << QByteArray();
    QTest::newRow("0") << 0.0 << "0"
                       << "PtnNo(1 ~ 300)" << true << QByteArray();
    QTest::newRow("0.5") << 0.0 << "0.5"
                         << "PtnNo(1 ~ 300)" << true << QByteArray();
    QTest::newRow("a blank") << 0.0 << " "
                             << "PtnNo(1 ~ 300)" << true << QByteArray();
    QTest::newRow("301") << 0.0 << "301"
                         << "PtnNo(1 부터 300)" << false << QByteArray();
    QTest::newRow("2.2, 301") << 2.2 << "301"
                              << "PtnNo(1 부터 300)" << false << QByteArray();
    QTest::newRow("999") << 0.0 << "999"
                         << "PtnNo(1 부터 300)" << false << QByteArray();
    // The whole-pattern limit is 300 whatever the firmware.
    QTest::newRow("2.2, 150") << 2.2 << "150"
                              << "" << false << QByteArray("0150");
    QTest::newRow("2.2, 300") << 2.2 << "300"
                              << "" << false << QByteArray("0300");
    QTest::newRow("1.5") << 0.0 << "1.5"
                         << "" << false << QByteArray("0002");
}

// Unlike the tests that only look at text, this one needs a window that is really active:
// QApplication::focusWidget() is null as long as no window of the application has the focus.
void PatternWindowsTest::allReadChecks()
{
    QFETCH(double, firmware);
    QFETCH(QString, pattern);
    QFETCH(QString, message);
    QFETCH(bool, focusToPattern);
    QFETCH(QByteArray, patternField);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRPD w(settings);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    setText(w, "Text3", pattern);
    // The register box is not looked at.
    auto *reg = child<QLineEdit>(w, "Text2");
    // 99 lies outside 1 to 81 and "Read" would refuse it, so a request going out here proves that
    // the register box plays no part.
    reg->setText(QStringLiteral("99"));
    reg->setFocus();
    // The focus starts on the register box so that both results can be told apart: moved to the
    // pattern box, or left alone.
    QTRY_COMPARE(QApplication::focusWidget(), reg);
    click(w, QStringLiteral("cmdAllRead"));

    if (message.isEmpty()) {
        QVERIFY(messages.texts().isEmpty());
        // Register 0000 asks for the whole pattern. Comparing the complete list also proves that
        // one request was sent and no more.
        QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                         "001RPD," +
                                                         patternField + ",0000\x03\r\n"});
        // 81 words of 2 bytes plus the 24 bytes around them make 186.
        QCOMPARE(fakes.last()->rThreshold(), 186);
        return;
    }
    QCOMPARE(messages.texts(), QStringList{message});
    QVERIFY(fakes.last()->written().isEmpty());
    QWidget *expected = focusToPattern ? child<QLineEdit>(w, "Text3") : reg;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void PatternWindowsTest::patternBoxTakesThreeCharacters_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("RPD") << "RPD";
    QTest::newRow("WPD") << "WPD";
}

// Types the digits as key presses instead of setting the text, so that the length limit is met the
// way a user meets it.
void PatternWindowsTest::patternBoxTakesThreeCharacters()
{
    QFETCH(QString, window);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    auto *pattern = child<QLineEdit>(*w, "Text3");
    // Without this the initial "1" would stay in front, and typing would give "112" instead of
    // "123".
    pattern->clear();
    QTest::keyClicks(pattern, QStringLiteral("1234"));
    QCOMPARE(pattern->text(), QStringLiteral("123"));
    setText(*w, "Text2", QStringLiteral("5"));
    click(*w, QStringLiteral("cmdRead"));
    QCOMPARE(fakes.last()->lastWritten(), "\x02"
                                          "001RPD,0123,0005\x03\r\n");
    QVERIFY(messages.texts().isEmpty());
}

// Follows one "All Read" from the request through the reply into all 81 rows.
void PatternWindowsTest::wholePatternFillsTheGrid()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmRPD w(LinkSettings{});
    setText(w, "Text3", QStringLiteral("5"));
    click(w, QStringLiteral("cmdAllRead"));
    // The register echo is 0000, matching the request, and the last argument is the pattern.
    // Register r carries the word 1000 + r, so a value in the wrong row shows up at once.
    const QByteArray reply = rpdReply("0000", rowWords(81), "0005");
    QCOMPARE(reply.size(), 186);
    fakes.last()->deliver(reply);

    // Scaled by their own rule: raw / 10, raw / 10 - 100, raw / 100 - 300.
    QCOMPARE(cell(w, 2, 2), shown("100.2"));
    QCOMPARE(cell(w, 8, 2), shown("0.8"));
    // Register 71 holds 1071, and 1071 / 100 - 300 is -289.29. Register 8 holds 1008, and 1008 /
    // 10 - 100 is 0.8.
    QCOMPARE(cell(w, 71, 2), shown("-289.29"));
    QCOMPARE(cell(w, 81, 2), shown("108.1"));
    // The registers whose real value differs from the raw word. From 70 on they come in threes,
    // the first of which is plain, so 70, 73, 76 and 79 are missing from the list. All registers
    // not listed must show the raw word in both columns.
    const QList<int> scaled = {2, 3, 8, 9, 71, 72, 74, 75, 77, 78, 80, 81};
    for (int r = 1; r <= 81; ++r) {
        const QString raw = QString::number(1000 + r);
        QCOMPARE(cell(w, r, 1), raw);
        if (!scaled.contains(r))
            QCOMPARE(cell(w, r, 2), raw);
    }
    // The one-register fields belong to "Read".
    QVERIFY(text(w, "Label6").isEmpty());
    QVERIFY(text(w, "Label7").isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

// Covers each scaling in the single fields, with the ends of the word range: 65535 / 100 - 300 is
// 355.35 for an alarm set-point, and 0 / 10 - 100 is -100.0 for a start temperature.
void PatternWindowsTest::oneRegisterReply_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("real");
    QTest::newRow("RPD, start temperature") << "RPD"
                                            << "cmdRead"
                                            << "8" << rpdReply("0008", {1250}) << "1250"
                                            << "25.0";
    QTest::newRow("RPD, alarm set-point at its top") << "RPD"
                                                     << "cmdRead"
                                                     << "71" << rpdReply("0071", {65535}) << "65535"
                                                     << "355.35";
    QTest::newRow("RPD, plain") << "RPD"
                                << "cmdRead"
                                << "1" << rpdReply("0001", {7}) << "7"
                                << "7";
    // A whole pattern's length does not make a whole pattern: a reply that does not echo the
    // register asked (0000, all of them) answers nothing, and nothing is shown.
    QTest::newRow("RPD, 186 bytes, echo not 0000") << "RPD"
                                                   << "cmdAllRead"
                                                   << "8" << rpdReply("0008", rowWords(81)) << ""
                                                   << "";
    QTest::newRow("WPD, start temperature") << "WPD"
                                            << "cmdRead"
                                            << "8" << rpdReply("0008", {0}) << "0"
                                            << "-100.0";
    QTest::newRow("WPD, humidity") << "WPD"
                                   << "cmdRead"
                                   << "2" << rpdReply("0002", {255}) << "255"
                                   << "25.5";
}

void PatternWindowsTest::oneRegisterReply()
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
    // The reply handed in is exactly as long as the window expects. In the row with the wrong
    // echo, then, the length fits and only the echo can be the reason for rejecting it.
    QCOMPARE(fakes.last()->rThreshold(), int(reply.size()));
    fakes.last()->deliver(reply);
    QCOMPARE(text(*w, "Label6"), read);
    QCOMPARE(text(*w, "Label7"), shown(real));
    // Only the reader has a grid, and a single read must leave it empty even though the register
    // has a row there.
    if (window == QLatin1String("RPD")) {
        for (int r = 1; r <= 81; ++r)
            QVERIFY(cell(*w, r, 1).isEmpty());
    }
    QVERIFY(messages.texts().isEmpty());
}

void PatternWindowsTest::realValueFollowsTheRegisterBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("RPD") << "RPD";
    QTest::newRow("WPD") << "WPD";
}

// Two different registers are at work when a reply arrives. The echo is held against the register
// that was asked for, while the scaling is taken from what the register box says at that moment.
void PatternWindowsTest::realValueFollowsTheRegisterBox()
{
    QFETCH(QString, window);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    setText(*w, "Text2", QStringLiteral("8"));
    click(*w, QStringLiteral("cmdRead"));
    // Register 2's rule, raw / 10, instead of register 8's raw / 10 - 100.
    setText(*w, "Text2", QStringLiteral("2"));
    // The reply still echoes 0008 and is accepted although the box now says 2. 1000 / 10 gives
    // 100.0; register 8's rule would have given 0.0.
    fakes.last()->deliver(rpdReply("0008", {1000}));
    QCOMPARE(text(*w, "Label6"), QStringLiteral("1000"));
    QCOMPARE(text(*w, "Label7"), shown("100.0"));
    // 80.5 is register 80's rule, as it would be sent.
    click(*w, QStringLiteral("cmdRead"));
    // The second read went out for register 2, which is why its reply echoes 0002. 80.5 rounds to
    // the even 80, whose rule turns 30000 into 30000 / 100 - 300 = 0.00; register 81 would have
    // divided by 10.
    setText(*w, "Text2", QStringLiteral("80.5"));
    fakes.last()->deliver(rpdReply("0002", {30000}));
    QCOMPARE(text(*w, "Label7"), shown("0.00"));
    QVERIFY(messages.texts().isEmpty());
}

// The counterpart of the 186-byte row in oneRegisterReply_data(): there the echo names one
// register in a long reply, here it names the whole pattern in a short one.
void PatternWindowsTest::replyShorterThanItsEchoSays()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmRPD w(LinkSettings{});
    setText(w, "Text2", QStringLiteral("8"));
    click(w, QStringLiteral("cmdRead"));
    // 26 bytes that claim the whole pattern answer no read of register 8: nothing is taken.
    const QByteArray reply = rpdReply("0000", {1234});
    // 26 bytes is just what a read of one register waits for, so the length alone would let this
    // reply pass.
    QCOMPARE(reply.size(), 26);
    fakes.last()->deliver(reply);
    for (int r = 1; r <= 81; ++r)
        QVERIFY(cell(w, r, 1).isEmpty());
    QVERIFY(text(w, "Label6").isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

// A write turns the display rule round: the offset is added, the result multiplied and rounded
// half to even, then sent as two bytes, high byte first. For register 8, 25 becomes (25 + 100) *
// 10 = 1250, which is 04 E2. An empty entry counts as 0, so the same register gets 1000, or 03 E8.
void PatternWindowsTest::writeSendsTheRawWord_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("sent"); // empty: refused
    QTest::addColumn<QString>("message"); // the refusal
    QTest::newRow("empty on the start temperature is 0.0")
        << "1"
        << "8"
        << ""
        << QByteArray("\x02"
                      "001WPD,0001,0008,\x03\xE8\x03\r\n")
        << "";
    QTest::newRow("start temperature 25") << "1"
                                          << "8"
                                          << "25"
                                          << QByteArray("\x02"
                                                        "001WPD,0001,0008,\x04\xE2\x03\r\n")
                                          << "";
    // (25.5 + 300) * 100 is 32550, or 7F 26.
    QTest::newRow("alarm set-point 25.5") << "12"
                                          << "71"
                                          << "25.5"
                                          << QByteArray("\x02"
                                                        "001WPD,0012,0071,\x7F\x26\x03\r\n")
                                          << "";
    // 0.25 * 10 is 2.5 and rounds to the even 2. The length 23 is given explicitly because the
    // value's high byte is zero, and without a length QByteArray would stop there.
    QTest::newRow("0.25 tenths, half to even") << "1"
                                               << "2"
                                               << "0.25"
                                               << QByteArray("\x02"
                                                             "001WPD,0001,0002,\x00\x02\x03\r\n",
                                                             23)
                                               << "";
    QTest::newRow("plain at its top") << "1"
                                      << "1"
                                      << "65535"
                                      << QByteArray("\x02"
                                                    "001WPD,0001,0001,\xFF\xFF\x03\r\n")
                                      << "";
    // As with the pattern "12a", the number at the front counts and the letters after it are
    // ignored.
    QTest::newRow("entry read up to its letters") << "1"
                                                  << "8"
                                                  << "25abc"
                                                  << QByteArray("\x02"
                                                                "001WPD,0001,0008,\x04\xE2\x03\r\n")
                                                  << "";
    // The limits in the message are the scaled ends of the word: 0 / 10 and 65535 / 10. The entry
    // -5 would need the word -50.
    QTest::newRow("tenths below 0") << "1"
                                    << "2"
                                    << "-5" << QByteArray() << "0.0 ~ 6553.5";
    QTest::newRow("alarm set-point below -300") << "1"
                                                << "71"
                                                << "-301" << QByteArray() << "-300.00 ~ 355.35";
    QTest::newRow("plain above 65535") << "1"
                                       << "1"
                                       << "70000" << QByteArray() << "0 ~ 65535";
    // The limit applies to the rounded word. 65535.5 lies halfway and goes to the even 65536, one
    // more than two bytes can hold.
    QTest::newRow("65535.5 rounds to 65536") << "1"
                                             << "1"
                                             << "65535.5" << QByteArray() << "0 ~ 65535";
}

void PatternWindowsTest::writeSendsTheRawWord()
{
    QFETCH(QString, pattern);
    QFETCH(QString, reg);
    QFETCH(QString, value);
    QFETCH(QByteArray, sent);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmWPD w(LinkSettings{});
    setText(w, "Text3", pattern);
    setText(w, "Text2", reg);
    setText(w, "Text4", value);
    click(w, QStringLiteral("cmdWrite"));
    if (sent.isEmpty()) {
        // The table holds only the range; the fixed front of the message is added here. An entry
        // out of range is refused as a whole and not cut down to the nearest limit.
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Write Value out of range: ") + shown(message)});
        QVERIFY(fakes.last()->written().isEmpty());
        return;
    }
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(fakes.last()->written(), QByteArrayList{sent});
    QCOMPARE(fakes.last()->rThreshold(), 23);
}

// Reads first so that the fields hold a known value, then writes a different one. If the
// acknowledgement or the write touched the fields, 30 or an empty text would replace 25.0.
void PatternWindowsTest::acknowledgementChangesNothing()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    frmWPD w(LinkSettings{});
    setText(w, "Text2", QStringLiteral("8"));
    click(w, QStringLiteral("cmdRead"));
    fakes.last()->deliver(rpdReply("0008", {1250}));
    setText(w, "Text4", QStringLiteral("30"));
    click(w, QStringLiteral("cmdWrite"));
    // The running timer shows that a write waits for its answer just as a read does. Without this
    // check, finding it stopped afterwards would prove nothing.
    QVERIFY(exchangeOf(w).responseTimer().isActive());
    fakes.last()->deliver(wpdAck("0008"));
    // The wait is over, and the fields still show the read.
    QVERIFY(!exchangeOf(w).responseTimer().isActive());
    QCOMPARE(text(w, "Label6"), QStringLiteral("1250"));
    QCOMPARE(text(w, "Label7"), shown("25.0"));
    QVERIFY(messages.texts().isEmpty());
}

// Lists each button that starts an exchange, in both windows.
void PatternWindowsTest::closedPortSendsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("RPD Read") << "RPD"
                              << "cmdRead";
    QTest::newRow("RPD All Read") << "RPD"
                                  << "cmdAllRead";
    QTest::newRow("WPD Read") << "WPD"
                              << "cmdRead";
    QTest::newRow("WPD Write") << "WPD"
                               << "cmdWrite";
}

// The entries are valid for all four buttons, so that no check of the boxes can be what holds the
// request back: pattern 1 from the start, register 8, value 25.
void PatternWindowsTest::closedPortSendsNothing()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    FakeSerialLinks fakes;
    // Has to come before the window is created, because the one attempt to open the port is made
    // there. The recorder must be in place by then too, or it would miss the message.
    fakes.refuseOpens(QStringLiteral("in use"));
    MessageRecorder messages;
    const std::unique_ptr<RegisterWindow> w = openWindow(window);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("COM1 could not be opened.\nin use")});
    setText(*w, "Text2", QStringLiteral("8"));
    // Only the writer has this box, so the lookup may return null.
    if (QLineEdit *value = w->findChild<QLineEdit *>(QStringLiteral("Text4")))
        value->setText(QStringLiteral("25"));
    click(*w, button);
    QVERIFY(fakes.last()->written().isEmpty());
    // The click adds no second message to the one about the port, and no timer is started that
    // could report a communication error later.
    QCOMPARE(messages.count(), 1);
    QVERIFY(!exchangeOf(*w).responseTimer().isActive());
}

// No reply is delivered, so the wait has to end through the response timer.
void PatternWindowsTest::silentControllerEndsInOneError()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    // Pattern 150 is over the single-register limit of 100 for this firmware, yet "All Read"
    // accepts it, so the request does go out.
    settings.firmwareVersion = 2.2;
    frmRPD w(settings);
    setText(w, "Text3", QStringLiteral("150"));
    click(w, QStringLiteral("cmdAllRead"));
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "001RPD,0150,0000\x03\r\n"});
    // The macro keeps the event loop running while it polls, without which the timer could not
    // fire. 5000 ms is the longest the test waits, not the timer's own interval.
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    // Nothing is left waiting that could report it again.
    QVERIFY(!exchangeOf(w).responseTimer().isActive());
    // Still one request: the window does not ask again by itself after the error.
    QCOMPARE(fakes.last()->written().size(), 1);
    QVERIFY(cell(w, 1, 1).isEmpty());
}

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PatternWindowsTest)
#include "PatternWindowsTest.moc"
