#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// A file's lines without their line ends; none when it cannot be read.
inline QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
