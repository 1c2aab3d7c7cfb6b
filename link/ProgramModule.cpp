#include "link/ProgramModule.h"

#include "link/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#else
#include <QLibrary>
#endif

namespace {
// The folder of the running program, its links resolved. On Linux the kernel's own link is
// already that: one call, where applicationDirPath() resolves it again, one call per folder,
// and first runs Qt's file-information code, some page faults into a command line's start.
QString programFolder()
{
#if defined(Q_OS_LINUX)
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && length < ssize_t(sizeof path)) {
        const QString file = QFile::decodeName(QByteArray(path, length));
        const qsizetype slash = file.lastIndexOf(u'/');
        if (slash > 0)
            return file.left(slash);
    }
#endif
    return QCoreApplication::applicationDirPath();
}

// The first that loads wins; the package's folder serves a copy of the program elsewhere, such
// as ~/bin.
QStringList moduleCandidates(const QString &file)
{
    const QString folder = programFolder();
#if defined(Q_OS_UNIX)
    const QString name = file + QStringLiteral(".so");
#else
    const QString &name = file; // QLibrary adds the system's suffix
#endif
    const QString candidates[] = {
        folder + u'/' + name,
        QDir::cleanPath(folder + u'/' + QLatin1String(BuildInfo::modulesFromProgram)) + u'/' + name,
        QLatin1String(BuildInfo::packagedModules) + u'/' + name};
    QStringList distinct;
    for (const QString &candidate : candidates) {
        if (!distinct.contains(candidate))
            distinct.append(candidate);
    }
    return distinct;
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
