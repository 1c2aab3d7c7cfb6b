/*
 * Puts either kind of input, a named file or standard input, behind one device that can be
 * rewound. check() has to come first, as it opens or fills that device and reads it to the end.
 * After that reread() only seeks back to the start and makes a new reader.
 */
#include "backup/BackupSource.h"

#include <cstdio>

bool BackupSource::spoolStandardInput(BackupFile::Error *error)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly) || !m_spool.open()) {
        *error = {0, QStringLiteral("cannot be read: %1").arg(input.errorString())};
        return false;
    }
    qint64 total = 0;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = input.read(chunk, sizeof chunk);
        if (n < 0) {
            *error = {0, QStringLiteral("cannot be read: %1").arg(input.errorString())};
            return false;
        }
        if (n == 0)
            break;
        total += n;
        // Tested before the write, so the temporary file never grows past the limit; input of
        // exactly MaxFileBytes is still taken.
        if (total > BackupFile::MaxFileBytes) {
            *error = {0, QStringLiteral("more than %1 bytes; a backup is at most %1")
                             .arg(BackupFile::MaxFileBytes)};
            return false;
        }
        if (m_spool.write(chunk, n) != n) {
            *error = {0, QStringLiteral("cannot be kept: %1").arg(m_spool.errorString())};
            return false;
        }
    }
    return m_spool.seek(0);
}

QIODevice &BackupSource::device()
{
    return m_path == QLatin1String("-") ? static_cast<QIODevice &>(m_spool) : m_file;
}

bool BackupSource::check(const std::function<void(const FileBlock &)> &seen,
                         BackupFile::Error *error)
{
    if (m_path == QLatin1String("-")) {
        if (!spoolStandardInput(error))
            return false;
    } else if (!BackupFile::open(&m_file, error)) {
        return false;
    }
    BackupReader reader(&device());
    if (!reader.readHeader(error) || !reader.readToEnd(seen, error))
        return false;
    // Set only after the whole file has passed, so a failed check leaves both as they were.
    m_header = reader.header();
    m_warning = reader.warning();
    return true;
}

std::unique_ptr<BackupReader> BackupSource::reread(BackupFile::Error *error)
{
    if (!device().seek(0)) {
        *error = {0, device().errorString()};
        return nullptr;
    }
    // The reader works on this object's own device: it must not outlive the source, and another
    // reread() moves the position under it.
    auto reader = std::make_unique<BackupReader>(&device());
    if (!reader->readHeader(error))
        return nullptr;
    return reader;
}
