// The grid's inline editing: writing an editor's value into the cell it was opened on, closing
// editors, showing an editor over a frozen pane, and holding editing off for a moment.

#include "custom_widgets/clean_table_view.h"

#include "console.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/no_hover_delegate.h"
#include "custom_widgets/overlay_table_view.h"
#include "settings_values.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <exception>
#include <optional>

namespace {

QPersistentModelIndex recorded_index(const QWidget *editor)
{
    return editor->property(vork_index_property).value<QPersistentModelIndex>();
}

QString hint_number(QAbstractItemDelegate::EndEditHint hint)
{
    return QString::number(int(hint));
}

} // namespace

bool CleanTableView::_is_debug_enabled()
{
    try {
        return setting_truth(config_manager.get_setting(QStringLiteral("debug_mode_enabled"), false));
    } catch (...) {
        return false;
    }
}

QString CleanTableView::_debug_name() const
{
    return object_label(this);
}

void CleanTableView::_debug(const QString &line)
{
    if (_is_debug_enabled())
        print_line(QStringLiteral("[DEBUG] ") + line);
}

bool CleanTableView::_is_open_editor(const QWidget *editor) const
{
    const QPersistentModelIndex index = recorded_index(editor);
    return index.isValid() && indexWidget(index) == editor;
}

QList<QWidget *> CleanTableView::_open_editors() const
{
    QList<QWidget *> editors;
    for (const QWidget *surface : {viewport(), frozen_column_view->viewport(), frozen_row_view->viewport()}) {
        for (QWidget *child : surface->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (_is_open_editor(child))
                editors.append(child);
        }
    }
    return editors;
}

OverlayTableView *CleanTableView::_pane_covering(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (!frozen_column_view->isHidden() && index.column() == 0)
        return frozen_column_view;
    if (!frozen_row_view->isHidden() && index.row() == 0)
        return frozen_row_view;
    return nullptr;
}

QWidget *CleanTableView::_editor_surface(const QModelIndex &index) const
{
    OverlayTableView *pane = _pane_covering(index);
    return pane ? pane->viewport() : viewport();
}

bool CleanTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A key typed on a cell replaces its text: the editor opens with its whole text selected, and only
    // then gets the key. A line edit is opened selected already; an editable drop-down is not.
    const bool typed = trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress;
    if (!QTableView::edit(index, trigger, typed ? nullptr : event))
        return false;
    QWidget *editor = indexWidget(index);
    if (!editor)
        return true;
    _place_editor(editor, index);
    auto *combo = qobject_cast<QComboBox *>(editor);
    QLineEdit *line = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(editor);
    if (typed) {
        if (line)
            line->selectAll();
        QWidget *receiver = editor->focusProxy() ? editor->focusProxy() : editor;
        QCoreApplication::sendEvent(receiver, event);
    } else if (line) {
        // F2 and a double-click edit the text already there, as in a spreadsheet: the caret at its
        // end, so the next key adds to it instead of replacing it.
        line->deselect();
        line->end(false);
    }
    return true;
}

void CleanTableView::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    // The item view places every editor over its cell in the grid's viewport; those whose cell a pane
    // covers go back over the pane.
    for (QWidget *editor : _open_editors())
        _place_editor(editor, recorded_index(editor));
}

void CleanTableView::_place_editor(QWidget *editor, const QModelIndex &index)
{
    // A pane lies over the grid's viewport, so an editor of a cell it covers is shown in the pane's
    // viewport, over the pane's copy of the cell. It stays the grid's editor: the grid opened it, and
    // the grid writes and closes it.
    OverlayTableView *pane = _pane_covering(index);
    QWidget *surface = _editor_surface(index);
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    if (editor->parentWidget() == surface && !pane)
        return; // the item view has placed it already
    const bool had_focus = editor->hasFocus();
    const bool moved = editor->parentWidget() != surface;
    if (moved) {
        // Moving it hides it and takes its focus away, which its delegate would take for the user
        // leaving the editor, and commit and close it.
        if (delegate)
            editor->removeEventFilter(delegate);
        editor->setParent(surface);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = pane ? pane->visualRect(index) : visualRect(index);
    if (delegate)
        delegate->updateEditorGeometry(editor, option, index);
    else
        editor->setGeometry(option.rect);
    editor->setVisible(option.rect.isValid());
    if (had_focus && editor->isVisible())
        editor->setFocus();
    if (moved && delegate)
        editor->installEventFilter(delegate);
}

void CleanTableView::commitData(QWidget *editor)
{
    if (!editor)
        return;
    try {
        _debug(QStringLiteral("commitData called on view %1 (view_id=%2) for editor %3")
                   .arg(_debug_name(), _view_id, editor_label(editor)));

        // Each editor is written once, while it is open. The commit its delegate schedules for Return
        // or Enter arrives after the key handling has written and closed it.
        const QPersistentModelIndex recorded = recorded_index(editor);
        if (!recorded.isValid() && editor->property(vork_index_property).isValid()) {
            _debug(
                QStringLiteral("Could not resolve a valid index for manual commit; skipping setModelData"));
            return;
        }
        if (recorded.isValid() && indexWidget(recorded) != editor) {
            _debug(QStringLiteral("Editor %1 is already closed; skipping setModelData")
                       .arg(editor_label(editor)));
            return;
        }

        // The editor must live where the grid shows editors of its cell (its viewport, or the pane's
        // over a cell a pane covers), which is where the grid's own delegates create them.
        QWidget *surface = recorded.isValid() ? _editor_surface(recorded) : viewport();
        if (editor->parentWidget() != surface) {
            _debug(QStringLiteral("Reparenting editor %1 from %2 to %3")
                       .arg(editor_label(editor),
                            editor->parentWidget()
                                ? QString::fromLatin1(editor->parentWidget()->metaObject()->className())
                                : QStringLiteral("None"),
                            QString::fromLatin1(surface->metaObject()->className())));
            editor->setParent(surface);
        }

        // The recorded cell first: when Return finished the editor, the current cell has already
        // moved one row down by the time the value arrives.
        QAbstractItemModel *grid_model = model();
        QModelIndex target;
        if (grid_model && recorded.isValid() && recorded.row() < grid_model->rowCount(rootIndex()) &&
            recorded.column() < grid_model->columnCount(rootIndex()))
            target = grid_model->index(recorded.row(), recorded.column(), rootIndex());
        if (!target.isValid())
            target = currentIndex();
        if (!target.isValid() && editor->parentWidget()) {
            const QPoint centre = editor->parentWidget()->mapTo(this, editor->geometry().center());
            target = indexAt(viewport()->mapFrom(this, centre));
        }
        if (!target.isValid() || !grid_model) {
            _debug(
                QStringLiteral("Could not resolve a valid index for manual commit; skipping setModelData"));
            return;
        }

        QAbstractItemDelegate *delegate = itemDelegateForColumn(target.column());
        if (!delegate)
            delegate = itemDelegateForRow(target.row());
        if (!delegate)
            delegate = itemDelegateForIndex(target);
        if (!delegate)
            delegate = itemDelegate();
        if (!delegate)
            delegate = _base_delegate;
        std::optional<QStyledItemDelegate> fallback;
        if (!delegate)
            delegate = &fallback.emplace();
        try {
            delegate->setModelData(editor, grid_model, target);
        } catch (const std::exception &e) {
            _debug(QStringLiteral("Manual setModelData failed: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
        _debug(QStringLiteral("Successfully committed editor %1 on view %2 (manual path)")
                   .arg(editor_label(editor), _debug_name()));
    } catch (const std::exception &e) {
        _debug(QStringLiteral("Exception in commitData ownership check on %1: %2")
                   .arg(_debug_name(), QString::fromUtf8(e.what())));
    } catch (...) {
        _debug(QStringLiteral("Exception in commitData ownership check on %1: %2")
                   .arg(_debug_name(), QStringLiteral("unknown failure")));
    }
}

void CleanTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!editor)
        return;
    _debug(QStringLiteral("closeEditor called on %1: editor=%2 (%3), parent_chain=%4, hint=%5")
               .arg(_debug_name(), editor_label(editor),
                    QString::fromLatin1(editor->metaObject()->className()),
                    parent_chain(editor, 4, viewport()), hint_number(hint)));
    // An editor finished with Return is closed at once by the key handling; the close its delegate
    // scheduled arrives afterwards and finds nothing left to close.
    const QPersistentModelIndex recorded = recorded_index(editor);
    if (recorded.isValid() && indexWidget(recorded) != editor)
        return;
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Tab and Shift+Tab in an editor: written already, it closes and the cell to the right (left)
        // becomes current, without an editor of its own, as in a spreadsheet.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (currentIndex().isValid())
            _move_to(moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveRight : MoveLeft,
                                Qt::NoModifier),
                     false);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

QWidget *CleanTableView::_focused_inline_editor(QAbstractItemView **owner) const
{
    QWidget *editor = nullptr;
    QWidget *walker = QApplication::focusWidget();
    for (int i = 0; walker && i < 6; ++i, walker = walker->parentWidget()) {
        if (is_inline_editor_kind(walker))
            editor = walker;
    }
    if (!editor)
        return nullptr;
    if (qobject_cast<QLineEdit *>(editor) && qobject_cast<QComboBox *>(editor->parentWidget()))
        editor = editor->parentWidget();

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(const_cast<CleanTableView *>(this)),
                                    static_cast<QAbstractItemView *>(frozen_column_view),
                                    static_cast<QAbstractItemView *>(frozen_row_view)}) {
        if (within(editor->parentWidget(), 8, view, view->viewport())) {
            *owner = view;
            return editor;
        }
    }
    return nullptr;
}

void CleanTableView::_close_current_inline_editor()
{
    try {
        QAbstractItemView *owner = nullptr;
        QWidget *editor = _focused_inline_editor(&owner);
        if (!editor)
            return;
        if (owner == this)
            closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        else
            QMetaObject::invokeMethod(
                owner, "closeEditor", Q_ARG(QWidget *, editor),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::SubmitModelCache));
    } catch (...) {
        // The editor stays open; the key handling goes on.
    }
}

void CleanTableView::_finish_current_inline_editor()
{
    // Written before it is closed, so the cell holds the value as soon as the key is handled; the
    // commit the editor's delegate scheduled then finds the editor closed and writes nothing.
    QAbstractItemView *owner = nullptr;
    if (QWidget *editor = _focused_inline_editor(&owner); editor && owner == this && _is_open_editor(editor))
        commitData(editor);
    _close_current_inline_editor();
}

void CleanTableView::commit_open_editors()
{
    for (QWidget *editor : _open_editors()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CleanTableView::_on_delegate_commit(QWidget *editor)
{
    try {
        if (editor && within(editor, 8, this, viewport()))
            _debug(QStringLiteral("delegate.commitData on %1: editor=%2 (%3)")
                       .arg(_debug_name(), editor_label(editor),
                            QString::fromLatin1(editor->metaObject()->className())));
    } catch (...) {
    }
}

void CleanTableView::_on_delegate_close(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    try {
        if (editor)
            _debug(QStringLiteral("delegate.closeEditor on %1: editor=%2 (%3), hint=%4")
                       .arg(_debug_name(), editor_label(editor),
                            QString::fromLatin1(editor->metaObject()->className()), hint_number(hint)));
    } catch (...) {
    }
}

void CleanTableView::temporarily_disable_editing(int ms)
{
    if (_saved_edit_triggers)
        return;
    _saved_edit_triggers = editTriggers();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the grid: a grid destroyed during the hold takes the pending restore with it.
    QTimer::singleShot(ms, this, &CleanTableView::_restore_edit_triggers);
}

void CleanTableView::hold_editing(bool held)
{
    if (held) {
        _editing_held = true;
        if (!_saved_edit_triggers) {
            _saved_edit_triggers = editTriggers();
            setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
        return;
    }
    _editing_held = false;
    _restore_edit_triggers();
}

void CleanTableView::_restore_edit_triggers()
{
    if (!_saved_edit_triggers || _editing_held)
        return;
    setEditTriggers(*_saved_edit_triggers);
    _saved_edit_triggers.reset();
    // The keys typed meanwhile, in order, to the grid or to the editor the first of them opened. Keys
    // are only held while the grid has the focus; should it have lost it since, they follow it no more.
    std::vector<std::unique_ptr<QKeyEvent>> held = std::move(_held_keys);
    _held_keys.clear();
    const QPointer<CleanTableView> alive(this);
    for (const std::unique_ptr<QKeyEvent> &key : held) {
        if (!alive)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || (focus != this && !isAncestorOf(focus)))
            return;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                       ushort(key->count()));
        QCoreApplication::sendEvent(focus, &copy);
    }
}

bool CleanTableView::_hold_typed_key(QKeyEvent *event)
{
    if (!_saved_edit_triggers && _held_keys.empty())
        return false;
    // Once one key waits, every later one waits behind it, so they all arrive in the order typed.
    const bool starts_editing =
        (!event->text().isEmpty() && event->text().front().isPrint() &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) ||
        event->key() == Qt::Key_F2 || event->key() == Qt::Key_Backspace;
    if (_held_keys.empty() && !starts_editing)
        return false;
    _held_keys.push_back(std::make_unique<QKeyEvent>(
        event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
        event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count())));
    return true;
}
