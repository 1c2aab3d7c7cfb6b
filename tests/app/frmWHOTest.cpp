/*
 * Tests the WHO command window by itself, without the main window. The window is built from a
 * LinkSettings and works on a fake port, fakes.last(), which records the request and delivers the
 * reply. A press of Read empties the field and sends the request; the field fills once the whole
 * reply is in, or a message appears when none comes.
 */
#include "app/frmWHO.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class frmWHOTest : public QObject
{
    Q_OBJECT
private slots:
    void readShowsTheWholeText();
    void readTwiceShowsTheLastReply();
    void emptyPayload();
    void noReply();
    void closedPortOnlyEmptiesTheField();
};

namespace {
// Finds the label by its object name; a missing one comes back as null, which the tests do not
// check for.
QLabel *field(QWidget &w)
{
    return w.findChild<QLabel *>(QStringLiteral("lblReadValue"));
}
QPushButton *readButton(QWidget &w)
{
    return w.findChild<QPushButton *>(QStringLiteral("cmdRead"));
}
} // namespace

void frmWHOTest::readShowsTheWholeText()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.stationId = 485;
    frmWHO window(settings);
    QCOMPARE(window.windowTitle(), QStringLiteral("WHO"));
    readButton(window)->click();
    // Station 485 in the settings changes just the three station bytes, compared with the request
    // for station 1.
    QCOMPARE(fakes.last()->written(), QByteArrayList{QByteArray::fromHex("0234383557484F030D0A")});
    QCOMPARE(fakes.last()->rThreshold(), 1);
    // Markup in a reply is shown as it stands.
    fakes.last()->deliver("\x02"
                          "485WHO,OK,VQ742 <b>F/W</b> V2.20\x03\r\n");
    QCOMPARE(field(window)->text(), QStringLiteral("VQ742 <b>F/W</b> V2.20"));
    // A QLabel left at its default format would take the tags for rich text and hide them.
    QCOMPARE(field(window)->textFormat(), Qt::PlainText);
    QVERIFY(messages.texts().isEmpty());
}

void frmWHOTest::readTwiceShowsTheLastReply()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWHO window(settings);
    readButton(window)->click();
    fakes.last()->deliver("\x02"
                          "001WHO,OK,FIRST\x03\r\n");
    readButton(window)->click();
    // The press alone empties the field, so an old reply cannot be taken for the new one.
    QVERIFY(field(window)->text().isEmpty());
    // A reply that has started but not finished leaves the field empty.
    fakes.last()->deliver("\x02"
                          "001WHO,OK,SEC");
    QVERIFY(field(window)->text().isEmpty());
    fakes.last()->deliver("OND\x03\r\n");
    QCOMPARE(field(window)->text(), QStringLiteral("SECOND"));
    QVERIFY(messages.texts().isEmpty());
}

void frmWHOTest::emptyPayload()
{
    FakeSerialLinks fakes;
    LinkSettings settings;
    frmWHO window(settings);
    readButton(window)->click();
    fakes.last()->deliver("\x02"
                          "001WHO,OK,X\x03\r\n");
    // The first reply put X in the field; an answer with nothing after "OK," must leave it empty.
    readButton(window)->click();
    fakes.last()->deliver("\x02"
                          "001WHO,OK,\x03\r\n");
    QVERIFY(field(window)->text().isEmpty());
}

void frmWHOTest::noReply()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWHO window(settings);
    readButton(window)->click();
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Communication Error.")},
                              5000);
    QVERIFY(field(window)->text().isEmpty());
}

void frmWHOTest::closedPortOnlyEmptiesTheField()
{
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmWHO window(settings);
    readButton(window)->click();
    fakes.last()->deliver("\x02"
                          "001WHO,OK,OLD\x03\r\n");
    fakes.last()->loseDevice(QStringLiteral("gone"));
    QCOMPARE(messages.count(), 1);
    // The port closed when the device was lost. The press still clears OLD, but sends nothing: the
    // one write counted below is the first request.
    readButton(window)->click();
    QVERIFY(field(window)->text().isEmpty());
    QCOMPARE(fakes.last()->written().size(), 1);
}

QTEST_MAIN(frmWHOTest)
#include "frmWHOTest.moc"
