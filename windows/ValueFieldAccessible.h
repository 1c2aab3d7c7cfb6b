#pragma once

#include <QAccessibleWidget>

class QLabel;

// What assistive technology learns of a value field: its caption as its name (the accessible
// name given to it, or else the caption whose buddy it is), the text it shows as its value, and
// for a cell that lights up, whether it is lit. A plain label would give its shown text as its
// name, and a field read out by its value alone says nothing of which value it is.
class ValueFieldAccessible : public QAccessibleWidget
{
public:
    explicit ValueFieldAccessible(QLabel *field);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // Installed once, before the first value field is made.
    static void installFactory();
    // Marks `field` as a value field, so that the factory above serves it.
    static void mark(QLabel *field);
    // The lit state of a cell, as the colour shows it.
    static void setLit(QLabel *field, bool lit);

private:
    QLabel *field() const;
};
