#include "link/CommSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class CommSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void portNames();
};

void CommSettingsTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommSettings>("settings");
    QTest::newRow("default") << "115200,N,8,1"
                             << CommSettings{115200, QSerialPort::NoParity, QSerialPort::Data8,
                                             QSerialPort::OneStop};
    QTest::newRow("even, 7, 2") << "9600,E,7,2"
                                << CommSettings{9600, QSerialPort::EvenParity, QSerialPort::Data7,
                                                QSerialPort::TwoStop};
    QTest::newRow("odd") << "57600,O,8,1"
                         << CommSettings{57600, QSerialPort::OddParity, QSerialPort::Data8,
                                         QSerialPort::OneStop};
    QTest::newRow("unreadable parts keep defaults") << "fast,X,9" << CommSettings{};
    QTest::newRow("empty") << "" << CommSettings{};
}

void CommSettingsTest::parse()
{
    QFETCH(QString, text);
    QFETCH(CommSettings, settings);
    QCOMPARE(parseCommSettings(text), settings);
}

void CommSettingsTest::portNames()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
#ifdef Q_OS_WIN
    QCOMPARE(portDeviceName(3, folder.path()), QStringLiteral("COM3"));
#else
    QCOMPARE(portDeviceName(1, folder.path()), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(portDeviceName(16, folder.path()), QStringLiteral("/dev/ttyS15"));
    const QString com2 = QDir(folder.path()).filePath(QStringLiteral("COM2"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), com2));
    QCOMPARE(portDeviceName(2, folder.path()), com2);
    // A link whose target is gone still names the port the technician set up.
    const QString com3 = QDir(folder.path()).filePath(QStringLiteral("COM3"));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), com3));
    QCOMPARE(portDeviceName(3, folder.path()), com3);
#endif
}

QTEST_GUILESS_MAIN(CommSettingsTest)
#include "CommSettingsTest.moc"
