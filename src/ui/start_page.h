#pragma once

// What the tab area shows while no table is open: how to begin, and the tables and folders opened last.

#include <QStringList>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;

/**
 * Covers `tabs` while it has no tab. Lists the remembered tables and folders, each one click away; one
 * that no longer exists is shown as missing, with a button to forget it.
 */
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QTabWidget *tabs);

    /** Shows these remembered tables and folders, most recent first. */
    void set_places(const QStringList &files, const QStringList &folders);

signals:
    /** The Open button. */
    void open_requested();
    /** A remembered table or folder was clicked. */
    void place_chosen(const QString &path, bool folder);
    /** A missing table or folder's Forget button was clicked. */
    void forget_requested(const QString &path, bool folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _follow_tabs();
    void _add_places(const QString &title, const QStringList &paths, bool folders);

    QTabWidget *tabs_;
    QVBoxLayout *places_ = nullptr;
    QWidget *places_box_ = nullptr;
};
