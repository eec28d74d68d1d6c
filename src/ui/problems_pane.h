#pragma once

// The Problems pane: what in the current table (or every open one) the game or a save would trip over.

#include <QWidget>

class LocationsList;
class QLabel;
class QPushButton;

/** Buttons to check the current table or every open one, and the problems found, grouped by file. */
class ProblemsPane : public QWidget {
    Q_OBJECT
public:
    explicit ProblemsPane(QWidget *parent = nullptr);

    /** Shows `text` above the list. */
    void set_summary(const QString &text);

    QPushButton *check_current_button = nullptr;
    QPushButton *check_all_button = nullptr;
    QLabel *summary = nullptr;
    LocationsList *results = nullptr;

signals:
    void check_current_requested();
    void check_all_requested();
};
