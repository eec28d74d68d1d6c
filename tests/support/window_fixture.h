#pragma once

// A main window for widget tests: run in a scratch directory (its settings file included), asking its
// questions through a scripted prompter, with helpers to open tables and read the current document.

#include "custom_widgets/clean_table_view.h"
#include "editor_window.h"
#include "file_parser.h"
#include "scripted_prompter.h"
#include "table_model.h"
#include "test_support.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QtTest>

#include <memory>

/** The entry of `menu` or of its submenus, at any depth, whose text is `text`; none when there is none. */
inline QAction *find_menu_action(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = find_menu_action(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

class WindowFixture {
public:
    WindowFixture() = default;
    ~WindowFixture() { leave(); }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    /** Makes a new scratch directory the working directory, where the window reads its JSON files. */
    void enter()
    {
        leave();
        dir = std::make_unique<ScratchDir>();
        previous_dir_ = QDir::currentPath();
        QDir::setCurrent(dir->path());
    }

    /** Closes the window and goes back to the previous working directory. */
    void leave()
    {
        window.reset();
        if (!dir)
            return;
        QDir::setCurrent(previous_dir_);
        dir.reset();
    }

    /** Writes the settings file the window will read. */
    void write_settings(const QByteArray &settings_object)
    {
        write_bytes(dir->file(QStringLiteral("config.json")), "{\"settings\": " + settings_object + "}");
    }

    /** A shown, active window of `size` whose questions the scripted `prompter` answers. */
    EditorWindow &make_window(QSize size = {800, 600})
    {
        window = std::make_unique<EditorWindow>();
        auto scripted = std::make_unique<ScriptedPrompter>();
        prompter = scripted.get();
        window->set_prompter(std::move(scripted));
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        window->activateWindow();
        return *window;
    }

    /** Opens `name` holding `content` in the window and gives its grid the focus; the grid, or none. */
    CleanTableView *open_table(const QString &name, const QByteArray &content)
    {
        window->_load_file_path(dir->write(name, content));
        CleanTableView *view = window->tableView;
        if (view)
            view->setFocus();
        return view;
    }

    /** As open_table, then waits out the hold on editing that follows opening, so keys can start editing. */
    CleanTableView *open_table_for_editing(const QString &name, const QByteArray &content)
    {
        CleanTableView *view = open_table(name, content);
        if (!view || !QTest::qWaitFor([view] { return !view->_saved_edit_triggers; }, 5000))
            return nullptr;
        return view;
    }

    QModelIndex cell(int row, int col) const { return window->tableView->model()->index(row, col); }

    /** Makes (row, col) the current cell, selecting it alone. */
    void set_current(int row, int col) const
    {
        window->tableView->selectionModel()->setCurrentIndex(cell(row, col),
                                                             QItemSelectionModel::ClearAndSelect);
    }

    /** Selects the cells given as (row, col) pairs, the first becoming the current cell. */
    void select_cells(const QList<QPoint> &cells) const
    {
        QItemSelectionModel *selection = window->tableView->selectionModel();
        selection->clear();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QModelIndex index = cell(cells[i].x(), cells[i].y());
            if (i == 0)
                selection->setCurrentIndex(index, QItemSelectionModel::Select);
            else
                selection->select(index, QItemSelectionModel::Select);
        }
    }

    /** The current grid's texts, row by row as the grid shows them. */
    QList<QStringList> grid_rows() const
    {
        QList<QStringList> rows;
        const TableModel *model = window->grid_model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            QStringList texts;
            for (int col = 0; col < model->columnCount(); ++col)
                texts.append(window->grid_text(row, col).value_or(QString()));
            rows.append(texts);
        }
        return rows;
    }

    /** The current table's cells by the cell text rule, row by row ("" for no value). */
    QList<QStringList> table_rows() const
    {
        QList<QStringList> rows;
        const TableData &table = *window->data_frame;
        for (qsizetype row = 0; row < table.row_count(); ++row) {
            QStringList texts;
            for (qsizetype col = 0; col < table.column_count(); ++col)
                texts.append(cell_text(table.cell(row, col)));
            rows.append(texts);
        }
        return rows;
    }

    /** The current document's undoable entries as "row,col:old>new", oldest first. */
    QStringList undo_entries()
    {
        QStringList entries;
        for (const UndoCommand &entry : window->undo_stack().undo_stack)
            entries.append(QStringLiteral("%1,%2:%3>%4")
                               .arg(entry.row)
                               .arg(entry.col)
                               .arg(entry.old_value, entry.new_value));
        return entries;
    }

    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<EditorWindow> window;
    ScriptedPrompter *prompter = nullptr;

private:
    QString previous_dir_;
};
