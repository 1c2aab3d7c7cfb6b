#include "monitor/CaptureFile.h"

#include "link/ProgramFolder.h"
#include "monitor/DisplayCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
// "[number] file: reason", so that the operator knows which file could not be written, and why.
QString failure(int number, const QString &path, const QString &reason)
{
    return QStringLiteral("[%1] %2: %3")
        .arg(QString::number(number), QDir::toNativeSeparators(path), reason);
}

QString fileErrorMessage(const QString &path, const QFileDevice &file)
{
    return failure(int(file.error()), path, file.errorString());
}

// A write may take part of the bytes; the next one then says why it could take no more.
bool writeAll(QFileDevice &file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// Written bytes reach the disk before the file takes the old one's place, so that a power cut
// leaves one picture or the other, never a cut one.
bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}
} // namespace

QString captureFilePath()
{
    return ProgramFolder::writableFolder() + QStringLiteral("/DispScr.BMP");
}

std::optional<QString> writeCaptureFile(const QString &path, QByteArrayView pixels)
{
    // A new file of its own in the same folder, made exclusively (never through a link that
    // stands in its name), takes the old one's place only once it is whole.
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.DispScr-XXXXXX.tmp"));
    if (!file.open())
        return failure(int(QFileDevice::OpenError), path, file.errorString());
    const QByteArray header = bitmapFileHeader();
    const QByteArray data = bitmapPixelData(pixels);
    if (!writeAll(file, header) || !writeAll(file, data) || !file.flush())
        return fileErrorMessage(path, file);
    if (!syncToDisk(file)) {
        const std::error_code reason(errno, std::generic_category());
        return failure(int(QFileDevice::WriteError), path,
                       QString::fromStdString(reason.message()));
    }
    // Readable by all, as any file the program makes.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fileErrorMessage(path, file);
    // Replaces the old file, or a link in its place, not what a link points to.
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(file.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), failed);
    if (failed)
        return failure(int(QFileDevice::RenameError), path,
                       QString::fromStdString(failed.message()));
    // The file is the picture now: it stays.
    file.setAutoRemove(false);
    return std::nullopt;
}

QByteArray readCaptureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(DisplayCapture::FileLength + 1);
}
