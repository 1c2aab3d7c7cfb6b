// Every box that yields a number, fed the entries operators and pasted texts produce: what
// each window then says and sends follows from the number-entry rule and the window's limits,
// computed here from a small model of both.
#include "Controls.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"

#include "app/CommandWindows.h"
#include "app/Form1.h"
#include "link/AnsiText.h"
#include "link/LinkSettings.h"
#include "programdata/PatternRegisters.h"
#include "programdata/SegmentRegisters.h"
#include "runparams/RunParamRegisters.h"
#include "userparams/UserParamScale.h"
#include "windows/CommandWindow.h"
#include "windows/Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
constexpr double Firmware = 2.2;

struct Entry
{
    const char *name;
    QString text;
};

QList<Entry> entries()
{
    return {
        {"empty", QString()},
        {"blank", QStringLiteral(" ")},
        {"letters", QStringLiteral("abc")},
        {"number then letters", QStringLiteral("12abc")},
        {"exponent", QStringLiteral("1e999")},
        {"negative exponent", QStringLiteral("-1e999")},
        {"nan", QStringLiteral("nan")},
        {"inf", QStringLiteral("inf")},
        {"minus zero", QStringLiteral("-0")},
        {"10000 digits", QString(10000, u'1')},
        {"10000 letters", QString(10000, u'x')},
        {"full-width digits", QStringLiteral("\uFF11\uFF12")},
        {"hexadecimal", QStringLiteral("0x10")},
        {"fraction", QStringLiteral("2.5")},
    };
}

// The number-entry rule, written out plainly: blanks anywhere are skipped, an optional sign
// first, ASCII digits with one point, and reading stops at anything else.
double ruleNumber(const QString &text)
{
    QByteArray number;
    bool digits = false;
    bool point = false;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if ((c == u'-' || c == u'+') && number.isEmpty() && !point)
            number += char(c.unicode());
        else if (c >= u'0' && c <= u'9')
            digits = true, number += char(c.unicode());
        else if (c == u'.' && !point)
            point = true, number += '.';
        else
            break;
    }
    return digits ? std::strtod(number.constData(), nullptr) : 0.0;
}

// Nearest whole number, halves to even, held within 32 bits.
qint64 ruleWhole(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v); // the default rounding mode goes half to even
    return qint64(std::clamp(r, -2147483648.0, 2147483647.0));
}

// A four-digit address field by the frame rule, for any value: digit i is the first character
// of the quotient of the value, reduced modulo the place above it except for the first, by its
// place value.
QByteArray field4(qint64 v)
{
    QByteArray out;
    for (qint64 place = 1000, i = 0; place >= 1; place /= 10, ++i) {
        const qint64 reduced = i == 0 ? v : v % (place * 10);
        out += QByteArray::number(reduced / place).front();
    }
    return out;
}

QByteArray frame(const char *letters, const QList<qint64> &addresses, const QByteArray &data = {})
{
    QByteArray f = QByteArray("\x02") + "001" + letters;
    for (qint64 a : addresses)
        f += ',' + field4(a);
    if (!data.isEmpty())
        f += ',' + data;
    return f + "\x03\r\n";
}

QByteArray word(qint64 raw)
{
    QByteArray bytes;
    bytes.append(char(raw >> 8)).append(char(raw & 0xFF));
    return bytes;
}

// What the operator is told and what goes out.
struct Outcome
{
    QStringList messages;
    QByteArrayList sent;
};

// A box tested before a request: empty, below, above.
struct Limit
{
    const char *box;
    QString initial; // a valid text the other tests start from
    int maxLength;   // 0: none
    QString emptyMessage;
    double low;
    double high;
    QString lowMessage;
    QString highMessage;
    bool whole = false;
};

// A register window of boxes, tested in order before Read and Write.
struct WindowLimits
{
    const char *command;
    const char *read;
    const char *write; // null for a reading window
    QList<Limit> limits;
    const char *writeBox = nullptr;
    // The conversion of the register the write goes to, for its "Write Value".
    std::function<RegisterConversion(int registerNumber)> conversion;
};

Limit rangeLimit(const char *box, const QString &initial, int maxLength, const QString &empty,
                 int high, const char *name)
{
    const QString range = Messages::numberRange(name, 1, high);
    return {box, initial, maxLength, empty, 1, double(high), range, range};
}

QList<WindowLimits> registerWindows()
{
    const Limit pattern =
        rangeLimit("Text3", QStringLiteral("1"), 3, Messages::inputPtnNo(), 100, "PtnNo");
    Limit segment =
        rangeLimit("Text4", QStringLiteral("1"), 0, Messages::inputSegNo(), 100, "SegNo");
    segment.whole = true;
    const Limit patternRegister =
        rangeLimit("Text2", QStringLiteral("7"), 0, Messages::inputRegNo(), 81, "RegNo");
    const Limit segmentRegister =
        rangeLimit("Text2", QStringLiteral("2"), 0, Messages::inputRegNo(), 29, "RegNo");
    const Limit userRegister =
        rangeLimit("txtRegNo", QStringLiteral("3"), 0, Messages::inputRegNo(), 512, "RegNo");
    const QString textRange = QStringLiteral("RegNo(1 ~ 111)");
    const Limit textRegister{"txtRegNo", QStringLiteral("5"), 0,        textRange, 1,
                             111,        textRange,           textRange};
    const auto user = [](int r) {
        return userParamConversion(userParamScale(Firmware, r));
    };
    return {
        {"RPD", "RPD", nullptr, {pattern, patternRegister}, nullptr, {}},
        {"WPD", "RPD", "WPD", {pattern, patternRegister}, "Text4", &patternConversion},
        {"RSD", "RSD", nullptr, {pattern, segment, segmentRegister}, nullptr, {}},
        {"WSD", "RSD", "WSD", {pattern, segment, segmentRegister}, "Text5", &segmentConversion},
        {"RUP", "RUP", nullptr, {userRegister}, nullptr, {}},
        {"WUP", "RUP", "WUP", {userRegister}, "txtWriteValue", user},
        {"RTD", "RTD", nullptr, {textRegister}, nullptr, {}},
        {"WTD", "RTD", "WTD", {textRegister}, "txtWriteValue", {}},
    };
}

// What a box holds once `text` is typed or pasted into it.
QString held(const QString &text, int maxLength)
{
    return maxLength > 0 ? text.left(maxLength) : text;
}

// The first failing test of the boxes, if any.
std::optional<QString> refusal(const WindowLimits &w, const QStringList &texts)
{
    for (int i = 0; i < w.limits.size(); ++i) {
        const Limit &l = w.limits[i];
        if (texts[i].isEmpty())
            return l.emptyMessage;
        const double v = l.whole ? double(ruleWhole(ruleNumber(texts[i]))) : ruleNumber(texts[i]);
        if (v < l.low)
            return l.lowMessage;
        if (v > l.high)
            return l.highMessage;
    }
    return std::nullopt;
}

// The value a register window writes, or the message that refuses it.
Outcome writeOutcome(const WindowLimits &w, const QList<qint64> &addresses, const QString &value)
{
    if (QByteArrayView(w.command) == "WTD") {
        const int page = AnsiText::codePage();
        if (!AnsiText::canEncode(value, page))
            return {{Messages::textNotInCodePage(page)}, {}};
        const QByteArray bytes = AnsiText::encode(value, page);
        if (bytes.size() > 29)
            return {{Messages::textTooLong(bytes.size(), 29)}, {}};
        return {{}, {frame(w.write, addresses, bytes + QByteArray(29 - bytes.size(), '\0'))}};
    }
    const RegisterConversion c = w.conversion(int(addresses.last()));
    const qint64 raw = ruleWhole((ruleNumber(value) - c.shift) * c.divisor);
    if (raw < 0 || raw > 65535)
        return {{Messages::writeValueOutOfRange(c.rangeText())}, {}};
    return {{}, {frame(w.write, addresses, word(raw))}};
}

Outcome registerWindowOutcome(const WindowLimits &w, const QStringList &texts, const QString &value,
                              bool write)
{
    if (const std::optional<QString> message = refusal(w, texts))
        return {{*message}, {}};
    QList<qint64> addresses;
    for (const QString &t : texts)
        addresses << ruleWhole(ruleNumber(t));
    if (!write)
        return {{}, {frame(w.read, addresses)}};
    return writeOutcome(w, addresses, value);
}

Outcome observed(const FakeSerialLinks &fakes, const MessageRecorder &messages)
{
    return {messages.texts(), fakes.last()->written()};
}

void compareOutcome(const Outcome &actual, const Outcome &expected)
{
    QCOMPARE(actual.messages, expected.messages);
    QCOMPARE(actual.sent, expected.sent);
}
} // namespace

class EntriesTest : public QObject
{
    Q_OBJECT
private slots:
    void registerWindowBoxes_data();
    void registerWindowBoxes();
    void runParamBoxes_data();
    void runParamBoxes();
    void stationBox_data();
    void stationBox();
};

void EntriesTest::registerWindowBoxes_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("box"); // index into the limits; the Write Value after them
    QTest::addColumn<QString>("entry");
    const QList<WindowLimits> windows = registerWindows();
    for (int w = 0; w < windows.size(); ++w) {
        const int boxes = int(windows[w].limits.size()) + (windows[w].write ? 1 : 0);
        for (int b = 0; b < boxes; ++b) {
            const char *box =
                b < windows[w].limits.size() ? windows[w].limits[b].box : windows[w].writeBox;
            for (const Entry &e : entries())
                QTest::addRow("%s %s %s", windows[w].command, box, e.name) << w << b << e.text;
        }
    }
}

void EntriesTest::registerWindowBoxes()
{
    QFETCH(int, window);
    QFETCH(int, box);
    QFETCH(QString, entry);
    const WindowLimits w = registerWindows()[window];
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = Firmware;
    std::unique_ptr<CommandWindow> dialog(
        commandWindowMaker(QLatin1String(w.command), settings, nullptr)());

    QStringList texts;
    for (const Limit &l : w.limits)
        texts << l.initial;
    QString value = QStringLiteral("1");
    const bool writeBox = box == w.limits.size();
    if (writeBox)
        value = held(entry, QByteArrayView(w.command) == "WTD" ? 29 : 0);
    else
        texts[box] = held(entry, w.limits[box].maxLength);
    for (int i = 0; i < w.limits.size(); ++i)
        child<QLineEdit>(*dialog, QLatin1String(w.limits[i].box))
            ->setText(i == box ? entry : texts[i]);
    if (w.write)
        child<QLineEdit>(*dialog, QLatin1String(w.writeBox))->setText(writeBox ? entry : value);

    // A number box is read before Read and Write alike; the Write Value only for Write.
    if (!writeBox) {
        child<QPushButton>(*dialog, QStringLiteral("cmdRead"))->click();
        compareOutcome(observed(fakes, messages), registerWindowOutcome(w, texts, value, false));
    }
    if (w.write) {
        messages.clear();
        const qsizetype before = fakes.last()->written().size();
        child<QPushButton>(*dialog, QStringLiteral("cmdWrite"))->click();
        const QByteArrayList sent = fakes.last()->written().mid(before);
        compareOutcome({messages.texts(), sent}, registerWindowOutcome(w, texts, value, true));
    }
}

void EntriesTest::runParamBoxes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("writeValueBox");
    QTest::addColumn<QString>("entry");
    for (const QString &command : {QStringLiteral("RRP"), QStringLiteral("WRP")}) {
        for (const Entry &e : entries())
            QTest::addRow("%s cmbRegNo %s", qPrintable(command), e.name)
                << command << false << e.text;
    }
    for (const Entry &e : entries())
        QTest::addRow("WRP txtWriteValue %s", e.name) << QStringLiteral("WRP") << true << e.text;
}

void EntriesTest::runParamBoxes()
{
    QFETCH(QString, command);
    QFETCH(bool, writeValueBox);
    QFETCH(QString, entry);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    settings.firmwareVersion = Firmware;
    std::unique_ptr<CommandWindow> dialog(commandWindowMaker(command, settings, nullptr)());
    const bool writer = command == QLatin1String("WRP");
    const QString selector = writeValueBox ? QStringLiteral("10") : entry;
    const QString value = writeValueBox ? entry : QStringLiteral("25");
    child<QComboBox>(*dialog, QStringLiteral("cmbRegNo"))->setEditText(selector);
    if (writer)
        child<QLineEdit>(*dialog, QStringLiteral("txtWriteValue"))->setText(value);

    // Read: only an empty selector is refused; any other text names the register it reads as.
    const double x = ruleNumber(selector);
    if (!writeValueBox) {
        child<QPushButton>(*dialog, QStringLiteral("cmdRead"))->click();
        Outcome expected;
        if (selector.isEmpty())
            expected.messages << (writer ? Messages::inputRegNo() : Messages::selectRegNo());
        else
            expected.sent << frame("RRP", {ruleWhole(x)});
        compareOutcome(observed(fakes, messages), expected);
    }
    if (!writer)
        return;
    messages.clear();
    const qsizetype before = fakes.last()->written().size();
    child<QPushButton>(*dialog, QStringLiteral("cmdWrite"))->click();
    Outcome expected;
    const RegisterConversion c = runParamConversion(runParamScale(x));
    const qint64 raw = ruleWhole((ruleNumber(value) - c.shift) * c.divisor);
    if (selector.isEmpty())
        expected.messages << Messages::selectRegNo();
    else if (ruleWhole(x) == 0)
        expected.messages << Messages::singleRegisterToWrite();
    else if (raw < 0 || raw > 65535)
        expected.messages << Messages::writeValueOutOfRange(c.rangeText());
    else
        expected.sent << frame("WRP", {ruleWhole(x)}, word(raw));
    compareOutcome({messages.texts(), fakes.last()->written().mid(before)}, expected);
}

void EntriesTest::stationBox_data()
{
    QTest::addColumn<QString>("entry");
    for (const Entry &e : entries())
        QTest::addRow("txt485ID %s", e.name) << e.text;
}

// "485ID" on losing focus: below 1 becomes "1", above 999 becomes "999"; in between the text
// stays and the station is the number rounded.
void EntriesTest::stationBox()
{
    QFETCH(QString, entry);
    FakeSerialLinks fakes;
    MessageRecorder messages;
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *box = child<QLineEdit>(form, QStringLiteral("txt485ID"));
    box->setFocus();
    box->setText(entry);
    child<QPushButton>(form, QStringLiteral("cmdPortOpen"))->setFocus();
    QVERIFY(!box->hasFocus());

    const double v = ruleNumber(entry);
    const QString text = v < 1 ? QStringLiteral("1") : v > 999 ? QStringLiteral("999") : entry;
    const qint64 station = v < 1 ? 1 : v > 999 ? 999 : ruleWhole(v);
    QCOMPARE(box->text(), text);
    QCOMPARE(form.linkSettings().stationId, station);
    QVERIFY(messages.texts().isEmpty());
}

QTEST_MAIN(EntriesTest)
#include "EntriesTest.moc"
