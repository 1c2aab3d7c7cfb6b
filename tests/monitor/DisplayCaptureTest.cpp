/*
 * Checks the display capture code without a window: turning pixel bytes into bitmap bytes, the
 * file header, the progress percentage, the request frame, and writing and reading back the
 * capture file. The pure functions are compared with fixed numbers. The file tests each work in
 * their own temporary folder, write a known pixel pattern with writeCaptureFile, and then look at
 * what is on disk, so they share no state and can run in any order. Several of them put something
 * in the file's way first, such as an older file, a link, a folder or a full disk, and check both
 * the result and what was left behind.
 */
#include "monitor/DisplayCapture.h"
#include "monitor/CaptureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

// Qt Test runs each private slot as a test. A slot ending in _data fills a table instead, and its
// namesake then runs once per row, reading the columns with QFETCH by the names given there.
class DisplayCaptureTest : public QObject
{
    Q_OBJECT
private slots:
    void pixelColours_data();
    void pixelColours();
    void fileHeader();
    void progress_data();
    void progress();
    void pixelsAreTakenFromTheirPlaceInTheFrame();
    void requestFrame();
    void fileReplacesAnOlderOneAndReadsBackBottomRowFirst();
    void readBackTakesOnlyTheFileItWrote_data();
    void readBackTakesOnlyTheFileItWrote();
    void failedWrite_data();
    void failedWrite();
    void fullDiskKeepsThePreviousCapture();
    void linkInTheFilesPlaceIsReplaced();
};

namespace {
// Takes ints so that values above 127 can be listed without a narrowing error where char is
// signed; each is cast to one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Every pixel a different colour from its neighbours: row r, column c gets (r * 7 + c) % 256.
QByteArray patternPixels()
{
    // Filled row by row in the order received, so pixel (r, c) sits at r * Width + c. Neighbouring
    // rows differ by 7, which makes a shifted or swapped row show up.
    QByteArray pixels(DisplayCapture::PixelCount, '\0');
    for (int r = 0; r < DisplayCapture::Height; ++r) {
        for (int c = 0; c < DisplayCapture::Width; ++c)
            pixels[r * DisplayCapture::Width + c] = char((r * 7 + c) % 256);
    }
    return pixels;
}
} // namespace

void DisplayCaptureTest::pixelColours_data()
{
    QTest::addColumn<int>("pixel");
    QTest::addColumn<QByteArray>("blueGreenRed");
    // A pixel byte holds three red bits, three green bits and two blue bits, from the top down.
    // 224 is 111 000 00: red is at its highest level, 255, while green and blue are at their
    // lowest, 31 and 63. The expected bytes are in bitmap order: blue, green, red.
    QTest::newRow("red bits") << 224 << bytes({63, 31, 255});
    QTest::newRow("green bits") << 28 << bytes({63, 255, 31});
    QTest::newRow("blue bits") << 3 << bytes({255, 31, 31});
    QTest::newRow("0 is dark, not black") << 0 << bytes({63, 31, 31});
    QTest::newRow("255 is white") << 255 << bytes({255, 255, 255});
    // 010 010 01: the third red and green level, the second blue one.
    QTest::newRow("middle levels") << 0x49 << bytes({127, 95, 95});
}

void DisplayCaptureTest::pixelColours()
{
    QFETCH(int, pixel);
    QFETCH(QByteArray, blueGreenRed);
    // Three pixels so that each one's bytes are seen to land in their own place.
    QCOMPARE(bitmapPixelData(bytes({255, pixel, 0})),
             bytes({255, 255, 255}) + blueGreenRed + bytes({63, 31, 31}));
}

void DisplayCaptureTest::fileHeader()
{
    // Numbers are little-endian. 36840300 is 0x38436 = 230454, the whole file: 54 header bytes
    // plus 320 * 240 * 3 = 230400 pixel bytes, which appear further down as 00840300. The width is
    // 0x140 = 320 and the height 0xF0 = 240; a positive height means the rows are stored bottom
    // first.
    const QByteArray expected = QByteArray::fromHex("424D"
                                                    "36840300"
                                                    "0000"
                                                    "0000"
                                                    "36000000"
                                                    "28000000"
                                                    "40010000"
                                                    "F0000000"
                                                    "0100"
                                                    "1800"
                                                    "00000000"
                                                    "00840300"
                                                    "130B0000"
                                                    "130B0000"
                                                    "00000000"
                                                    "00000000");
    QCOMPARE(bitmapFileHeader().toHex(), expected.toHex());
}

void DisplayCaptureTest::progress_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("percent");
    // The percentage is count * 100 / 76814 rounded down, so 768 bytes still give 0 and 769 give
    // 1, and 100 appears only once the last byte is in.
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("header only") << 11 << 0;
    QTest::newRow("just under 1 %") << 768 << 0;
    QTest::newRow("1 %") << 769 << 1;
    QTest::newRow("half") << 38407 << 50;
    QTest::newRow("one byte short") << 76813 << 99;
    QTest::newRow("all") << 76814 << 100;
    QTest::newRow("more than expected") << 80000 << 100;
    // Multiplying this count by 100 would overflow a 32-bit int, so the limit of 100 has to hold
    // for such counts too.
    QTest::newRow("count held at its limit") << 2147483647 << 100;
}

void DisplayCaptureTest::progress()
{
    QFETCH(int, count);
    QFETCH(int, percent);
    QCOMPARE(captureProgress(count), percent);
}

void DisplayCaptureTest::pixelsAreTakenFromTheirPlaceInTheFrame()
{
    const QByteArray pixels = patternPixels();
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and the station digits would become part of it. The header is 11 bytes, so the whole frame
    // is 11 + 76800 + 3 = 76814.
    const QByteArray frame = QByteArray("\x02"
                                        "001RCS,OK,") +
                             pixels + "\x03\r\n";
    QCOMPARE(frame.size(), 76814);
    QVERIFY(capturePixels(frame) == QByteArrayView(pixels));
    // The last pixel ends at byte 11 + 76800 = 76811. At 76810 one pixel is missing, and the
    // result is empty rather than a short picture.
    QVERIFY(capturePixels(frame.left(76810)).isEmpty());
}

void DisplayCaptureTest::requestFrame()
{
    // The station number is padded to three digits.
    QCOMPARE(buildRcsRequest(7), QByteArray("\x02"
                                            "007RCS\x03\r\n"));
}

void DisplayCaptureTest::fileReplacesAnOlderOneAndReadsBackBottomRowFirst()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("DispScr.BMP"));
    {
        // The old file is longer than a capture, so writing over it without cutting it would leave
        // a tail, and the size check below would fail. The inner block closes it before the
        // capture is written.
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(300000, 'x'));
    }
    const QByteArray pixels = patternPixels();
    QCOMPARE(writeCaptureFile(path, pixels), std::nullopt);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray file = written.readAll();
    QCOMPARE(file.size(), 230454);
    QCOMPARE(file.left(54), bitmapFileHeader());

    // A bitmap reader shows the first row received at the bottom.
    QImage image;
    QVERIFY(image.load(path));
    QCOMPARE(image.size(), QSize(320, 240));
    // The index counts pixels in the order received. The cast to quint8 keeps values above 127
    // from turning negative where char is signed.
    const auto expectedColour = [&](int received) {
        const PixelColour c = pixelColour(quint8(pixels[received]));
        return QColor(c.red, c.green, c.blue);
    };
    QCOMPARE(image.pixelColor(0, 239), expectedColour(0));
    QCOMPARE(image.pixelColor(319, 239), expectedColour(319));
    QCOMPARE(image.pixelColor(0, 238), expectedColour(320));
    // The top row of the image is the last one received, so its sixth pixel is number 239 * 320 +
    // 5 = 76485.
    QCOMPARE(image.pixelColor(5, 0), expectedColour(239 * 320 + 5));
}

void DisplayCaptureTest::readBackTakesOnlyTheFileItWrote_data()
{
    QTest::addColumn<QByteArray>("tail"); // appended to the written file
    QTest::addColumn<int>("cut");         // bytes taken off its end
    QTest::addColumn<int>("changedByte"); // -1: none; else its value is changed
    QTest::addColumn<bool>("taken");
    QTest::newRow("as written") << QByteArray() << 0 << -1 << true;
    QTest::newRow("one byte short") << QByteArray() << 1 << -1 << false;
    QTest::newRow("one byte more") << QByteArray("x") << 0 << -1 << false;
    // One mebibyte of extra data makes the bound on how much is read matter.
    QTest::newRow("far longer") << QByteArray(1 << 20, 'x') << 0 << -1 << false;
    QTest::newRow("another type") << QByteArray() << 0 << 0 << false;
    // Bytes 22 to 25 hold the height. Flipping the top bit of byte 25 makes it negative, which in
    // a bitmap means the top row comes first.
    QTest::newRow("top row first (height's last byte)") << QByteArray() << 0 << 25 << false;
    QTest::newRow("another depth") << QByteArray() << 0 << 28 << false;
    // Byte 100 lies past the 54 header bytes. Pixel values are not checked, so the file is still
    // taken, with the changed byte in it.
    QTest::newRow("a pixel changed") << QByteArray() << 0 << 100 << true;
}

void DisplayCaptureTest::readBackTakesOnlyTheFileItWrote()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, cut);
    QFETCH(int, changedByte);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("DispScr.BMP"));
    const QByteArray pixels = patternPixels();
    QCOMPARE(writeCaptureFile(path, pixels), std::nullopt);
    // This variable hides the bytes() helper for the rest of the function.
    QByteArray bytes;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        bytes = file.readAll();
        // The cut, the changed byte and the tail are applied in memory, and then the whole file is
        // rewritten.
        bytes.chop(cut);
        if (changedByte >= 0)
            bytes[changedByte] = char(bytes[changedByte] ^ 0x80);
        bytes += tail;
        // Reading left the position at the end. Without resize(0) a shortened file would keep its
        // old last byte, and without seek(0) the new bytes would not start at the beginning.
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
    }

    const QByteArray read = readCaptureFile(path);
    // Whatever stands in the file's place, no more is read than a capture file and one byte.
    QVERIFY(read.size() <= DisplayCapture::FileLength + 1);
    // rows is only a view and owns no bytes, so read has to outlive it.
    const QByteArrayView rows = captureFileRows(read);
    QCOMPARE(!rows.isEmpty(), taken);
    if (taken)
        QCOMPARE(rows.toByteArray(), bytes.mid(DisplayCapture::FileHeaderLength));
    if (taken && changedByte < 0)
        QCOMPARE(rows.toByteArray(), bitmapPixelData(pixels));
    // A missing file reads as empty, not as an error the caller must handle separately.
    QVERIFY(readCaptureFile(folder.filePath(QStringLiteral("none.BMP"))).isEmpty());
}

void DisplayCaptureTest::failedWrite_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("errorNumber");
    // The number is what the message must carry: 5 when the new file cannot be created, 10 when it
    // cannot take the place of what is there.
    QTest::newRow("the folder is missing") << QStringLiteral("missing") << 5;
    QTest::newRow("a folder stands in the file's place") << QStringLiteral("folder") << 10;
}

// A disk with room for the old picture but not for a second one.
void DisplayCaptureTest::fullDiskKeepsThePreviousCapture()
{
#ifdef Q_OS_LINUX
    QTemporaryDir folder;
    const QByteArray mountPoint = QFile::encodeName(folder.path());
    // 300k is 307200 bytes. One capture takes 230454, leaving under 77 KB, so a second full file
    // cannot exist beside the first. Mounting usually needs root, hence the skip.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=300k") != 0)
        QSKIP("a small file system needs the right to mount one");
    // Declared after folder, so it runs first and the mount is gone before the temporary folder is
    // removed. MNT_DETACH lets the unmount succeed even if something still holds a file open
    // there.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = folder.filePath(QStringLiteral("DispScr.BMP"));
    QCOMPARE(writeCaptureFile(path, patternPixels()), std::nullopt);
    QFile older(path);
    QVERIFY(older.open(QIODevice::ReadOnly));
    const QByteArray before = older.readAll();
    older.close();

    // These pixels differ from the pattern, so a partly replaced file could not pass for the old
    // one.
    const std::optional<QString> message = writeCaptureFile(path, QByteArray(76800, '\x1C'));
    QVERIFY(message);
    QVERIFY2(message->endsWith(QStringLiteral("No space left on device")), qPrintable(*message));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), before);
    // Hidden files are listed as well, so an unfinished new file left beside the capture would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("DispScr.BMP")});
#else
    QSKIP("a small file system is made on Linux only");
#endif
}

// A link planted in the file's place is replaced; what it points to is left alone.
void DisplayCaptureTest::linkInTheFilesPlaceIsReplaced()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("precious"));
    {
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
    }
    const QString path = folder.filePath(QStringLiteral("DispScr.BMP"));
    // The link is made at path and points to target, so opening path for writing in place would
    // overwrite the precious file.
    QVERIFY(QFile::link(target, path));
    QCOMPARE(writeCaptureFile(path, patternPixels()), std::nullopt);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).size(), 230454);
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me"));
}

void DisplayCaptureTest::failedWrite()
{
    QFETCH(QString, obstacle);
    QFETCH(int, errorNumber);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("DispScr.BMP"));
    if (obstacle == QLatin1String("missing"))
        path = folder.filePath(QStringLiteral("gone/DispScr.BMP"));
    else
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("DispScr.BMP")));

    const std::optional<QString> message = writeCaptureFile(path, patternPixels());
    QVERIFY(message);
    // The message must be the number in square brackets, a space, and then text that starts with a
    // visible character.
    const QRegularExpression shape(QStringLiteral("^\\[%1\\] \\S.*$").arg(errorNumber));
    QVERIFY2(shape.match(*message).hasMatch(), qPrintable(*message));
}

// Makes main() with an application object. The .moc file is included after it because a Q_OBJECT
// class declared in a .cpp needs its generated code in the same translation unit.
QTEST_MAIN(DisplayCaptureTest)
#include "DisplayCaptureTest.moc"
