// Writes the four user-parameter name lists into the folder given on the command line, from the
// register counts and maps the program itself uses:
//
//     cmake --build build --target update-name-lists
//
// The controller's own register names are not known here; each line names its register by
// number and gives the engineering range of its scale, "." as decimal mark whatever the PC's
// regional settings, so that the files are the same on every machine.

#include "link/FirmwareGates.h"
#include "userparams/UserParamCatalog.h"
#include "userparams/UserParamScale.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdio>

namespace {
QString rangeWithPoint(double firmwareVersion, int registerNumber)
{
    QString range =
        userParamConversion(userParamScale(firmwareVersion, registerNumber)).rangeText();
    const QString mark = QLocale::system().decimalPoint();
    if (mark != QLatin1String("."))
        range.replace(mark, QLatin1String("."));
    return range;
}

bool writeList(const QDir &folder, double firmwareVersion)
{
    QByteArray text;
    const int count = userParamCount(firmwareVersion);
    for (int r = 1; r <= count; ++r) {
        text += QStringLiteral("UP %1;User parameter %2 (%3)\n")
                    .arg(r, 3, 10, QLatin1Char('0'))
                    .arg(r)
                    .arg(rangeWithPoint(firmwareVersion, r))
                    .toUtf8();
    }
    QFile file(folder.filePath(userParamListFileName(firmwareVersion)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // One list for each row of the firmware gate, by the version that opens the row.
    for (const UserParamFirmwareRow &row : UserParamFirmwareRows) {
        if (!writeList(folder, row.from))
            return 1;
    }
    return writeList(folder, OldestUserParamFirmwareRow.from) ? 0 : 1;
}
