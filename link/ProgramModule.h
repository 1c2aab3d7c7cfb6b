#pragma once

#include <QString>

// A module of the program's own (the serial-port module, the MQTT module), loaded when first
// wanted so that what it links stays unloaded until then. Each module has one entry point,
// which hands back the module's table of functions.
class ProgramModule
{
public:
    // The table of module `file` (no suffix), from the first place it loads: beside the
    // program in a build, in the module folder seen from an installed program, and where the
    // package installs it. Null when none gives it; `tried` then says, in one line, each place
    // and why it failed. The module stays loaded for the program's life.
    template <typename Table>
    static const Table *load(const QString &file, const char *entry, QString *tried)
    {
        using Entry = const Table *(*)();
        const QFunctionPointer found = resolve(file, entry, tried);
        return found ? reinterpret_cast<Entry>(found)() : nullptr;
    }

private:
    static QFunctionPointer resolve(const QString &file, const char *entry, QString *tried);
};
