#pragma once

#include "userparams/UserParamCatalog.h"
#include "windows/RegisterWindow.h"

// "RUP": reads one user parameter, or all of them into a grid beside their names.
class frmRUP : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmRUP(const LinkSettings &settings, QWidget *parent = nullptr);

private:
    frmRUP(const LinkSettings &settings, QWidget *parent, const UserParamCatalogLoad &names);
};
