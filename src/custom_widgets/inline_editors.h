#pragma once

// What the grid and the window need to know about inline cell editors and the views that own them.

#include <QString>

class QObject;
class QWidget;

/** The property holding the persistent index of the cell an inline editor was opened on. */
inline constexpr char vork_index_property[] = "_vork_index";

/**
 * Whether `object` is of a kind an inline cell editor can be: a combo box, line edit, spin box,
 * double spin box, date, time or date-time edit, or any subclass (Qt's own editors are private ones).
 */
bool is_inline_editor_kind(const QObject *object);

/** An object's name for diagnostic lines: its object name, else "{class}@{address in hex}". */
QString object_label(const QObject *object);

/** An editor's name for diagnostic lines: its object name, else its class name. */
QString editor_label(const QObject *editor);

/**
 * The class names of `widget`'s parent and its ancestors, nearest first, at most `limit`, joined by
 * " > ", "[viewport]" after the one that is `viewport`; "None" without a parent.
 */
QString parent_chain(const QWidget *widget, int limit, const QWidget *viewport = nullptr);

/** Whether `widget` or one of its ancestors, `limit` widgets at most (itself first), is `a` or `b`. */
bool within(const QWidget *widget, int limit, const QWidget *a, const QWidget *b);
