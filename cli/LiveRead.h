#pragma once

#include "backup/Backup.h"
#include "station/StationClient.h"

#include <QList>

#include <optional>

// The blocks read from the controller one after another into a backup's rows, with its
// header from the controller's identification. Nothing when a block had no good reply after
// the retries, and `failed` says which.
std::optional<Backup> readLive(StationClient &client, const Identification &id,
                               const QList<RegisterBlock> &blocks, bool showProgress,
                               RegisterBlock *failed);

// "RSD pattern 5 segment 3", "RUP".
QString blockText(const RegisterBlock &block);

// The blocks that hold a backup's rows, in order, each once.
QList<RegisterBlock> blocksOf(const Backup &backup);
