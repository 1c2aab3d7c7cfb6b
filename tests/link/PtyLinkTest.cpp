#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "PtyPeer.h"
#include "app/Form1.h"
#include "link/ProgramFolder.h"
#include "link/SerialLink.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The program's own serial path, QSerialPort included, against a scripted far end.
class PtyLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void whoOverARealLineThenHangUp();
};

void PtyLinkTest::whoOverARealLineThenHangUp()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ProgramFolderOverride programFolder(folder.path());
    PtyPeer peer;
    QVERIFY(peer.isValid());
    QVERIFY(peer.linkAs(folder.path(), 5));

    MessageRecorder messages;
    Form1 form;
    auto *port = form.findChild<QComboBox *>(QStringLiteral("cmbPort"));
    port->setCurrentIndex(4);
    emit port->activated(4);
    auto *open = form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"));
    open->click();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(open->text(), QStringLiteral("Port Close"));

    const QByteArray who = QByteArray::fromHex("0230303157484F030D0A");
    QTRY_COMPARE(peer.received(), who);
    peer.send("\x02"
              "001WHO,OK,VQ742 F/W V2.");
    QTest::qWait(50);
    peer.send("20 BUILD\x03\r\n");
    auto *version = form.findChild<QLabel *>(QStringLiteral("lblFW_Ver"));
    QTRY_COMPARE(version->text(), QStringLiteral("2.20"));
    QCOMPARE(form.linkSettings().firmwareVersion, 2.2);

    // The line goes away: the port closes itself, the operator is told once, and the window
    // is back in its closed state.
    peer.hangUp();
    QTRY_COMPARE(messages.count(), 1);
    QVERIFY(messages.texts().first().startsWith(QStringLiteral("COM5 was lost")));
    QCOMPARE(open->text(), QStringLiteral("Port Open"));
    auto *mainPort = form.findChild<SerialLink *>(QStringLiteral("MSComm1"));
    QVERIFY(!mainPort->portOpen());
    QTest::qWait(300);
    QCOMPARE(messages.count(), 1);
}

QTEST_MAIN(PtyLinkTest)
#include "PtyLinkTest.moc"
