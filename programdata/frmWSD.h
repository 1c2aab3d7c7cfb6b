#pragma once

#include "windows/RegisterWindow.h"

// "WSD": reads and writes one register of a segment, in engineering units.
class frmWSD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmWSD(const LinkSettings &settings, QWidget *parent = nullptr);
};
