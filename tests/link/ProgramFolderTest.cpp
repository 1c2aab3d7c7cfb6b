#include "link/ProgramFolder.h"

#include <QDir>
#include <QFile>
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
} // namespace

class ProgramFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dataFileBesideFirstThenShared_data();
    void dataFileBesideFirstThenShared();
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

void ProgramFolderTest::dataFileBesideFirstThenShared_data()
{
    QTest::addColumn<QStringList>("besideFiles");
    QTest::addColumn<QStringList>("sharedFiles");
    QTest::addColumn<QString>("expected"); // "bin" or "share"

    const QStringList list{QStringLiteral("UP220.TXT")};
    const QStringList other{QStringLiteral("UP100.TXT")};
    QTest::newRow("beside the program") << list << QStringList() << "bin";
    QTest::newRow("in the share folder only") << QStringList() << list << "share";
    QTest::newRow("in both: beside wins") << list << list << "bin";
    QTest::newRow("nowhere, other lists present: the beside path") << other << other << "bin";
}

void ProgramFolderTest::dataFileBesideFirstThenShared()
{
    QFETCH(QStringList, besideFiles);
    QFETCH(QStringList, sharedFiles);
    QFETCH(QString, expected);
    Layout layout;
    layout.makeShare();
    for (const QString &name : besideFiles)
        QVERIFY(Layout::touch(layout.bin + QLatin1Char('/') + name));
    for (const QString &name : sharedFiles)
        QVERIFY(Layout::touch(layout.share + QLatin1Char('/') + name));
    ProgramFolder::setPath(layout.bin);

    const QString folder = expected == QLatin1String("bin") ? layout.bin : layout.share;
    QCOMPARE(ProgramFolder::dataFilePath(QStringLiteral("UP220.TXT")),
             folder + QStringLiteral("/UP220.TXT"));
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
