#include "windows/ValueField.h"

#include "windows/ValueFieldAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// A selectable label lays out and paints its text as a rich-text document, several times the
// cost of a plain one, and a window shows dozens of fields that change with every reply. So a
// field is selectable while the pointer is over it, and stays so while it holds a selection,
// so that the text can be copied.
class SelectableOnHover : public QObject
{
public:
    explicit SelectableOnHover(QLabel *field) : QObject(field), m_field(field)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        else if (event->type() == QEvent::Leave && !m_field->hasSelectedText())
            m_field->setTextInteractionFlags(Qt::NoTextInteraction);
        return false;
    }

private:
    QLabel *m_field;
};

// Return (or Enter) on a focused button presses it, as Space does: Windows users expect it.
// The button is no default button, so Enter in a box still presses only its frame's button.
class PressOnReturn : public QObject
{
public:
    explicit PressOnReturn(QPushButton *button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};
} // namespace

QLabel *makeValueField(QWidget *parent, const QString &objectName, Qt::Alignment alignment)
{
    auto *field = new QLabel(parent);
    field->setObjectName(objectName);
    field->setTextFormat(Qt::PlainText);
    field->setFrameShape(QFrame::Panel);
    field->setFrameShadow(QFrame::Sunken);
    field->setAlignment(alignment | Qt::AlignVCenter);
    new SelectableOnHover(field);
    // An empty field keeps the height of one line of text.
    field->setMinimumHeight(field->fontMetrics().height() + 2 * field->frameWidth() + 4);
    ValueFieldAccessible::mark(field);
    return field;
}

void showValue(QLabel *field, const QString &text)
{
    const QString before = field->text();
    if (before == text)
        return;
    field->setText(text);
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent event(field, 0, before, text);
    QAccessible::updateAccessibility(&event);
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
    new PressOnReturn(button);
    return button;
}
