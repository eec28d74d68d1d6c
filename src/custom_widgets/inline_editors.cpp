/*
 * Recognises widgets that can be inline cell editors, names objects for diagnostic lines and tests
 * where a widget sits in the parent hierarchy. The functions keep no state and accept a null
 * object or widget. Both walks up the parents stop at a limit given by the caller.
 */
#include "custom_widgets/inline_editors.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>

bool is_inline_editor_kind(const QObject *object)
{
    // QDateEdit and QTimeEdit are date-time edits.
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QLineEdit *>(object) ||
           qobject_cast<const QSpinBox *>(object) || qobject_cast<const QDoubleSpinBox *>(object) ||
           qobject_cast<const QDateTimeEdit *>(object);
}

QString object_label(const QObject *object)
{
    if (!object)
        return QStringLiteral("None");
    if (!object->objectName().isEmpty())
        return object->objectName();
    // The address tells apart unnamed objects of the same class.
    return QStringLiteral("%1@%2")
        .arg(QString::fromLatin1(object->metaObject()->className()))
        .arg(quintptr(object), 0, 16);
}

QString editor_label(const QObject *editor)
{
    if (!editor)
        return QStringLiteral("None");
    return editor->objectName().isEmpty() ? QString::fromLatin1(editor->metaObject()->className())
                                          : editor->objectName();
}

QString parent_chain(const QWidget *widget, int limit, const QWidget *viewport)
{
    QStringList names;
    // Starts at the parent, so the widget itself is neither listed nor counted against the limit.
    for (const QWidget *parent = widget ? widget->parentWidget() : nullptr; parent && names.size() < limit;
         parent = parent->parentWidget()) {
        QString name = QString::fromLatin1(parent->metaObject()->className());
        if (parent == viewport)
            name += QStringLiteral("[viewport]");
        names.append(name);
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(" > "));
}

bool within(const QWidget *widget, int limit, const QWidget *a, const QWidget *b)
{
    // The widget itself uses up the first step: a limit of 1 tests it alone. It is never null
    // inside the loop, so a null `a` or `b` matches nothing.
    for (int i = 0; widget && i < limit; ++i, widget = widget->parentWidget()) {
        if (widget == a || widget == b)
            return true;
    }
    return false;
}
