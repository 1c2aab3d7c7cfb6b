#pragma once

#include "windows/RegisterWindow.h"

// A register window that is its description and nothing more: `Describe`, given the firmware
// version the window opens with, says all it is, and the type names the window.
template <RegisterWindowDescription (*Describe)(double firmwareVersion)>
class DescribedRegisterWindow : public RegisterWindow
{
public:
    explicit DescribedRegisterWindow(const LinkSettings &settings, QWidget *parent = nullptr)
        : RegisterWindow(settings, parent, Describe(settings.firmwareVersion))
    {}
};
