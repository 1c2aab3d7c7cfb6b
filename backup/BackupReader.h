#pragma once

#include "backup/Backup.h"
#include "backup/BackupFile.h"
#include "backup/BackupLayout.h"
#include "backup/CsvReader.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <functional>

#include <vector>

class QIODevice;

// The rows of one block of a backup file, in register order, and the line it starts on.
struct FileBlock
{
    RegisterBlock block{RegisterKind::Rrp};
    QList<BackupRow> rows;
    int line = 0;
};

// A backup file (BackupFile.h) read a block at a time, each line checked as it comes: what it
// holds is one block, whatever the file's size. The blocks must come in key order, each one's
// rows together, as a backup writes them; within a block the rows may stand in any order.
class BackupReader
{
public:
    explicit BackupReader(QByteArrayView text);
    // Read in pieces; the device stays the caller's.
    explicit BackupReader(QIODevice *device);

    // With a list, a bad row is listed there and read past rather than ending the reading, so
    // that a hand-edited file is mended in one go; it still counts toward the closing row. A
    // file that cannot be read as CSV still ends the reading.
    void collectBadLines(QList<BackupFile::Error> *badLines) { m_badLines = badLines; }

    // The heading and the header rows. False, with the line and reason, for a bad one.
    bool readHeader(BackupFile::Error *error);
    const BackupHeader &header() const { return m_header; }

    enum class Result { Block, End, Error };
    // The next block. At End the file is checked to its end: its closing row, or for a file
    // without a format row warning() says that a cut could not be seen; the header's counts.
    Result nextBlock(FileBlock *block, BackupFile::Error *error);
    QString warning() const { return m_warning; }
    // The rest of the file read through and checked, each block shown to `seen` and kept no
    // longer.
    bool readToEnd(const std::function<void(const FileBlock &)> &seen, BackupFile::Error *error);

private:
    // The next record's fields, each checked to be UTF-8.
    CsvReader::Result nextRecord(BackupFile::Error *error);
    // One record: a header row, the closing row, or a register row into the block being
    // gathered; `complete` when the row begins the next block and the gathered one went to
    // `block`. False with the reason for a bad row.
    bool take(FileBlock *block, bool *complete, QString *reason);
    bool takeMeta(QString *reason);
    // A register row into m_row; false with the reason for a bad one.
    bool takeRegister(RegisterKind kind, QString *reason);
    bool place(FileBlock *block, bool *complete, QString *reason);
    void open(const RegisterBlock &block);
    void handOver(FileBlock *block);
    bool finish(BackupFile::Error *error);
    // Whether a bad record is listed and read past (see collectBadLines).
    bool readPast(const QString &reason);

    CsvReader m_csv;
    CsvRecord m_record;
    bool m_recordPending = false; // m_record is read and not yet taken
    bool m_ended = false;
    BackupHeader m_header;
    QHash<QString, int> m_metaSeen;
    QList<std::pair<BackupLayout::MetaKey, int>> m_counts;
    bool m_firmwareKnown = false;
    bool m_closedFormat = false; // a format row says a closing row ends the file
    int m_closingLine = 0;
    qsizetype m_rows = 0;
    BackupRow m_row; // the register row just read
    // The block being gathered, and the line of each of its registers so far (0: none yet).
    FileBlock m_block;
    bool m_blockOpen = false;
    std::vector<int> m_registerLines;
    QString m_warning;
    QList<BackupFile::Error> *m_badLines = nullptr;
};
