#pragma once

#include "windows/RegisterWindowDescription.h"

#include <QByteArrayView>

class QLabel;
class QLineEdit;

// The two text windows as descriptions: "RTD" reads one text or all of them into a grid, "WTD"
// reads and writes one. Both take the number of pattern names from the firmware when they
// open, and both read "RegNo" the same way: below 1 or above the highest text register, an
// empty box or one without a number among them, it is refused with the range.
RegisterWindowDescription textReaderDescription(double firmwareVersion);
RegisterWindowDescription textWriterDescription(double firmwareVersion);

// Shows the text of a one-text reply in `field`, without its zero characters; a block that
// stops before the text's end shows nothing and is not read past its end.
void showOneText(QLabel *field, QByteArrayView block);

// Text fields read from the left, as the grid's texts do, and are wide enough for a text of
// the widest characters, so that a whole name is seen. `writeValue` may be null.
void fitTextFields(QLabel *readValue, QLineEdit *writeValue);
