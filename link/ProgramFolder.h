#pragma once

#include <QString>

// The folder that holds the program: COMn links, the capture bitmap and the name lists live
// there. Tests point it at a scratch folder.
class ProgramFolder
{
public:
    static QString path();
    // An empty path returns to the executable's folder.
    static void setPath(const QString &path);
};
