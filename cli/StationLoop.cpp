/*
 * Runs one piece of work against each requested station over a single open port. Options and
 * station list are checked before the port opens; a station that fails does not keep the next from
 * being tried.
 */
#include "cli/StationLoop.h"
#include "cli/Interrupt.h"

#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"

int stationFailure(const StationClient &client, int exitCode, const QString &what)
{
    return Console::fail(exitCode,
                         QStringLiteral("station %1: %2").arg(client.station()).arg(what));
}

int forEachStation(const CommandLine &line, const StationWork &work, const QString &defaultStations)
{
    QString error;
    const std::optional<LinkOptions> options = linkOptionsFrom(line, &error);
    if (!options)
        return Console::fail(ExitCode::BadInput, error);
    const std::optional<QList<int>> stations = stationsFrom(line, defaultStations, &error);
    if (!stations)
        return Console::fail(ExitCode::BadInput, error);
    ExchangeRunner runner(*options);
    runner.setStopCheck(&Interrupt::requested);
    if (!runner.open())
        return Console::fail(ExitCode::LineFault, runner.errorText());
    int status = ExitCode::Done;
    for (const int station : *stations) {
        // The runner is shared, so a setting changed by the work carries over to the next station.
        StationClient client(runner, station);
        const std::optional<Identification> id = client.identify();
        int result = ExitCode::Done;
        if (!id)
            result = stationFailure(client, ExitCode::LineFault,
                                    QStringLiteral("WHO: ") + runner.errorText());
        else
            result = work(client, *id);
        // Keeps the highest code, so a later success does not hide an earlier station's failure.
        status = qMax(status, result);
        // A lost line or an interruption ends the whole command.
        if (runner.portLost() || runner.interrupted())
            break;
    }
    return status;
}
