#include "link/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A scratch install prefix: bin/ as the program's folder, share/vq742/ made on request.
struct Layout
{
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("bin"));
    QString share = root.filePath(QStringLiteral("share/vq742"));

    Layout() { QDir().mkpath(bin); }
    ~Layout() { ProgramFolder::setPath({}); }
    void makeShare() const { QDir().mkpath(share); }
    static bool touch(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("1;A;B\n") == 6;
    }
};

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Where the user's own name lists go (in test mode, under ~/.qttest).
QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/vq742");
}
} // namespace

class ProgramFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dataFileFromTheFirstFolderThatHasIt_data();
    void dataFileFromTheFirstFolderThatHasIt();
    void writableFolder_data();
    void writableFolder();
    void readOnlyFolderFallsBackToTheUserFolder();
};

void ProgramFolderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void ProgramFolderTest::init()
{
    // Each case sees the user's data folder missing, to show it is made when needed.
    QDir(userFolder()).removeRecursively();
}

void ProgramFolderTest::dataFileFromTheFirstFolderThatHasIt_data()
{
    // Places: "bin" beside the program, "user" the user's data folder, "system" a data folder
    // of the system (XDG_DATA_DIRS), "share" the share folder beside bin/.
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("expected"); // empty: found nowhere
    QTest::newRow("beside the program") << QStringList{"bin"} << "bin";
    QTest::newRow("in the share folder only") << QStringList{"share"} << "share";
    QTest::newRow("beside wins over all") << QStringList{"bin", "user", "system", "share"} << "bin";
    // A copy of the program outside its installed folder finds the installed lists.
    QTest::newRow("copied program, installed lists") << QStringList{"system"} << "system";
    QTest::newRow("the user's own list wins over the installed")
        << QStringList{"user", "system", "share"} << "user";
    QTest::newRow("the system's before the share folder")
        << QStringList{"system", "share"} << "system";
    QTest::newRow("nowhere") << QStringList() << "";
}

void ProgramFolderTest::dataFileFromTheFirstFolderThatHasIt()
{
    QFETCH(QStringList, holding);
    QFETCH(QString, expected);
    Layout layout;
    layout.makeShare();
    const QString system = layout.root.filePath(QStringLiteral("system"));
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    const QMap<QString, QString> places{
        {QStringLiteral("bin"), layout.bin},
        {QStringLiteral("user"), userDataFolder()},
        {QStringLiteral("system"), system + QStringLiteral("/vq742")},
        {QStringLiteral("share"), QDir::cleanPath(layout.share)}};
    for (const QString &place : holding) {
        QVERIFY(QDir().mkpath(places[place]));
        QVERIFY(Layout::touch(places[place] + QStringLiteral("/UP220.TXT")));
    }
    // Another list is no help.
    QVERIFY(Layout::touch(layout.bin + QStringLiteral("/UP100.TXT")));
    ProgramFolder::setPath(layout.bin);

    const QString found = ProgramFolder::dataFilePath(QStringLiteral("UP220.TXT"));
    const QStringList folders = ProgramFolder::dataFolders();
    qputenv("XDG_DATA_DIRS", savedDirs);
    QDir(userDataFolder()).removeRecursively();
    QCOMPARE(found,
             expected.isEmpty() ? QString() : places[expected] + QStringLiteral("/UP220.TXT"));
    // What a message about a missing list names: every place, in the order looked in.
    QCOMPARE(folders,
             (QStringList{places["bin"], places["user"], places["system"], places["share"]}));
}

void ProgramFolderTest::writableFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<bool>("intoUserFolder");
    QTest::newRow("build tree or portable folder") << false << false << false;
    QTest::newRow("installed: bin beside share/vq742") << true << false << true;
    // The write then fails and the operator is told, rather than the file going elsewhere.
    QTest::newRow("program folder gone") << false << true << false;
}

void ProgramFolderTest::writableFolder()
{
    QFETCH(bool, installed);
    QFETCH(bool, folderMissing);
    QFETCH(bool, intoUserFolder);
    Layout layout;
    if (installed)
        layout.makeShare();
    const QString program =
        folderMissing ? layout.root.filePath(QStringLiteral("gone")) : layout.bin;
    ProgramFolder::setPath(program);

    const QString folder = ProgramFolder::writableFolder();
    QCOMPARE(folder, intoUserFolder ? userFolder() : program);
    QCOMPARE(QFileInfo(userFolder()).isDir(), intoUserFolder);
    if (intoUserFolder)
        QVERIFY(QFileInfo(folder).isWritable());
}

void ProgramFolderTest::readOnlyFolderFallsBackToTheUserFolder()
{
    Layout layout;
    QVERIFY(QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::ExeOwner));
    ProgramFolder::setPath(layout.bin);
    const bool stillWritable = QFileInfo(layout.bin).isWritable();
    const QString folder = ProgramFolder::writableFolder();
    QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (stillWritable)
        QSKIP("this user may write to a read-only folder (skipped as root)");
    QCOMPARE(folder, userFolder());
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(ProgramFolderTest)
#include "ProgramFolderTest.moc"
