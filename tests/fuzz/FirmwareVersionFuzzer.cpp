// The version text taken from a WHO payload, against a model of the rule: split at every
// single space, and the token after the last "F/W" that has a non-empty one, less its first
// character.
//
// Control (1 byte): bit 0: the bytes are a whole reply (its payload is read) rather than the
// payload; bit 1: decode as UTF-8 rather than Latin-1.
#include "FuzzInput.h"

#include "link/FirmwareVersion.h"
#include "link/Frame.h"

#include <QString>

#include <optional>

namespace {
std::optional<QString> modelVersion(const QString &text)
{
    std::optional<QString> version;
    qsizetype start = 0;
    QString previous;
    bool havePrevious = false;
    for (;;) {
        const qsizetype space = text.indexOf(u' ', start);
        const QString token = text.mid(start, space < 0 ? -1 : space - start);
        if (havePrevious && previous == QLatin1String("F/W") && !token.isEmpty())
            version = token.mid(1);
        previous = token;
        havePrevious = true;
        if (space < 0)
            break;
        start = space + 1;
    }
    return version;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size, 1);
    const std::uint8_t flags = in.byte();
    const QByteArray bytes = (flags & 1) ? responsePayload(in.rest()) : in.rest().toByteArray();
    const QString text = (flags & 2) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    const std::optional<QString> version = firmwareVersionText(text);
    FUZZ_CHECK(version == modelVersion(text));
    if (version)
        FUZZ_CHECK(text.contains(version.value()));
    return 0;
}
