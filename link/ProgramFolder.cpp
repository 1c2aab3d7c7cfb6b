/*
 * Decides where the program reads its data files and where it writes. Everything tied to the
 * program's own location goes through path(), which is evaluated anew on each call, so setPath
 * takes effect at once. userConfigFolder depends on the platform's standard locations instead.
 */
#include "link/ProgramFolder.h"

#include "link/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// One function-local string serves as both getter and setter target; it is constructed on first
// use, whatever the order of static initialisation.
QString &overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString ProgramFolder::path()
{
    return overridePath().isEmpty() ? QCoreApplication::applicationDirPath() : overridePath();
}

void ProgramFolder::setPath(const QString &path)
{
    overridePath() = path;
}

QString ProgramFolder::shareFolder()
{
    return QDir::cleanPath(path() + QLatin1Char('/') + QLatin1String(BuildInfo::shareFromProgram));
}

QString ProgramFolder::userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vq742");
}

QStringList ProgramFolder::dataFolders()
{
    QStringList folders{QDir::cleanPath(path())};
    for (const QString &data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(data + QStringLiteral("/vq742"));
    folders << shareFolder();
    // Keeps the first of equal entries, so the priority order survives. Cleaning each path
    // beforehand lets different spellings of a folder compare equal.
    folders.removeDuplicates();
    return folders;
}

QString ProgramFolder::dataFilePath(const QString &fileName)
{
    for (const QString &folder : dataFolders()) {
        const QString candidate = folder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString ProgramFolder::writableFolder()
{
    const QFileInfo folder(path());
    // Root may write to /usr/bin, yet an installed program keeps its files out of it.
    const bool installed = QFileInfo(shareFolder()).isDir();
    // The share folder's presence marks an installed program, and that outweighs write permission.
    if (!folder.exists() || (folder.isWritable() && !installed))
        return path();
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(userFolder);
    return userFolder;
}
