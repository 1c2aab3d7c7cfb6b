#pragma once

#include <QString>

// A tmpfs of a few KiB mounted for one test, so that its disk can be filled; unmounted when
// the object goes, before the test's folder is removed. Mounting needs root, and Linux.
class SmallDisk
{
public:
    SmallDisk(const QString &path, int kib);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_skip; }
    QString filePath(const QString &name) const;

    // Writes a file until the disk takes no more; false when it cannot be begun.
    bool fill(const QString &name) const;

private:
    QString m_path;
    bool m_mounted = false;
    QString m_skip;
};
