#pragma once

#include "programdata/ProgramDataWindows.h"
#include "windows/DescribedRegisterWindow.h"

// "WSD": reads and writes one register of a segment, in engineering units.
using frmWSD = DescribedRegisterWindow<&segmentWriterDescription>;
