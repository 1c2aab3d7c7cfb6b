/*
 * Writes one value or text to a register of each requested station, then reads it back and shows
 * it. What can be judged from the command line alone is refused before forEachStation opens the
 * port. The address limits, the conversion and the range depend on the controller, so they are
 * checked inside the loop, for each station before its write. Rows gather in one table, printed
 * after the last station.
 */
#include "backup/BlockTable.h"
#include "cli/Addressing.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/StationLoop.h"
#include "station/NumberList.h"
#include "textdata/TextField.h"

namespace {
// The numbers before the value: PTN SEG REG for a segment, PTN REG for a pattern, else REG.
qsizetype addressCount(RegisterKind kind)
{
    return kind == RegisterKind::Rsd ? 3 : kind == RegisterKind::Rpd ? 2 : 1;
}

// "wrp" writes what "rrp" reads, and so on.
std::optional<RegisterKind> writtenKind(const QString &what)
{
    // The first letter must be tested, because the next step replaces it unseen: without the test
    // "rrp" would also be taken as a write.
    if (!what.startsWith(QLatin1Char('w')))
        return std::nullopt;
    return kindFromName(QLatin1Char('r') + what.mid(1));
}
} // namespace

int runWrite(const CommandLine &line)
{
    const QStringList args = line.arguments();
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    const std::optional<RegisterKind> kind =
        args.isEmpty() ? std::nullopt : writtenKind(args.first().toLower());
    if (!kind)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("write: WHAT is wrp, wup, wpd, wsd or wtd (see write "
                                            "--help)"));
    // The least a write needs is WHAT, one number and the value.
    if (args.size() < 3)
        return Console::fail(
            ExitCode::BadInput,
            QStringLiteral("write %1: the register and the value are missing").arg(args.first()));
    // Everything between WHAT and the last argument is the address. For "wtd 3 two words" the
    // numbers are "3" and "two" where one is allowed, so a text with an unquoted space is refused
    // and not written as "words".
    const QStringList numbers = args.mid(1, args.size() - 2);
    const QString value = args.last();
    // Checked before the port opens: nothing is sent for a line that cannot be read exactly.
    if (numbers.size() > addressCount(*kind))
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("write %1: %2 arguments after the value's address; "
                                            "the value must be last and one word")
                                 .arg(args.first())
                                 .arg(numbers.size() - addressCount(*kind)));
    // Texts are exempt, as their value is free text; the other kinds need a decimal number.
    if (*kind != RegisterKind::Rtd && !isDecimalNumber(value))
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("write %1: value \"%2\" is not a decimal number such "
                                            "as -40.5")
                                 .arg(args.first(), value));
    OutputTable table = blockTable(*kind);
    const int status = forEachStation(line, [&](StationClient &client, const Identification &id) {
        QString why;
        const std::optional<Addressing> at =
            addressing(*kind, numbers, client.limits(), true, &why);
        // Puts the write spelling back together for messages, from the kind and not from what was
        // typed, so its case does not matter.
        const QString command = QLatin1Char('w') + kindName(*kind).mid(1);
        if (!at)
            return stationFailure(
                client, ExitCode::BadInput,
                QStringLiteral("write %1: %2 (firmware %3)").arg(command, why, id.firmwareText));
        // Dereferenced without a check: this relies on addressing, called with true, returning a
        // register number whenever it succeeds.
        const int reg = *at->registerNumber;
        bool written = false;
        if (*kind == RegisterKind::Rtd) {
            // The two ways a text can fail are told apart: characters the code page lacks, and too
            // many bytes. The length is counted in encoded bytes, not characters. `field` may be
            // dereferenced after both tests have passed.
            const EncodedText encoded = encodeTextField(value);
            if (!encoded.fitsCodePage)
                return stationFailure(client, ExitCode::BadInput,
                                      QStringLiteral("write wtd %1: the text has characters that "
                                                     "code page %2 cannot hold")
                                          .arg(reg)
                                          .arg(AnsiText::codePage()));
            if (!encoded.field)
                return stationFailure(client, ExitCode::BadInput,
                                      QStringLiteral("write wtd %1: the text takes %2 bytes; a "
                                                     "text holds at most %3")
                                          .arg(reg)
                                          .arg(encoded.byteCount)
                                          .arg(TextField::Size));
            written = client.writeText(reg, *encoded.field);
        } else {
            // The conversion depends on the register and the firmware as well as the kind, so the
            // same entry can give different raw words at different stations.
            const RegisterConversion conversion = registerConversion(*kind, reg, client.firmware());
            const std::int32_t raw = conversion.rawFromEntry(value);
            // Tested while the value is still 32 bits wide. The cast below keeps the low 16 bits,
            // so a raw value of 70000 would otherwise go out as 4464.
            if (!isDataWord(raw))
                return stationFailure(client, ExitCode::BadInput,
                                      QStringLiteral("write %1 register %2: value %3 out of "
                                                     "range: %4")
                                          .arg(command)
                                          .arg(reg)
                                          .arg(value, conversion.rangeText()));
            written = client.writeWord(at->block, reg, static_cast<quint16>(raw));
        }
        if (!written)
            return stationFailure(client, ExitCode::LineFault,
                                  QStringLiteral("%1 register %2: %3")
                                      .arg(command.toUpper())
                                      .arg(reg)
                                      .arg(client.runner().errorText()));
        // The table is filled from this answer and not from the value typed, so the user sees what
        // the controller now holds. If the read-back fails the write has already been
        // acknowledged, which is why the message says "read back".
        const std::optional<BlockValues> back = client.readOne(at->block, reg);
        if (!back)
            return stationFailure(client, ExitCode::LineFault,
                                  QStringLiteral("%1 register %2 read back: %3")
                                      .arg(kindName(*kind).toUpper())
                                      .arg(reg)
                                      .arg(client.runner().errorText()));
        // Uses the same row code as the read command, so a written register is shown just as
        // reading it would show it.
        addBlockRows(table, client.station(), at->block, reg, *back, client.firmware(),
                     RegisterNames(client.firmware()));
        return ExitCode::Done;
    });
    // Empty when no station got as far as the read-back; the failures are then the whole output.
    if (!table.isEmpty())
        Console::out(table.render(*format));
    return status;
}
