/*
 * Lists the serial ports the system knows along with the COMn names that lead to them. Each COMn
 * is first resolved to a real path and grouped by it; each known adapter is then resolved the same
 * way and picks up its names. Whatever targets no adapter claimed follow as rows of their own, so
 * every COMn in the range appears somewhere in the table.
 */
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "link/CommSettings.h"
#include "link/PortDevice.h"

#include <QFileInfo>

namespace {
// COM1 to COM16, as the main window's selector offers them.
constexpr int ComPortCount = 16;

// The device COMn stands for, as the windows open it.
QString comDevice(int portNumber)
{
    return portDeviceName(portNumber, portFolders());
}
} // namespace

int runPorts(const CommandLine &line)
{
    QString error;
    const std::optional<OutputTable::Format> format = formatFrom(line, &error);
    if (!format)
        return Console::fail(ExitCode::BadInput, error);
    if (!line.arguments().isEmpty())
        return Console::fail(ExitCode::BadInput, QStringLiteral("ports takes no arguments"));
    OutputTable table({{QStringLiteral("device"), QStringLiteral("Device"), false},
                       {QStringLiteral("description"), QStringLiteral("Description"), false},
                       {QStringLiteral("serial"), QStringLiteral("Serial number"), false},
                       {QStringLiteral("com"), QStringLiteral("COMn"), false}});
    // Which COMn lead to a device, by the device's real path.
    QMultiHash<QString, QString> comsByTarget;
    // The hash has no order, so this keeps the targets as first met, from COM1 up.
    QStringList comOrder;
    for (int n = 1; n <= ComPortCount; ++n) {
        const QString device = comDevice(n);
        const QFileInfo info(device);
        // Links are followed, so two names for one device share a key. A missing device has no
        // canonical path and stands under its plain name.
        const QString target = info.exists() ? info.canonicalFilePath() : device;
        comsByTarget.insert(target, QStringLiteral("COM%1").arg(n));
        // If COM1 and COM3 lead to one device, it is noted once and its row reads "COM1 COM3".
        if (!comOrder.contains(target))
            comOrder << target;
    }
    auto comsOf = [&](const QString &target) {
        QStringList names = comsByTarget.values(target);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            // Compares the number after "COM", since as text COM10 would sort before COM2.
            return a.mid(3).toInt() < b.mid(3).toInt();
        });
        return names.join(QLatin1Char(' '));
    };
    QStringList listed;
    for (const PortAdapter &port : knownAdapters()) {
        const QFileInfo info(port.systemLocation);
        // Resolved just as the COMn targets were; otherwise the lookup and the listed check below
        // would miss a port reached through a link.
        const QString target = info.exists() ? info.canonicalFilePath() : port.systemLocation;
        listed << target;
        // The row shows the system's own location; the resolved path serves only for matching.
        table.addRow({port.systemLocation, port.description, port.serialNumber, comsOf(target)});
    }
    // COMn that lead elsewhere: a simulator's pseudo-terminal, or a device that is missing.
    for (const QString &target : comOrder) {
        if (listed.contains(target))
            continue;
        // Tells a path that exists but isn't among the adapters from one with nothing behind it.
        const bool exists = QFileInfo::exists(target);
        table.addRow({target,
                      exists ? QStringLiteral("(not a serial port the system lists)")
                             : QStringLiteral("(missing)"),
                      QString(), comsOf(target)});
    }
    Console::out(table.render(*format));
    return ExitCode::Done;
}
