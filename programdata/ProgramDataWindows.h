#pragma once

#include "windows/RegisterWindowDescription.h"

// The four program-data windows as descriptions: pattern and segment, reading and writing.
// They share their boxes, their checks and their tables; what the firmware decides (the
// highest pattern number) is taken when the window opens.
RegisterWindowDescription patternReaderDescription(double firmwareVersion);
RegisterWindowDescription patternWriterDescription(double firmwareVersion);
RegisterWindowDescription segmentReaderDescription(double firmwareVersion);
RegisterWindowDescription segmentWriterDescription(double firmwareVersion);
