#pragma once

#include "windows/RegisterWindow.h"

// "WPD": reads and writes one register of a pattern, in engineering units.
class frmWPD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmWPD(const LinkSettings &settings, QWidget *parent = nullptr);
};
