/*
 * Gives marked labels an accessible interface of their own, made by a factory that Qt asks when an
 * object needs one. mark() installs that factory and sets a property on the label, and the factory
 * serves a label only if it finds that property set. setLit() keeps a second property, which
 * state() reads back. The interface stores no text, so every query slices or measures what the
 * label shows at that moment.
 */
#include "windows/ValueFieldAccessible.h"

#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace {
constexpr char ValueFieldProperty[] = "vq742ValueField";
constexpr char LitProperty[] = "vq742Lit";

// Null lets Qt go on to its other factories, so unmarked labels and other widgets keep their usual
// interface.
QAccessibleInterface *valueFieldFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(ValueFieldProperty).toBool())
        return new ValueFieldAccessible(label);
    return nullptr;
}
} // namespace

ValueFieldAccessible::ValueFieldAccessible(QLabel *field)
    : QAccessibleWidget(field, QAccessible::StaticText)
{}

QLabel *ValueFieldAccessible::field() const
{
    return static_cast<QLabel *>(widget());
}

void *ValueFieldAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The cast has to happen before the conversion to void *: the text interface is the second
    // base, so its address differs from that of the whole object.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString ValueFieldAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // The caption, never the shown text: QAccessibleWidget finds the buddy caption.
        return QAccessibleWidget::text(QAccessible::Name);
    case QAccessible::Value:
        return field()->text();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State ValueFieldAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    // A property never set reads as invalid, so a field that has not been through setLit() is not
    // announced as checkable, while an unlit cell is checkable and unchecked.
    const QVariant lit = field()->property(LitProperty);
    if (lit.isValid()) {
        s.checkable = true;
        s.checked = lit.toBool();
    }
    return s;
}

void ValueFieldAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int ValueFieldAccessible::selectionCount() const
{
    return 0;
}

void ValueFieldAccessible::addSelection(int, int) {}

void ValueFieldAccessible::removeSelection(int) {}

void ValueFieldAccessible::setSelection(int, int, int) {}

int ValueFieldAccessible::cursorPosition() const
{
    return 0;
}

void ValueFieldAccessible::setCursorPosition(int) {}

// Offsets outside the text are clamped. With "12.5" shown, 1 and -1 give "2.5", while 3 and 2 give
// an empty string.
QString ValueFieldAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = field()->text();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
    // -1 stands for the end of the text.
    if (endOffset < 0 || endOffset > shown.size())
        endOffset = static_cast<int>(shown.size());
    return endOffset > startOffset ? shown.mid(startOffset, endOffset - startOffset) : QString();
}

int ValueFieldAccessible::characterCount() const
{
    return static_cast<int>(field()->text().size());
}

int ValueFieldAccessible::textLeft() const
{
    const QLabel *label = field();
    const QRect contents = label->contentsRect();
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const Qt::Alignment h = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    // QRect::right() is the last pixel inside, hence the + 1: contents from 2, 100 wide, with text
    // of 40 and no indent start at 101 + 1 - 40 = 62. A negative indent, QLabel's automatic one,
    // counts as 0.
    if (h & Qt::AlignRight)
        return contents.right() + 1 - std::max(label->indent(), 0) - width;
    if (h & Qt::AlignHCenter)
        return contents.left() + (contents.width() - width) / 2;
    return contents.left() + std::max(label->indent(), 0);
}

QRect ValueFieldAccessible::characterRect(int offset) const
{
    const QLabel *label = field();
    const QString shown = label->text();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QFontMetrics metrics = label->fontMetrics();
    const int x = textLeft() + metrics.horizontalAdvance(shown.left(offset));
    const int y = label->contentsRect().center().y() - metrics.height() / 2;
    const QRect local(x, y, metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    return QRect(label->mapToGlobal(local.topLeft()), local.size());
}

int ValueFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    const QLabel *label = field();
    const QString shown = label->text();
    const QFontMetrics metrics = label->fontMetrics();
    const int x = label->mapFromGlobal(point).x() - textLeft();
    // Compares x with the width of ever longer prefixes: with characters 8 pixels wide, x = 17
    // passes 8 and 16 and stops at 24, giving offset 2. A point left of the text gives -1 in the
    // first round.
    for (int i = 0; i < shown.size(); ++i) {
        if (x < metrics.horizontalAdvance(shown.left(i + 1)))
            return x < 0 ? -1 : i;
    }
    return -1;
}

void ValueFieldAccessible::scrollToSubstring(int, int) {}

QString ValueFieldAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run of plain text without attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void ValueFieldAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&valueFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ValueFieldAccessible::mark(QLabel *field)
{
    installFactory();
    field->setProperty(ValueFieldProperty, true);
}

void ValueFieldAccessible::setLit(QLabel *field, bool lit)
{
    // An unset property also converts to false, so without the validity test a first setLit(field,
    // false) would be dropped and the cell never become checkable.
    if (field->property(LitProperty).toBool() == lit && field->property(LitProperty).isValid())
        return;
    field->setProperty(LitProperty, lit);
    // The event names which state changed, not its new value, so checked is true here even when
    // the cell goes dark. The property is set first so that state() already answers with the new
    // value.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(field, changed);
    QAccessible::updateAccessibility(&event);
}
