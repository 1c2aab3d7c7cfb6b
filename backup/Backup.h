#pragma once

#include "station/RegisterBlock.h"
#include "textdata/TextField.h"

#include <QList>
#include <QString>

// Where a register stands in a controller's configuration; backups list rows in this order.
struct RegisterKey
{
    RegisterKind kind = RegisterKind::Rrp;
    int pattern = 0;
    int segment = 0;
    int registerNumber = 0;

    RegisterBlock block() const { return {kind, pattern, segment}; }
    friend bool operator==(const RegisterKey &, const RegisterKey &) = default;
    friend auto operator<=>(const RegisterKey &, const RegisterKey &) = default;
};

// One register's value: a word, or for texts their 29 bytes.
struct BackupRow
{
    RegisterKey key;
    quint16 raw = 0;
    TextField text;

    friend bool operator==(const BackupRow &, const BackupRow &) = default;
};

// What a backup says of the controller it was made from.
struct BackupHeader
{
    QString program;
    QString date;
    QString port;
    QString settings;
    int station = 0;
    QString identification;
    QString firmwareText;
    double firmware = 0;

    FirmwareLimits limits() const { return FirmwareLimits::of(firmware); }
};

// A controller's configuration as saved: rows in key order, each key once.
struct Backup
{
    BackupHeader header;
    QList<BackupRow> rows;
};

// The rows of a block as read, in order.
QList<BackupRow> blockRows(const RegisterBlock &block, const QList<quint16> &words,
                           const QList<TextField> &texts);
