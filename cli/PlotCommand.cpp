/*
 * Checks a plot command line, gathers it into a PlotRequest and has PlotRunner draw the picture in
 * its helper process. Refusals come first, so the helper starts only once the file names, size and
 * station have passed. For standard output the helper still writes a file, which is copied out
 * after a successful draw.
 */
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PlotRunner.h"
#include "logging/PlotRequest.h"
#include "station/NumberList.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// "1200x600"
std::optional<QSize> parseSize(const QString &text)
{
    // Three or four digits a side keep toInt() from overflowing. The form alone lets 9999x9999
    // through and stops 99x600; isPlotSize() then decides on the range.
    static const QRegularExpression form(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    return isPlotSize(size) ? std::optional<QSize>(size) : std::nullopt;
}
} // namespace

int runPlot(const CommandLine &line)
{
    if (line.arguments().size() != 1)
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("plot needs one log file: plot run.csv -o run.png"));
    PlotRequest request{line.arguments().front(), line.value("output")};
    if (Console::isStandardStream(request.log))
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("plot -: the log is read from a file, not from "
                                            "standard input"));
    // "-": an SVG picture on standard output, drawn into a file of its own first.
    QTemporaryDir scratch;
    // Kept in a variable because request.output is replaced below and no longer tells that
    // standard output was asked for.
    const bool toOutput = Console::isStandardStream(request.output);
    if (toOutput) {
        if (!scratch.isValid())
            return Console::fail(
                ExitCode::BadInput,
                QStringLiteral("plot -o -: no temporary folder: %1").arg(scratch.errorString()));
        // From here on "-" passes the name check below like an ordinary .svg file. The folder is
        // deleted with scratch when runPlot returns, so the picture has to be read before then.
        request.output = scratch.filePath(QStringLiteral("plot.svg"));
    }
    if (!isPlotFileName(request.output))
        return Console::fail(ExitCode::BadInput,
                             QStringLiteral("plot needs -o FILE, a .png or .svg file, or -o - "
                                            "for SVG on standard output"));
    if (line.isSet("size")) {
        const std::optional<QSize> size = parseSize(line.value("size"));
        if (!size)
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("%1 %2: not a size such as 1200x600 (300x200 "
                                                "to 8000x8000)")
                                     .arg(line.optionText("size"), line.value("size")));
        request.size = *size;
    }
    if (line.isSet("station")) {
        QString error;
        const std::optional<int> station = parseWholeNumber(line.value("station"), 1, 999, &error);
        if (!station)
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("plot draws one station: %1").arg(error));
        request.station = *station;
    }
    QString error;
    // PlotRunner keeps its own copy of the request, so size and station must be set before this;
    // later changes would not reach the helper.
    PlotRunner plotter(request);
    if (!plotter.draw(&error))
        return Console::fail(ExitCode::BadInput, error);
    if (toOutput) {
        QFile picture(request.output);
        if (!picture.open(QIODevice::ReadOnly))
            return Console::fail(ExitCode::BadInput,
                                 QStringLiteral("plot -o -: %1").arg(picture.errorString()));
        // Bytes go out unchanged, and only after the draw succeeded, so a failed draw puts no
        // partial picture on standard output.
        Console::outBytes(picture.readAll());
    }
    return ExitCode::Done;
}
