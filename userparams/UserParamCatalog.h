#pragma once

#include <QList>
#include <QString>

// The two names of one user-parameter register, as its line in the name list gives them.
struct UserParamCatalogEntry
{
    QString screenName;    // field 1, shown in the column "VQ742 Screen"
    QString parameterName; // field 2, shown in the column "Parameter"
};

// Entry r - 1 names register r.
using UserParamCatalog = QList<UserParamCatalogEntry>;

// What loading a name list gave: always `count` entries, those the file could not give left
// with empty names, and a text saying what was wrong (empty when every line was read).
struct UserParamCatalogLoad
{
    UserParamCatalog catalog;
    QString problem;
};

// 512, 492, 456 or 392 registers for firmware from 2.2, from 2.09, from 1.81, and older
// (0, not identified yet, included).
int userParamCount(double firmwareVersion);

// The name list's file literal for the firmware, with its leading separator ("\UP220.TXT").
QString userParamListFile(double firmwareVersion);

// The same file's bare name ("UP220.TXT"), for joining with a folder on any system.
QString userParamListFileName(double firmwareVersion);

// The catalog for the firmware from its name list in the program's folder.
UserParamCatalogLoad loadUserParamCatalog(const QString &programFolder, double firmwareVersion);

// The first `count` lines of a name list: each line, without its line end, is split at ";"
// and its first two fields taken as they stand; further fields and lines are ignored. The file
// is UTF-8 text. Reading stops at the first line that cannot give two names (a missing line, no
// ";", bytes that are not UTF-8 text, a line over 4096 bytes), and the problem names the file
// and the line. Only a regular file of at most 1 MiB is read: anything else (a pipe, a device,
// a larger file) gives no names and a problem that says why.
UserParamCatalogLoad loadUserParamCatalogFile(const QString &filePath, int count);
