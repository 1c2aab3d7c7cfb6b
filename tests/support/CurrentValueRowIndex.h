#pragma once

#include "monitor/CurrentValues.h"

#include <QtGlobal>

// The position of the current-value row called `label`, which names its fields.
inline int currentValueRowIndex(const char *label)
{
    for (std::size_t k = 0; k < CurrentValueRows.size(); ++k) {
        if (qstrcmp(CurrentValueRows[k].label, label) == 0)
            return int(k);
    }
    qFatal("no row %s", label);
}
