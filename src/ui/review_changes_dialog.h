#pragma once

// The list of what saving a document would change in its file.

#include "save_review.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

/** A read-only table of save changes: row, column, text on disk, text to be saved, and the kind. */
class SaveChangesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SaveChangesModel(std::vector<SaveChange> changes, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /** The display text of a field; rows are numbered from 1 as the grid numbers them. */
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /** Names the texts' columns for a backup compared with the grid rather than a save of the file. */
    void set_against_backup(bool against_backup) { against_backup_ = against_backup; }

private:
    std::vector<SaveChange> changes_;
    bool against_backup_ = false;
};

/**
 * A modal dialog listing every change saving the file `file_name` would make, in file order, or, when
 * `backup_name` is not empty, every difference between that backup and the grid. "Revert Selected"
 * accepts it with the selected changes chosen to be put back.
 */
class ReviewChangesDialog : public QDialog {
    Q_OBJECT
public:
    ReviewChangesDialog(const QString &file_name, std::vector<SaveChange> changes, const QString &backup_name,
                        QWidget *parent = nullptr);

    /** The positions of the changes chosen with "Revert Selected", in list order. */
    std::vector<qsizetype> chosen_for_revert() const { return chosen_; }

    /** The line above the list: how many changes there are, or that saving changes nothing. */
    QLabel *summary = nullptr;
    QTableView *list = nullptr;
    QPushButton *revert_button = nullptr;

private:
    std::vector<qsizetype> chosen_;
};
