#pragma once

#include "station/RegisterBlock.h"

#include <QString>
#include <QStringList>

#include <optional>

// The numbers after WHAT in read and write: "[PTN [SEG]] REG", each within the controller's
// limits.
struct Addressing
{
    RegisterBlock block;
    std::optional<int> registerNumber;
};

// Nothing, with the reason, for a wrong count or a number out of range. Without
// `registerRequired` the register may be left out (every register of the block).
std::optional<Addressing> addressing(RegisterKind kind, const QStringList &numbers,
                                     const FirmwareLimits &limits, bool registerRequired,
                                     QString *error);
