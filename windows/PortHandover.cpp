/*
 * Closes the main port before the command window is made, runs that window modally and returns its
 * port state.
 */
#include "windows/PortHandover.h"

#include "link/SerialLink.h"
#include "windows/CommandWindow.h"

#include <memory>

bool PortHandover::run(SerialLink &mainPort, const WindowMaker &makeWindow)
{
    mainPort.setPortOpen(false);
    const std::unique_ptr<CommandWindow> window(makeWindow());
    window->setModal(true);
    window->exec();
    return window->portOpenAtClose();
}
