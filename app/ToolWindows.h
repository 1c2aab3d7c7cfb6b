#pragma once

#include "link/LinkSettings.h"

#include <span>

class CommandWindow;
class QWidget;

// One button of the main window's "Tools" frame: its caption and how its window is made with
// the main window as its parent.
struct ToolWindowEntry
{
    const char *caption;
    CommandWindow *(*make)(const LinkSettings &settings, QWidget *parent);
};

// The tools in the order the frame shows them.
std::span<const ToolWindowEntry> toolWindows();
