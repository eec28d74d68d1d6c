/*
 * Searches and rewrites the cells of the editor window's current grid, reading and writing each
 * text through the window and keeping no copy of its own. Find Next runs `_scan_from` from a
 * stored resume position, makes the hit the view's current cell and moves the position just past
 * it. Replace works on whatever cell the view has current, so it normally follows a Find Next.
 * Replace All ignores both position and current cell and hands a rewriting function to the window.
 * Hidden columns are left out of Find Next and Replace.
 */
#include "search_replace_dialog.h"

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/single_line_validator.h"
#include "editor_window.h"
#include "table_model.h"
#include "text_search.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

SearchReplaceDialog::SearchReplaceDialog(EditorWindow *parent_editor_)
    : QDialog(parent_editor_), parent_editor(parent_editor_)
{
    setWindowTitle(u"Search and Replace"_s);
    setModal(true);

    search_input = new QLineEdit(this);
    replace_input = new QLineEdit(this);
    case_sensitive = new QCheckBox(u"Case sensitive"_s, this);
    find_next_button = new QPushButton(u"Find Next"_s, this);
    replace_button = new QPushButton(u"Replace"_s, this);
    replace_all_button = new QPushButton(u"Replace All"_s, this);
    close_button = new QPushButton(u"Close"_s, this);
    // Return in either field finds the next match. A dialog's buttons are auto-default, which would
    // make the one clicked last the default while it keeps the focus, and the next Return run it.
    for (QPushButton *button : {find_next_button, replace_button, replace_all_button, close_button})
        button->setAutoDefault(false);
    find_next_button->setDefault(true);
    // What the fields hold goes into cells, which hold one line.
    keep_single_line(search_input);
    keep_single_line(replace_input);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Search for:"_s, this), 0, 0);
    layout->addWidget(search_input, 0, 1);
    layout->addWidget(new QLabel(u"Replace with:"_s, this), 1, 0);
    layout->addWidget(replace_input, 1, 1);
    layout->addWidget(case_sensitive, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {find_next_button, replace_button, replace_all_button, close_button})
        buttons->addWidget(button);
    layout->addLayout(buttons, 3, 0, 1, 2);

    connect(find_next_button, &QPushButton::clicked, this, &SearchReplaceDialog::find_next);
    connect(replace_button, &QPushButton::clicked, this, &SearchReplaceDialog::replace_current);
    connect(replace_all_button, &QPushButton::clicked, this, &SearchReplaceDialog::replace_all);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    resize(400, 150);
}

// Reads the field and the check box at each call, as `_replaced` does, so a cell that passes here
// is rewritten under the same search text and case rule.
bool SearchReplaceDialog::_matches(const QString &text) const
{
    return text_contains(text, search_input->text(), case_sensitive->isChecked());
}

QString SearchReplaceDialog::_replaced(const QString &text) const
{
    return replace_occurrences(text, search_input->text(), replace_input->text(),
                               case_sensitive->isChecked());
}

// Scans from the resume position to the end and, if that fails, once more over the whole table.
// With three columns and a single match at (1, 2), the first press leaves the position at (2, 0);
// the next finds nothing from there, wraps and lands on (1, 2) again.
void SearchReplaceDialog::find_next()
{
    const QString term = search_input->text();
    if (term.isEmpty() || !parent_editor->grid_model())
        return;
    if (_scan_from(current_row, current_col))
        return;
    // Past the end of the table: once more from its first cell, without a message.
    const bool from_start = current_row == 0 && current_col == 0;
    // Reset before the second scan, so that a failed search also leaves the next press starting at
    // the first cell. When the first scan already began there, it has covered everything and a
    // second would only repeat it.
    current_row = 0;
    current_col = 0;
    if (!from_start && _scan_from(0, 0))
        return;
    parent_editor->prompter().inform(u"Search"_s, u"'%1' not found."_s.arg(term));
}

// A hit changes the view's selection and the resume position; a miss changes neither. A start row
// at or past the end, as after a match in the last cell, simply scans nothing and returns false,
// which makes `find_next` wrap.
bool SearchReplaceDialog::_scan_from(int row, int col)
{
    const TableModel *model = parent_editor->grid_model();
    CleanTableView *view = parent_editor->tableView;
    if (!model || !view)
        return false;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    for (int r = std::max(row, 0); r < rows; ++r) {
        // Only the starting row begins at `col`; each later row begins at its first column.
        for (int c = r == row ? std::max(col, 0) : 0; c < columns; ++c) {
            // A cell out of sight is never found, so the next keys never edit a cell nobody sees.
            if (!parent_editor->grid_column_shown(c) ||
                !_matches(parent_editor->grid_text(r, c).value_or(QString())))
                continue;
            const QModelIndex index = model->index(r, c);
            // The hit becomes the current cell as well as the sole selection, because
            // `replace_current` takes its target from the view's current index.
            if (QItemSelectionModel *selection = view->selectionModel())
                selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            view->scrollTo(index);
            // Steps one cell on in reading order. With three columns, a match at (4, 1) gives (4,
            // 2), and one at (4, 2) gives (5, 0).
            current_row = c + 1 < columns ? r : r + 1;
            current_col = c + 1 < columns ? c + 1 : 0;
            return true;
        }
    }
    return false;
}

// Leaves the resume position alone. After a Find Next it already lies past this cell, so replacing
// "a" with "aa" does not make the next search stop at the text just inserted.
void SearchReplaceDialog::replace_current()
{
    CleanTableView *view = parent_editor->tableView;
    if (search_input->text().isEmpty() || !view)
        return;
    const QModelIndex index = view->currentIndex();
    // No current cell, a hidden column and a cell without text all end up as an empty optional, so
    // one test below covers them.
    const std::optional<QString> text = index.isValid() && parent_editor->grid_column_shown(index.column())
                                            ? parent_editor->grid_text(index.row(), index.column())
                                            : std::nullopt;
    if (!text || !_matches(*text))
        return;
    parent_editor->set_grid_text(index.row(), index.column(), _replaced(*text));
}

void SearchReplaceDialog::replace_all()
{
    const QString search = search_input->text();
    const QString replacement = replace_input->text();
    const bool exact_case = case_sensitive->isChecked();
    if (search.isEmpty() || !parent_editor->grid_model())
        return;
    // The function holds the local copies by reference, so it must not be kept or called after
    // this method returns.
    const qsizetype replace_count = parent_editor->rewrite_grid_texts(
        [&](const QString &text) { return replaced_if_found(text, search, replacement, exact_case); });
    if (replace_count > 0)
        parent_editor->prompter().inform(u"Replace All"_s,
                                         u"Replaced %1 occurrence(s)."_s.arg(replace_count));
    // Shown whatever the count was: when nothing was replaced, the matches may be in the rows or
    // columns left out.
    if (const QString note = _unsearched_note(); !note.isEmpty())
        parent_editor->statusBar()->showMessage(note);
}

QString SearchReplaceDialog::_unsearched_note() const
{
    const TableModel *model = parent_editor->grid_model();
    if (!model)
        return {};
    // Rows of the file less rows in the model: 100 in the file and 97 in the model give 3 hidden
    // by the filter.
    const qsizetype rows = qsizetype(model->file_row_count()) - model->rowCount();
    int columns = 0;
    for (int col = 0; col < model->columnCount(); ++col)
        columns += !parent_editor->grid_column_shown(col);
    QStringList parts;
    if (rows > 0)
        parts.append(u"%1 %2 hidden by the filter"_s.arg(rows).arg(rows == 1 ? u"row"_s : u"rows"_s));
    if (columns > 0)
        parts.append(u"%1 hidden %2"_s.arg(columns).arg(columns == 1 ? u"column"_s : u"columns"_s));
    // With 3 such rows and 1 hidden column the note reads "Replace All did not search 3 rows
    // hidden by the filter and 1 hidden column".
    return parts.isEmpty() ? QString() : u"Replace All did not search %1"_s.arg(parts.join(u" and "_s));
}
