#pragma once

#include "backup/Backup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

class QFile;

// The backup file: UTF-8 CSV (RFC 4180) that opens in a spreadsheet and diffs well. A heading
// row, header rows ("meta" with a name and a value), one row per register in key order (each
// block's rows together, blocks in the order a backup reads them), and a closing row that counts
// the register rows, so that a file cut short is told from a whole one:
//
//     kind,pattern,segment,register,name,raw,value
//     meta,,,,format,,2
//     meta,,,,firmware,,2.20
//     rup,,,2,User parameter 2,12500,25.00
//     rtd,,,1,DI Name 1,444f4f52...,DOOR OPEN
//     meta,,,,rows,,2
//
// The raw value is authoritative (for texts, their 29 bytes in hexadecimal); a row whose raw
// value is empty is taken from its engineering value by the register's write rule. The name is
// for people and not read back. Texts that a spreadsheet would run as formulas are written
// behind a "'" (spreadsheetText) and read back without it.
class BackupFile
{
public:
    // Files larger than this are refused unread: the largest backup, of firmware with 300
    // patterns, is about 33 MB.
    static constexpr qint64 MaxFileBytes = 128 * 1024 * 1024;

    struct Error
    {
        int line = 0; // 0 when the fault is the file's as a whole
        QString reason;
    };

    // The whole text in memory, written or read as BackupWriter and BackupReader do a piece at
    // a time. parse() checks the text whole: any bad line gives its number, and no backup. A file
    // without its closing row is refused as cut short, unless it has no format row either:
    // written before backups were closed, it is taken as it stands, and `warning` says that a
    // cut could not be seen. `warning` is left empty otherwise.
    static QByteArray format(const Backup &backup);
    // With `badLines`, the reading goes on past a bad row and each bad row is listed there, so
    // that a hand-edited file is mended in one go.
    static std::optional<Backup> parse(QByteArrayView text, Error *error, QString *warning,
                                       QList<Error> *badLines = nullptr);

    // A backup file opened for reading, once it is seen to be a regular file of at most
    // MaxFileBytes.
    static bool open(QFile *file, Error *error);
    // The whole file at once, for a window that shows it whole (the command line streams):
    // written to a temporary file beside `path` and renamed over it once complete, so that an
    // interrupted or failed save never leaves a file that looks whole; read with the checks of
    // parse().
    static bool save(const QString &path, const Backup &backup, QString *error);
    static std::optional<Backup> load(const QString &path, Error *error, QString *warning,
                                      QList<Error> *badLines = nullptr);
    // "FILE: line 5: reason", or "FILE: reason" for the file as a whole; "-" is standard input.
    static QString errorText(const QString &path, const Error &error);
    // The path as messages name it.
    static QString displayName(const QString &path);
};
