/*
 * Drives the register-reading window through its real widgets while a fake serial link takes the
 * place of the port: a test enters a register, clicks a button, checks the bytes written, delivers
 * a reply and looks at the labels. A reply goes either to the pair of one-register labels or to
 * the rows, depending on whether the request named one register or 0000. The fake links are
 * created before the window, because the window opens its link during construction; fakes.last()
 * then gives access to that link. Tests that care about reported messages also create a
 * MessageRecorder first.
 */
#include "runparams/frmRRP.h"
#include "Controls.h"
#include "DecimalText.h"
#include "EventCounter.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "RunParamReplies.h"
#include "windows/WindowMetrics.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using DecimalText::shown;

using RunParamReplies::rrpReply;

class frmRRPTest : public QObject
{
    Q_OBJECT
private slots:
    void opensSizedByRegisterCount_data();
    void opensSizedByRegisterCount();
    void allReadFillsEveryRow_data();
    void allReadFillsEveryRow();
    void readBySelectorText_data();
    void readBySelectorText();
    void scaleFollowsTheSelectorWhenTheReplyArrives();
    void pickShowsTheDescriptionTypingDoesNot();
    void emptySelectorIsRefused();
    void closedPortSendsNothing();
    void noReplyLeavesTheFieldsEmpty();
    void replyToAnotherRequestFillsNothing_data();
    void replyToAnotherRequestFillsNothing();

private:
    static QLabel *rowRead(QWidget &w, int r)
    {
        return child<QLabel>(w, QStringLiteral("lblAllReadValue%1").arg(r));
    }
    static QLabel *rowReal(QWidget &w, int r)
    {
        return child<QLabel>(w, QStringLiteral("lblAllRealValue%1").arg(r));
    }
    // Sets only the edit text, as typing would, so the text need not match an item in the list.
    // That is how fractions, blanks and numbers above the count get into the selector.
    static void typeRegister(QWidget &w, const QString &text)
    {
        child<QComboBox>(w, QStringLiteral("cmbRegNo"))->setEditText(text);
    }
    static void click(QWidget &w, const char *button)
    {
        child<QPushButton>(w, QString::fromLatin1(button))->click();
    }
    // Words 1000 + r for register r, so every row can be told apart.
    static QList<quint16> rowWords(int count)
    {
        QList<quint16> words;
        for (int r = 1; r <= count; ++r)
            words << quint16(1000 * r + r);
        return words;
    }
};

void frmRRPTest::opensSizedByRegisterCount_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("windowTwips");
    QTest::addColumn<int>("frameTwips");
    // Heights are in twips and depend on the register count: with three rows fewer the frame is
    // 1080 twips lower and the window 1095.
    QTest::newRow("not identified") << 0.0 << 16 << 9480 << 6615;
    QTest::newRow("1.6") << 1.6 << 16 << 9480 << 6615;
    QTest::newRow("2.0") << 2.0 << 13 << 8385 << 5535;
}

void frmRRPTest::opensSizedByRegisterCount()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    QFETCH(int, windowTwips);
    QFETCH(int, frameTwips);
    FakeSerialLinks fakes;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmRRP window(settings);
    window.show();
    // isVisible() is true only once the window itself is shown, so the row checks below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("RRP"));
    QCOMPARE(window.height(), twipsToPixelsY(&window, windowTwips));
    QCOMPARE(child<QGroupBox>(window, QStringLiteral("fraAllRead"))->height(),
             twipsToPixelsY(&window, frameTwips));

    auto *selector = child<QComboBox>(window, QStringLiteral("cmbRegNo"));
    QCOMPARE(selector->count(), count);
    QCOMPARE(selector->itemText(0), QStringLiteral("1"));
    QCOMPARE(selector->itemText(count - 1), QString::number(count));
    QVERIFY(selector->currentText().isEmpty());
    QVERIFY(child<QLabel>(window, QStringLiteral("lblDescription"))->text().isEmpty());
    // The loop runs to 16 whatever the count is: with 13 registers the labels of rows 14 to 16
    // still exist and are merely hidden.
    for (int r = 1; r <= 16; ++r) {
        QCOMPARE(rowRead(window, r)->isVisible(), r <= count);
        QCOMPARE(rowReal(window, r)->isVisible(), r <= count);
        // Every shown row fits inside its frame.
        if (r <= count) {
            const QWidget *frame = rowReal(window, r)->parentWidget();
            QVERIFY(frame->rect().contains(rowReal(window, r)->geometry()));
        }
    }
    QVERIFY(
        window.rect().contains(child<QPushButton>(window, QStringLiteral("cmdClose"))->geometry()));
    QCOMPARE(child<QLabel>(window, QStringLiteral("lblAllReadName14"))->text(),
             QStringLiteral("Run Time Hour"));
    // No button has been clicked yet, so opening the window is enough to open the port.
    QCOMPARE(fakes.last()->portOpen(), true);
}

void frmRRPTest::allReadFillsEveryRow_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::newRow("16 registers") << 1.0 << 16;
    QTest::newRow("13 registers") << 2.2 << 13;
}

void frmRRPTest::allReadFillsEveryRow()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    // A station other than the default shows that the number goes into the request; the reply
    // below has to be built with the same station.
    settings.stationId = 485;
    frmRRP window(settings);
    window.show();
    // Lets the layout work caused by showing the window finish, so that it is neither counted by
    // the event counter nor mistaken for a move.
    QApplication::processEvents();
    QList<QRect> placed;
    for (int r = 1; r <= count; ++r)
        placed << rowRead(window, r)->geometry() << rowReal(window, r)->geometry();
    // The values arrive in fields that stay where they are: no row moves or changes its width,
    // and the frame is not laid out again.
    const EventCounter layouts(child<QGroupBox>(window, QStringLiteral("fraAllRead")),
                               QEvent::LayoutRequest);
    click(window, "cmdAllRead");
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and the station digits would become part of it.
    QCOMPARE(fakes.last()->written(), QByteArrayList{"\x02"
                                                     "485RRP,0000\x03\r\n"});
    // The threshold is the full length of the expected reply: 16 bytes up to the comma after the
    // register field, two per register and 3 at the end, so 51 for 16 registers and 45 for 13.
    QCOMPARE(fakes.last()->rThreshold(), 2 * count + 19);

    const QByteArray reply = rrpReply("0000", rowWords(count), "RRP", "485");
    QCOMPARE(reply.size(), 2 * count + 19);
    fakes.last()->deliver(reply);
    // Rows 10 to 13 are scaled; every other row shows its raw number twice.
    const QHash<int, QString> scaled = {
        {10, shown("0.10")}, {11, shown("1101.1")}, {12, shown("20.12")}, {13, shown("1301.3")}};
    for (int r = 1; r <= count; ++r) {
        const QString raw = QString::number(1000 * r + r);
        QCOMPARE(rowRead(window, r)->text(), raw);
        QCOMPARE(rowReal(window, r)->text(), scaled.value(r, raw));
    }
    // Layout requests are posted events. Without this pass, a move caused by the new texts would
    // still be pending and the comparison below would miss it.
    QApplication::processEvents();
    QList<QRect> shownAt;
    for (int r = 1; r <= count; ++r)
        shownAt << rowRead(window, r)->geometry() << rowReal(window, r)->geometry();
    QCOMPARE(shownAt, placed);
    QCOMPARE(layouts.count(), 0);
    // The one-register fields are not touched by "All Read".
    QVERIFY(child<QLabel>(window, QStringLiteral("lblReadValue"))->text().isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

void frmRRPTest::readBySelectorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("registerField");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("real"); // empty: the all-register reply fills the rows
    // The register field is the entry rounded to a whole number and padded to four digits, while
    // the scale is chosen from the unrounded entry. So 12.5 requests 0012, yet its word is shown
    // plain.
    QTest::newRow("temperature") << "10" << QByteArray("0010") << 21 << "23.45";
    QTest::newRow("humidity") << "13" << QByteArray("0013") << 21 << "1234.5";
    QTest::newRow("plain") << "1" << QByteArray("0001") << 21 << "12345";
    QTest::newRow("fraction requests 10, shown plain")
        << "10.4" << QByteArray("0010") << 21 << "12345";
    QTest::newRow("above the count") << "20" << QByteArray("0020") << 21 << "12345";
    // Blanks are skipped and reading stops at the first character that cannot belong to the
    // number, so " 1 2x" reads as 12 and gets the scale of register 12.
    QTest::newRow("blanks within") << " 1 2x" << QByteArray("0012") << 21 << "23.45";
    QTest::newRow("half to even") << "12.5" << QByteArray("0012") << 21 << "12345";
    // Register 0 asks for all registers, so the threshold is 2 * 16 + 19 = 51 in place of 21. Text
    // without a number reads as 0 and takes the same path.
    QTest::newRow("zero") << "0" << QByteArray("0000") << 51 << "";
    QTest::newRow("no number") << "abc" << QByteArray("0000") << 51 << "";
}

void frmRRPTest::readBySelectorText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, registerField);
    QFETCH(int, threshold);
    QFETCH(QString, real);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRRP window(settings);
    auto *readValue = child<QLabel>(window, QStringLiteral("lblReadValue"));
    auto *realValue = child<QLabel>(window, QStringLiteral("lblRealValue"));
    // Old text is put in so that the checks after the click can tell cleared fields from fields
    // that were never filled.
    readValue->setText(QStringLiteral("old"));
    realValue->setText(QStringLiteral("old"));

    typeRegister(window, text);
    click(window, "cmdRead");
    // The fields are emptied by the click itself, before a reply arrives, so an old value is not
    // on show while the window waits.
    QVERIFY(readValue->text().isEmpty());
    QVERIFY(realValue->text().isEmpty());
    QCOMPARE(fakes.last()->lastWritten(), "\x02"
                                          "001RRP," +
                                              registerField + "\x03\r\n");
    QCOMPARE(fakes.last()->rThreshold(), threshold);

    if (real.isEmpty()) {
        // A reply for all registers fills the rows even though "Read" asked for it, and the
        // one-register fields stay empty.
        fakes.last()->deliver(rrpReply("0000", rowWords(16)));
        QCOMPARE(rowRead(window, 16)->text(), QStringLiteral("16016"));
        QVERIFY(readValue->text().isEmpty());
    } else {
        fakes.last()->deliver(rrpReply(registerField, {12345}));
        QCOMPARE(readValue->text(), QStringLiteral("12345"));
        QCOMPARE(realValue->text(), shown(real));
        QVERIFY(rowRead(window, 1)->text().isEmpty());
    }
    QVERIFY(messages.texts().isEmpty());
}

// The reply is matched against the register that was requested, but its scale comes from the
// selector as it stands on arrival. Here 655 was read from register 10 and is shown by the rule
// for 11 as 65.5; the rule for 10 would give -93.45.
void frmRRPTest::scaleFollowsTheSelectorWhenTheReplyArrives()
{
    FakeSerialLinks fakes;
    LinkSettings settings;
    frmRRP window(settings);
    typeRegister(window, QStringLiteral("10"));
    click(window, "cmdRead");
    typeRegister(window, QStringLiteral("11"));
    fakes.last()->deliver(rrpReply("0010", {655}));
    QCOMPARE(child<QLabel>(window, QStringLiteral("lblRealValue"))->text(), shown("65.5"));
    // Changing the selector sends nothing by itself.
    QCOMPARE(fakes.last()->written().size(), 1);
}

void frmRRPTest::pickShowsTheDescriptionTypingDoesNot()
{
    FakeSerialLinks fakes;
    LinkSettings settings;
    frmRRP window(settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *selector = child<QComboBox>(window, QStringLiteral("cmbRegNo"));
    auto *description = child<QLabel>(window, QStringLiteral("lblDescription"));

    // Stepping through the list picks each item in turn.
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentText(), QStringLiteral("1"));
    QCOMPARE(description->text(), QStringLiteral("Run/Stop(0/1)"));
    // Index 12 is register 13, so the next Down picks 14, and two more reach 16, the last item
    // with default settings.
    selector->setCurrentIndex(12);
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(description->text(), QStringLiteral("Run Time Hour"));
    QTest::keyClick(selector, Qt::Key_Down);
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(description->text(), QStringLiteral("Run Time Sec"));

    // Typing an item's text and finishing with Enter leaves the description as it was.
    selector->lineEdit()->selectAll();
    QTest::keyClicks(selector->lineEdit(), QStringLiteral("10"));
    // Enter makes the matching item 10 current, although the description does not follow. That is
    // why the next Down arrives at 11 and does not continue from 16.
    QTest::keyClick(selector->lineEdit(), Qt::Key_Return);
    QCOMPARE(selector->currentText(), QStringLiteral("10"));
    QCOMPARE(description->text(), QStringLiteral("Run Time Sec"));
    // ... and a pick right after typing still shows its description.
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentText(), QStringLiteral("11"));
    QCOMPARE(description->text(), QStringLiteral("Run_H_SV"));
}

void frmRRPTest::emptySelectorIsRefused()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRRP window(settings);
    typeRegister(window, QStringLiteral("1"));
    click(window, "cmdRead");
    // Puts a value on show first, so that the refused click below has something it could wrongly
    // clear.
    fakes.last()->deliver(rrpReply("0001", {7}));
    typeRegister(window, QString());
    click(window, "cmdRead");
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Select RegNo.")});
    QCOMPARE(fakes.last()->written().size(), 1);
    // The refusal comes before the fields are cleared.
    QCOMPARE(child<QLabel>(window, QStringLiteral("lblReadValue"))->text(), QStringLiteral("7"));
}

void frmRRPTest::closedPortSendsNothing()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRRP window(settings);
    typeRegister(window, QStringLiteral("1"));
    click(window, "cmdRead");
    // Fills the field while the port still works, so that the later clicks can be seen to clear
    // it.
    fakes.last()->deliver(rrpReply("0001", {7}));
    fakes.last()->loseDevice(QStringLiteral("unplugged"));
    QCOMPARE(messages.count(), 1);

    // With the port lost, "Read" still empties its fields but sends nothing, and neither button
    // adds to the one message that reported the loss.
    click(window, "cmdRead");
    click(window, "cmdAllRead");
    QVERIFY(child<QLabel>(window, QStringLiteral("lblReadValue"))->text().isEmpty());
    QVERIFY(child<QLabel>(window, QStringLiteral("lblRealValue"))->text().isEmpty());
    QCOMPARE(fakes.last()->written().size(), 1);
    QCOMPARE(messages.count(), 1);
}

void frmRRPTest::noReplyLeavesTheFieldsEmpty()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRRP window(settings);
    typeRegister(window, QStringLiteral("10"));
    click(window, "cmdRead");
    // One byte short of the 21 expected, so the threshold is not reached and the wait ends in the
    // error message. The part that did arrive is not shown.
    fakes.last()->deliver(rrpReply("0010", {12345}).first(20));
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    QVERIFY(child<QLabel>(window, QStringLiteral("lblReadValue"))->text().isEmpty());
    QVERIFY(child<QLabel>(window, QStringLiteral("lblRealValue"))->text().isEmpty());
}

void frmRRPTest::replyToAnotherRequestFillsNothing_data()
{
    QTest::addColumn<int>("arrived");
    // The lengths run from exactly the one-register threshold to the complete 51-byte reply, so
    // the mismatch must be noticed wherever the reply is cut.
    QTest::newRow("21 bytes") << 21;
    QTest::newRow("30 bytes") << 30;
    QTest::newRow("47 bytes") << 47;
    QTest::newRow("50 bytes") << 50;
    QTest::newRow("51 bytes, the whole reply") << 51;
}

void frmRRPTest::replyToAnotherRequestFillsNothing()
{
    QFETCH(int, arrived);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRRP window(settings);
    click(window, "cmdAllRead");
    // Parentheses make this a list of sixteen sevens; braces would make a list of the two words 16
    // and 7. A known value in every row reveals a row that gets overwritten later.
    fakes.last()->deliver(rrpReply("0000", QList<quint16>(16, 7)));

    // "All Read" again, then "Read" while the newer all-register reply is still arriving: its
    // first bytes satisfy the one-register threshold but are no reply to register 10, so
    // nothing is taken from them.
    click(window, "cmdAllRead");
    typeRegister(window, QStringLiteral("10"));
    click(window, "cmdRead");
    // The newer request has lowered the threshold from 51 to 21, so bytes of the older reply are
    // handed over early.
    QCOMPARE(fakes.last()->rThreshold(), 21);
    fakes.last()->deliver(rrpReply("0000", rowWords(16)).first(arrived));
    for (int r = 1; r <= 16; ++r)
        QCOMPARE(rowRead(window, r)->text(), QStringLiteral("7"));
    QVERIFY(child<QLabel>(window, QStringLiteral("lblReadValue"))->text().isEmpty());
    QVERIFY(messages.texts().isEmpty());
}

// The tests create widgets, so this main has to provide a GUI application, unlike a guiless one.
QTEST_MAIN(frmRRPTest)
#include "frmRRPTest.moc"
