#pragma once

#include "link/LinkSettings.h"
#include "windows/PortHandover.h"

#include <QString>

class QWidget;

// The command window behind a main-window button ("WHO", "RRP", ...), made on demand with the
// main window as its parent. A button whose window does not exist yet gets an empty maker.
PortHandover::WindowMaker commandWindowMaker(const QString &command, const LinkSettings &settings,
                                             QWidget *parent);
