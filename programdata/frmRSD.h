#pragma once

#include "programdata/ProgramDataWindows.h"
#include "windows/DescribedRegisterWindow.h"

// "RSD": reads one register of a segment, or the whole segment into a grid.
using frmRSD = DescribedRegisterWindow<&segmentReaderDescription>;
