/*
 * Goes through a backup file twice: check() opens it and reads it to the end, and reread() then
 * starts over on the same open file.
 */
#include "cli/BackupSource.h"

#include "cli/Console.h"

bool BackupSource::check(const std::function<void(const FileBlock &)> &seen,
                         BackupFile::Error *error)
{
    if (!BackupFile::open(&m_file, error))
        return false;
    BackupReader reader(&m_file);
    if (!reader.readHeader(error) || !reader.readToEnd(seen, error))
        return false;
    // Set only after the whole file has been read without an error.
    m_header = reader.header();
    if (!reader.warning().isEmpty())
        Console::err(QStringLiteral("vq742-cli: %1: %2\n").arg(path(), reader.warning()));
    return true;
}

std::unique_ptr<BackupReader> BackupSource::reread(BackupFile::Error *error)
{
    if (!m_file.seek(0)) {
        *error = {0, m_file.errorString()};
        return nullptr;
    }
    // The reader works on m_file, so this object must outlive it.
    auto reader = std::make_unique<BackupReader>(&m_file);
    if (!reader->readHeader(error))
        return nullptr;
    return reader;
}
