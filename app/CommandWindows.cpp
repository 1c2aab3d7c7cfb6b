#include "app/CommandWindows.h"

#include "app/frmWHO.h"
#include "monitor/frmRCS.h"
#include "monitor/frmRCV.h"
#include "programdata/frmRPD.h"
#include "programdata/frmRSD.h"
#include "programdata/frmWPD.h"
#include "programdata/frmWSD.h"
#include "runparams/frmRRP.h"
#include "runparams/frmWRP.h"
#include "textdata/frmRTD.h"
#include "textdata/frmWTD.h"
#include "userparams/frmRUP.h"
#include "userparams/frmWUP.h"

namespace {
template <typename Window> CommandWindow *make(const LinkSettings &settings, QWidget *parent)
{
    return new Window(settings, parent);
}

struct CommandWindowEntry
{
    const char *command;
    CommandWindow *(*make)(const LinkSettings &, QWidget *);
};

constexpr CommandWindowEntry CommandWindowTable[] = {
    {"WHO", &make<frmWHO>}, {"RRP", &make<frmRRP>}, {"WRP", &make<frmWRP>}, {"RCV", &make<frmRCV>},
    {"RCS", &make<frmRCS>}, {"RPD", &make<frmRPD>}, {"WPD", &make<frmWPD>}, {"RSD", &make<frmRSD>},
    {"WSD", &make<frmWSD>}, {"RUP", &make<frmRUP>}, {"WUP", &make<frmWUP>}, {"RTD", &make<frmRTD>},
    {"WTD", &make<frmWTD>},
};
} // namespace

PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent)
{
    for (const CommandWindowEntry &entry : CommandWindowTable) {
        if (command == QLatin1String(entry.command))
            return [make = entry.make, &settings, parent] {
                return make(settings, parent);
            };
    }
    return {};
}
