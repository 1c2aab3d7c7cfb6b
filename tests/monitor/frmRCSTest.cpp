/*
 * Drives the capture window from outside, as a user and a serial port would: it clicks the read
 * button, feeds reply bytes through a fake link, and looks at the progress bar, the picture, the
 * message texts and the file on disk. Most tests go through CaptureFixture, which sets up a
 * scratch program folder, fake links, a message recorder and the window. A capture is complete
 * when exactly 76814 bytes have arrived; the tests approach that total in different chunk sizes,
 * overshoot it or stop short of it. Others take the folder or the port away and check that the
 * earlier picture stays or that nothing is sent.
 */
#include "monitor/frmRCS.h"
#include "CaptureFrames.h"
#include "FakeSerialLink.h"
#include "MessageRecorder.h"
#include "ProgramFolderOverride.h"
#include "link/ProgramFolder.h"
#include "monitor/DisplayCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// A capture window on a fake port, writing into a scratch program folder.
struct CaptureFixture
{
    // Members are built from top to bottom and destroyed in reverse. The folder must come before
    // the override that takes its path, and settings before the window that takes it; the window
    // then goes first and the folder last.
    QTemporaryDir folder;
    ProgramFolderOverride programFolder{folder.path()};
    FakeSerialLinks fakes;
    MessageRecorder messages;
    LinkSettings settings;
    frmRCS window{settings};

    QString filePath() const { return folder.filePath(QStringLiteral("DispScr.BMP")); }
    // Controls are found by object name, and a null result is not checked, so renaming one in the
    // window crashes the tests.
    void read() { window.findChild<QPushButton *>(QStringLiteral("cmdRead"))->click(); }
    // The tests look at the window straight after this call, without running the event loop, so
    // the bytes must be handled before it returns.
    void deliver(const QByteArray &chunk) { fakes.last()->deliver(chunk); }
    int progress() const
    {
        return window.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value();
    }
    QImage picture() const
    {
        // Gives a null image as long as no capture has been shown.
        return window.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().toImage();
    }
    QByteArray file() const
    {
        QFile f(filePath());
        // A missing file and an empty one both come back empty, so tests that care about the
        // difference ask QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QColor shownColour(char pixel)
{
    // Goes through quint8 because a pixel such as 0xE0 is negative where char is signed.
    const PixelColour c = pixelColour(quint8(pixel));
    return QColor(c.red, c.green, c.blue);
}

// A whole picture in one colour, so that any single pixel tells which capture is being shown.
QByteArray plainPixels(char value)
{
    return QByteArray(DisplayCapture::PixelCount, value);
}
} // namespace

class frmRCSTest : public QObject
{
    Q_OBJECT
private slots:
    void completesOnlyOnTheChunkThatReachesTheTotal_data();
    void completesOnlyOnTheChunkThatReachesTheTotal();
    void progressFollowsTheCount();
    void tooManyBytesNeverCompleteAndReadStartsAfresh();
    void stalledTransferEndsInOneCommunicationError();
    void everyCaptureReplacesTheFileAndThePicture();
    void unwritableFileKeepsThePicture_data();
    void unwritableFileKeepsThePicture();
    void closedPortSendsNothing();
    void installedProgramCapturesIntoTheUserFolder();
};

void frmRCSTest::completesOnlyOnTheChunkThatReachesTheTotal_data()
{
    QTest::addColumn<int>("chunkSize");
    // The reply has no length field the window could use, and pixels may hold the same values as
    // STX or LF, so chunks that look like whole frames must not end the capture early.
    QTest::newRow("runs that begin with STX and end with LF") << 64;
    QTest::newRow("single bytes") << 1;
    // 76814 is not a multiple of 4093, so the chunk borders do not line up with the end of the
    // reply.
    QTest::newRow("odd sizes") << 4093;
    QTest::newRow("whole reply at once") << 76814;
}

void frmRCSTest::completesOnlyOnTheChunkThatReachesTheTotal()
{
    QFETCH(int, chunkSize);
    CaptureFixture f;
    QCOMPARE(f.window.windowTitle(), QStringLiteral("RCS"));
    f.read();
    QCOMPARE(f.fakes.last()->written(), QByteArrayList{QByteArray("\x02"
                                                                  "001RCS\x03\r\n")});
    QCOMPARE(f.fakes.last()->rThreshold(), 1);

    const QByteArray pixels = CaptureFrames::framingLookalikePixels();
    const QByteArray frame = CaptureFrames::frame(pixels);
    const QByteArrayList chunks =
        chunkSize >= frame.size() ? QByteArrayList{frame} : CaptureFrames::chunks(frame, chunkSize);
    // Stops before the last chunk. When the whole reply comes at once there is nothing to loop
    // over, and the check below still shows that no picture exists beforehand.
    for (qsizetype i = 0; i < chunks.size() - 1; ++i) {
        f.deliver(chunks[i]);
        if (QFile::exists(f.filePath()))
            QFAIL(qPrintable(
                QStringLiteral("completed at chunk %1 of %2").arg(i).arg(chunks.size())));
    }
    QVERIFY(f.picture().isNull());
    f.deliver(chunks.last());

    QVERIFY(f.messages.texts().isEmpty());
    QCOMPARE(f.progress(), 100);
    // Rows are stored in the order received, so the first pixels of the reply follow directly
    // after the 54 header bytes.
    const QByteArray file = f.file();
    QCOMPARE(file.size(), 230454);
    // STX (2), then 224, 28 and 3, as blue, green, red.
    QCOMPARE(file.mid(54, 12).toHex(' '),
             QByteArray::fromHex("BF1F1F 3F1FFF 3FFF1F FF1F1F").toHex(' '));
    const QImage shown = f.picture();
    QCOMPARE(shown.size(), QSize(320, 240));
    // The first row received is the bottom one.
    QCOMPARE(shown.pixelColor(0, 239), shownColour(pixels[0]));
    // The second pixel is 224, 111 000 00 in binary: full red, lowest green and lowest blue.
    QCOMPARE(shown.pixelColor(1, 239), QColor(255, 31, 63));
    QCOMPARE(shown.pixelColor(319, 239), shownColour(pixels[319]));
    QCOMPARE(shown.pixelColor(0, 238), shownColour(pixels[320]));
    // The top row is the last one received, so this pixel is number 239 * 320 + 100 = 76580.
    QCOMPARE(shown.pixelColor(100, 0), shownColour(pixels[239 * 320 + 100]));
}

void frmRCSTest::progressFollowsTheCount()
{
    CaptureFixture f;
    f.read();
    const QByteArray frame = CaptureFrames::frame(CaptureFrames::framingLookalikePixels());
    f.deliver(frame.left(11));
    QCOMPARE(f.progress(), 0);
    // The slices join up without gaps: 11 bytes, then up to 38406, where 3840600 / 76814 is just
    // under 50 and is rounded down to 49. The next byte makes exactly half.
    f.deliver(frame.mid(11, 38406 - 11));
    QCOMPARE(f.progress(), 49);
    f.deliver(frame.mid(38406, 1));
    QCOMPARE(f.progress(), 50);
    f.deliver(frame.mid(38407, 76813 - 38407));
    QCOMPARE(f.progress(), 99);
    // At 76813 bytes only the final LF is missing, and no file may exist yet.
    QVERIFY(!QFile::exists(f.filePath()));
    f.deliver(frame.right(1));
    QCOMPARE(f.progress(), 100);
    QVERIFY(QFile::exists(f.filePath()));
}

void frmRCSTest::tooManyBytesNeverCompleteAndReadStartsAfresh()
{
    CaptureFixture f;
    f.read();
    const QByteArray frame = CaptureFrames::frame(plainPixels(char(0xE0)));
    // One stray byte in the middle: the LF that should end the reply comes at 76815.
    f.deliver(frame.left(40000));
    f.deliver(QByteArray(1, 'x'));
    // One byte past the total ends the capture there and then, with one message.
    f.deliver(frame.mid(40000));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("Communication Error.")});
    QVERIFY(!QFile::exists(f.filePath()));
    // Cleared so that the later empty check speaks for the second capture alone.
    f.messages.clear();

    f.read();
    QCOMPARE(f.progress(), 0);
    // Both requests are on the same link, so the second read reused the port; the count of earlier
    // bytes must have been dropped, or the new reply would overshoot at once.
    QCOMPARE(f.fakes.last()->written().size(), 2);
    f.deliver(frame.left(30000));
    f.deliver(frame.mid(30000));
    QVERIFY(f.messages.texts().isEmpty());
    QCOMPARE(f.picture().pixelColor(160, 120), QColor(255, 31, 63));
}

void frmRCSTest::stalledTransferEndsInOneCommunicationError()
{
    CaptureFixture f;
    f.read();
    const QByteArray frame = CaptureFrames::frame(plainPixels(char(0x1C)));
    f.deliver(frame.left(7682));
    // Runs the event loop until the window's own timeout reports the stall, for 5 seconds at most.
    // Comparing the whole list also rules out a second message at that moment.
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.texts(),
                              QStringList{QStringLiteral("Communication Error.")}, 5000);
    // 7682 * 100 / 76814 is just over 10. The bar stays where the transfer stopped.
    QCOMPARE(f.progress(), 10);

    f.read();
    f.deliver(frame);
    QCOMPARE(f.picture().pixelColor(0, 0), QColor(31, 255, 63));
}

void frmRCSTest::everyCaptureReplacesTheFileAndThePicture()
{
    CaptureFixture f;
    {
        // Longer than a capture, so a tail left by writing over it would show in the size.
        QFile older(f.filePath());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(300000, 'x'));
    }
    f.read();
    f.deliver(CaptureFrames::frame(plainPixels(char(0x03))));
    QCOMPARE(f.file().size(), 230454);
    QCOMPARE(f.picture().pixelColor(10, 10), QColor(31, 31, 255));

    // A second capture of the same size within the same second is shown, not an older copy.
    f.read();
    f.deliver(CaptureFrames::frame(plainPixels(char(0xFF))));
    const QByteArray file = f.file();
    QCOMPARE(file.size(), 230454);
    QCOMPARE(file.left(54), bitmapFileHeader());
    // Pixel 1000 in the order received: all three of its colour bytes are 255 for white.
    QCOMPARE(file.mid(54 + 3 * 1000, 3), QByteArray(3, char(0xFF)));
    QCOMPARE(f.picture().pixelColor(10, 10), QColor(255, 255, 255));
    QVERIFY(f.messages.texts().isEmpty());
}

namespace {
// The order matters: from ReadOnlyFileAndFolder on, the obstacles rely on file permissions, and
// the test skips those for root with a >= comparison.
enum Obstacle { FolderGone, FolderAsFile, ReadOnlyFileAndFolder, ReadOnlyFolder };
}

void frmRCSTest::unwritableFileKeepsThePicture_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("the program's folder is gone") << int(FolderGone) << 5;
    // The new file cannot take the folder's place.
    QTest::newRow("a folder stands in the file's place") << int(FolderAsFile) << 10;
    // No new file can be made beside the old one.
    QTest::newRow("a read-only file in a read-only folder") << int(ReadOnlyFileAndFolder) << 5;
    QTest::newRow("a read-only folder, no file yet") << int(ReadOnlyFolder) << 5;
}

void frmRCSTest::unwritableFileKeepsThePicture()
{
    QFETCH(int, obstacle);
    QFETCH(int, errorNumber);
    if (obstacle >= ReadOnlyFileAndFolder && ::geteuid() == 0)
        QSKIP("file permissions do not restrict root (skipped as root)");
    CaptureFixture f;
    // A first, red capture succeeds, so there is a file and a picture that the failing one could
    // damage.
    f.read();
    f.deliver(CaptureFrames::frame(plainPixels(char(0xE0))));
    QCOMPARE(f.picture().pixelColor(0, 0), QColor(255, 31, 63));

    QTemporaryDir other;
    // The execute bit stays on because a folder without it cannot be entered, and then even
    // existing files in it would be out of reach.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    // The folder is made writable again however the test ends, so that it can be removed.
    const auto restore =
        qScopeGuard([&] { QFile::setPermissions(f.folder.path(), readOnly | QFile::WriteOwner); });
    switch (obstacle) {
    case FolderGone:
        // The path lies in another scratch folder, under a name that is never created. The window
        // already exists, so this works only because the folder is looked up when the capture is
        // saved.
        ProgramFolder::setPath(other.filePath(QStringLiteral("gone")));
        break;
    case FolderAsFile:
        QVERIFY(QFile::remove(f.filePath()) &&
                QDir(f.folder.path()).mkdir(QStringLiteral("DispScr.BMP")));
        break;
    case ReadOnlyFileAndFolder:
        QVERIFY(QFile::setPermissions(f.filePath(), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(f.folder.path(), readOnly));
        break;
    default:
        // The file must go before the folder turns read-only, since removing a file needs write
        // permission on its folder.
        QVERIFY(QFile::remove(f.filePath()));
        QVERIFY(QFile::setPermissions(f.folder.path(), readOnly));
        break;
    }
    f.read();
    f.deliver(CaptureFrames::frame(plainPixels(char(0x1C))));

    // One message for the failed save, and the picture is still red although the new reply was
    // green. Progress is 100 because it counts bytes received, not bytes saved.
    QCOMPARE(f.messages.count(), 1);
    const QRegularExpression shape(QStringLiteral("^\\[%1\\] \\S.*$").arg(errorNumber));
    QVERIFY2(shape.match(f.messages.texts().first()).hasMatch(),
             qPrintable(f.messages.texts().first()));
    QCOMPARE(f.picture().pixelColor(0, 0), QColor(255, 31, 63));
    QCOMPARE(f.progress(), 100);
}

void frmRCSTest::closedPortSendsNothing()
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());
    FakeSerialLinks fakes;
    // Must come before the window is made. CaptureFixture builds its window as a member, which
    // leaves no room for this step, so the parts are set up by hand.
    fakes.refuseOpens(QStringLiteral("in use"));
    MessageRecorder messages;
    LinkSettings settings;
    frmRCS window(settings);
    window.findChild<QPushButton *>(QStringLiteral("cmdRead"))->click();
    QVERIFY(fakes.last()->written().isEmpty());
    QCOMPARE(window.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value(), 0);
}

// Installed, the program's folder is bin/ beside share/vq742/: the capture goes to the user's
// data folder and is shown from there.
void frmRCSTest::installedProgramCapturesIntoTheUserFolder()
{
    // Test mode points QStandardPaths at separate test locations, so it has to be on before the
    // folder is asked for; otherwise the removal below would hit the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Clears what an earlier run may have left. The capture therefore also has to create the
    // folder.
    QDir(userFolder).removeRecursively();
    CaptureFixture f;
    const QString bin = f.folder.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(f.folder.filePath(QStringLiteral("share/vq742"))));
    // Set after the window was made; the two folders made above are what marks the program as
    // installed.
    ProgramFolder::setPath(bin);

    f.read();
    f.deliver(CaptureFrames::frame(plainPixels(char(0xE0))));

    QVERIFY(f.messages.texts().isEmpty());
    // QFileInfo gives size 0 for a missing file, so this also shows that the file exists.
    QCOMPARE(QFileInfo(userFolder + QStringLiteral("/DispScr.BMP")).size(), 230454);
    QVERIFY(!QFile::exists(bin + QStringLiteral("/DispScr.BMP")));
    QCOMPARE(f.picture().pixelColor(0, 0), QColor(255, 31, 63));
    QDir(userFolder).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

QTEST_MAIN(frmRCSTest)
#include "frmRCSTest.moc"
