#include "plot/PlotFile.h"

#include "logging/RunRecord.h"
#include "plot/RunPlot.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

bool writePlotFile(const PlotRequest &request, QString *error)
{
    // Checked before the open: a FIFO would keep it waiting for a writer, and a device such as
    // /dev/zero would be read without end.
    const QFileInfo info(request.log);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a regular file").arg(request.log);
        return false;
    }
    QFile file(request.log);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(request.log, file.errorString());
        return false;
    }
    const std::optional<RunRecord> record = readRunRecord(file, request.station, error);
    if (!record) {
        *error = QStringLiteral("%1: %2").arg(request.log, *error);
        return false;
    }
    if (record->skippedLines > 0)
        std::fprintf(stderr,
                     "vq742-plot: %s: %lld rows not readable, passed over (the first on "
                     "line %lld)\n",
                     qPrintable(request.log), static_cast<long long>(record->skippedLines),
                     static_cast<long long>(record->firstSkippedLine));
    return RunPlot(*record, request.size).write(request.output, error);
}
