#pragma once

#include "link/LinkSettings.h"
#include "windows/PortHandover.h"

#include <QString>

#include <span>

class CommandWindow;
class QWidget;

// The frame of the main window a command's button sits in.
enum class CommandGroup { Read, Write };

// One command of the main window: its letters, which are its button's caption, its frame, and
// how its window is made with the main window as its parent.
struct CommandWindowEntry
{
    const char *command;
    CommandGroup group;
    CommandWindow *(*make)(const LinkSettings &settings, QWidget *parent);
};

// Every command, each frame's buttons in the order the frame shows them: a new window is one
// more row here.
std::span<const CommandWindowEntry> commandWindows();

// Makes `entry`'s window on demand with the settings as they are now: the maker keeps its own
// copy, so it stays good whatever becomes of `settings`.
PortHandover::WindowMaker commandWindowMaker(const CommandWindowEntry &entry,
                                             const LinkSettings &settings, QWidget *parent);
// The same by the command's letters ("WHO", "RRP", ...); empty for letters no row has.
PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent);
