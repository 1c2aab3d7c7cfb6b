/*
 * Mounts a size-limited tmpfs on a folder it creates, or keeps the reason why it could not, for
 * the test to skip with.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>
#endif

SmallDisk::SmallDisk(const QString &path, int kib) : m_path(path)
{
    QDir().mkpath(path);
#ifdef Q_OS_LINUX
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("needs root to mount a small tmpfs (skipped when not root)");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kib) + "k";
    m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
    if (!m_mounted)
        m_skip = QStringLiteral("cannot mount a tmpfs here: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
#else
    Q_UNUSED(kib)
    m_skip = QStringLiteral("a small tmpfs is mounted on Linux only");
#endif
}

SmallDisk::~SmallDisk()
{
#ifdef Q_OS_LINUX
    // MNT_DETACH succeeds even while a file on the disk is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
#endif
}

QString SmallDisk::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

// Needs mounted() to be true: otherwise the path is a plain folder, and the loop would fill the
// disk beneath it.
bool SmallDisk::fill(const QString &name) const
{
    QFile file(filePath(name));
    // Buffered, write() could accept bytes the disk has no room for; unbuffered, it fails once the
    // disk is full and ends the loop.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (file.write(block) > 0) {
    }
    return true;
}
