/*
 * Loads the serial-port module at the first request and gives that one outcome, the table of
 * functions or the reason for failing, to every later caller.
 */
#include "link/SerialPortModule.h"

#include "link/ProgramModule.h"

namespace {
struct Loaded
{
    const SerialPortModule *module = nullptr;
    QString why;
};

Loaded load()
{
    Loaded result;
    QString tried;
    result.module = ProgramModule::load<SerialPortModule>(QStringLiteral("vq742-serialport"),
                                                          VQ742_SERIAL_PORT_MODULE_ENTRY, &tried);
    if (!result.module)
        result.why = QStringLiteral("the serial-port module could not be loaded: ") + tried;
    return result;
}
} // namespace

const SerialPortModule *SerialPortModule::get(QString *why)
{
    // Initialised on the first call only, so a failed load is not tried again.
    static const Loaded loaded = load();
    if (!loaded.module && why)
        *why = loaded.why;
    return loaded.module;
}
