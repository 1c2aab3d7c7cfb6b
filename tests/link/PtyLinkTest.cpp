#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "PtyPeer.h"
#include "app/Form1.h"
#include "link/ProgramFolder.h"
#include "link/QtSerialLink.h"
#include "link/SerialLink.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// While set, the program's next request is refused by the system as a real driver may refuse
// a write (EINVAL); every other write goes through.
bool refuseRequests = false;
} // namespace

// Stands in for the C library's write for the whole test executable, QSerialPort's included.
extern "C" ssize_t write(int fd, const void *bytes, size_t count)
{
    if (refuseRequests && count >= 4 &&
        std::memcmp(bytes,
                    "\x02"
                    "001",
                    4) == 0) {
        refuseRequests = false;
        errno = EINVAL;
        return -1;
    }
    return ::syscall(SYS_write, fd, bytes, count);
}

// The program's own serial path, QSerialPort included, against a scripted far end.
class PtyLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void whoOverARealLineThenHangUp_data();
    void whoOverARealLineThenHangUp();
    void refusedWriteLosesThePort();
    void portItemsSayWhereTheyLead_data();
    void portItemsSayWhereTheyLead();
    void portInUseIsSaidSo_data();
    void portInUseIsSaidSo();

private:
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
};

void PtyLinkTest::init()
{
    // Each case has a user's port folder of its own.
    QVERIFY(m_config.isValid());
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QDir(m_config.filePath(QStringLiteral("vq742"))).removeRecursively();
}

void PtyLinkTest::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
}

void PtyLinkTest::whoOverARealLineThenHangUp_data()
{
    QTest::addColumn<bool>("inUserFolder");
    QTest::newRow("linked beside the program") << false;
    // As a user without root links an adapter for an installed program.
    QTest::newRow("linked in the user's port folder") << true;
}

void PtyLinkTest::whoOverARealLineThenHangUp()
{
    QFETCH(bool, inUserFolder);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ProgramFolderOverride programFolder(folder.path());
    PtyPeer peer;
    QVERIFY(peer.isValid());
    const QString linkFolder =
        inUserFolder ? m_config.filePath(QStringLiteral("vq742")) : folder.path();
    QVERIFY(QDir().mkpath(linkFolder));
    QVERIFY(peer.linkAs(linkFolder, 5));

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

// A write the system refuses for any reason, not only a vanished device, closes the port and
// says so once, naming the port and the reason; no time-out follows.
void PtyLinkTest::refusedWriteLosesThePort()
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
    refuseRequests = true;
    form.findChild<QPushButton *>(QStringLiteral("cmdPortOpen"))->click();
    QTRY_COMPARE(messages.count(), 1);
    QVERIFY2(messages.texts().first().startsWith(QStringLiteral("COM5 was lost")),
             qPrintable(messages.texts().first()));
    QVERIFY2(messages.texts().first().contains(QStringLiteral("Invalid argument")),
             qPrintable(messages.texts().first()));
    QVERIFY(!form.findChild<SerialLink *>(QStringLiteral("MSComm1"))->portOpen());
    QTest::qWait(1500);
    QCOMPARE(messages.count(), 1);
}

void PtyLinkTest::portItemsSayWhereTheyLead_data()
{
    // How the user comes to the selector again after a link was made.
    QTest::addColumn<QString>("reach");
    QTest::newRow("keyboard focus") << "focus";
    QTest::newRow("list opened") << "popup";
    QTest::newRow("tooltip asked for") << "tooltip";
}

void PtyLinkTest::portItemsSayWhereTheyLead()
{
    QFETCH(QString, reach);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ProgramFolderOverride programFolder(folder.path());
    Form1 form;
    form.show();
    auto *port = form.findChild<QComboBox *>(QStringLiteral("cmbPort"));
    QCOMPARE(port->count(), 16);
    QCOMPARE(port->itemText(2), QStringLiteral("COM3"));
    QVERIFY(port->itemData(2, Qt::ToolTipRole).toString().startsWith("COM3 is /dev/ttyS2"));

    // A link made while the program runs is said once the selector is reached again.
    PtyPeer peer;
    QVERIFY(peer.isValid());
    const QString userFolder = m_config.filePath(QStringLiteral("vq742"));
    QVERIFY(QDir().mkpath(userFolder));
    QVERIFY(peer.linkAs(userFolder, 3));
    const QString link = QDir(userFolder).filePath(QStringLiteral("COM3"));
    const QString expected =
        QStringLiteral("COM3 is %1, a link to %2").arg(link, QFileInfo(link).symLinkTarget());
    QCOMPARE_NE(port->itemData(2, Qt::ToolTipRole).toString(), expected);
    if (reach == QLatin1String("focus")) {
        port->setFocus();
    } else if (reach == QLatin1String("popup")) {
        port->showPopup();
        port->hidePopup();
    } else {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), port->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(port, &help);
    }
    QTRY_COMPARE(port->itemData(2, Qt::ToolTipRole).toString(), expected);
    QCOMPARE(port->itemData(2, Qt::AccessibleDescriptionRole).toString(), expected);
    QCOMPARE(port->itemText(2), QStringLiteral("COM3"));

    // The selector itself says what the chosen port leads to.
    port->setCurrentIndex(2);
    emit port->activated(2);
    QCOMPARE(port->toolTip(), expected);
    QCOMPARE(port->accessibleDescription(), expected);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(port);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Description), expected);
}

void PtyLinkTest::portInUseIsSaidSo_data()
{
    QTest::addColumn<bool>("anotherName");
    QTest::newRow("the same COM port") << false;
    // Root passes the system's exclusive open, and a lock file goes by the name opened.
    QTest::newRow("another link to the device") << true;
}

// A port one link holds is refused to another, by any name, until the first closes it.
void PtyLinkTest::portInUseIsSaidSo()
{
    QFETCH(bool, anotherName);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ProgramFolderOverride programFolder(folder.path());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    PtyPeer peer;
    QVERIFY(peer.isValid());
    QVERIFY(peer.linkAs(folder.path(), 2));
    QtSerialLink first;
    QtSerialLink second;
    first.setCommPort(2);
    QString secondName = QDir(folder.path()).filePath(QStringLiteral("COM2"));
    if (anotherName) {
        QVERIFY(peer.linkAs(elsewhere.path(), 7));
        secondName = QDir(elsewhere.path()).filePath(QStringLiteral("COM7"));
        second.setDeviceName(secondName);
    } else {
        second.setCommPort(2);
    }
    QVERIFY2(first.setPortOpen(true), qPrintable(first.errorString()));
    QVERIFY(!second.setPortOpen(true));
    const QString reason = second.errorString();
    QVERIFY2(reason.startsWith(secondName + QStringLiteral(": ")), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("in use by another program")), qPrintable(reason));
    QVERIFY2(!reason.contains(QStringLiteral("ermission")), qPrintable(reason));
    QVERIFY(first.portOpen());

    first.setPortOpen(false);
    QVERIFY2(second.setPortOpen(true), qPrintable(second.errorString()));
}

QTEST_MAIN(PtyLinkTest)
#include "PtyLinkTest.moc"
