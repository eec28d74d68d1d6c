/*
 * Shows a list of save changes in a table and lets the user pick some to be put back. The dialog
 * words its summary from the number of changes, hands the list to a SaveChangesModel, and on
 * "Revert Selected" stores the selected row numbers in chosen_ and accepts. It reverts nothing
 * itself: the caller reads chosen_for_revert() after the dialog is accepted. Model rows are in the
 * order of the vector passed in, with no sorting in between, so a row number is also an index into
 * that vector.
 */
#include "review_changes_dialog.h"

#include "table_diff.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The values are the model's column numbers, in display order. FieldCount has to stay last, as
// columnCount returns it, and a new field needs a case in both data and headerData.
enum Field { RowField, ColumnField, DiskField, SavedField, KindField, FieldCount };

// Tabs and line breaks would not show in a one-line cell; a deleted or inserted row's fields are
// joined by tabs.
QString shown_on_one_line(const QString &text)
{
    QString shown = text;
    shown.replace(u'\t', u"  →  "_s);
    return shown;
}

} // namespace

SaveChangesModel::SaveChangesModel(std::vector<SaveChange> changes, QObject *parent)
    : QAbstractTableModel(parent), changes_(std::move(changes))
{
}

int SaveChangesModel::rowCount(const QModelIndex &parent) const
{
    // An item of a table has no children, so a valid parent gets no rows.
    return parent.isValid() ? 0 : int(changes_.size());
}

int SaveChangesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FieldCount;
}

QVariant SaveChangesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= changes_.size())
        return {};
    const SaveChange &change = changes_[size_t(index.row())];
    switch (index.column()) {
    // With saved_row 4 and row 4 the text is "5"; with saved_row 4 and row 6 it is "5 (file row
    // 7)".
    case RowField:
        // Cells go by the row the grid shows them in; the file's own number is named where it differs,
        // and it is all a deleted row has.
        if (change.saved_row >= 0)
            return change.saved_row == change.row
                       ? QString::number(change.saved_row + 1)
                       : u"%1 (file row %2)"_s.arg(change.saved_row + 1).arg(change.row + 1);
        if (change.kind == SaveChange::RowDeleted)
            return u"file row %1"_s.arg(change.row + 1);
        // Other changes without a grid row show the plain row number, or nothing when `row` is
        // negative too.
        return change.row < 0 ? QString() : QString::number(change.row + 1);
    case ColumnField:
        return change.column;
    case DiskField:
        return shown_on_one_line(change.disk_text);
    case SavedField:
        return shown_on_one_line(change.saved_text);
    case KindField:
        return save_change_kind_name(change.kind);
    default:
        return {};
    }
}

QVariant SaveChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than the text keep Qt's defaults.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case RowField:
        return u"Row"_s;
    case ColumnField:
        return u"Column"_s;
    case DiskField:
        return against_backup_ ? u"In the backup"_s : u"On disk"_s;
    case SavedField:
        return against_backup_ ? u"In the grid"_s : u"To be saved"_s;
    case KindField:
        return u"Changed by"_s;
    default:
        return {};
    }
}

ReviewChangesDialog::ReviewChangesDialog(const QString &file_name, std::vector<SaveChange> changes,
                                         const QString &backup_name, QWidget *parent)
    : QDialog(parent)
{
    // Taken now because `changes` is moved into the model further down.
    const qsizetype count = qsizetype(changes.size());
    const QString counted = thousands_separated(count) + (count == 1 ? u" change"_s : u" changes"_s);
    if (backup_name.isEmpty()) {
        setWindowTitle(u"Review Changes — %1"_s.arg(file_name));
        // Both values go into one arg() call, which fills the places in a single pass; with
        // chained calls a file name containing "%2" would be taken for a place itself.
        summary = new QLabel(count == 0 ? u"Saving “%1” changes nothing in the file."_s.arg(file_name)
                                        : u"Saving “%1” makes %2 to the file:"_s.arg(file_name, counted),
                             this);
    } else {
        setWindowTitle(u"Compare with Backup — %1"_s.arg(file_name));
        summary =
            new QLabel(count == 0 ? u"“%1” holds what the grid of “%2” shows."_s.arg(backup_name, file_name)
                                  : u"The grid of “%1” differs from the backup “%2” by %3:"_s.arg(
                                        file_name, backup_name, counted),
                       this);
    }
    // File and backup names are shown literally, even where they look like markup.
    summary->setTextFormat(Qt::PlainText);

    list = new QTableView(this);
    auto *model = new SaveChangesModel(std::move(changes), list);
    // Set before the view takes the model: the setter emits no headerDataChanged, so a view
    // already showing the headers would not be told of new names.
    model->set_against_backup(!backup_name.isEmpty());
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    // Sizing sections to their contents would visit every change of a long list.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Puts back in the grid the version of the file (or backup) of each selected change.
    revert_button = buttons->addButton(u"Revert Selected"_s, QDialogButtonBox::ActionRole);
    revert_button->setToolTip(backup_name.isEmpty() ? u"Put the file's version back in the grid"_s
                                                    : u"Put the backup's version back in the grid"_s);
    revert_button->setEnabled(false);
    // Has to come after setModel, which gives the view a new selection model; before it there
    // would be none to connect to.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { revert_button->setEnabled(list->selectionModel()->hasSelection()); });
    // A button with ActionRole does not make the button box emit accepted, so this handler closes
    // the dialog itself once the choice is stored.
    connect(revert_button, &QPushButton::clicked, this, [this] {
        chosen_.clear();
        for (const QModelIndex &row : list->selectionModel()->selectedRows())
            chosen_.push_back(row.row());
        // selectedRows() promises no order, so rows picked as 7, 2, 5 are put into list order as
        // 2, 5, 7.
        std::sort(chosen_.begin(), chosen_.end());
        accept();
    });
    // Close has the reject role, so leaving this way ends the dialog as rejected with chosen_
    // still empty.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(900, 500);
}
