#pragma once

// The Find in Tables pane: a search over every open table or every table file of a folder, its results
// grouped by file, and a replacement over the same tables.

#include <QWidget>

class LocationsList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/** What to search for and where; the window runs the search and lists its results here. */
class TablesSearchPane : public QWidget {
    Q_OBJECT
public:
    explicit TablesSearchPane(QWidget *parent = nullptr);

    QString search_text() const;
    QString replacement() const;
    bool whole_cell() const;
    bool case_sensitive() const;
    /** The folder searched, or empty when the search is over the open tables. */
    QString folder() const;
    /** Makes `path` the folder searched. */
    void set_folder(const QString &path);
    /** Puts the keyboard focus in the search field, its text selected. */
    void focus_search();
    /** Shows `text` above the results. */
    void set_summary(const QString &text);

    QLineEdit *search_field = nullptr;
    QLineEdit *replace_field = nullptr;
    QCheckBox *whole_check = nullptr;
    QCheckBox *case_check = nullptr;
    QComboBox *scope = nullptr;
    QPushButton *choose_folder_button = nullptr;
    QPushButton *find_button = nullptr;
    QPushButton *replace_button = nullptr;
    QLabel *summary = nullptr;
    LocationsList *results = nullptr;

signals:
    void find_requested();
    void replace_requested();
    void choose_folder_requested();

private:
    QString folder_;
};
