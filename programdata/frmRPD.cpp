/*
 * Opens the pattern reader by giving RegisterWindow the description for this firmware.
 */
#include "programdata/frmRPD.h"

#include "programdata/ProgramDataWindows.h"

frmRPD::frmRPD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, patternReaderDescription(settings.firmwareVersion))
{}
