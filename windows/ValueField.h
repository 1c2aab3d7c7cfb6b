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

// Shows `text` in a value field and, when it differs from what was shown, tells assistive
// technology what changed, so that a reader speaks the value a reply brought.
void showValue(QLabel *field, const QString &text);

// A push button that Return or Enter presses when it has the focus, as Space does, and that is
// never pressed for Enter in another control: Enter in a box presses the button of that box's
// frame, and nothing else.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text);

// A caption label for `field`, its buddy, so that screen readers and automation find the field
// by its caption.
QLabel *makeCaption(QWidget *parent, const QString &text, QWidget *field);
