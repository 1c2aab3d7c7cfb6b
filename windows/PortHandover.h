#pragma once

#include <functional>

class CommandWindow;
class SerialLink;

// One port object holds the device at a time: the main window lets its port go, the command
// window runs modally on its own port, and afterwards the main window takes the device back
// only if the command window still had it open when it closed.
class PortHandover
{
public:
    using WindowMaker = std::function<CommandWindow *()>;

    // Returns whether the main window should open its port again.
    static bool run(SerialLink &mainPort, const WindowMaker &makeWindow);
};
