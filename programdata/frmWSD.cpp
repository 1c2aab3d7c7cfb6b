/*
 * Opens the segment writer by giving RegisterWindow the description for this firmware.
 */
#include "programdata/frmWSD.h"

#include "programdata/ProgramDataWindows.h"

frmWSD::frmWSD(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, segmentWriterDescription(settings.firmwareVersion))
{}
