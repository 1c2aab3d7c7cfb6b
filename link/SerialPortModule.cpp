#include "link/SerialPortModule.h"

#include "link/BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {
// Where the module may be, the first that loads wins: beside the program in a build, in the
// module folder seen from an installed program, and where the package installs it (for a copy
// of the program elsewhere, such as ~/bin).
QStringList moduleCandidates()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString file = QStringLiteral("vq742-serialport");
    QStringList candidates{
        programFolder.filePath(file),
        QDir::cleanPath(programFolder.filePath(QLatin1String(BuildInfo::modulesFromProgram))) +
            QLatin1Char('/') + file,
        QLatin1String(BuildInfo::packagedModules) + QLatin1Char('/') + file};
    candidates.removeDuplicates();
    return candidates;
}

struct Loaded
{
    const SerialPortModule *module = nullptr;
    QString why;
};

Loaded load()
{
    Loaded result;
    QStringList tried;
    for (const QString &candidate : moduleCandidates()) {
        QLibrary library(candidate);
        using Entry = const SerialPortModule *(*)();
        if (library.load()) {
            if (const auto entry =
                    reinterpret_cast<Entry>(library.resolve(VQ742_SERIAL_PORT_MODULE_ENTRY))) {
                // Stays loaded for the program's life: its ports may live as long.
                result.module = entry();
                return result;
            }
        }
        tried << QStringLiteral("%1 (%2)").arg(candidate, library.errorString());
    }
    result.why = QStringLiteral("the serial-port module could not be loaded: ") +
                 tried.join(QStringLiteral("; "));
    return result;
}
} // namespace

const SerialPortModule *SerialPortModule::get(QString *why)
{
    static const Loaded loaded = load();
    if (!loaded.module && why)
        *why = loaded.why;
    return loaded.module;
}
