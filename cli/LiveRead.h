#pragma once

#include "backup/Backup.h"
#include "station/StationClient.h"

// The header of a backup of the controller made now, from its identification.
BackupHeader liveHeader(StationClient &client, const Identification &id);

// "RSD pattern 5 segment 3", "RUP".
QString blockText(const RegisterBlock &block);
