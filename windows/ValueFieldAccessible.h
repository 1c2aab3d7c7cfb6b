#pragma once

#include <QAccessibleWidget>

class QLabel;

// What assistive technology learns of a value field: its caption as its name (the accessible
// name given to it, or else the caption whose buddy it is), the text it shows as its value and
// as its read-only text, and for a cell that lights up, whether it is lit. A plain label would
// give its shown text as its name, and a field read out by its value alone says nothing of
// which value it is. The text interface is what Linux screen readers read: Qt's bridge to the
// accessibility bus exports no value text, only a text interface.
class ValueFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueFieldAccessible(QLabel *field);

    void *interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface: the shown text, never selected, with no cursor of its own.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Installed once, before the first value field is made.
    static void installFactory();
    // Marks `field` as a value field, so that the factory above serves it.
    static void mark(QLabel *field);
    // The lit state of a cell, as the colour shows it.
    static void setLit(QLabel *field, bool lit);

private:
    QLabel *field() const;
    // Where the shown text starts in the field, by its alignment.
    int textLeft() const;
};
