#pragma once

#include <QString>

// The folder that holds the program: COMn links live there, and in the build tree or a portable
// folder also the name lists and the capture bitmap. Installed (bin/ beside share/vq742/) the
// name lists are in the share folder and the folder itself is not a place to write. Tests point
// it at a scratch folder.
class ProgramFolder
{
public:
    static QString path();
    // An empty path returns to the executable's folder.
    static void setPath(const QString &path);

    // The installed data folder, share/vq742 beside the program's bin folder, found relative
    // to the program so that any install prefix works.
    static QString shareFolder();

    // A data file the program reads (a name list such as "UP220.TXT"): beside the program when
    // there, else in the share folder. Found nowhere, the path beside the program, so that a
    // message names a sensible file.
    static QString dataFilePath(const QString &fileName);

    // The folder the program writes its files to (the capture bitmap): the program's folder
    // when it is writable and not an installed bin folder, else the user's data folder for the
    // program, created when missing. A program folder that does not exist is kept, so the
    // write fails and says so.
    static QString writableFolder();
};
