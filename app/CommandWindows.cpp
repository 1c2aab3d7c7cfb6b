/*
 * Keeps the table that ties each command's letters to a frame and a window factory, and turns a
 * row into a maker to be run later. The main window walks the table to lay out its buttons; the
 * window itself is built when the port handover calls the maker.
 */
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
// Each instantiation has the same plain function signature, so windows of different classes fit
// the one pointer column of the constexpr table.
template <typename Window> CommandWindow *make(const LinkSettings &settings, QWidget *parent)
{
    return new Window(settings, parent);
}

using enum CommandGroup;

constexpr CommandWindowEntry CommandWindowTable[] = {
    {"WHO", Read, &make<frmWHO>},  {"RRP", Read, &make<frmRRP>},  {"RUP", Read, &make<frmRUP>},
    {"RPD", Read, &make<frmRPD>},  {"RSD", Read, &make<frmRSD>},  {"RTD", Read, &make<frmRTD>},
    {"RCV", Read, &make<frmRCV>},  {"RCS", Read, &make<frmRCS>},  {"WRP", Write, &make<frmWRP>},
    {"WUP", Write, &make<frmWUP>}, {"WPD", Write, &make<frmWPD>}, {"WSD", Write, &make<frmWSD>},
    {"WTD", Write, &make<frmWTD>},
};
} // namespace

std::span<const CommandWindowEntry> commandWindows()
{
    return CommandWindowTable;
}

PortHandover::WindowMaker commandWindowMaker(const CommandWindowEntry &entry,
                                             const LinkSettings &settings, QWidget *parent)
{
    // The function pointer is copied out of the row, so the maker does not refer to `entry`
    // afterwards. `parent` is kept as a bare pointer and must outlive the maker.
    return [make = entry.make, settings, parent] {
        return make(settings, parent);
    };
}

PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent)
{
    for (const CommandWindowEntry &entry : CommandWindowTable) {
        if (command == QLatin1String(entry.command))
            return commandWindowMaker(entry, settings, parent);
    }
    return {};
}
