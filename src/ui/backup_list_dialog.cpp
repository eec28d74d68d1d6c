/*
 * Shows one table row per backup, in the order received, and turns a click or an activation into a
 * choice. The constructor builds the whole dialog; both buttons and the activation of a row end in
 * _choose, which stores the current row with the action and accepts. The row number doubles as the
 * index into the caller's vector, so the table must stay unsorted. Closing the dialog another way
 * leaves the choice without a value.
 */
#include "backup_list_dialog.h"

#include "table_diff.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BackupListDialog::BackupListDialog(const QString &file_name,
                                   const std::vector<Prompter::ListedBackup> &backups, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Backups of %1"_s.arg(file_name));
    auto *summary = new QLabel(
        backups.empty()
            ? u"“%1” has no backups yet: one is made beside it each time it is saved."_s.arg(file_name)
            : u"The backups beside “%1”, newest first. Compare one with the grid, or restore it into the "
              u"grid as an unsaved change; the file itself changes only when you save."_s.arg(file_name),
        this);
    // Left to guess, a label would render a file name that looks like markup, so the format is
    // fixed.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);

    list = new QTableWidget(int(backups.size()), 4, this);
    list->setHorizontalHeaderLabels({u"Backup"_s, u"Saved"_s, u"Size"_s, u"Rows"_s});
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    const QLocale locale;
    for (int row = 0; row < int(backups.size()); ++row) {
        const Prompter::ListedBackup &backup = backups[size_t(row)];
        // A backup without a row count stays in the list and can still be chosen; only its count
        // is replaced by a word.
        const QString rows = backup.rows ? thousands_separated(*backup.rows) : u"unreadable"_s;
        const QStringList fields = {backup.file.name,
                                    locale.toString(backup.file.modified, QLocale::ShortFormat),
                                    locale.formattedDataSize(backup.file.size), rows};
        for (int column = 0; column < fields.size(); ++column) {
            auto *item = new QTableWidgetItem(fields[column]);
            // Size and Rows, columns 2 and 3, are right-aligned so that their figures can be
            // compared down the column.
            if (column >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list->setItem(row, column, item);
        }
    }
    list->resizeColumnsToContents();
    list->horizontalHeader()->setStretchLastSection(true);

    // Close has the reject role, so it arrives through rejected below. The two ActionRole buttons
    // close nothing by themselves and need their own connections.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    compare_button = buttons->addButton(u"Compare"_s, QDialogButtonBox::ActionRole);
    restore_button = buttons->addButton(u"Restore"_s, QDialogButtonBox::ActionRole);
    compare_button->setToolTip(u"Review how the grid differs from this backup"_s);
    restore_button->setToolTip(u"Put this backup's table into the grid as an unsaved change"_s);
    connect(compare_button, &QPushButton::clicked, this,
            [this] { _choose(Prompter::BackupAction::Compare); });
    connect(restore_button, &QPushButton::clicked, this,
            [this] { _choose(Prompter::BackupAction::Restore); });
    connect(list, &QTableWidget::itemActivated, this, [this] { _choose(Prompter::BackupAction::Compare); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto follow_selection = [this] {
        const bool chosen = list->currentRow() >= 0;
        compare_button->setEnabled(chosen);
        restore_button->setEnabled(chosen);
    };
    connect(list, &QTableWidget::itemSelectionChanged, this, follow_selection);
    if (!backups.empty())
        list->selectRow(0);
    // An empty table selects nothing and sends no signal, so this direct call is what disables
    // both buttons when there are no backups.
    follow_selection();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(640, 320);
}

void BackupListDialog::_choose(Prompter::BackupAction action)
{
    // With no current row, -1, the dialog stays open, so an accepted dialog holds a row of the
    // list.
    const int row = list->currentRow();
    if (row < 0)
        return;
    // The choice is stored before accept, which ends exec and lets the caller read it.
    choice_ = Prompter::BackupChoice{row, action};
    accept();
}
