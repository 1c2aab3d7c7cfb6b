#pragma once

#include <QString>
#include <QStringList>

// The folder that holds the program: in the build tree or a portable folder COMn links, the name
// lists and the capture bitmap live there. Installed (bin/ beside share/vq742/) the name lists
// are in the data folders, COMn links in the user's port folder, and the program's folder is
// not a place to write. Tests point it at a scratch folder.
class ProgramFolder
{
public:
    static QString path();
    // An empty path returns to the executable's folder.
    static void setPath(const QString &path);

    // The installed data folder, share/vq742 beside the program's bin folder, found relative
    // to the program so that any install prefix works.
    static QString shareFolder();

    // The user's own folder for the program's settings, $XDG_CONFIG_HOME/vq742 (normally
    // ~/.config/vq742): where a user without root links COMn. Named vq742 for every program
    // of the package, so that they share the links.
    static QString userConfigFolder();

    // Where data files the program reads (name lists such as "UP220.TXT") are looked for,
    // first first: beside the program, the data folders of the system (~/.local/share/vq742,
    // /usr/local/share/vq742, /usr/share/vq742), then the share folder. So a copy of the program
    // outside its installed folder still finds the installed lists, and a user's own list in
    // ~/.local/share/vq742 wins over the installed one.
    static QStringList dataFolders();
    // The first of dataFolders() that holds `fileName`; empty when none does.
    static QString dataFilePath(const QString &fileName);

    // The folder the program writes its files to (the capture bitmap): the program's folder
    // when it is writable and not an installed bin folder, else the user's data folder for the
    // program, created when missing. A program folder that does not exist is kept, so the
    // write fails and says so.
    static QString writableFolder();
};
