#include "userparams/frmRUP.h"

#include "userparams/UserParamWindows.h"
#include "windows/Messages.h"

frmRUP::frmRUP(const LinkSettings &settings, QWidget *parent)
    : frmRUP(settings, parent, loadUserParamNames(settings.firmwareVersion))
{}

frmRUP::frmRUP(const LinkSettings &settings, QWidget *parent, const UserParamCatalogLoad &names)
    : RegisterWindow(settings, parent,
                     userParamReaderDescription(settings.firmwareVersion, names.catalog))
{
    // Values read without names are still of use: the window opens and says what is missing.
    if (!names.problem.isEmpty())
        Messages::show(this, Messages::nameListProblem(names.problem));
}
