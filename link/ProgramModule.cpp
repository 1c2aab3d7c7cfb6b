#include "link/ProgramModule.h"

#include "link/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#else
#include <QLibrary>
#endif

namespace {
// The first that loads wins; the package's folder serves a copy of the program elsewhere, such
// as ~/bin.
QStringList moduleCandidates(const QString &file)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
#if defined(Q_OS_UNIX)
    const QString name = file + QStringLiteral(".so");
#else
    const QString &name = file; // QLibrary adds the system's suffix
#endif
    QStringList candidates{
        programFolder.filePath(name),
        QDir::cleanPath(programFolder.filePath(QLatin1String(BuildInfo::modulesFromProgram))) +
            QLatin1Char('/') + name,
        QLatin1String(BuildInfo::packagedModules) + QLatin1Char('/') + name};
    candidates.removeDuplicates();
    return candidates;
}

// The entry point of the module at `path`; null, with `why`, when it does not load or lacks it.
QFunctionPointer entryOf(const QString &path, const char *entry, QString *why)
{
#if defined(Q_OS_UNIX)
    // dlopen with the whole path, not QLibrary: a module is one known file, and QLibrary's search
    // of names and suffixes, its configuration and its logging add to every command's start.
    // Loaded for the program's life: never closed.
    if (void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
        if (void *found = dlsym(handle, entry))
            return reinterpret_cast<QFunctionPointer>(found);
    }
    const char *error = dlerror();
    *why = error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
#else
    QLibrary library(path);
    if (library.load()) {
        if (const QFunctionPointer found = library.resolve(entry))
            return found;
    }
    *why = library.errorString();
#endif
    return nullptr;
}
} // namespace

QFunctionPointer ProgramModule::resolve(const QString &file, const char *entry, QString *tried)
{
    QStringList failures;
    for (const QString &candidate : moduleCandidates(file)) {
        QString why;
        if (const QFunctionPointer found = entryOf(candidate, entry, &why))
            return found;
        failures << QStringLiteral("%1 (%2)").arg(candidate, why);
    }
    *tried = failures.join(QStringLiteral("; "));
    return nullptr;
}
