#include "monitor/CaptureFile.h"

#include "link/ProgramFolder.h"
#include "monitor/DisplayCapture.h"

#include <QFile>

namespace {
QString fileErrorMessage(const QFile &file)
{
    return QStringLiteral("[%1] %2").arg(QString::number(int(file.error())), file.errorString());
}
} // namespace

QString captureFilePath()
{
    return ProgramFolder::writableFolder() + QStringLiteral("/DispScr.BMP");
}

std::optional<QString> writeCaptureFile(const QString &path, QByteArrayView pixels)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        return fileErrorMessage(file);
    if (!file.open(QIODevice::WriteOnly))
        return fileErrorMessage(file);
    const QByteArray header = bitmapFileHeader();
    const QByteArray data = bitmapPixelData(pixels);
    if (file.write(header) != header.size() || file.write(data) != data.size()) {
        const QString message = fileErrorMessage(file);
        file.close();
        return message;
    }
    // Buffered bytes reach the disk only here, so a full disk shows up at the close.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fileErrorMessage(file);
    return std::nullopt;
}
