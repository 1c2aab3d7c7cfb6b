/*
 * Frees the device by closing the main port, runs the command window modally, and reports whether
 * that window's port was open when it closed.
 */
#include "app/PortHandover.h"

#include "app/CommandWindow.h"
#include "link/SerialLink.h"

#include <memory>

bool PortHandover::run(SerialLink &mainPort, const WindowMaker &makeWindow)
{
    mainPort.setPortOpen(false);
    const std::unique_ptr<CommandWindow> window(makeWindow());
    window->setModal(true);
    window->exec();
    return window->portOpenAtClose();
}
