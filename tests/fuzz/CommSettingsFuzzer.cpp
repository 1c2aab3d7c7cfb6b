// The line-settings parser on any text: it always yields settings the port takes, and for
// plain ASCII text the ones a model of "baud,parity,data bits,stop bits" gives, each part that
// cannot be read keeping its default.
//
// Control (1 byte): bit 0: decode as UTF-8 rather than Latin-1.
#include "FuzzInput.h"

#include "link/CommSettings.h"

#include <QString>

#include <cctype>
#include <string>
#include <vector>

namespace {
// The forward search finds the first non-blank character and the reverse search, through base(),
// the place just after the last one.
std::string trimmed(const std::string &s)
{
    const auto isSpace = [](char c) {
        // isspace is undefined for negative values other than EOF, so a char goes through unsigned
        // char first.
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    };
    const auto first = std::find_if_not(s.begin(), s.end(), isSpace);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
    // For text of blanks alone the forward search ends at end() and the reverse one at begin(), so
    // first is past last and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

// A decimal number with an optional sign and nothing else, within 32 bits.
std::optional<long long> wholeNumber(const std::string &s)
{
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    // Empty text and a lone sign both stop here, which also makes s[0] valid further down.
    if (i == s.size())
        return std::nullopt;
    long long value = 0;
    bool tooLarge = false;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return std::nullopt;
        value = 10 * value + (s[k] - '0');
        // Dropping back to 0 past 2^40 keeps any run of digits from overflowing long long;
        // tooLarge remembers that the number is out of range whatever the later digits add up to.
        if (value > (1LL << 40)) {
            tooLarge = true;
            value = 0;
        }
    }
    value = s[0] == '-' ? -value : value;
    if (tooLarge || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

// Starts from default settings and overwrites a field only when its part is readable, so "9600,,7"
// sets the baud rate and data bits and leaves parity alone. Parts after the fourth are ignored.
CommSettings model(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the count is huge and substr stops at the end of the text. One
        // part is pushed even for empty text, so parts[0] exists.
        parts.push_back(trimmed(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    CommSettings settings;
    // "0" and "-9600" are whole numbers but no usable rate, so the default stays.
    if (const auto baud = wholeNumber(parts[0]); baud && *baud > 0)
        settings.baudRate = qint32(*baud);
    // Only a single letter in either case counts: "e" selects even parity, "even" changes nothing.
    if (parts.size() > 1 && parts[1].size() == 1) {
        switch (std::toupper(static_cast<unsigned char>(parts[1][0]))) {
        case 'N':
            settings.parity = QSerialPort::NoParity;
            break;
        case 'E':
            settings.parity = QSerialPort::EvenParity;
            break;
        case 'O':
            settings.parity = QSerialPort::OddParity;
            break;
        case 'M':
            settings.parity = QSerialPort::MarkParity;
            break;
        case 'S':
            settings.parity = QSerialPort::SpaceParity;
            break;
        }
    }
    if (parts.size() > 2) {
        if (const auto bits = wholeNumber(parts[2]); bits && *bits >= 5 && *bits <= 8)
            settings.dataBits = QSerialPort::DataBits(*bits);
    }
    if (parts.size() > 3) {
        // The text is compared, not its value, so "2.0" keeps the default.
        if (parts[3] == "1")
            settings.stopBits = QSerialPort::OneStop;
        else if (parts[3] == "1.5")
            settings.stopBits = QSerialPort::OneAndHalfStop;
        else if (parts[3] == "2")
            settings.stopBits = QSerialPort::TwoStop;
    }
    return settings;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 1);
    const bool utf8 = in.byte() & 1;
    const QByteArrayView bytes = in.rest();
    const QString text = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    const CommSettings settings = parseCommSettings(text);
    // These range checks hold for any text, including what the model is not asked about.
    FUZZ_CHECK(settings.baudRate > 0);
    FUZZ_CHECK(settings.dataBits >= QSerialPort::Data5 && settings.dataBits <= QSerialPort::Data8);
    FUZZ_CHECK(
        settings.parity == QSerialPort::NoParity || settings.parity == QSerialPort::EvenParity ||
        settings.parity == QSerialPort::OddParity || settings.parity == QSerialPort::MarkParity ||
        settings.parity == QSerialPort::SpaceParity);
    FUZZ_CHECK(settings.stopBits == QSerialPort::OneStop ||
               settings.stopBits == QSerialPort::OneAndHalfStop ||
               settings.stopBits == QSerialPort::TwoStop);
    // ASCII without NUL, where the model's blanks are Qt's.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; }))
        FUZZ_CHECK(settings == model(std::string(bytes.data(), bytes.size())));
    return 0;
}
