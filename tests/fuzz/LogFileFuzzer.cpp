// The log file read back for a plot, on any bytes: it never reads a value that is no finite
// number, keeps only the asked station's rows, in time order, and counts every other line
// either as that station's row, another station's or one passed over.
//
// Control (1 byte): the station asked for, 0 to 3 (0: the first in the file).
#include "FuzzInput.h"

#include "logging/RunRecord.h"

#include <QBuffer>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size, 1);
    const int station = input.byte() % 4;
    QByteArray bytes = input.rest().toByteArray();
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QString error;
    const std::optional<RunRecord> record = readRunRecord(file, station, &error);
    if (!record) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (record->samples.empty() || (station != 0 && record->station != station))
        std::abort();
    const qsizetype lines = bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
    if (qsizetype(record->samples.size()) + record->skippedLines >= lines)
        std::abort(); // the header is a line and no row
    for (std::size_t i = 0; i < record->samples.size(); ++i) {
        const RunSample &sample = record->samples[i];
        for (const std::optional<double> &value :
             {sample.tempSv, sample.tempPv, sample.humiSv, sample.humiPv}) {
            if (value && !std::isfinite(*value))
                std::abort();
        }
        if (i > 0 && sample.msecsSinceEpoch < record->samples[i - 1].msecsSinceEpoch)
            std::abort();
    }
    return 0;
}
