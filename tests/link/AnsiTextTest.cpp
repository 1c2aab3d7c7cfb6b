/*
 * Checks the conversion between QString and the bytes of Windows code pages, and the choice of a
 * code page from a locale. The tables feed locales, texts and expected bytes to short test
 * functions that call the static functions of AnsiText, so the tests share no state and can run in
 * any order. Single tests cover the edges: zero bytes, bytes that decode to nothing, and
 * characters the code page lacks.
 */
#include "link/AnsiText.h"

#include <QTest>

class AnsiTextTest : public QObject
{
    Q_OBJECT
private slots:
    void codePageFor_data();
    void codePageFor();
    void roundTrip_data();
    void roundTrip();
    void zeroBytesAreKept();
    void undecodableBytesAreMarked();
    void unencodableCharactersBecomeQuestionMarks();
    void canEncode_data();
    void canEncode();
};

void AnsiTextTest::codePageFor_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("codePage");
    QTest::newRow("Korean") << "ko_KR" << 949;
    QTest::newRow("Japanese") << "ja_JP" << 932;
    QTest::newRow("Simplified Chinese") << "zh_CN" << 936;
    // The territory decides as well as the language: Taiwan and Hong Kong share 950, while zh_CN
    // above gets 936.
    QTest::newRow("Traditional Chinese, Taiwan") << "zh_TW" << 950;
    QTest::newRow("Traditional Chinese, Hong Kong") << "zh_HK" << 950;
    QTest::newRow("Russian") << "ru_RU" << 1251;
    // No script is named in the locale; QLocale takes Cyrillic for Serbian in Serbia, hence 1251
    // and not the 1250 of Polish.
    QTest::newRow("Serbian Cyrillic") << "sr_RS" << 1251;
    QTest::newRow("Polish") << "pl_PL" << 1250;
    QTest::newRow("Greek") << "el_GR" << 1253;
    QTest::newRow("Turkish") << "tr_TR" << 1254;
    QTest::newRow("Hebrew") << "he_IL" << 1255;
    QTest::newRow("Arabic") << "ar_EG" << 1256;
    QTest::newRow("Lithuanian") << "lt_LT" << 1257;
    QTest::newRow("Thai") << "th_TH" << 874;
    QTest::newRow("Vietnamese") << "vi_VN" << 1258;
    QTest::newRow("German") << "de_DE" << 1252;
    // The C locale names no real language, and it is expected to get the Western page.
    QTest::newRow("C") << "C" << 1252;
}

void AnsiTextTest::codePageFor()
{
    QFETCH(QString, locale);
    QFETCH(int, codePage);
    QCOMPARE(AnsiText::codePageFor(QLocale(locale)), codePage);
}

void AnsiTextTest::roundTrip_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII in 1252") << 1252 << "ABC" << QByteArray("ABC");
    // The byte literal is split because a hex escape takes in as many hex digits as follow:
    // "\xDFe" would be read as one escape, not as DF and the letter e.
    QTest::newRow("Western in 1252") << 1252 << QStringLiteral("Grüße")
                                     << QByteArray("Gr\xFC\xDF"
                                                   "e");
    QTest::newRow("Korean in 949")
        << 949 << QStringLiteral("온도") << QByteArray("\xBF\xC2\xB5\xB5");
    // The last byte, 78, is also the ASCII letter x. A decoder that treated bytes below 80 as
    // characters on their own would break this pair.
    QTest::newRow("Japanese in 932")
        << 932 << QStringLiteral("温度") << QByteArray("\x89\xB7\x93\x78");
    QTest::newRow("Cyrillic in 1251")
        << 1251 << QStringLiteral("Дверь") << QByteArray("\xC4\xE2\xE5\xF0\xFC");
}

void AnsiTextTest::roundTrip()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Compared as spaced hex, so a mismatch prints readable bytes such as "47 72 fc df 65" for the
    // Western row.
    QCOMPARE(AnsiText::encode(text, codePage).toHex(' '), bytes.toHex(' '));
    QCOMPARE(AnsiText::decode(bytes, codePage), text);
}

void AnsiTextTest::zeroBytesAreKept()
{
    // The explicit length is needed: built from the literal alone, the array would end at the
    // first zero and hold two bytes.
    const QString text = AnsiText::decode(QByteArray("AB\0\0", 4), 1252);
    QCOMPARE(text.size(), 4);
    QCOMPARE(text, QString(QStringLiteral("AB") + QChar(0) + QChar(0)));
}

void AnsiTextTest::undecodableBytesAreMarked()
{
    // A lead byte of 949 with nothing after it, then one that cannot start a character.
    const QString cut = AnsiText::decode(QByteArray("A\xBF"), 949);
    // The tests fix that a mark appears and that the good neighbour survives, not how many marks
    // one bad byte gives.
    QCOMPARE(cut.left(1), QStringLiteral("A"));
    QVERIFY(cut.contains(QChar(0xFFFD)));
    const QString bad = AnsiText::decode(QByteArray("\xFF"
                                                    "B"),
                                         949);
    QVERIFY(bad.endsWith(u'B'));
    QVERIFY(bad.contains(QChar(0xFFFD)));
}

void AnsiTextTest::unencodableCharactersBecomeQuestionMarks()
{
    // One question mark stands for the one missing character, so three characters give three
    // bytes.
    QCOMPARE(AnsiText::encode(QStringLiteral("A온B"), 1252), QByteArray("A?B"));
}

void AnsiTextTest::canEncode_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encodable");
    QTest::newRow("empty") << 1252 << "" << true;
    // A question mark in the encoded bytes therefore cannot serve as the sign of a failed
    // conversion.
    QTest::newRow("a question mark of its own") << 1252 << "Why?" << true;
    QTest::newRow("Western in 1252") << 1252 << QStringLiteral("Grüße €") << true;
    QTest::newRow("Korean in 1252") << 1252 << QStringLiteral("A온B") << false;
    QTest::newRow("Korean in 949") << 949 << QStringLiteral("온도 DI") << true;
    // The Korean character set contains Cyrillic letters too, so a foreign script is not in itself
    // a reason to refuse.
    QTest::newRow("Cyrillic in 949") << 949 << QStringLiteral("Д") << true;
    QTest::newRow("Thai in 949") << 949 << QStringLiteral("온ก") << false;
    QTest::newRow("Cyrillic in 1252") << 1252 << QStringLiteral("Дверь") << false;
    // Outside the basic plane, so it takes two QChars that have to be judged as one character.
    QTest::newRow("emoji in 949") << 949 << QStringLiteral("A😀") << false;
    // Half of a surrogate pair is no character, so no code page can hold it.
    QTest::newRow("lone surrogate") << 1252 << QString(QChar(0xD800)) << false;
}

void AnsiTextTest::canEncode()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(bool, encodable);
    QCOMPARE(AnsiText::canEncode(text, codePage), encodable);
    // Whatever encodes exactly comes back as it was.
    if (encodable)
        QCOMPARE(AnsiText::decode(AnsiText::encode(text, codePage), codePage), text);
}

QTEST_GUILESS_MAIN(AnsiTextTest)
#include "AnsiTextTest.moc"
