#include "logging/CsvLogFile.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>

#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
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

// Where files have no device and inode numbers to tell one from another, only a path that
// leads nowhere shows that the file was moved or deleted.
#if defined(Q_OS_UNIX)
std::optional<CsvLogFile::Identity> CsvLogFile::identityAt(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

CsvLogFile::Identity CsvLogFile::identityOf(QFile &file)
{
    struct stat info = {};
    if (::fstat(file.handle(), &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}
#else
std::optional<CsvLogFile::Identity> CsvLogFile::identityAt(const QString &path)
{
    return QFileInfo::exists(path) ? std::optional<Identity>(Identity{}) : std::nullopt;
}

CsvLogFile::Identity CsvLogFile::identityOf(QFile &)
{
    return {};
}
#endif

CsvLogFile::CsvLogFile(const QString &path)
    : m_path(path), m_file(path), m_standardOutput(path == QLatin1String("-"))
{}

bool CsvLogFile::isUsablePath(const QString &path)
{
    if (path == QLatin1String("-"))
        return true;
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

bool CsvLogFile::open()
{
    return openPath() && writeLine({});
}

bool CsvLogFile::append(const LogRow &row)
{
    if (!followPath() || !writeLine(logCsvLine(row).toUtf8()))
        return false;
    ++m_rowsInFile;
    return true;
}

QString CsvLogFile::takeNotice()
{
    return std::exchange(m_notice, QString());
}

bool CsvLogFile::openPath()
{
    // Standard output: a stream with a header of its own, nothing there to follow or look at.
    if (m_standardOutput) {
        if (!m_file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_error = QStringLiteral("standard output: %1").arg(m_file.errorString());
            return false;
        }
        m_needsHeader = true;
        return true;
    }
    // Checked before the open, which would wait on a FIFO until something reads it.
    if (!isUsablePath(m_path)) {
        m_error = QStringLiteral("%1 is not a regular file").arg(m_path);
        return false;
    }
    // ReadWrite for a look at the last byte; Append keeps every write at the end; unbuffered,
    // so that a short write (a full disk) is seen at once, with its reason.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    m_identity = identityOf(m_file);
    takeStock();
    return true;
}

void CsvLogFile::takeStock()
{
    m_end = m_file.size();
    m_needsHeader = m_end == 0;
    // A row cut short by a crash is ended, so that the next row starts a line of its own.
    char last = '\n';
    m_rowCut = m_end > 0 && m_file.seek(m_end - 1) && m_file.getChar(&last) && last != '\n';
}

bool CsvLogFile::followPath()
{
    if (m_standardOutput)
        return true;
    const std::optional<Identity> last = m_identity;
    const qint64 lastEnd = m_end;
    // Told by the path, not by the file opened next: that one may get the inode number that
    // the deleted file gives up as it is closed.
    // A file never opened yet was not moved: the first row opens it.
    const bool elsewhere = last && identityAt(m_path) != last;
    if (m_reopenAsked || !m_file.isOpen() || elsewhere) {
        m_reopenAsked = false;
        m_file.close();
        if (!openPath())
            return false;
        if (last && (elsewhere || m_identity != last)) {
            beginNewFile(
                QStringLiteral("%1 was moved or deleted; the log goes on in a new %1").arg(m_path));
            return true;
        }
    }
    if (m_file.size() < lastEnd) {
        // Its rows were copied elsewhere, as logrotate's copytruncate does: the header is
        // written again so that the file reads as a log of its own.
        takeStock();
        m_needsHeader = true;
        beginNewFile(
            QStringLiteral("%1 was emptied; the log goes on in it after a new header").arg(m_path));
    }
    return true;
}

void CsvLogFile::beginNewFile(const QString &notice)
{
    m_rowsBefore += m_rowsInFile;
    m_rowsInFile = 0;
    ++m_newFiles;
    m_notice = notice;
}

bool CsvLogFile::writeLine(const QByteArray &line)
{
    QByteArray bytes;
    if (m_rowCut)
        bytes += '\n';
    if (m_needsHeader)
        bytes += logCsvHeader().toUtf8() + '\n';
    const qsizetype lacking = bytes.size();
    if (!line.isEmpty())
        bytes += line + '\n';
    if (bytes.isEmpty())
        return true;
    // A short write says no reason; the next one, which the disk takes none of, does.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            m_error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
            break;
        }
        written += n;
    }
    if (written >= lacking)
        m_needsHeader = false;
    if (written > 0)
        m_rowCut = bytes[written - 1] != '\n';
    m_end = m_file.size();
    if (written < bytes.size())
        return false;
    // A pipe's reader gets each row as it completes. The stream's buffer took the bytes, so a
    // full disk under a redirection is only seen here.
    if (m_standardOutput) {
        if (m_file.flush())
            return true;
        m_error = QStringLiteral("standard output: %1").arg(m_file.errorString());
        return false;
    }
    syncToDisk(m_file.handle());
    return true;
}
