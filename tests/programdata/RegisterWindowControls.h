#pragma once

#include "Controls.h"
#include "link/Exchange.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// Reaching the controls of a register window by their names, as the tests of the pattern and
// segment windows do.
namespace RegisterWindowControls {

// The caption label that names `field`.
inline QString captionOf(QWidget &window, QWidget *field)
{
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label->text();
    }
    return {};
}

inline QRect geometryIn(QWidget &window, QWidget *control)
{
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

inline void setText(QWidget &w, const char *box, const QString &text)
{
    child<QLineEdit>(w, QString::fromLatin1(box))->setText(text);
}

inline QString text(QWidget &w, const char *field)
{
    return child<QLabel>(w, QString::fromLatin1(field))->text();
}

inline void click(QWidget &w, const QString &button)
{
    child<QPushButton>(w, button)->click();
}

// Grid row `row` stands for register `row`; row 0 is the header.
inline QString cell(QWidget &w, int row, int column)
{
    const QAbstractItemModel *model = child<QTableView>(w, QStringLiteral("MSFlexGrid1"))->model();
    return model->index(row - 1, column).data().toString();
}

inline Exchange &exchangeOf(QWidget &w)
{
    return *child<Exchange>(w, QString());
}

} // namespace RegisterWindowControls
