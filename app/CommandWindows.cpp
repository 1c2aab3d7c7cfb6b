#include "app/CommandWindows.h"

#include "app/frmWHO.h"
#include "monitor/frmRCS.h"
#include "monitor/frmRCV.h"
#include "runparams/frmRRP.h"
#include "runparams/frmWRP.h"

PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent)
{
    const LinkSettings *link = &settings;
    if (command == QLatin1String("WHO"))
        return [link, parent]() -> CommandWindow * {
            return new frmWHO(*link, parent);
        };
    if (command == QLatin1String("RRP"))
        return [link, parent]() -> CommandWindow * {
            return new frmRRP(*link, parent);
        };
    if (command == QLatin1String("WRP"))
        return [link, parent]() -> CommandWindow * {
            return new frmWRP(*link, parent);
        };
    if (command == QLatin1String("RCV"))
        return [link, parent]() -> CommandWindow * {
            return new frmRCV(*link, parent);
        };
    if (command == QLatin1String("RCS"))
        return [link, parent]() -> CommandWindow * {
            return new frmRCS(*link, parent);
        };
    return {};
}
