#include "windows/ValueFieldAccessible.h"

#include <QLabel>

namespace {
constexpr char ValueFieldProperty[] = "vq742ValueField";
constexpr char LitProperty[] = "vq742Lit";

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
    const QVariant lit = field()->property(LitProperty);
    if (lit.isValid()) {
        s.checkable = true;
        s.checked = lit.toBool();
    }
    return s;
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
    if (field->property(LitProperty).toBool() == lit && field->property(LitProperty).isValid())
        return;
    field->setProperty(LitProperty, lit);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(field, changed);
    QAccessible::updateAccessibility(&event);
}
