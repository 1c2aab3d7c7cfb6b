/*
 * Maps a COM number to a device name and words what the operator reads about it. portFolders
 * supplies the search order, portDeviceName picks the device, and portDescription starts from that
 * device and adds link and adapter details. portOpenFailure works on its own from the error and
 * the device's current file permissions. The folders and adapters are parameters, so the naming
 * and describing functions depend on what the caller passes in.
 */
#include "link/PortDevice.h"

#include "link/SerialPortModule.h"

#include "link/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

QStringList portFolders()
{
    return {ProgramFolder::userConfigFolder(), ProgramFolder::path()};
}

QString portDeviceName(int portNumber, const QStringList &folders)
{
    const QString com = QStringLiteral("COM%1").arg(portNumber);
#ifdef Q_OS_WIN
    Q_UNUSED(folders);
    return com;
#else
    for (const QString &folder : folders) {
        const QFileInfo entry(QDir(folder).filePath(com));
        // A dangling link still names the device the technician meant; opening it reports why.
        if (entry.exists() || entry.isSymLink())
            return entry.absoluteFilePath();
    }
    // The built-in ports count from 0, so COM1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QList<PortAdapter> knownAdapters()
{
    // Without the serial-port module no adapter can be opened either; opening one says why.
    const SerialPortModule *module = SerialPortModule::get();
    return module ? module->knownAdapters() : QList<PortAdapter>();
}

QString portDescription(int portNumber, const QStringList &folders,
                        const QList<PortAdapter> &adapters)
{
    const QString device = portDeviceName(portNumber, folders);
    QString text = QStringLiteral("COM%1 is %2").arg(portNumber).arg(device);
    const QFileInfo entry(device);
    QString target = device;
    if (entry.isSymLink()) {
        // The text shows where this link points, while the target follows a chain of links to its
        // end, since that is the name an adapter can be matched by.
        text += QStringLiteral(", a link to ") + entry.symLinkTarget();
        target = entry.canonicalFilePath();
    }
#ifndef Q_OS_WIN
    // exists() follows links, so a dangling one returns here, before its empty canonical path
    // could be compared with an adapter's.
    if (!QFileInfo::exists(device))
        return text + QStringLiteral(", which does not exist");
#endif
    for (const PortAdapter &adapter : adapters) {
        // An adapter matches by its listed name, by its own resolved path, or, for a Windows
        // location such as \\.\COM3, by the part after the last backslash.
        const bool same = adapter.systemLocation == target ||
                          QFileInfo(adapter.systemLocation).canonicalFilePath() == target ||
                          adapter.systemLocation.endsWith(QLatin1Char('\\') + device);
        if (!same)
            continue;
        QStringList known;
        if (!adapter.description.isEmpty())
            known << adapter.description;
        if (!adapter.serialNumber.isEmpty())
            known << QStringLiteral("serial number ") + adapter.serialNumber;
        if (!known.isEmpty())
            text += QStringLiteral(": ") + known.join(QStringLiteral(", "));
        break;
    }
    return text;
}

QString portOpenFailure(QSerialPort::SerialPortError error, const QString &systemReason,
                        const QString &device)
{
    const QString plain = QStringLiteral("%1: %2").arg(device, systemReason);
    if (error != QSerialPort::PermissionError)
        return plain;
    const QFileInfo target(device);
    // These are the rights of the current user. Having both rules out a permission problem, so a
    // refused open is put down to another holder.
    if (target.isReadable() && target.isWritable())
        return QStringLiteral("%1: in use by another program. Close it there, or pick another "
                              "port.")
            .arg(device);
    // Debian's serial devices belong to the group dialout; name the device's own where it
    // is another.
    QString group = target.group();
    if (group.isEmpty() || group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    // arg(group) binds to the literal alone and fills both %1 marks; a "%1" inside the device name
    // or the system's reason stays as it is.
    return plain + QStringLiteral("\nThis user may not use the port: it must be in the group %1. "
                                  "Add it with \"sudo adduser $USER %1\", then log out and in "
                                  "again.")
                       .arg(group);
}
