#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// The user-parameter name lists built beside the benchmarks, copied into a scratch program
// folder, so that the user-parameter window opens without a message.
inline void copyNameLists(const QString &folder)
{
    const QDir built(QCoreApplication::applicationDirPath());
    for (const QString &name : built.entryList({QStringLiteral("UP*.TXT")}, QDir::Files))
        QFile::copy(built.filePath(name), QDir(folder).filePath(name));
}
