/*
 * Holds sixteen port names and rewrites their descriptions from the link folders and a cached list
 * of adapters. describe() redoes each item and then the selector's own text; a mere change of
 * selection just copies the chosen item's text.
 */
#include "app/PortSelector.h"

#include <QEvent>

PortSelector::PortSelector(QWidget *parent) : QComboBox(parent)
{
    for (int n = 1; n <= 16; ++n)
        addItem(QStringLiteral("COM%1").arg(n));
    // The adapter list is still empty here, so these first descriptions rest on the folders alone.
    describe();
    connect(this, &QComboBox::currentIndexChanged, this, &PortSelector::describeChosen);
}

void PortSelector::showPopup()
{
    m_adapters = knownAdapters();
    describe();
    QComboBox::showPopup();
}

bool PortSelector::event(QEvent *event)
{
    // Refreshed before the base class handles the event, so the tooltip that appears already has
    // the new text.
    if (event->type() == QEvent::ToolTip) {
        m_adapters = knownAdapters();
        describe();
    }
    return QComboBox::event(event);
}

void PortSelector::focusInEvent(QFocusEvent *event)
{
    describe();
    QComboBox::focusInEvent(event);
}

void PortSelector::describe()
{
    const QStringList folders = portFolders();
    for (int i = 0; i < count(); ++i) {
        const QString text = portDescription(i + 1, folders, m_adapters);
        setItemData(i, text, Qt::ToolTipRole);
        setItemData(i, text, Qt::AccessibleDescriptionRole);
    }
    describeChosen();
}

void PortSelector::describeChosen()
{
    const QString text = currentData(Qt::ToolTipRole).toString();
    setToolTip(text);
    setAccessibleDescription(text);
}
