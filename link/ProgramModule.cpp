#include "link/ProgramModule.h"

#include "link/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {
// The first that loads wins; the package's folder serves a copy of the program elsewhere, such
// as ~/bin.
QStringList moduleCandidates(const QString &file)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList candidates{
        programFolder.filePath(file),
        QDir::cleanPath(programFolder.filePath(QLatin1String(BuildInfo::modulesFromProgram))) +
            QLatin1Char('/') + file,
        QLatin1String(BuildInfo::packagedModules) + QLatin1Char('/') + file};
    candidates.removeDuplicates();
    return candidates;
}
} // namespace

QFunctionPointer ProgramModule::resolve(const QString &file, const char *entry, QString *tried)
{
    QStringList failures;
    for (const QString &candidate : moduleCandidates(file)) {
        QLibrary library(candidate);
        if (library.load()) {
            if (const QFunctionPointer found = library.resolve(entry))
                return found;
        }
        failures << QStringLiteral("%1 (%2)").arg(candidate, library.errorString());
    }
    *tried = failures.join(QStringLiteral("; "));
    return nullptr;
}
