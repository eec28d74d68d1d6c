#pragma once

// The backups beside a table file, to compare one with the grid or to restore it.

#include "custom_widgets/prompter.h"

#include <QDialog>

#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;

/**
 * A modal list of a file's backups, newest first: name, the time its content was saved, size and rows.
 * "Compare" (or activating a backup) and "Restore" accept it with the selected backup.
 */
class BackupListDialog : public QDialog {
    Q_OBJECT
public:
    BackupListDialog(const QString &file_name, const std::vector<Prompter::ListedBackup> &backups,
                     QWidget *parent = nullptr);

    /** The selected backup and the button that accepted the dialog; no value until then. */
    std::optional<Prompter::BackupChoice> choice() const { return choice_; }

    QTableWidget *list = nullptr;
    QPushButton *compare_button = nullptr;
    QPushButton *restore_button = nullptr;

private:
    void _choose(Prompter::BackupAction action);

    std::optional<Prompter::BackupChoice> choice_;
};
