#pragma once

#include "windows/RegisterWindow.h"

// "WUP": reads and writes one user parameter, in engineering units.
class frmWUP : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmWUP(const LinkSettings &settings, QWidget *parent = nullptr);
};
