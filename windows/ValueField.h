#pragma once

#include <QString>
#include <Qt>

class QLabel;
class QPushButton;
class QWidget;

// A bordered label used as a value field. It always shows plain text, whatever bytes a
// controller sends, so nothing received is ever taken as markup. Assistive technology reads its
// caption as its name (its buddy caption, or an accessible name where several captions make it
// up) and its shown text as its value.
QLabel *makeValueField(QWidget *parent, const QString &objectName,
                       Qt::Alignment alignment = Qt::AlignCenter);

// A push button that Enter never presses unless its own handler says so: Enter in a box
// presses the button of that box's frame, and nothing else.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text);

// A caption label for `field`, its buddy, so that screen readers and automation find the field
// by its caption.
QLabel *makeCaption(QWidget *parent, const QString &text, QWidget *field);
