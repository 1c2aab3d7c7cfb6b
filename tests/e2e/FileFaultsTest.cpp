#include "Controls.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "SimulatorProcess.h"
#include "SmallDisk.h"
#include "app/Form1.h"
#include "windows/RegisterWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {
constexpr int Port = 14;

#ifdef Q_OS_LINUX
// Frees a window blocked on opening a pipe, so that a hang fails the test instead of stopping
// it: after 10 s, opens the pipe from the other side (which succeeds only while someone waits
// on it) and tells so.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &path, int otherSide)
        : m_path(QFile::encodeName(path)), m_thread([this, otherSide] {
              for (int i = 0; i < 100 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (m_done)
                  return;
              const int fd = ::open(m_path.constData(), otherSide | O_NONBLOCK);
              if (fd >= 0) {
                  m_hung = true;
                  ::close(fd);
              }
          })
    {}
    ~PipeWatch()
    {
        m_done = true;
        m_thread.join();
    }
    bool hung() const { return m_hung; }
    void done() { m_done = true; }

private:
    QByteArray m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_hung{false};
    std::thread m_thread;
};
#endif

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What is in the folder but the files of `besides`, hidden files too.
QStringList filesIn(const QString &folder, const QStringList &besides)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : besides)
        names.removeAll(name);
    return names;
}

void startOnTheSimulator(Form1 &form, SimulatorProcess &sim)
{
    QVERIFY(sim.start());
    openMainWindowPort(form, Port);
    QTRY_VERIFY(!child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text().isEmpty());
}
} // namespace

// The name lists and the capture file where the operator meets them: the real main window
// and command windows against the simulator, on the real file system. Whatever stands in a
// file's place, no window hangs, one message names the file and says why, and a capture that
// cannot be written leaves the previous one whole and no part of the new one behind.
class FileFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void nameList_data();
    void nameList();
    void capture_data();
    void capture();
};

void FileFaultsTest::nameList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Registers whose names are shown: those before the faulty line.
    QTest::addColumn<int>("named");
    QTest::newRow("a pipe") << "fifo"
                            << "UP220.TXT: not a regular file" << 0;
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "UP220.TXT: not a regular file" << 0;
    QTest::newRow("a sparse file of 4 GiB") << "huge"
                                            << "UP220.TXT: larger than 1048576 bytes" << 0;
    QTest::newRow("a line of 100000 bytes") << "long"
                                            << "UP220.TXT: line 3 is longer than 4096 bytes" << 2;
    QTest::newRow("a link to a good list") << "link"
                                           << "" << 512;
}

void FileFaultsTest::nameList()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, named);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("UP220.TXT"));
    QByteArray good;
    for (int r = 1; r <= 512; ++r)
        good += QStringLiteral("UP %1;Name %1\n").arg(r, 3, 10, QLatin1Char('0')).toLatin1();
    std::optional<PipeWatch> watch;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        watch.emplace(path, O_WRONLY);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(good));
        QVERIFY(file.resize(qint64(4) << 30)); // sparse: no disk taken
    } else {
        const bool link = kind == QLatin1String("link");
        QFile file(link ? folder.filePath(QStringLiteral("shared.TXT")) : path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (link)
            file.write(good);
        else
            file.write("UP 001;a\nUP 002;b\n" + QByteArray(100000, 'x') + ";c\n" + good);
        file.close();
        if (link)
            QVERIFY(QFile::link(file.fileName(), path));
    }

    ProgramFolderOverride programFolder(folder.path());
    SimulatorProcess sim(folder.path(), Port,
                         {QStringLiteral("--firmware"), QStringLiteral("2.20"),
                          QStringLiteral("--pace"), QStringLiteral("off")});
    MessageRecorder messages;
    Form1 form;
    startOnTheSimulator(form, sim);
    QCOMPARE(child<QLabel>(form, QStringLiteral("lblFW_Ver"))->text(), QStringLiteral("2.20"));
    QVERIFY(messages.texts().isEmpty());

    QVERIFY(inModalWindow(child<QPushButton>(form, "cmdRUP"), [&](QWidget &w) {
        if (watch)
            watch->done();
        auto *window = qobject_cast<RegisterWindow *>(&w);
        QVERIFY(window);
        const RegisterTableModel *grid = window->gridModel();
        QCOMPARE(grid->rowCount(), 512);
        for (int r = 0; r < 512; ++r) {
            const QString shown = grid->text(r, 0);
            if (r < named)
                QCOMPARE(shown, QStringLiteral("UP %1").arg(r + 1, 3, 10, QLatin1Char('0')));
            else
                QVERIFY2(shown.isEmpty(), qPrintable(shown));
        }
        // The window works as ever: every register reads.
        child<QPushButton>(w, QStringLiteral("cmdAllRead"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!grid->text(511, 2).isEmpty(), 10000);
    }));
    QVERIFY(!watch || !watch->hung());
    QCOMPARE(
        messages.texts(),
        message.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("Not every register name could be read.\n") + message});
#else
    QSKIP("pipes, devices and sparse files are tried on Linux");
#endif
}

void FileFaultsTest::capture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a full disk") << "full";
    QTest::newRow("a link in its place") << "link";
    QTest::newRow("a pipe in its place") << "fifo";
}

void FileFaultsTest::capture()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, kind);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    std::optional<SmallDisk> disk;
    if (kind == QLatin1String("full")) {
        // Room for one picture and a little more, not for a second one beside it.
        disk.emplace(folder, 400);
        if (!disk->mounted())
            QSKIP(qPrintable(disk->skipReason()));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("DispScr.BMP"));
    const QString precious = scratch.filePath(QStringLiteral("precious"));
    std::optional<PipeWatch> watch;

    ProgramFolderOverride programFolder(folder);
    SimulatorProcess sim(folder, Port, {QStringLiteral("--pace"), QStringLiteral("off")});
    MessageRecorder messages;
    Form1 form;
    startOnTheSimulator(form, sim);

    QVERIFY(inModalWindow(child<QPushButton>(form, QStringLiteral("cmdRCS")), [&](QWidget &w) {
        auto *picture = child<QLabel>(w, QStringLiteral("Picture1"));
        auto *read = child<QPushButton>(w, QStringLiteral("cmdRead"));
        // The simulator's link and control file.
        const QStringList besides = filesIn(folder, {});
        if (kind == QLatin1String("full")) {
            read->click();
            QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), 30000);
            QCOMPARE(QFileInfo(path).size(), 230454);
            // Fill the disk but for 100 KB.
            struct statvfs room;
            QCOMPARE(::statvfs(QFile::encodeName(folder).constData(), &room), 0);
            const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            QCOMPARE(filler.write(QByteArray(free - 100 * 1024, 'f')), free - 100 * 1024);
            filler.close();
        } else if (kind == QLatin1String("link")) {
            QFile file(precious);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
            file.close();
            QVERIFY(QFile::link(precious, path));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            watch.emplace(path, O_RDONLY);
        }
        // A pipe is not read here: that would wait for a writer.
        const QByteArray before = kind == QLatin1String("fifo") ? QByteArray() : contents(path);
        const QImage shownBefore = picture->pixmap().toImage();
        if (kind != QLatin1String("full"))
            picture->clear();
        read->click();
        if (kind == QLatin1String("full")) {
            QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 30000);
            // The previous capture stays whole, and nothing of the new one is left.
            QCOMPARE(contents(path), before);
            QCOMPARE(filesIn(folder, besides),
                     (QStringList{QStringLiteral("DispScr.BMP"), QStringLiteral("filler")}));
            // The window still shows it.
            QVERIFY(!shownBefore.isNull());
            QCOMPARE(picture->pixmap().toImage(), shownBefore);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), 30000);
            if (watch)
                watch->done();
            // The link or the pipe gave way to the picture; what the link led to is untouched.
            const QFileInfo file(path);
            QVERIFY(file.isFile() && !file.isSymLink());
            QCOMPARE(file.size(), 230454);
            QCOMPARE(filesIn(folder, besides), QStringList{QStringLiteral("DispScr.BMP")});
            if (kind == QLatin1String("link"))
                QCOMPARE(contents(precious), QByteArray("keep me"));
        }
    }));
    QVERIFY(!watch || !watch->hung());
    if (kind == QLatin1String("full")) {
        QCOMPARE(messages.count(), 1);
        const QString text = messages.texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("[")) &&
                     text.contains(QDir::toNativeSeparators(path)) &&
                     text.endsWith(QStringLiteral(": No space left on device")),
                 qPrintable(text));
    } else {
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
    }
#else
    QSKIP("pipes and small file systems are tried on Linux");
#endif
}

QTEST_MAIN(FileFaultsTest)
#include "FileFaultsTest.moc"
