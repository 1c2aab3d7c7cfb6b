/*
 * Feeds parseCommSettings text of the form baud, parity, data bits, stop bits and compares the
 * whole resulting struct.
 */
#include "link/CommSettings.h"

#include <QTest>

class CommSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void CommSettingsTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommSettings>("settings");
    QTest::newRow("default") << "115200,N,8,1"
                             << CommSettings{115200, QSerialPort::NoParity, QSerialPort::Data8,
                                             QSerialPort::OneStop};
    // Differs from the first row in all four fields, so a field that was ignored would show.
    QTest::newRow("even, 7, 2") << "9600,E,7,2"
                                << CommSettings{9600, QSerialPort::EvenParity, QSerialPort::Data7,
                                                QSerialPort::TwoStop};
    QTest::newRow("odd") << "57600,O,8,1"
                         << CommSettings{57600, QSerialPort::OddParity, QSerialPort::Data8,
                                         QSerialPort::OneStop};
    // None of the three parts is usable and the fourth is absent, yet the call still returns a
    // complete struct: each field falls back by itself to its value in CommSettings{}.
    QTest::newRow("unreadable parts keep defaults") << "fast,X,9" << CommSettings{};
    QTest::newRow("empty") << "" << CommSettings{};
}

void CommSettingsTest::parse()
{
    QFETCH(QString, text);
    QFETCH(CommSettings, settings);
    QCOMPARE(parseCommSettings(text), settings);
}

QTEST_GUILESS_MAIN(CommSettingsTest)
#include "CommSettingsTest.moc"
