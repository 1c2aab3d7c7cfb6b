#pragma once

#include "windows/RegisterWindowDescription.h"

class QTableView;
class QWidget;

// The grid of an "All Read" frame and its cells, set up from the grid's description: one row
// per name, or `registerCount` rows when it lists no names; columns as wide as described; the
// arrows move among the cells while Tab leaves the grid; wide enough for every column, as far
// as the screen allows; its name columns frozen (RegisterGridView).
struct RegisterGrid
{
    QTableView *view;
    RegisterTableModel *model;

    // The model is the view's child, so both go with `parent`.
    static RegisterGrid make(QWidget *parent, const RegisterGridDescription &grid,
                             int registerCount);
};
