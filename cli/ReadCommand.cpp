/*
 * Carries out the read command: it turns WHAT into a screen capture, an identification or
 * current-value table, or a register block, and fetches it from the stations asked. Arguments that
 * need no controller are checked before forEachStation opens the port. The work passed to that
 * loop runs once per identified station and returns an exit code. Table rows from all stations
 * gather in one table, printed after the loop; captures are written out station by station.
 */
#include "backup/BlockTable.h"
#include "cli/Addressing.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/ProgressBar.h"
#include "cli/StationLoop.h"
#include "logging/LogRow.h"
#include "monitor/CaptureFile.h"
#include "monitor/CurrentValues.h"
#include "monitor/DisplayCapture.h"
#include "station/NumberList.h"

namespace {
int readCapture(const CommandLine &line, StationClient &client, const QString &path)
{
    // The bar counts bytes against the full reply length. It is advanced from the callback that
    // the client runs while the reply is still arriving, as one request brings the whole capture.
    ProgressBar bar(QStringLiteral("RCS"), DisplayCapture::ReplyLength, progressShown(line));
    const std::optional<QByteArray> pixels =
        client.readCapture([&](qint32 received) { bar.setDone(received); });
    if (!pixels)
        return stationFailure(client, ExitCode::LineFault,
                              QStringLiteral("RCS: ") + client.runner().errorText());
    // On standard output the bitmap's header and pixels are the whole output, so no path is
    // printed there; after writing a file, its path is printed as the result.
    if (Console::isStandardStream(path)) {
        Console::outBytes(bitmapFileHeader() + bitmapPixelData(*pixels));
        return ExitCode::Done;
    }
    if (const std::optional<QString> problem = writeCaptureFile(path, *pixels))
        return Console::fail(ExitCode::BadInput, QStringLiteral("%1: %2").arg(path, *problem));
    Console::out(QStringLiteral("%1\n").arg(path));
    return ExitCode::Done;
}

} // namespace

int runRead(const CommandLine &line)
{
    const QStringList args = line.arguments();
    QString error;
    // The format is settled first, so a bad one is refused before a station has been asked for
    // anything.
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    if (args.isEmpty())
        return Console::fail(ExitCode::BadInput, QStringLiteral("read: WHAT is missing (see "
                                                                "read --help)"));
    const QString what = args.first().toLower();
    const QStringList numbers = args.mid(1);

    if (what == QLatin1String("rcs")) {
        if (numbers.size() != 1)
            return Console::fail(ExitCode::BadInput, QStringLiteral("read rcs takes FILE.bmp"));
        // Two bitmaps one after the other would read as one.
        if (Console::isStandardStream(numbers.first())) {
            // The station list is worked out here ahead of the loop, with the same default of
            // station 1 that forEachStation uses, so that a list of two or more is refused before
            // the port opens.
            const std::optional<QList<int>> stations =
                stationsFrom(line, QStringLiteral("1"), &error);
            if (!stations)
                return Console::fail(ExitCode::BadInput, error);
            if (stations->size() > 1)
                return Console::fail(ExitCode::BadInput,
                                     QStringLiteral("read rcs -: standard output takes the "
                                                    "capture of one station"));
        }
        return forEachStation(line, [&](StationClient &client, const Identification &) {
            return readCapture(line, client, numbers.first());
        });
    }
    if (what == QLatin1String("who") || what == QLatin1String("rcv")) {
        if (!numbers.isEmpty())
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("read %1 takes no numbers").arg(what));
        const bool who = what == QLatin1String("who");
        // The table lives outside the loop and the work captures it by reference, so rows read
        // before a later station fails are still printed.
        OutputTable table =
            who ? OutputTable(
                      {{QStringLiteral("station"), QStringLiteral("Station"), true},
                       {QStringLiteral("identification"), QStringLiteral("Identification"), false},
                       {QStringLiteral("firmware"), QStringLiteral("F/W"), false}})
                : OutputTable({{QStringLiteral("station"), QStringLiteral("Station"), true},
                               {QStringLiteral("name"), QStringLiteral("Name"), false},
                               {QStringLiteral("raw"), QStringLiteral("Raw"), true},
                               {QStringLiteral("value"), QStringLiteral("Value"), true}});
        const int status = forEachStation(line, [&](StationClient &client,
                                                    const Identification &id) {
            // The loop has already identified the station to get here, so who needs no further
            // request.
            if (who) {
                table.addRow({QString::number(client.station()), id.text, id.firmwareText});
                return ExitCode::Done;
            }
            const std::optional<QByteArray> block = client.readCurrentValues();
            if (!block)
                return stationFailure(client, ExitCode::LineFault,
                                      QStringLiteral("RCV: ") + client.runner().errorText());
            for (const CurrentValueRow &row : CurrentValueRows) {
                // Replies can be shorter than the full row list. A row that lies beyond the bytes
                // received is left out of the table and does not fail the station.
                if (!currentValueInReply(row, int(block->size())))
                    continue;
                const std::optional<quint16> value = currentValueAt(*block, row);
                if (!value)
                    continue;
                table.addRow({QString::number(client.station()), QLatin1String(row.label),
                              QString::number(*value),
                              row.kind == CurrentValueKind::Bits ? stateWordText(row, *value)
                                                                 : currentRealText(row, *value)});
            }
            return ExitCode::Done;
        });
        Console::out(table.render(*format));
        return status;
    }
    // Reached when WHAT is none of the words handled above, so the message for an unknown word
    // names those as well as the register kinds.
    const std::optional<RegisterKind> kind = kindFromName(what);
    if (!kind)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("read: unknown WHAT \"%1\" (who, rcv, rrp, rup, rpd, "
                                            "rsd, rtd, rcs)")
                                 .arg(args.first()));
    OutputTable table = blockTable(*kind);
    const int status = forEachStation(line, [&](StationClient &client, const Identification &id) {
        QString why;
        // Resolved inside the loop because the limits come from the connected controller: the same
        // numbers may be accepted at one station and refused at the next. A refusal fails this
        // station and the loop goes on.
        const std::optional<Addressing> at =
            addressing(*kind, numbers, client.limits(), false, &why);
        if (!at)
            return stationFailure(client, ExitCode::BadInput,
                                  QStringLiteral("read %1: %2 (firmware %3)")
                                      .arg(kindName(*kind), why, id.firmwareText));
        // With a register number one register is read; without one the whole block is. The row
        // code below then numbers from that register, or from 1 for a whole block.
        const std::optional<BlockValues> values =
            at->registerNumber ? client.readOne(at->block, *at->registerNumber)
                               : client.readBlock(at->block);
        if (!values)
            return stationFailure(client, ExitCode::LineFault,
                                  QStringLiteral("%1: %2").arg(kindName(*kind).toUpper(),
                                                               client.runner().errorText()));
        addBlockRows(table, client.station(), at->block, at->registerNumber.value_or(1), *values,
                     client.firmware(), RegisterNames(client.firmware()));
        return ExitCode::Done;
    });
    // The table stays empty when no station delivered a block, and then standard output gets
    // nothing, not even headings.
    if (!table.isEmpty())
        Console::out(table.render(*format));
    return status;
}
