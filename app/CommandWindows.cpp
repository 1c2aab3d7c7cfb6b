#include "app/CommandWindows.h"

#include "app/frmWHO.h"

PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent)
{
    const LinkSettings *link = &settings;
    if (command == QLatin1String("WHO"))
        return [link, parent]() -> CommandWindow * {
            return new frmWHO(*link, parent);
        };
    return {};
}
