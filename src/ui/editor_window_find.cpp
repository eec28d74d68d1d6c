// Find and replace: the one dialog the window keeps for its whole life.

#include "editor_window.h"

#include "search_replace_dialog.h"

#include <QLineEdit>

void EditorWindow::show_search_replace()
{
    if (!search_dialog)
        search_dialog = new SearchReplaceDialog(this);
    // The texts and the check box stay from the last time; the search starts again at the first cell.
    search_dialog->current_row = 0;
    search_dialog->current_col = 0;
    search_dialog->show();
    search_dialog->activateWindow();
    search_dialog->search_input->setFocus();
}
