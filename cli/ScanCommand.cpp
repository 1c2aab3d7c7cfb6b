/*
 * Looks for controllers by asking station after station to identify itself and lists those that
 * answer. It does not use forEachStation, because here silence is an expected result and not a
 * failure. One runner serves the whole scan, with its own short time-out, and its retry count is
 * switched back and forth inside the loop.
 */
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/ProgressBar.h"
#include "station/NumberList.h"
#include "station/StationClient.h"

namespace {
// At 100 ms, the full range of 999 silent stations takes about 100 seconds.
constexpr int DefaultScanTimeoutMs = 100;
} // namespace

int runScan(const CommandLine &line)
{
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    const std::optional<LinkOptions> options = linkOptionsFrom(line, &error);
    if (!options)
        return Console::fail(ExitCode::BadInput, error);
    if (!line.arguments().isEmpty())
        return Console::fail(ExitCode::BadInput, QStringLiteral("scan takes no arguments"));
    QString why;
    // --station as every other command takes it, --stations its other spelling.
    if (line.isSet("station") && line.isSet("stations"))
        return Console::fail(
            ExitCode::BadInput,
            QStringLiteral("--station and --stations are one option, given twice"));
    const char *option = line.isSet("stations") ? "stations" : "station";
    // Covers both spellings: with neither given, `option` is "station" and the default range
    // applies.
    const std::optional<QList<int>> stations = parseNumberList(
        line.value(option, QStringLiteral("1-999")), LowestStation, HighestStation, &why);
    if (!stations)
        return Console::fail(ExitCode::BadInput,
                             line.optionText(option) + QStringLiteral(": ") + why);
    int scanTimeout = DefaultScanTimeoutMs;
    if (line.isSet("scan-timeout")) {
        const std::optional<int> ms = parseWholeNumber(line.value("scan-timeout"), 1, 600000, &why);
        if (!ms)
            return Console::fail(ExitCode::BadInput,
                                 line.optionText("scan-timeout") + QStringLiteral(": ") + why);
        scanTimeout = *ms;
    }

    ExchangeRunner runner(*options);

    runner.setStopCheck(&Interrupt::requested);
    if (!runner.open())
        return Console::fail(ExitCode::LineFault, runner.errorText());
    // Replaces the time-out for the scan's requests, whatever the link options asked for.
    runner.setTimeoutMs(scanTimeout);
    OutputTable table({{QStringLiteral("station"), QStringLiteral("Station"), true},
                       {QStringLiteral("identification"), QStringLiteral("Identification"), false},
                       {QStringLiteral("firmware"), QStringLiteral("F/W"), false}});
    ProgressBar bar(QStringLiteral("scan"), stations->size(), progressShown(line));
    int status = ExitCode::Done;
    for (const int station : *stations) {
        // Retries must go back to 0 for each station, since the previous one may have raised them.
        // The second attempt is skipped after a lost port or an interruption, where asking again
        // would be pointless.
        StationClient client(runner, station);
        // An absent station is silent and costs one scan time-out; one that answered with
        // something spoiled is asked again, as any request is.
        runner.setRetries(0);
        std::optional<Identification> id = client.identify();
        if (!id && runner.heardAnything() && !runner.portLost() && !runner.interrupted()) {
            runner.setRetries(options->retries);
            id = client.identify();
        }
        if (id)
            table.addRow({QString::number(station), id->text, id->firmwareText});
        bar.advance();
        // Tested after the row is added, so a station that answered just before the stop is still
        // listed. The break leads to the table, which prints what was found so far.
        if (runner.portLost() || runner.interrupted()) {
            status =
                Console::fail(ExitCode::LineFault, QStringLiteral("scan stopped at station %1: %2")
                                                       .arg(station)
                                                       .arg(runner.errorText()));
            break;
        }
    }
    Console::out(table.render(*format));
    return status;
}
