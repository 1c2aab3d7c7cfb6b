/*
 * Drives the window that reads and writes one register, again with a fake serial link in place of
 * the port. A read goes from the selector to an RRP request and from the reply to two labels, raw
 * and scaled; a write turns the entry into a raw word, checks it and sends a WRP request whose
 * acknowledgement leaves the labels alone. The tests also fix the order of the steps behind each
 * button: refusals come first, and only a read clears the labels. As the window opens its port
 * during construction, the fake links and the message recorder have to exist before it.
 */
#include "runparams/frmWRP.h"
#include "Controls.h"
#include "DecimalText.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "RunParamReplies.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using DecimalText::shown;
using RunParamReplies::rrpReply;

class frmWRPTest : public QObject
{
    Q_OBJECT
private slots:
    void opensWithTheRegisterCount_data();
    void opensWithTheRegisterCount();
    void readShowsOneRegister_data();
    void readShowsOneRegister();
    void writeSendsTheRawWord_data();
    void writeSendsTheRawWord();
    void acknowledgementChangesNothing();
    void refusals_data();
    void refusals();
    void closedPort();
    void noReplyToWrite();

private:
    // Sets the edit text without picking a list item, so entries outside the list can be tried. An
    // empty value clears the entry field.
    static void fill(QWidget &w, const QString &reg, const QString &value)
    {
        child<QComboBox>(w, "cmbRegNo")->setEditText(reg);
        child<QLineEdit>(w, "txtWriteValue")->setText(value);
    }
    static QString readValue(QWidget &w) { return child<QLabel>(w, "lblReadValue")->text(); }
    static QString realValue(QWidget &w) { return child<QLabel>(w, "lblRealValue")->text(); }
};

void frmWRPTest::opensWithTheRegisterCount_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("count");
    QTest::newRow("not identified") << 0.0 << 16;
    QTest::newRow("2.0") << 2.0 << 13;
}

void frmWRPTest::opensWithTheRegisterCount()
{
    QFETCH(double, firmware);
    QFETCH(int, count);
    FakeSerialLinks fakes;
    LinkSettings settings;
    settings.firmwareVersion = firmware;
    frmWRP window(settings);
    QCOMPARE(window.windowTitle(), QStringLiteral("WRP"));
    auto *selector = child<QComboBox>(window, "cmbRegNo");
    QCOMPARE(selector->count(), count);
    QCOMPARE(selector->itemText(count - 1), QString::number(count));
    QVERIFY(selector->currentText().isEmpty());
    // The mask drops the vertical alignment bits, so only horizontal centring is compared.
    QCOMPARE(child<QLineEdit>(window, "txtWriteValue")->alignment() & Qt::AlignHCenter,
             Qt::AlignHCenter);

    // Reading every register expects the reply of this window's count.
    fill(window, QStringLiteral("0"), {});
    // Register 0 requests all registers, which makes the count visible in the threshold: 51 bytes
    // for 16 registers and 45 for 13.
    child<QPushButton>(window, "cmdRead")->click();
    QCOMPARE(fakes.last()->rThreshold(), 2 * count + 19);
}

void frmWRPTest::readShowsOneRegister_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("real");
    QTest::newRow("target temperature") << "12" << rrpReply("0012", {12345}) << "12345"
                                        << "23.45";
    QTest::newRow("run humidity") << "11" << rrpReply("0011", {655}) << "655"
                                  << "65.5";
    // Register 0 asks for all of them; the window shows register 1's word, unscaled.
    QList<quint16> all(16, 0);
    // Index 0 is register 1 and index 9 is register 10. The large word in register 10 makes it
    // obvious if the window takes its value from the wrong place.
    all[0] = 1;
    all[9] = 12345;
    QTest::newRow("all registers") << "0" << rrpReply("0000", all) << "1"
                                   << "1";
    // The request is rounded to register 10, but 10.4 itself has no scale, so the word appears
    // unchanged in both labels.
    QTest::newRow("fraction is plain") << "10.4" << rrpReply("0010", {12345}) << "12345"
                                       << "12345";
}

void frmWRPTest::readShowsOneRegister()
{
    QFETCH(QString, reg);
    QFETCH(QByteArray, reply);
    QFETCH(QString, read);
    QFETCH(QString, real);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWRP window(settings);
    fill(window, reg, {});
    child<QPushButton>(window, "cmdRead")->click();
    // The expected request is derived from the reply: after the start byte, three station digits,
    // three command letters and ",OK,", the register field occupies bytes 11 to 14.
    QCOMPARE(fakes.last()->lastWritten(), "\x02"
                                          "001RRP," +
                                              reply.sliced(11, 4) + "\x03\r\n");
    // The window must wait for exactly the reply it asked for: 21 bytes for one register and 51
    // for all sixteen.
    QCOMPARE(fakes.last()->rThreshold(), int(reply.size()));
    fakes.last()->deliver(reply);
    QCOMPARE(readValue(window), read);
    QCOMPARE(realValue(window), shown(real));
    QVERIFY(messages.texts().isEmpty());
}

void frmWRPTest::writeSendsTheRawWord_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("sent"); // register field and word, as hex
    // Each value is four ASCII digits, a comma (2C) and the word with its high byte first. Here
    // 23.45 becomes (23.45 + 100) * 100 = 12345, which is 3039 in hex.
    QTest::newRow("target temperature") << "12"
                                        << "23.45"
                                        << QByteArray("30303132"
                                                      "2C3039");
    QTest::newRow("run temperature") << "10"
                                     << "25"
                                     << QByteArray("30303130"
                                                   "2C30D4");
    QTest::newRow("lowest temperature") << "10"
                                        << "-100"
                                        << QByteArray("30303130"
                                                      "2C0000");
    // Humidity is multiplied by 10, so 50.5 becomes 505, or 01F9.
    QTest::newRow("humidity") << "11"
                              << "50.5"
                              << QByteArray("30303131"
                                            "2C01F9");
    // 0.25 * 10 = 2.5 rounds to the even 2, the same rounding that the register number itself
    // gets.
    QTest::newRow("humidity half to even") << "13"
                                           << "0.25"
                                           << QByteArray("30303133"
                                                         "2C0002");
    QTest::newRow("plain") << "1"
                           << "1"
                           << QByteArray("30303031"
                                         "2C0001");
    QTest::newRow("plain highest") << "9"
                                   << "65535"
                                   << QByteArray("30303039"
                                                 "2CFFFF");
    // The field is rounded to 0010, but the entry is converted by the unrounded 10.4, so 25 goes
    // out as 25 (0019) and not as 12500.
    QTest::newRow("fraction is unconverted") << "10.4"
                                             << "25"
                                             << QByteArray("30303130"
                                                           "2C0019");
    // The register count does not limit a write: 20 is sent although this window lists only 13
    // registers.
    QTest::newRow("above the count") << "20"
                                     << "7"
                                     << QByteArray("30303230"
                                                   "2C0007");
    // An empty entry is not refused; it reads as 0. In a temperature register the same entry would
    // give the raw word 10000.
    QTest::newRow("empty entry") << "1"
                                 << ""
                                 << QByteArray("30303031"
                                               "2C0000");
}

void frmWRPTest::writeSendsTheRawWord()
{
    QFETCH(QString, reg);
    QFETCH(QString, entry);
    QFETCH(QByteArray, sent);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = 2.2;
    frmWRP window(settings);
    fill(window, reg, entry);
    child<QPushButton>(window, "cmdWrite")->click();
    QCOMPARE(fakes.last()->written().size(), 1);
    // The hex around the row's value is the start byte, "001WRP," and the closing end byte,
    // carriage return and line feed. Comparing hex keeps the binary word readable when a check
    // fails.
    QCOMPARE(fakes.last()->lastWritten().toHex().toUpper(), "023030315752502C" + sent + "030D0A");
    // A write waits for the 18-byte acknowledgement, which has no data word and is the same length
    // for every register.
    QCOMPARE(fakes.last()->rThreshold(), 18);
    QVERIFY(messages.texts().isEmpty());
}

void frmWRPTest::acknowledgementChangesNothing()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWRP window(settings);
    // An entry of 30 corresponds to the raw word 13000, which differs from the 12500 read below,
    // so a label that picked up the written value would be noticed.
    fill(window, QStringLiteral("10"), QStringLiteral("30"));
    child<QPushButton>(window, "cmdRead")->click();
    fakes.last()->deliver(rrpReply("0010", {12500}));
    child<QPushButton>(window, "cmdWrite")->click();
    fakes.last()->deliver(RunParamReplies::wrpAck("0010"));
    // Only an "RRP" echo is read, however the rest of the reply looks.
    child<QPushButton>(window, "cmdWrite")->click();
    // This has the right register, a data word and the length of a read reply; only its command
    // differs. It must still leave 12500 in the label.
    fakes.last()->deliver(rrpReply("0010", {13000}, "WRP"));
    QCOMPARE(readValue(window), QStringLiteral("12500"));
    QCOMPARE(realValue(window), shown("25.00"));
    // One read and two writes: an acknowledged write is not followed by an automatic read.
    QCOMPARE(fakes.last()->written().size(), 3);
    QVERIFY(messages.texts().isEmpty());
}

void frmWRPTest::refusals_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    const QString notZero = QStringLiteral("Select a single RegNo. to write (not 0).");
    // The two buttons word the refusal of an empty selector differently, so each needs its own
    // row.
    QTest::newRow("read, no register") << "cmdRead"
                                       << ""
                                       << "1"
                                       << "Input RegNo.";
    QTest::newRow("write, no register") << "cmdWrite"
                                        << ""
                                        << "1"
                                        << "Select RegNo.";
    QTest::newRow("write all") << "cmdWrite"
                               << "0"
                               << "1" << notZero;
    QTest::newRow("write, no number") << "cmdWrite"
                                      << "abc"
                                      << "1" << notZero;
    // 0.5 rounds to the even 0, which would address all registers, so it is refused like a typed
    // 0.
    QTest::newRow("write, rounds to 0") << "cmdWrite"
                                        << "0.5"
                                        << "1" << notZero;
    // The limits in the message are the raw limits 0 and 65535 in the register's own scale.
    // -100.01 converts to -1, just below them, and 555.36 to 65536, just above.
    QTest::newRow("temperature too low")
        << "cmdWrite"
        << "10"
        << "-100.01" << shown("Write Value out of range: -100.00 ~ 555.35");
    QTest::newRow("temperature too high")
        << "cmdWrite"
        << "12"
        << "555.36" << shown("Write Value out of range: -100.00 ~ 555.35");
    QTest::newRow("humidity too low") << "cmdWrite"
                                      << "11"
                                      << "-0.1" << shown("Write Value out of range: 0.0 ~ 6553.5");
    QTest::newRow("humidity too high")
        << "cmdWrite"
        << "13"
        << "6553.6" << shown("Write Value out of range: 0.0 ~ 6553.5");
    QTest::newRow("plain too high") << "cmdWrite"
                                    << "1"
                                    << "65536"
                                    << "Write Value out of range: 0 ~ 65535";
    // The conversion stops at 2147483647 for such an entry, which is still above 65535, so the
    // range check catches it.
    QTest::newRow("plain far too high") << "cmdWrite"
                                        << "14"
                                        << "99999999999"
                                        << "Write Value out of range: 0 ~ 65535";
    // The range shown follows the unrounded register number as well: 10.4 gets the plain limits
    // and not those of a temperature.
    QTest::newRow("plain negative") << "cmdWrite"
                                    << "10.4"
                                    << "-1"
                                    << "Write Value out of range: 0 ~ 65535";
}

void frmWRPTest::refusals()
{
    QFETCH(QString, button);
    QFETCH(QString, reg);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWRP window(settings);
    // The marker text proves that a refused click returns before the labels are cleared, for
    // "Read" as well as "Write".
    child<QLabel>(window, "lblReadValue")->setText(QStringLiteral("kept"));
    fill(window, reg, entry);
    child<QPushButton>(window, qPrintable(button))->click();
    QCOMPARE(messages.texts(), QStringList{message});
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(readValue(window), QStringLiteral("kept"));
}

void frmWRPTest::closedPort()
{
    FakeSerialLinks fakes;
    // Has to come before the window is created, since the attempt to open the port, and the one
    // message about it, happen in the constructor.
    fakes.refuseOpens(QStringLiteral("busy"));
    MessageRecorder messages;
    LinkSettings settings;
    frmWRP window(settings);
    QCOMPARE(messages.count(), 1);
    child<QLabel>(window, "lblReadValue")->setText(QStringLiteral("old"));
    child<QLabel>(window, "lblRealValue")->setText(QStringLiteral("old"));
    fill(window, QStringLiteral("10"), QStringLiteral("25"));
    child<QPushButton>(window, "cmdWrite")->click();
    // A write does not clear the labels even when the port is closed, whereas the read that
    // follows does so before it finds that it cannot send.
    QCOMPARE(readValue(window), QStringLiteral("old"));
    child<QPushButton>(window, "cmdRead")->click();
    QVERIFY(readValue(window).isEmpty());
    QVERIFY(realValue(window).isEmpty());
    QVERIFY(fakes.last()->written().isEmpty());
    // Neither click reports the closed port again; the message from opening remains the only one.
    QCOMPARE(messages.count(), 1);
}

void frmWRPTest::noReplyToWrite()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWRP window(settings);
    fill(window, QStringLiteral("10"), QStringLiteral("25"));
    child<QPushButton>(window, "cmdWrite")->click();
    // 17 of the 18 bytes leave the threshold unmet, so the write ends in the same error as an
    // unanswered read. The check polls for up to five seconds because the message comes from a
    // timeout.
    fakes.last()->deliver(RunParamReplies::wrpAck("0010").first(17));
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
}

QTEST_MAIN(frmWRPTest)
#include "frmWRPTest.moc"
