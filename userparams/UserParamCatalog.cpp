#include "userparams/UserParamCatalog.h"

#include "link/FirmwareGates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// The line without "\n" or "\r\n".
QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

int userParamCount(double firmwareVersion)
{
    return userParamFirmwareRow(firmwareVersion).registerCount;
}

QString userParamListFile(double firmwareVersion)
{
    return u'\\' + userParamListFileName(firmwareVersion);
}

QString userParamListFileName(double firmwareVersion)
{
    return QString::fromLatin1(userParamFirmwareRow(firmwareVersion).nameList);
}

UserParamCatalogLoad loadUserParamCatalog(const QString &programFolder, double firmwareVersion)
{
    return loadUserParamCatalogFile(
        QDir(programFolder).filePath(userParamListFileName(firmwareVersion)),
        userParamCount(firmwareVersion));
}

UserParamCatalogLoad loadUserParamCatalogFile(const QString &filePath, int count)
{
    UserParamCatalogLoad load;
    load.catalog.resize(qMax(count, 0));
    const QString name = QFileInfo(filePath).fileName();

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        load.problem = QStringLiteral("%1: %2").arg(name, file.errorString());
        return load;
    }
    for (int r = 1; r <= count; ++r) {
        const QByteArray bytes = file.readLine();
        if (bytes.isEmpty()) {
            load.problem =
                file.error() != QFileDevice::NoError
                    ? QStringLiteral("%1: %2").arg(name, file.errorString())
                    : QStringLiteral("%1: %2 of %3 lines").arg(name).arg(r - 1).arg(count);
            return load;
        }
        QByteArrayView line = withoutLineEnd(bytes);
        // Editors on Windows may put a byte order mark before the first line.
        if (r == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        // Each line on its own, so that a sequence cut off at a line end is an error there; a
        // byte order mark on a later line is kept as text.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8.decode(line);
        if (utf8.hasError() || line.contains('\0')) {
            load.problem = QStringLiteral("%1: line %2 is not UTF-8 text").arg(name).arg(r);
            return load;
        }
        const qsizetype first = text.indexOf(u';');
        if (first < 0) {
            load.problem = QStringLiteral("%1: line %2 has no \";\"").arg(name).arg(r);
            return load;
        }
        const qsizetype second = text.indexOf(u';', first + 1);
        UserParamCatalogEntry &entry = load.catalog[r - 1];
        entry.screenName = text.left(first);
        entry.parameterName = text.mid(first + 1, second < 0 ? -1 : second - first - 1);
    }
    return load;
}
