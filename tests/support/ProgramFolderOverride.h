#pragma once

#include "link/ProgramFolder.h"

#include <QString>

// Makes `folder` the program's folder while it lives, so that a failing check cannot leave
// the override behind for the tests after it.
class ProgramFolderOverride
{
public:
    explicit ProgramFolderOverride(const QString &folder) { ProgramFolder::setPath(folder); }
    ~ProgramFolderOverride() { ProgramFolder::setPath({}); }
    ProgramFolderOverride(const ProgramFolderOverride &) = delete;
    ProgramFolderOverride &operator=(const ProgramFolderOverride &) = delete;
};
