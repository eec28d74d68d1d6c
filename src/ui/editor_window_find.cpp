// Find and replace: the one dialog the window keeps for its whole life.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "search_replace_dialog.h"

#include <QLineEdit>

void EditorWindow::show_search_replace()
{
    // A text still being typed goes into its cell first: it is searched like the others, and the editor
    // can no longer write it back over a replacement once the dialog has changed the cell.
    if (CleanTableView *view = tableView)
        view->commit_open_editors();
    if (!search_dialog)
        search_dialog = new SearchReplaceDialog(this);
    // The texts and the check box stay from the last time; the search starts again at the first cell.
    search_dialog->current_row = 0;
    search_dialog->current_col = 0;
    search_dialog->show();
    search_dialog->activateWindow();
    search_dialog->search_input->setFocus();
}
