#pragma once

#include "windows/RegisterWindow.h"

// "RPD": reads one register of a pattern, or the whole pattern into a grid.
class frmRPD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmRPD(const LinkSettings &settings, QWidget *parent = nullptr);
};
