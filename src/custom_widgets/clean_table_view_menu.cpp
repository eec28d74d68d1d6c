// The grid's context menu and the questions its entries ask before raising their requests.

#include "custom_widgets/clean_table_view.h"

#include "console.h"
#include "custom_widgets/prompter.h"
#include "number_syntax.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>

#include <nlohmann/json.hpp>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// The conditional prompt offers these words as they stand, and the Math Operations submenu pairs
// them by position with its own labels. A change of order or number here needs the same change in
// math_texts.
const QStringList math_operations = {u"multiply"_s, u"divide"_s,    u"add"_s,
                                     u"subtract"_s, u"increment"_s, u"decrement"_s};

/** The text of column `column`'s header as the grid shows it, or its position when it has none. */
QString header_text(const QAbstractItemModel *model, int column)
{
    // Only an invalid variant counts as no header; an empty header text is returned empty. The
    // position counts from 0, so the first column without a header reads "0".
    const QVariant text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    return text.isValid() ? text.toString() : QString::number(column);
}

/** The request as one line of JSON, members in the record's order; no operand shows as null. */
QString describe(const ConditionalMathRequest &request)
{
    // The ordered variant keeps members as they are inserted; the plain json type would sort them
    // by key.
    nlohmann::ordered_json record;
    record["condition"] = request.condition.toStdString();
    record["operation"] = request.operation.toStdString();
    // A default-constructed value is JSON null. An increment of columns 0 and 2 gives
    // {"condition":"a > 1","operation":"increment","operand":null,"target_columns":[0,2]}.
    record["operand"] = request.operand ? nlohmann::ordered_json(*request.operand) : nlohmann::ordered_json();
    // Made an array before the loop, so that an empty list is written as [] and not as null.
    record["target_columns"] = nlohmann::ordered_json::array();
    for (int column : request.target_columns)
        record["target_columns"].push_back(column);
    return QString::fromStdString(record.dump());
}

} // namespace

void CleanTableView::set_prompter_source(std::function<Prompter &()> source)
{
    // The source is called again for each _prompter() call, so it takes effect at once, even after
    // a dialog prompter was made. An empty function brings the view's own prompter back.
    _prompter_source = std::move(source);
}

Prompter &CleanTableView::_prompter()
{
    // The source keeps ownership of what it returns. The object must outlive a whole run of
    // questions, since _prompt_conditional_math holds the reference across several of them.
    if (_prompter_source)
        return _prompter_source();
    // Made at the first question and kept for the later ones.
    if (!_own_prompter)
        _own_prompter = make_dialog_prompter(this);
    return *_own_prompter;
}

void CleanTableView::show_context_menu(const QPoint &position)
{
    // The position is in viewport coordinates, as indexAt expects, while the menu opens at a
    // screen position. Over empty space the index is invalid, which the menu takes as "no cell".
    _exec_context_menu(indexAt(position), viewport()->mapToGlobal(position));
}

void CleanTableView::_exec_context_menu(const QModelIndex &cell, const QPoint &global)
{
    // The menu lives for one opening: exec returns once it has closed, and the pointer then
    // deletes it with its submenus and entries.
    const std::unique_ptr<QMenu> menu = _build_context_menu(cell);
    menu->exec(global);
}

bool CleanTableView::_selection_holds_numbers() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return false;
    const QModelIndexList cells = selection->selectedIndexes();
    // all_of is true for an empty list, so emptiness is tested first. One cell that is not a
    // number makes the whole answer false: "3", "4.5", "abc" gives false.
    return !cells.isEmpty() && std::all_of(cells.cbegin(), cells.cend(), [](const QModelIndex &cell) {
        // The shown text decides, not the type of the value stored in the model.
        return parse_text_number(cell.data(Qt::DisplayRole).toString()).kind != TextNumber::NotANumber;
    });
}

// Enabled states are worked out once, while building, from the selection, clipboard and cell of
// that moment. The cell is the one under the pointer and need not be selected: the colour, Select
// Row and Select Column entries act on it, while the other requests carry no position.
std::unique_ptr<QMenu> CleanTableView::_build_context_menu(const QModelIndex &cell)
{
    auto menu = std::make_unique<QMenu>(this);
    const bool has_selection = selectionModel() && selectionModel()->hasSelection();
    // The clipboard may have no data object at all, hence the null test before its text is read.
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    const bool has_clipboard_text = clipboard && clipboard->hasText() && !clipboard->text().isEmpty();
    const bool has_cell = cell.isValid();

    // Adds one entry to the menu or to a submenu. The helper holds the local menu pointer by
    // reference, so it can be used only until that pointer is returned.
    auto add = [&menu](QMenu *to, const QString &text, bool enabled, auto &&action,
                       const QKeySequence &shortcut = {}) {
        QAction *entry = to->addAction(text);
        entry->setShortcut(shortcut);
        entry->setEnabled(enabled);
        // The top menu is the context object even for submenu entries, so the connections end when
        // it is deleted.
        QObject::connect(entry, &QAction::triggered, menu.get(), action);
        return entry;
    };

    add(
        menu.get(), u"&Copy"_s, has_selection, [this] { emit copy_requested(); }, QKeySequence::Copy);
    add(
        menu.get(), u"Cu&t"_s, has_selection, [this] { emit cut_requested(); }, QKeySequence::Cut);
    add(
        menu.get(), u"&Paste"_s, has_clipboard_text, [this] { emit paste_requested(); }, QKeySequence::Paste);
    // Without a cell there is no column to colour, and the colour menus are left out, where the
    // other entries that need a cell are shown disabled.
    if (has_cell)
        _add_colour_menus(*menu, cell.column());
    menu->addSeparator();

    add(
        menu.get(), u"&Clear Contents"_s, has_selection, [this] { emit clear_requested(); },
        QKeySequence::Delete);
    add(
        menu.get(), u"Select &All"_s, true, [this] { emit select_all_requested(); }, QKeySequence::SelectAll);
    // Both are -1 for an invalid cell, but the two entries using them are disabled then, so -1 is
    // not emitted. The handlers copy the plain numbers and keep no index.
    const int row = cell.row();
    const int column = cell.column();
    add(
        menu.get(), u"Select Ro&w"_s, has_cell, [this, row] { emit select_row_requested(row); },
        QKeySequence(u"Ctrl+Shift+R"_s));
    add(
        menu.get(), u"Select &Column"_s, has_cell, [this, column] { emit select_column_requested(column); },
        QKeySequence(u"Ctrl+R"_s));
    menu->addSeparator();

    QMenu *math = menu->addMenu(u"Math Operations"_s);
    // Asked once for all six entries, because it walks through every selected cell.
    const bool numbers = _selection_holds_numbers();
    const QStringList math_texts = {u"Multiply"_s, u"Divide"_s,         u"Add"_s,
                                    u"Subtract"_s, u"Increment by 1"_s, u"Decrement by 1"_s};
    // The position ties label to operation: i = 4 shows "Increment by 1" and requests "increment".
    for (qsizetype i = 0; i < math_texts.size(); ++i) {
        const QString operation = math_operations.at(i);
        add(math, math_texts.at(i), numbers, [this, operation] { emit math_action_requested(operation); });
    }
    math->addSeparator();
    // Enabled even without a selection, since the target columns can be typed in.
    add(math, u"Conditional…"_s, true, [this] { _prompt_conditional_math(); });
    menu->addSeparator();

    // A table whose every row was deleted can get a first row again.
    const bool without_rows =
        model() && model()->rowCount(rootIndex()) == 0 && model()->columnCount(rootIndex()) > 0;
    // In a table that has rows, a click on empty space gives no cell, so the four insert entries
    // are disabled there.
    add(menu.get(), u"Insert Row &Above"_s, has_cell || without_rows,
        [this] { emit insert_row_above_requested(); });
    add(menu.get(), u"Insert Row &Below"_s, has_cell || without_rows,
        [this] { emit insert_row_below_requested(); });
    add(menu.get(), u"Insert &Rows Above…"_s, has_cell || without_rows,
        [this] { _prompt_insert_rows(true); });
    add(menu.get(), u"Insert R&ows Below…"_s, has_cell || without_rows,
        [this] { _prompt_insert_rows(false); });
    // The exception for a table without rows ends here: deleting needs a cell.
    add(menu.get(), u"&Delete Row"_s, has_cell, [this] { emit delete_row_requested(); });
    menu->addSeparator();
    add(menu.get(), u"Insert Column &Left"_s, has_cell, [this] { emit insert_column_left_requested(); });
    add(menu.get(), u"Insert Column &Right"_s, has_cell, [this] { emit insert_column_right_requested(); });
    add(menu.get(), u"Insert C&olumns Left…"_s, has_cell, [this] { _prompt_insert_columns(true); });
    add(menu.get(), u"Insert Co&lumns Right…"_s, has_cell, [this] { _prompt_insert_columns(false); });
    add(menu.get(), u"Delete &Column"_s, has_cell, [this] { emit delete_column_requested(); });
    return menu;
}

void CleanTableView::_add_colour_menus(QMenu &menu, int column)
{
    // A failure while building them leaves both out; the rest of the menu is built as usual.
    try {
        // Both submenus are held by local pointers and join the menu only at the end, so an
        // exception midway deletes them before they show up in it.
        auto background = std::make_unique<QMenu>(u"Column Color"_s, &menu);
        // Each choice serves three times: as the swatch's fill, as the entry's label and as the
        // value stored for the column.
        for (const QString &colour : column_color_choices()) {
            QPixmap swatch(16, 16);
            swatch.fill(QColor(colour));
            QAction *entry = background->addAction(QIcon(swatch), colour);
            connect(entry, &QAction::triggered, this,
                    [this, column, colour] { set_column_color_for_index(column, colour); });
        }
        background->addSeparator();
        connect(background->addAction(u"Custom color…"_s), &QAction::triggered, this, [this, column] {
            const std::optional<QColor> chosen =
                _prompter().ask_color(QColor(u"#ffffff"_s), u"Choose Column Color"_s);
            // No answer, or an invalid colour, leaves the column as it was.
            if (chosen && chosen->isValid())
                apply_custom_column_color(column, *chosen);
        });
        connect(background->addAction(u"Clear color"_s), &QAction::triggered, this,
                [this, column] { clear_column_color_for_index(column); });

        auto text = std::make_unique<QMenu>(u"Text Color"_s, &menu);
        connect(text->addAction(u"Black"_s), &QAction::triggered, this,
                [this, column] { set_column_text_color_for_index(column, u"#000000"_s); });
        connect(text->addAction(u"White"_s), &QAction::triggered, this,
                [this, column] { set_column_text_color_for_index(column, u"#ffffff"_s); });
        connect(text->addAction(u"Custom text color…"_s), &QAction::triggered, this, [this, column] {
            const std::optional<QColor> chosen =
                _prompter().ask_color(QColor(u"#000000"_s), u"Choose Text Color"_s);
            // name() gives the "#rrggbb" form, the same that the Black and White entries pass.
            if (chosen && chosen->isValid())
                set_column_text_color_for_index(column, chosen->name());
        });
        text->addSeparator();
        // Two labels for one action: both remove the column's own text colour.
        for (const QString &label : {u"Auto (High contrast)"_s, u"Clear text color"_s}) {
            connect(text->addAction(label), &QAction::triggered, this,
                    [this, column] { clear_column_text_color_for_index(column); });
        }

        // Releasing does not leak: the submenus were created as children of the menu, which
        // deletes them.
        menu.addMenu(background.release());
        menu.addMenu(text.release());
    } catch (const std::exception &) {
    }
}

void CleanTableView::_prompt_insert_rows(bool above)
{
    const std::optional<int> count = _prompter().ask_int(u"Insert Rows"_s, u"Number of rows:"_s, 5, 1, 10000);
    // No answer means no request. An answer of 3 under "Insert Rows Above…" emits
    // insert_rows_above_requested(3) and nothing else.
    if (!count)
        return;
    if (above)
        emit insert_rows_above_requested(*count);
    else
        emit insert_rows_below_requested(*count);
}

void CleanTableView::_prompt_insert_columns(bool left)
{
    const std::optional<int> count =
        _prompter().ask_int(u"Insert Columns"_s, u"Number of columns:"_s, 2, 1, 500);
    // As with rows, no answer ends it silently, and `left` alone chooses between the two signals.
    if (!count)
        return;
    if (left)
        emit insert_columns_left_requested(*count);
    else
        emit insert_columns_right_requested(*count);
}

// Asks for condition, operation, operand and target columns in turn. Leaving any of the needed
// questions unanswered ends the run, and the request is emitted only when complete, so receivers
// see no partial one.
void CleanTableView::_prompt_conditional_math()
{
    Prompter &prompter = _prompter();
    const std::optional<QString> typed =
        prompter.ask_text(u"Conditional Math"_s, u"Condition (e.g., primeevil == 1):"_s, QString());
    // A condition of blanks only counts as no answer.
    if (!typed || typed->trimmed().isEmpty())
        return;
    ConditionalMathRequest request;
    request.condition = typed->trimmed();

    const std::optional<QString> operation =
        prompter.ask_item(u"Operation"_s, u"Choose operation:"_s, math_operations, 0, false);
    if (!operation)
        return;
    request.operation = *operation;

    // These two need no value, so their operand stays unset and the question is skipped.
    if (request.operation != u"increment"_s && request.operation != u"decrement"_s) {
        QString title = request.operation;
        // "divide" gives the title "Divide" and the label "Enter value to divide:". Indexing the
        // first character relies on the operation not being empty.
        title[0] = title[0].toUpper();
        request.operand = prompter.ask_double(title, u"Enter value to %1:"_s.arg(request.operation), 0,
                                              -2147483647, 2147483647, 1);
        // Tests whether there is an answer, not its value: an operand of 0 goes on.
        if (!request.operand)
            return;
    }

    // The set reduces many cells to one entry per column, in ascending order: cells in columns 2,
    // 0 and 2 give 0, 2.
    std::set<int> selected_columns;
    if (selectionModel()) {
        // A selection across a hidden column holds its cells, but arithmetic never reaches out of sight.
        for (const QModelIndex &cell : selectionModel()->selectedIndexes()) {
            if (!isColumnHidden(cell.column()))
                selected_columns.insert(cell.column());
        }
    }
    // With no visible column selected, the question is skipped and names are asked for at once;
    // answering no leads there too.
    if (!selected_columns.empty() &&
        prompter.ask_yes_no(u"Target Columns"_s, u"Apply to currently selected columns?"_s,
                            Prompter::DefaultAnswer::Yes)) {
        request.target_columns = QList<int>(selected_columns.cbegin(), selected_columns.cend());
    } else {
        std::optional<QList<int>> named = _ask_target_columns();
        // Nothing usable was named, so the whole request is dropped.
        if (!named)
            return;
        request.target_columns = *named;
    }

    if (_is_debug_enabled())
        print_line(u"[DEBUG] Conditional prompt payload: "_s + describe(request));
    emit conditional_math_requested(request);
}

std::optional<QList<int>> CleanTableView::_ask_target_columns()
{
    // Each header's place in this list is its column number, so a found position can be used
    // directly as the column.
    QStringList headers;
    if (const QAbstractItemModel *current = model()) {
        for (int column = 0; column < current->columnCount(rootIndex()); ++column)
            headers.append(header_text(current, column));
    }
    // The first two headers are the suggested text, for example "Name, Cost"; mid() simply gives
    // fewer when the table has fewer.
    const std::optional<QString> typed = _prompter().ask_text(
        u"Target Columns"_s, u"Column names (comma separated):"_s, headers.mid(0, 2).join(u", "_s));
    if (!typed || typed->trimmed().isEmpty())
        return std::nullopt;

    QList<int> columns;
    QStringList unknown;
    for (const QString &piece : typed->split(u',')) {
        const QString name = piece.trimmed();
        if (name.isEmpty())
            continue;
        // Of several columns with one name, the name means the last.
        const qsizetype column = headers.lastIndexOf(name);
        // The match is exact and case-sensitive once outer blanks are trimmed. Unknown names are
        // collected rather than stopping the loop, so one warning lists them all.
        if (column < 0)
            unknown.append(name);
        else
            columns.append(int(column)); // a hidden column too: it was named
    }
    // One unknown name rejects the whole answer: with headers A and B, "A, X" warns about X and
    // returns nothing, not column A alone.
    if (!unknown.isEmpty()) {
        _prompter().warn(u"Unknown Columns"_s, u"Columns not found: %1"_s.arg(unknown.join(u", "_s)));
        return std::nullopt;
    }
    return columns;
}
