#pragma once

// A document's tab page: the bar that tells of changes other programs made to its file, above its grid.

#include <QFrame>
#include <QWidget>

class CleanTableView;
class QLabel;
class QPushButton;

/**
 * The bar inside a document's tab that says its file was changed or deleted by another program, with
 * the answers. It never takes the keyboard focus: keys typed while it shows go where they went before.
 */
class DiskChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit DiskChangeBar(QWidget *parent = nullptr);

    /** Shows "{file_name} was changed by another program." with Reload, Keep Mine and Show Changes. */
    void show_changed(const QString &file_name);
    /** Shows that the file was deleted or moved, with Keep Mine only: there is nothing to reload. */
    void show_deleted(const QString &file_name);

    QLabel *message = nullptr;
    QPushButton *reload_button = nullptr;
    QPushButton *keep_button = nullptr;
    QPushButton *show_changes_button = nullptr;

signals:
    void reload_requested();
    void keep_requested();
    void show_changes_requested();
};

/** A tab page: the disk change bar, hidden until needed, above the document's grid. */
class DocumentPage : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPage(QWidget *parent = nullptr);

    /** Puts `view` below the bar; the page passes its focus on to it. */
    void set_view(CleanTableView *view);
    CleanTableView *view() const { return view_; }
    DiskChangeBar *bar() const { return bar_; }

    /** The page holding `view`, or none. */
    static DocumentPage *of(const CleanTableView *view);

private:
    DiskChangeBar *bar_ = nullptr;
    CleanTableView *view_ = nullptr;
};
