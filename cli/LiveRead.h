#pragma once

#include "backup/Backup.h"
#include "backup/LiveBackup.h"
#include "station/StationClient.h"

#include <QList>

#include <optional>

// The blocks read from the controller one after another into a backup's rows, with its
// header from the controller's identification. Nothing when a block had no good reply after
// the retries, and `failed` says which.
std::optional<Backup> readLive(StationClient &client, const Identification &id,
                               const QList<RegisterBlock> &blocks, bool showProgress,
                               RegisterBlock *failed);
