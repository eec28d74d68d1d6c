#pragma once

// The changes a Replace in Tables would make, each to keep or leave out before anything changes.

#include "tables_search.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

/**
 * Lists every change file by file (row, column, old → new), each with a check box, all checked; a file
 * the writer would refuse is listed with its reason and none of its changes can be kept. "Apply"
 * accepts it.
 */
class ReplacementsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReplacementsDialog(const std::vector<FileReplacement> &files, QWidget *parent = nullptr);

    /** For each file, whether each of its changes is checked. */
    std::vector<std::vector<bool>> kept() const;

    QLabel *summary = nullptr;
    QTreeWidget *list = nullptr;
    QPushButton *apply_button = nullptr;
};
