#include "link/AnsiText.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

#include <QSysInfo>

#include <algorithm>
#include <vector>

namespace {
// Every Windows ANSI code page, the double-byte ones included, is ASCII below 0x80, so plain
// ASCII text, the usual case, needs no conversion at all.
bool isAscii(QByteArrayView bytes)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
} // namespace

// Without a page, the locale is not asked for ASCII text: the first question costs a command
// line's start some page faults into Qt's locale code.
QString AnsiText::decode(QByteArrayView bytes)
{
    return isAscii(bytes) ? QString::fromLatin1(bytes) : decodeWith(bytes, codePage());
}

QString AnsiText::decode(QByteArrayView bytes, int page)
{
    return isAscii(bytes) ? QString::fromLatin1(bytes) : decodeWith(bytes, page);
}

QByteArray AnsiText::encode(QStringView text)
{
    return isAscii(text) ? text.toLatin1() : encodeWith(text, codePage());
}

QByteArray AnsiText::encode(QStringView text, int page)
{
    return isAscii(text) ? text.toLatin1() : encodeWith(text, page);
}

bool AnsiText::canEncode(QStringView text)
{
    return isAscii(text) || canEncodeWith(text, codePage());
}

bool AnsiText::canEncode(QStringView text, int page)
{
    return isAscii(text) || canEncodeWith(text, page);
}

int AnsiText::codePageFor(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Korean:
        return 949;
    case QLocale::Japanese:
        return 932;
    case QLocale::Chinese:
        // Script or territory alone is enough for 950: Traditional script anywhere, or one of the
        // three territories. Other Chinese locales fall to 936.
        if (locale.script() == QLocale::TraditionalChineseScript ||
            locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
            locale.territory() == QLocale::Macao)
            return 950;
        return 936;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return locale.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Thai:
        return 874;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
    case QLocale::Serbian:
        // The language alone does not decide here: Serbian in Cyrillic script gives 1251, in Latin
        // script 1250.
        return locale.script() == QLocale::CyrillicScript ? 1251 : 1250;
    default:
        break;
    }
    // The script still separates languages not listed above: Russian gives 1251, English 1252.
    return locale.script() == QLocale::CyrillicScript ? 1251 : 1252;
}

#ifdef Q_OS_WIN

int AnsiText::codePage()
{
    return static_cast<int>(GetACP());
}

QString AnsiText::decodeWith(QByteArrayView bytes, int page)
{
    if (bytes.isEmpty())
        return {};
    const int size = static_cast<int>(bytes.size());
    // The first call only measures, the second fills the buffer. Because the length is passed,
    // zero bytes inside the text are converted like others and no terminator is added. The API
    // treats a length of 0 as an error, hence the early return for empty input.
    const int wide = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
    std::vector<wchar_t> buffer(wide > 0 ? wide : 0);
    MultiByteToWideChar(page, 0, bytes.data(), size, buffer.data(), wide);
    return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

QByteArray AnsiText::encodeWith(QStringView text, int page)
{
    if (text.isEmpty())
        return {};
    // wchar_t is 16 bits wide on Windows, so the UTF-16 units can be passed as they are.
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = static_cast<int>(text.size());
    // Flags of 0 leave best-fit mapping on, so a look-alike may be written here; canEncodeWith()
    // turns it off to detect exactly that.
    const int narrow = WideCharToMultiByte(page, 0, wide, size, nullptr, 0, nullptr, nullptr);
    QByteArray result(narrow > 0 ? narrow : 0, '\0');
    WideCharToMultiByte(page, 0, wide, size, result.data(), narrow, nullptr, nullptr);
    return result;
}

bool AnsiText::canEncodeWith(QStringView text, int page)
{
    if (text.isEmpty())
        return true;
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    // Without best-fit mapping, any character that has no exact place takes the default one.
    const int narrow = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0,
                                           nullptr, &usedDefault);
    // A count of 0 means the call itself failed, for instance on a page that is not installed, and
    // is answered as not encodable.
    return narrow > 0 && !usedDefault;
}

#else

namespace {
// Naming the byte order keeps iconv from writing a byte order mark, which would otherwise show up
// as an extra character in decoded text.
constexpr const char *Utf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

QByteArray iconvName(int codePage)
{
    return "CP" + QByteArray::number(codePage);
}

// The conversion descriptors in use, opened once each: a grid of texts converts hundreds of
// them in a row.
class Converters
{
public:
    // Copying is forbidden because the destructor closes the descriptors; a copy would close them
    // a second time.
    Converters() = default;
    Converters(const Converters &) = delete;
    Converters &operator=(const Converters &) = delete;
    ~Converters()
    {
        for (const Entry &entry : m_entries)
            iconv_close(entry.cd);
    }

    // Null when iconv has no such conversion.
    iconv_t get(const char *to, const char *from)
    {
        for (const Entry &entry : m_entries) {
            if (entry.to == to && entry.from == from)
                return entry.cd;
        }
        iconv_t cd = iconv_open(to, from);
        // iconv_open() reports failure as -1, not as null. Failures are not stored, so a missing
        // conversion is tried again at the next call.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        m_entries.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry
    {
        QByteArray to;
        QByteArray from;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

// Converts with iconv; on an unconvertible sequence writes `replacement`, skips `skipUnit`
// input bytes and counts it in `failures` when given.
QByteArray convert(const char *to, const char *from, QByteArrayView input,
                   QByteArrayView replacement, qsizetype skipUnit, int *failures = nullptr)
{
    QByteArray output;
    // A descriptor carries conversion state and must not be used by two threads at once, so each
    // thread keeps its own set, closed when the thread ends.
    thread_local Converters converters;
    iconv_t cd = converters.get(to, from);
    if (!cd) {
        // A missing conversion gives empty output and counts as one failure, so canEncodeWith()
        // answers false for such a page.
        if (failures)
            ++*failures;
        return output;
    }
    // A conversion left in a shift state by an earlier text starts afresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv() takes a pointer to non-const input, so it works on a copy.
    std::vector<char> in(input.begin(), input.end());
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1)) {
            // What iconv converted only approximately is no exact encoding either.
            if (failures)
                *failures += static_cast<int>(rc);
            break;
        }
        // Only the buffer was full. What it held is already appended and inPtr has moved on, so
        // the next round continues with an empty buffer.
        if (errno == E2BIG)
            continue;
        // An invalid or incomplete sequence: mark it and go on after it.
        output.append(replacement);
        if (failures)
            ++*failures;
        // inLeft is unsigned, so skipping past the end would wrap it to a huge count. Decoding "A"
        // and a lone lead byte in page 949 converts "A", writes one U+FFFD, skips 1 byte and
        // leaves 0, which ends the loop.
        const size_t skip = std::min<size_t>(static_cast<size_t>(skipUnit), inLeft);
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input makes iconv write out what it still holds back, such as a closing shift
    // sequence; without it the end of the text could be lost.
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    output.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    return output;
}
QByteArray replacementUtf16()
{
    const char16_t mark = u'\uFFFD';
    // The mark is copied in the machine's own byte order, the one Utf16 names, so it fits between
    // converted units.
    return QByteArray(reinterpret_cast<const char *>(&mark), sizeof mark);
}

} // namespace

int AnsiText::codePage()
{
    // The user's locale is the one the program started with.
    static const int page = codePageFor(QLocale::system());
    return page;
}

QString AnsiText::decodeWith(QByteArrayView bytes, int page)
{
    const QByteArray utf16 =
        convert(Utf16, iconvName(page).constData(), bytes, replacementUtf16(), 1);
    // Two bytes make one QChar: 6 bytes of output become a string of length 3.
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray AnsiText::encodeWith(QStringView text, int page)
{
    const QByteArrayView utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // A step of 2 bytes skips one whole UTF-16 unit; a step of 1 would put every later unit out of
    // line.
    return convert(iconvName(page).constData(), Utf16, utf16, "?", 2);
}

bool AnsiText::canEncodeWith(QStringView text, int page)
{
    const QByteArrayView utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    int failures = 0;
    convert(iconvName(page).constData(), Utf16, utf16, "?", 2, &failures);
    return failures == 0;
}

#endif
