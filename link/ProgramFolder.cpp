#include "link/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString &overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString ProgramFolder::path()
{
    return overridePath().isEmpty() ? QCoreApplication::applicationDirPath() : overridePath();
}

void ProgramFolder::setPath(const QString &path)
{
    overridePath() = path;
}
