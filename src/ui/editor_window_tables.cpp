// Work over every table: finding and replacing in all open tables or a folder's, the problems of a
// table, and showing a place in any table.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "locations_list.h"
#include "problems_pane.h"
#include "table_model.h"
#include "table_problems.h"
#include "tables_search.h"
#include "tables_search_pane.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStatusBar>

#include <memory>

using namespace Qt::StringLiterals;

// Finds and replaces text across tables, lists what the checks report, and jumps from a listed
// place to its cell. Searching and checking share one path: open editors are closed so typed text
// counts, the open tables are gathered, a cancellable task works on them, and its results fill a
// list and a summary. Activating a listed cell leads to go_to_table_cell, which opens the file if
// needed and offers to undo a filter or hidden column in the way. Replacing runs the search first,
// takes its matches from last_tables_found_, and edits the grids without saving. The panes are
// built on first use.
bool EditorWindow::go_to_table_cell(const QString &path, int row, int column)
{
    Document *document = documents_.document(path);
    if (!document) {
        // The outcome of the load is judged by looking the document up again: still none means the
        // file did not open, and nothing is moved.
        _load_file_path(path);
        document = documents_.document(path);
        if (!document)
            return false;
    }
    CleanTableView *view = document->view();
    if (!view)
        return false;
    _show_tab_of(view);
    const TableModel *model = grid_model();
    // The row is a row of the file, not of the grid, so it is checked against the file's row
    // count. The tab must also really have become current, since grid_model() is asked without
    // naming a document.
    if (current_document() != document || !model || row < 0 || row >= model->file_row_count() || column < 0 ||
        column >= model->columnCount())
        return false;
    // A negative grid row means the filter leaves this row out. The question counts rows from 1,
    // so row 0 is named as row 1.
    if (model->grid_row(row) < 0) {
        if (!prompter_->ask_yes_no(
                u"Show Cell"_s,
                u"The filter hides row %1 of %2.\n\nClear the filter to show it?"_s.arg(row + 1).arg(
                    QFileInfo(path).fileName()),
                Prompter::DefaultAnswer::Yes))
            return false;
        clear_filter();
        // Clearing the filter may change what the grid holds, so the model and the row's place are
        // both asked for again.
        model = grid_model();
        if (!model || model->grid_row(row) < 0)
            return false;
    }
    if (view->isColumnHidden(column)) {
        const QString name = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!prompter_->ask_yes_no(u"Show Cell"_s, u"The column “%1” is hidden.\n\nShow it?"_s.arg(name),
                                   Prompter::DefaultAnswer::Yes))
            return false;
        view->show_column_in_view(column);
    }
    // Text still being typed is written to its own cell before the current cell moves away from
    // it.
    view->commit_open_editors();
    // The file's row is turned into the grid's: with only file rows 4, 7 and 9 on show in that
    // order, file row 7 is grid row 1.
    view->_move_to(model->index(model->grid_row(row), column), false);
    view->setFocus();
    return true;
}

namespace {

// The places a list shows at most: beyond, the summary says how many more there are.
constexpr qsizetype kPlacesShown = 10000;

/** An open document's table as a search or a check reads it, taken on the window's thread. */
struct OpenTable {
    QString path;
    // Shared ownership keeps this table alive for as long as the task reads it, whatever its tab
    // does meanwhile.
    std::shared_ptr<const TableData> table;
    // The texts a grid shows in place of the table's own; without them a search would miss what
    // the user sees.
    ShownTexts shown;
    // Filled for a check only; a search leaves it empty.
    ColumnValueLists value_lists;
};

QString thousands_separated(qsizetype count)
{
    // The English locale is fixed so that numbers match the English sentences on every system:
    // 12345 gives “12,345”.
    return QLocale(QLocale::English).toString(qlonglong(count));
}

QString plural(qsizetype count, const QString &one, const QString &many)
{
    // Only a count of exactly 1 takes the singular: “1 match”, but “0 matches” and “12,000
    // matches”.
    return u"%1 %2"_s.arg(thousands_separated(count), count == 1 ? one : many);
}

} // namespace

void EditorWindow::_ensure_tables_panes()
{
    // The search dock stands for both panes, as they are made together; a second call must not
    // build or connect them again.
    if (tables_search_dock_)
        return;
    tables_search_pane_ = new TablesSearchPane(this);
    tables_search_dock_ = new QDockWidget(u"Find in Tables"_s, this);
    // QMainWindow tells docks apart by object name when it saves and restores a layout, so each
    // name must stay unique and unchanged.
    tables_search_dock_->setObjectName(u"tablesSearchDock"_s);
    tables_search_dock_->setWidget(tables_search_pane_);
    addDockWidget(Qt::BottomDockWidgetArea, tables_search_dock_);
    connect(tables_search_pane_, &TablesSearchPane::find_requested, this, &EditorWindow::_find_in_tables_now);
    connect(tables_search_pane_, &TablesSearchPane::replace_requested, this,
            &EditorWindow::_replace_in_tables);
    connect(tables_search_pane_, &TablesSearchPane::choose_folder_requested, this,
            &EditorWindow::_choose_search_folder);
    connect(tables_search_pane_->results, &LocationsList::location_activated, this,
            &EditorWindow::go_to_table_cell);

    problems_pane_ = new ProblemsPane(this);
    problems_dock_ = new QDockWidget(u"Problems"_s, this);
    problems_dock_->setObjectName(u"problemsDock"_s);
    problems_dock_->setWidget(problems_pane_);
    addDockWidget(Qt::BottomDockWidgetArea, problems_dock_);
    // Both docks share one place as tabs, which is why showing one also needs raise() to bring it
    // to the front.
    tabifyDockWidget(tables_search_dock_, problems_dock_);
    connect(problems_pane_, &ProblemsPane::check_current_requested, this, [this] { _check_problems(false); });
    connect(problems_pane_, &ProblemsPane::check_all_requested, this, [this] { _check_problems(true); });
    connect(problems_pane_->results, &LocationsList::location_activated, this,
            [this](const QString &path, int row, int column) {
                // A row of 0 or more is a cell. A negative row stands for the column's name, which
                // has no cell to go to; if that document is no longer open, nothing happens.
                if (row >= 0) {
                    go_to_table_cell(path, row, column);
                } else if (Document *document = documents_.document(path); document && document->view()) {
                    _show_tab_of(document->view()); // a column's name: the column itself
                    go_to_column(column);
                }
            });
    // A newly added dock would show with the window, so both stay hidden until one is asked for.
    tables_search_dock_->hide();
    problems_dock_->hide();
}

void EditorWindow::find_in_tables()
{
    _ensure_tables_panes();
    tables_search_dock_->show();
    tables_search_dock_->raise();
    tables_search_pane_->focus_search();
}

void EditorWindow::_choose_search_folder()
{
    _ensure_tables_panes();
    const QString folder = prompter_->existing_folder(u"Choose a folder of tables"_s);
    // An empty answer leaves the folder already set in the pane as it was.
    if (!folder.isEmpty())
        tables_search_pane_->set_folder(folder);
}

namespace {

/** What a Find in Tables found, in the open tables or a folder. */
struct TablesFound {
    std::vector<FileMatches> found;
    std::vector<SkippedFile> skipped;
    // Tables looked through, with or without a match; the summary reports it beside the number
    // that had one.
    qsizetype searched = 0;
};

} // namespace

void EditorWindow::_find_in_tables_now()
{
    _ensure_tables_panes();
    TablesSearchPane *pane = tables_search_pane_;
    // The pane's settings are copied once, so the search, the marking of matches and the summary
    // all use the same text and rules.
    const TableSearch search{pane->search_text(), pane->whole_cell(), pane->case_sensitive()};
    if (search.text.isEmpty()) {
        pane->set_summary(u"Type the text to find."_s);
        return;
    }
    _close_all_active_editors();
    // Emptied before the task starts, so a cancelled or failed search leaves no older matches for
    // _replace_in_tables to act on.
    last_tables_found_.clear();
    const QString folder = pane->folder();
    // The open tables are searched as their grids show them, edits included; in a folder, a table open
    // in a tab is searched in its tab too.
    std::vector<OpenTable> open;
    for (const Document *document : documents_.documents()) {
        // A document without a grid, or whose grid has another kind of model, is left out.
        const auto *model =
            document->view() ? qobject_cast<const TableModel *>(document->view()->model()) : nullptr;
        if (model)
            open.push_back({document->path(), model->table(), model->shown_text_overrides(), {}});
    }
    TablesFound result;
    // Progress in thousandths, atomic because the task writes it while the window may be reading
    // it.
    std::atomic<int> done{0};
    QString failure;
    const bool finished = _run_long_task(
        u"Find in Tables"_s,
        folder.isEmpty() ? u"Searching the open tables…"_s
                         : u"Searching the tables of %1…"_s.arg(QDir::toNativeSeparators(folder)),
        true,
        [&](const std::atomic<bool> &cancel) {
            // Listed under `path`: the folder's name for it, or the document's own.
            const auto search_open = [&](const OpenTable &table, const QString &path) {
                // The cancel flag goes into the search itself, so a large table need not be
                // finished first.
                std::vector<CellMatch> matches = find_in_table(*table.table, search, table.shown, &cancel);
                ++result.searched;
                if (!matches.empty())
                    result.found.push_back({path, table.table->columns(), std::move(matches)});
            };
            if (folder.isEmpty()) {
                for (size_t i = 0; i < open.size() && !cancel; ++i) {
                    search_open(open[i], open[i].path);
                    // With three tables open, the first one done gives 1000 * 1 / 3 = 333.
                    done = int(1000 * (i + 1) / open.size());
                }
                return;
            }
            const TableFiles files = collect_table_files({folder});
            result.skipped = files.skipped;
            // The files open in tabs, by their canonical paths.
            QHash<QString, const OpenTable *> open_by_path;
            // Canonical paths make two spellings of one file, such as a link and its target, meet
            // under the same key.
            for (const OpenTable &table : open)
                open_by_path.insert(QFileInfo(table.path).canonicalFilePath(), &table);
            QStringList on_disk;
            std::vector<std::pair<QString, const OpenTable *>> in_tabs;
            for (const QString &file : files.files) {
                // Each file goes to one of two lists, so a table open in a tab is not searched a
                // second time from disk, where its unsaved edits are absent.
                if (const OpenTable *tab = open_by_path.value(QFileInfo(file).canonicalFilePath()))
                    in_tabs.emplace_back(file, tab);
                else
                    on_disk.append(file);
            }
            for (const auto &[file, table] : in_tabs)
                search_open(*table, file);
            const qsizetype total = files.files.size();
            FilesSearch searched = search_table_files(
                on_disk, search, {},
                [&](qsizetype files_done, qsizetype) {
                    // Files in tabs are already done by now and count from the start: with 10
                    // files, 2 of them in tabs and 3 read from disk, this is 1000 * 5 / 10 = 500.
                    // The lower bound of 1 avoids dividing by zero.
                    done =
                        int(1000 * (files_done + qsizetype(in_tabs.size())) / std::max<qsizetype>(1, total));
                },
                &cancel);
            result.searched += searched.searched;
            for (FileMatches &file : searched.found)
                result.found.push_back(std::move(file));
            for (SkippedFile &skipped : searched.skipped)
                result.skipped.push_back(std::move(skipped));
            // In the order of the folder's listing, tabs included.
            std::stable_sort(result.found.begin(), result.found.end(),
                             [&](const FileMatches &a, const FileMatches &b) {
                                 return files.files.indexOf(a.path) < files.files.indexOf(b.path);
                             });
        },
        &failure, &done);
    // Partial results are dropped, and the list keeps what it showed before, since it is cleared
    // only further down.
    if (!finished) {
        pane->set_summary(u"The search was cancelled."_s);
        return;
    }
    if (!failure.isEmpty()) {
        prompter_->warn(u"Find in Tables"_s, u"The search could not be finished."_s, failure);
        return;
    }
    // A folder is remembered only once a search of it has run to the end.
    if (!folder.isEmpty())
        _remember_recent(folder, true);

    LocationsList *list = pane->results;
    // Repainting is held back while thousands of rows go in; every path from here must reach the
    // call that turns it on again.
    list->setUpdatesEnabled(false);
    list->clear();
    qsizetype matches = 0;
    qsizetype shown = 0;
    // Used only when a folder was chosen; open tables are labelled by file name alone.
    const QDir base(folder);
    for (const FileMatches &file : result.found) {
        // Counted in full before the limit applies, so the headings and the summary give true
        // totals even where places are left out.
        matches += qsizetype(file.matches.size());
        const QString label = folder.isEmpty() ? QFileInfo(file.path).fileName()
                                               : QDir::toNativeSeparators(base.relativeFilePath(file.path));
        QTreeWidgetItem *group = list->add_file(
            file.path,
            u"%1 — %2"_s.arg(label, plural(qsizetype(file.matches.size()), u"match"_s, u"matches"_s)));
        for (const CellMatch &match : file.matches) {
            // The count before this place is compared, so the 10,000th is listed and the 10,001st
            // is not. Only this file's loop ends: later files still get a heading with their
            // number of matches.
            if (shown++ >= kPlacesShown)
                break;
            const QString column =
                match.column < file.columns.size() ? file.columns[match.column] : QString();
            // The first occurrence is marked, as found by the search's own rule of letter case.
            const QList<std::pair<qsizetype, qsizetype>> ranges = match_ranges(match.text, search);
            // The list takes a start and a length: a range from 4 to 7 marks 3 characters from
            // position 4. Without a range nothing is marked.
            const auto [from, to] = ranges.isEmpty() ? std::pair<qsizetype, qsizetype>{0, 0} : ranges.first();
            list->add_place(group, match.row, match.column, column, match.text, from, to - from);
        }
    }
    // What was not searched: the files that failed, then, folded, the ones passed over as no tables.
    qsizetype failed = 0;
    qsizetype passed_over = 0;
    QTreeWidgetItem *failed_group = nullptr;
    QTreeWidgetItem *passed_over_group = nullptr;
    for (const SkippedFile &skipped : result.skipped) {
        // A reference to the pointer, so the heading made below for the first file of a kind is
        // found again by the next one.
        QTreeWidgetItem *&group = skipped.failed ? failed_group : passed_over_group;
        if (!group)
            group = list->add_file(QString(), skipped.failed ? u"Not searched"_s : u"Passed over"_s);
        list->add_note(group, u"%1: %2"_s.arg(QDir::toNativeSeparators(skipped.path), skipped.reason));
        ++(skipped.failed ? failed : passed_over);
    }
    if (passed_over_group) {
        // The heading can be completed only now that its files are counted.
        passed_over_group->setText(0, u"Passed over — %1"_s.arg(plural(passed_over, u"file"_s, u"files"_s)));
        passed_over_group->setExpanded(false);
        // After the files that failed, which matter more.
        if (failed_group)
            list->addTopLevelItem(list->takeTopLevelItem(list->indexOfTopLevelItem(passed_over_group)));
    }
    list->setUpdatesEnabled(true);

    // Reads, for example, “Found 12 matches in 3 tables of 40 searched.”
    QString summary = matches == 0 ? u"“%1” was not found in %2."_s.arg(
                                         search.text, plural(result.searched, u"table"_s, u"tables"_s))
                                   : u"Found %1 in %2 of %3 searched."_s.arg(
                                         plural(matches, u"match"_s, u"matches"_s),
                                         plural(qsizetype(result.found.size()), u"table"_s, u"tables"_s),
                                         thousands_separated(result.searched));
    if (matches > kPlacesShown)
        summary += u" The first %1 are listed."_s.arg(thousands_separated(kPlacesShown));
    if (failed > 0)
        summary += u" %1 could not be searched (listed below)."_s.arg(plural(failed, u"file"_s, u"files"_s));
    pane->set_summary(summary);
    // Kept for _replace_in_tables, which plans its changes from these matches; the list was filled
    // first because the move empties the result.
    last_tables_found_ = std::move(result.found);
}

void EditorWindow::_replace_in_tables()
{
    _ensure_tables_panes();
    TablesSearchPane *pane = tables_search_pane_;
    const TableSearch search{pane->search_text(), pane->whole_cell(), pane->case_sensitive()};
    if (search.text.isEmpty()) {
        pane->set_summary(u"Type the text to find and its replacement."_s);
        return;
    }
    // The changes are those of the matches a search finds now, every match of each file, listed or not.
    _find_in_tables_now();
    // Taken out of the member, so the matches are used for this one replacement and not held on to
    // while tables open and change.
    const std::vector<FileMatches> found = std::move(last_tables_found_);
    last_tables_found_.clear();
    std::vector<FileReplacement> files;
    for (const FileMatches &file : found) {
        // A file whose matches would all keep their text gives no changes and is not offered.
        FileReplacement replacement = plan_replacement(file, search, pane->replacement());
        if (!replacement.changes.empty())
            files.push_back(std::move(replacement));
    }
    if (files.empty()) {
        pane->set_summary(u"Nothing to replace: no cell would change."_s);
        return;
    }
    // The answer runs parallel to the files: one list for each, with one yes or no for each
    // change. No answer at all ends here with nothing changed.
    const std::optional<std::vector<std::vector<bool>>> kept = prompter_->choose_replacements(files);
    if (!kept)
        return;
    qsizetype cells = 0;
    qsizetype tables = 0;
    qsizetype changed_meanwhile = 0;
    for (size_t f = 0; f < files.size() && f < kept->size(); ++f) {
        const FileReplacement &file = files[f];
        const std::vector<bool> &keep = (*kept)[f];
        // Checked before loading, so a file that is refused, or has no change kept, is not opened
        // in a tab.
        if (file.refusal || std::none_of(keep.begin(), keep.end(), [](bool k) { return k; }))
            continue;
        Document *document = documents_.document(file.path);
        // Files found in a folder may not be open yet; they are opened here, since changes are
        // made in grids and not on disk.
        if (!document) {
            _load_file_path(file.path);
            document = documents_.document(file.path);
        }
        if (!document || !document->view())
            continue;
        _show_tab_of(document->view());
        const TableModel *model = grid_model();
        // The edits below name no document, so they may go ahead only when this file's own grid is
        // the current one.
        if (current_document() != document || !model)
            continue;
        qsizetype in_file = 0;
        for (size_t c = 0; c < file.changes.size() && c < keep.size(); ++c) {
            const CellChange &change = file.changes[c];
            if (!keep[c])
                continue;
            // The cell must still exist and show the text the search saw. If “cat” was found but
            // the cell now shows “dog”, it is left alone and counted for the note. The bounds come
            // first, so no text is asked for outside the table.
            if (change.row >= model->file_row_count() || change.column >= model->columnCount() ||
                model->shown_text(int(change.row), int(change.column)) != change.old_text) {
                ++changed_meanwhile;
                continue;
            }
            // The row is given as a row of the file, so a filter or a changed order of the grid
            // does not send the text to another cell.
            in_file += set_grid_text(FileRow{int(change.row)}, int(change.column), change.new_text);
        }
        cells += in_file;
        // Adds 1 only if at least one cell of this table was replaced.
        tables += in_file > 0;
    }
    QString note = u"Replaced %1 in %2; save them to write the files."_s.arg(
        plural(cells, u"cell"_s, u"cells"_s), plural(tables, u"table"_s, u"tables"_s));
    if (changed_meanwhile > 0)
        note += u" %1 had changed since the search and stayed as they were."_s.arg(
            plural(changed_meanwhile, u"cell"_s, u"cells"_s));
    print_line(note);
    statusBar()->showMessage(note);
    pane->set_summary(note);
}

void EditorWindow::show_problems()
{
    _ensure_tables_panes();
    problems_dock_->show();
    problems_dock_->raise();
    _check_problems(false);
}

void EditorWindow::_check_problems(bool all_open)
{
    _ensure_tables_panes();
    // Typed text must be in the grids before they are read, or the check would judge the old
    // values.
    _close_all_active_editors();
    std::vector<OpenTable> tables;
    for (const Document *document : documents_.documents()) {
        if (!all_open && document != current_document())
            continue;
        const auto *model =
            document->view() ? qobject_cast<const TableModel *>(document->view()->model()) : nullptr;
        if (!model)
            continue;
        QStringList names = model->table()->columns();
        // Value lists are gathered here, before the task starts, so the task reads only what this
        // vector holds.
        tables.push_back({document->path(), model->table(), model->shown_text_overrides(),
                          column_value_lists(unique_column_values, document->path(), names)});
    }
    if (tables.empty()) {
        problems_pane_->set_summary(u"Open a table to check it."_s);
        return;
    }
    // One slot for each table at the same index, made in advance, so the task only fills slots and
    // the vector does not grow.
    std::vector<std::vector<TableProblem>> problems(tables.size());
    std::atomic<int> done{0};
    const bool finished = _run_long_task(
        u"Check for Problems"_s,
        u"Checking %1…"_s.arg(plural(qsizetype(tables.size()), u"table"_s, u"tables"_s)), true,
        [&](const std::atomic<bool> &cancel) {
            // Cancelling is looked at between tables only: the table being checked is finished
            // first.
            for (size_t i = 0; i < tables.size() && !cancel; ++i) {
                problems[i] = table_problems(*tables[i].table, tables[i].value_lists, tables[i].shown);
                done = int(1000 * (i + 1) / tables.size());
            }
        },
        nullptr, &done);
    if (!finished) {
        problems_pane_->set_summary(u"The check was cancelled."_s);
        return;
    }
    LocationsList *list = problems_pane_->results;
    list->setUpdatesEnabled(false);
    list->clear();
    qsizetype count = 0;
    qsizetype with_problems = 0;
    qsizetype shown = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        // Tables without problems get no heading; they count only in the summary.
        if (problems[i].empty())
            continue;
        ++with_problems;
        count += qsizetype(problems[i].size());
        const QString name = QFileInfo(tables[i].path).fileName();
        QTreeWidgetItem *group = list->add_file(
            tables[i].path,
            u"%1 — %2"_s.arg(name, plural(qsizetype(problems[i].size()), u"problem"_s, u"problems"_s)));
        for (const TableProblem &problem : problems[i]) {
            // The same limit as for a search: totals stay complete while places beyond it are not
            // listed.
            if (shown++ >= kPlacesShown)
                break;
            list->add_place(group, problem.row, problem.column, tables[i].table->column_name(problem.column),
                            problem.what);
        }
    }
    list->setUpdatesEnabled(true);
    // A single table is called by its file name, several by their number, as in “12 problems in 2
    // tables of 5 tables.”
    const QString checked = tables.size() == 1 ? QFileInfo(tables.front().path).fileName()
                                               : plural(qsizetype(tables.size()), u"table"_s, u"tables"_s);
    QString summary = count == 0
                          ? u"No problems found in %1."_s.arg(checked)
                          : u"%1 in %2 of %3."_s.arg(plural(count, u"problem"_s, u"problems"_s),
                                                     plural(with_problems, u"table"_s, u"tables"_s), checked);
    if (count > kPlacesShown)
        summary += u" The first %1 are listed."_s.arg(thousands_separated(kPlacesShown));
    problems_pane_->set_summary(summary);
}
