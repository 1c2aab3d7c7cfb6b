#include "userparams/UserParamCatalog.h"

#include "link/FirmwareGates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// A name list is a few tens of kilobytes, its lines a few dozen bytes.
constexpr qint64 MaxListBytes = 1024 * 1024;
constexpr qsizetype MaxLineBytes = 4096;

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

    // A pipe would block the program for good and a device never ends, so only a regular file
    // (or a link to one) is opened; a missing file or a folder gets the system's reason.
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        load.problem = QStringLiteral("%1: not a regular file").arg(name);
        return load;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        load.problem = QStringLiteral("%1: %2").arg(name, file.errorString());
        return load;
    }
    if (file.size() > MaxListBytes) {
        load.problem = QStringLiteral("%1: larger than %2 bytes").arg(name).arg(MaxListBytes);
        return load;
    }
    const QByteArray all = file.read(MaxListBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        load.problem = QStringLiteral("%1: %2").arg(name, file.errorString());
        return load;
    }
    // The file may have grown since its size was read.
    if (all.size() > MaxListBytes) {
        load.problem = QStringLiteral("%1: larger than %2 bytes").arg(name).arg(MaxListBytes);
        return load;
    }
    qsizetype at = 0;
    for (int r = 1; r <= count; ++r) {
        if (at >= all.size()) {
            load.problem = QStringLiteral("%1: %2 of %3 lines").arg(name).arg(r - 1).arg(count);
            return load;
        }
        const qsizetype lf = all.indexOf('\n', at);
        const qsizetype end = lf < 0 ? all.size() : lf + 1;
        QByteArrayView line = withoutLineEnd(QByteArrayView(all).sliced(at, end - at));
        at = end;
        if (line.size() > MaxLineBytes) {
            load.problem = QStringLiteral("%1: line %2 is longer than %3 bytes")
                               .arg(name)
                               .arg(r)
                               .arg(MaxLineBytes);
            return load;
        }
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
