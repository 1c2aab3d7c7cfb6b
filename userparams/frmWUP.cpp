/*
 * Hands the base window the writer description for the settings' firmware.
 */
#include "userparams/frmWUP.h"

#include "userparams/UserParamWindows.h"

frmWUP::frmWUP(const LinkSettings &settings, QWidget *parent)
    : RegisterWindow(settings, parent, userParamWriterDescription(settings.firmwareVersion))
{}
