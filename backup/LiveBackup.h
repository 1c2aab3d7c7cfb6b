#pragma once

#include "backup/Backup.h"
#include "station/StationFrames.h"

#include <QList>
#include <QString>

// A backup read from a controller block by block, as both programs read one: the header from
// its identification and the line it was read on, then each block's rows as it arrives.
// `program` names the program that reads it ("vq742-cli 0.3").
Backup liveBackup(const QString &program, const QString &portLabel, const QString &settings,
                  int station, const Identification &id);

// "RSD pattern 5 segment 3", "RUP".
QString blockText(const RegisterBlock &block);

// The blocks that hold a backup's rows, in order, each once.
QList<RegisterBlock> blocksOf(const Backup &backup);
