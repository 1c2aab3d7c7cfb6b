#pragma once

#include "userparams/UserParamWindows.h"
#include "windows/DescribedRegisterWindow.h"

// "WUP": reads and writes one user parameter, in engineering units.
using frmWUP = DescribedRegisterWindow<&userParamWriterDescription>;
