#include "windows/ValueField.h"

#include "windows/ValueFieldAccessible.h"

#include <QLabel>
#include <QPushButton>

QLabel *makeValueField(QWidget *parent, const QString &objectName, Qt::Alignment alignment)
{
    auto *field = new QLabel(parent);
    field->setObjectName(objectName);
    field->setTextFormat(Qt::PlainText);
    field->setFrameShape(QFrame::Panel);
    field->setFrameShadow(QFrame::Sunken);
    field->setAlignment(alignment | Qt::AlignVCenter);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty field keeps the height of one line of text.
    field->setMinimumHeight(field->fontMetrics().height() + 2 * field->frameWidth() + 4);
    ValueFieldAccessible::mark(field);
    return field;
}

QLabel *makeCaption(QWidget *parent, const QString &text, QWidget *field)
{
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(field);
    return caption;
}

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}
