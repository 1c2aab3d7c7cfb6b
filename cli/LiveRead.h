#pragma once

#include "backup/Backup.h"
#include "backup/LiveBackup.h"
#include "station/StationClient.h"

// The header of a backup of the controller made now, from its identification.
BackupHeader liveHeader(StationClient &client, const Identification &id);
