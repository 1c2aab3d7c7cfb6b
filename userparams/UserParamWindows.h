#pragma once

#include "userparams/UserParamCatalog.h"
#include "windows/RegisterWindowDescription.h"

// The two user-parameter windows as descriptions. The firmware the window opens with decides
// the register count, the names and every register's conversion; it does not change while the
// window is open, so all of it is taken once.
RegisterWindowDescription userParamReaderDescription(double firmwareVersion,
                                                     const UserParamCatalog &catalog);
RegisterWindowDescription userParamWriterDescription(double firmwareVersion);

// The names for the firmware from its name list: beside the program, else in the share folder.
UserParamCatalogLoad loadUserParamNames(double firmwareVersion);
