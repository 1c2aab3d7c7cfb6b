/*
 * Reads and writes whole backups in memory on top of the piecewise reader and writer. load()
 * passes a file through open() for its checks, reads it with a size limit and gives the bytes to
 * parse(), which takes the header first and then block after block; save() writes the text of
 * format() through a temporary file. A fault anywhere in the reading yields no backup, and
 * errorText() turns its line and reason into a message.
 */
#include "backup/BackupFile.h"

#include "backup/BackupReader.h"
#include "backup/BackupWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

std::optional<Backup> BackupFile::parse(QByteArrayView text, Error *error, QString *warning,
                                        QList<Error> *badLines)
{
    warning->clear();
    BackupReader reader(text);
    reader.collectBadLines(badLines);
    if (!reader.readHeader(error)) {
        // Bad header rows may already be listed when the reading stops here; the error that
        // stopped it then becomes the last entry and the first entry the one reported. With an
        // empty list it is reported through error alone.
        if (badLines && !badLines->isEmpty()) {
            badLines->append(*error);
            *error = badLines->first();
        }
        return std::nullopt;
    }
    Backup backup;
    FileBlock block;
    for (;;) {
        const BackupReader::Result result = reader.nextBlock(&block, error);
        if (result == BackupReader::Result::Error) {
            // What ended the reading comes after the bad rows read past, if any.
            if (badLines && !badLines->isEmpty()) {
                badLines->append(*error);
                *error = badLines->first();
            }
            return std::nullopt;
        }
        if (result == BackupReader::Result::End)
            break;
        // nextBlock() hands out blocks in ascending order with their rows sorted, so appending
        // alone gives the key order that comparing two backups needs.
        backup.rows.append(block.rows);
    }
    // The reader can reach a regular end after reading past bad rows, so the list itself still has
    // to turn the result into a failure.
    if (badLines && !badLines->isEmpty()) {
        *error = badLines->first();
        return std::nullopt;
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

bool BackupFile::save(const QString &path, const Backup &backup, QString *error)
{
    // QSaveFile drops its temporary file when destroyed without a commit, so an early return
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = format(backup);
    // Flushed before the commit: a file smaller than the write buffer reaches the disk only
    // when it closes, and a full disk found there must not replace the old file.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<Backup> BackupFile::load(const QString &path, Error *error, QString *warning,
                                       QList<Error> *badLines)
{
    QFile file(path);
    if (!open(&file, error))
        return std::nullopt;
    // Read with the limit: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    // One byte more than the limit was asked for, so getting it means the file is too large, and
    // nothing of it is parsed.
    if (bytes.size() > MaxFileBytes) {
        *error = {0, QStringLiteral("larger than %1 bytes").arg(MaxFileBytes)};
        return std::nullopt;
    }
    return parse(bytes, error, warning, badLines);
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
