#pragma once

#include "programdata/ProgramDataWindows.h"
#include "windows/DescribedRegisterWindow.h"

// "WPD": reads and writes one register of a pattern, in engineering units.
using frmWPD = DescribedRegisterWindow<&patternWriterDescription>;
