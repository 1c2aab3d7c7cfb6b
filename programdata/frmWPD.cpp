/*
 * Opens the pattern writer by giving RegisterWindow the description for this firmware.
 */
#include "programdata/frmWPD.h"

#include "programdata/ProgramDataWindows.h"

frmWPD::frmWPD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, patternWriterDescription(settings.firmwareVersion))
{}
