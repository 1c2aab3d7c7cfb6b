#include "backup/BackupFile.h"

#include "backup/BackupReader.h"
#include "backup/BackupWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

QByteArray BackupFile::format(const Backup &backup)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    BackupWriter writer(&buffer, backup.header);
    writer.writeHeader();
    for (const BackupRow &row : backup.rows)
        writer.writeRow(row);
    writer.finish();
    return text;
}

std::optional<Backup> BackupFile::parse(QByteArrayView text, Error *error, QString *warning)
{
    warning->clear();
    BackupReader reader(text);
    if (!reader.readHeader(error))
        return std::nullopt;
    Backup backup;
    FileBlock block;
    for (;;) {
        const BackupReader::Result result = reader.nextBlock(&block, error);
        if (result == BackupReader::Result::Error)
            return std::nullopt;
        if (result == BackupReader::Result::End)
            break;
        backup.rows.append(block.rows);
    }
    backup.header = reader.header();
    *warning = reader.warning();
    *error = {};
    return backup;
}

bool BackupFile::open(QFile *file, Error *error)
{
    const QFileInfo info(file->fileName());
    if (!info.isFile()) {
        *error = {0, info.exists() ? QStringLiteral("not a regular file")
                                   : QStringLiteral("no such file")};
        return false;
    }
    if (info.size() > MaxFileBytes) {
        *error = {
            0,
            QStringLiteral("%1 bytes; a backup is at most %2").arg(info.size()).arg(MaxFileBytes)};
        return false;
    }
    if (!file->open(QIODevice::ReadOnly)) {
        *error = {0, file->errorString()};
        return false;
    }
    return true;
}

QString BackupFile::displayName(const QString &path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

QString BackupFile::errorText(const QString &name, const Error &error)
{
    const QString path = displayName(name);
    if (error.line > 0)
        return QStringLiteral("%1: line %2: %3").arg(path).arg(error.line).arg(error.reason);
    return QStringLiteral("%1: %2").arg(path, error.reason);
}
