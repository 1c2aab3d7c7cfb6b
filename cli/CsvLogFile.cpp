#include "cli/CsvLogFile.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace {
// Past the system's buffers onto the disk, so that a power cut keeps the rows written.
void syncToDisk(int handle)
{
#if defined(Q_OS_UNIX)
    ::fsync(handle);
#elif defined(Q_OS_WIN)
    ::_commit(handle);
#else
    Q_UNUSED(handle);
#endif
}
} // namespace

CsvLogFile::CsvLogFile(const QString &path) : m_file(path) {}

bool CsvLogFile::open()
{
    // ReadWrite for a look at the last byte; Append keeps every write at the end.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        m_error = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    const qint64 size = m_file.size();
    if (size == 0)
        return writeLine(logCsvHeader());
    // A row cut short by a crash is ended, so that the next row starts a line of its own.
    char last = 0;
    if (m_file.seek(size - 1) && m_file.getChar(&last) && last != '\n')
        return writeLine(QString());
    return true;
}

bool CsvLogFile::append(const LogRow &row)
{
    return writeLine(logCsvLine(row));
}

bool CsvLogFile::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        m_error = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    syncToDisk(m_file.handle());
    return true;
}
