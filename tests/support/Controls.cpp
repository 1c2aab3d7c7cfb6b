/*
 * Drives widgets from tests through their own signals, so that the slots behind them run as they
 * would for a user; a missing item stops the test run.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

void pick(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index < 0)
        qFatal("no item %s in %s", qPrintable(text), qPrintable(box->objectName()));
    box->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so it is
    // emitted by hand.
    emit box->activated(index);
}

void openMainWindowPort(QWidget &mainWindow, int portNumber)
{
    pick(child<QComboBox>(mainWindow, QStringLiteral("cmbPort")),
         QStringLiteral("COM%1").arg(portNumber));
    child<QAbstractButton>(mainWindow, QStringLiteral("cmdPortOpen"))->click();
}

bool inModalWindow(QAbstractButton *button, const std::function<void(QWidget &window)> &steps)
{
    bool ran = false;
    // A timer of this call's own, so that nothing is left pending when no window opens.
    QTimer whenUp;
    whenUp.setSingleShot(true);
    QObject::connect(&whenUp, &QTimer::timeout, button, [&] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        ran = true;
        steps(*window);
        window->close();
    });
    // A modal exec() holds click() in an event loop of its own. The zero timer fires inside that
    // loop, so ran is set before click() returns.
    whenUp.start(0);
    button->click();
    return ran;
}
