#pragma once

#include "programdata/ProgramDataWindows.h"
#include "windows/DescribedRegisterWindow.h"

// "RPD": reads one register of a pattern, or the whole pattern into a grid.
using frmRPD = DescribedRegisterWindow<&patternReaderDescription>;
