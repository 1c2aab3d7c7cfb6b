#pragma once

#include "windows/RegisterWindow.h"

// "RSD": reads one register of a segment, or the whole segment into a grid.
class frmRSD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmRSD(const LinkSettings &settings, QWidget *parent = nullptr);
};
