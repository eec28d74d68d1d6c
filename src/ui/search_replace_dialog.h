#pragma once

#include <QDialog>

class EditorWindow;
class QCheckBox;
class QLineEdit;
class QPushButton;

/**
 * Finds text in the cells of the window's current grid, one match at a time in reading order, and
 * replaces it in the current cell or in all cells. Replacements are ordinary cell changes, recorded in
 * the undo history by the window's change tracking.
 */
class SearchReplaceDialog : public QDialog {
    Q_OBJECT
public:
    /** The dialog of `parent_editor`, whose current grid it works on whenever a button is pressed. */
    explicit SearchReplaceDialog(EditorWindow *parent_editor);

    EditorWindow *parent_editor;
    QLineEdit *search_input = nullptr;
    QLineEdit *replace_input = nullptr;
    QCheckBox *case_sensitive = nullptr;
    QPushButton *find_next_button = nullptr;
    QPushButton *replace_button = nullptr;
    QPushButton *replace_all_button = nullptr;
    QPushButton *close_button = nullptr;
    /** The cell at which the next "Find Next" starts. */
    int current_row = 0;
    int current_col = 0;

public slots:
    /** Makes the next matching cell from the search position current, going on from the first cell. */
    void find_next();
    /** Replaces every occurrence in the current cell, if it holds one. */
    void replace_current();
    /**
     * Replaces every occurrence in every cell in sight and reports the number of cells changed, noting in
     * the status bar what was out of sight.
     */
    void replace_all();

private:
    /** The first matching cell from (row, col) on in reading order, or false at the end of the table. */
    bool _scan_from(int row, int col);
    bool _matches(const QString &text) const;
    QString _replaced(const QString &text) const;
    /** What Replace All left out of its search: the rows a filter hides and the hidden columns; or empty. */
    QString _unsearched_note() const;
};
