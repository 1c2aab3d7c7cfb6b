#include "windows/RegisterGrid.h"

#include "windows/RegisterGridView.h"
#include "windows/WindowMetrics.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

RegisterGrid RegisterGrid::make(QWidget *parent, const RegisterGridDescription &g,
                                int registerCount)
{
    const int rows = g.names.isEmpty() ? registerCount : static_cast<int>(g.names.first().size());
    auto *view = new RegisterGridView(parent);
    auto *model = new RegisterTableModel(g.columns, static_cast<int>(g.names.size()), rows, view);
    for (int c = 0; c < g.names.size(); ++c)
        model->setTexts(c, 0, g.names[c]);

    view->setObjectName(QStringLiteral("MSFlexGrid1"));
    view->setAccessibleName(QStringLiteral("All Read"));
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    // The name columns stay in place while the values scroll sideways.
    view->setGridModel(model, model->nameColumns());
    // Tab leaves the grid, the arrows move among its cells: hundreds of cells are no trap.
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last column takes what the others leave, so no blank strip stands beside it.
    view->horizontalHeader()->setStretchLastSection(true);
    const int defaultWidth =
        view->fontMetrics().horizontalAdvance(QStringLiteral("Real Value")) + 40;
    int total = 0;
    for (int c = 0; c < g.columns.size(); ++c) {
        const int twips = c < g.columnTwips.size() ? g.columnTwips[c] : 0;
        const int width = twips > 0 ? twipsToPixelsX(parent, twips) : defaultWidth;
        view->setColumnWidth(c, width);
        total += width;
    }
    // Wide enough for every column, so the grid does not scroll sideways, unless the screen
    // is too small for that.
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    view->setMinimumWidth(
        std::min(total + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth(),
                 screenGeometryFor(parent).width() - 48));
    view->setMinimumHeight(7 * rowHeight);
    // The window opens tall enough for a good part of the rows, as far as a screen allows.
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    return {view, model};
}
