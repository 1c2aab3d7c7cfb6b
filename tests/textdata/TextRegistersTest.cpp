/*
 * Tests the number of text registers and the label of each. One table checks the counts per
 * firmware, another checks labels at the edges of each label group, and a last test walks from
 * register 1 to the count so that counts and labels cannot drift apart.
 */
#include "textdata/TextRegisters.h"
#include "link/FirmwareGates.h"

#include <QSet>
#include <QTest>

class TextRegistersTest : public QObject
{
    Q_OBJECT
private slots:
    void countsByFirmware_data();
    void countsByFirmware();
    void labels_data();
    void labels();
    void everyRegisterHasOneLabel();
};

void TextRegistersTest::countsByFirmware_data()
{
    QTest::addColumn<double>("firmware");
    QTest::addColumn<int>("registers");
    QTest::addColumn<int>("rows");
    // 111 registers are 8 DI names, 3 user infos and 100 patterns; the grid has one row more.
    QTest::newRow("2.2") << 2.2 << 111 << 112;
    QTest::newRow("2.5") << 2.5 << 111 << 112;
    // As a number 2.19 is below 2.2, so the larger count belongs to the lower value here.
    QTest::newRow("2.19") << 2.19 << 311 << 312;
    QTest::newRow("not identified") << 0.0 << 311 << 312;
}

void TextRegistersTest::countsByFirmware()
{
    QFETCH(double, firmware);
    QFETCH(int, registers);
    QFETCH(int, rows);
    QCOMPARE(textRegisterCount(firmware), registers);
    QCOMPARE(textGridRowCount(firmware), rows);
}

void TextRegistersTest::labels_data()
{
    QTest::addColumn<int>("patterns");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("label");
    QTest::newRow("first DI") << 300 << 1 << "DI Name 1";
    QTest::newRow("last DI") << 300 << 8 << "DI Name 8";
    QTest::newRow("first user info") << 300 << 9 << "User Info 1";
    QTest::newRow("last user info") << 300 << 11 << "User Info 3";
    QTest::newRow("first pattern") << 300 << 12 << "Pattern Name 1";
    // Patterns follow the 11 other texts, so pattern 100 is register 100 + 11 = 111.
    QTest::newRow("pattern 100 of 300") << 300 << 111 << "Pattern Name 100";
    QTest::newRow("last of 300") << 300 << 311 << "Pattern Name 300";
    QTest::newRow("last of 100") << 100 << 111 << "Pattern Name 100";
    QTest::newRow("beyond 100") << 100 << 112 << "";
    QTest::newRow("beyond 300") << 300 << 312 << "";
    // 0 asks for all texts in a request, so it names no single register.
    QTest::newRow("all texts") << 300 << 0 << "";
    QTest::newRow("negative") << 300 << -1 << "";
}

void TextRegistersTest::labels()
{
    QFETCH(int, patterns);
    QFETCH(int, reg);
    QFETCH(QString, label);
    QCOMPARE(textRegisterLabel(reg, patterns), label);
}

void TextRegistersTest::everyRegisterHasOneLabel()
{
    // The grid is labelled from this: no gaps, no repeats, in either firmware generation.
    for (double firmware : {0.0, 2.2}) {
        const int patterns = maxPatternNo(firmware);
        QSet<QString> seen;
        for (int reg = 1; reg <= textRegisterCount(firmware); ++reg) {
            const QString label = textRegisterLabel(reg, patterns);
            QVERIFY2(!label.isEmpty(), qPrintable(QString::number(reg)));
            seen.insert(label);
        }
        // A set drops repeats: one label used twice would leave it a member short.
        QCOMPARE(seen.size(), textRegisterCount(firmware));
    }
}

QTEST_GUILESS_MAIN(TextRegistersTest)
#include "TextRegistersTest.moc"
