/*
 * Checks the 29-byte text field in both directions: text is encoded in a code page and padded with
 * zeros, then decoded and made ready for display. The rows cover page 1252, with one byte per
 * character, and page 949, where Korean characters take two. A text that is too long or has a
 * character outside the page must give no field at all, and the result must tell these two cases
 * apart. Further cases cover control characters and the cutting of a field out of a larger block.
 */
#include "textdata/TextField.h"

#include <QTest>

// Runs under whatever locale it is given; ctest runs it again under a Western and a Korean one
// and says which code page that locale must select. Each case is checked with its code page
// named, and again through the PC's own code page whenever that is the case's.
class TextFieldTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fits_data();
    void fits();
    void tooLong_data();
    void tooLong();
    void notInCodePage_data();
    void notInCodePage();
    void paddedNameKeepsItsZeros_data();
    void paddedNameKeepsItsZeros();
    void fieldFromBytes();
    void controlBytesShownOnOneLine_data();
    void controlBytesShownOnOneLine();
};

namespace {
QByteArray zeros(qsizetype n)
{
    return QByteArray(n, '\0');
}
} // namespace

// Qt Test runs this first and skips all the tests when it fails, so a run under the wrong locale
// ends here. Without the variable, whatever page the PC has is accepted.
void TextFieldTest::initTestCase()
{
    const QByteArray expected = qgetenv("VQ742_EXPECT_CODE_PAGE");
    if (!expected.isEmpty())
        QCOMPARE(AnsiText::codePage(), expected.toInt());
}

void TextFieldTest::fits_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // the whole field
    QTest::newRow("empty") << 1252 << "" << zeros(29);
    QTest::newRow("ABC") << 1252 << "ABC" << QByteArray("ABC") + zeros(26);
    QTest::newRow("29 characters, no zero") << 1252 << QString(29, u'x') << QByteArray(29, 'x');
    QTest::newRow("trailing spaces kept") << 1252 << "A  " << QByteArray("A  ") + zeros(26);
    // These 16 characters take 16 bytes, the euro sign included, so 13 zeros fill the field.
    QTest::newRow("Western accents, one byte each")
        << 1252 << QStringLiteral("Café crème à 5 €")
        << QByteArray("Caf\xE9 cr\xE8me \xE0 5 \x80") + zeros(13);
    QTest::newRow("29 accented, no zero") << 1252 << QString(29, u'é') << QByteArray(29, '\xE9');
    // Five characters of two bytes each make 10, which leaves 19 zeros.
    QTest::newRow("Korean") << 949 << QStringLiteral("온도조절기")
                            << QByteArray("\xBF\xC2\xB5\xB5\xC1\xB6\xC0\xFD\xB1\xE2") + zeros(19);
    QTest::newRow("Korean and ASCII")
        << 949 << QStringLiteral("DI 온도") << QByteArray("DI \xBF\xC2\xB5\xB5") + zeros(22);
    // 14 times 2 plus 1 is 29. The length is odd, so double-byte characters alone can never fill
    // the field.
    QTest::newRow("14 Korean and one ASCII, no zero")
        << 949 << QString(14, u'도') + u'A' << QByteArray("\xB5\xB5").repeated(14) + 'A';
    QTest::newRow("ASCII in 949") << 949 << "Pattern 1" << QByteArray("Pattern 1") + zeros(20);
}

void TextFieldTest::fits()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The same checks serve the functions with a page and those without; decode is passed in
    // because the two calls differ.
    const auto check = [&](const EncodedText &encoded, const auto &decode) {
        QVERIFY(encoded.fitsCodePage);
        QVERIFY(encoded.field);
        QCOMPARE(encoded.field->bytes().toByteArray().toHex(' '), bytes.toHex(' '));
        // None of these texts has a zero of its own, so every zero is padding: for ABC, 29 less 26
        // gives 3.
        QCOMPARE(encoded.byteCount, bytes.size() - bytes.count('\0'));
        // What comes back is the text, then one zero character per padding byte, and it
        // encodes to the very same bytes.
        const QString decoded = decode(*encoded.field);
        QCOMPARE(decoded, text + QString(bytes.count('\0'), QChar(0)));
        QCOMPARE(textForDisplay(decoded), text);
        QCOMPARE(AnsiText::encode(decoded, page).toHex(' '), bytes.toHex(' '));
    };
    check(encodeTextField(text, page),
          [&](const TextField &f) { return decodeTextField(f, page); });
    // A failed check returns only from the lambda, so the test function has to ask for the failure
    // and stop by itself.
    if (QTest::currentTestFailed())
        return;
    if (AnsiText::codePage() == page)
        check(encodeTextField(text), [](const TextField &f) { return decodeTextField(f); });
}

void TextFieldTest::tooLong_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    // The bytes that the whole text would need, reported even though there is no field.
    QTest::addColumn<int>("byteCount");
    QTest::newRow("30 ASCII") << 1252 << QString(30, u'x') << 30;
    QTest::newRow("30 accented") << 1252 << QString(30, u'é') << 30;
    // 15 characters would be few enough, but they take 30 bytes: the limit counts bytes.
    QTest::newRow("15 Korean") << 949 << QString(15, u'도') << 30;
    QTest::newRow("29 Korean") << 949 << QString(29, u'온') << 58;
    // 28 single bytes and one double-byte character make 30. Its first byte would be the last of
    // the field and its second would fall outside.
    QTest::newRow("ASCII then a Korean across the end") << 949 << QString(28, u'x') + u'도' << 30;
}

void TextFieldTest::tooLong()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(int, byteCount);
    // Refused whole: a cut could leave half a double-byte character.
    const EncodedText named = encodeTextField(text, page);
    QCOMPARE(named.field, std::nullopt);
    QCOMPARE(named.byteCount, byteCount);
    // The characters themselves are all in the page, so only the length is reported as the reason.
    QVERIFY(named.fitsCodePage);
    if (AnsiText::codePage() == page) {
        const EncodedText own = encodeTextField(text);
        QCOMPARE(own.field, std::nullopt);
        QCOMPARE(own.byteCount, byteCount);
    }
}

void TextFieldTest::notInCodePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("Korean in 1252") << 1252 << QStringLiteral("A온B");
    QTest::newRow("Thai in 949") << 949 << QStringLiteral("DIก");
    // Both reasons apply here, and the character outside the page must still be reported.
    QTest::newRow("too long as well") << 1252 << QString(30, u'온');
}

void TextFieldTest::notInCodePage()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    // Refused, never written with "?" in the character's place.
    const EncodedText encoded = encodeTextField(text, page);
    QVERIFY(!encoded.fitsCodePage);
    QCOMPARE(encoded.field, std::nullopt);
}

void TextFieldTest::paddedNameKeepsItsZeros_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Western") << 1252 << QByteArray("Caf\xE9") << QStringLiteral("Café");
    QTest::newRow("Korean") << 949 << QByteArray("\xBF\xC2\xB5\xB5") << QStringLiteral("온도");
    // The size is given because a QByteArray made from the bare literal would end at the zero
    // inside.
    QTest::newRow("zero inside") << 1252 << QByteArray("AB\0CD", 5) << QStringLiteral("ABCD");
}

void TextFieldTest::paddedNameKeepsItsZeros()
{
    QFETCH(int, page);
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    // The name is filled up to exactly 29 bytes, without which fromBytes() would have no field to
    // dereference.
    const TextField field = *TextField::fromBytes(name + zeros(29 - name.size()));
    const QString decoded = decodeTextField(field, page);
    // Every byte converted: the zeros come back as zero characters, none trimmed.
    QCOMPARE(decoded.count(QChar(0)), field.bytes().count('\0'));
    // For the name with a zero inside, 4 letters and 25 zeros, 24 of padding and the one inside,
    // make 29. The two Korean characters give 2 and 25, so 27.
    QCOMPARE(decoded.size(), text.size() + decoded.count(QChar(0)));
    // Encoding must put each zero back where it was, or a field that is read and written again
    // would change.
    QCOMPARE(encodeTextField(decoded, page).field, std::optional<TextField>(field));
    // Shown, it is just the name.
    QCOMPARE(textForDisplay(decoded), text);
    if (AnsiText::codePage() == page)
        QCOMPARE(decodeTextField(field), decoded);
}

void TextFieldTest::controlBytesShownOnOneLine_data()
{
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("shown");
    // Line feed and carriage return both become the same visible arrow, so the text stays on one
    // line.
    QTest::newRow("line feed") << QStringLiteral("ab\ncd") << QStringLiteral("ab\u21B5cd");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\u21B5b");
    // Control characters that are no line break show as the replacement character instead of
    // disappearing.
    QTest::newRow("STX and ETX") << QStringLiteral("\u0002x\u0003")
                                 << QStringLiteral("\uFFFDx\uFFFD");
    // QStringLiteral takes its length from the literal, so the zeros inside it are kept and reach
    // the function.
    QTest::newRow("zero bytes vanish")
        << QStringLiteral("A\u0000\n\u0000") << QStringLiteral("A\u21B5");
    // The space is the first character above the control range up to U+001F, so it must not be
    // replaced.
    QTest::newRow("space and DEL stay") << QStringLiteral(" \u007F") << QStringLiteral(" \u007F");
}

void TextFieldTest::controlBytesShownOnOneLine()
{
    QFETCH(QString, decoded);
    QFETCH(QString, shown);
    QCOMPARE(textForDisplay(decoded), shown);
}

void TextFieldTest::fieldFromBytes()
{
    // A field made from nothing is all zeros, the same bytes that an empty text encodes to.
    QCOMPARE(TextField().bytes().toByteArray(), zeros(29));
    // Input of the wrong length is neither padded nor cut: 28 and 30 bytes are both refused.
    QCOMPARE(TextField::fromBytes(QByteArray(28, 'a')), std::nullopt);
    QCOMPARE(TextField::fromBytes(QByteArray(30, 'a')), std::nullopt);
    // 16, 29 and 3 bytes make 48, so 19 is the last offset from which 29 bytes can be taken;
    // offset 20 would need 49.
    const QByteArray block = QByteArray(16, '-') + QByteArray(29, 'n') + "\x03\r\n";
    QCOMPARE(TextField::at(block, 16)->bytes().toByteArray(), QByteArray(29, 'n'));
    // Only the bounds count, not what the bytes mean: from 19 the field takes in the trailer too.
    QCOMPARE(TextField::at(block, 19)->bytes().toByteArray(), QByteArray(26, 'n') + "\x03\r\n");
    QCOMPARE(TextField::at(block, 20), std::nullopt);
    QCOMPARE(TextField::at(block, -1), std::nullopt);
}

// The class is defined in this source file, so the moc output it needs is included below.
QTEST_GUILESS_MAIN(TextFieldTest)
#include "TextFieldTest.moc"
