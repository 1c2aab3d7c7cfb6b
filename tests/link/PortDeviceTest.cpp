/*
 * Checks how a COM number becomes a device path, how that device is described to the user, and
 * what is said when opening it fails. The lookup cases build a temporary tree with a user folder
 * and a program folder, put links named COM3 in them and compare the path that comes back. The
 * failure cases use an ordinary file as the device and vary its permissions, so no serial hardware
 * is needed. Outside Windows the links decide the outcome; on Windows the port name is itself the
 * device.
 */
#include "link/PortDevice.h"
#include "ProgramFolderOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A user's port folder and a program folder, each with the entries a case asks for.
struct Folders
{
    // Must stay the first member: members are initialized in the order they are declared, and both
    // paths below are made from root. Its destructor removes the whole tree, so a Folders object
    // has to outlive the use of its paths.
    QTemporaryDir root;
    QString user = root.filePath(QStringLiteral("config/vq742"));
    QString program = root.filePath(QStringLiteral("bin"));

    Folders()
    {
        QDir().mkpath(user);
        QDir().mkpath(program);
    }
    // The order is the search order: the user's folder comes before the program's.
    QStringList list() const { return {user, program}; }
    QString device(const QString &name) const { return root.filePath(name); }
    // "device": a file standing for a device; "gone": a link to nothing.
    bool make(const QString &folder, const QString &com, const QString &kind) const
    {
        const QString entry = QDir(folder).filePath(com);
        // Nothing creates root/gone, so this link dangles. Any other kind, even an empty one,
        // makes a device, so callers must leave out empty kinds themselves.
        if (kind == QLatin1String("gone"))
            return QFile::link(device(QStringLiteral("gone")), entry);
        // Opening for writing creates the file. Both folders' links lead to this same "tty", so
        // only the path of the link tells which folder was chosen. A false result means the setup
        // failed, which is why callers wrap the call in QVERIFY.
        QFile file(device(QStringLiteral("tty")));
        return file.open(QIODevice::WriteOnly) && QFile::link(file.fileName(), entry);
    }
};
} // namespace

class PortDeviceTest : public QObject
{
    Q_OBJECT
private slots:
    void userFolderThenProgramThenBuiltIn_data();
    void userFolderThenProgramThenBuiltIn();
    void userFolderFollowsXdgConfigHome();
    void descriptionNamesDeviceAndAdapter_data();
    void descriptionNamesDeviceAndAdapter();
    void openFailure_data();
    void openFailure();
    void deviceNotThisUsersNamesItsGroup();
};

void PortDeviceTest::userFolderThenProgramThenBuiltIn_data()
{
    QTest::addColumn<QString>("inUser");    // "", "device" or "gone"
    QTest::addColumn<QString>("inProgram"); // the same
    QTest::addColumn<QString>("expected");  // "user", "program" or "built-in"
    QTest::newRow("nothing: built-in") << ""
                                       << ""
                                       << "built-in";
    QTest::newRow("program folder only") << ""
                                         << "device"
                                         << "program";
    QTest::newRow("user folder only") << "device"
                                      << ""
                                      << "user";
    QTest::newRow("both: the user's wins") << "device"
                                           << "device"
                                           << "user";
    // A link whose target is gone still names the port the user set up.
    QTest::newRow("user's link dangles") << "gone"
                                         << "device"
                                         << "user";
    // QFileInfo::exists() follows a link and is false when the target is gone, so an entry like
    // this is only found by looking at the link itself.
    QTest::newRow("program's link dangles") << ""
                                            << "gone"
                                            << "program";
}

void PortDeviceTest::userFolderThenProgramThenBuiltIn()
{
    QFETCH(QString, inUser);
    QFETCH(QString, inProgram);
    QFETCH(QString, expected);
    Folders folders;
    if (!inUser.isEmpty())
        QVERIFY(folders.make(folders.user, QStringLiteral("COM3"), inUser));
    if (!inProgram.isEmpty())
        QVERIFY(folders.make(folders.program, QStringLiteral("COM3"), inProgram));

#ifdef Q_OS_WIN
    // The entries in the folders make no difference here: the name is COM3 in each row.
    QCOMPARE(portDeviceName(3, folders.list()), QStringLiteral("COM3"));
#else
    // The expected path is the entry in the folder, not the file it links to. Without an entry,
    // COM n falls back to /dev/ttyS(n - 1), so COM3 gives /dev/ttyS2.
    const QString device = portDeviceName(3, folders.list());
    if (expected == QLatin1String("built-in"))
        QCOMPARE(device, QStringLiteral("/dev/ttyS2"));
    else
        QCOMPARE(device, QDir(expected == QLatin1String("user") ? folders.user : folders.program)
                             .filePath(QStringLiteral("COM3")));
    // The other ports are untouched by COM3's entries.
    QCOMPARE(portDeviceName(1, folders.list()), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(portDeviceName(16, folders.list()), QStringLiteral("/dev/ttyS15"));
#endif
}

void PortDeviceTest::userFolderFollowsXdgConfigHome()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // The variable belongs to the whole process, so the old value is kept and put back before the
    // comparison: a failing QCOMPARE returns from the slot at once and would leave the temporary
    // folder set for the slots that follow.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const ProgramFolderOverride program(config.filePath(QStringLiteral("bin")));
    const QStringList folders = portFolders();
    qputenv("XDG_CONFIG_HOME", saved);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(folders, (QStringList{config.filePath(QStringLiteral("vq742")),
                                   config.filePath(QStringLiteral("bin"))}));
}

void PortDeviceTest::descriptionNamesDeviceAndAdapter_data()
{
    QTest::addColumn<QString>("entry"); // "device" or "gone"
    QTest::addColumn<QString>("adapterDescription");
    QTest::addColumn<QString>("adapterSerial");
    QTest::addColumn<QString>("expectedEnd"); // after "COM3 is <entry>, a link to <target>"
    QTest::newRow("adapter known") << "device"
                                   << "FT232R USB UART"
                                   << "A50285BI"
                                   << ": FT232R USB UART, serial number A50285BI";
    QTest::newRow("adapter without serial number") << "device"
                                                   << "USB-Serial Controller"
                                                   << ""
                                                   << ": USB-Serial Controller";
    QTest::newRow("nothing known of it") << "device"
                                         << ""
                                         << ""
                                         << "";
    // The adapter is in the list for this row too, but a missing target takes precedence and the
    // adapter is not mentioned.
    QTest::newRow("link to nothing") << "gone"
                                     << "FT232R USB UART"
                                     << "A50285BI"
                                     << ", which does not exist";
}

void PortDeviceTest::descriptionNamesDeviceAndAdapter()
{
#ifdef Q_OS_WIN
    QSKIP("COMn is the device itself on Windows");
#else
    QFETCH(QString, entry);
    QFETCH(QString, adapterDescription);
    QFETCH(QString, adapterSerial);
    QFETCH(QString, expectedEnd);
    Folders folders;
    QVERIFY(folders.make(folders.user, QStringLiteral("COM3"), entry));
    // This is the link's target, and it goes into the adapter list below. The match therefore
    // succeeds only if the link is resolved first; ttyS0 is there as an entry that must not be
    // picked.
    const QString target = folders.device(entry == QLatin1String("gone") ? QStringLiteral("gone")
                                                                         : QStringLiteral("tty"));
    // The system names the adapter by its device, not by the user's link.
    const QList<PortAdapter> adapters{
        {QStringLiteral("/dev/ttyS0"), QStringLiteral("built-in"), QString()},
        {target, adapterDescription, adapterSerial}};

    const QString link = QDir(folders.user).filePath(QStringLiteral("COM3"));
    // Passing both paths to one arg() call fills the places in a single pass, so a "%" sequence
    // inside a path is not replaced in turn.
    QCOMPARE(portDescription(3, folders.list(), adapters),
             QStringLiteral("COM3 is %1, a link to %2").arg(link, target) + expectedEnd);
    // A port without an entry is its built-in device, said plainly.
    QVERIFY(portDescription(16, folders.list(), adapters)
                .startsWith(QStringLiteral("COM16 is /dev/ttyS15")));
#endif
}

void PortDeviceTest::openFailure_data()
{
    // This user may read and write the device in each case.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected"); // after "<device>: "
    // Qt's words for a lock held by another program would send the user to fix groups.
    QTest::newRow("refused but usable: in use")
        << int(QSerialPort::PermissionError)
        << "in use by another program. Close it there, or pick another port.";
    // The file does exist in this row, so the text follows from the error code and the system's
    // reason is passed on unchanged.
    QTest::newRow("missing device: the system's reason is enough")
        << int(QSerialPort::DeviceNotFoundError) << "No such file or directory";
}

void PortDeviceTest::openFailure()
{
    QFETCH(int, error);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile device(folder.filePath(QStringLiteral("tty")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // The enum travels through the table as an int and is cast back here. For PermissionError the
    // system's words are dropped: the file is usable, so the lock must be held elsewhere.
    const QString reason =
        portOpenFailure(static_cast<QSerialPort::SerialPortError>(error),
                        error == int(QSerialPort::PermissionError)
                            ? QStringLiteral("Permission error while locking the device")
                            : QStringLiteral("No such file or directory"),
                        device.fileName());
    QCOMPARE(reason, device.fileName() + QStringLiteral(": ") + expected);
}

void PortDeviceTest::deviceNotThisUsersNamesItsGroup()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile device(folder.filePath(QStringLiteral("tty")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // Taking away all permissions shuts out even the owner. The temporary folder can still be
    // removed, since deleting a file needs rights on its folder, not on the file.
    QVERIFY(device.setPermissions({}));
    // Root passes permission checks regardless of the mode, so the refusal cannot be staged for
    // it.
    if (QFileInfo(device.fileName()).isReadable())
        QSKIP("this user may use any device (skipped as root)");
    // A device of root's group (as a built-in port may be) is a matter of dialout on Debian.
    QString group = QFileInfo(device.fileName()).group();
    if (group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    // The error code is the same as in the "in use" case; what differs is that the file's
    // permissions now refuse this user, which turns the advice to groups.
    const QString reason = portOpenFailure(QSerialPort::PermissionError,
                                           QStringLiteral("Permission denied"), device.fileName());
    // One arg() call fills both places marked %1, so the group named as the reason and the one in
    // the command are the same.
    QCOMPARE(reason, device.fileName() +
                         QStringLiteral(": Permission denied\nThis user may not use the port: "
                                        "it must be in the group %1. Add it with \"sudo adduser "
                                        "$USER %1\", then log out and in again.")
                             .arg(group));
}

// The generated main() creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(PortDeviceTest)
#include "PortDeviceTest.moc"
