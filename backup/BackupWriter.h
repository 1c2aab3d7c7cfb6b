#pragma once

#include "backup/Backup.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>
#include <vector>

class QIODevice;

// A backup file (BackupFile.h) written as its blocks arrive, through a buffer of its own: its
// memory follows a block, not the file. Cells are made as bytes, the names and conversions of
// a register taken once for every pattern and segment.
class BackupWriter
{
public:
    BackupWriter(QIODevice *device, const BackupHeader &header);

    // Each is false once the device took less than it was given; its errorString() says why,
    // and nothing more is written.
    bool writeHeader();
    bool writeBlock(const RegisterBlock &block, const QList<quint16> &words,
                    const QList<TextField> &texts);
    bool writeRow(const BackupRow &row);
    // The closing row, and everything still buffered handed to the device.
    bool finish();

    qsizetype rowCount() const { return m_rows; }

private:
    bool flush();
    bool flushWhenFull();
    const QByteArray &nameField(RegisterKind kind, int registerNumber);
    void appendValue(RegisterKind kind, int registerNumber, quint16 raw);

    QIODevice *m_device;
    BackupHeader m_header;
    RegisterNames m_names;
    QByteArray m_buffer;
    qsizetype m_rows = 0;
    bool m_ok = true;
    // By kind, then register number: the name's CSV field, and the register's conversion.
    std::array<std::vector<std::optional<QByteArray>>, 5> m_nameFields;
    std::array<std::vector<std::optional<RegisterConversion>>, 5> m_conversions;
};
