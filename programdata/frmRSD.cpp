/*
 * Opens the segment reader by giving RegisterWindow the description for this firmware.
 */
#include "programdata/frmRSD.h"

#include "programdata/ProgramDataWindows.h"

frmRSD::frmRSD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, segmentReaderDescription(settings.firmwareVersion))
{}
