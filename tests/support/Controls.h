#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QAbstractButton;

// The control called `name` inside `window`; the test run stops when there is none, since every
// later step would only fail less clearly.
template <typename T> T *child(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(window.objectName()));
    return found;
}

// Picks the item with `text` as a user does, so that the selector's pick handlers run.
void pick(QComboBox *box, const QString &text);

// In the main window: picks COM`portNumber` and presses "Port Open".
void openMainWindowPort(QWidget &mainWindow, int portNumber);

// Clicks `button`, which opens a modal window, runs `steps` on that window once it is up, and
// closes it unless `steps` did. Returns whether a modal window came up.
bool inModalWindow(QAbstractButton *button, const std::function<void(QWidget &window)> &steps);
